// vexa-gatewaysim as its own process with its order book, price feed and broker: the order
// replies of an order it accepts reach the broker, and the order fills against the feed's price.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/session/PServerSideWorkThread.h"
#include "client/session/ResponseStore.h"
#include "tests/qmx/TestBroker.h"
#include "tests/session/GatewayProcess.h"
#include "tests/session/SessionTestSupport.h"

namespace {

using namespace vexa::testing;
using namespace std::chrono_literals;

TEST(GatewaySimProgram, PublishesTheRepliesOfAnOrderThatFillsAgainstItsFeed) {
    const BrokerInfo broker = SharedBroker();
    const auto folder =
        std::filesystem::temp_directory_path() / ("gwsim-orders-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "prices.txt") << "\\RealTime\\HKFEFeed\\HSIZ6 25630\n";
    {
        std::ofstream script(folder / "replies.txt");
        for (const char* file :
             {VEXA_DATA_DIR "/GatewaySimReplies.txt", VEXA_DATA_DIR "/ReferenceReplies.txt"}) {
            script << std::ifstream(file).rdbuf();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, std::string>> replies;  // topic, "P1" text
    RawMqtt watcher(broker, "gwsim", broker.Password("gwsim"),
                    [&](const std::string& topic, const std::string& payload) {
                        const auto json = nlohmann::json::parse(payload);
                        std::lock_guard<std::mutex> lock(mutex);
                        replies.emplace_back(topic, json["items"][0]["fields"][0][1]);
                        changed.notify_all();
                    });
    ASSERT_EQ(watcher.Connack(), 0);
    ASSERT_EQ(watcher.Subscribe("\\RealTime\\FUTADVNET\\A12345", 1), 1);

    session_test::GatewayProcess process;
    ASSERT_TRUE(process.Start(
        VEXA_GATEWAYSIM, VEXA_DATA_DIR "/VEXAServerProtocol.mdl", (folder / "replies.txt").string(),
        {"--orders", "--prices", (folder / "prices.txt").string(), "--price-rate", "50", "--broker",
         broker.address, "--broker-user", "gwsim", "--broker-password-file",
         (broker.dir / "password.gwsim").string()}));

    vexa::client::ResponseStore store;
    ASSERT_TRUE(store.LoadProtocolFrom(VEXA_DATA_DIR "/VEXAServerProtocol.mdl"));
    session_test::RecordingSession session;
    vexa::client::PServerSideWorkThread work(store, session);
    const std::string address = "127.0.0.1:" + std::to_string(process.Port());
    ASSERT_TRUE(work.Open(false, address.c_str()));
    ASSERT_TRUE(session.WaitFor("notice:1"));
    {
        // The messaging address is the broker's.
        vexa::client::ResponseStore::Call call(store, "GetQMXIP");
        work.GetQMXIP("HKFEFeed", "");
        EXPECT_EQ(call.Wait(), broker.address);
    }
    std::string number;
    {
        // A buy far above the feed's price: accepted, then filled once the feed has a price.
        vexa::client::ResponseStore::Call call(store, "InputOrder_MultiCurr_AHFT_NEW");
        work.InputOrder_MultiCurr_AHFT_NEW("A12345", "HSIZ6", 12, 2026, "HKFE_F", 1, 30000, 2,
                                           "AE01", 1, "demo", 1, "pw", 2, "demo1", "", 0, "F");
        number = call.Wait();
    }
    ASSERT_GT(std::stoll(number), 0);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return replies.size() >= 2; }));
        EXPECT_EQ(replies[0].second.substr(0, number.size() + 1), number + "|");
        EXPECT_NE(replies[0].second.find("|OS|"), std::string::npos) << replies[0].second;
        EXPECT_NE(replies[1].second.find("|DN|"), std::string::npos) << replies[1].second;
        EXPECT_EQ(replies[1].first, "\\RealTime\\FUTADVNET\\A12345");
    }
    work.Close();
    std::filesystem::remove_all(folder);
}

}  // namespace
