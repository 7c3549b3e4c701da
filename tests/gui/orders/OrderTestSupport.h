/*
 * Lets tests run OrderActionHelper without a gateway and then read what it sent, asked and showed.
 * OrderWorld installs a fake foundation, starts the executor through it, fills the fake agent with
 * contracts and an account, and builds the helper over the test host and notices. An order goes
 * from the test's fields through the helper to the fake agent, whose call log SentOrders,
 * SentCount and LastProgressFlag read back. The installed foundation is reached through static
 * functions and cleared by the destructor, so only one OrderWorld should be alive at a time.
 */
#pragma once
// The order service over the fake agent: a started executor, a host with its own settings and
// confirmation answers, fields that remember their focus, and a recording presenter.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeAgent.h"
#include "Fakes.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/StartOptions.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/settings/UserSettings.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

// Counts focus requests instead of moving a caret, so a test can see which field the service sent
// the user back to.
struct TestField : EditField {
    explicit TestField(std::wstring text = {}) : value(std::move(text)) {}
    std::wstring value;
    int focused = 0;
    std::wstring text() const override { return value; }
    void setText(const std::wstring& text) override { value = text; }
    void placeCaretAtEndAndFocus() override { ++focused; }
};

struct TestCheck : CheckField {
    TestCheck() = default;
    explicit TestCheck(bool on) : checked(on) {}
    bool checked = false;
    bool isChecked() const override { return checked; }
    void setChecked(bool on) override { checked = on; }
};

struct TestCombo : FormCombo {
    // -1 stands for no choice; a test sets an index to select an entry. The text stays empty
    // either way.
    int selection = -1;
    std::wstring text() const override { return {}; }
    int currentSelection() const override { return selection; }
};

// The duplicate mark of a confirmation that repeats no order.
inline const std::function<bool()> kNoDuplicate = [] { return false; };

struct TestHost : OrderServiceHost {
    UserSettings settings;
    // Empty in a host used alone; OrderWorld points it at its own fake profile.
    qmx::ZqSharedPtrT<api::IAccountProfile> profile;
    bool answer = true;
    std::vector<bool> confirmations;  // the duplicate flag of each confirmation shown
    // Asks the confirmation itself when set (the program's window), instead of `answer`.
    std::function<bool(const qmx::ZqSharedPtrT<api::ISingleOrder>&, const std::function<bool()>&)>
        ask;
    UserSettings& getUserSettings() override { return settings; }
    qmx::ZqSharedPtrT<api::IAccountProfile> getAccountProfile() override { return profile; }
    bool confirmOrder(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                      const std::function<bool()>& duplicate) override {
        // The duplicate check is evaluated here, before any answer, so `confirmations` gets an
        // entry for refused orders too. An `ask` that calls it as well makes it run a second time
        // for the same order.
        confirmations.push_back(duplicate());
        return ask ? ask(order, duplicate) : answer;
    }
};

struct TestNotices : AdvisoryNoticeRunner {
    // Set to false to play a user who declines the declaration; the call is counted all the same.
    bool answer = true;
    int declarations = 0, reminders = 0;
    bool confirmAdvisoryDeclaration() override {
        ++declarations;
        return answer;
    }
    void showAdvisoryReminder() override { ++reminders; }
};

// A stop order of the gateway's list, and the list as a stop-order query answers it.
class FakeStopOrder final : public qmx::ZqSharedObjectImplT<api::IStopOrderDetail> {
public:
    Text no, account = L"ACC1", trigger = L"HSIZ4", orderContract = L"HSIZ4", status,
             inputer = L"DEMO01";
    // Optional, so a test can empty one and have the getter answer with no value, as for an order
    // that lacks it.
    std::optional<double> triggerPrice = 100, orderPrice = 99;
    // The getters have other names: `condition` is answered by getCompareDirection and `kind` by
    // getCompareSide, while `session` below comes back from getLastInteger.
    std::int32_t condition = 0, kind = 0;
    std::optional<std::int32_t> quantity = 1, side = 1, session = 0;
    api::OptionalText getOrderNumber() const override { return no.get(); }
    api::OptionalText getAccount() const override { return account.get(); }
    api::OptionalText getTriggerContract() const override { return trigger.get(); }
    api::OptionalText getOrderContract() const override { return orderContract.get(); }
    api::OptionalValue<double> getTriggerPrice() const override { return Opt(triggerPrice); }
    std::int32_t getCompareDirection() const override { return condition; }
    std::int32_t getCompareSide() const override { return kind; }
    api::OptionalText getStatus() const override { return status.get(); }
    api::OptionalValue<double> getOrderPrice() const override { return Opt(orderPrice); }
    api::OptionalValue<std::int32_t> getQuantity() const override { return Opt(quantity); }
    api::OptionalValue<std::int32_t> getSide() const override { return Opt(side); }
    api::OptionalText getInputBy() const override { return inputer.get(); }
    api::OptionalValue<std::int32_t> getLastInteger() const override { return Opt(session); }
};

class FakeStopAnswer final : public qmx::ZqSharedObjectImplT<fe::StopOrderQueryResult> {
public:
    std::int32_t cookie = 335;
    std::optional<bool> success = true;
    std::vector<qmx::ZqSharedPtrT<api::IStopOrderDetail>> orders;
    std::int32_t getCookie() const override { return cookie; }
    api::OptionalText getQueryText() const override { return {}; }
    api::OptionalValue<bool> getSuccess() const override { return Opt(success); }
    std::uint32_t count() const override { return static_cast<std::uint32_t>(orders.size()); }
    // A null `out` and an index past the end give the same error and write nothing. With one
    // order, item(0) succeeds and item(1) fails; an empty list fails for every index.
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IStopOrderDetail>* out) const override {
        if (out == nullptr || index >= orders.size()) return api::kErrIndexOutOfRange;
        *out = orders[index];
        return 0;
    }
};

// The executor started over a fake agent holding one local contract HSIZ4, one foreign
// contract CLF5, the local account ACC1 (AE "AE7") and a profile with every right and a
// limit of 10 contracts.
class OrderWorld {
public:
    // The query result, foundation and factory must be set before startup, which is handed
    // FakeFoundationQuery::Query to find them. The agent's contents are filled in afterwards, and
    // the helper is made last, once the host has its profile.
    OrderWorld() {
        FakeFoundationQuery::QueryResult() = 0;
        FakeFoundationQuery::Installed() = MakeApi<FakeFoundationFactory>();
        agents = MakeApi<FakeAgentFactory>();
        FakeFoundationQuery::Installed()->foundation->factory = agents.Get();
        StartOptions options = PresetStartOptions();
        // Kept in a flag because gtest's ASSERT macros cannot be used in a constructor; a test
        // checks `started` itself.
        started = executor.startup(options, &FakeFoundationQuery::Query) == 0;
        agent = agents->agent;
        executor.setLoginId(L"DEMO01");
        profile = agent->profile;
        profile->permissions = {1, 1, 1, 1, 1};
        profile->maxDContract = 10;
        // Host and world share one profile object, so a test that changes `profile->maxDContract`
        // changes what the service reads through the host.
        host.profile = profile.Get();
        local = agent->AddContract(L"HSIZ4", true);
        local->tradable = true;
        foreign = agent->AddContract(L"CLF5", false);
        foreign->tradable = true;
        account = agent->AddAccount(L"ACC1");
        account->aeCode = L"AE7";
        account->foreignCode = L"F-ACC1";
        helper = std::make_unique<OrderActionHelper>(host, executor, &notices);
    }
    // The helper refers to the executor and goes first. The foundation is released only after
    // shutdown, leaving nothing installed for the next test.
    ~OrderWorld() {
        helper.reset();
        executor.shutdown();
        FakeFoundationQuery::Installed() = {};
    }

    // The orders handed to the agent, as the fake records them.
    std::vector<qmx::ZqSharedPtrT<FakeSingleOrder>> SentOrders() const {
        // An order that is not a FakeSingleOrder becomes a null entry, so positions still match
        // the agent's list.
        std::vector<qmx::ZqSharedPtrT<FakeSingleOrder>> orders;
        for (const auto& order : agent->PlacedOrders())
            orders.emplace_back(dynamic_cast<FakeSingleOrder*>(order.Get()));
        return orders;
    }
    // The progress flag of the last placeOrder call, -1 when none.
    int LastProgressFlag() const {
        // A log entry must start with "placeOrder " and end with the flag as its last word:
        // "placeOrder X 1" gives 1. Later matches overwrite earlier ones, so the newest call wins;
        // a last word that is not a number makes stoi throw.
        int flag = -1;
        for (const auto& call : agent->Calls())
            if (call.rfind(L"placeOrder ", 0) == 0)
                flag = std::stoi(call.substr(call.rfind(L' ') + 1));
        return flag;
    }
    bool started = false;
    int SentCount() const { return agent->CountCalls(L"placeOrder"); }
    // Returned by reference, so a test can clear the list between two steps.
    std::vector<std::wstring>& Shown() { return presenter.presenter.shown; }
    OrderActionHelper& Helper() { return *helper; }

    // Declared before the executor, which is initialised from it; swapping the two would hand over
    // a router not yet constructed.
    MessageRouter router;
    AgentExecutor executor{router};
    qmx::ZqSharedPtrT<FakeAgentFactory> agents;
    qmx::ZqSharedPtrT<FakeAgent> agent;
    qmx::ZqSharedPtrT<FakeApiProfile> profile;
    qmx::ZqSharedPtrT<FakeApiContract> local, foreign;
    qmx::ZqSharedPtrT<FakeApiAccount> account;
    TestHost host;
    TestNotices notices;
    // Constructed with the other members, so it is in place before the constructor's body starts
    // the executor.
    ScopedPresenter presenter;
    std::unique_ptr<OrderActionHelper> helper;
};

}  // namespace vexa_test
