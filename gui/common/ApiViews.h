/*
 * Puts the API library's exchanges, commodities, contracts, accounts, orders, margin calls and
 * prices behind the view interfaces that GUI code reads. Calls start at an ExecutorAgentSource,
 * which gives out the agent; the agent's contract and account services then return views, and a
 * price-update event brings its own view of the result. Conversion from the API's optional values
 * happens at this border, so an absent value reaches the GUI as an empty std::optional, not as a
 * zero. The price-update view borrows its data and is valid for one delivery, whereas the other
 * adapters keep a handle to their object.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/include/IAccount.h"
#include "api/include/IAgent.h"
#include "api/include/IContract.h"
#include "api/include/IMarketDataPriceDetail.h"
#include "api/include/IOrderDetail.h"
#include "api/include/IPosition.h"
#include "api/include/IResults.h"
#include "gui/common/EntityViews.h"
#include "gui/common/WindowServices.h"

// The API library's objects as the GUI's views (gui/common/EntityViews.h) and services
// (gui/common/WindowServices.h). Each adapter holds a reference to its API object and hands it
// back through api() for the calls that need the object itself. Texts are copied when read.
namespace dorvane::vexa::frontend {

// An optional API text as a view text: absent stays absent, present is copied (a present null
// pointer reads as an empty text).
OptionalText ToOptionalText(const api::OptionalText& text);
// The text, or empty when absent.
std::wstring TextOrEmpty(const api::OptionalText& text);

// Copies the API's value-with-flag pair into a std::optional. T has to be copyable, and the result
// stays usable after the API object has changed or gone.
template <typename T>
std::optional<T> ToOptional(const api::OptionalValue<T>& value) {
    // The value is read only once HasValue() has confirmed it. The first arm names
    // std::optional<T> in full so that both arms of the conditional share one type.
    return value.HasValue() ? std::optional<T>(value.value) : std::nullopt;
}

// An order request that failed because the gateway link was down: nothing was sent.
inline bool NotSentLinkDown(const OrderPlacedResult& result) {
    // An absent success flag counts as not successful, and an absent code matches nothing, because
    // an empty optional never equals a plain value. So a result with no flag and the link-down
    // code gives true, one with success set gives false whatever its code, and one with neither
    // field gives false.
    return !ToOptional(result.getSuccess()).value_or(false) &&
           ToOptional(result.getCode()) == api::kOrderNotSentLinkDown;
}

// An order request that was sent and never answered: neither accepted nor refused until the
// gateway's books settle it.
inline bool AnswerUnknown(const OrderPlacedResult& result) {
    // Same test as NotSentLinkDown() with the other code, but the caller has to act differently:
    // the request did go out, so sending it again may place a second order. A false here doesn't
    // mean that the order was accepted, since a refusal with another code gives false too.
    return !ToOptional(result.getSuccess()).value_or(false) &&
           ToOptional(result.getCode()) == api::kOrderAnswerUnknown;
}

class ApiExchangeView final : public ExchangeView {
public:
    explicit ApiExchangeView(qmx::ZqSharedPtrT<api::IExchange> exchange);
    std::wstring getCode() const override;
    // Returns a reference to the member, not a copy of the handle. It dangles once the view is
    // destroyed, so copy the handle if it has to outlive the view. The same holds for api() in the
    // other adapters that return a reference.
    const qmx::ZqSharedPtrT<api::IExchange>& api() const { return exchange_; }

private:
    qmx::ZqSharedPtrT<api::IExchange> exchange_;
};

class ApiCommodityView final : public CommodityView {
public:
    explicit ApiCommodityView(qmx::ZqSharedPtrT<api::ICommodity> commodity);
    std::wstring getCode() const override;
    std::shared_ptr<const ExchangeView> getExchange() const override;
    // Three answers are possible: true, false and not known. Written as a bare condition, the
    // result tests whether a value is present, so an optional holding false would pass; compare
    // the value or use value_or().
    std::optional<bool> isLocal() const override;
    std::wstring getName(int language) const override;
    // Shares per contract of a stock-futures commodity (the commodity's multiplier).
    std::optional<std::int32_t> getContractSize() const override;
    const qmx::ZqSharedPtrT<api::ICommodity>& api() const { return commodity_; }

private:
    qmx::ZqSharedPtrT<api::ICommodity> commodity_;
};

class ApiContractView final : public ContractView {
public:
    explicit ApiContractView(qmx::ZqSharedPtrT<api::IContract> contract);
    std::wstring getCode() const override;
    std::shared_ptr<const CommodityView> getCommodity() const override;
    std::wstring getCommodityCode() const override;
    wchar_t getType() const override;
    int getMonth() const override;
    int getYear() const override;
    // A plain int can't say that there is no second month. Ask hasSecondMonth() before giving this
    // number a meaning.
    int getSecondMonth() const override;
    // Set and 1 for a spread (a code naming a second month).
    std::optional<std::uint8_t> hasSecondMonth() const override;
    std::optional<bool> isWeekly() const override;
    OptionalText getName(int language) const override;
    std::optional<bool> isStockFuture() const override;
    std::optional<double> getPriceStep() const override;
    const qmx::ZqSharedPtrT<api::IContract>& api() const { return contract_; }

private:
    qmx::ZqSharedPtrT<api::IContract> contract_;
};

// One account may be known by two codes, a local and a foreign one, and each can be absent by
// itself. Code that matches accounts by getId() compares local codes only.
class ApiAccountView final : public AccountView {
public:
    explicit ApiAccountView(qmx::ZqSharedPtrT<api::IAccount> account);
    OptionalText getId() const override;    // local code
    OptionalText getName() const override;  // client name
    OptionalText getAECode() const override;
    OptionalText getForeignId() const override;  // foreign code
    OptionalText getStatus() const override;     // status letter
    const qmx::ZqSharedPtrT<api::IAccount>& api() const { return account_; }

private:
    qmx::ZqSharedPtrT<api::IAccount> account_;
};

// Every getter returns an optional, because an order may lack a field. Keep the difference when
// showing it: an absent price is not a price of 0, and an absent text is not an empty one.
class ApiOrderView final : public OrderView {
public:
    explicit ApiOrderView(qmx::ZqSharedPtrT<api::IOrderDetail> order);
    OptionalText getOrderNo() const override;
    OptionalText getReferenceNo() const override;
    OptionalText getContractCode() const override;
    OptionalText getAccountId() const override;
    OptionalText getOrderTime() const override;
    OptionalText getStatus() const override;
    std::optional<std::int32_t> getSide() const override;
    std::optional<std::int32_t> getOrderType() const override;
    // The name is chosen by language for display. Logic should compare the number from
    // getOrderType(), which doesn't vary with the language.
    OptionalText getOrderTypeName(int language) const override;
    std::optional<std::int32_t> getQuantity() const override;
    std::optional<double> getPrice() const override;
    std::optional<double> getExecutedPrice() const override;
    OptionalText getExecutedTime() const override;
    OptionalText getInputer() const override;
    OptionalText getWithdrawnBy() const override;
    OptionalText getMessage() const override;
    std::optional<std::int32_t> getSession() const override;
    std::optional<std::int32_t> getFilledQuantity() const override;
    OptionalText getAECode() const override;
    std::optional<bool> isLocal() const override;
    std::optional<double> getStopPrice() const override;
    const qmx::ZqSharedPtrT<api::IOrderDetail>& api() const { return order_; }

private:
    qmx::ZqSharedPtrT<api::IOrderDetail> order_;
};

// Amounts are optional, so a sum or comparison over them needs each operand checked first; reading
// an absent one as 0 would show a balance that the API never reported.
class ApiMarginCallView final : public MarginCallView {
public:
    explicit ApiMarginCallView(qmx::ZqSharedPtrT<api::IMarginCallDetail> detail);
    OptionalText getType() const override;
    OptionalText getAccountId() const override;
    OptionalText getCurrency() const override;
    OptionalText getRemark() const override;
    OptionalText getInputBy() const override;
    OptionalText getUpdateTime() const override;
    std::optional<double> getBalanceCF() const override;
    std::optional<double> getPL() const override;
    std::optional<double> getEquity() const override;
    std::optional<double> getInitialMargin() const override;
    std::optional<double> getMaintenanceMargin() const override;
    std::optional<double> getMaintenanceExcess() const override;
    std::optional<double> getNetOptionValue() const override;
    // Like the other optional flags, this has to be read by value: as a bare condition it is true
    // even when it holds false.
    std::optional<bool> getOptionPosition() const override;
    std::optional<bool> getShowEveryDay() const override;
    const qmx::ZqSharedPtrT<api::IMarginCallDetail>& api() const { return detail_; }

private:
    qmx::ZqSharedPtrT<api::IMarginCallDetail> detail_;
};

class ApiPriceDetailView final : public PriceDetailView {
public:
    explicit ApiPriceDetailView(qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price);
    std::uint64_t getVersion() const override;
    std::wstring getCode() const override;
    std::optional<double> getBestBid() const override;
    std::optional<double> getBestAsk() const override;
    std::optional<double> getLastPrice() const override;
    std::optional<double> getOpenPrice() const override;
    std::optional<double> getHighPrice() const override;
    std::optional<double> getLowPrice() const override;
    std::optional<double> getPreviousClose() const override;
    std::optional<double> getChange() const override;
    std::optional<std::int32_t> getTurnover() const override;
    std::optional<std::int32_t> getVolume() const override;
    std::optional<bool> getBidIsAo() const override;
    std::optional<bool> getAskIsAo() const override;
    // The level is unsigned, so a negative index converts silently to a very large number: -1
    // becomes 4294967295 with a 32-bit unsigned. Check a computed level before the call.
    std::optional<double> getBidPrice(unsigned level) const override;
    std::optional<double> getAskPrice(unsigned level) const override;
    std::optional<std::int32_t> getBidQuantity(unsigned level) const override;
    std::optional<std::int32_t> getAskQuantity(unsigned level) const override;
    std::optional<std::int32_t> getF002() const override;
    std::optional<std::int32_t> getF004() const override;
    std::optional<std::int32_t> getF005() const override;
    std::optional<double> getF047() const override;
    // The texts from here on are plain strings, so an absent field can't be told from an empty
    // one, unlike the optional numbers above.
    std::wstring getF000Text() const override;
    std::wstring getF040Text() const override;
    std::wstring getF201Text() const override;
    const qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>& api() const { return price_; }

private:
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price_;
};

// The view a price-update event carries (wParam of WM_VEXA_PRICE_UPDATE). Borrows the result:
// it lives on the executor's stack for one delivery.
class ApiPriceUpdateView final : public PriceUpdateView {
public:
    // Stores the pointer alone and takes no ownership. Null is a legal argument, so code that goes
    // through api() must check it.
    explicit ApiPriceUpdateView(const MarketDataPriceUpdateResult* result) : result_(result) {}
    std::shared_ptr<const PriceDetailView> findPrice(const std::wstring& code) const override;
    // The position passed to visit goes with priceAt() on this same update and means nothing for
    // another one. The code arrives as a string_view, so a visitor that keeps it after returning
    // must copy it into a string.
    void forEachCode(const std::function<void(std::wstring_view code, std::size_t position)>& visit)
        const override;
    std::shared_ptr<const PriceDetailView> priceAt(std::size_t position) const override;
    // The update's result object; null when the event carried none.
    const MarketDataPriceUpdateResult* api() const { return result_; }

private:
    // Not owned: never delete it, and don't store this view or post it for later handling, because
    // the pointer dangles when the delivery ends.
    const MarketDataPriceUpdateResult* result_;
};

// The logged-in user's rights, read from the profile in one place.
struct ProfileRights {
    // The defaults grant nothing: until the struct is filled, each right is false and the largest
    // order quantity is 0.
    bool allowsTPlusOne = false;   // permission 1
    bool allowsOCOOrders = false;  // permission 2
    bool canEnterOrders = false;   // permission 3
    bool localTrading = false;     // permission 4
    bool foreignTrading = false;   // permission 5
    bool canApprove = false;       // supervisor
    std::int32_t maxOrderQuantity = 0;
    std::int32_t userType = 0;
};
// Takes a reference, so the caller must make sure that there is a profile before dereferencing its
// handle. The result is a copy and doesn't follow later changes to the profile.
ProfileRights ReadProfileRights(const api::IAccountProfile& profile);

// The rights are kept as a copy beside the profile, and both right checks answer from that copy.
// No method here refreshes it, so a changed profile needs a new adapter.
class ApiAccountProfile final : public AccountProfile {
public:
    explicit ApiAccountProfile(qmx::ZqSharedPtrT<api::IAccountProfile> profile);
    bool hasLocalTradingRight() const override { return rights_.localTrading; }
    bool hasForeignTradingRight() const override { return rights_.foreignTrading; }
    const ProfileRights& rights() const { return rights_; }
    const qmx::ZqSharedPtrT<api::IAccountProfile>& api() const { return profile_; }

private:
    // Declared before rights_, and members are initialised in declaration order, so an initialiser
    // of rights_ may read this handle. Swapping the two would make it read a handle not yet
    // constructed.
    qmx::ZqSharedPtrT<api::IAccountProfile> profile_;
    ProfileRights rights_;
};

// The agent's contract, subscription and account services over IAgent.
class ApiContractAgent final : public ContractAgent, public AccountDirectory {
public:
    explicit ApiContractAgent(qmx::ZqSharedPtrT<api::IAgent> agent);
    std::shared_ptr<const ContractView> getContract(const std::wstring& code) override;
    // Accepts any ContractView, not just the API-backed one. The answer is a plain bool, so a
    // caller can't see the "not known" case that CommodityView's optional can express.
    bool isLocal(const ContractView& contract) const override;
    // Gives no result, so a caller learns nothing here about failure. Keep the code and kind used:
    // unsubscribeContract() takes those two and not the flags.
    void subscribeContract(const std::wstring& code, const std::wstring& kind, int flags) override;
    void unsubscribeContract(const std::wstring& code, const std::wstring& kind) override;
    // The counts come back through the references and the bool tells how the call went, so test it
    // before using them.
    bool getAccountCounts(int& local, int& foreign) override;
    bool getAccounts(bool includeForeign,
                     std::vector<std::shared_ptr<const AccountView>>& accounts) override;
    std::shared_ptr<const AccountView> getAccount(const std::wstring& id) const override;
    const qmx::ZqSharedPtrT<api::IAgent>& api() const { return agent_; }

private:
    qmx::ZqSharedPtrT<api::IAgent> agent_;
};

// A forward declaration is enough because only a reference is held here; it spares the files that
// include this header the executor's own header.
class AgentExecutor;

// The executor's agent for one call; nullptr before start-up or when no agent was made.
class ExecutorAgentSource final : public ContractAgentSource {
public:
    // The executor is held by reference and must outlive this source.
    explicit ExecutorAgentSource(AgentExecutor& executor) : executor_(executor) {}
    // Ask again for each use instead of storing the agent, and test the result for null each time.
    std::shared_ptr<ContractAgent> getAgent() override;

private:
    AgentExecutor& executor_;
};

}  // namespace dorvane::vexa::frontend
