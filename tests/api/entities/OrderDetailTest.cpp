// Order details, the order view's sort kinds, order-type names and the stop
// order detail.

#include <gtest/gtest.h>

#include <clocale>
#include <map>

#include "api/entities/ContractImpl.h"
#include "api/entities/OrderDetailImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using frontend::OrderDetailImpl;
using frontend::OrderDetailViewImpl;

// Checks how the order view sorts and hands out details, how an order-type name is looked up, and
// what the getters of order and stop-order details return. MakeOrder builds a shared record whose
// orderNo and orderTime act as the two sort keys; OrderDetailImpl wraps it, the view collects the
// wrapped details, and the tests read them back through item after sort. OtherDetail supplies the
// same two keys with no record behind them. An order detail keeps reading its shared record, while
// a stop-order detail works on a copy made at creation.
std::shared_ptr<entity::OrderInfo> MakeOrder(const std::wstring& number,
                                             const std::wstring& secondKey,
                                             std::shared_ptr<entity::ContractInfo> contract = {}) {
    auto order = std::make_shared<entity::OrderInfo>(std::move(contract));
    order->orderNo = number;
    order->orderTime = secondKey;
    return order;
}

// Reads the view from first to last through its public interface. EXPECT is used since gtest's
// ASSERT macros return without a value and do not compile in a function that returns a vector.
std::vector<std::wstring> OrderNumbers(const qmx::ZqSharedPtrT<OrderDetailViewImpl>& view) {
    std::vector<std::wstring> numbers;
    for (std::uint32_t i = 0; i < view->count(); ++i) {
        qmx::ZqSharedPtrT<api::IOrderDetail> detail;
        EXPECT_EQ(view->item(i, std::addressof(detail)), 0);
        numbers.push_back(TextOf(detail->getOrderNumber()));
    }
    return numbers;
}

class OrderViewTest : public ::testing::Test {
protected:
    // The collation locale belongs to the whole process, so it is set before each test. Under "C"
    // a locale-aware comparison goes by character code, which the expected orders below depend on.
    void SetUp() override { std::setlocale(LC_COLLATE, "C"); }
};

// Kind 0 sorts by order number ascending and 1 by order number descending; 2 and 3 do the same
// with the second key. Numbers compare as text: "10" comes before "100" as its prefix, and both
// come before "9". Kinds 1 and 2 agree here only because of the data: 9, 100, 10 is the descending
// text order and also the order of a, b, c.
TEST_F(OrderViewTest, SortKinds) {
    using V = std::vector<std::wstring>;
    struct Case {
        std::int32_t kind;
        V expected;
    };
    // Order numbers 10, 9, 100 with second keys c, a, b.
    const Case cases[] = {
        {0, V{L"10", L"100", L"9"}},                                // text order, not numeric
        {1, V{L"9", L"100", L"10"}},  {2, V{L"9", L"100", L"10"}},  // by second key a, b, c
        {3, V{L"10", L"100", L"9"}},  {5, V{L"10", L"9", L"100"}},  // unknown kinds leave the order
        {-1, V{L"10", L"9", L"100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // sort rearranges the view in place, so each case needs a new one. The append order 10, 9,
        // 100 is what the unknown kinds 5 and -1 must leave standing.
        auto view = OrderDetailViewImpl::Create();
        view->append(OrderDetailImpl::Create(MakeOrder(L"10", L"c"), {}));
        view->append(OrderDetailImpl::Create(MakeOrder(L"9", L"a"), {}));
        view->append(OrderDetailImpl::Create(MakeOrder(L"100", L"b"), {}));
        view->sort(c.kind);
        EXPECT_EQ(OrderNumbers(view), c.expected);
    }
}

// Views whose details already come in one order of a key (as the order books hand them out) or
// in its reverse, each asked for every kind, then by order number again; with and without the
// order numbers handed in beside the details. Second keys a, b, c run against the numbers.
TEST_F(OrderViewTest, SortOfDetailsAlreadyInOrderOrReversed) {
    using V = std::vector<std::wstring>;
    const V ascending{L"1", L"2", L"3"}, descending{L"3", L"2", L"1"};
    struct Case {
        V given;
        std::int32_t kind;
        V expected;
    };
    const Case cases[] = {
        {ascending, 0, ascending},   {ascending, 1, descending}, {ascending, 2, descending},
        {ascending, 3, ascending},   {descending, 0, ascending}, {descending, 1, descending},
        {descending, 2, descending}, {descending, 3, ascending},
    };
    // The second keys fall as the numbers rise, so kinds 0 and 3 both end in 1, 2, 3 and kinds 1
    // and 2 both end in 3, 2, 1, whichever way the details were given.
    const std::map<std::wstring, std::wstring> secondKey{{L"1", L"c"}, {L"2", L"b"}, {L"3", L"a"}};
    // The false pass appends details alone and the true pass adds the order number as a second
    // argument. Both must sort alike, so the extra argument may not change the result.
    for (const bool numbered : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.given) + " kind " + std::to_string(c.kind) +
                         (numbered ? " numbered" : ""));
            auto view = OrderDetailViewImpl::Create();
            for (const auto& number : c.given) {
                auto detail = OrderDetailImpl::Create(MakeOrder(number, secondKey.at(number)), {});
                if (numbered)
                    view->append(detail, number);
                else
                    view->append(detail);
            }
            view->sort(c.kind);
            EXPECT_EQ(OrderNumbers(view), c.expected);
            // Sorts the same view again, now from whatever order the first sort left. Anything the
            // view remembers from append or from the first sort must still match its details, or
            // this second result would be wrong.
            view->sort(1);
            EXPECT_EQ(OrderNumbers(view), descending);
        }
    }
}

// A detail of another implementation (as a host may put in a view): only its two sort keys,
// either of them absent.
class OtherDetail final : public qmx::ZqSharedObjectImplT<api::IOrderDetail> {
public:
    OtherDetail(std::optional<std::wstring> number, std::optional<std::wstring> secondKey)
        : m_number(std::move(number)), m_secondKey(std::move(secondKey)) {}
    // Reports an error without touching the output handle, so a view that needed the contract for
    // sorting would fail on this class.
    int getContract(qmx::ZqSharedPtrT<api::IContract>*) const override { return api::kErrNotReady; }
    api::OptionalText getOrderNumber() const override { return Of(m_number); }
    api::OptionalText getText5() const override { return Of(m_secondKey); }
    // From here on the getters return absent values, so nothing but the order number and getText5
    // can influence where such a detail lands.
    api::OptionalText getReferenceNumber() const override { return {}; }
    api::OptionalText getContractCode() const override { return {}; }
    api::OptionalText getText4() const override { return {}; }
    api::OptionalText getStatus() const override { return {}; }
    api::OptionalValue<std::int32_t> getInteger1() const override { return {}; }
    api::OptionalValue<std::int32_t> getOrderTypeId() const override { return {}; }
    api::OptionalText getOrderTypeName(std::int32_t) const override { return {}; }
    api::OptionalValue<std::int32_t> getInteger3() const override { return {}; }
    api::OptionalValue<std::int32_t> getInteger4() const override { return {}; }
    api::OptionalValue<double> getNumber1() const override { return {}; }
    api::OptionalValue<double> getNumber2() const override { return {}; }
    api::OptionalText getText7() const override { return {}; }
    api::OptionalText getText8() const override { return {}; }
    api::OptionalText getText9() const override { return {}; }
    api::OptionalText getText10() const override { return {}; }
    api::OptionalText getText11() const override { return {}; }
    api::OptionalValue<bool> getIsLocal() const override { return {}; }
    api::OptionalValue<std::int32_t> getInteger5() const override { return {}; }
    api::OptionalText getText12() const override { return {}; }
    api::OptionalText getText13() const override { return {}; }
    api::OptionalText getText14() const override { return {}; }
    api::OptionalText getText15() const override { return {}; }
    api::OptionalValue<std::int32_t> getInteger6() const override { return {}; }
    api::OptionalValue<std::int32_t> getInteger7() const override { return {}; }
    api::OptionalValue<double> getNumber3() const override { return {}; }
    api::OptionalValue<double> getNumber4() const override { return {}; }

private:
    // Takes the optional by reference because the result points into its string; a by-value
    // parameter would leave the pointer dangling on return. No value gives an absent text, which
    // differs from an empty string: that would be present with no characters.
    static api::OptionalText Of(const std::optional<std::wstring>& text) {
        if (!text) return {};
        return api::PresentValue(text->c_str());
    }
    // Neither key changes after construction, so the pointers given out stay valid for as long as
    // the detail lives.
    std::optional<std::wstring> m_number;
    std::optional<std::wstring> m_secondKey;
};

// Equal keys, absent keys and details of both implementations in one view. Tied details may come
// in either order, so the view is read back as its keys ("-" for an absent one).
TEST_F(OrderViewTest, SortTiesAbsentKeysAndOtherDetails) {
    using V = std::vector<std::wstring>;
    struct Case {
        std::int32_t kind;
        V expectedKeys;
    };
    // An absent key counts as greater than any present one: it comes last in the ascending kinds 0
    // and 2 and first in the descending kinds 1 and 3. Each descending row is thus the exact
    // reverse of its ascending partner.
    const Case cases[] = {
        {0, V{L"1", L"10", L"100", L"9", L"9", L"-"}},
        {1, V{L"-", L"9", L"9", L"100", L"10", L"1"}},
        {2, V{L"B", L"a", L"b", L"b", L"c", L"-"}},  // code-point order: capitals first
        {3, V{L"-", L"c", L"b", L"b", L"a", L"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto view = OrderDetailViewImpl::Create();
        view->append(OrderDetailImpl::Create(MakeOrder(L"10", L"b"), {}));
        // Ties on number 9 with the record-backed detail appended further down, and has no second
        // key. Kinds 0 and 1 must therefore compare across the two implementations, and kinds 2
        // and 3 must cope with the gap.
        view->append(qmx::ZqSharedPtrT<api::IOrderDetail>(new OtherDetail(L"9", std::nullopt)));
        view->append(OrderDetailImpl::Create(MakeOrder(L"100", L"b"), {}));
        view->append(qmx::ZqSharedPtrT<api::IOrderDetail>(new OtherDetail(std::nullopt, L"B")));
        view->append(OrderDetailImpl::Create(MakeOrder(L"9", L"c"), {}));
        view->append(qmx::ZqSharedPtrT<api::IOrderDetail>(new OtherDetail(L"1", L"a")));
        view->sort(c.kind);
        V keys;
        for (std::uint32_t i = 0; i < view->count(); ++i) {
            qmx::ZqSharedPtrT<api::IOrderDetail> detail;
            ASSERT_EQ(view->item(i, std::addressof(detail)), 0);
            // Reads the key that the kind sorted by: the order number for 0 and 1, getText5 for 2
            // and 3. Comparing keys instead of details keeps the test independent of how ties
            // fall.
            const api::OptionalText key =
                c.kind < 2 ? detail->getOrderNumber() : detail->getText5();
            keys.push_back(key.HasValue() ? TextOf(key) : L"-");
        }
        EXPECT_EQ(keys, c.expectedKeys);
    }
}

TEST_F(OrderViewTest, EmptyViewAndBounds) {
    auto view = OrderDetailViewImpl::Create();
    EXPECT_EQ(view->count(), 0u);
    auto kept = OrderDetailImpl::Create(MakeOrder(L"1", L""), {});
    // The handle is filled beforehand to prove that a refused index leaves it alone. The view
    // answers with the same codes as the object list: past the end for index 0 of an empty view,
    // not ready for a null output pointer.
    qmx::ZqSharedPtrT<api::IOrderDetail> out = kept;
    EXPECT_EQ(view->item(0, std::addressof(out)), qmx::kZqErrPastEnd);
    EXPECT_EQ(out.Get(), kept.Get());
    EXPECT_EQ(view->item(0, nullptr), api::kErrNotReady);
    view->sort(0);  // nothing to sort
}

TEST(OrderDetailTest, OrderTypeNames) {
    // The exchange lists its own name for id 3 on purpose. The cases expect the auction name
    // instead, so the list must not be consulted for that id.
    auto exchange = MakeExchange(L"CME", {MakeOrderType(1, L"Market", L"市价", L"市價"),
                                          MakeOrderType(3, L"exchange's own 3", L"x", L"y")});
    // The lookup has to follow contract, commodity, exchange and then the exchange's type list.
    // The later cases cut this chain at each link in turn.
    auto contract = MakeContract(L"ESZ24", 'F', MakeCommodity(L"ES", false, false, exchange));
    struct Case {
        const char* name;
        std::shared_ptr<entity::ContractInfo> contract;
        std::optional<std::uint32_t> typeId;
        std::int32_t language;
        std::optional<std::wstring> expected;
    };
    // Id 3 is settled without the chain, so it has a name even with no contract; languages 0 and 1
    // share "AO" and 2 has its own text. For other ids the language picks the first, second or
    // third name, so id 1 with language 2 gives the traditional one. A missing link, an unlisted
    // id or an unset type gives an absent name, not an error.
    const Case cases[] = {
        {"auction order, language 1", contract, 3, 1, L"AO"},
        {"auction order, language 2", contract, 3, 2, L"競價盤"},
        {"auction order, language 0", contract, 3, 0, L"AO"},
        {"auction order without contract", nullptr, 3, 2, L"競價盤"},
        {"exchange's type, English", contract, 1, 0, L"Market"},
        {"exchange's type, simplified", contract, 1, 1, L"市价"},
        {"exchange's type, traditional", contract, 1, 2, L"市價"},
        {"id not in the exchange's list", contract, 7, 0, std::nullopt},
        {"no order type", contract, std::nullopt, 0, std::nullopt},
        {"no contract record", nullptr, 1, 0, std::nullopt},
        {"contract without commodity", MakeContract(L"X", 'F', nullptr), 1, 0, std::nullopt},
        {"commodity without exchange", MakeContract(L"X", 'F', MakeCommodity(L"ES", false, false)),
         1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto order = MakeOrder(L"1", L"", c.contract);
        order->orderType = c.typeId;
        const auto detail = OrderDetailImpl::Create(order, {});
        const auto name = detail->getOrderTypeName(c.language);
        // ASSERT stops the test on a mismatch, so name.value is not turned into a string when no
        // name is present.
        ASSERT_EQ(name.HasValue(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(std::wstring(name.value), *c.expected);
        }
    }
}

TEST(OrderDetailTest, GettersReadTheSharedRecordInOrder) {
    auto contractRecord = MakeContract(L"HSIZ4", 'F', MakeCommodity(L"HSI", true, false));
    auto contract = frontend::ContractImpl::Create(contractRecord);
    // The order gets the contract record while the detail is given the contract object. They serve
    // different getters: getContract hands out the object, and getIsLocal reads the record's
    // commodity.
    auto order = MakeOrder(L"100", L"09:30:00", contractRecord);
    // Neighbouring fields get different values, such as side 1 and quantity 2 or price 20000 and
    // executedPrice 20001, so that a getter wired to the wrong field shows up.
    order->referenceNo = L"99";
    order->contractCode = L"HSIZ4";
    order->account = L"12345";
    order->status = L"OS";
    order->side = 1;
    order->quantity = 2;
    order->price = 20000.0;
    order->executedPrice = 20001.0;
    order->inputBy = L"trader";
    order->text22 = L"t22";
    order->number24 = 24;
    order->value26 = 26.0;
    auto detail = OrderDetailImpl::Create(order, contract);
    qmx::ZqSharedPtrT<api::IContract> out;
    ASSERT_EQ(detail->getContract(std::addressof(out)), 0);
    // The same object must come back, not a second wrapper around the same record, so the pointers
    // are compared.
    EXPECT_EQ(out.Get(), contract.Get());
    EXPECT_EQ(TextOf(detail->getReferenceNumber()), L"99");
    EXPECT_EQ(TextOf(detail->getContractCode()), L"HSIZ4");
    EXPECT_EQ(TextOf(detail->getText4()), L"12345");
    EXPECT_EQ(TextOf(detail->getText5()), L"09:30:00");
    EXPECT_EQ(TextOf(detail->getStatus()), L"OS");
    EXPECT_TRUE(Holds(detail->getInteger1(), 1));
    EXPECT_TRUE(Holds(detail->getInteger3(), 2));
    // Nothing set above feeds this getter. An unset number is reported as absent, which callers
    // can tell apart from a real 0.
    EXPECT_TRUE(Absent(detail->getInteger4()));
    EXPECT_TRUE(Holds(detail->getNumber1(), 20000.0));
    EXPECT_TRUE(Holds(detail->getNumber2(), 20001.0));
    EXPECT_EQ(TextOf(detail->getText9()), L"trader");
    EXPECT_EQ(TextOf(detail->getText15()), L"t22");
    EXPECT_TRUE(Holds(detail->getInteger7(), 24));
    EXPECT_TRUE(Holds(detail->getNumber4(), 26.0));
    // The flag comes from the commodity, which was made with true as its first flag; the order
    // itself has no such field set here.
    EXPECT_TRUE(Holds(detail->getIsLocal(), true));

    // A status rewritten later shows through the detail made earlier.
    {
        // The lock covers only the write and is gone before getStatus is called again.
        api::RecordWriteLock lock(order->lock);
        order->status = L"DN";
    }
    EXPECT_EQ(TextOf(detail->getStatus()), L"DN");

    // Without a contract record, or without its commodity, the local flag is absent.
    EXPECT_TRUE(Absent(OrderDetailImpl::Create(MakeOrder(L"1", L""), {})->getIsLocal()));
    EXPECT_TRUE(
        Absent(OrderDetailImpl::Create(MakeOrder(L"1", L"", MakeContract(L"X", 'F', nullptr)), {})
                   ->getIsLocal()));
    // The handle starts with a contract in it, so the null found afterwards proves that
    // getContract overwrote it. The return value is 0, which means that success alone does not
    // promise a contract.
    qmx::ZqSharedPtrT<api::IContract> none = contract;
    EXPECT_EQ(OrderDetailImpl::Create(MakeOrder(L"1", L""), {})->getContract(std::addressof(none)),
              0);
    EXPECT_TRUE(none.IsNull());  // the detail's empty contract is handed out as it is
}

// The record is a plain local here, not a shared one, so the detail cannot rely on it staying
// alive or unchanged. Pairs that are easy to swap differ: trigger and order contract, trigger and
// order price (19999 and 20010), compare direction and compare side (1 and 2).
TEST(StopOrderDetailTest, CopiesTheRecord) {
    entity::RecoverStopOrders_AHFTResponse record;
    record.orderNumber = L"S1";
    record.account = L"12345";
    record.triggerContract = L"HSIZ4";
    record.triggerPrice = 19999.0;
    record.compareDirection = 1;
    record.compareSide = 2;
    record.status = L"SO";
    record.orderContract = L"HSIF5";
    record.orderPrice = 20010.0;
    record.quantity = 3;
    record.side = 1;
    record.inputBy = L"me";
    record.lastInteger = 9;
    auto detail = frontend::StopOrderDetailImpl::Create(record);
    // Changing the source after Create separates a copy from a reference: a detail that still
    // looked at the record would return "changed" instead of "S1".
    record.orderNumber = L"changed";  // the detail holds its own copy
    EXPECT_EQ(TextOf(detail->getOrderNumber()), L"S1");
    EXPECT_EQ(TextOf(detail->getAccount()), L"12345");
    EXPECT_EQ(TextOf(detail->getTriggerContract()), L"HSIZ4");
    EXPECT_EQ(TextOf(detail->getOrderContract()), L"HSIF5");
    EXPECT_TRUE(Holds(detail->getTriggerPrice(), 19999.0));
    EXPECT_EQ(detail->getCompareDirection(), 1);
    EXPECT_EQ(detail->getCompareSide(), 2);
    EXPECT_EQ(TextOf(detail->getStatus()), L"SO");
    EXPECT_TRUE(Holds(detail->getOrderPrice(), 20010.0));
    EXPECT_TRUE(Holds(detail->getQuantity(), 3));
    EXPECT_TRUE(Holds(detail->getSide(), 1));
    EXPECT_EQ(TextOf(detail->getInputBy()), L"me");
    EXPECT_TRUE(Holds(detail->getLastInteger(), 9));
}

}  // namespace
}  // namespace dorvane::vexa::test
