// The gateway simulator's price feed through the test broker.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <span>

#include "api/reference/ConstantTables.h"
#include "tests/qmx/TestBroker.h"
#include "tools/gatewaysim/PriceFeed.h"

namespace {

using vexa::gatewaysim::PriceFeed;
using vexa::gatewaysim::PriceFeedOptions;
using vexa::gatewaysim::PriceFeedPayload;
using vexa::gatewaysim::PriceFeedQuote;
using namespace vexa::testing;

using Fields = std::map<std::string, std::string>;

// The payload's fields by the common ids the API library files them under.
Fields CommonFields(const std::string& topic, const std::string& payload) {
    using namespace dorvane::vexa::api;
    // The table for topics with none of the prefixes below, such as those of KORVFeeder. The
    // prefixes exclude one another, so the order of the tests does not matter.
    std::span<const FieldPair> table = kFieldPairsF;
    if (topic.rfind("\\RealTime\\HKFEFeed\\", 0) == 0) table = kFieldPairsP;
    if (topic.rfind("\\RealTime\\MAINIndex\\", 0) == 0) table = kFieldPairsIndex;
    if (topic.rfind("\\RealTime\\XQRNFeed\\", 0) == 0) table = kFieldPairsFID;
    Fields fields;
    const auto json = nlohmann::json::parse(payload);
    EXPECT_EQ(json["status"], 2);
    EXPECT_EQ(json["items"][0]["type"], 2);
    // Each field is an [id, value] pair. The id is translated with the folder's table; the value
    // is kept as the text that was sent.
    for (const auto& f : json["items"][0]["fields"])
        fields[std::string(TranslateFieldName(table, f[0].get<std::string>()))] = f[1];
    return fields;
}

// A sorted set, so that comparing ids does not depend on the order of the fields in the payload.
std::set<std::string> Ids(const Fields& fields) {
    std::set<std::string> ids;
    for (const auto& [id, value] : fields) ids.insert(id);
    return ids;
}

// The step and prices are multiples of 0.25, which a double holds exactly, so the expected texts
// need no rounding. The ten quantities all differ, so a swapped level shows. The expiry is left
// unset.
PriceFeedQuote Quote() {
    PriceFeedQuote q;
    q.last = 20.5;
    q.open = 20;
    q.high = 21;
    q.low = 19.5;
    q.previousClose = 19.75;
    q.step = 0.25;
    q.volume = 3;
    q.turnover = 120;
    q.openInterest = 4567;
    q.updateTime = "2026-12-14 10:15:30";
    q.bidQuantities = {11, 12, 13, 14, 15};
    q.askQuantities = {21, 22, 23, 24, 25};
    return q;
}

// Each feed folder speaks its own field ids; the API library files them under the common ids
// of the price record: F011 last, F012 open, F013 high, F041 low, F003 previous close, F018 to
// F022 the bids and F023 to F027 the asks (best first), F028 to F032 and F033 to F037 their
// quantities, F016 the last trade's quantity, F017 the day's, F002 open interest, F201 the
// update time, F040 the change text.
TEST(PriceFeed, EveryFeedFillsTheWholeRecordItsFolderCarries) {
    using Ids_ = std::set<std::string>;
    // The twenty ids F018 to F037: five bids, five asks and the quantity of each.
    Ids_ depth;
    for (int id = 18; id <= 37; ++id) depth.insert((id < 10 ? "F00" : "F0") + std::to_string(id));
    Ids_ local = {"F011", "F012", "F013", "F041", "F003", "F016", "F017", "F002", "F201"};
    local.insert(depth.begin(), depth.end());
    // The foreign record is the local one plus the change text; its expiry fields are missing here
    // because the quote has no expiry.
    Ids_ foreign = local;
    foreign.insert("F040");
    const struct {
        const char* topic;
        Ids_ ids;
    } feeds[] = {
        {"\\RealTime\\HKFEFeed\\HSIZ6", local},
        {"\\RealTime\\KORVFeeder\\CMEESH27R", foreign},
        {"\\RealTime\\MAINIndex\\HSI_INDEX",
         {"F011", "F012", "F013", "F041", "F003", "F016", "F017", "F201"}},
        {"\\RealTime\\XQRNFeed\\CNHHK", {"F012", "F013", "F041", "F018", "F023", "F201"}},
    };
    // The sets must be equal, so an extra field fails as well as a missing one. The index carries
    // no depth and no open interest, and the XQRNFeed topic has only the best bid and ask, without
    // a last price.
    for (const auto& feed : feeds) {
        SCOPED_TRACE(feed.topic);
        const Fields fields = CommonFields(feed.topic, PriceFeedPayload(feed.topic, Quote()));
        EXPECT_EQ(Ids(fields), feed.ids);
        EXPECT_EQ(fields.at("F201"), "2026-12-14 10:15:30");
    }

    // Levels one step apart outwards from the last price, each with its quantity.
    const Fields local6 = CommonFields("\\RealTime\\HKFEFeed\\HSIZ6",
                                       PriceFeedPayload("\\RealTime\\HKFEFeed\\HSIZ6", Quote()));
    // With last 20.5 and step 0.25, the bids run from 20.5 - 0.25 = 20.25 down to 20.5 - 5 * 0.25
    // = 19.25, and the asks from 20.75 up to 21.75. Whole prices have no decimals, and the quote's
    // volume 3 and turnover 120 arrive as F016 and F017.
    const Fields expected = {{"F011", "20.5"},
                             {"F012", "20"},
                             {"F013", "21"},
                             {"F041", "19.5"},
                             {"F003", "19.75"},
                             {"F018", "20.25"},
                             {"F019", "20"},
                             {"F020", "19.75"},
                             {"F021", "19.5"},
                             {"F022", "19.25"},
                             {"F023", "20.75"},
                             {"F024", "21"},
                             {"F025", "21.25"},
                             {"F026", "21.5"},
                             {"F027", "21.75"},
                             {"F028", "11"},
                             {"F029", "12"},
                             {"F030", "13"},
                             {"F031", "14"},
                             {"F032", "15"},
                             {"F033", "21"},
                             {"F034", "22"},
                             {"F035", "23"},
                             {"F036", "24"},
                             {"F037", "25"},
                             {"F016", "3"},
                             {"F017", "120"},
                             {"F002", "4567"},
                             {"F201", "2026-12-14 10:15:30"}};
    EXPECT_EQ(local6, expected);
    // The change is last minus previous close, 20.5 - 19.75 = 0.75, and a rise carries its plus
    // sign.
    EXPECT_EQ(CommonFields("\\RealTime\\KORVFeeder\\CMEESH27R",
                           PriceFeedPayload("\\RealTime\\KORVFeeder\\CMEESH27R", Quote()))
                  .at("F040"),
              "+0.75");

    // A contract's expiry goes out on the foreign feeds only: the record's F005 is the month and
    // F004 the year, the foreign futures page's "Mth" and "Year".
    PriceFeedQuote expiring = Quote();
    expiring.expiryYear = 2027;
    expiring.expiryMonth = 3;
    const Fields foreign6 =
        CommonFields("\\RealTime\\KORVFeeder\\CMEESH27R",
                     PriceFeedPayload("\\RealTime\\KORVFeeder\\CMEESH27R", expiring));
    // The month is a plain number without a leading zero.
    EXPECT_EQ(foreign6.at("F005"), "3");
    EXPECT_EQ(foreign6.at("F004"), "2027");
    const Fields local7 = CommonFields("\\RealTime\\HKFEFeed\\HSIZ6",
                                       PriceFeedPayload("\\RealTime\\HKFEFeed\\HSIZ6", expiring));
    // The same quote on a local topic: the expiry is set but must not be sent.
    EXPECT_EQ(local7.count("F005") + local7.count("F004"), 0u);
}

// The payload is written by hand: it must be the very text a JSON library dumps for it, whatever
// its values hold.
TEST(PriceFeed, ThePayloadIsTheTextAJsonDocumentDumps) {
    PriceFeedQuote odd = Quote();
    // A quote mark, a backslash and a control character, each of which JSON allows inside a string
    // only when escaped.
    odd.updateTime = "10:15 \"late\" \\ \x01";
    PriceFeedQuote expiring = Quote();
    expiring.expiryYear = 2027;
    expiring.expiryMonth = 3;
    for (const char* topic : {"\\RealTime\\HKFEFeed\\HSIZ6", "\\RealTime\\MAINIndex\\HSI_INDEX",
                              "\\RealTime\\XQRNFeed\\CNHHK", "\\RealTime\\KORVFeeder\\CMEESH27R"}) {
        // Three quotes for each of four topics; the plain and the expiring quote share an update
        // time, so the trace tells only the odd one apart.
        for (const PriceFeedQuote& quote : {Quote(), odd, expiring}) {
            SCOPED_TRACE(std::string(topic) + " " + quote.updateTime);
            const std::string payload = PriceFeedPayload(topic, quote);
            nlohmann::json parsed;
            ASSERT_NO_THROW(parsed = nlohmann::json::parse(payload)) << payload;
            // By default the library sorts object keys and writes no blanks, so the payload must
            // do the same, and must also match its number and escape forms.
            EXPECT_EQ(parsed.dump(), payload);
        }
    }
    // The comparison above would also pass if the odd time had been altered into other valid text,
    // so the value itself is looked up here.
    const auto fields = nlohmann::json::parse(PriceFeedPayload("\\RealTime\\HKFEFeed\\HSIZ6", odd));
    bool found = false;
    for (const auto& f : fields["items"][0]["fields"])
        found = found || f[1] == "10:15 \"late\" \\ \x01";
    EXPECT_TRUE(found);
}

TEST(PriceFeed, ContractLinesWithAndWithoutAStep) {
    const auto file =
        std::filesystem::temp_directory_path() / ("feed-lines-" + std::to_string(::getpid()));
    // A line is a topic and a price, then optionally a step and after it an expiry as year-month.
    // Without a step, 25630 gives 10, 9128 gives 1 and 71.5 gives 0.01; a step in the line wins,
    // as 25630 with 1 shows. No expiry leaves year and month at 0.
    const struct {
        const char* line;
        double step;
        int year, month;
    } good[] = {
        {"\\RealTime\\HKFEFeed\\HSIZ6 25630", 10, 0, 0},  // the step by the price's size
        {"\\RealTime\\HKFEFeed\\HHIZ6 9128", 1, 0, 0},
        {"\\RealTime\\KORVFeeder\\CMECLZ24R 71.5", 0.01, 0, 0},
        {"\\RealTime\\HKFEFeed\\HSIZ6 25630 1", 1, 0, 0},
        {"\\RealTime\\KORVFeeder\\CMEESH27R 6050 0.25", 0.25, 0, 0},
        {"\\RealTime\\KORVFeeder\\CMEESH27R 6050 0.25 2027-03", 0.25, 2027, 3},
        {"\\RealTime\\KORVFeeder\\CMECLZ26R 60 0.01 2026-11", 0.01, 2026, 11},
    };
    for (const auto& row : good) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is read. Opening it again for the next row empties it first.
        std::ofstream(file) << "# one contract\n" << row.line << "\n";
        std::vector<vexa::gatewaysim::PriceFeedContract> contracts;
        std::string error;
        ASSERT_TRUE(vexa::gatewaysim::ReadPriceFeedContracts(file.string(), contracts, &error))
            << row.line << ": " << error;
        // One contract from two lines: the comment line must not count.
        ASSERT_EQ(contracts.size(), 1u);
        EXPECT_NEAR(contracts[0].step, row.step, 1e-12) << row.line;
        EXPECT_EQ(contracts[0].expiryYear, row.year) << row.line;
        EXPECT_EQ(contracts[0].expiryMonth, row.month) << row.line;
    }
    // Each text must be refused as a whole: no contract at all, a missing, non-numeric or negative
    // price, a # in the topic (a wildcard in MQTT), a step that is zero, negative or has trailing
    // characters, an expiry that is not a four-digit year with a month from 01 to 12, or a word
    // too many.
    for (const char* text :
         {"", "\\RealTime\\HKFEFeed\\HSIZ4\n", "\\RealTime\\HKFEFeed\\HSIZ4 abc\n",
          "\\RealTime\\HKFEFeed\\# 100\n", "\\RealTime\\HKFEFeed\\HSIZ4 -1\n",
          "\\RealTime\\HKFEFeed\\HSIZ4 100 0\n", "\\RealTime\\HKFEFeed\\HSIZ4 100 -1\n",
          "\\RealTime\\HKFEFeed\\HSIZ4 100 1x\n", "\\RealTime\\HKFEFeed\\HSIZ4 100 1 2\n",
          "\\RealTime\\HKFEFeed\\HSIZ4 100 1 2027-13\n",
          "\\RealTime\\HKFEFeed\\HSIZ4 100 1 2027-00\n",
          "\\RealTime\\HKFEFeed\\HSIZ4 100 1 27-03\n",
          "\\RealTime\\HKFEFeed\\HSIZ4 100 1 2027-03 x\n"}) {
        std::ofstream(file) << text;
        std::vector<vexa::gatewaysim::PriceFeedContract> contracts;
        std::string error;
        EXPECT_FALSE(vexa::gatewaysim::ReadPriceFeedContracts(file.string(), contracts, &error))
            << text;
        // A refusal has to say why, for the empty file too.
        EXPECT_FALSE(error.empty());
    }
    std::filesystem::remove(file);
}

TEST(PriceFeed, PublishesRetainedMovingPricesAtTheRate) {
    const BrokerInfo broker = SharedBroker();
    const auto file =
        std::filesystem::temp_directory_path() / ("feed-" + std::to_string(::getpid()));
    std::ofstream(file) << "# test contracts\n\\RealTime\\HKFEFeed\\MHIF5 7000\n"
                           "\\RealTime\\KORVFeeder\\CMECLZ24R 71.5\n";
    PriceFeedOptions options;
    std::string path = file.string();
    // The options are read as from a command line. The path entry points into the string above,
    // which therefore has to outlive the array.
    char* argv[] = {const_cast<char*>("sim"), const_cast<char*>("--prices"), path.data(),
                    const_cast<char*>("--price-rate"), const_cast<char*>("200")};
    for (int i = 1; i < 5; ++i) ASSERT_TRUE(options.Take(i, 5, argv));
    EXPECT_EQ(options.rate, 200);
    options.broker = broker.address;
    options.user = "gwsim";
    options.passwordFile = (broker.dir / "password.gwsim").string();
    PriceFeed feed;
    std::string error;
    ASSERT_TRUE(feed.Start(options, &error)) << error;

    // Shared with the subscriber's callback and declared before it, so they are destroyed after
    // it.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> prices;
    RawMqtt alice(broker, "alice", broker.Password("alice"),
                  [&](const std::string&, const std::string& payload) {
                      std::lock_guard<std::mutex> lock(mutex);
                      // Keeps the text of the first field's value, enough to tell whether the
                      // price changes.
                      prices.push_back(nlohmann::json::parse(payload)["items"][0]["fields"][0][1]);
                      cv.notify_all();
                  });
    ASSERT_EQ(alice.Connack(), 0);
    ASSERT_EQ(alice.Subscribe("\\RealTime\\HKFEFeed\\MHIF5"), 0);
    ASSERT_TRUE(WaitFor(mutex, cv, [&] { return prices.size() >= 20; }));
    feed.Stop();
    std::filesystem::remove(file);
    // The feed has stopped, but the subscriber is still there and its callback may yet add a
    // price, so the lock is still needed.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_GT(std::set<std::string>(prices.begin(), prices.end()).size(), 1u);  // it moves
}

// A held contract is published at its price from the feed's next turn on, and no other price of
// it once the hold has returned; let go, it moves again from there.
TEST(PriceFeed, AHeldContractKeepsItsPriceUntilLetGo) {
    const BrokerInfo broker = SharedBroker();
    const auto file =
        std::filesystem::temp_directory_path() / ("feed-held-" + std::to_string(::getpid()));
    // Two contracts, so that the hold has to pick one by name while the other stays in the feed.
    std::ofstream(file) << "\\RealTime\\HKFEFeed\\MHIF5 7000\n\\RealTime\\HKFEFeed\\HSIF5 25000\n";
    PriceFeedOptions options;
    options.contractsFile = file.string();
    options.rate = 200;
    options.broker = broker.address;
    options.user = "gwsim";
    options.passwordFile = (broker.dir / "password.gwsim").string();
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<double> mhi;  // MHIF5's prices as published
    PriceFeed feed;
    // Set before Start, so prices are recorded from the first one on. The callback gets the full
    // topic, hence the test on its ending.
    feed.onPrice = [&](const std::string& topic, double last) {
        if (!topic.ends_with("MHIF5")) return;
        std::lock_guard<std::mutex> lock(mutex);
        mhi.push_back(last);
        cv.notify_all();
    };
    std::string error;
    ASSERT_TRUE(feed.Start(options, &error)) << error;
    // A name the feed does not have is refused.
    EXPECT_FALSE(feed.Hold("NOPE", 1));
    ASSERT_TRUE(feed.Hold("MHIF5", 7123));
    // Counted after Hold has returned, so this index divides the list: earlier entries may be any
    // price, while those from here on must be 7123 until the contract is let go.
    std::size_t held = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = mhi.size();
    }
    ASSERT_TRUE(WaitFor(mutex, cv, [&] { return mhi.size() >= held + 5; }));
    ASSERT_TRUE(feed.Hold("MHIF5", std::nullopt));
    // The list has at least five entries by now, so back() is valid. Waiting for another price
    // also makes sure the search below finds one.
    ASSERT_TRUE(WaitFor(mutex, cv, [&] { return mhi.back() != 7123; }));
    feed.Stop();
    std::filesystem::remove(file);
    std::lock_guard<std::mutex> lock(mutex);
    // Finds the first price after the mark that is not the held one. With held at 12, entries 12
    // to 16 must all be 7123, so the first other price may stand at 17 at the earliest. The exact
    // comparison works because 7123 is a whole number.
    const auto moved = std::find_if(mhi.begin() + static_cast<std::ptrdiff_t>(held), mhi.end(),
                                    [](double last) { return last != 7123; });
    EXPECT_GE(moved - mhi.begin(), static_cast<std::ptrdiff_t>(held + 5));
}

}  // namespace
