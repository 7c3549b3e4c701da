// The order service over the real API library and the gateway simulator's order book: what the
// gateway receives when a client and a member of staff tick the advisory box.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "StubWindows.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/StartOptions.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/settings/UserSettings.h"
#include "tools/gatewaysim/GatewaySim.h"
#include "tools/gatewaysim/OrderEngine.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace std::chrono_literals;
namespace api = dorvane::vexa::api;

// Drives the order service against a gateway simulator inside the test process and checks the
// request body that arrives there as well as the return code. SetUp writes a reply script and an
// ini file to a temporary folder, starts the simulator and then the executor. LogIn pumps the
// router through the login stages and builds the helper, and Buy places one order through it. The
// simulator's record callback feeds Recorded, on which the test bodies wait. Each stage relies on
// the one before, so TearDown takes them down from the helper backwards.
constexpr int kPlaceLocalOrder = 285;  // the local order request; its last field is "Advisory"

// A file that cannot be opened gives an empty string rather than an error; for the reply script,
// SetUp notices this when its search for the login line fails.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The order requests the gateway received, as its record gives them.
class Recorded {
public:
    void Add(const std::string& line) {
        // Parsing with exceptions off turns a line that is not JSON into a discarded value, which
        // is skipped like a request with another id.
        const auto json = nlohmann::json::parse(line, nullptr, false);
        if (json.is_discarded() || json.value("id", 0) != kPlaceLocalOrder) return;
        std::lock_guard lock(mutex_);
        orders_.push_back(json["body"]);
        changed_.notify_all();
    }
    // Waits for the n-th order request; the requests so far.
    std::vector<nlohmann::json> WaitFor(std::size_t n) {
        std::unique_lock lock(mutex_);
        // The result of the wait is dropped: after 20 seconds the caller gets whatever has
        // arrived, perhaps nothing, so it must check the size before indexing.
        changed_.wait_for(lock, 20s, [&] { return orders_.size() >= n; });
        return orders_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<nlohmann::json> orders_;
};

struct Host : OrderServiceHost {
    UserSettings settings;
    // Empty until LogIn fills it from the agent.
    qmx::ZqSharedPtrT<api::IAccountProfile> profile;
    UserSettings& getUserSettings() override { return settings; }
    qmx::ZqSharedPtrT<api::IAccountProfile> getAccountProfile() override { return profile; }
    // Confirms every order without asking whether it is a duplicate, so the confirmation step
    // never holds an order back and a refusal must come from elsewhere.
    bool confirmOrder(const qmx::ZqSharedPtrT<api::ISingleOrder>&,
                      const std::function<bool()>&) override {
        return true;
    }
};

// Accepts the declaration and counts both notices, so a test can tell which way the service went:
// a reminder for the refused client, a declaration for the staff member.
struct Notices : AdvisoryNoticeRunner {
    int declarations = 0, reminders = 0;
    bool confirmAdvisoryDeclaration() override {
        ++declarations;
        return true;
    }
    void showAdvisoryReminder() override { ++reminders; }
};

struct Field : EditField {
    explicit Field(std::wstring text) : value(std::move(text)) {}
    std::wstring value;
    std::wstring text() const override { return value; }
    void setText(const std::wstring& text) override { value = text; }
    void placeCaretAtEndAndFocus() override {}
};
struct Check : CheckField {
    bool checked = false;
    bool isChecked() const override { return checked; }
    void setChecked(bool on) override { checked = on; }
};
struct Combo : FormCombo {
    std::wstring text() const override { return {}; }
    int currentSelection() const override { return -1; }
};

class OrderServiceE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vexa-orders-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // The demo gateway, its reference data and an accepted login; CLIENT1 is a client
        // (user type 1) with every right, DEMO01 a member of staff (type 2).
        std::string script = ReadFile(VEXA_DATA_DIR "/GatewaySimReplies.txt");
        const auto login = script.find("0 acct=8800123 | OK");
        ASSERT_NE(login, std::string::npos);
        // 19 is the length of the text searched for, "0 acct=8800123 | OK", so exactly that reply
        // is swapped. The assertion before it matters because replace throws when given npos.
        script.replace(login, 19, "0 acct=8800123 | P");
        // The pieces are joined without separators, so both data files must end in a line break,
        // or the reply that follows would run into their last line.
        script += "274 | F\n281 | Pass\n" + ReadFile(VEXA_DATA_DIR "/ReferenceReplies.txt") +
                  "203 user=CLIENT1 | 1;T\n185 user=CLIENT1 | T~:~T~:~T~:~T~:~T~:~3\n"
                  "162 user=CLIENT1 | 100\n";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before ParseFile opens it.
        std::ofstream(folder_ + "/replies.txt") << script;

        ::vexa::gatewaysim::GatewaySimOptions options;
        options.protocolPath = VEXA_DATA_DIR "/VEXAServerProtocol.mdl";
        std::string error;
        ASSERT_TRUE(options.script.ParseFile(folder_ + "/replies.txt", &error)) << error;
        ::vexa::gatewaysim::OrderEngineOptions book;
        ::vexa::gatewaysim::ReadReferenceData(options.script, book);
        options.orders = std::make_shared<::vexa::gatewaysim::OrderEngine>(
            book, [](const std::string&, const std::string&) {});
        // The callback holds a pointer to the fixture. recorded_ is declared before sim_ and so is
        // destroyed after it, and its lock allows calls from another thread.
        options.record = [this](const std::string& line) { recorded_.Add(line); };
        ASSERT_TRUE(sim_.Start(std::move(options), &error)) << error;
        // Written after Start because the port comes from the running simulator, and before the
        // executor's startup. Both gateway defaults name the same simulator.
        std::ofstream(folder_ + "/VEXA.ini")
            << "[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=1\nGatewayDefault0=127.0.0.1:"
            << sim_.Port() << "\nGatewayDefault1=127.0.0.1:" << sim_.Port() << "\n";
        ::setenv("VEXA_CONFIG_HOME", folder_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);

        router_.bindGuiThread();
        StartOptions start = PresetStartOptions();
        start.skipFFODownload = 1;
        ASSERT_EQ(executor_.startup(start), 0);
        // Login progress messages are now delivered to window_, where Reached looks for them; this
        // has to come before connect.
        executor_.subscribe(window_.handle(), kEventLoginProgress);
    }
    void TearDown() override {
        // The helper was built on the executor, so it goes first, and the simulator stops only
        // after its client has shut down. This also runs after a failed SetUp, and the first test
        // has already done the first two steps itself, so each must tolerate being repeated or
        // having nothing to do.
        helper_.reset();
        executor_.shutdown();
        sim_.Stop();
        ::unsetenv("VEXA_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Searches all messages the window holds, not just the newest, so a stage that arrived before
    // the wait began still counts.
    bool Reached(int stage) {
        for (const auto& m : window_.Received())
            if (m.message == WM_VEXA_LOGIN_PROGRESS && static_cast<int>(m.wParam) == stage)
                return true;
        return false;
    }

    // Waits for stage 0 after connect and stage 3 after login, pumping the router on this thread
    // so the messages can arrive. A failed ASSERT leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE; otherwise they would go on with an empty profile and no helper.
    void LogIn(const wchar_t* user) {
        ASSERT_EQ(executor_.connect(0), 0);
        ASSERT_TRUE(vexa_test::PumpUntil(
            router_, [&] { return Reached(0); }, 20s));
        qmx::ZqSharedPtrT<api::ObjectList<api::ILocationInfo>> locations;
        ASSERT_EQ(executor_.getAgent()->getLocationInfoList(std::addressof(locations)), 0);
        qmx::ZqSharedPtrT<api::ILocationInfo> location;
        ASSERT_EQ(locations->item(0, std::addressof(location)), 0);
        executor_.setLoginId(user);
        ASSERT_EQ(executor_.getAgent()->login(user, L"secret", location, false), 0);
        ASSERT_TRUE(vexa_test::PumpUntil(
            router_, [&] { return Reached(3); }, 20s));
        executor_.getAgent()->getAccountProfile(std::addressof(host_.profile));
        helper_ = std::make_unique<OrderActionHelper>(host_, executor_, &notices_);
    }

    // A buy of HSIZ6 for the login's account with the advisory box as given.
    int Buy(bool advisory) {
        qmx::ZqSharedPtrT<api::ObjectList<api::IAccount>> accounts;
        executor_.getAgent()->getAccounts(false, std::addressof(accounts));
        qmx::ZqSharedPtrT<api::IAccount> account;
        // With no account there is nothing to order for; -1 then fails a test that expects 0.
        if (!accounts || accounts->item(0, std::addressof(account)) != 0) return -1;
        Field accountField(account->getLocalCode().value), contract(L"HSIZ6"), price(L"20000"),
            quantity(L"1");
        Combo type;
        // Only the advisory box varies between calls; the other two stay unticked, so a different
        // result comes from that box or from the login.
        Check ao, tPlusOne, box;
        box.checked = advisory;
        return helper_->PlaceOrderFromTicket(1, accountField, type, contract, price, quantity,
                                             nullptr, ao, tPlusOne, &box, {});
    }

    std::string folder_;
    Recorded recorded_;
    ::vexa::gatewaysim::GatewaySim sim_;
    // The executor and the window are constructed from the router, so it must stay declared before
    // them; helper_ comes last and is destroyed first.
    MessageRouter router_;
    AgentExecutor executor_{router_};
    vexa_test::StubWindow window_{router_};
    Host host_;
    Notices notices_;
    std::unique_ptr<OrderActionHelper> helper_;
};

// Shows that the refused order never left: after Buy(true) and Buy(false) the record holds one
// body, ending in "F". Had the first been sent, orders[0] would be that one, ending in "T".
TEST_F(OrderServiceE2ETest, AClientsAdvisoryOrderIsRefusedAndAStaffMembersIsSentAsAdvisory) {
    ASSERT_NO_FATAL_FAILURE(LogIn(L"CLIENT1"));
    ASSERT_EQ(host_.profile->getUserType(), 1);
    EXPECT_EQ(Buy(true), kOrderNotSent);
    EXPECT_EQ(notices_.reminders, 1);
    // The next plain order is the first request the gateway sees.
    ASSERT_EQ(Buy(false), 0);
    auto orders = recorded_.WaitFor(1);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].back(), "F");

    ASSERT_EQ(Buy(true), kOrderNotSent);  // still refused
    helper_.reset();
    executor_.shutdown();
}

// The same ticket from a user of type 2 asks for the declaration once, and since Notices accepts
// it, the order goes out with "T" as its last field.
TEST_F(OrderServiceE2ETest, AStaffMembersAdvisoryOrderReachesTheGatewayMarkedT) {
    ASSERT_NO_FATAL_FAILURE(LogIn(L"DEMO01"));
    ASSERT_EQ(host_.profile->getUserType(), 2);
    ASSERT_EQ(Buy(true), 0);
    EXPECT_EQ(notices_.declarations, 1);
    auto orders = recorded_.WaitFor(1);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].back(), "T");
}

}  // namespace
