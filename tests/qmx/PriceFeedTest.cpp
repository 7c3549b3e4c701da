// The gateway simulator's price feed through the test broker.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/qmx/TestBroker.h"
#include "tools/gatewaysim/PriceFeed.h"

namespace {

using vexa::gatewaysim::PriceFeed;
using vexa::gatewaysim::PriceFeedOptions;
using vexa::gatewaysim::PriceFeedPayload;
using namespace vexa::testing;

std::vector<std::string> Ids(const std::string& payload) {
    std::vector<std::string> ids;
    const auto json = nlohmann::json::parse(payload);
    for (const auto& f : json["items"][0]["fields"])
        ids.push_back(f[0].get<std::string>());
    return ids;
}

TEST(PriceFeed, EachFeedSpeaksItsOwnFieldIds) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Ids(PriceFeedPayload("\\RealTime\\HKFEFeed\\HSIZ4", 2, 1, 3, 1, 1, 5)),
              (V{"P11", "P12", "P13", "P14", "P400", "P410", "P16"}));
    EXPECT_EQ(Ids(PriceFeedPayload("\\RealTime\\MAINIndex\\HSI_INDEX", 2, 1, 3, 1, 1, 5)),
              (V{"F011", "F012", "F013", "F014", "F016"}));
    EXPECT_EQ(Ids(PriceFeedPayload("\\RealTime\\XQRNFeed\\CNHHK", 2, 1, 3, 1, 1, 5)),
              (V{"FID05", "FID06", "FID07", "FID08", "FID13"}));
    EXPECT_EQ(Ids(PriceFeedPayload("\\RealTime\\KORVFeeder\\CMECLZ24R", 2, 1, 3, 1, 1, 5)),
              (V{"F009", "F013", "F007", "F008", "F005", "F006", "F100"}));
    const auto json = nlohmann::json::parse(PriceFeedPayload("\\RealTime\\HKFEFeed\\X", 20.5, 1, 3, 1, 0.5, 5));
    EXPECT_EQ(json["status"], 2);
    EXPECT_EQ(json["items"][0]["type"], 2);
    EXPECT_EQ(json["items"][0]["fields"][0][1], "20.5");
    EXPECT_EQ(json["items"][0]["fields"][4][1], "20");
}

TEST(PriceFeed, BadContractFilesAreRefused) {
    const auto file = std::filesystem::temp_directory_path() / ("feed-bad-" + std::to_string(::getpid()));
    for (const char* text : {"", "\\RealTime\\HKFEFeed\\HSIZ4\n", "\\RealTime\\HKFEFeed\\HSIZ4 abc\n",
                             "\\RealTime\\HKFEFeed\\# 100\n", "\\RealTime\\HKFEFeed\\HSIZ4 -1\n"}) {
        std::ofstream(file) << text;
        std::vector<vexa::gatewaysim::PriceFeedContract> contracts;
        std::string error;
        EXPECT_FALSE(vexa::gatewaysim::ReadPriceFeedContracts(file.string(), contracts, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    std::filesystem::remove(file);
}

TEST(PriceFeed, PublishesRetainedMovingPricesAtTheRate) {
    const BrokerInfo broker = SharedBroker();
    const auto file = std::filesystem::temp_directory_path() / ("feed-" + std::to_string(::getpid()));
    std::ofstream(file) << "# test contracts\n\\RealTime\\HKFEFeed\\MHIF5 7000\n"
                           "\\RealTime\\KORVFeeder\\CMECLZ24R 71.5\n";
    PriceFeedOptions options;
    char* argv[] = {const_cast<char*>("sim"), const_cast<char*>("--prices"), file.string().data(),
                    const_cast<char*>("--price-rate"), const_cast<char*>("200")};
    std::string path = file.string();
    argv[2] = path.data();
    for (int i = 1; i < 5; ++i) ASSERT_TRUE(options.Take(i, 5, argv));
    EXPECT_EQ(options.rate, 200);
    options.broker = broker.address;
    options.user = "gwsim";
    options.passwordFile = (broker.dir / "password.gwsim").string();
    PriceFeed feed;
    std::string error;
    ASSERT_TRUE(feed.Start(options, &error)) << error;

    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> prices;
    RawMqtt alice(broker, "alice", broker.Password("alice"),
                  [&](const std::string&, const std::string& payload) {
                      std::lock_guard<std::mutex> lock(mutex);
                      prices.push_back(nlohmann::json::parse(payload)["items"][0]["fields"][0][1]);
                      cv.notify_all();
                  });
    ASSERT_EQ(alice.Connack(), 0);
    ASSERT_EQ(alice.Subscribe("\\RealTime\\HKFEFeed\\MHIF5"), 0);
    ASSERT_TRUE(WaitFor(mutex, cv, [&] { return prices.size() >= 20; }));
    feed.Stop();
    std::filesystem::remove(file);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_GT(std::set<std::string>(prices.begin(), prices.end()).size(), 1u);  // it moves
}

}  // namespace
