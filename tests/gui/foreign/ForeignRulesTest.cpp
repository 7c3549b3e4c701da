// The foreign pages' rules without a window: the futures page, the options page and its chain,
// the position sub-pages and their container, the done-order detail.
#include <gtest/gtest.h>

#include <memory>

#include "Fakes.h"
#include "ForeignFakes.h"
#include "InfoTestSupport.h"
#include "gui/foreign/ForeignFuturesRules.h"
#include "gui/foreign/ForeignOptionsRules.h"
#include "gui/foreign/ForeignPositionRules.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {
namespace {

using vexa_test::FakeBridge;
using vexa_test::FakeForeignSource;
using vexa_test::FakePrice;
using vexa_test::FakeUpdate;
using vexa_test::Futures;
using vexa_test::Option;

// The tests give each later quote of the same code a higher version than the one before.
std::shared_ptr<FakePrice> Quote(const std::wstring& code, std::uint64_t version = 1) {
    auto price = std::make_shared<FakePrice>();
    price->code = code;
    price->version = version;
    return price;
}

// ---- the futures page

struct FuturesFixture : ::testing::Test {
    FakeForeignSource source;
    FakeBridge bridge;
    ContractListSet lists;
    // Declared after the source, the bridge and the lists it is built on, so it is destroyed
    // before them. The order matters because the page's destruction still sends an unsubscribe to
    // the source.
    std::unique_ptr<ForeignFuturesRules> rules;
    int resets = 0;
    std::vector<int> changed;

    void SetUp() override {
        // The position in this list is the number OnExchangeChosen takes: 0 is CME and 1 is LME.
        source.futuresExchanges = {L"CME", L"LME"};
        source.AddContract(Futures(L"CME", L"ESH27"));
        source.AddContract(Futures(L"CME", L"NQH27", L"NQ"));
        source.AddContract(Futures(L"LME", L"LMECA3M", L"_MCU"));
        // With these values the CME contracts are subscribed when listed, while those of LME are
        // listed only.
        source.exchangeValues = {{L"CME", 1}, {L"LME", 0}};
        rules = std::make_unique<ForeignFuturesRules>(source, bridge, lists);
        rules->onRowsReset = [this] { ++resets; };
        rules->onRowChanged = [this](int row) { changed.push_back(row); };
        rules->Create();
    }
};

TEST_F(FuturesFixture, LoadsOnlyWhilePricesAreOnAndTheSwitchFollows) {
    struct Step {
        const char* action;
        bool on;
        std::size_t rows;
        int switchText;
    };
    // Choosing an exchange, the default market or a list leaves the prices as they were. Only the
    // switch turns them on or off, and its text id goes with the state: 5705 while off, 5706 while
    // on.
    const Step steps[] = {
        {"exchange", false, 0, 5705}, {"default", false, 0, 5705}, {"list", false, 0, 5705},
        {"switch", true, 2, 5706},    {"exchange", true, 1, 5706}, {"switch", false, 1, 5705},
        {"switch", true, 2, 5706},    {"switch", false, 0, 5705},
    };
    for (const Step& step : steps) {
        const std::string a = step.action;
        if (a == "exchange") rules->OnExchangeChosen(1);
        // With the prices on, the same exchange is chosen a second time; a repeated choice must
        // not turn them off.
        if (a == "exchange" && rules->PricesOn()) rules->OnExchangeChosen(1);
        if (a == "default") rules->OnDefaultMarket();
        if (a == "list") rules->OnListChosen(2);
        if (a == "switch") {
            // If the page stands on LME, CME is chosen before the switch is pressed, so the prices
            // start on a market that is subscribed.
            if (step.on && rules->SelectedExchange() == 1) rules->OnExchangeChosen(0);
            rules->OnPriceSwitch();
        }
        SCOPED_TRACE(a);
        EXPECT_EQ(rules->PricesOn(), step.on);
        EXPECT_EQ(rules->SwitchTextId(), step.switchText);
    }
}

TEST_F(FuturesFixture, OneCallPerListAndZeroValueMarketsAreListedUnsubscribed) {
    // No exchange was chosen before, so switching on loads the default market, which the caption
    // names as CME, the first exchange of the source.
    rules->OnPriceSwitch();
    EXPECT_EQ(rules->Caption(), L"Default Market - CME");
    EXPECT_EQ(source.calls, (std::vector<std::wstring>{L"subscribe FFM ESH27 NQH27"}));
    // LME's value is 0: listed, not subscribed, rows still answer clicks.
    rules->OnExchangeChosen(1);
    ASSERT_EQ(rules->Rows().size(), 1u);
    // Moving to LME releases the two CME codes. This being the last line of the log also shows
    // that no subscribe for LME followed it.
    EXPECT_EQ(source.calls.back(), L"unsubscribe FFM 2");
    EXPECT_TRUE(source.held.empty());
    // One click sends two notices in a fixed order: first the contract's code, then the choice.
    rules->OnCellSelected(0);
    ASSERT_EQ(bridge.notices.size(), 2u);
    EXPECT_EQ(bridge.notices[0].text, L"LMECA3M");
    EXPECT_EQ(bridge.notices[1].choice, 18);
    // Switching off with nothing subscribed keeps the rows.
    rules->OnPriceSwitch();
    EXPECT_EQ(rules->Rows().size(), 1u);
}

TEST_F(FuturesFixture, WatchListRowsOfQuotedMarketsOnly) {
    // Lists are numbered from 1 here but chosen from 0 below, so list 2 is the one OnListChosen(1)
    // loads and the caption calls "User Defined 2".
    ContractList* list = lists.getList(2);
    // An entry is exchange, slash, code. The one without a slash and the one with an unknown code
    // give no row, so four entries become two rows.
    for (const wchar_t* entry : {L"CME/ESH27", L"LME/LMECA3M", L"NOSLASH", L"CME/UNKNOWN"})
        list->push_back(entry);
    // The prices go on first, because a list chosen while they are off loads no rows.
    rules->OnPriceSwitch();
    rules->OnListChosen(1);
    EXPECT_EQ(rules->Caption(), L"User Defined 2");
    ASSERT_EQ(rules->Rows().size(), 2u);
    EXPECT_EQ(rules->Rows()[1][0], L"LME");
    // LMECA3M has a row but is left out of the call, since the value of its exchange is 0.
    EXPECT_EQ(source.calls.back(), L"subscribe FFM ESH27");
    std::wstring code;
    EXPECT_TRUE(rules->ContractToOpen(0, code));
    EXPECT_FALSE(rules->ContractToOpen(1, code));  // LME: no quotes, no clicks
    // List 6 cannot be read: the caption over an empty list.
    rules->OnListChosen(5);
    EXPECT_EQ(rules->Caption(), L"User Defined 6");
    EXPECT_TRUE(rules->Rows().empty());
    // The editor's OK names the list; the rows stay.
    rules->OnUserListEdited(true);
    EXPECT_EQ(rules->Caption(), L"Default 6");
}

TEST_F(FuturesFixture, QuoteTexts) {
    rules->OnPriceSwitch();
    struct Case {
        std::optional<double> last;
        const wchar_t* time;
        const wchar_t* lastText;
        const wchar_t* timeText;
    };
    // The time cell takes hour and minute from the quote's text and pads both to two digits, so
    // 9:7:0 reads 09:07. Text without a readable time gives 00:00. A last price of 0 is shown as
    // "0", whereas a missing one leaves the cell empty.
    const Case cases[] = {
        {12.5, L"2024-3-5 9:7:0", L"12.5", L"09:07"},
        {12.0, L"2024-3-5 23:59:1", L"12", L"23:59"},
        {0.0, L"junk", L"0", L"00:00"},
        {std::nullopt, L"2024-3-5", L"", L"00:00"},
    };
    std::uint64_t version = 1;
    for (const Case& c : cases) {
        FakeUpdate update;
        // The version is raised before use, so the four quotes carry 2, 3, 4 and 5 and each is
        // newer than the one before.
        auto price = Quote(L"ESH27", ++version);
        price->last = c.last;
        price->f201 = c.time;
        // This name competes with the one the contract brought and must lose; see the check of
        // column 2 below.
        price->f000 = L"from quote";
        price->f004 = 2027;
        price->f005 = 3;
        price->turnover = 42;
        update.prices[L"ESH27"] = price;
        rules->OnPriceUpdate(update);
        // ESH27 was the first contract added to CME, which makes it row 0.
        const auto& row = rules->Rows()[0];
        EXPECT_EQ(row[5], c.lastText);
        EXPECT_EQ(row[12], c.timeText);
        EXPECT_EQ(row[3], L"3");
        EXPECT_EQ(row[4], L"2027");
        EXPECT_EQ(row[13], L"42");
        // The name came with the contract and is never replaced.
        EXPECT_EQ(row[2], L"ES name");
    }
    // Four updates give four reports of row 0, one for each; NQH27 in row 1 had no quote and is
    // not reported.
    EXPECT_EQ(changed, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(FuturesFixture, NameFilledOnceAndHiddenPageBuffers) {
    // The flag is cleared in both copies that AddContract made, so the row starts without a name
    // whichever of them the page reads.
    source.contracts[L"ESH27"].hasCommodity = false;
    source.futuresByExchange[L"CME"][0].hasCommodity = false;
    rules->OnPriceSwitch();
    // While the page is hidden an update is held back: the name cell stays empty after the quote
    // and is filled by SetShown(true), with no further quote needed.
    rules->SetShown(false);
    FakeUpdate update;
    auto price = Quote(L"ESH27", 5);
    price->f000 = L"E-mini";
    update.prices[L"ESH27"] = price;
    rules->OnPriceUpdate(update);
    EXPECT_TRUE(rules->Rows()[0][2].empty());
    rules->SetShown(true);
    EXPECT_EQ(rules->Rows()[0][2], L"E-mini");
    // A newer quote with a different name. The cell already holds "E-mini", so the first name
    // stays.
    price = Quote(L"ESH27", 6);
    price->f000 = L"other";
    update.prices[L"ESH27"] = price;
    rules->OnPriceUpdate(update);
    EXPECT_EQ(rules->Rows()[0][2], L"E-mini");
}

TEST_F(FuturesFixture, SmallFontForListedProducts) {
    // The font goes by the row's commodity, so the rows have to be loaded before asking. CME gives
    // two rows, ES and NQ, and an index beyond them answers false.
    rules->OnPriceSwitch();
    EXPECT_FALSE(rules->RowUsesSmallFont(0));  // ES
    EXPECT_TRUE(rules->RowUsesSmallFont(1));   // NQ
    EXPECT_FALSE(rules->RowUsesSmallFont(7));  // no row: not cached, asked again
}

TEST_F(FuturesFixture, DestroyingThePageReleasesItsGroup) {
    rules->OnPriceSwitch();
    // Destroys the page while the fixture's source still lives. The release counts two codes,
    // ESH27 and NQH27, the whole group that switching on had subscribed.
    rules.reset();
    EXPECT_EQ(source.calls.back(), L"unsubscribe FFM 2");
}

TEST(ForeignCalendar, AddressIsHttpsOnAPlainHost) {
    // A host name is taken with or without a port. A host that is empty, holds a path or a blank,
    // or begins with a hyphen gives an empty address instead of a partly repaired one.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"md.example.com", L"https://md.example.com/FF/FFCalendar.asp"},
        {L"md.example.com:8443", L"https://md.example.com:8443/FF/FFCalendar.asp"},
        {L"", L""},
        {L"evil.com/x?", L""},
        {L"a b", L""},
        {L"-x", L""},
    };
    for (const auto& [host, address] : cases)
        EXPECT_EQ(ForeignFuturesRules::CalendarAddress(host), address) << host;
}

// ---- the options page and its chain

TEST(ForeignChain, Windows) {
    struct Case {
        int count, chosen, first, last;
    };
    // The last index is one past the end. Strike 20 of 40 gives 11 to 29: nine strikes before it
    // and nine from it on, eighteen rows. Near the ends the window stays inside the list: 3 gives
    // 0 to 18 and 35 gives 22 to 40. Strike 32 gives 23 to 40, which is only seventeen rows. A
    // list of ten is shown whole whichever strike is chosen.
    const Case cases[] = {{40, 20, 11, 29}, {40, 3, 0, 18}, {40, 35, 22, 40}, {40, 32, 23, 40},
                          {40, 31, 22, 40}, {10, 0, 0, 10}, {10, 9, 0, 10},   {10, 5, 0, 10}};
    for (const Case& c : cases) {
        const auto [first, last] = ForeignChainWindow(c.count, c.chosen);
        EXPECT_EQ(first, c.first) << c.count << " " << c.chosen;
        EXPECT_EQ(last, c.last) << c.count << " " << c.chosen;
    }
}

struct OptionsFixture : ::testing::Test {
    FakeForeignSource source;
    FakeBridge bridge;
    std::unique_ptr<ForeignOptionsRules> rules;

    void SetUp() override {
        source.optionExchanges = {L"CME"};
        // Codes and names are matched by position. Two codes share the name "Crude", so three
        // series give only two entries in the list, sorted by name.
        source.seriesCodes = {L"LO", L"LX", L"ZZ"};
        source.seriesNames = {L"Crude", L"Crude", L"Alpha"};
        // Years are listed by their last two digits, so 2026 and 2126 fall together as "26". The
        // values are out of order here, as the months are, to show that the page sorts them and
        // drops repeats.
        source.years = {2026, 2025, 2126};
        source.months = {12, 3, 3, 6};
        source.tradingDates = {{2027, 3, 19}};
        source.interestRate = 0.02;
        auto underlying = Futures(L"CME", L"CLH27", L"CL", 2027, 3);
        auto day = Futures(L"CME", L"CLH2715/03", L"CL", 2027, 3);
        // The day contract stands first, so simply taking the first contract would give the wrong
        // underlying.
        source.underlyings = {day, underlying};
        // Forty strikes from 2000 to 3950 in steps of 50, each as a call followed by its put. The
        // call of strike index i is therefore at 2 * i in the options and the put at 2 * i + 1,
        // which later tests use to pick out one contract.
        for (int i = 0; i < 40; ++i) {
            const double strike = 2000 + 50 * i;
            const std::wstring text = std::to_wstring(static_cast<int>(strike));
            source.options.push_back(Option(L"C" + text, L'C', strike, text));
            source.options.push_back(Option(L"P" + text, L'P', strike, text));
        }
        // The reference for the preselected strike is read from the first option: 3000 is 2000 +
        // 50 * 20, hence index 20.
        source.options[0].optionReference = 3000;  // strike index 20
        // The 7 becomes the end of this page's quote keys, FFP:7 for the underlying and FFO:7 for
        // the options.
        rules = std::make_unique<ForeignOptionsRules>(source, bridge, 7);
        rules->Create();
    }
};

TEST_F(OptionsFixture, SelectionChain) {
    EXPECT_EQ(rules->SeriesNames(), (std::vector<std::wstring>{L"Alpha", L"Crude"}));
    EXPECT_EQ(rules->YearTexts(), (std::vector<std::wstring>{L"25", L"26"}));
    EXPECT_EQ(rules->MonthTexts(), (std::vector<std::wstring>{L"3", L"6", L"12"}));
    EXPECT_EQ(rules->SelectedMonth(), 0);
    ASSERT_TRUE(rules->Underlying());
    EXPECT_EQ(*rules->Underlying()->code, L"CLH27");  // the day contract is skipped
    // The eighty contracts pair up by strike into forty rows. This is the chain selected but not
    // yet shown; OnShow takes the window from it.
    EXPECT_EQ(rules->PendingChain().size(), 40u);
    EXPECT_EQ(rules->SelectedStrike(), 20);
    EXPECT_EQ(rules->StrikeTexts()[20], L"3000");
}

// The series list is in alphabetical order with letter case ignored, as a sorted list box
// keeps it: "E-mini" and "E-Mini" names stand together, not split by the capitals.
TEST_F(OptionsFixture, SeriesAreListedAlphabeticallyIgnoringCase) {
    // By plain character codes the order would be E-Mini Silver, E-micro Gold, E-mini Gold, Zinc,
    // crude, because capitals come before small letters. Here "crude" has to come first and the
    // two mini names have to be neighbours.
    source.seriesCodes = {L"A", L"B", L"C", L"D", L"E"};
    source.seriesNames = {L"E-mini Gold", L"crude", L"E-Mini Silver", L"Zinc", L"E-micro Gold"};
    // Choosing the exchange again makes the page read the series anew; Create had already read the
    // fixture's names.
    rules->OnExchangeChosen(0);
    EXPECT_EQ(rules->SeriesNames(),
              (std::vector<std::wstring>{L"crude", L"E-micro Gold", L"E-mini Gold",
                                         L"E-Mini Silver", L"Zinc"}));
}

TEST_F(OptionsFixture, PreselectedStrike) {
    struct Case {
        std::vector<double> strikes;
        std::optional<std::int32_t> reference;
        int chosen;
    };
    // The nearest strike wins: 2510 is 10 from 2500 and 40 from 2550. When the nearest is the
    // first strike, the choice goes to the middle as it does without a reference: index 2 for five
    // strikes and also for four.
    const Case cases[] = {
        {{2400, 2450, 2500, 2550, 2600}, 2510, 2},  // 2500
        {{2400, 2450, 2500, 2550, 2600}, 2475, 1},  // a tie: the lower strike, 2450
        {{2400, 2450, 2500, 2550, 2600}, 2300, 2},  // nearest the first: the middle
        {{1, 2, 3, 4}, std::nullopt, 2},            // no reference: the third of four
    };
    for (const Case& c : cases) {
        source.options.clear();
        for (double strike : c.strikes) {
            const std::wstring text = std::to_wstring(static_cast<int>(strike));
            // Calls alone are enough, since a strike gets its row even when one half is missing.
            source.options.push_back(Option(L"C" + text, L'C', strike, text));
        }
        source.options[0].optionReference = c.reference;
        // The month is chosen again so that the page fetches this case's options and works out the
        // preselection from them.
        rules->OnMonthChosen(0);
        EXPECT_EQ(rules->SelectedStrike(), c.chosen) << c.strikes.size();
    }
}

TEST_F(OptionsFixture, ShowWindowsIdsAndGroups) {
    const std::pair<int, std::pair<int, int>> cases[] = {
        {20, {11, 29}}, {3, {0, 18}}, {35, {22, 40}}, {32, {23, 40}}, {31, {22, 40}}};
    for (const auto& [chosen, window] : cases) {
        rules->OnStrikeChosen(chosen);
        rules->OnShow();
        const int rows = window.second - window.first;
        ASSERT_EQ(static_cast<int>(rules->Grid().size()), rows) << chosen;
        // For strike 20 the window begins at index 11, so the first row is 2000 + 50 * 11 = 2550.
        EXPECT_EQ(rules->ChainRows().front().strike, 2000 + 50 * window.first);
        // Each row brings a call code and a put code: eighteen rows give 36 codes, and the
        // seventeen rows of strike 32 give 34.
        EXPECT_EQ(rules->OptionCodes().size(), static_cast<std::size_t>(2 * rows));
    }
    EXPECT_EQ(rules->UnderlyingKey(), L"FFP:7");
    EXPECT_EQ(rules->OptionKey(), L"FFO:7");
    // The page has been shown five times by now, and its underlying group still holds just the one
    // code.
    EXPECT_EQ(source.held[L"FFP:7"], (std::vector<std::wstring>{L"CLH27"}));
    // Clear releases both groups and empties the header.
    rules->OnClear();
    EXPECT_TRUE(rules->Grid().empty());
    EXPECT_TRUE(source.held.empty());
}

TEST_F(OptionsFixture, ShortChainShowsAll) {
    // Keeps the first twenty contracts, which are ten strikes with both halves. The last of them
    // is chosen, and the window still takes in all ten.
    source.options.resize(20);
    rules->OnMonthChosen(0);
    rules->OnStrikeChosen(9);
    rules->OnShow();
    EXPECT_EQ(rules->Grid().size(), 10u);
}

TEST_F(OptionsFixture, QuoteCellsIdsAndEmptyRule) {
    rules->OnStrikeChosen(20);
    rules->OnShow();  // rows 11..28: row 5 is strike 2800, ids 11 (call) and 12 (put)
    FakeUpdate update;
    auto put = Quote(L"P2800", 2);
    // The two sides differ on purpose in one value. The bid has quantity 0 and price 0, so both
    // cells are blank; the ask has quantity 0 but price 1.5, so its quantity is written as "0".
    put->bidQuantities[0] = 0;
    put->bidPrices[0] = 0.0;
    put->askQuantities[0] = 0;
    put->askPrices[0] = 1.5;
    put->last = 1.25;
    put->turnover = 9;
    update.prices[L"P2800"] = put;
    rules->OnPriceUpdate(update);
    // Strike 2800 is index 16 of the list and the window begins at 11, hence row 5. Column 6 is
    // the strike, with the call's cells to its left and the put's from column 7 on.
    const auto& row = rules->Grid()[5];
    EXPECT_EQ(row[7], L"");  // BQ 0 and Bid 0: both empty
    EXPECT_EQ(row[8], L"");
    EXPECT_EQ(row[9], L"1.5");
    EXPECT_EQ(row[10], L"0");
    EXPECT_EQ(row[11], L"1.25");
    EXPECT_EQ(row[12], L"9");
    EXPECT_TRUE(row[2].empty());  // the call's half untouched
}

TEST_F(OptionsFixture, StrikeScaleAndMidpointRecompute) {
    vexa_test::TestClock clock;
    // Fixes the local date before the trading date of 19 March 2027, so the computed cells do not
    // depend on the day the test is run.
    clock.SetLocal(2026, 12, 14);
    // A strike decimal of -2 means the strikes are divided by 100. It is set before the month is
    // chosen, because that is when the page reads the contracts again.
    for (auto& o : source.options) o.strikeScale = -2;
    rules->OnMonthChosen(0);
    rules->OnStrikeChosen(20);
    rules->OnShow();
    EXPECT_EQ(rules->StrikeDivisor(), 100);
    rules->OnViewChosen(1);
    FakeUpdate update;
    auto call = Quote(L"C3000", 2);
    call->bidPrices[0] = 2.0;
    call->askPrices[0] = 2.2;
    update.prices[L"C3000"] = call;
    rules->OnPriceUpdate(update);
    // No underlying price yet: no volatility, the cells keep their (empty) text.
    EXPECT_EQ(rules->Grid()[9][1], L"");
    auto header = Quote(L"CLH27", 2);
    header->bid = 29.5;
    header->ask = 30.5;
    // Only the underlying is in this update. Its price, the midpoint (29.5 + 30.5) / 2 = 30, must
    // lead to the option cells being computed with the call quote that came earlier.
    update.prices = {{L"CLH27", header}};
    rules->OnPriceUpdate(update);
    EXPECT_EQ(rules->Header()[0], L"CLH27");
    // Underlying 30.0, strike 3000 / 100 = 30: priced at the money.
    EXPECT_DOUBLE_EQ(rules->PriceRule().Strike(), 30.0);
    EXPECT_FALSE(rules->Grid()[9][1].empty());
    EXPECT_FALSE(rules->Grid()[9][0].empty());
}

// Every strike shown is the strike the chain prices with: a commodity whose reference data gives
// a strike decimal of -1 lists the gateway's 3000 as 300, in the Ex Price list and in the chain,
// and prices 300.
TEST_F(OptionsFixture, ShownStrikesAreThoseThePricingUses) {
    vexa_test::TestClock clock;
    clock.SetLocal(2026, 12, 14);
    // With a decimal of -1 the divisor is 10, so the list reads 2000 / 10 = 200, then 2050 / 10 =
    // 205, and 3000 / 10 = 300 at index 20.
    for (auto& o : source.options) o.strikeScale = -1;
    rules->OnMonthChosen(0);
    ASSERT_EQ(rules->StrikeTexts().size(), 40u);
    EXPECT_EQ(rules->StrikeTexts()[0], L"200");
    EXPECT_EQ(rules->StrikeTexts()[1], L"205");
    EXPECT_EQ(rules->StrikeTexts()[20], L"300");
    rules->OnStrikeChosen(20);
    rules->OnShow();
    ASSERT_EQ(rules->StrikeDivisor(), 10);
    int row = -1;
    // The row is found by the call's contract code, not by its strike, because the strike shown is
    // what is being checked. A row may have no call, so that is tested first.
    for (std::size_t r = 0; r < rules->ChainRows().size(); ++r)
        if (rules->ChainRows()[r].call && rules->ChainRows()[r].call->code == L"C3000")
            row = static_cast<int>(r);
    ASSERT_GE(row, 0);
    EXPECT_EQ(rules->Grid()[static_cast<std::size_t>(row)][kChainStrikeColumn], L"300");
    rules->OnViewChosen(1);
    FakeUpdate update;
    auto header = Quote(L"CLH27", 2);
    header->bid = 299.5;
    header->ask = 300.5;
    // The underlying is quoted before the option this time, with midpoint 300, so the call's quote
    // alone is enough to price strike 300.
    update.prices = {{L"CLH27", header}};
    rules->OnPriceUpdate(update);
    auto call = Quote(L"C3000", 2);
    call->bidPrices[0] = 2.0;
    call->askPrices[0] = 2.2;
    update.prices = {{L"C3000", call}};
    rules->OnPriceUpdate(update);
    EXPECT_DOUBLE_EQ(rules->PriceRule().Strike(), 300.0);

    // Another series chosen (its reference data gives no strike decimal), Show not pressed yet:
    // the chain shown is still the first series', and is still priced with its decimal.
    for (auto& o : source.options) o.strikeScale = 0;
    // The new contracts change the list of strikes at once, so index 20 reads 3000 again. The
    // chain on show keeps the divisor 10 it was shown with, or its cells would mix the two scales.
    rules->OnMonthChosen(0);
    EXPECT_EQ(rules->StrikeTexts()[20], L"3000");
    auto again = Quote(L"C3000", 3);
    again->bidPrices[0] = 2.1;
    again->askPrices[0] = 2.2;
    update.prices = {{L"C3000", again}};
    rules->OnPriceUpdate(update);
    EXPECT_DOUBLE_EQ(rules->PriceRule().Strike(), 300.0);
    EXPECT_EQ(rules->Grid()[static_cast<std::size_t>(row)][kChainStrikeColumn], L"300");
    // Only pressing Show replaces the chain, and from then on the same row is labelled with the
    // undivided strike.
    rules->OnStrikeChosen(20);
    rules->OnShow();
    EXPECT_EQ(rules->Grid()[static_cast<std::size_t>(row)][kChainStrikeColumn], L"3000");
}

TEST_F(OptionsFixture, ClicksAndMissingHalves) {
    // Position 41 is 2 * 20 + 1, the put of strike 3000, so that row keeps its call but has an
    // empty right half.
    source.options.erase(source.options.begin() + 41);  // strike 2000+50*20: no put
    rules->OnMonthChosen(0);
    rules->OnStrikeChosen(20);
    rules->OnShow();
    // Drops what earlier steps may have sent, so the check below sees only the clicks.
    bridge.notices.clear();
    rules->OnGridCellSelected(9, 6, L"3000");  // strike column: nothing
    rules->OnGridCellSelected(9, 8, L"1.0");   // no put: nothing
    EXPECT_TRUE(bridge.notices.empty());
    // A click on this call cell sends the code first and then the text of the cell as the price,
    // with choice 0.
    rules->OnGridCellSelected(9, 3, L"1.5");
    ASSERT_EQ(bridge.notices.size(), 2u);
    EXPECT_EQ(bridge.notices[0].text, L"C3000");
    EXPECT_EQ(bridge.notices[1].text, L"1.5");
    EXPECT_EQ(bridge.notices[1].choice, 0);
    bridge.notices.clear();
    rules->OnGridCellSelected(9, 1, L"2");  // a call Last cell: the code only
    EXPECT_EQ(bridge.notices.size(), 1u);
    bridge.notices.clear();
    rules->OnClear();
    // Clear empties the header's texts but the page still knows its underlying, so a click there
    // sends the two notices, the second with choice 16.
    rules->OnHeaderCellSelected(6);  // after Clear the underlying is still sent
    ASSERT_EQ(bridge.notices.size(), 2u);
    EXPECT_EQ(bridge.notices[1].choice, 16);
}

TEST_F(OptionsFixture, OneWindowsClearLeavesAnothersQuotes) {
    // A second page on the same source with number 8. The fake releases by key alone, so if the
    // two pages shared a key, clearing one would take the other's quotes away.
    ForeignOptionsRules other(source, bridge, 8);
    other.Create();
    rules->OnShow();
    other.OnShow();
    rules->OnClear();
    EXPECT_EQ(source.held.count(L"FFO:8"), 1u);
    EXPECT_EQ(source.held.count(L"FFP:8"), 1u);
    EXPECT_EQ(source.held.count(L"FFO:7"), 0u);
}

// ---- the position sub-pages and their container

struct PositionsFixture : ::testing::Test {
    FakeForeignSource source;
    FakeBridge bridge;
    AccountQuickSearchTable quickSearch;
    vexa_test::ScopedPresenter messages;
    std::unique_ptr<ForeignPositionSubPageRules> futures, options;
    // Pairs of the first argument and the account from onNotifyContainer, in the order received.
    std::vector<std::pair<int, std::wstring>> notices;

    void SetUp() override {
        source.accounts[L"F012345"] = {L"F012345", false, L"CASH"};
        // A12345 is a second text for the same account: a page given A12345 has to show and query
        // F012345.
        source.accounts[L"A12345"] = {L"F012345", true, L""};
        source.accounts[L"FP0001"] = {L"FP0001", false, L"P"};
        auto es = Futures(L"CME", L"ESH27");
        // Fifty per point here and 12.5 for GCG27 are the factors in the profit and loss worked
        // out further down.
        es.valuePerPoint = 50;
        source.contracts[L"ESH27"] = es;
        auto gc = Futures(L"CME", L"GCG27", L"GC");
        gc.valuePerPoint = 12.5;
        source.contracts[L"GCG27"] = gc;
        auto none = Futures(L"CME", L"NQH27", L"NQ");
        // Without a value per point a position cannot be turned into money, so its row is not
        // followed by quotes.
        none.valuePerPoint.reset();
        source.contracts[L"NQH27"] = none;
        // The flag makes this the futures half, and the number 1 ends its quote key, FFP:1.
        futures =
            std::make_unique<ForeignPositionSubPageRules>(source, bridge, quickSearch, true, 1);
        options =
            std::make_unique<ForeignPositionSubPageRules>(source, bridge, quickSearch, false, 2);
        // Only the futures page reports into the list here. A test that wants to see what the
        // options page sends sets that callback itself.
        futures->onNotifyContainer = [this](int w, const std::wstring& a) {
            notices.emplace_back(w, a);
        };
    }

    static ForeignPosition Position(const std::wstring& code, std::int32_t net, double netPrice,
                                    const std::wstring& exchange = L"CME") {
        ForeignPosition p;
        p.contractCode = p.displayCode = code;
        p.exchange = exchange;
        p.monthText = L"03";
        p.yearText = L"2027";
        // The sign of the net quantity decides the side: a net of -3 gives bought 0 and sold 3,
        // and a net of 0 gives neither.
        p.bought = net > 0 ? net : 0;
        p.sold = net < 0 ? -net : 0;
        p.net = net;
        p.netPrice = netPrice;
        // The delivered profit is the same for all positions, so a cell that still reads 7.5 was
        // not recomputed from a quote.
        p.profitLoss = 7.5;
        return p;
    }
    // The defaults fit what the pages ask for. The tag is the 339 their queries carry, and the
    // account is in small letters, so a page showing F012345 has to accept an answer without
    // regard to case.
    PositionAnswer Answer(bool isFutures, std::vector<ForeignPosition> positions,
                          std::wstring account = L"f012345", int tag = 339) {
        PositionAnswer a;
        a.tag = tag;
        a.futures = isFutures;
        a.account = account;
        a.positions = std::move(positions);
        return a;
    }
};

TEST_F(PositionsFixture, AccountStates) {
    struct Case {
        const wchar_t* text;
        int colour;
        const wchar_t* shown;
    };
    // The same page takes the four texts in turn, so each must replace the colour left by the one
    // before. A known second text is replaced by its account number; an unknown text stays as it
    // was given.
    const Case cases[] = {{L"F012345", 1, L"F012345"},
                          {L"FP0001", 2, L"FP0001"},
                          {L"A12345", 0, L"F012345"},
                          {L"UNKNOWN", 0, L"UNKNOWN"}};
    for (const Case& c : cases) {
        futures->OnAccountChanged(c.text);
        EXPECT_EQ(futures->AccountColour(), c.colour) << c.text;
        EXPECT_EQ(futures->ComboText(), c.shown) << c.text;
    }
}

// Another window's account in the boxes: one query for both sub-pages and the summary, whichever
// sub-page hears of it first; the account shown already is not asked again; a text that names
// no account empties both.
TEST_F(PositionsFixture, AnotherWindowsAccountIsAskedOnceForBothSubPages) {
    // The options page hears of the account first here. Both calls together must lead to one
    // query, made for the resolved number F012345, not for the A12345 that was passed.
    options->OnAccountChanged(L"A12345");
    futures->OnAccountChanged(L"A12345");
    EXPECT_EQ(source.Count(L"queryAssets F012345 339"), 1);
    EXPECT_EQ(notices, (std::vector<std::pair<int, std::wstring>>{{0, L"F012345"}}));
    for (auto* page : {futures.get(), options.get()}) {
        EXPECT_EQ(page->ComboText(), L"F012345");
        EXPECT_EQ(page->Account(), L"F012345");
    }
    futures->OnPositionAnswer(Answer(true, {Position(L"ESH27", 2, 100.5)}));
    ForeignPosition option = Position(L"ESH27C6000", 1, 0);
    option.callPut = L"C";
    options->OnPositionAnswer(Answer(false, {option}));
    EXPECT_EQ(futures->Rows().size(), 1u);
    EXPECT_EQ(options->Rows().size(), 1u);

    // Both pages already show this account, so nothing is asked and the rows loaded above stay.
    futures->OnAccountChanged(L"F012345");
    options->OnAccountChanged(L"F012345");
    EXPECT_EQ(source.Count(L"queryAssets"), 1);
    EXPECT_EQ(futures->Rows().size(), 1u);

    // The text names no account: it stays in the box, while the account and the rows are emptied,
    // no query goes out, and the container is told with an empty account.
    futures->OnAccountChanged(L"F01");
    options->OnAccountChanged(L"F01");
    EXPECT_EQ(source.Count(L"queryAssets"), 1);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices.back(), std::make_pair(0, std::wstring()));
    for (auto* page : {futures.get(), options.get()}) {
        EXPECT_EQ(page->ComboText(), L"F01");
        EXPECT_TRUE(page->Account().empty());
        EXPECT_TRUE(page->Rows().empty());
    }
}

TEST_F(PositionsFixture, DisplayQueriesOnceAndTellsTheContainer) {
    futures->OnEditChange(L"F012345");
    // One press leads to one query and one notice. The fake does not answer, so only the request
    // is seen here.
    futures->OnDisplay();
    EXPECT_EQ(source.Count(L"queryAssets F012345 339"), 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::make_pair(0, std::wstring(L"F012345")));
    // The other page takes the account without a query.
    options->SetAccount(L"F012345");
    EXPECT_EQ(source.Count(L"queryAssets"), 1);
    // Blanks only: cleared, the container told with "".
    futures->OnEditChange(L"   ");
    futures->OnDisplay();
    EXPECT_EQ(notices.back(), std::make_pair(0, std::wstring()));
    EXPECT_TRUE(futures->Account().empty());
    // An unknown account: the page empties and the container is told, then the message.
    futures->OnEditChange(L"NOPE");
    futures->OnDisplay();
    EXPECT_EQ(messages.presenter.shown.back(), L"Can not find account number");
    EXPECT_EQ(notices.back(), std::make_pair(0, std::wstring()));
}

// A number that names no account shows no one's positions: Enter, "Display" or a pick of it
// empties both sub-pages and the summary before it is told.
TEST_F(PositionsFixture, AnUnknownAccountIsToldOverEmptyPages) {
    // The same outcome is checked for each way of entering the number. Enter and Display use the
    // text put in the box beforehand, while a pick brings its own.
    const struct {
        const char* how;
        bool futuresPage;
        std::function<void(ForeignPositionSubPageRules&)> act;
    } cases[] = {
        {"Enter on futures", true, [](auto& page) { page.OnEnter(); }},
        {"Display on futures", true, [](auto& page) { page.OnDisplay(); }},
        {"picked on futures", true, [](auto& page) { page.OnSelChange(L"NOPE"); }},
        {"Enter on options", false, [](auto& page) { page.OnEnter(); }},
    };
    // The options page reports into the same list, so the check of the last notice works for both
    // halves.
    options->onNotifyContainer = [this](int w, const std::wstring& a) {
        notices.emplace_back(w, a);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ForeignPositionSubPageRules& page = c.futuresPage ? *futures : *options;
        // The page is first given a known account and one row; otherwise an empty page at the end
        // would show nothing.
        page.SetAccount(L"F012345");
        page.OnPositionAnswer(Answer(c.futuresPage, {Position(L"ESH27", 2, 100.5)}));
        ASSERT_EQ(page.Rows().size(), 1u);
        notices.clear();
        // A presenter that runs a hook at the moment the message appears and then records the text
        // as usual. It lets the test look at the page while the user is being told, not only
        // afterwards.
        struct Watching : vexa_test::RecordingPresenter {
            std::function<void()> onShown;
            int messageBoxOk(const std::wstring& caption, const std::wstring& text) override {
                if (onShown) onShown();
                return RecordingPresenter::messageBoxOk(caption, text);
            }
        } watching;
        // A count the page cannot have, since it holds one row. Reading 0 later means that the
        // hook ran and that the rows were already gone.
        std::size_t rowsWhileTold = 99;
        watching.onShown = [&] { rowsWhileTold = page.Rows().size(); };
        UserMessagePresenter* previous = SetUserMessagePresenter(&watching);
        page.OnEditChange(L"NOPE");
        c.act(page);
        // The earlier presenter is put back before the local one goes out of scope, since a
        // pointer to it was installed.
        SetUserMessagePresenter(previous);
        EXPECT_EQ(watching.shown, std::vector<std::wstring>{L"Can not find account number"});
        EXPECT_EQ(rowsWhileTold, 0u);
        EXPECT_TRUE(page.Account().empty());
        EXPECT_TRUE(page.Rows().empty());
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.back().second, L"");
    }
}

// An option position's strike is shown as the option chain shows and prices it: the gateway's
// "60000" of a commodity with a strike decimal of -1 is 6000; a contract not known keeps the
// gateway's text.
TEST_F(PositionsFixture, OptionStrikesAreShownAsTheChainPricesThem) {
    auto known = Option(L"ESC27_60000C", L'C', 60000, L"60000");
    // The divisor is 10, so 60000 is shown as 6000.
    known.strikeScale = -1;
    source.contracts[L"ESC27_60000C"] = known;
    options->SetAccount(L"F012345");
    ForeignPosition scaled = Position(L"ESC27_60000C", 1, 0);
    scaled.callPut = L"C";
    scaled.strikeText = L"60000";
    // This code is not among the source's contracts, so no strike decimal can be found for it.
    ForeignPosition unknown = Position(L"ZZC27_123C", 1, 0);
    unknown.callPut = L"C";
    unknown.strikeText = L"123";
    options->OnPositionAnswer(Answer(false, {scaled, unknown}));
    ASSERT_EQ(options->Rows().size(), 2u);
    EXPECT_EQ(options->Rows()[0][3], L"6000");
    EXPECT_EQ(options->Rows()[1][3], L"123");
}

// A keystroke reaches the other windows only when the text names an account or is emptied: half
// an account, or "ZZZ9", goes to no window.
TEST_F(PositionsFixture, TypingBroadcastsKnownAccountsAndAnEmptyText) {
    // Five texts, two broadcasts: the full account number and the final empty text. Both are sent
    // with the kind kAccountTyped.
    for (const wchar_t* text : {L"F0", L"F012345", L"Z", L"ZZZ9", L""}) futures->OnEditChange(text);
    EXPECT_EQ(bridge.accountsChanged, (std::vector<std::wstring>{L"F012345", L""}));
    EXPECT_EQ(bridge.accountKinds, std::vector<LParam>(2, kAccountTyped));
}

TEST_F(PositionsFixture, RowsLmeCellsAndLiveProfitLoss) {
    futures->SetAccount(L"F012345");
    // The five rows are a long position, a short one, a flat one on LME, a second position in a
    // contract already listed, and one without a value per point.
    futures->OnPositionAnswer(
        Answer(true, {Position(L"ESH27", 2, 100.5), Position(L"GCG27", -3, 50),
                      Position(L"LMECA3M", 0, 1, L"LME"), Position(L"ESH27", -1, 99),
                      Position(L"NQH27", 1, 10)}));
    ASSERT_EQ(futures->Rows().size(), 5u);
    EXPECT_EQ(futures->Rows()[2][3], L"Intra");
    EXPECT_EQ(futures->Rows()[2][4], L"-");
    EXPECT_EQ(futures->Rows()[0][3], L"03");
    EXPECT_EQ(futures->Rows()[0][2], L"F");
    // Net 0 and a commodity without a value per point are not tracked; the others are
    // subscribed in one call.
    EXPECT_EQ(source.calls.back(), L"subscribe FFP:1 ESH27 GCG27 ESH27");
    FakeUpdate update;
    auto es = Quote(L"ESH27", 2);
    es->last = 101.25;
    auto gc = Quote(L"GCG27", 2);
    gc->last = 52;
    auto nq = Quote(L"NQH27", 2);
    nq->last = 12;
    // NQH27 is quoted as well although it was not subscribed, to show that its row does not change
    // even when a quote arrives.
    update.prices = {{L"ESH27", es}, {L"GCG27", gc}, {L"NQH27", nq}};
    futures->OnPriceUpdate(update);
    // Money: points times quantity times the commodity's value per point.
    EXPECT_EQ(futures->Rows()[0][11], L"75");      // (101.25 - 100.5) x 2 x 50
    EXPECT_EQ(futures->Rows()[1][11], L"-75");     // (52 - 50) x -3 x 12.5
    EXPECT_EQ(futures->Rows()[3][11], L"-112.5");  // its own position: (101.25 - 99) x -1 x 50
    EXPECT_EQ(futures->Rows()[4][11], L"7.5");     // no value per point: the delivered P/L
    // The untracked row hands no contract to the order panel.
    futures->OnCellSelected(4);
    EXPECT_TRUE(bridge.notices.empty());
    es = Quote(L"ESH27", 3);
    // The last price equals the net price of row 0, so the result is an exact zero, written as "0"
    // and not left blank.
    es->last = 100.5;
    update.prices = {{L"ESH27", es}};
    futures->OnPriceUpdate(update);
    EXPECT_EQ(futures->Rows()[0][11], L"0");
    // A quote without a last price changes nothing.
    es = Quote(L"ESH27", 4);
    update.prices = {{L"ESH27", es}};
    futures->OnPriceUpdate(update);
    EXPECT_EQ(futures->Rows()[0][11], L"0");
}

// Another account loaded: the codes followed for the one before are unsubscribed (the option
// sub-page follows none, so it has none to release).
TEST_F(PositionsFixture, AnotherAccountReleasesTheCodesOfTheOneBefore) {
    futures->SetAccount(L"F012345");
    futures->OnPositionAnswer(
        Answer(true, {Position(L"ESH27", 2, 100.5), Position(L"GCG27", -3, 50)}));
    ASSERT_EQ(source.held.count(L"FFP:1"), 1u);
    options->SetAccount(L"F012345");
    auto call = Position(L"LOH27C6000", 1, 0);
    call.callPut = L"C";
    options->OnPositionAnswer(Answer(false, {call}));

    // From here on the log holds only what the change of account causes.
    source.calls.clear();
    futures->OnEditChange(L"FP0001");
    // Display makes the one query for the new account and releases the two codes of the old one.
    // The options page then takes the account without asking or releasing anything.
    futures->OnDisplay();
    options->SetAccount(L"FP0001");
    EXPECT_EQ(source.Count(L"unsubscribe FFP:1 2"), 1);
    EXPECT_EQ(source.held.count(L"FFP:1"), 0u);
    EXPECT_EQ(source.Count(L"unsubscribe"), 1);
    EXPECT_EQ(source.Count(L"queryAssets FP0001 339"), 1);
}

TEST_F(PositionsFixture, AnswersForOthersAreIgnored) {
    futures->SetAccount(L"F012345");
    auto local = Answer(true, {Position(L"ESH27", 1, 1)});
    local.local = true;
    // The first four answers each differ in one respect from what the page waits for: another tag,
    // the local flag, the other half, another account. The last one fits but has no positions, so
    // it leaves no rows either.
    for (const PositionAnswer& a :
         {Answer(true, {Position(L"ESH27", 1, 1)}, L"F012345", 340), local,
          Answer(false, {Position(L"ESH27", 1, 1)}), Answer(true, {Position(L"ESH27", 1, 1)}, L"X"),
          Answer(true, {})})
        futures->OnPositionAnswer(a);
    EXPECT_TRUE(futures->Rows().empty());
}

TEST_F(PositionsFixture, OptionRowsAndOrderReloads) {
    options->SetAccount(L"F012345");
    auto put = Position(L"LOH27P6000", 1, 0);
    // With a lower-case c the row is expected to read "Put".
    put.callPut = L"c";
    put.commodityCode = L"LO";
    put.strikeText = L"6000";
    options->OnPositionAnswer(Answer(false, {put}));
    ASSERT_EQ(options->Rows().size(), 1u);
    EXPECT_EQ(options->Rows()[0][2], L"2027 / 03");
    EXPECT_EQ(options->Rows()[0][4], L"Put");
    options->OnCellSelected(0);
    EXPECT_EQ(bridge.notices.back().text, L"LOH27P6000");

    futures->SetAccount(L"F012345");
    struct Case {
        const wchar_t* status;
        const wchar_t* account;
        wchar_t type;
        int futuresQueries, optionQueries;
    };
    // DN and PD lead to a reload, and the contract type decides which page asks: F the futures
    // page, C the options page. WD leads to none. The account is compared exactly here, so f012345
    // asks nothing, although an answer in small letters is accepted.
    const Case cases[] = {{L"DN", L"F012345", L'F', 1, 0},
                          {L"PD", L"F012345", L'C', 0, 1},
                          {L"WD", L"F012345", L'F', 0, 0},
                          {L"DN", L"f012345", L'F', 0, 0}};
    for (const Case& c : cases) {
        source.calls.clear();
        OrderNotice order;
        order.local = false;
        order.status = c.status;
        order.account = c.account;
        order.hasContract = true;
        order.contractType = c.type;
        futures->OnOrderNotice(order);
        // Taken between the two calls, so the queries of the options page can be told apart from
        // those of the futures page.
        const int afterFutures = source.Count(L"queryAssets");
        options->OnOrderNotice(order);
        EXPECT_EQ(afterFutures, c.futuresQueries) << c.status;
        EXPECT_EQ(source.Count(L"queryAssets") - afterFutures, c.optionQueries) << c.status;
    }
}

// What the server holds: an answer with no positions empties the sub-page (also one whose rows
// a fill's reload kept until the answer); a query that failed keeps the rows and says they may
// be out of date, until an answer comes or another account is shown.
TEST_F(PositionsFixture, NoPositionsEmptiesTheListAndAFailedQueryKeepsItAndTells) {
    // Reload, Display and OtherAccount act on the page; Failed, Empty and Gold are answers
    // delivered to it.
    enum Step { Reload, Display, Failed, Empty, Gold, OtherAccount };
    struct Case {
        const char* what;
        bool futuresPage;
        std::vector<Step> steps;
        std::vector<std::wstring> codes;  // column 1 of the rows left
        bool outOfDate;
        bool subscribed;  // the futures page's quote group still held
    };
    const Case cases[] = {
        {"a fill's reload answered with no positions", true, {Reload, Empty}, {}, false, false},
        {"a fill's reload that failed", true, {Reload, Failed}, {L"ESH27"}, true, true},
        {"failed, then answered", true, {Reload, Failed, Gold}, {L"GCG27"}, false, true},
        {"failed, then no positions", true, {Reload, Failed, Empty}, {}, false, false},
        {"failed, then another account", true, {Reload, Failed, OtherAccount}, {}, false, false},
        {"the option half with no positions", false, {Empty}, {}, false, false},
        {"the option half failed", false, {Failed}, {L"ESH27"}, true, false},
        // "Display" of the account shown (the gateway link down: not answered) keeps the rows.
        {"Display, not answered", true, {Display, Failed}, {L"ESH27"}, true, true},
        {"Display, then answered", true, {Display, Gold}, {L"GCG27"}, false, true},
        {"the option half: Display, not answered",
         false,
         {Display, Failed},
         {L"ESH27"},
         true,
         false},
    };
    // Column 1 is the display code on the futures page and the commodity on the option page.
    const auto position = [](const wchar_t* code, std::int32_t net, double price) {
        ForeignPosition p = Position(code, net, price);
        p.commodityCode = code;
        return p;
    };
    for (const Case& c : cases) {
        // Each case begins with new pages. The source stays the same object, so the held codes are
        // cleared too, or one case's quote group could be counted in the next.
        futures.reset();
        options.reset();
        source.held.clear();
        SetUp();
        ForeignPositionSubPageRules& page = c.futuresPage ? *futures : *options;
        page.SetAccount(L"F012345");
        page.OnPositionAnswer(Answer(c.futuresPage, {position(L"ESH27", 2, 100.5)}));
        ASSERT_EQ(page.Rows().size(), 1u) << c.what;
        for (const Step step : c.steps) {
            // As built, the answer is a success with no positions, which is just what the Empty
            // step delivers; Failed and Gold change it first.
            PositionAnswer answer = Answer(c.futuresPage, {});
            switch (step) {
                case Reload: {
                    OrderNotice order;
                    order.local = false;
                    order.status = L"DN";
                    order.account = L"F012345";
                    order.hasContract = true;
                    // The contract type has to fit the page under test, since a page ignores
                    // orders of the other half.
                    order.contractType = c.futuresPage ? L'F' : L'C';
                    page.OnOrderNotice(order);
                    // Goes on to the next step without delivering an answer, so the page is left
                    // waiting; the other steps that only act on the page do the same.
                    continue;
                }
                case Display:
                    page.OnDisplay();
                    continue;
                case Failed:
                    answer.succeeded = false;
                    break;
                case Empty:
                    break;
                case Gold:
                    // A new position in place of the old one: the rows must be replaced, not added
                    // to, and the quote group is then held for GCG27.
                    answer.positions = {position(L"GCG27", -3, 50)};
                    break;
                case OtherAccount:
                    page.SetAccount(L"FP0001");
                    continue;
            }
            page.OnPositionAnswer(answer);
        }
        std::vector<std::wstring> codes;
        for (const auto& row : page.Rows()) codes.push_back(row[1]);
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_EQ(page.OutOfDate(), c.outOfDate) << c.what;
        // The key belongs to the futures page, so the cases of the option half expect it not to be
        // held.
        EXPECT_EQ(source.held.count(L"FFP:1") == 1, c.subscribed) << c.what;
    }
}

// After a recovery of the order books the futures sub-page asks for the account shown again (one
// query serves both sub-pages and the summary), keeping its rows until the answer.
TEST_F(PositionsFixture, ARecoveryOfTheOrderBooksAsksTheAccountShownAgain) {
    // Without an account there is nothing to ask for, so a recovery at this point must send no
    // query.
    futures->OnOrdersRecovered();
    options->OnOrdersRecovered();
    EXPECT_EQ(source.Count(L"queryAssets"), 0);  // no account shown
    futures->SetAccount(L"F012345");
    options->SetAccount(L"F012345");
    PositionAnswer answer = Answer(true, {Position(L"ESH27", 2, 100.5)});
    futures->OnPositionAnswer(answer);
    futures->OnOrdersRecovered();
    options->OnOrdersRecovered();
    // Both pages heard of the recovery but only one query goes out. The row count after it shows
    // that the old row waits for the answer.
    EXPECT_EQ(source.Count(L"queryAssets F012345 339"), 1);
    EXPECT_EQ(futures->Rows().size(), 1u);
    // The same contract with a net of 3 instead of 2. There is still one row afterwards, so an
    // answer replaces the rows and does not add to them.
    answer.positions = {Position(L"ESH27", 3, 100.5)};
    futures->OnPositionAnswer(answer);
    ASSERT_EQ(futures->Rows().size(), 1u);
    EXPECT_EQ(futures->Rows()[0][7], L"3");
}

TEST(ForeignPositionPage, SummaryAllowanceAndRelay) {
    ForeignPositionPageRules page;
    std::vector<std::pair<int, std::wstring>> relayed;
    page.setSubPageAccount = [&](int p, const std::wstring& a) { relayed.emplace_back(p, a); };
    // An account reported by one sub-page is passed on to the other, not back to the sender: from
    // futures to options here, and the opposite way further down.
    page.OnPagesNotify(kFromFuturesPage, L"F012345");
    EXPECT_EQ(relayed.back(), std::make_pair(kFromOptionsPage, std::wstring(L"F012345")));
    // With an account but no balance answer yet, the line holds only the currency.
    EXPECT_EQ(page.AllowanceText(), L"HKD:");

    BalanceAnswer answer;
    answer.tag = 339;
    answer.account = L"F012345";
    answer.allowance = 1234567.5;
    answer.multiple = 5;
    // The base currency is delivered in the middle but must be shown last and in bold, while USD
    // and JPY keep their order.
    for (const wchar_t* currency : {L"USD", L"BASE_HKD", L"JPY"}) {
        BalanceLine line;
        line.currency = currency;
        line.equity = 1000.0;
        answer.lines.push_back(line);
    }
    page.OnBalanceAnswer(answer);
    ASSERT_EQ(page.SummaryRows().size(), 3u);
    EXPECT_EQ(page.SummaryRows()[0][0], L"USD");
    EXPECT_EQ(page.SummaryRows()[1][0], L"JPY");
    EXPECT_EQ(page.SummaryRows()[2][0], L"BASE_HKD");
    EXPECT_EQ(page.SummaryRows()[2][3], L"1,000.00");
    EXPECT_TRUE(page.RowIsBold(2));
    EXPECT_FALSE(page.RowIsBold(1));
    EXPECT_EQ(page.AllowanceText(), L"HKD:1,234,567.50\t 5X");

    // Another window's answer leaves the summary alone.
    BalanceAnswer other = answer;
    // Only the tag decides here, as the account is still the one shown. The lines are emptied so
    // that accepting this answer by mistake would be seen in the row count.
    other.tag = 386;
    other.lines.clear();
    page.OnBalanceAnswer(other);
    EXPECT_EQ(page.SummaryRows().size(), 3u);

    // The account shown again ("Display") keeps the summary until the answer; another empties it.
    page.OnPagesNotify(kFromOptionsPage, L"F012345");
    EXPECT_EQ(relayed.back().first, kFromFuturesPage);
    EXPECT_EQ(page.SummaryRows().size(), 3u);
    page.OnPagesNotify(kFromOptionsPage, L"FP0001");
    EXPECT_TRUE(page.SummaryRows().empty());
}

// The balance summary as the positions: an answer with no balances empties it; a failed query
// keeps it (and the allowance line) and says it may be out of date.
TEST(ForeignPositionPage, NoBalancesEmptiesTheSummaryAndAFailedQueryKeepsItAndTells) {
    enum Step { Display, Failed, Empty, Answered, OtherAccount };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::wstring> currencies;
        const wchar_t* allowance;
        bool outOfDate;
    };
    // The allowance line tells two empty states apart: "HKD:" means no answer for this account
    // yet, and "HKD" with two tabs means an answer without an allowance. A failed query changes
    // neither rows nor line, only the out-of-date mark.
    const Case cases[] = {
        // "Display" of the account shown while the gateway link is down: kept, and told.
        {"Display, then a failed query", {Display, Failed}, {L"USD"}, L"HKD:100.00\t", true},
        {"an answer with no balances", {Empty}, {}, L"HKD\t\t", false},
        {"a failed query", {Failed}, {L"USD"}, L"HKD:100.00\t", true},
        {"failed, then answered", {Failed, Answered}, {L"USD"}, L"HKD:100.00\t", false},
        {"failed, then no balances", {Failed, Empty}, {}, L"HKD\t\t", false},
        {"failed, then another account", {Failed, OtherAccount}, {}, L"HKD:", false},
    };
    for (const Case& c : cases) {
        ForeignPositionPageRules page;
        page.OnPagesNotify(kFromFuturesPage, L"F012345");
        BalanceAnswer answer;
        answer.tag = 339;
        answer.account = L"F012345";
        // No multiple is set, so the line ends after the tab: "HKD:100.00" with nothing behind it.
        answer.allowance = 100.0;
        BalanceLine usd;
        usd.currency = L"USD";
        answer.lines = {usd};
        page.OnBalanceAnswer(answer);
        for (const Step step : c.steps) {
            BalanceAnswer next = answer;
            if (step == OtherAccount || step == Display) {
                page.OnPagesNotify(kFromOptionsPage, step == Display ? L"F012345" : L"FP0001");
                continue;
            }
            // Failed and Empty both arrive without lines and without an allowance. Only the
            // succeeded flag set below separates keeping the summary from emptying it.
            if (step != Answered) {
                next.lines.clear();
                next.allowance.reset();
            }
            next.succeeded = step != Failed;
            page.OnBalanceAnswer(next);
        }
        std::vector<std::wstring> currencies;
        for (const auto& row : page.SummaryRows()) currencies.push_back(row[0]);
        EXPECT_EQ(currencies, c.currencies) << c.what;
        EXPECT_EQ(page.AllowanceText(), c.allowance) << c.what;
        EXPECT_EQ(page.OutOfDate(), c.outOfDate) << c.what;
    }
}

TEST(ForeignPositionPage, AllowanceStrings) {
    // An allowance of 0 is written like a missing one, without the colon, but a negative amount is
    // shown. The multiple is added as " 3X" even without an allowance and is left out when it is 0
    // or missing.
    const std::tuple<std::optional<double>, std::optional<std::int32_t>, const wchar_t*> cases[] = {
        {1234567.5, 5, L"HKD:1,234,567.50\t 5X"},
        {0.0, 0, L"HKD\t\t"},
        {0.0, 3, L"HKD\t\t 3X"},
        {std::nullopt, std::nullopt, L"HKD\t\t"},
        {-10.0, 0, L"HKD:-10.00\t"}};
    for (const auto& [allowance, multiple, text] : cases)
        EXPECT_EQ(ForeignPositionPageRules::AllowanceLine(allowance, multiple), text);
}

// ---- the done-order detail

TEST(DonePositionDetail, LegsOfItsOwnOrderAndRowColours) {
    FakeForeignSource source;
    // Two details open at once on one source. They are told apart by the order number that each
    // asked for, which comes back as the key of the answer.
    DonePositionRules first, second;
    first.StartQuery(source, L"ORD1");
    second.StartQuery(source, L"ORD2");
    EXPECT_EQ(source.calls,
              (std::vector<std::wstring>{L"queryRollTradeInfo ORD1", L"queryRollTradeInfo ORD2"}));
    RollTradeAnswer answer;
    answer.key = L"ORD2";
    // After the flag and the code come the price and two quantities. A first quantity above 0
    // gives one colour, a second quantity gives the other, and a leg with neither stays white.
    TradeLeg bid{true, L"ESH27", 10.5, 2, 0};
    TradeLeg ask{true, L"ESM27", std::nullopt, std::nullopt, 3};
    TradeLeg none{true, L"X", 1.0, std::nullopt, std::nullopt};
    answer.legs = {bid, ask, none, TradeLeg{}};
    // Refused because its key is ORD2: the first detail reports false and still has no rows, so
    // the answer can be offered to the next one.
    EXPECT_FALSE(first.OnRollTradeAnswer(answer));
    EXPECT_TRUE(second.OnRollTradeAnswer(answer));
    EXPECT_EQ(first.RowCount(), 0);
    ASSERT_EQ(second.RowCount(), 4);
    EXPECT_EQ(second.RowColour(0), 0xC0C0FFu);
    EXPECT_EQ(second.RowColour(1), 0xC0FFFFu);
    EXPECT_EQ(second.RowColour(2), 0xFFFFFFu);
    EXPECT_EQ(second.RowColour(3), 0xFFFFFFu);
    // A missing price is written as "0", whereas a missing quantity leaves its cell empty.
    EXPECT_EQ(second.CellText(1, 1), L"0");  // no price
    EXPECT_EQ(second.CellText(2, 2), L"");   // quantities not set
    EXPECT_EQ(second.CellText(0, 2), L"2");
    EXPECT_EQ(second.CellText(3, 0), L"");  // a leg that could not be read
    // An answer without a key belongs to no order and is refused even by the detail that has
    // already taken its legs.
    RollTradeAnswer keyless;
    EXPECT_FALSE(second.OnRollTradeAnswer(keyless));
}

}  // namespace
}  // namespace dorvane::vexa::frontend
