/*
 * Lets tests drive the order book's windows without the real program around them, then check what
 * those windows asked for. A test builds an OrderWorld, hands it to BookHost and sets the host's
 * public fields. Queries from a window are answered out of those fields, while requests to show,
 * select, play or export something become text in one shared list that the test reads back or
 * counts by prefix. The builders below supply the other side: orders from a spec with usable
 * defaults, and answer objects whose fields a test fills before delivering them.
 */
#pragma once
// The order book's windows over the fake agent: a host that records what the windows ask of
// the program, order and stop-order builders, and the answers of the approval and stop-limit
// queries.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ApiFakes.h"
#include "OrderTestSupport.h"
#include "gui/orderbook/OrderBookHost.h"
#include "gui/settings/UserSettings.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

// Records every request as one line ("amend L 1001 cancel", "sound aetrade.wav", ...).
class BookHost : public OrderBookHost {
public:
    // The host keeps only a reference, so the world must outlive it. Every right set here starts
    // granted; a test of a restricted user takes rights away through the public profileRights
    // afterwards.
    explicit BookHost(OrderWorld& world) : world_(world) {
        profileRights.localTrading = profileRights.foreignTrading = profileRights.canApprove = true;
        profileRights.userType = 1;
    }
    // Read from the world on each call, so a window sees whatever agent the world holds at that
    // moment.
    qmx::ZqSharedPtrT<api::IAgent> agent() const override { return world_.agent.Get(); }
    std::wstring loginId() const override { return login; }
    UserSettings& settings() override { return userSettings; }
    ProfileRights rights() const override { return profileRights; }
    std::vector<std::wstring> approvalReasons() const override { return reasons; }
    std::wstring productVersion() const override { return L"1.0.0.1"; }
    bool gatewayUp() const override { return linkUp; }
    bool linkUp = true;
    void showOrderAmend(bool local, const OrderPtr& order, bool cancel) override {
        Add(std::wstring(L"amend ") + (local ? L"L " : L"F ") + No(order) +
            (cancel ? L" cancel" : L" price"));
    }
    void showApproval(const OrderPtr& order) override { Add(L"approval " + No(order)); }
    // Order 1001 with both flags set gives "notice 1001 per-order same"; with neither it gives
    // "notice 1001 shared". The result is true in both cases.
    bool showDoneNotice(const OrderPtr& order, bool perOrder, bool sameOrderOnly) override {
        Add(L"notice " + No(order) + (perOrder ? L" per-order" : L" shared") +
            (sameOrderOnly ? L" same" : L""));
        // The callback is moved out before it runs. A second notice raised inside it therefore
        // finds onNotice empty and does not recurse, and the callback may install a new one for
        // the next notice. The line above is already recorded by then, so nested requests come
        // after it in calls.
        if (onNotice) std::exchange(onNotice, {})();
        return true;
    }
    bool showOpenOCOWizard(const OrderPtr& order) override {
        // A declined request leaves no line, so counting "oco" gives only the requests that were
        // accepted.
        if (!ocoOpen) return false;
        Add(L"oco " + No(order));
        return true;
    }
    void showDonePosition(const OrderPtr& order) override { Add(L"position " + No(order)); }
    void showDoneOrderView() override { Add(L"done-view"); }
    void selectMainContract(const std::wstring& code) override { Add(L"select " + code); }
    // This and isOCORuleOrder share one flag and ignore the order passed in, so a test cannot make
    // them disagree or vary by order.
    bool updateOCOEntries(const api::IOrderDetail&) override { return ocoChanged; }
    bool isOCORuleOrder(const api::IOrderDetail&) const override { return ocoChanged; }
    void postOrderRulesChanged() override { Add(L"rules-changed"); }
    // A gate set by the test replaces the default rule entirely, including its comparison with
    // login.
    bool doneNoticeGate(const std::wstring& inputer) override {
        return gate ? gate(inputer) : inputer == login;
    }
    void playSound(const std::wstring& fileName) override { Add(L"sound " + fileName); }
    void exportOrders(bool local, const OrderList& rows) override {
        Add(std::wstring(L"export ") + (local ? L"L " : L"F ") + std::to_wstring(rows.size()));
        // Holds the rows of the latest export only; earlier ones survive just as row counts in
        // calls.
        exported = rows;
    }

    // Keeps a missing order apart from an order without a number: the first gives "(none)", the
    // second empty text, so its cancel line reads "amend L  cancel" with two spaces.
    static std::wstring No(const OrderPtr& order) {
        if (!order) return L"(none)";
        const auto no = order->getOrderNumber();
        return no.HasValue() && no.value ? no.value : L"";
    }
    void Add(std::wstring line) { calls.push_back(std::move(line)); }
    // Matches at the start of a line only. The prefix "amend L 1" also counts order 1001, and an
    // empty prefix counts every line.
    int Count(const std::wstring& prefix) const {
        int n = 0;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    std::wstring login = L"DEMO01";
    UserSettings userSettings;
    ProfileRights profileRights;
    std::vector<std::wstring> reasons{L"Released Margin", L"Deposited but not add yet"};
    bool ocoOpen = false, ocoChanged = false;
    std::function<bool(const std::wstring&)> gate;
    // Runs once, inside the next notice (as a notice's own event loop would run messages).
    std::function<void()> onNotice;
    // In order of arrival. The host never clears it, so a test checking a later step must clear it
    // or compare counts.
    std::vector<std::wstring> calls;
    OrderList exported;

private:
    OrderWorld& world_;
};

// The defaults describe a complete local order, leaving a test to name only what matters to it.
// The number has no default and stays empty unless given.
struct OrderSpec {
    std::wstring no, contract = L"HSIZ4", account = L"ACC1", status = L"OS", inputer = L"DEMO01";
    // Of these, filled alone starts without a value, which is distinct from a fill of 0.
    std::optional<std::int32_t> side = 1, quantity = 1, filled, session = 0;
    std::optional<double> price = 23000;
    bool local = true;
    std::wstring ref;  // the order's own number when empty
};

// The contract object is optional and is not checked against spec.contract, so a caller passing
// one must keep the two codes in step.
inline qmx::ZqSharedPtrT<FakeApiOrder> MakeOrder(const OrderSpec& spec,
                                                 qmx::ZqSharedPtrT<api::IContract> contract = {}) {
    auto order = MakeApi<FakeApiOrder>();
    order->orderNumber = spec.no;
    // Number 1001 with no ref gives reference 1001. An order whose reference really is empty
    // cannot come from the spec; change the returned object instead.
    order->referenceNumber = spec.ref.empty() ? spec.no : spec.ref;
    order->contractCode = spec.contract;
    order->account = spec.account;
    order->status = spec.status;
    order->inputter = spec.inputer;
    order->side = spec.side;
    order->quantity = spec.quantity;
    order->filled = spec.filled;
    order->session = spec.session;
    order->price = spec.price;
    order->local = spec.local;
    order->contract = std::move(contract);
    return order;
}

// Amounts start without a value, so a test sets just those it wants the window to receive.
class FakeBalanceAnswer final
    : public qmx::ZqSharedObjectImplT<fe::SGetAllBalance_MultiCurrResult> {
public:
    std::int32_t cookie = 390;
    Text account = L"ACC1";
    std::optional<double> cheque, cash, balance, equity, fpl, allowance, margin, marginLimit,
        marginWithOS;
    std::int32_t getCookie() const override { return cookie; }
    api::OptionalText getAccount() const override { return account.get(); }
    api::OptionalValue<double> getAmount1() const override { return Opt(cheque); }
    api::OptionalValue<double> getAmount2() const override { return Opt(cash); }
    api::OptionalValue<double> getAmount3() const override { return Opt(balance); }
    // Returned as set, not added up: balance 100 and fpl 20 do not make this 120 unless the test
    // sets equity too.
    api::OptionalValue<double> getAmount3Plus4() const override { return Opt(equity); }
    api::OptionalValue<double> getAmount4() const override { return Opt(fpl); }
    api::OptionalValue<double> getAmount5() const override { return Opt(allowance); }
    api::OptionalValue<double> getAmount7() const override { return Opt(margin); }
    // Mind the numbering when adding fields: amount 6 is the limit and amount 7 the margin, the
    // reverse of their order in the declaration.
    api::OptionalValue<double> getAmount6() const override { return Opt(marginLimit); }
    api::OptionalValue<double> getAmount8() const override { return Opt(marginWithOS); }
};

// Starts with the same cookie and account as FakeBalanceAnswer, so unchanged the two answers agree
// on both.
class FakeLimitsAnswer final : public qmx::ZqSharedObjectImplT<fe::GetSupervisorEquityResult> {
public:
    std::int32_t cookie = 390;
    Text account = L"ACC1";
    std::optional<double> single, limit, today;
    std::int32_t getCookie() const override { return cookie; }
    api::OptionalText getAccount() const override { return account.get(); }
    api::OptionalValue<double> getEquity1() const override { return Opt(single); }
    api::OptionalValue<double> getEquity2() const override { return Opt(limit); }
    api::OptionalValue<double> getEquity3() const override { return Opt(today); }
};

// The gateway's refusal of a stop order's withdrawal, as the agent reports it.
inline qmx::ZqSharedPtrT<FakeOrderPlaced> RefusedStopWithdrawal(const wchar_t* number) {
    // The number must not be null, since a wstring is built from it. The action and number
    // identify the request being answered, and the false success flag is what makes the answer a
    // refusal.
    auto sent = MakeApi<FakeSingleOrder>();
    sent->action = kRequestWithdrawStop;
    sent->orderNumber = std::wstring(number);
    auto placed = MakeApi<FakeOrderPlaced>();
    placed->order = sent.Get();
    placed->success = false;
    return placed;
}

}  // namespace vexa_test
