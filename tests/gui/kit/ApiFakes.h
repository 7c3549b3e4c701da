/*
 * Lets a GUI test play the API's answers: the test makes an object, fills its public fields, and
 * the code under test reads them back through the interface. Text and Opt turn a field left unset
 * into an absent optional, so missing stays distinct from zero or empty. Objects link through
 * shared pointers: an order leads to its contract, that to its commodity, that to its exchange,
 * and query results hold vectors read by count and item. Texts come out as pointers into the fake,
 * so the fake has to outlive their use.
 */
#pragma once
// Scripted stand-ins for the API library's entity and result objects (api/include), for the
// GUI's tests. Every field is a public member the test sets; texts are kept as wide strings and
// handed out as the API's optional texts. Make objects with MakeApi<T>() (one reference held).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/include/IAccount.h"
#include "api/include/IContract.h"
#include "api/include/IMarketDataPriceDetail.h"
#include "api/include/IObjectList.h"
#include "api/include/IOrderDetail.h"
#include "api/include/IPosition.h"
#include "api/include/IResults.h"
#include "api/include/ISingleOrder.h"
#include "api/include/IValueLists.h"
#include "framework/ZqSharedPtr.h"

namespace vexa_test {

namespace api = dorvane::vexa::api;
namespace fe = dorvane::vexa::frontend;

// The arguments go on to T's constructor, so MakeApi<FakePriceUpdate>(codes) builds a filled
// update. The result is typed by the fake, not by its interface, which keeps the public fields
// within the test's reach.
template <typename T, typename... Args>
qmx::ZqSharedPtrT<T> MakeApi(Args&&... args) {
    return qmx::ZqSharedPtrT<T>(new T(std::forward<Args>(args)...));
}

// An optional text field: absent, or a text owned by the fake.
struct Text {
    // Empty means the getter reports no text at all; an empty string is a text that is present and
    // has no characters. Code under test may treat the two differently, so choose on purpose.
    std::optional<std::wstring> value;
    Text() = default;
    // The pointer must not be null, since a std::wstring is built from it. For an absent text use
    // the default constructor. Being implicit, it lets a test write price->code = L"ABC".
    Text(const wchar_t* text) : value(text) {}           // NOLINT(google-explicit-constructor)
    Text(std::wstring text) : value(std::move(text)) {}  // NOLINT(google-explicit-constructor)
    // Gives a pointer into the owned string, with 1 as the mark of presence. Assigning the field
    // again or destroying the fake ends the pointer's life, so readers that keep the text have to
    // copy it.
    api::OptionalText get() const {
        return value ? api::OptionalText{value->c_str(), 1} : api::OptionalText{};
    }
};

// The one bridge from a test's std::optional to the API's optional: 0 in the field comes out as a
// present 0, nullopt as absent. The value is copied, so later changes to the field do not reach a
// result already returned.
template <typename T>
api::OptionalValue<T> Opt(const std::optional<T>& value) {
    return value ? api::PresentValue(*value) : api::OptionalValue<T>{};
}

// The list behind FakeApiExchange::orderTypes, usable for other element types too. It holds shared
// pointers, so the elements live at least as long as they are listed.
template <typename T>
class FakeObjectList final
    : public qmx::ZqSharedObjectImplT<api::IObjectList<qmx::ZqSharedPtrT<T>>> {
public:
    std::vector<qmx::ZqSharedPtrT<T>> items;
    std::uint32_t count() const override { return static_cast<std::uint32_t>(items.size()); }
    void clear() override { items.clear(); }
    void append(const qmx::ZqSharedPtrT<T>& element) override { items.push_back(element); }
    // Null out is checked before the index, and on either error the target stays untouched. With
    // two items, index 1 succeeds and index 2 gives the past-the-end code.
    int item(std::uint32_t index, qmx::ZqSharedPtrT<T>* out) const override {
        if (out == nullptr) return api::kErrNotReady;
        if (index >= items.size()) return static_cast<int>(0x8900000fu);
        *out = items[index];
        return 0;
    }
};

class FakeApiExchange final : public qmx::ZqSharedObjectImplT<api::IExchange> {
public:
    Text code;
    // Starts as an empty list and not as null, so getOrderTypes succeeds with count 0 on a fresh
    // exchange. The list itself is handed out, not a copy: items added later show up for a reader
    // that already holds it.
    qmx::ZqSharedPtrT<FakeObjectList<api::IOrderType>> orderTypes =
        MakeApi<FakeObjectList<api::IOrderType>>();
    api::OptionalText getCode() const override { return code.get(); }
    int getOrderTypes(qmx::ZqSharedPtrT<api::IObjectList<qmx::ZqSharedPtrT<api::IOrderType>>>* out)
        const override;
};

// A commodity for tests that care about names, exchange and sizes. Rate, strike decimals and the
// contract information value are fixed to absent here; a test that needs one of them has to bring
// its own ICommodity.
class FakeApiCommodity final : public qmx::ZqSharedObjectImplT<api::ICommodity> {
public:
    Text code;
    // While this is null, getExchange returns kErrNotReady and leaves the caller's pointer alone.
    qmx::ZqSharedPtrT<api::IExchange> exchange;
    std::optional<bool> local;
    // Filled per language by the test. A language that has no entry yields an absent name, even if
    // the English one is there, so tests of Chinese display must add keys 1 and 2.
    std::map<int, std::wstring> names;  // 0 English, 1 simplified, 2 traditional
    std::optional<std::int32_t> multiplier, lotSize;
    std::optional<double> valuePerPoint;
    api::OptionalText getProductCode() const override { return code.get(); }
    int getExchange(qmx::ZqSharedPtrT<api::IExchange>* out) const override;
    api::OptionalValue<bool> getIsLocal() const override { return Opt(local); }
    api::OptionalText getName(std::int32_t language) const override;
    api::OptionalValue<std::int32_t> getMultiplier() const override { return Opt(multiplier); }
    api::OptionalValue<std::int32_t> getLotSize() const override { return Opt(lotSize); }
    api::OptionalValue<double> getRate() const override { return {}; }
    api::OptionalText getRateLabel() const override { return {}; }
    api::OptionalValue<std::int32_t> getStrikeDecimals() const override { return {}; }
    api::OptionalValue<std::int32_t> getContractInfoValue() const override { return {}; }
    api::OptionalValue<double> getValuePerPoint() const override { return Opt(valuePerPoint); }

private:
    // Backs the pointer getName returns, and is mutable because the getter is const. A second
    // getName on the same object overwrites it, so two languages cannot be compared through their
    // raw pointers.
    mutable std::wstring nameScratch_;
};

// Its fields are independent: exchangeCode and productCode are not taken from the commodity, nor
// is the name. A test that reads both ways has to set both, or the contract and its commodity will
// disagree.
class FakeApiContract final : public qmx::ZqSharedObjectImplT<api::IContract> {
public:
    Text code, exchangeCode, productCode;
    // Null gives kErrNotReady from getCommodity, which is how a test plays a contract whose
    // commodity is not known.
    qmx::ZqSharedPtrT<api::ICommodity> commodity;
    // The one plain value of the class: it has no absent state, so a contract that sets nothing
    // still reports this type.
    char type = 'F';
    std::optional<std::int32_t> month, year, secondMonth, secondYear;
    // Three states each: true, false and not told. Unset is not the same as false for code that
    // looks at presence first.
    std::optional<bool> local, weekly, tradable, spread, stockFuture;
    std::map<int, std::wstring> names;
    std::optional<double> priceStep;
    std::optional<double> settlementPrice, delta, margin;  // getValueA, getValueB, margin
    int getCommodity(qmx::ZqSharedPtrT<api::ICommodity>* out) const override;
    api::OptionalText getCode() const override { return code.get(); }
    api::OptionalText getExchangeCode() const override { return exchangeCode.get(); }
    api::OptionalText getProductCode() const override { return productCode.get(); }
    char getType() const override { return type; }
    api::OptionalValue<std::int32_t> getMonth() const override { return Opt(month); }
    api::OptionalValue<std::int32_t> getYear() const override { return Opt(year); }
    api::OptionalValue<std::int32_t> getSecondMonth() const override { return Opt(secondMonth); }
    api::OptionalValue<std::int32_t> getSecondYear() const override { return Opt(secondYear); }
    api::OptionalValue<bool> getIsLocal() const override { return Opt(local); }
    // The weekly flag goes out under the interface's own name for it; look here when a test sets
    // weekly and seems to get no reaction.
    api::OptionalValue<bool> getIsWSeries() const override { return Opt(weekly); }
    api::OptionalText getName(std::int32_t language) const override;
    // Strike text, strike and option number are fixed to absent, so this fake cannot play a
    // contract with a strike.
    api::OptionalText getStrikeText() const override { return {}; }
    api::OptionalValue<double> getStrike() const override { return {}; }
    api::OptionalValue<double> getValueA() const override { return Opt(settlementPrice); }
    api::OptionalValue<bool> getIsTradable() const override { return Opt(tradable); }
    api::OptionalValue<bool> getIsSpread() const override { return Opt(spread); }
    api::OptionalValue<bool> getIsStockFuture() const override { return Opt(stockFuture); }
    api::OptionalValue<double> getPriceStep() const override { return Opt(priceStep); }
    api::OptionalValue<double> getValueB() const override { return Opt(delta); }
    api::OptionalValue<std::int32_t> getOptionNumber() const override { return {}; }
    api::OptionalValue<double> getMarginValue() const override { return Opt(margin); }

private:
    mutable std::wstring nameScratch_;
};

// An account with its texts set one by one; nothing is derived, so for example the account name
// and the client name have to be given separately.
class FakeApiAccount final : public qmx::ZqSharedObjectImplT<api::IAccount> {
public:
    Text localCode, accountName, aeCode, foreignCode, statusLetter, foreignType, telephone,
        clientName;
    // A byte and not a bool, as the interface has it: 0 and 1 are both present values, and only
    // nullopt makes isLocal absent.
    std::optional<std::uint8_t> local;
    api::OptionalText getLocalCode() const override { return localCode.get(); }
    api::OptionalText getAccountName() const override { return accountName.get(); }
    api::OptionalText getAeCode() const override { return aeCode.get(); }
    api::OptionalText getForeignCode() const override { return foreignCode.get(); }
    api::OptionalText getStatusLetter() const override { return statusLetter.get(); }
    api::OptionalText getForeignType() const override { return foreignType.get(); }
    api::OptionalText getDoneOrderSecondText() const override { return {}; }
    api::OptionalText getTelephone() const override { return telephone.get(); }
    api::OptionalText getClientName() const override { return clientName.get(); }
    api::OptionalValue<std::uint8_t> isLocal() const override { return Opt(local); }
    api::OptionalValue<std::uint8_t> getAnswerFlag() const override { return {}; }
};

// A user's profile. Its getters return plain values, so there is no way to play a missing right: a
// permission not set reads as 0.
class FakeApiProfile final : public qmx::ZqSharedObjectImplT<api::IAccountProfile> {
public:
    std::int32_t userType = 0;
    // Counted from 0 while the getters count from 1: permissions[0] answers getPermission1 and
    // permissions[4] answers getPermission5. The braces start them at 0.
    std::array<std::uint8_t, 5> permissions{};  // permissions 1 to 5
    std::uint8_t supervisor = 0;
    // Starts at 5 and not at 0, so a test of the limit should set its own number and not lean on
    // this one.
    std::int32_t maxDContract = 5;
    std::int32_t getUserType() const override { return userType; }
    // This flag, the fixed flag and the permission value are constant 0; a test cannot change them
    // through a field.
    std::uint8_t getUserTypeFlag() const override { return 0; }
    std::uint8_t getPermission1() const override { return permissions[0]; }
    std::uint8_t getPermission2() const override { return permissions[1]; }
    std::uint8_t getPermission3() const override { return permissions[2]; }
    std::uint8_t getPermission4() const override { return permissions[3]; }
    std::uint8_t getPermission5() const override { return permissions[4]; }
    std::uint8_t getFixedFlag() const override { return 0; }
    std::uint8_t isSupervisor() const override { return supervisor; }
    std::int32_t getMaxDContract() const override { return maxDContract; }
    std::int32_t getPermissionValue() const override { return 0; }
};

// One order of the book. Fields carry the names the GUI reads them by.
class FakeApiOrder final : public qmx::ZqSharedObjectImplT<api::IOrderDetail> {
public:
    // May stay null: getContract then still returns 0 and hands out a null pointer, so the code
    // under test has to look at the pointer as well as the code.
    qmx::ZqSharedPtrT<api::IContract> contract;
    // contractCode is a text of its own, not read from contract. An order can so carry a code
    // without a contract object, but a test that sets both must keep them equal.
    Text orderNumber, referenceNumber, contractCode, account, orderTime, status, executedTime,
        aeCode, inputter, withdrawnBy, message;
    // orderType is the number alone. The name shown for it comes from typeNames, and setting one
    // does not set the other.
    std::optional<std::int32_t> side, orderType, quantity, filled, session;
    std::map<int, std::wstring> typeNames;
    std::optional<double> price, executedPrice, stopPrice;
    std::optional<bool> local;
    int getContract(qmx::ZqSharedPtrT<api::IContract>* out) const override;
    api::OptionalText getOrderNumber() const override { return orderNumber.get(); }
    api::OptionalText getReferenceNumber() const override { return referenceNumber.get(); }
    api::OptionalText getContractCode() const override { return contractCode.get(); }
    api::OptionalText getText4() const override { return account.get(); }
    // The getters are numbered where the fields are named, so this mapping is the thing to check.
    // getText5 is the order time, the key FakeOrderView sorts by for kinds 2 and 3; an order
    // without it goes to one end.
    api::OptionalText getText5() const override { return orderTime.get(); }
    api::OptionalText getStatus() const override { return status.get(); }
    api::OptionalValue<std::int32_t> getInteger1() const override { return Opt(side); }
    api::OptionalValue<std::int32_t> getOrderTypeId() const override { return Opt(orderType); }
    api::OptionalText getOrderTypeName(std::int32_t language) const override;
    // quantity and filled are two separate figures. Nothing here keeps filled at or below
    // quantity, or fits the status to them, so a partly filled order, say 3 of 10, needs all three
    // set.
    api::OptionalValue<std::int32_t> getInteger3() const override { return Opt(quantity); }
    api::OptionalValue<std::int32_t> getInteger4() const override { return Opt(filled); }
    api::OptionalValue<double> getNumber1() const override { return Opt(price); }
    api::OptionalValue<double> getNumber2() const override { return Opt(executedPrice); }
    api::OptionalText getText7() const override { return executedTime.get(); }
    api::OptionalText getText8() const override { return aeCode.get(); }
    api::OptionalText getText9() const override { return inputter.get(); }
    api::OptionalText getText10() const override { return withdrawnBy.get(); }
    api::OptionalText getText11() const override { return message.get(); }
    api::OptionalValue<bool> getIsLocal() const override { return Opt(local); }
    api::OptionalValue<std::int32_t> getInteger5() const override { return Opt(session); }
    // Texts 12 to 15, integers 6 and 7 and number 4 are fixed to absent, as no field stands behind
    // them. Number 3, in between, is the stop price.
    api::OptionalText getText12() const override { return {}; }
    api::OptionalText getText13() const override { return {}; }
    api::OptionalText getText14() const override { return {}; }
    api::OptionalText getText15() const override { return {}; }
    api::OptionalValue<std::int32_t> getInteger6() const override { return {}; }
    api::OptionalValue<std::int32_t> getInteger7() const override { return {}; }
    api::OptionalValue<double> getNumber3() const override { return Opt(stopPrice); }
    api::OptionalValue<double> getNumber4() const override { return {}; }

private:
    // Holds the order type name last asked for, with the same lifetime rule as the name of a
    // contract.
    mutable std::wstring nameScratch_;
};

// A list of orders as the agent's queryOrders hands it out.
class FakeOrderDetailView final : public qmx::ZqSharedObjectImplT<api::IOrderDetailView> {
public:
    // Kept in the order the test puts them in; count follows the vector at once, with no separate
    // size to update.
    std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> orders;
    std::uint32_t count() const override { return static_cast<std::uint32_t>(orders.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IOrderDetail>* out) const override {
        if (out == nullptr) return api::kErrNotReady;
        if (index >= orders.size()) return static_cast<int>(0x8900000fu);
        *out = orders[index];
        return 0;
    }
    // Does nothing, so a caller that sorts still sees the order of filling. A test of sorting
    // needs FakeOrderView instead.
    void sort(std::int32_t) override {}
};

// One position line of an account.
class FakeApiPosition final : public qmx::ZqSharedObjectImplT<api::IPosition> {
public:
    // The sole link to the contract: getContract below gives kErrNotReady, so the code under test
    // has to work from this text.
    Text contractCode;
    // The net quantity is not worked out. With 5 long and 2 short it stays absent until the test
    // sets 3 itself, which also allows figures that do not add up.
    std::optional<std::int32_t> longQuantity, shortQuantity, netQuantity;
    // Bought, sold and net average prices, then the P/L.
    std::array<std::optional<double>, 4> numbers{};
    int getContract(qmx::ZqSharedPtrT<api::IContract>*) const override { return api::kErrNotReady; }
    api::OptionalValue<std::int32_t> getLongQuantity() const override { return Opt(longQuantity); }
    api::OptionalValue<std::int32_t> getShortQuantity() const override {
        return Opt(shortQuantity);
    }
    api::OptionalValue<std::int32_t> getNetQuantity() const override { return Opt(netQuantity); }
    api::OptionalValue<std::int32_t> getMultiplier() const override { return {}; }
    // Index and getter are one apart: numbers[0], the bought average, comes out of getNumber1, and
    // numbers[3], the P/L, out of getNumber4.
    api::OptionalValue<double> getNumber1() const override { return Opt(numbers[0]); }
    api::OptionalValue<double> getNumber2() const override { return Opt(numbers[1]); }
    api::OptionalValue<double> getNumber3() const override { return Opt(numbers[2]); }
    api::OptionalValue<double> getNumber4() const override { return Opt(numbers[3]); }
    api::OptionalValue<double> getValueB() const override { return {}; }
    api::OptionalValue<double> getRate() const override { return {}; }
    api::OptionalText getRateLabel() const override { return {}; }
    api::OptionalValue<std::int32_t> getLotSize() const override { return {}; }
    api::OptionalText getContractCode() const override { return contractCode.get(); }
    // From here on the texts are fixed to absent, and so are the multiplier, lot size and rate
    // above; a reader can split neither product nor month out of this fake.
    api::OptionalText getExchangeCode() const override { return {}; }
    api::OptionalText getProductCode() const override { return {}; }
    api::OptionalText getStrikeText() const override { return {}; }
    api::OptionalText getText5() const override { return {}; }
    api::OptionalText getMonth() const override { return {}; }
    api::OptionalText getYear() const override { return {}; }
    api::OptionalText getDisplayCode() const override { return {}; }
};

// One balance line: its currency label and amounts 1 to 10.
class FakeApiBalance final : public qmx::ZqSharedObjectImplT<api::IBalance> {
public:
    Text label;
    // getAmount1 reads amounts[0] and getAmount10 reads amounts[9]. The entries start absent, not
    // 0, so a row with three amounts set leaves seven figures missing.
    std::array<std::optional<double>, 10> amounts{};
    api::OptionalText getLabel() const override { return label.get(); }
    api::OptionalValue<double> getAmount1() const override { return Opt(amounts[0]); }
    api::OptionalValue<double> getAmount2() const override { return Opt(amounts[1]); }
    api::OptionalValue<double> getAmount3() const override { return Opt(amounts[2]); }
    api::OptionalValue<double> getAmount4() const override { return Opt(amounts[3]); }
    api::OptionalValue<double> getAmount5() const override { return Opt(amounts[4]); }
    api::OptionalValue<double> getAmount6() const override { return Opt(amounts[5]); }
    api::OptionalValue<double> getAmount7() const override { return Opt(amounts[6]); }
    api::OptionalValue<double> getAmount8() const override { return Opt(amounts[7]); }
    api::OptionalValue<double> getAmount9() const override { return Opt(amounts[8]); }
    api::OptionalValue<double> getAmount10() const override { return Opt(amounts[9]); }
};

// A view over a copy of some orders; sort kinds 0/1 by order number, 2/3 by order time.
class FakeOrderView final : public qmx::ZqSharedObjectImplT<api::IOrderDetailView> {
public:
    // The vector is the view's own, so sorting it does not reorder the list the orders came from.
    // The orders themselves are shared: a change to one shows in both.
    std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> orders;
    std::uint32_t count() const override { return static_cast<std::uint32_t>(orders.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IOrderDetail>* out) const override;
    // Works in place, so an index read before the call may name another order after it. Kinds
    // outside 0 to 3 are ignored without an error.
    void sort(std::int32_t kind) override;
};

// An order record the GUI fills (IAgent::createSingleOrder of the fake agent).
class FakeSingleOrder final : public qmx::ZqSharedObjectImplT<api::ISingleOrder> {
public:
    // Filled from two sides: the GUI calls the setters, then the test reads the fields. The
    // setters just store, with no check of ranges or of fields that belong together, so what the
    // test sees is what the GUI passed.
    std::int32_t action = 0;
    // inputSource starts with a text while the others start absent; a test that finds this value
    // cannot tell whether the GUI set it. contractCode has no setter in this class, so the test
    // assigns it directly.
    Text orderNumber, account, ae, inputSource = L"NC", triggerContract, contractCode;
    // Optional so that a setter that was not called can be told from one called with 0.
    std::optional<std::uint32_t> quantity, side, orderType, ahft;
    std::optional<double> price, stopPrice;
    // This flag, the two stop-compare numbers, the trigger contract and the input source have
    // setters but no getters here; a test checks them through the fields. The flag and the numbers
    // do not show whether their setter was called with the starting value.
    bool advisory = false;
    std::int32_t stopCompareSide = 0, stopCompareDirection = 0;
    void setAction(std::int32_t value) override { action = value; }
    void setOrderNumber(const wchar_t* text) override { Set(orderNumber, text); }
    void setQuantity(std::uint32_t value) override { quantity = value; }
    void setSide(std::uint32_t value) override { side = value; }
    void setOrderType(std::uint32_t value) override { orderType = value; }
    void setAhft(std::uint32_t value) override { ahft = value; }
    void setPrice(double value) override { price = value; }
    void setStopPrice(double value) override { stopPrice = value; }
    void setAccount(const wchar_t* text) override { Set(account, text); }
    void setAe(const wchar_t* text) override { Set(ae, text); }
    void setInputSource(const wchar_t* text) override { Set(inputSource, text); }
    void setAdvisory(bool value) override { advisory = value; }
    void setTriggerContract(const wchar_t* text) override { Set(triggerContract, text); }
    void setStopCompareSide(std::int32_t value) override { stopCompareSide = value; }
    void setStopCompareDirection(std::int32_t value) override { stopCompareDirection = value; }
    std::int32_t getAction() const override { return action; }
    api::OptionalText getOrderNumber() const override { return orderNumber.get(); }
    api::OptionalValue<std::uint32_t> getQuantity() const override { return Opt(quantity); }
    api::OptionalValue<std::uint32_t> getSide() const override { return Opt(side); }
    api::OptionalValue<std::uint32_t> getOrderType() const override { return Opt(orderType); }
    api::OptionalValue<std::uint32_t> getAhft() const override { return Opt(ahft); }
    api::OptionalValue<double> getPrice() const override { return Opt(price); }
    api::OptionalValue<double> getStopPrice() const override { return Opt(stopPrice); }
    api::OptionalText getAccount() const override { return account.get(); }
    api::OptionalText getAe() const override { return ae.get(); }
    api::OptionalText getContractCode() const override { return contractCode.get(); }

private:
    // Null leaves the field as it was: after setAccount(L"A1"), setAccount(nullptr) still reads
    // A1. An empty string does replace the text. The check also keeps a null pointer from reaching
    // the constructor of Text.
    static void Set(Text& field, const wchar_t* text) {
        if (text != nullptr) field = Text(text);
    }
};

// A snapshot of one contract's prices, filled by hand. Nothing is computed: change does not follow
// from last and previousClose, so a test that shows them together sets the three to fit.
class FakeApiPrice final : public qmx::ZqSharedObjectImplT<api::IMarketDataPriceDetail> {
public:
    // The fields with an f and a number keep the names of their getters; f000, f040 and f201 are
    // texts, f047 a price-like double, f002, f004 and f005 whole numbers.
    Text code, f000, f040, f201;
    // Starts at 1 and stays there until the test raises it; setting a new price does not count as
    // an update by itself.
    std::uint64_t updateCount = 1;
    // bestBid and bestAsk are apart from the five levels below: filling bidPrices[0] leaves
    // getBestBid absent.
    std::optional<double> open, high, low, bestBid, bestAsk, previousClose, last, change, f047;
    std::optional<std::int32_t> turnover, volume, f002, f004, f005;
    std::optional<bool> bidIsAo, askIsAo;
    // Index 0 is the first level asked for. Prices and quantities are separate arrays, so a level
    // can have one without the other.
    std::array<std::optional<double>, 5> bidPrices{}, askPrices{};
    std::array<std::optional<std::int32_t>, 5> bidQuantities{}, askQuantities{};
    api::OptionalValue<std::int32_t> getF004() const override { return Opt(f004); }
    api::OptionalValue<std::int32_t> getF005() const override { return Opt(f005); }
    api::OptionalValue<double> getOpenPrice() const override { return Opt(open); }
    api::OptionalValue<double> getHighPrice() const override { return Opt(high); }
    api::OptionalValue<double> getLowPrice() const override { return Opt(low); }
    api::OptionalValue<double> getBestBid() const override { return Opt(bestBid); }
    api::OptionalValue<double> getBestAsk() const override { return Opt(bestAsk); }
    api::OptionalValue<std::int32_t> getTurnover() const override { return Opt(turnover); }
    api::OptionalValue<double> getPreviousClose() const override { return Opt(previousClose); }
    api::OptionalValue<double> getLastPrice() const override { return Opt(last); }
    api::OptionalValue<bool> getBidIsAo() const override { return Opt(bidIsAo); }
    api::OptionalValue<bool> getAskIsAo() const override { return Opt(askIsAo); }
    api::OptionalValue<std::int32_t> getVolume() const override { return Opt(volume); }
    api::OptionalValue<double> getChange() const override { return Opt(change); }
    api::OptionalValue<double> getF047() const override { return Opt(f047); }
    api::OptionalValue<std::int32_t> getF002() const override { return Opt(f002); }
    api::OptionalText getF040Text() const override { return f040.get(); }
    api::OptionalText getF201Text() const override { return f201.get(); }
    // Levels 0 to 4 read the array; from 5 on the answer is absent, which keeps a reader that asks
    // for more depth inside the array's bounds. The level is unsigned, so one test is enough.
    api::OptionalValue<std::int32_t> getBidQuantity(std::uint32_t level) const override {
        return level < 5 ? Opt(bidQuantities[level]) : api::OptionalValue<std::int32_t>{};
    }
    api::OptionalValue<double> getBidPrice(std::uint32_t level) const override {
        return level < 5 ? Opt(bidPrices[level]) : api::OptionalValue<double>{};
    }
    api::OptionalValue<std::int32_t> getAskQuantity(std::uint32_t level) const override {
        return level < 5 ? Opt(askQuantities[level]) : api::OptionalValue<std::int32_t>{};
    }
    api::OptionalValue<double> getAskPrice(std::uint32_t level) const override {
        return level < 5 ? Opt(askPrices[level]) : api::OptionalValue<double>{};
    }
    api::OptionalText getCode() const override { return code.get(); }
    api::OptionalText getF000Text() const override { return f000.get(); }
    std::uint64_t getUpdateCount() const override { return updateCount; }
};

// A price update of the given contracts (each a FakeApiPrice with only its code set), or of
// the given price objects.
class FakePriceUpdate final : public qmx::ZqSharedObjectImplT<fe::MarketDataPriceUpdateResult> {
public:
    // The default constructor leaves prices empty, for tests that push prepared price objects with
    // more than a code in them.
    FakePriceUpdate() = default;
    explicit FakePriceUpdate(const std::vector<std::wstring>& codes);
    // May hold the same code twice: find then returns the first of them, while item reaches both.
    std::vector<qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>> prices;
    std::uint32_t count() const override { return static_cast<std::uint32_t>(prices.size()); }
    int find(const wchar_t* code,
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override;
    int item(std::uint32_t index,
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override;
};

// The three-text results of a login and of a password change.
template <typename I>
class FakeCodeResult final : public qmx::ZqSharedObjectImplT<I> {
public:
    // The interface is the template argument because both results have the same three getters; one
    // class serves them under the two names given below.
    FakeCodeResult() = default;
    // Takes the texts in the order code, message, extra, and those left out are absent. A literal
    // converts to Text by itself, so MakeApi<FakeLoginResult>(L"0") is enough for a result with a
    // code alone.
    FakeCodeResult(Text c, Text m = {}, Text e = {})
        : code(std::move(c)), message(std::move(m)), extra(std::move(e)) {}
    Text code, message, extra;
    api::OptionalText getCode() const override { return code.get(); }
    api::OptionalText getMessage() const override { return message.get(); }
    api::OptionalText getExtra() const override { return extra.get(); }
};
using FakeLoginResult = FakeCodeResult<fe::UserLoginResult>;
using FakePasswordChangeResult = FakeCodeResult<fe::PasswordChangeResult>;

// The answer to a placed order. Its code is a number, unlike the text code of the login result,
// and a fresh object reports it as absent, as it does success, the request kind and the stop flag.
class FakeOrderPlaced final : public qmx::ZqSharedObjectImplT<fe::OrderPlacedResult> {
public:
    // Handed out as it is, null included, with return code 0.
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    // Left unset, success is absent and neither a success nor a failure; a test of the plain path
    // has to set it to true.
    std::optional<bool> success, stopOrder;
    std::optional<std::uint8_t> requestKind;
    std::optional<std::int32_t> code;
    int getOrder(qmx::ZqSharedPtrT<api::ISingleOrder>* out) const override;
    api::OptionalValue<bool> getSuccess() const override { return Opt(success); }
    api::OptionalValue<std::uint8_t> getRequestKind() const override { return Opt(requestKind); }
    api::OptionalValue<bool> getStopOrder() const override { return Opt(stopOrder); }
    api::OptionalValue<std::int32_t> getCode() const override { return Opt(code); }
};

// Here success is a plain bool that starts as false, so a fresh result plays a failed message; the
// text and the order may be missing beside it.
class FakeSMSResult final : public qmx::ZqSharedObjectImplT<fe::SMSSendResult> {
public:
    Text text;
    qmx::ZqSharedPtrT<api::IOrderDetail> order;
    bool success = false;
    api::OptionalText getText() const override { return text.get(); }
    int getOrder(qmx::ZqSharedPtrT<api::IOrderDetail>* out) const override;
    bool getSuccess() const override { return success; }
};

class FakePositionResult final : public qmx::ZqSharedObjectImplT<fe::PositionQueryResult> {
public:
    // A fresh result is a successful, empty answer for a local account; a test changes just what
    // differs from that.
    bool local = true;
    // Returned as set and not taken from a request, so where the reader matches answers to
    // questions the test has to copy the number it asked with.
    std::int32_t cookie = 0;
    Text account;
    std::vector<qmx::ZqSharedPtrT<api::IPosition>> positions;
    bool success = true;
    bool getIsLocal() const override { return local; }
    // The two further flags are fixed to false and have no field.
    bool getSecondFlag() const override { return false; }
    bool getSecondFlagAgain() const override { return false; }
    std::int32_t getCookie() const override { return cookie; }
    api::OptionalText getAccount() const override { return account.get(); }
    std::uint32_t count() const override { return static_cast<std::uint32_t>(positions.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IPosition>* out) const override;
    // Success is marked present whatever its value, so a failed query is told by false and not by
    // an absent flag. The positions stay readable even then, unless the test leaves them out.
    api::OptionalValue<bool> getSuccess() const override { return {success, 1}; }
};

// The balance twin of FakePositionResult, with the same defaults: local, successful, cookie 0 and
// no lines. Its count and item work on the balances vector.
class FakeBalanceResult final : public qmx::ZqSharedObjectImplT<fe::BalanceQueryResult> {
public:
    bool local = true;
    std::int32_t cookie = 0;
    Text account;
    std::vector<qmx::ZqSharedPtrT<api::IBalance>> balances;
    bool success = true;
    bool getIsLocal() const override { return local; }
    std::int32_t getCookie() const override { return cookie; }
    api::OptionalText getAccount() const override { return account.get(); }
    // The allowance and its number are fixed to absent, so a reader is shown the case where the
    // account has none given.
    api::OptionalValue<double> getAllowance() const override { return {}; }
    api::OptionalValue<std::int32_t> getAllowanceNumber() const override { return {}; }
    std::uint32_t count() const override { return static_cast<std::uint32_t>(balances.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IBalance>* out) const override;
    api::OptionalValue<bool> getSuccess() const override { return {success, 1}; }
};

// An empty answer that cannot be filled: count is 0, and item agrees with it by refusing whatever
// index is asked, without writing to the out pointer.
class FakeRollTradeResult final : public qmx::ZqSharedObjectImplT<fe::RollTradeInfoResult> {
public:
    api::OptionalText getQueryText() const override { return {}; }
    std::uint32_t count() const override { return 0; }
    int item(std::uint32_t, qmx::ZqSharedPtrT<api::ITradePosition>*) const override {
        return api::kErrIndexOutOfRange;
    }
};

class FakePositionEvalResult final : public qmx::ZqSharedObjectImplT<fe::PositionEvalResult> {
public:
    // Set by the test to the number of the request it answers; two evaluations under way are told
    // apart by nothing else in this object.
    std::int32_t cookie = 0;
    // Absent means the evaluation gave no figure, which a reader can tell from a margin of 0.
    std::optional<double> margin;
    std::int32_t getCookie() const override { return cookie; }
    api::OptionalValue<double> getMargin() const override { return Opt(margin); }
};

// One margin-call record, its getters under the names the GUI reads them by.
class FakeApiMarginCall final : public qmx::ZqSharedObjectImplT<api::IMarginCallDetail> {
public:
    // These go out under numbered texts that skip one: getText5 is fixed to absent, so the remark
    // is getText6 and the input name getText7.
    Text type, account, currency, updateTime, remark, inputBy;
    // In getter order, figures 1 to 6 and then 8. Figure 7 has no field, so netOptionValue, though
    // seventh in this list, comes out of getFigure8. The excess is not worked out from equity and
    // margins.
    std::optional<double> balanceCF, profitLoss, equity, initialMargin, maintenanceMargin,
        marginExcess, netOptionValue;
    // Both may stay unset, in which case the flag getters report absent and not false.
    std::optional<bool> optionPosition, showEveryDay;
    api::OptionalText getText1() const override { return type.get(); }
    api::OptionalText getText2() const override { return account.get(); }
    api::OptionalText getText3() const override { return currency.get(); }
    api::OptionalText getText4() const override { return updateTime.get(); }
    api::OptionalText getText5() const override { return {}; }
    api::OptionalText getText6() const override { return remark.get(); }
    api::OptionalText getText7() const override { return inputBy.get(); }
    api::OptionalValue<double> getFigure1() const override { return Opt(balanceCF); }
    api::OptionalValue<double> getFigure2() const override { return Opt(profitLoss); }
    api::OptionalValue<double> getFigure3() const override { return Opt(equity); }
    api::OptionalValue<double> getFigure4() const override { return Opt(initialMargin); }
    api::OptionalValue<double> getFigure5() const override { return Opt(maintenanceMargin); }
    api::OptionalValue<double> getFigure6() const override { return Opt(marginExcess); }
    api::OptionalValue<double> getFigure7() const override { return {}; }
    api::OptionalValue<double> getFigure8() const override { return Opt(netOptionValue); }
    api::OptionalValue<bool> getFlag1() const override { return Opt(optionPosition); }
    api::OptionalValue<bool> getFlag2() const override { return Opt(showEveryDay); }
};

// An answer in which no amount is present, for code that has to cope with a reply that says
// nothing. It has no fields, so a test that needs figures needs another class.
class FakeMultiCurrencyResult final
    : public qmx::ZqSharedObjectImplT<fe::SGetAllBalance_MultiCurrResult> {
public:
    std::int32_t getCookie() const override { return 0; }
    api::OptionalText getAccount() const override { return {}; }
    api::OptionalValue<double> getAmount1() const override { return {}; }
    api::OptionalValue<double> getAmount2() const override { return {}; }
    api::OptionalValue<double> getAmount3() const override { return {}; }
    api::OptionalValue<double> getAmount3Plus4() const override { return {}; }
    api::OptionalValue<double> getAmount4() const override { return {}; }
    api::OptionalValue<double> getAmount5() const override { return {}; }
    api::OptionalValue<double> getAmount7() const override { return {}; }
    api::OptionalValue<double> getAmount6() const override { return {}; }
    api::OptionalValue<double> getAmount8() const override { return {}; }
};

// Like the multi-currency result, a reply with the cookie 0, no account and no equity figures.
class FakeSupervisorEquityResult final
    : public qmx::ZqSharedObjectImplT<fe::GetSupervisorEquityResult> {
public:
    std::int32_t getCookie() const override { return 0; }
    api::OptionalText getAccount() const override { return {}; }
    api::OptionalValue<double> getEquity1() const override { return {}; }
    api::OptionalValue<double> getEquity2() const override { return {}; }
    api::OptionalValue<double> getEquity3() const override { return {}; }
};

// Plays a server whose time cannot be had.
class FakeServerTimeResult final : public qmx::ZqSharedObjectImplT<fe::QueryServerTimeResult> {
public:
    std::int32_t getCookie() const override { return 0; }
    // Returns the error without writing the time, so the caller must check the code before it
    // reads its SYSTEMTIME.
    int getTime(api::SYSTEMTIME*) const override { return api::kErrNotReady; }
};

class FakeMarginCallListResult final
    : public qmx::ZqSharedObjectImplT<fe::GetMarginCallList_WithNetOptValueResult> {
public:
    // Starts at 0 like the cookies of the other results, and has to be set where the reader
    // compares it with its request.
    std::int32_t cookie = 0;
    std::vector<qmx::ZqSharedPtrT<api::IMarginCallDetail>> records;
    // Kept apart from the records: an empty list with true means there are no margin calls, with
    // false that the query failed.
    bool success = true;
    std::int32_t getCookie() const override { return cookie; }
    api::OptionalValue<bool> getSuccess() const override { return api::PresentValue(success); }
    std::uint32_t count() const override { return static_cast<std::uint32_t>(records.size()); }
    // A null out and a bad index share one code here, unlike the position and balance results,
    // which report them separately.
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IMarginCallDetail>* out) const override {
        if (out == nullptr || index >= records.size()) return api::kErrIndexOutOfRange;
        *out = records[index];
        return 0;
    }
};

// A query that worked and found no stop orders: success is present and true, count is 0 and item
// refuses each index. The fixed cookie 0 suits readers that do not compare it.
class FakeStopOrderResult final : public qmx::ZqSharedObjectImplT<fe::StopOrderQueryResult> {
public:
    std::int32_t getCookie() const override { return 0; }
    api::OptionalText getQueryText() const override { return {}; }
    api::OptionalValue<bool> getSuccess() const override { return api::PresentValue(true); }
    std::uint32_t count() const override { return 0; }
    int item(std::uint32_t, qmx::ZqSharedPtrT<api::IStopOrderDetail>*) const override {
        return api::kErrIndexOutOfRange;
    }
};

}  // namespace vexa_test
