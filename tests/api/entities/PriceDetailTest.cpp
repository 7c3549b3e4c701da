// Merging price updates into the stored record, and the snapshots the GUI
// reads.

#include <gtest/gtest.h>

#include "api/entities/MarketDataPriceDetailImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using frontend::MarketDataPriceDetailImpl;
using frontend::MergePriceFields;
using Fields = std::vector<frontend::PriceField>;

// Merges feed fields, given as pairs of field name and text, into a MarketDataPrice record and
// checks both the record and the detail object that reads it. Merging works on the record in
// place, so repeated calls build up state: a field left out keeps its value, an unreadable one is
// cleared, and the change is derived from the last price and the reference price. This helper
// copies the record before wrapping it, so a detail object shows the record as it was at that
// moment, whatever is merged afterwards.
qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> Snapshot(const entity::MarketDataPrice& record) {
    return MarketDataPriceDetailImpl::Create(std::make_shared<entity::MarketDataPrice>(record));
}

TEST(PriceMergeTest, EveryFeedFieldLandsInItsGetter) {
    entity::MarketDataPrice record;
    record.code = L"HSIZ4";
    // Set directly and expected back as 17 at the end, so merging must not count updates itself.
    record.updateCount = 17;
    // F018 to F022 fill the five bid prices and F023 to F027 the ask prices; F028 to F032 and F033
    // to F037 fill the matching quantities. The unknown name F999 must be skipped without
    // disturbing the others.
    MergePriceFields(record,
                     {{"F004", "4"},     {"F005", "5"},    {"F012", "100.5"},  {"F013", "110"},
                      {"F041", "95.25"}, {"F017", "9000"}, {"F011", "105"},    {"F016", "321"},
                      {"F018", "104"},   {"F019", "103"},  {"F020", "102"},    {"F021", "101"},
                      {"F022", "100"},   {"F023", "106"},  {"F024", "107"},    {"F025", "108"},
                      {"F026", "109"},   {"F027", "110"},  {"F028", "1"},      {"F029", "2"},
                      {"F030", "3"},     {"F031", "4"},    {"F032", "5"},      {"F033", "6"},
                      {"F034", "7"},     {"F035", "8"},    {"F036", "9"},      {"F037", "10"},
                      {"F047", "0.5"},   {"F002", "2"},    {"F040", "text"},   {"F000", "開市"},
                      {"F201", "x"},     {"F003", "100"},  {"F999", "ignored"}});
    auto detail = Snapshot(record);
    EXPECT_TRUE(Holds(detail->getF004(), 4));
    EXPECT_TRUE(Holds(detail->getF005(), 5));
    EXPECT_TRUE(Holds(detail->getOpenPrice(), 100.5));
    EXPECT_TRUE(Holds(detail->getHighPrice(), 110.0));
    EXPECT_TRUE(Holds(detail->getLowPrice(), 95.25));
    EXPECT_TRUE(Holds(detail->getTurnover(), 9000));
    EXPECT_TRUE(Holds(detail->getLastPrice(), 105.0));
    EXPECT_TRUE(Holds(detail->getVolume(), 321));
    // The best bid repeats bid level 0 (F018) and the best ask repeats ask level 0 (F023); neither
    // has a field of its own.
    EXPECT_TRUE(Holds(detail->getBestBid(), 104.0));
    EXPECT_TRUE(Holds(detail->getBestAsk(), 106.0));
    // A numeric F018 or F023 makes the flag a present false; without such a field it would stay
    // absent.
    EXPECT_TRUE(Holds(detail->getBidIsAo(), false));
    EXPECT_TRUE(Holds(detail->getAskIsAo(), false));
    const double bids[] = {104, 103, 102, 101, 100};
    const double asks[] = {106, 107, 108, 109, 110};
    // Levels count from 0. Level 2, for example, expects bid 102 and ask 108 with quantities 3 and
    // 8, taken from F020, F025, F030 and F035.
    for (std::uint32_t level = 0; level < 5; ++level) {
        EXPECT_TRUE(Holds(detail->getBidPrice(level), bids[level])) << level;
        EXPECT_TRUE(Holds(detail->getAskPrice(level), asks[level])) << level;
        EXPECT_TRUE(Holds(detail->getBidQuantity(level), static_cast<std::int32_t>(level + 1)))
            << level;
        EXPECT_TRUE(Holds(detail->getAskQuantity(level), static_cast<std::int32_t>(level + 6)))
            << level;
    }
    // Only levels 0 to 4 exist, and level 5 gives an absent value instead of reading past the
    // arrays.
    EXPECT_TRUE(Absent(detail->getBidPrice(5)));
    EXPECT_TRUE(Absent(detail->getAskQuantity(5)));
    EXPECT_TRUE(Holds(detail->getF047(), 0.5));
    EXPECT_TRUE(Holds(detail->getF002(), 2));
    EXPECT_EQ(TextOf(detail->getF040Text()), L"text");
    EXPECT_EQ(TextOf(detail->getF000Text()), L"開市");
    EXPECT_EQ(TextOf(detail->getF201Text()), L"x");
    EXPECT_TRUE(Holds(detail->getPreviousClose(), 100.0));
    // 105 less 100. F011 stands before F003 in the list above, so the change must come out even
    // when the last price is handled first.
    EXPECT_TRUE(Holds(detail->getChange(), 5.0));
    EXPECT_EQ(TextOf(detail->getCode()), L"HSIZ4");
    EXPECT_EQ(detail->getUpdateCount(), 17u);
}

TEST(PriceMergeTest, AuctionMarkersAndBadNumbers) {
    // The expected members describe the record after both merges, and nullopt means that the field
    // must be absent.
    struct Case {
        const char* name;
        Fields first;
        Fields second;
        std::optional<double> bestBid;
        std::optional<double> bidLevel1;
        std::optional<bool> bidIsAo;
        std::optional<double> lastPrice;
    };
    // "AO" sets the flag and leaves the price alone, so 99 survives. Anything else in F018 is
    // treated as a price: 98 replaces it and clears the flag, while "ao" cannot be read and so
    // empties the price as well. Cases without F018 must leave the flag absent, not false.
    const Case cases[] = {
        {"AO keeps the price", {{"F018", "99"}}, {{"F018", "AO"}}, 99.0, 99.0, true, std::nullopt},
        {"a price after AO clears the flag",
         {{"F018", "AO"}},
         {{"F018", "98"}},
         98.0,
         98.0,
         false,
         std::nullopt},
        {"lower-case ao is a (bad) price",
         {{"F018", "99"}},
         {{"F018", "ao"}},
         std::nullopt,
         std::nullopt,
         false,
         std::nullopt},
        {"trailing characters make a float absent",
         {{"F011", "100"}},
         {{"F011", "100x"}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"an empty text makes it absent",
         {{"F011", "100"}},
         {{"F011", ""}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"a field left out keeps its value",
         {{"F011", "100"}},
         {{"F012", "1"}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entity::MarketDataPrice record;
        MergePriceFields(record, c.first);
        // The second merge goes into the same record, because the cases are about what an update
        // does to values already there.
        MergePriceFields(record, c.second);
        EXPECT_EQ(record.bestBid, c.bestBid);
        // One field feeds both the best bid and bid level 1, so the two must stay equal after
        // every update.
        EXPECT_EQ(record.bidPrices[0], c.bidLevel1);
        EXPECT_EQ(record.bidIsAo, c.bidIsAo);
        EXPECT_EQ(record.lastPrice, c.lastPrice);
    }
}

// A price or quantity field counts only as a plain finite decimal within its field's range:
// anything else leaves the field absent, as an unreadable value does.
TEST(PriceMergeTest, OnlyPlainDecimalsWithinRangeAreNumbers) {
    struct Case {
        const char* text;
        std::optional<double> price;       // as a price (last, level-1 bid, reference price)
        std::optional<std::int32_t> lots;  // as a volume or a depth quantity
    };
    // Prices allow fractions, lots must be whole and fit 32 bits: 2147483647 passes as both,
    // 2147483648 only as a price. Negative whole lots such as -3 are accepted. Common C parsers
    // would take "nan", "0x1A", "1e308" or a leading space, so these cases guard against swapping
    // one in without further checks.
    const Case cases[] = {
        {"25990", 25990.0, 25990},
        {"-12.5", -12.5, std::nullopt},
        {"0.25", 0.25, std::nullopt},
        {"-3", -3.0, -3},
        {"2147483647", 2147483647.0, 2147483647},
        {"nan", std::nullopt, std::nullopt},
        {"NaN", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"-infinity", std::nullopt, std::nullopt},
        {"1e308", std::nullopt, std::nullopt},
        {"1E3", std::nullopt, std::nullopt},
        {"0x1A", std::nullopt, std::nullopt},
        {"25990abc", std::nullopt, std::nullopt},
        {" 25990 ", std::nullopt, std::nullopt},
        {" 25990", std::nullopt, std::nullopt},
        {"25990 ", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
        {"2147483648", 2147483648.0, std::nullopt},
        {"99999999999999999999", 99999999999999999999.0, std::nullopt},
        {"-2147483649", -2147483649.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each field holds a value first, so that "absent" means the bad text cleared it.
        entity::MarketDataPrice record;
        MergePriceFields(record, {{"F011", "1"}, {"F018", "1"}, {"F016", "1"}, {"F028", "1"}});
        // One text goes to two price fields and two lot fields at once, which shows that the range
        // depends on the field and not on the text.
        MergePriceFields(record,
                         {{"F011", c.text}, {"F018", c.text}, {"F016", c.text}, {"F028", c.text}});
        EXPECT_EQ(record.lastPrice, c.price);
        EXPECT_EQ(record.bidPrices[0], c.price);
        EXPECT_EQ(record.bestBid, c.price);
        EXPECT_EQ(record.volume, c.lots);
        EXPECT_EQ(record.bidQuantities[0], c.lots);
        entity::MarketDataPrice fresh;
        // The reference price cannot be filled first like the others, since a known one is no
        // longer replaced. Here absent means that the bad text never set it.
        MergePriceFields(fresh, {{"F003", c.text}});
        EXPECT_EQ(fresh.previousClose, c.price);
    }
}

TEST(PriceMergeTest, ReferencePriceChangeAndF040) {
    entity::MarketDataPrice record;
    MergePriceFields(record, {{"F011", "105"}});
    EXPECT_FALSE(record.change);  // no reference price yet
    // Only the reference price arrives in this call, so the change must be computed from the
    // stored last price: 105 less 100 is 5.
    MergePriceFields(record, {{"F003", "100"}, {"F040", "-"}});
    EXPECT_EQ(record.previousClose, 100.0);
    EXPECT_EQ(record.change, 5.0);
    // A single "-" is stored as "0", while the "--" below is kept as it is, so the match is on the
    // whole text.
    EXPECT_EQ(record.f040Text, L"0");
    // Later "F003" values are ignored once the reference price is known.
    MergePriceFields(record, {{"F003", "90"}, {"F011", "110"}, {"F040", "--"}});
    EXPECT_EQ(record.previousClose, 100.0);
    // 110 less the kept 100. Had the 90 been taken over, the change would be 20.
    EXPECT_EQ(record.change, 10.0);
    EXPECT_EQ(record.f040Text, L"--");
    // A last price that turns absent leaves the change as computed before.
    MergePriceFields(record, {{"F011", ""}});
    EXPECT_EQ(record.change, 10.0);

    // A reference price from the contract record (set when the record is made) wins over "F003".
    entity::MarketDataPrice fromContract;
    fromContract.previousClose = 200.0;
    MergePriceFields(fromContract, {{"F003", "1"}});
    EXPECT_EQ(fromContract.previousClose, 200.0);
}

TEST(PriceDetailTest, SnapshotKeepsItsValuesAfterLaterUpdates) {
    entity::MarketDataPrice record;
    MergePriceFields(record, {{"F011", "100"}});
    // Taken between the two merges. Without the copy made by Snapshot both objects would read 101.
    auto before = Snapshot(record);
    MergePriceFields(record, {{"F011", "101"}});
    auto after = Snapshot(record);
    EXPECT_TRUE(Holds(before->getLastPrice(), 100.0));
    EXPECT_TRUE(Holds(after->getLastPrice(), 101.0));
    // A new record is all absent but for what is set at creation.
    auto empty = MarketDataPriceDetailImpl::Create(nullptr);
    EXPECT_TRUE(Absent(empty->getLastPrice()));
    EXPECT_EQ(TextOf(empty->getCode()), L"");
}

}  // namespace
}  // namespace dorvane::vexa::test
