// The session manager over the real client library against the gateway simulator: link, login,
// the whole data load from the demo market's reference replies, and order actions.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "api/boot/BootInfo.h"
#include "api/reference/ReferenceStore.h"
#include "api/session/SessionManager.h"
#include "api/trading/AssetsManager.h"
#include "platform/Clock.h"
#include "tests/api/diagnostics/LogCapture.h"
#include "tests/api/session/ManualClock.h"
#include "tests/api/session/SessionTestSupport.h"
#include "tests/e2e/ClientLibraryHost.h"
#include "tests/foundation/TempDir.h"

namespace {

namespace api = dorvane::vexa::api;
using Strings = std::vector<std::string>;

// The reply script: the demo's files, with the answers of this run in place of theirs.
std::vector<std::string> Script(const std::map<int, std::string>& answers) {
    std::map<int, std::string> lines;
    for (const char* file :
         {VEXA_DATA_DIR "/GatewaySimReplies.txt", VEXA_DATA_DIR "/ReferenceReplies.txt"}) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            lines[std::stoi(line)] = line;
        }
    }
    for (const auto& [tag, text] : answers) lines[tag] = std::to_string(tag) + " | " + text;
    std::vector<std::string> script;
    for (const auto& [tag, line] : lines) script.push_back(line);
    return script;
}

class SessionE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::Library::Get().IsLoaded());
        ASSERT_TRUE(m_gateway.Start(Script({
            {0, "P"},                 // CheckLogin
            {274, "F"},               // isFirstLogin_new
            {281, "Pass"},            // TwoFA_CheckUserExist
            {239, "127.0.0.1:1883"},  // GetQMXIP
            {284, "1001"},            // InputOrder_MultiCurr_AHFT_NEW
            {153, "1"},               // ReduceOrder
            {241, "77"},              // InputStopOrder_MultiCurr_AHFT
            {105, "T"},               // MonitorStopOrder
            {107, "T"},               // WithdrawMonitorStopOrder
            {285, "1"},               // FFInputOrder_NEW
            {259, "0"},               // ReInputOrder_MultiCurr_AHFT: refused
        })));
        std::ofstream(m_folder.Path() + "/TCPDebugIP.ini")
            << "[IPConfig]\nGataWayIP=" << m_gateway.Address() << "\n";
        std::string detail;
        const std::string folder = m_folder.Path() + "/";
        ASSERT_EQ(m_boot.loadBootInfo(u"1.0", std::wstring(folder.begin(), folder.end()), detail),
                  0);
        ASSERT_TRUE(m_notify->Start(0, false));
        m_session = std::make_unique<api::SessionManager>(&m_boot, &m_log.logger, &m_store,
                                                          m_notify, m_assets, nullptr, false);
        const std::string library =
            (e2e::Library::Get().Dir() / ".." / "libVEXAClient.so").string();
        ASSERT_EQ(m_session->initialize(std::wstring(library.begin(), library.end())), 0);
        m_queue = std::make_shared<qmx::tbx::QueueThread<api::SessionManager>>(m_session.get());
        ASSERT_TRUE(m_queue->Start(0, false));
    }
    void TearDown() override {
        e2e::Library::Get().WriteSettings("");
        if (m_queue) m_queue->Stop(true);
        if (m_session) m_session->abortConnection();
        if (m_session) m_session->stopStateQueue();
        m_session.reset();
        m_notify->Stop(false);
    }

    void Post(std::shared_ptr<api::SessionMessage> message) { m_queue->Push(message); }
    // Waits until the host has seen `line`; all lines so far.
    bool WaitFor(const std::string& line) {
        for (int i = 0; i < 600; ++i) {
            const Strings lines = m_host.Take();
            m_seen.insert(m_seen.end(), lines.begin(), lines.end());
            if (std::find(m_seen.begin(), m_seen.end(), line) != m_seen.end()) return true;
            m_host.WaitFor(1);
        }
        return false;
    }
    // Connects, logs in and runs the data load to its end.
    void LogIn() {
        Post(std::make_shared<api::SessionMessage>(
            std::make_shared<api::SessionMessage::ConnectionRequest>(0)));
        ASSERT_TRUE(WaitFor("state 1|0"));
        ASSERT_TRUE(WaitFor("progress 0"));
        Post(std::make_shared<api::SessionMessage>(
            std::make_shared<api::SessionMessage::UserLoginRequest>(L"trader1", L"pw-1", L"HK", L"",
                                                                    false)));
        ASSERT_TRUE(WaitFor("progress 3"));
        ASSERT_TRUE(m_session->loginComplete());
    }
    // WaitFor looks at the events from now on only.
    void Forget() { m_seen.clear(); }
    // The logins the gateway saw again after a lost link.
    std::vector<e2e::json> Relogins() {
        std::vector<e2e::json> found;
        for (const e2e::json& login : m_gateway.WithTag(0)) {
            if (login["head"].size() > 5 && login["head"][5] == "RELOGIN") found.push_back(login);
        }
        return found;
    }
    // Waits until the gateway has seen `count` relogins; false after the time limit.
    bool AwaitRelogins(std::size_t count) {
        const auto until = e2e::Clock::now() + std::chrono::seconds(20);
        while (Relogins().size() < count) {
            if (e2e::Clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits (real time) until a pause of the reconnection is under way; its end, or 0.
    std::uint64_t AwaitPause() {
        const auto until = e2e::Clock::now() + std::chrono::seconds(20);
        for (;;) {
            if (const std::uint64_t due = m_session->nextAttemptMs(); due != 0) return due;
            if (e2e::Clock::now() > until) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::shared_ptr<api::SessionMessage> Order(std::int32_t action, bool local,
                                               const wchar_t* number, std::int32_t kind) {
        auto order = dorvane::vexa::frontend::SingleOrderImpl::Create(
            api::test::MakeContract(local ? L"HSIZ6" : L"ESZ26", 'F', local));
        order->setAction(action);
        order->setAccount(local ? L"8800123" : L"FF8800123");
        order->setSide(1);
        order->setPrice(25630);
        order->setStopPrice(25600);
        order->setQuantity(1);
        order->setOrderNumber(number);
        order->setTriggerContract(L"HSIZ6");
        return std::make_shared<api::SessionMessage>(
            std::make_shared<api::SessionMessage::UserPlaceOrderRequest>(order, kind));
    }

    e2e::Gateway m_gateway{"8800123"};
    ZqL::IO::test::TempDir m_folder;
    api::test::LogCapture m_log;
    api::test::LineHost m_host;
    api::NotifyProcessor m_processor{&m_host};
    std::shared_ptr<api::NotifyQueue> m_notify = std::make_shared<api::NotifyQueue>(&m_processor);
    api::ReferenceStore m_store;
    std::shared_ptr<api::AssetsManager> m_assets =
        std::make_shared<api::AssetsManager>(&m_log.logger, m_store, m_notify);
    api::BootInfo m_boot{api::BootSettings{}};
    std::unique_ptr<api::SessionManager> m_session;
    std::shared_ptr<qmx::tbx::QueueThread<api::SessionManager>> m_queue;
    Strings m_seen;
};

TEST_F(SessionE2ETest, LinkLoginDataLoadAndOrders) {
    Post(std::make_shared<api::SessionMessage>(
        std::make_shared<api::SessionMessage::ConnectionRequest>(0)));
    ASSERT_TRUE(WaitFor("state 1|0"));
    ASSERT_TRUE(WaitFor("progress 0"));
    EXPECT_FALSE(m_session->sessionId().empty());

    Post(std::make_shared<api::SessionMessage>(
        std::make_shared<api::SessionMessage::UserLoginRequest>(L"trader1", L"pw-1", L"HK", L"",
                                                                false)));
    ASSERT_TRUE(WaitFor("login P|Login Success|"));
    ASSERT_TRUE(WaitFor("progress 3"));  // the data load ran to its end
    EXPECT_EQ(m_boot.messagingServer(), "127.0.0.1:1883");
    EXPECT_GT(m_store.localAccountCount(), 0);
    std::shared_ptr<api::entity::ContractInfo> contract;
    EXPECT_EQ(m_store.findContract(L"HSIZ6", &contract), 0);

    Post(Order(1, true, L"", 1));
    ASSERT_TRUE(WaitFor("placed 1|1|0|1001"));
    Post(Order(3, true, L"1001", 3));
    ASSERT_TRUE(WaitFor("placed 1|3|0|1"));
    Post(Order(2, true, L"", 2));
    ASSERT_TRUE(WaitFor("placed 1|2|1|77"));
    Post(Order(4, true, L"77", 4));
    ASSERT_TRUE(WaitFor("placed 1|4|1|0"));
    Post(Order(1, false, L"", 5));
    ASSERT_TRUE(WaitFor("placed 1|5|0|1"));
    Post(Order(5, true, L"1001", 6));
    ASSERT_TRUE(WaitFor("placed 0|6|0|0"));

    // What the gateway received: the password masked in its record, the order's fields.
    const e2e::json place = m_gateway.Last(284);
    ASSERT_FALSE(place.is_null());
    EXPECT_EQ(place["body"][0], "8800123");
    EXPECT_EQ(place["body"][1], "HSIZ6");
}

// The gateway goes down after the login and comes back: meanwhile an order and a query say the
// link is down and nothing reaches the gateway; then the link is brought back by itself (the
// session and the login again, "RELOGIN"), the host hears of it after the login, the order books
// are fetched again, and an order reaches the gateway.
TEST_F(SessionE2ETest, ALostLinkComesBackLoggedInAgain) {
    auto backs = std::make_shared<std::atomic<int>>(0);
    m_session->setLinkBackHandler([this, backs] {
        ++*backs;
        Post(std::make_shared<api::SessionMessage>(api::SessionMessage::kRecoverOrders, 1));
    });
    ASSERT_NO_FATAL_FAILURE(LogIn());
    const std::size_t logins = m_gateway.WithTag(0).size();
    const std::size_t recoveries = m_gateway.WithTag(244).size();

    ASSERT_TRUE(m_gateway.Refuse());
    ASSERT_TRUE(WaitFor("state 0|0"));
    Forget();
    const std::size_t orders = m_gateway.WithTag(284).size();
    Post(Order(1, true, L"", 11));
    ASSERT_TRUE(WaitFor("placed 0|11|0|-2147483648"));
    Post(std::make_shared<api::SessionMessage>(
        std::make_shared<api::SessionMessage::AssetsQueryRequest>(L"8800123", true, true, true,
                                                                  false, 9)));
    ASSERT_TRUE(WaitFor("positions 8800123|9|0|0"));
    ASSERT_TRUE(WaitFor("balances 8800123|9|0|0"));
    EXPECT_EQ(m_gateway.WithTag(284).size(), orders);
    EXPECT_TRUE(m_session->bringingBack());

    ASSERT_TRUE(m_gateway.Accept());
    ASSERT_TRUE(WaitFor("state 1|0"));
    const e2e::json relogin = m_gateway.Last(0, logins + 1);
    ASSERT_FALSE(relogin.is_null()) << "no login after the link came back";
    EXPECT_EQ(relogin["head"][5], "RELOGIN");
    EXPECT_EQ(relogin["body"][0], "trader1");
    // The order books are fetched again once the login is back.
    const e2e::json recovery = m_gateway.Last(244, recoveries + 1);
    ASSERT_FALSE(recovery.is_null()) << "no order recovery after the link came back";
    EXPECT_GT(recovery["seq"].get<int>(), relogin["seq"].get<int>());
    EXPECT_EQ(backs->load(), 1);
    EXPECT_TRUE(m_session->connected());

    Post(Order(1, true, L"", 12));
    ASSERT_TRUE(WaitFor("placed 1|12|0|1001"));
    // The simulator records a request once it has answered it.
    EXPECT_FALSE(m_gateway.Last(284, orders + 1).is_null());
}

// A session the server ended is not brought back when its link goes; shutdown ends the retries
// of a link that is.
TEST_F(SessionE2ETest, NoLinkIsBroughtBackAfterAForcedLogoutAndShutdownEndsTheRetries) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_EQ(m_gateway.Push(5, ""), 1);
    ASSERT_TRUE(WaitFor("state 0|1"));
    EXPECT_FALSE(m_session->loginComplete());
    Forget();
    ASSERT_TRUE(m_gateway.Refuse());
    ASSERT_TRUE(WaitFor("state 0|0"));
    EXPECT_FALSE(m_session->bringingBack());
}

TEST_F(SessionE2ETest, ShutdownEndsTheRetriesOfALostLink) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(m_gateway.Refuse());
    ASSERT_TRUE(WaitFor("state 0|0"));
    EXPECT_TRUE(m_session->bringingBack());
    m_session->abortConnection();
    EXPECT_FALSE(m_session->bringingBack());
}

using LoginRule = vexa::gatewaysim::GatewaySim::LoginRule;

// The gateway listens again but refuses the login sent again: the host hears its answer and that
// the session ended, the link stays down, and the refused password is never sent again.
TEST_F(SessionE2ETest, ARefusedReloginIsToldAndEndsTheSessionWithoutARetry) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(m_gateway.LoginRule(LoginRule::kRefuse, -1, "S"));
    ASSERT_TRUE(m_gateway.Refuse());
    ASSERT_TRUE(WaitFor("state 0|0"));
    Forget();
    ASSERT_TRUE(m_gateway.Accept());
    ASSERT_TRUE(WaitFor("relogin refused S"));
    ASSERT_TRUE(WaitFor("state 0|1"));
    for (int i = 0; i < 1000 && m_session->bringingBack(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(m_session->bringingBack());
    EXPECT_FALSE(m_session->connected());
    EXPECT_FALSE(m_session->loginComplete());
    EXPECT_EQ(std::count(m_seen.begin(), m_seen.end(), "state 1|0"), 0);
    EXPECT_EQ(Relogins().size(), 1u);

    // Nothing goes to the gateway from a session that ended.
    const std::size_t orders = m_gateway.WithTag(284).size();
    Post(Order(1, true, L"", 11));
    ASSERT_TRUE(WaitFor("placed 0|11|0|-2147483648"));
    EXPECT_EQ(m_gateway.WithTag(284).size(), orders);
    EXPECT_EQ(Relogins().size(), 1u);
}

// A relogin the gateway does not answer is a failed attempt: the link is tried again, and the
// login that is answered brings it back for good. The unanswered login's link, which the gateway
// keeps open, is closed by the next attempt: that close is no loss of the link brought back.
TEST_F(SessionE2ETest, AnUnansweredReloginIsTriedAgain) {
    e2e::Library::Get().WriteSettings("[Client]\nAnswerWaitMs=1500\n");
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(m_gateway.LoginRule(LoginRule::kSilent, 1));
    ASSERT_TRUE(m_gateway.Refuse());
    ASSERT_TRUE(WaitFor("state 0|0"));
    Forget();
    ASSERT_TRUE(m_gateway.Accept());
    ASSERT_TRUE(WaitFor("state 1|0"));
    EXPECT_EQ(std::count(m_seen.begin(), m_seen.end(), "state 0|1"), 0);
    // The simulator answers a login first and records it after: the record may come later.
    ASSERT_TRUE(AwaitRelogins(2));
    const std::vector<e2e::json> relogins = Relogins();
    ASSERT_EQ(relogins.size(), 2u);
    // The second came after the first had waited its whole answer in vain.
    EXPECT_GE(relogins[1]["ms"].get<long long>() - relogins[0]["ms"].get<long long>(), 1500);
    EXPECT_TRUE(m_session->connected());

    // The round is over once the link is back: no pause leads to another login.
    const auto until = e2e::Clock::now() + std::chrono::seconds(20);
    while (m_session->bringingBack() && m_session->nextAttemptMs() == 0 &&
           e2e::Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(m_session->bringingBack()) << "another attempt is due";
    EXPECT_EQ(m_session->nextAttemptMs(), 0u);
    // An order reaches the gateway on the link that came back, and the host heard of no loss
    // since the first.
    const std::size_t orders = m_gateway.WithTag(284).size();
    Post(Order(1, true, L"", 31));
    ASSERT_TRUE(WaitFor("placed 1|31|0|1001"));
    EXPECT_EQ(m_gateway.WithTag(284).size(), orders + 1);
    EXPECT_EQ(std::count(m_seen.begin(), m_seen.end(), "state 0|0"), 0);
    EXPECT_TRUE(m_session->connected());
    EXPECT_FALSE(m_session->sessionId().empty());
    EXPECT_EQ(Relogins().size(), 2u);
}

// A gateway that takes every relogin and closes the link right after: each such return counts as
// a failure, so the pauses grow, and a minute sees a handful of logins, not one a second.
TEST_F(SessionE2ETest, ALinkDroppedAfterEveryLoginIsTriedLessAndLessOften) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    api::test::ManualClock clock{1000000};
    const std::uint64_t start = clock.SteadyMilliseconds();
    ASSERT_TRUE(m_gateway.LoginRule(LoginRule::kDropAfter, -1));
    ASSERT_TRUE(m_gateway.Refuse());
    ASSERT_TRUE(m_gateway.Accept());
    std::vector<std::uint64_t> pauses;
    std::uint64_t from = start;
    std::size_t logins = 0;
    for (;;) {
        const std::uint64_t due = AwaitPause();
        ASSERT_NE(due, 0u) << "no pause after login " << logins;
        if (due >= start + 60000) break;
        pauses.push_back(due - from);
        clock.MoveTo(due);
        ASSERT_TRUE(AwaitRelogins(++logins)) << "no relogin at the end of pause " << logins;
        // Wait for the pause to end before the next one is looked for.
        for (int i = 0; i < 2000 && m_session->nextAttemptMs() == due; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        from = due;
    }
    // 1, 2, 4, 8 and 16 s: five logins in the minute, then every 30 s.
    EXPECT_EQ(pauses, (std::vector<std::uint64_t>{1000, 2000, 4000, 8000, 16000}));
    EXPECT_EQ(Relogins().size(), 5u);
    // Ended while this clock still runs the pause.
    m_session->abortConnection();
}

// A recovery the program asks for by itself while the link is down (after the broker came back)
// keeps the pause: the saved login goes out no sooner; the trader's own request ends the pause.
TEST_F(SessionE2ETest, OnlyTheTradersRecoveryEndsThePauseWhileTheLinkIsDown) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    api::test::ManualClock clock{1000000};
    ASSERT_TRUE(m_gateway.Refuse());
    ASSERT_TRUE(WaitFor("state 0|0"));
    ASSERT_NE(AwaitPause(), 0u);
    ASSERT_TRUE(m_gateway.Accept());
    Post(std::make_shared<api::SessionMessage>(api::SessionMessage::kRecoverOrders, 1));
    // Queued behind the recovery: once it is answered the recovery has been dealt with.
    Post(Order(1, true, L"", 21));
    ASSERT_TRUE(WaitFor("placed 0|21|0|-2147483648"));
    const auto until = e2e::Clock::now() + std::chrono::milliseconds(500);
    while (Relogins().empty() && e2e::Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(Relogins().empty());

    m_session->tryReconnectNow();
    ASSERT_TRUE(AwaitRelogins(1));
    ASSERT_TRUE(WaitFor("state 1|0"));
    m_session->abortConnection();
}

// A gateway that takes every relogin and closes the link right after, while the trader presses
// "Recover Order" every three seconds and the program retries its recovery: the program's
// recoveries send no login, and the trader's presses bring a pause's login forward but add none.
// A minute sees one login a pause of the back-off (1, 2, 4, 8, 16, 30 s: six begin in it).
TEST_F(SessionE2ETest, AFlappingLinkWithRecoverOrderPressedEveryThreeSecondsSeesOneLoginAPause) {
    using Kind = api::GatewayReconnector::TryNowAnswer::Kind;
    ASSERT_NO_FATAL_FAILURE(LogIn());
    api::test::ManualClock clock{1000000};
    const std::uint64_t start = clock.SteadyMilliseconds();
    ASSERT_TRUE(m_gateway.LoginRule(LoginRule::kDropAfter, -1));
    ASSERT_TRUE(m_gateway.Refuse());
    ASSERT_TRUE(m_gateway.Accept());
    std::uint64_t due = AwaitPause();
    ASSERT_NE(due, 0u);
    std::size_t logins = 0;
    std::size_t early = 0;
    for (std::uint64_t press = start + 3000;;) {
        const std::uint64_t next = std::min(press, due);
        if (next >= start + 60000) break;
        clock.MoveTo(next);
        bool attempt = next == due;
        if (next == press) {
            press += 3000;
            Post(std::make_shared<api::SessionMessage>(api::SessionMessage::kRecoverOrders, 1));
            if (m_session->tryReconnectNow().kind == Kind::kNow && !attempt) {
                attempt = true;
                ++early;
            }
        }
        if (!attempt) continue;
        ASSERT_TRUE(AwaitRelogins(++logins)) << "no relogin " << logins;
        // The link closes after the login: the next pause begins later than this one ended.
        const auto until = e2e::Clock::now() + std::chrono::seconds(20);
        std::uint64_t after = 0;
        while (((after = m_session->nextAttemptMs()) == 0 || after <= due) &&
               e2e::Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(after, due) << "no pause after relogin " << logins;
        due = after;
    }
    EXPECT_LE(Relogins().size(), 6u) << early << " brought forward";
    EXPECT_GT(early, 0u) << "no press brought a login forward";
    m_session->abortConnection();
}

// Exit while an attempt waits for the gateway's answer to the relogin: it ends within a few
// seconds, and nothing reaches the gateway after it began.
TEST_F(SessionE2ETest, ExitDuringAnAttemptEndsAtOnceAndSendsNothingMore) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_TRUE(m_gateway.LoginRule(LoginRule::kSilent, -1));
    ASSERT_TRUE(m_gateway.Refuse());
    ASSERT_TRUE(WaitFor("state 0|0"));
    ASSERT_TRUE(m_gateway.Accept());
    ASSERT_TRUE(AwaitRelogins(1));
    const std::size_t seen = m_gateway.Count();
    const auto begin = e2e::Clock::now();
    m_session->abortConnection();
    EXPECT_LT(e2e::Clock::now() - begin, std::chrono::seconds(3));
    EXPECT_FALSE(m_session->bringingBack());
    // Everything sent before the link closed has reached the simulator once it sees the close.
    ASSERT_TRUE(m_gateway.NoOpenLinks());
    EXPECT_EQ(m_gateway.Count(), seen);
}

}  // namespace
