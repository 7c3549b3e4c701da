#include "tools/gatewaysim/GatewaySim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "client/session/PServerSideWorkThread.h"
#include "client/session/ResponseStore.h"
#include "tests/protocol/ShippedProtocol.h"
#include "tests/session/SessionTestSupport.h"
#include "tools/gatewaysim/OrderEngine.h"
#include "tools/gatewaysim/ReplyScript.h"

namespace {

using namespace vexa::client;

using namespace std::chrono_literals;
using vexa::gatewaysim::ReplyScript;

TEST(ReplyScriptTest, ReadsTagsOptionsAndTexts) {
    std::istringstream in(
        "# comment\n"
        "\n"
        "247 | 10:00:00 \r\n"
        "0 acct=A-1 delay=20 |OK\n"
        "0 drop | again\n"
        "100 noanswer\n");
    ReplyScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(in, &error)) << error;

    const auto time = script.StepsFor(247);
    ASSERT_EQ(time.size(), 1u);
    EXPECT_EQ(time[0].text, "10:00:00 ");
    const auto login = script.StepsFor(0);
    ASSERT_EQ(login.size(), 2u);
    EXPECT_EQ(login[0].account, "A-1");
    EXPECT_EQ(login[0].delayMs, 20);
    EXPECT_EQ(login[0].text, "OK");
    EXPECT_TRUE(login[1].drop);
    EXPECT_FALSE(script.StepsFor(100)[0].answer);
    // A Tag without a line: one empty answer.
    const auto other = script.StepsFor(5);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_TRUE(other[0].answer);
    EXPECT_EQ(other[0].text, "");
}

TEST(ReplyScriptTest, RejectsMalformedLines) {
    for (const char* line : {"| text", "abc | x", "1 delay=-1 | x", "1 delay=60001 | x",
                             "1 loud | x", "99999999999 | x", "1 acct= | x"}) {
        std::istringstream in(std::string("0 | fine\n") + line + "\n");
        ReplyScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(in, &error)) << line;
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
}

TEST(GatewaySimTest, DelaysSecondAnswersAndDrops) {
    ResponseStore store;
    ASSERT_TRUE(store.LoadProtocolFrom(ZqL::KVX::testing_support::ShippedProtocolPath()));
    session_test::RecordingSession session;
    vexa::gatewaysim::GatewaySim sim;
    vexa::gatewaysim::GatewaySimOptions options;
    options.protocolPath = ZqL::KVX::testing_support::ShippedProtocolPath();
    std::string error;
    for (const char* line : {"247 delay=150 | first", "247 delay=200 | second", "201 drop | bye"}) {
        ASSERT_TRUE(options.script.AddLine(line, &error)) << error;
    }
    ASSERT_TRUE(sim.Start(std::move(options), &error)) << error;
    PServerSideWorkThread work(store, session);
    const std::string address = "127.0.0.1:" + std::to_string(sim.Port());
    ASSERT_TRUE(work.Open(false, address.c_str()));
    ASSERT_TRUE(session.WaitFor("notice:1"));

    const auto start = std::chrono::steady_clock::now();
    {
        ResponseStore::Call call(store, "GetServerTime");
        work.GetServerTime();
        EXPECT_EQ(call.Wait(), "first");
        EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    }
    {
        // The second answer follows after its own delay.
        ResponseStore::Call call(store, "GetServerTime");
        EXPECT_EQ(call.Wait(), "second");
        EXPECT_GE(std::chrono::steady_clock::now() - start, 350ms);
    }
    {
        // The answer is written before the link drops.
        ResponseStore::Call call(store, "GetHeartBeat");
        work.GetHeartBeat();
        EXPECT_EQ(call.Wait(), "bye");
    }
    EXPECT_TRUE(session.WaitFor("notice:0"));
    // The simulator sees its side of the close on its own thread and gives no notice of it:
    // its link count is polled for a bounded time.
    for (int i = 0; i < 500 && sim.OpenLinks() != 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(sim.OpenLinks(), 0);
    work.Close();
}

TEST(GatewaySimTest, TheScriptGoesBeforeTheMessagingAddressAndTheOrderBook) {
    ResponseStore store;
    ASSERT_TRUE(store.LoadProtocolFrom(ZqL::KVX::testing_support::ShippedProtocolPath()));
    session_test::RecordingSession session;
    vexa::gatewaysim::GatewaySimOptions options;
    options.protocolPath = ZqL::KVX::testing_support::ShippedProtocolPath();
    std::string error;
    for (const char* line :
         {"164 | HSIZ6~:~25630~:~25580", "259 | 77", "239 user=HKFEFeed | x:1"}) {
        ASSERT_TRUE(options.script.AddLine(line, &error)) << error;
    }
    vexa::gatewaysim::OrderEngineOptions book;
    vexa::gatewaysim::ReadReferenceData(options.script, book);
    std::vector<std::string> published;
    options.orders = std::make_shared<vexa::gatewaysim::OrderEngine>(
        book, [&published](const std::string& topic, const std::string&) {
            published.push_back(topic);  // on the simulator's thread; read after Stop
        });
    options.messagingAddress = "127.0.0.1:1883";
    vexa::gatewaysim::GatewaySim sim;
    ASSERT_TRUE(sim.Start(std::move(options), &error)) << error;
    PServerSideWorkThread work(store, session);
    const std::string address = "127.0.0.1:" + std::to_string(sim.Port());
    ASSERT_TRUE(work.Open(false, address.c_str()));
    ASSERT_TRUE(session.WaitFor("notice:1"));

    auto ask = [&](const char* name, const std::function<void()>& send) {
        ResponseStore::Call call(store, name);
        send();
        return call.Wait();
    };
    // The order book answers what the script leaves out; a scripted Tag keeps its line.
    EXPECT_EQ(ask("InputOrder_MultiCurr_AHFT_NEW",
                  [&] {
                      work.InputOrder_MultiCurr_AHFT_NEW("A1", "HSIZ6", 12, 2026, "HKFE_F", 1,
                                                         25000, 1, "", 1, "u", 1, "pw", 2, "", "",
                                                         0, "F");
                  }),
              "1001");
    EXPECT_EQ(ask("ReInputOrder_MultiCurr_AHFT",
                  [&] {
                      work.ReInputOrder_MultiCurr_AHFT("A1", "HSIZ6", 12, 2026, "HKFE_F", 1, 25000,
                                                       1, "", 1, "u", 1, "pw", 2, "", "", 0);
                  }),
              "77");
    // A unique key names a resend within a login: a reconnection's login ("RELOGIN") keeps
    // it, a fresh login of the user (the client counts its keys from 1 again) does not.
    const auto place = [&](const char* key) {
        return ask("InputOrder_MultiCurr_AHFT_NEW", [&] {
            work.InputOrder_MultiCurr_AHFT_NEW("A1", "HSIZ6", 12, 2026, "HKFE_F", 1, 25000, 1, "",
                                               1, "u", 1, "pw", 2, key, "", 0, "F");
        });
    };
    const auto login = [&](bool relogin) {
        ask("CheckLogin", [&] { work.CheckLogin("u", "pw", "pc", relogin); });
    };
    const std::string first = place("u1");
    EXPECT_EQ(place("u1"), first);
    login(true);
    EXPECT_EQ(place("u1"), first);
    login(false);
    const std::string fresh = place("u1");
    EXPECT_NE(fresh, first);
    EXPECT_EQ(place("u1"), fresh);
    // The messaging address, unless a line of the script matches.
    EXPECT_EQ(ask("GetQMXIP", [&] { work.GetQMXIP("other", ""); }), "127.0.0.1:1883");
    EXPECT_EQ(ask("GetQMXIP", [&] { work.GetQMXIP("HKFEFeed", ""); }), "x:1");
    work.Close();
    sim.Stop();
    // Each order the book placed on the account's topic and every account's (the script names
    // no AE for A1): the first place, the first "u1" and the one after the fresh login.
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        expected.push_back("\\RealTime\\FUTADVNET\\A1");
        expected.push_back("\\RealTime\\FUTADVNET\\ALL");
    }
    EXPECT_EQ(published, expected);
}

}  // namespace
