// The API library end to end as the program uses it: loaded through component loading, the agent
// made by its factory, against the gateway simulator on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "api/include/IAgent.h"
#include "api/include/StartOptions.h"
#include "framework/Foundation.h"
#include "tests/e2e/AgentLoader.h"
#include "tools/gatewaysim/GatewaySim.h"

namespace dorvane::vexa::api {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = "/tmp/vexa-e2e-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Records the events the test waits for.
class Events final : public AgentEvent {
public:
    virtual ~Events() = default;

    void onGatewayState(bool online, bool forced) override {
        Note([&] {
            (online ? onlines : offlines)++;
            if (forced && !online) ++forcedLogouts;
        });
    }
    void onLoadProgress(std::int32_t stage) override {
        Note([&] {
            lastStage = stage;
            if (stage == 0) ++locationsLoaded;
            if (stage == 3) ++dataLoaded;
        });
    }
    void onLoginResult(const qmx::ZqSharedPtrT<frontend::UserLoginResult>& result) override {
        const OptionalText code = result->getCode();
        Note([&] {
            loginCode = code.HasValue() && code.value ? code.value : L"";
            ++logins;
        });
    }
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>&) override {
        Note([&] { ++ordersPlaced; });
    }
    void onStopOrderResult(
        const qmx::ZqSharedPtrT<frontend::StopOrderQueryResult>& result) override {
        Note([&] {
            ++stopOrderResults;
            listResults.push_back(Outcome(result->getSuccess(), result->count()));
        });
    }
    void onPositionResult(const qmx::ZqSharedPtrT<frontend::PositionQueryResult>& result) override {
        Note([&] { listResults.push_back(Outcome(result->getSuccess(), result->count())); });
    }
    void onBalanceResult(const qmx::ZqSharedPtrT<frontend::BalanceQueryResult>& result) override {
        Note([&] { listResults.push_back(Outcome(result->getSuccess(), result->count())); });
    }
    void onMarginCallListResult(
        const qmx::ZqSharedPtrT<frontend::GetMarginCallList_WithNetOptValueResult>& result)
        override {
        Note([&] { listResults.push_back(Outcome(result->getSuccess(), result->count())); });
    }
    void onOrderListReady(bool local) override {
        Note([&] { ++(local ? localListsReady : foreignListsReady); });
    }

    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, done);
    }

    int onlines = 0, offlines = 0, locationsLoaded = 0, forcedLogouts = 0, dataLoaded = 0,
        logins = 0;
    int ordersPlaced = 0, stopOrderResults = 0, lastStage = -1;
    int localListsReady = 0, foreignListsReady = 0;
    std::wstring loginCode;
    // Each list query's result as "answered/<rows>" or "failed/<rows>", in arrival order.
    std::vector<std::string> listResults;

private:
    static std::string Outcome(OptionalValue<bool> success, std::uint32_t rows) {
        return std::string(success.HasValue() && success.value ? "answered/" : "failed/") +
               std::to_string(rows);
    }
    template <typename F>
    void Note(F&& change) {
        std::lock_guard lock(m_lock);
        change();
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

class AgentEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The demo gateway's answers, the demo market's reference data, and the answers of an
        // accepted login (not a first login, no second factor).
        std::string script = ReadFile(VEXA_DATA_DIR "/GatewaySimReplies.txt");
        const auto login = script.find("0 acct=8800123 | OK");
        ASSERT_NE(login, std::string::npos);
        script.replace(login, 19, "0 acct=8800123 | P");
        script += "274 | F\n281 | Pass\n" + ReadFile(VEXA_DATA_DIR "/ReferenceReplies.txt") +
                  ExtraScript();
        if (const int silent = SilentTag(); silent >= 0) {
            // Every line of that Tag becomes one that sends nothing.
            std::istringstream lines(script);
            std::string kept;
            const std::string head = std::to_string(silent) + " ";
            for (std::string line; std::getline(lines, line);)
                if (line.rfind(head, 0) != 0) kept += line + "\n";
            script = kept + head + "noanswer |\n";
        }
        const std::string scriptPath = m_config.Path() + "/replies.txt";
        std::ofstream(scriptPath) << script;

        ::vexa::gatewaysim::GatewaySimOptions options;
        options.protocolPath = VEXA_DATA_DIR "/VEXAServerProtocol.mdl";
        std::string error;
        ASSERT_TRUE(options.script.ParseFile(scriptPath, &error)) << error;
        options.record = [this](const std::string& line) {
            const auto at = line.find("\"tag\":");
            if (at == std::string::npos) return;
            const int tag = std::atoi(line.c_str() + at + 6);
            std::lock_guard lock(m_requestLock);
            ++m_requests[tag];
            if (tag == 0 && line.find("\"RELOGIN\"") != std::string::npos) {
                const auto ms = line.find("\"ms\":");
                if (ms != std::string::npos)
                    m_reloginMs.push_back(std::atoll(line.c_str() + ms + 5));
            }
            m_requestArrived.notify_all();
        };
        ASSERT_TRUE(m_sim.Start(std::move(options), &error)) << error;

        {
            std::ofstream ini(m_config.Path() + "/VEXA.ini");
            ini << "[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=1\nGatewayDefault0=127.0.0."
                   "1:"
                << m_sim.Port() << "\nGatewayDefault1=127.0.0.1:" << m_sim.Port() << "\n"
                << ExtraSettings();
        }
        ::setenv("VEXA_CONFIG_HOME", m_config.Path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_config.Path().c_str(), 1);

        qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
        auto* agents = e2e::LoadAgentFactory(m_foundation, factory);
        ASSERT_NE(agents, nullptr);
        StartOptions start{};
        start.subscriptionInterval = 250;
        start.skipFFODownload = 1;
        ASSERT_EQ(agents->createAgent(&start, &m_events, std::addressof(m_agent)), 0);
    }
    void TearDown() override {
        if (m_agent) m_agent->shutdown(0);
        m_agent = nullptr;
        m_sim.Stop();
        ::unsetenv("VEXA_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }

    // Reply lines added to the script.
    virtual std::string ExtraScript() const { return {}; }
    // A Tag the gateway never answers (-1: none).
    virtual int SilentTag() const { return -1; }
    // Lines added to the settings file.
    virtual std::string ExtraSettings() const { return {}; }

    // Waits until the simulator has received `count` requests with `tag`.
    bool WaitForRequests(int tag, int count) {
        std::unique_lock lock(m_requestLock);
        return m_requestArrived.wait_for(lock, 20s, [&] { return m_requests[tag] >= count; });
    }

    // Waits until the simulator has seen `count` relogins; the time of each on its clock (ms).
    std::vector<long long> WaitForRelogins(std::size_t count,
                                           std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(m_requestLock);
        m_requestArrived.wait_for(lock, limit, [&] { return m_reloginMs.size() >= count; });
        return m_reloginMs;
    }

    // Connects, logs `user` in at the first location and waits for the data load.
    void LogIn(const wchar_t* user = L"DEMO01") {
        ASSERT_EQ(m_agent->connect(0), 0);
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.onlines > 0; })) << "no link";
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.locationsLoaded > 0; }))
            << "no locations";
        qmx::ZqSharedPtrT<ObjectList<ILocationInfo>> locations;
        ASSERT_EQ(m_agent->getLocationInfoList(std::addressof(locations)), 0);
        ASSERT_TRUE(locations);
        ASSERT_GT(locations->count(), 0u);
        qmx::ZqSharedPtrT<ILocationInfo> location;
        ASSERT_EQ(locations->item(0, std::addressof(location)), 0);
        ASSERT_EQ(m_agent->login(user, L"secret", location, false), 0);
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.logins > 0; })) << "no login result";
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.dataLoaded > 0; }))
            << "data not loaded; last stage " << m_events.lastStage;
    }

    TempFolder m_config;
    std::mutex m_requestLock;
    std::condition_variable m_requestArrived;
    std::map<int, int> m_requests;  // requests received, by Tag
    std::vector<long long> m_reloginMs;
    ::vexa::gatewaysim::GatewaySim m_sim;
    Events m_events;
    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> m_foundation;
    qmx::ZqSharedPtrT<IAgent> m_agent;
};

TEST_F(AgentEndToEndTest, ConnectLogInLoadAnswerQueriesAndSurviveAForcedLogout) {
    ASSERT_NO_FATAL_FAILURE(LogIn());

    // Queries answered from the loaded data.
    qmx::ZqSharedPtrT<ObjectList<IAccount>> accounts;
    ASSERT_EQ(m_agent->getAccounts(true, std::addressof(accounts)), 0);
    EXPECT_GT(accounts->count(), 0u);
    qmx::ZqSharedPtrT<IContract> contract;
    EXPECT_EQ(m_agent->getContract(L"HSIZ6", std::addressof(contract)), 0);
    qmx::ZqSharedPtrT<ObjectList<IContract>> futures;
    EXPECT_EQ(m_agent->getFuturesOfExchange(L"HKFE", 0x1001, std::addressof(futures)), 0);
    ASSERT_TRUE(futures);
    EXPECT_GT(futures->count(), 0u);
    qmx::ZqSharedPtrT<ObjectList<IExchange>> exchanges;
    EXPECT_EQ(m_agent->getExchanges(false, true, true, std::addressof(exchanges)), 0);
    ASSERT_TRUE(exchanges);
    EXPECT_GT(exchanges->count(), 0u);

    // An order action comes back as its order-placed result.
    qmx::ZqSharedPtrT<ISingleOrder> order;
    ASSERT_EQ(m_agent->createSingleOrder(contract, std::addressof(order)), 0);
    order->setAction(1);
    order->setAccount(L"A12345");
    order->setQuantity(1);
    order->setSide(1);
    order->setOrderType(2);
    order->setPrice(25630);
    EXPECT_EQ(m_agent->placeOrder(order, 1), 0);
    EXPECT_TRUE(m_events.WaitFor([&] { return m_events.ordersPlaced > 0; }));

    // A logout forced by the gateway reaches the host.
    EXPECT_GT(m_sim.Push(5, ""), 0);
    EXPECT_TRUE(m_events.WaitFor([&] { return m_events.forcedLogouts > 0; }));

    m_agent->shutdown(0);
    EXPECT_EQ(m_agent->connect(0), static_cast<int>(0x83000006u));
}

// The profile a user's data load gives: the demo user holds the five rights (T+1, OCO orders,
// entering orders, local and foreign trading), approves no orders (his supervisor does) and may
// enter 500 contracts; any other user gets the data set's common profile, no supervisor either.
struct ProfileCase {
    const wchar_t* user;
    std::int32_t userType;
    std::uint8_t rights[5];
    std::uint8_t supervisor;
    std::int32_t maxContracts;
};

void PrintTo(const ProfileCase& c, std::ostream* out) {
    const std::wstring user = c.user;
    *out << std::string(user.begin(), user.end());
}

class AgentProfileTest : public AgentEndToEndTest,
                         public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(AgentProfileTest, TheDataLoadGivesTheUsersProfile) {
    const ProfileCase& c = GetParam();
    LogIn(c.user);
    if (HasFatalFailure()) return;
    qmx::ZqSharedPtrT<IAccountProfile> profile;
    ASSERT_EQ(m_agent->getAccountProfile(std::addressof(profile)), 0);
    EXPECT_EQ(profile->getUserType(), c.userType);
    EXPECT_EQ(profile->getUserTypeFlag(), 1);
    const std::uint8_t rights[5] = {profile->getPermission1(), profile->getPermission2(),
                                    profile->getPermission3(), profile->getPermission4(),
                                    profile->getPermission5()};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(rights[n], c.rights[n]) << "right " << n + 1;
    EXPECT_EQ(profile->isSupervisor(), c.supervisor);
    EXPECT_EQ(profile->getMaxDContract(), c.maxContracts);
}

INSTANTIATE_TEST_SUITE_P(Users, AgentProfileTest,
                         ::testing::Values(ProfileCase{L"DEMO01", 2, {1, 1, 1, 1, 1}, 0, 500},
                                           ProfileCase{L"ann", 1, {1, 1, 0, 0, 1}, 0, 50}),
                         [](const ::testing::TestParamInfo<ProfileCase>& row) {
                             const std::wstring user = row.param.user;
                             return std::string(user.begin(), user.end());
                         });

// The gateway holds one working local order and one working foreign order; its answer to the
// foreign recovery comes late enough for the test to drop the link while a recovery waits.
class AgentRecoveryTest : public AgentEndToEndTest {
protected:
    static constexpr int kForeignRecoveryTag = 276;
    std::string ExtraScript() const override {
        return "\n276 delay=1500 | "
               "F1~:~F1~:~FACC1~:~~:~~:~0~:~0~:~ESH27~:~OS~:~0~:~1~:~0~:~6000.25~:~"
               "~:~2~:~~:~~:~21:00:00~:~~:~DEMO01~:~~:~AE2~:~0~:~\n"
               "244 | L1~:~A12345~:~HSIZ6~:~09:15:00~:~1~:~25000~:~2~:~0~:~~:~OS~:~AE1~:~L1~:~"
               "~:~~:~DEMO01~:~~:~2~:~~:~0~:~\n";
    }
    // The order numbers of one list, in the order the view holds them.
    std::wstring Orders(bool local) {
        qmx::ZqSharedPtrT<IOrderDetailView> view;
        if (m_agent->queryOrders(local, 1, std::addressof(view)) != 0 || !view) return L"?";
        std::wstring numbers;
        for (std::uint32_t i = 0; i < view->count(); ++i) {
            qmx::ZqSharedPtrT<IOrderDetail> order;
            if (view->item(i, std::addressof(order)) != 0 || !order) continue;
            const OptionalText number = order->getOrderNumber();
            numbers +=
                (number.HasValue() && number.value ? number.value : L"") + std::wstring(L" ");
        }
        return numbers;
    }
};

TEST_F(AgentRecoveryTest, ALinkDroppedDuringARecoveryLeavesTheOrderListsAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(m_events.WaitFor(
        [&] { return m_events.localListsReady > 0 && m_events.foreignListsReady > 0; }));
    ASSERT_EQ(Orders(true), L"L1 ");
    ASSERT_EQ(Orders(false), L"F1 ");

    // The link goes while the foreign recovery waits for its answer; the local one then finds
    // no link. Both answer "" through the client library.
    ASSERT_EQ(m_agent->recoverOrders(true), 0);
    ASSERT_TRUE(WaitForRequests(kForeignRecoveryTag, 2));
    // The gateway goes down and stays down: the link is not brought back meanwhile.
    EXPECT_TRUE(m_sim.Refuse());
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.offlines > 0; })) << "link not lost";

    // Requests run in turn: the lists announced after this one show the recovery is over.
    int local = 0, foreign = 0;
    m_events.WaitFor([&] {
        local = m_events.localListsReady;
        foreign = m_events.foreignListsReady;
        return true;
    });
    ASSERT_EQ(m_agent->recoverOrders(false), 0);
    ASSERT_TRUE(m_events.WaitFor([&] {
        return m_events.localListsReady > local && m_events.foreignListsReady > foreign;
    })) << "the order lists are gone";
    EXPECT_EQ(Orders(true), L"L1 ");
    EXPECT_EQ(Orders(false), L"F1 ");
}

// Approve and Reject while the gateway link is down: refused at once as the link being down,
// nothing reaches the gateway, and the order stays where it was.
TEST_F(AgentRecoveryTest, ADecisionOnAnOrderWhileTheLinkIsDownIsRefusedAsSuch) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.localListsReady > 0; }));
    qmx::ZqSharedPtrT<IOrderDetailView> view;
    ASSERT_EQ(m_agent->queryOrders(true, 1, std::addressof(view)), 0);
    ASSERT_TRUE(view && view->count() == 1);
    qmx::ZqSharedPtrT<IOrderDetail> order;
    ASSERT_EQ(view->item(0, std::addressof(order)), 0);
    // The gateway goes down and stays down.
    EXPECT_TRUE(m_sim.Refuse());
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.offlines > 0; })) << "link not lost";
    EXPECT_EQ(m_agent->approveOrder(L"1.0", L"Released Margin", L"{}", order, L"0"), kErrLinkDown);
    EXPECT_EQ(m_agent->rejectOrder(L"1.0", L"Over Margin Limit", L"{}", order, L"0"), kErrLinkDown);
    // Requests run in turn: once a later one has run, the decisions would have too.
    ASSERT_EQ(m_agent->recoverOrders(false), 0);
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.localListsReady > 1; }));
    {
        std::lock_guard lock(m_requestLock);
        EXPECT_EQ(m_requests[131], 0);  // ApproveOrder_WIthLimit
        EXPECT_EQ(m_requests[130], 0);  // RejectOrder_WithLimit
    }
    EXPECT_EQ(Orders(true), L"L1 ");
}

// A gateway silent at the start of the session (Tag 214) or at the location list (Tag 14): the
// host hears that the server did not answer, within the client library's wait, rather than
// nothing at all.
class AgentSilentStartTest : public AgentEndToEndTest, public ::testing::WithParamInterface<int> {
protected:
    int SilentTag() const override { return GetParam(); }
    std::string ExtraSettings() const override { return "[Client]\nAnswerWaitMs=1500\n"; }
};

TEST_P(AgentSilentStartTest, TheHostHearsThatTheServerDidNotAnswer) {
    ASSERT_EQ(m_agent->connect(0), 0);
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.logins > 0; })) << "nothing said";
    m_events.WaitFor([&] {
        EXPECT_EQ(m_events.loginCode, L"NO_ANSWER");
        EXPECT_EQ(m_events.locationsLoaded, 0);
        return true;
    });
}

INSTANTIATE_TEST_SUITE_P(Steps, AgentSilentStartTest, ::testing::Values(214, 14),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param == 214 ? std::string("SessionStart")
                                                     : std::string("LocationList");
                         });

// A list query whose true answer is "none" (the gateway answers an empty text) is told apart
// from one the gateway leaves unanswered: only the latter is a failure.
enum class ListQuery {
    kStopOrders,
    kLocalPositions,
    kLocalBalances,
    kForeignBalances,
    kForeignPositions,
    kMarginCalls
};

struct ListQueryCase {
    const char* name;
    ListQuery query;
    int silentTag;  // -1: every request is answered
    std::vector<std::string> results;
};

void PrintTo(const ListQueryCase& c, std::ostream* out) {
    *out << c.name;
}

class AgentListQueryTest : public AgentEndToEndTest,
                           public ::testing::WithParamInterface<ListQueryCase> {
protected:
    int SilentTag() const override { return GetParam().silentTag; }
    std::string ExtraSettings() const override {
        return "[Client]\nAnswerWaitMs=500\nLateAnswerGraceMs=200\n";
    }
    int Ask(ListQuery query) {
        switch (query) {
            case ListQuery::kStopOrders:
                return m_agent->queryStopOrders(true, false, L"A12345", 335);
            case ListQuery::kLocalPositions:
                return m_agent->queryAssets(L"A12345", true, false, true, true, 312);
            case ListQuery::kLocalBalances:
                return m_agent->queryAssets(L"A12345", true, true, false, false, 312);
            case ListQuery::kForeignBalances:
                return m_agent->queryAssets(L"F012345", false, true, false, false, 312);
            case ListQuery::kForeignPositions:
                return m_agent->queryAssets(L"F012345", false, false, true, false, 312);
            case ListQuery::kMarginCalls:
                return m_agent->queryMarginCallList(false, false, false, false, 9);
        }
        return -1;
    }
};

TEST_P(AgentListQueryTest, AnEmptyAnswerHasNoRowsAndOnlyNoAnswerFails) {
    const ListQueryCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_EQ(Ask(c.query), 0);
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.listResults.size() >= c.results.size(); }))
        << "no result";
    m_events.WaitFor([&] {
        EXPECT_EQ(m_events.listResults, c.results);
        return true;
    });
}

const std::vector<std::string> kNone = {"answered/0"};
const std::vector<std::string> kNoneTwice = {"answered/0", "answered/0"};
const std::vector<std::string> kFailed = {"failed/0"};
const std::vector<std::string> kFailedTwice = {"failed/0", "failed/0"};

INSTANTIATE_TEST_SUITE_P(
    Queries, AgentListQueryTest,
    ::testing::Values(
        ListQueryCase{"StopOrdersNone", ListQuery::kStopOrders, -1, kNone},
        ListQueryCase{"StopOrdersUnanswered", ListQuery::kStopOrders, 243, kFailed},
        // The day-trade positions ("T") follow the others ("F").
        ListQueryCase{"LocalPositionsNone", ListQuery::kLocalPositions, -1, kNoneTwice},
        ListQueryCase{"LocalPositionsUnanswered", ListQuery::kLocalPositions, 168, kFailedTwice},
        ListQueryCase{"LocalBalancesNone", ListQuery::kLocalBalances, -1, kNone},
        ListQueryCase{"LocalBalancesUnanswered", ListQuery::kLocalBalances, 240, kFailed},
        ListQueryCase{"ForeignBalancesNone", ListQuery::kForeignBalances, -1, kNone},
        // The figures need both the allowance and the equity.
        ListQueryCase{"ForeignAllowanceUnanswered", ListQuery::kForeignBalances, 268, kFailed},
        ListQueryCase{"ForeignEquityUnanswered", ListQuery::kForeignBalances, 220, kFailed},
        // Futures, then options.
        ListQueryCase{"ForeignPositionsNone", ListQuery::kForeignPositions, -1, kNoneTwice},
        ListQueryCase{"ForeignPositionsUnanswered", ListQuery::kForeignPositions, 249,
                      kFailedTwice},
        ListQueryCase{"MarginCallsNone", ListQuery::kMarginCalls, -1, kNone},
        ListQueryCase{"MarginCallsUnanswered", ListQuery::kMarginCalls, 283, kFailed}),
    [](const ::testing::TestParamInfo<ListQueryCase>& row) { return row.param.name; });

// A stop-order query asked while the link is down says it failed.
TEST_F(AgentEndToEndTest, AStopOrderQueryOnALostLinkFails) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    // The gateway goes down and stays down: the link is not brought back meanwhile.
    EXPECT_TRUE(m_sim.Refuse());
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.offlines > 0; })) << "link not lost";
    ASSERT_EQ(m_agent->queryStopOrders(true, false, L"A12345", 335), 0);
    ASSERT_TRUE(m_events.WaitFor([&] { return !m_events.listResults.empty(); })) << "no result";
    m_events.WaitFor([&] {
        EXPECT_EQ(m_events.listResults, kFailed);
        return true;
    });
}

// A gateway that takes every login and closes its link at once. The program's own recoveries
// while the link is down (its retry of one that got no answer) never send a login: the next one
// goes when the back-off's pause ends (2 s after the first relogin). "Recover Order" pressed by
// the trader tries at once, once a pause: pressed again, it is told when the next try is due.
TEST_F(AgentEndToEndTest, OnlyTheBackOffAndTheTradersRequestSendALogin) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(m_sim.SetLoginRule(::vexa::gatewaysim::GatewaySim::LoginRule::kDropAfter, -1));
    EXPECT_TRUE(m_sim.Refuse());
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.offlines > 0; })) << "link not lost";
    std::string error;
    ASSERT_TRUE(m_sim.Accept(&error)) << error;
    ASSERT_EQ(WaitForRelogins(1).size(), 1u) << "no relogin after the gateway listened again";

    std::vector<long long> relogins;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while ((relogins = WaitForRelogins(2, 50ms)).size() < 2 &&
           std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(m_agent->recoverOrders(true), 0);
    }
    ASSERT_EQ(relogins.size(), 2u) << "no second relogin";
    EXPECT_GE(relogins[1] - relogins[0], 2000) << "a recovery brought the login forward";

    // The trader's press: a relogin goes before the pause ends; pressed again in the same pause,
    // the answer is the time until the next one.
    int answer = 0;
    // 0 while an attempt runs or the press tried; nothing to bring back for a moment after a
    // login the link did not keep.
    while ((answer = m_agent->reconnectNow()) <= 0 && WaitForRelogins(4, 50ms).size() < 4 &&
           std::chrono::steady_clock::now() < until) {
    }
    EXPECT_GT(answer, 0) << "every press tried at once";
    EXPECT_LE(answer, 30000);
    EXPECT_EQ(WaitForRelogins(3).size(), 3u) << "the press sent no login";
}

}  // namespace
}  // namespace dorvane::vexa::api
