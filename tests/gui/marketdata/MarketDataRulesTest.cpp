// The rules of the market-data windows without a window: the quote board, the equity grid and
// the position list of the "Data,P/L" page, the depth window, the option chain and the tick
// recorder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FakeMarketAgent.h"
#include "Fakes.h"
#include "gui/common/CsvExport.h"
#include "gui/common/ValueFormat.h"
#include "gui/marketdata/AccountRules.h"
#include "gui/marketdata/HeldPrices.h"
#include "gui/marketdata/IntradayTickRules.h"
#include "gui/marketdata/LocalOptionsRules.h"
#include "gui/marketdata/MarketDataDescriptors.h"
#include "gui/marketdata/PriceDepthRules.h"
#include "gui/marketdata/QuoteBoardRules.h"
#include "gui/settings/UserSettings.h"
#include "tests/foundation/FixedDateClock.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::FakeBridge;
using vexa_test::FakeMarketAgent;
using vexa_test::FakePrice;
using vexa_test::FakeUpdate;
using vexa_test::FixedDateClock;
using vexa_test::ScopedPresenter;

// Builds a record that carries only its code and version; prices, sizes and times stay unset until
// a test fills them. Tests that send the same record object again raise its version first, so a
// newly built record at the default 1 counts as the first one.
std::shared_ptr<FakePrice> Price(const std::wstring& code, std::uint64_t version = 1) {
    auto p = std::make_shared<FakePrice>();
    p->code = code;
    p->version = version;
    return p;
}

// Keys each record by its own code, so no pointer may be null, and of two records with one code
// the later in the list wins. The update shares the records instead of copying them: a field
// changed after this call is also seen through the update.
FakeUpdate UpdateOf(std::initializer_list<std::shared_ptr<FakePrice>> prices) {
    FakeUpdate update;
    for (const auto& p : prices) update.prices[p->code] = p;
    return update;
}

// ---- quote board

struct QuoteBoardFixture : ::testing::Test {
    // Declared before the board on purpose. Members are destroyed in reverse order, and a board
    // that has subscribed calls the agent once more as it goes, to drop its key, so the agent, the
    // bridge and both tables must outlive it.
    FakeMarketAgent agent;
    FakeBridge bridge;
    MemoryCellTable quotes{kQuoteColumns};
    MemoryCellTable openInterest{kOpenInterestColumns};
    std::unique_ptr<QuoteBoardRules> board;
    void SetUp() override {
        // The empty entry in the middle is left out of the board, not shown as a blank row. That
        // makes HSIZ4 row 0, HSI_INDEX row 1 and HKD/CNH row 2, the row numbers the tests below
        // rely on.
        agent.defaultSets[1] = {L"HSIZ4", std::nullopt, L"HSI_INDEX", L"HKD/CNH"};
        agent.defaultSets[2] = {L"MHIZ4", L"CNHZ4"};
        agent.openInterest = {
            {L"HSIZ4", 100}, {L"HHIZ4", 200}, {L"MHIZ4", 300}, {L"MCHZ4", 400}, {L"HTIZ4", 500}};
        // The agent's sets and open interest are filled before this point because Start() reads
        // them at once: the first test finds the rows and the open-interest line without a further
        // call.
        board = std::make_unique<QuoteBoardRules>(agent, bridge, quotes, openInterest);
        board->Start();
    }
};

TEST_F(QuoteBoardFixture, StartsWithTheIndexesInOneCallAndDefaultSetOne) {
    EXPECT_EQ(kMarketDataEventMask, 0x1BC0u);
    EXPECT_EQ(agent.Count(L"subscribeContracts SYS HHI_INDEX HSI_INDEX HTI_INDEX"), 1);
    // Count() is given the beginning of a call's text. The closing blank keeps the plural
    // "subscribeContracts" from matching, so zero here means that no index was subscribed on its
    // own.
    EXPECT_EQ(agent.Count(L"subscribeContract "), 0);
    EXPECT_EQ(board->RowCodes(), (std::vector<std::wstring>{L"HSIZ4", L"HSI_INDEX", L"HKD/CNH"}));
    EXPECT_EQ(board->SetName(), L"Default");
    // Five entries: the line shows the first three pairs.
    ASSERT_EQ(openInterest.RowCount(), 1);
    const std::vector<std::wstring> line = {L"HSIZ4", L"100", L"HHIZ4", L"200", L"MHIZ4", L"300"};
    // Every column is looked up in the six expected texts, so the list above has to grow with
    // kOpenInterestColumns; a wider table would read past its end.
    for (int col = 0; col < kOpenInterestColumns; ++col)
        EXPECT_EQ(openInterest.Cell(0, col), line[static_cast<std::size_t>(col)]) << col;
}

// A deferred start shows the rows at once and subscribes them only when asked, once; a set
// loaded before that subscribes its own rows and the deferred subscription is dropped.
TEST(QuoteBoardDeferredStart, SubscribesTheRowsOnceWhenAskedUnlessASetCameFirst) {
    FakeMarketAgent agent;
    FakeBridge bridge;
    agent.defaultSets[1] = {L"HSIZ4", L"HHIZ4"};
    agent.defaultSets[2] = {L"MHIZ4"};
    MemoryCellTable quotes{kQuoteColumns}, oi{kOpenInterestColumns};
    {
        // The block ends the board's life inside the test, so that what its destructor sends can
        // be counted right after it.
        QuoteBoardRules board(agent, bridge, quotes, oi);
        board.Start(true);
        EXPECT_EQ(agent.Count(L"subscribeContracts SYS HHI_INDEX HSI_INDEX HTI_INDEX"), 1);
        EXPECT_EQ(quotes.RowCount(), 2);
        EXPECT_EQ(agent.Count(L"subscribeContracts LMF"), 0);
        board.SubscribeDeferredBoard();
        // The second call has to do nothing: the deferred subscription is used up by the first.
        board.SubscribeDeferredBoard();
        EXPECT_EQ(agent.Count(L"subscribeContracts LMF HSIZ4 HHIZ4"), 1);
        // The shorter text counts whatever goes out under the LMF key. Together with the line
        // before it shows that the one call naming both rows is the only one, and that no second
        // call with other rows slipped in.
        EXPECT_EQ(agent.Count(L"subscribeContracts LMF"), 1);
    }
    // The board's key went with it.
    EXPECT_EQ(agent.Count(L"unsubscribeContracts LMF"), 1);

    // The log keeps the calls of the board before, so it is emptied; otherwise the counts below
    // would include them.
    agent.calls.clear();
    {
        QuoteBoardRules board(agent, bridge, quotes, oi);
        board.Start(true);
        board.LoadDefaultSet(2);
        board.SubscribeDeferredBoard();
        EXPECT_EQ(agent.Count(L"subscribeContracts LMF MHIZ4"), 1);
        // One call under the key in all: MHIZ4's own. HSIZ4 and HHIZ4, shown by the deferred
        // start, were replaced before anybody asked for them, and the later
        // SubscribeDeferredBoard() finds nothing left to send.
        EXPECT_EQ(agent.Count(L"subscribeContracts LMF"), 1);
    }
    // A board whose subscription never went out drops nothing under its key.
    agent.calls.clear();
    {
        QuoteBoardRules board(agent, bridge, quotes, oi);
        board.Start(true);
    }
    EXPECT_EQ(agent.Count(L"unsubscribeContracts LMF"), 0);
}

TEST_F(QuoteBoardFixture, ASetReplacesTheBoardAndItsSubscription) {
    board->LoadDefaultSet(2);
    EXPECT_EQ(board->RowCodes(), (std::vector<std::wstring>{L"MHIZ4", L"CNHZ4"}));
    EXPECT_EQ(quotes.RowCount(), 2);
    EXPECT_EQ(agent.calls.back(), L"subscribeContracts LMF MHIZ4 CNHZ4");
    // A price of the first set's contract no longer reaches the board.
    auto hsi = Price(L"HSIZ4", 2);
    // Row 0 belongs to MHIZ4 by now. If the board still led HSIZ4 to its old row, 100 would appear
    // there under the wrong contract.
    hsi->last = 100;
    board->OnPriceUpdate(UpdateOf({hsi}));
    EXPECT_EQ(quotes.Cell(0, quote_col::kLast), L"");
}

TEST_F(QuoteBoardFixture, ListSixEmptiesTheBoardAndDropsItsKey) {
    ContractListSet lists;
    // Only list 1 receives a code. List 6 stays without any, which is what leads to the empty
    // board below.
    lists.add(1, L"HHIZ4");
    board->ShowUserDefined(L"1", lists);
    EXPECT_EQ(board->SetName(), L"Default 1");
    EXPECT_EQ(agent.calls.back(), L"subscribeContracts LMF HHIZ4");
    board->ShowUserDefined(L"6", lists);
    EXPECT_EQ(board->SetName(), L"Default 6");
    EXPECT_EQ(quotes.RowCount(), 0);
    // With no rows there is nothing to subscribe in place of HHIZ4, so the key itself is dropped.
    // Compare the change to set 2 above, where the last call is a new subscription under the same
    // key.
    EXPECT_EQ(agent.calls.back(), L"unsubscribeContracts LMF");
    // Coming back from the emptied board must restore both the caption and the rows of list 1.
    board->ShowEditedList(1, lists);
    EXPECT_EQ(board->SetName(), L"Default 1");
    EXPECT_EQ(board->RowCodes(), std::vector<std::wstring>{L"HHIZ4"});
}

TEST_F(QuoteBoardFixture, RowCellsFromAPriceRecord) {
    auto index = Price(L"HSI_INDEX");
    index->last = 24322.5;
    index->f201 = L"20241203 10:15:01";
    auto futures = Price(L"HSIZ4");
    futures->last = 24310;
    // The flag goes before the number: the Buy cell reads "AO" although a bid of 24300 is set as
    // well.
    futures->bidIsAo = true;
    futures->bid = 24300;
    futures->ask = 24315;
    futures->turnover = 1200;
    futures->open = 24000;
    futures->f201 = L"20241203 10:15:01";
    // Before the index's first record "Pre/Dis" stays empty.
    board->OnPriceUpdate(UpdateOf({futures}));
    EXPECT_EQ(quotes.Cell(0, quote_col::kPremium), L"");
    // The same record goes out again, so it gets a new version. Its prices did not change; what is
    // new in the second notice is the index beside it.
    futures->version = 2;
    board->OnPriceUpdate(UpdateOf({index, futures}));
    // The futures' last less the index's last: 24310 - 24322.5 = -12.5. The index record arrives
    // in the same notice as the futures and already counts for it.
    EXPECT_EQ(quotes.Cell(0, quote_col::kPremium), L"-12.5");
    EXPECT_EQ(quotes.Cell(0, quote_col::kBuy), L"AO");
    EXPECT_EQ(quotes.Cell(0, quote_col::kSell), L"24315");
    EXPECT_EQ(quotes.Cell(0, quote_col::kTurnover), L"1200");
    EXPECT_EQ(quotes.Cell(0, quote_col::kOpen), L"24000");
    EXPECT_EQ(board->UpdateTime(), L"10:15:01");
    // The index row gets no Buy, Sell, T'over or Pre/Dis.
    EXPECT_EQ(quotes.Cell(1, quote_col::kLast), L"24322.5");
    EXPECT_EQ(quotes.Cell(1, quote_col::kBuy), L"");
}

TEST(QuoteBoardText, ChangeColumnAndUpdateTime) {
    struct Case {
        std::optional<double> change, last, close;
        std::wstring expected;
    };
    const Case cases[] = {
        {5.5, 100, 90, L"5.5"},                  // the feed's change wins
        {std::nullopt, 100, 90, L"10"},          // last less previous close
        {std::nullopt, 100, std::nullopt, L""},  // no previous close: nothing to show
    };
    // Each case gets its own agent, tables and board. The third one expects an empty cell, which
    // would prove nothing if the 10 written by the case before could still stand there.
    for (const Case& c : cases) {
        FakeMarketAgent agent;
        FakeBridge bridge;
        agent.defaultSets[1] = {L"HSIZ4"};
        MemoryCellTable quotes{kQuoteColumns}, oi{kOpenInterestColumns};
        QuoteBoardRules board(agent, bridge, quotes, oi);
        board.Start();
        auto p = Price(L"HSIZ4");
        p->change = c.change;
        p->last = c.last;
        p->previousClose = c.close;
        board.OnPriceUpdate(UpdateOf({p}));
        EXPECT_EQ(quotes.Cell(0, quote_col::kChange), c.expected);
    }
    EXPECT_EQ(TimeOfUpdateText(L"20241203 10:15:01"), L"10:15:01");
    EXPECT_EQ(TimeOfUpdateText(L"10:15:01"), L"10:15:01");
    // A blank in the first position does not separate a date from a time, so the text comes back
    // whole. In the first example the blank follows the date and the part after it is taken; the
    // second has no blank at all.
    EXPECT_EQ(TimeOfUpdateText(L" 10:15"), L" 10:15");
}

TEST_F(QuoteBoardFixture, RowColoursAndClicks) {
    board->LoadDefaultSet(2);  // MHIZ4, CNHZ4
    // Colours hold red in the lowest byte and blue in the highest, so 0x00FFFF is red plus green,
    // that is yellow.
    EXPECT_EQ(board->RowBackColor(0), 0xFFFFFFu);
    EXPECT_EQ(board->RowBackColor(1), 0x00FFFFu);  // five characters from "CN"
    board->LoadDefaultSet(1);                      // HSIZ4, HSI_INDEX, HKD/CNH
    // The same row 1 was yellow a moment ago with CNHZ4 in it. The code in a row therefore has a
    // say in its colour, not just the row's position, and a newly loaded set must be judged
    // afresh.
    EXPECT_EQ(board->RowBackColor(1), 0xB3E4FFu);
    EXPECT_EQ(board->RowBackColor(2), 0x00FFFFu);

    struct Case {
        int row, col;
        int choice;  // 0: nothing sent
    };
    // Row 0 is HSIZ4: columns 0 and 4 send choice 17, columns 5 and 10 send 16. Row 1 is an index
    // and row 7 lies past the three rows of the board; neither may send anything.
    for (const Case c : {Case{0, 0, 17}, Case{0, 4, 17}, Case{0, 5, 16}, Case{0, 10, 16},
                         Case{1, 5, 0}, Case{7, 1, 0}}) {
        // Emptied for each click, so that the count of two below belongs to this click alone.
        bridge.notices.clear();
        board->OnCellSelected(c.row, c.col);
        if (c.choice == 0) {
            EXPECT_TRUE(bridge.notices.empty()) << c.row << "," << c.col;
            continue;
        }
        // A click sends a pair: first the notice that selects the contract, then one that repeats
        // the code and carries the choice. The assertion stops the test before the indexes below
        // could run past a shorter list.
        ASSERT_EQ(bridge.notices.size(), 2u);
        EXPECT_EQ(bridge.notices[0].message, WM_VEXA_MAIN_SELECT_CONTRACT);
        EXPECT_EQ(bridge.notices[1].text, L"HSIZ4");
        EXPECT_EQ(bridge.notices[1].choice, c.choice) << c.col;
    }
}

TEST_F(QuoteBoardFixture, AHiddenBoardWritesTheNewestRecordOnceWhenShown) {
    board->SetEnabled(false);
    // Versions 2, 3 and 4 carry the prices 200, 300 and 400. All of them arrive while the board is
    // hidden, so just the last may be seen later.
    for (std::uint64_t v = 2; v <= 4; ++v) {
        auto p = Price(L"HSIZ4", v);
        p->last = static_cast<double>(v * 100);
        board->OnPriceUpdate(UpdateOf({p}));
    }
    EXPECT_EQ(quotes.Cell(0, quote_col::kLast), L"");
    // Taken after the three notices and before the board is shown, so that the difference below
    // covers the catching up alone.
    const int before = quotes.Writes();
    board->SetEnabled(true);
    EXPECT_EQ(quotes.Cell(0, quote_col::kLast), L"400");
    // One row written once: its eleven-column record, not three.
    EXPECT_LE(quotes.Writes() - before, kQuoteColumns);
}

// The update-time label changes once per notice, to the time of the last row it wrote, and not
// at all when that time stands; a hidden board's rows shown later bring it too.
TEST_F(QuoteBoardFixture, TheUpdateTimeLabelChangesOncePerNotice) {
    int shown = 0;
    board->onLabelsChanged = [&] { ++shown; };
    auto futures = Price(L"HSIZ4", 2);
    futures->f201 = L"20241203 10:15:01";
    auto currency = Price(L"HKD/CNH", 2);
    currency->f201 = L"20241203 10:15:02";
    // Two rows with two different times arrive in one notice. The label ends at 10:15:02, the time
    // of the currency row, which lies below the futures row, and the callback runs once, not once
    // a row.
    board->OnPriceUpdate(UpdateOf({futures, currency}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(board->UpdateTime(), L"10:15:02");
    futures->version = currency->version = 3;
    // Both rows now carry the time already on the label. Their records are new, yet the callback
    // must stay silent because its text would not change.
    currency->f201 = futures->f201 = L"20241203 10:15:02";
    board->OnPriceUpdate(UpdateOf({futures, currency}));
    EXPECT_EQ(shown, 1);
    board->SetEnabled(false);
    futures->version = 4;
    futures->f201 = L"20241203 10:15:09";
    // The hidden board takes the record but reports no time: the count stays at 1 until
    // SetEnabled(true) writes the row and moves the label to 10:15:09.
    board->OnPriceUpdate(UpdateOf({futures}));
    EXPECT_EQ(shown, 1);
    board->SetEnabled(true);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(board->UpdateTime(), L"10:15:09");
}

// Held notices: each code once, in the order codes first came, with the latest notice's record.
TEST(HeldPrices, EachCodeKeepsItsLatestRecordInFirstComeOrder) {
    HeldPrices held;
    EXPECT_TRUE(held.Empty());
    auto a1 = Price(L"A", 1), b1 = Price(L"B", 1), a2 = Price(L"A", 2), c1 = Price(L"C", 1);
    // B comes first, then A and C together, then a newer A. The last merge replaces A's record in
    // the place A already has, so the order stays B, A, C with versions 1, 2, 1.
    held.Merge(UpdateOf({b1}));
    held.Merge(UpdateOf({a1, c1}));
    held.Merge(UpdateOf({a2}));
    std::vector<std::wstring> order;
    std::vector<std::uint64_t> versions;
    held.forEachCode([&](std::wstring_view code, std::size_t position) {
        order.emplace_back(code);
        versions.push_back(held.priceAt(position)->getVersion());
    });
    EXPECT_EQ(order, (std::vector<std::wstring>{L"B", L"A", L"C"}));
    EXPECT_EQ(versions, (std::vector<std::uint64_t>{1, 2, 1}));
    // Compares pointers, not contents: the held record is the very object of the latest notice.
    EXPECT_EQ(held.findPrice(L"A"), a2);
    EXPECT_EQ(held.findPrice(L"D"), nullptr);
    // Three codes fill positions 0 to 2. A position past them gives null, as an unknown code does,
    // so callers can test the result in both cases.
    EXPECT_EQ(held.priceAt(3), nullptr);
    held.Clear();
    EXPECT_TRUE(held.Empty());
    EXPECT_EQ(held.findPrice(L"A"), nullptr);
}

TEST(TendencyBar, SegmentsRunFromTheFifthBidToTheFifthAsk) {
    FakePrice p;
    // Level 0 is the best price and level 4 the fifth. The bar runs outwards from its middle, so
    // bid quantities are read from level 4 down to 0 and ask quantities from 0 up to 4.
    for (unsigned level = 0; level < 5; ++level) {
        p.bidQuantities[level] = static_cast<int>(10 + level);  // best bid 10 ... fifth 14
        p.askQuantities[level] = static_cast<int>(20 + level);
    }
    // A level without a quantity must still take its place in the bar, as 0; leaving it out would
    // shift or shorten the segments.
    p.askQuantities[4].reset();
    EXPECT_EQ(TendencyValues(&p), (std::array<int, 10>{14, 13, 12, 11, 10, 20, 21, 22, 23, 0}));
    // Without any record the bar still has its ten segments, each 0.
    EXPECT_EQ(TendencyValues(nullptr), (std::array<int, 10>{}));
}

// ---- list descriptors

struct RecordingOwner : MarketDataListOwner {
    std::vector<std::pair<int, int>> selected;
    void OnListCellSelected(int tag, int row, int, ItemData, const std::wstring&) override {
        selected.push_back({tag, row});
    }
    void OnListCellActivated(int, int, int, ItemData, const std::wstring&) override {}
    ColorRef GetQuoteRowBackColor(int row, ItemData) override { return row == 2 ? 0x00FFFF : 1; }
};

TEST(MarketDataDescriptors, ColoursFormatsAndTags) {
    RecordingOwner owner;
    MainMDCtrlDesc quotes(&owner);
    MainPositionCtrlDesc positions(&owner);
    MainOpenInterestCtrlDesc interest(&owner);
    // Quote list: Buy red, Sell blue, Last caption dark green over black cells.
    EXPECT_EQ(quotes.GetCellTextColor(0, 4, 0), 0x0000FFu);
    EXPECT_EQ(quotes.GetCellTextColor(0, 5, 0), 0xFF7648u);
    EXPECT_EQ(quotes.GetCellTextColor(0, 6, 0), 0u);
    EXPECT_EQ(quotes.GetHeaderTextColor(6), 0x004000u);
    // The second argument is the format the list would use by itself, and 42 is just a
    // recognisable sample. A 42 that comes back means the descriptor leaves the list's choice
    // alone; here it puts its own 9 in place of it.
    EXPECT_EQ(quotes.GetHeaderTextFormat(3, 42), 9);
    // The quote list has no row colours of its own: this yellow is the owner's answer for row 2.
    EXPECT_EQ(quotes.GetRowBkColor(2, 0), 0x00FFFFu);
    // Position list: alternating, the highlighted row yellow; column 0 top-left.
    positions.SetHighlightedRow(4);
    for (const auto& [row, colour] : std::vector<std::pair<int, ColorRef>>{
             {0, 0xFFFFFF}, {1, 0xB3E4FF}, {3, 0xB3E4FF}, {4, 0x00FFFF}, {5, 0xB3E4FF}})
        EXPECT_EQ(positions.GetRowBkColor(row, 0), colour) << row;
    EXPECT_EQ(positions.GetCellTextFormat(0, 0, 0, 42), 0);
    EXPECT_EQ(positions.GetCellTextFormat(0, 3, 0, 42), 42);
    positions.SetColumn7Format(0);
    EXPECT_EQ(positions.GetCellTextFormat(0, 7, 0, 42), 0);
    // Open interest: codes shaded and left-aligned, numbers white as the list writes them.
    EXPECT_EQ(interest.GetCellBkColor(0, 2, 0), 0xB3E4FFu);
    EXPECT_EQ(interest.GetCellBkColor(0, 3, 0), 0xFFFFFFu);
    // In an even column, one that holds codes, 42 becomes 40: the bit worth 2 is cleared and the
    // others stay. The odd column after it gets its 42 back.
    EXPECT_EQ(interest.GetCellTextFormat(0, 4, 0, 42), 40);
    EXPECT_EQ(interest.GetCellTextFormat(0, 5, 0, 42), 42);
    quotes.OnCellSelected(1, 1, 0, L"");
    positions.OnCellSelected(2, 1, 0, L"");
    interest.OnCellSelected(0, 1, 0, L"");
    EXPECT_EQ(owner.selected, (std::vector<std::pair<int, int>>{{4, 1}, {3, 2}, {5, 0}}));
}

// ---- equity and positions

struct AccountFixture : ::testing::Test {
    FakeMarketAgent agent;
    FakeBridge bridge;
    MemoryCellTable grid{1};
    MemoryCellTable list{kPositionColumns};
    AccountRules rules{agent, bridge, grid, list};
    bool dayTrade = false;
    bool realtime = true;
    std::vector<std::wstring> comboNames;
    std::wstring comboSelected;
    void SetUp() override {
        // The equity grid has a fixed number of rows that the page supplies: the rules just write
        // into them. The position list starts without rows and is filled by the rules.
        for (int i = 0; i < kEquityRows; ++i) grid.InsertRow(i, {});
        rules.dayTradeChecked = [this] { return dayTrade; };
        rules.updateRealtimePosition = [this] { return realtime; };
        rules.onCurrencyChoices = [this](const std::vector<std::wstring>& names,
                                         const std::wstring& selected) {
            comboNames = names;
            comboSelected = selected;
        };
        agent.accounts[L"A1"] = L"A1";
    }
    // Makes an answer that the page accepts: its own requester id, account A1 and the local
    // market. Tests of refused answers change one of these fields in a copy.
    BalanceResultRecord Balances(std::vector<BalanceRecord> lines,
                                 std::optional<std::int32_t> multiple = {}) {
        BalanceResultRecord r;
        r.requesterId = kMarketDataPageId;
        r.account = L"a1";  // letter case does not matter
        r.local = true;
        r.allowanceMultiple = multiple;
        r.balances = std::move(lines);
        return r;
    }
    // The same result of a query that got no answer.
    template <typename Result>
    static Result Failed(Result result) {
        result.success = false;
        return result;
    }
    // The last argument says which of the two sets the answer fills, all positions or day trades;
    // the rules keep the sets apart.
    PositionResultRecord Positions(std::vector<PositionRecord> rows, bool dayTradeOnly = false) {
        PositionResultRecord r;
        r.requesterId = kMarketDataPageId;
        r.account = L"A1";
        r.local = true;
        r.dayTradeOnly = dayTradeOnly;
        r.positions = std::move(rows);
        return r;
    }
    // Derives the day's trades from the sign of the net: 2 gives bought 2 and sold 0, -3 gives
    // bought 0 and sold 3. A net of 0 leaves both at 0, so tests of closed positions set them by
    // hand. Multiplier, delta and delivered P/L stay unset unless a test needs them.
    static PositionRecord Position(const std::wstring& code, const std::wstring& product, int net,
                                   double netPrice) {
        PositionRecord p;
        p.code = code;
        p.productCode = product;
        p.currency = L"HKD";
        p.net = net;
        p.bought = net > 0 ? net : 0;
        p.sold = net < 0 ? -net : 0;
        p.netPrice = netPrice;
        p.exchangeRate = 1;
        return p;
    }
    // Sends a notice with one record that holds a last price and nothing else, enough to reprice a
    // position.
    void Tick(const std::wstring& code, double last, std::uint64_t version) {
        auto p = Price(code, version);
        p->last = last;
        rules.OnPriceUpdate(UpdateOf({p}));
    }
};

TEST_F(AccountFixture, TheFirstCurrencyIsShownThenTheChosenOne) {
    rules.LoadAccount(L"A1");
    EXPECT_EQ(agent.calls.back(), L"queryAssets A1 111 312");
    BalanceRecord hkd{L"HKD", 10000, 500, 1234.4, -1234.6, 12345.4, 999, 0};
    BalanceRecord base{L"BASE_HKD", 1, 1, 1, 1, 1, 1, 1};
    // Written in small letters to show that the choice box offers it as "USD" and that choosing
    // "USD" finds this row again.
    BalanceRecord usd{L"usd", 7, 0, 0, 0, 0, 0, 0};
    rules.OnBalanceUpdate(Balances({hkd, base, usd}, 3));
    EXPECT_EQ(rules.SelectedCurrency(), L"HKD");
    EXPECT_EQ(comboNames, (std::vector<std::wstring>{L"HKD", L"BASE_HKD", L"USD"}));
    // Figures are grouped and rounded to whole numbers: -1234.6 becomes -1,235 and 12345.4 becomes
    // 12,345. The third cell fits 10000 + 500 + 1234.4 = 11,734.4 and the fifth 10000 + 500. The
    // allowance multiple 3 is added to its cell as "(3X)".
    const std::vector<std::wstring> cells = {
        L"10,000", L"500", L"11,734", L"-1,235", L"10,500", L"12,345  (3X)", L"HKD", L"999", L"0"};
    for (int row = 0; row < kEquityRows; ++row)
        EXPECT_EQ(grid.Cell(row, 0), cells[static_cast<std::size_t>(row)]) << row;

    rules.OnCurrencyChosen(L"USD");
    // The choice asks again without all positions; the grid waits for the answer.
    EXPECT_EQ(agent.calls.back(), L"queryAssets A1 101 312");
    EXPECT_EQ(grid.Cell(0, 0), L"10,000");
    // BASE_HKD now comes first in the answer, yet the grid shows USD's 7: the chosen currency
    // counts, and the first one is used just when none was chosen. This answer has no allowance
    // multiple, so the sixth cell is a bare 0 without a suffix.
    rules.OnBalanceUpdate(Balances({base, usd}));
    EXPECT_EQ(grid.Cell(0, 0), L"7");
    EXPECT_EQ(grid.Cell(5, 0), L"0");
}

TEST_F(AccountFixture, AResultForAnotherRequesterAccountOrMarketIsIgnored) {
    rules.LoadAccount(L"A1");
    BalanceRecord hkd{L"HKD", 5, 0, 0, 0, 0, 0, 0};
    // Each answer below is acceptable but for one field: requester, account, market or success. If
    // any one of the checks were lost, the 5 would appear in the first cell.
    auto other = Balances({hkd});
    other.requesterId = 335;
    rules.OnBalanceUpdate(other);
    other = Balances({hkd});
    other.account = L"B2";
    rules.OnBalanceUpdate(other);
    other = Balances({hkd});
    other.local = false;
    rules.OnBalanceUpdate(other);
    other = Balances({hkd});
    other.success = false;
    rules.OnBalanceUpdate(other);
    EXPECT_EQ(grid.Cell(0, 0), L"");
}

TEST_F(AccountFixture, AMissingRowOfTheChosenCurrencyLeavesTheGrid) {
    rules.LoadAccount(L"A1");
    rules.OnBalanceUpdate(Balances({{L"HKD", 5, 0, 0, 0, 0, 0, 0}}));
    rules.OnCurrencyChosen(L"USD");
    // USD is chosen but the answer has HKD alone. The grid keeps the earlier 5 and neither falls
    // back to HKD's new 6 nor goes blank, while the choice box already follows the new answer.
    rules.OnBalanceUpdate(Balances({{L"HKD", 6, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(grid.Cell(0, 0), L"5");
    EXPECT_EQ(comboNames, std::vector<std::wstring>{L"HKD"});
}

// An answer with no rows empties what it answers for; a failed query keeps what is shown and
// says it may be out of date, until an answer of that kind comes or another account is shown.
TEST_F(AccountFixture, AnEmptyAnswerEmptiesAndAFailedQueryKeepsAndTells) {
    rules.LoadAccount(L"A1");
    const BalanceRecord hkd{L"HKD", 5, 0, 0, 0, 0, 0, 0};
    const PositionRecord open = Position(L"HSIZ4", L"HSI", 2, 20000);
    // A closed position with trades today: net 0, but one bought and one sold. It keeps its row in
    // the list, unlike an answer with no positions at all.
    PositionRecord flat = Position(L"HSIZ4", L"HSI", 0, 0);
    flat.bought = 1;
    flat.sold = 1;
    struct Step {
        const char* what;
        std::function<void()> act;
        int rows;               // position list rows
        const wchar_t* cheque;  // the grid's first cell
        bool outOfDate;
    };
    // The steps run in order on one page, each starting from what the last one left. Failures of
    // positions and of balances are remembered apart: after both failed, a balance answer alone
    // leaves the warning on, and it goes when the positions are answered as well. A failure after
    // an empty answer raises it again over an empty list.
    const Step steps[] = {
        {"an open position", [&] { rules.OnPositionUpdate(Positions({open})); }, 1, L"", false},
        {"a balance", [&] { rules.OnBalanceUpdate(Balances({hkd})); }, 1, L"5", false},
        {"positions failed", [&] { rules.OnPositionUpdate(Failed(Positions({}))); }, 1, L"5", true},
        {"balances failed", [&] { rules.OnBalanceUpdate(Failed(Balances({}))); }, 1, L"5", true},
        {"balances answered", [&] { rules.OnBalanceUpdate(Balances({hkd})); }, 1, L"5", true},
        {"closed out: a flat row", [&] { rules.OnPositionUpdate(Positions({flat})); }, 1, L"5",
         false},
        {"no positions", [&] { rules.OnPositionUpdate(Positions({})); }, 0, L"5", false},
        {"no balances", [&] { rules.OnBalanceUpdate(Balances({})); }, 0, L"", false},
        {"failed again", [&] { rules.OnPositionUpdate(Failed(Positions({}))); }, 0, L"", true},
        {"another account", [&] { rules.LoadAccount(L"A2"); }, 0, L"", false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(list.RowCount(), step.rows) << step.what;
        EXPECT_EQ(grid.Cell(0, 0), step.cheque) << step.what;
        EXPECT_EQ(rules.MayBeOutOfDate(), step.outOfDate) << step.what;
    }
}

// "Display" or a fill of the account shown asks again and keeps what shows until the answer:
// a query that cannot be answered (the gateway link down) leaves the rows and balances with the
// out-of-date line, and the next answer replaces them.
TEST_F(AccountFixture, TheAccountShownAskedAgainKeepsItsFiguresUntilTheAnswer) {
    rules.LoadAccount(L"A1");
    const BalanceRecord hkd{L"HKD", 5, 0, 0, 0, 0, 0, 0};
    const BalanceRecord more{L"HKD", 7, 0, 0, 0, 0, 0, 0};
    rules.OnPositionUpdate(Positions({Position(L"HSIZ4", L"HSI", 2, 20000)}));
    rules.OnBalanceUpdate(Balances({hkd}));
    struct Step {
        const char* what;
        std::function<void()> act;
        int rows;
        const wchar_t* net;  // the first row's
        const wchar_t* cheque;
        bool outOfDate;
        int queries;
    };
    // The last number counts the queries so far, the first from LoadAccount. Each "Display" and
    // the fill add one, answers add none. The warning must survive new queries, since asking
    // proves nothing: it ends at the last step, when both positions and balances have been
    // answered.
    const Step steps[] = {
        {"Display", [&] { rules.ShowTypedAccount(L"A1"); }, 1, L"2", L"5", false, 2},
        {"its positions not answered", [&] { rules.OnPositionUpdate(Failed(Positions({}))); }, 1,
         L"2", L"5", true, 2},
        {"its balances not answered", [&] { rules.OnBalanceUpdate(Failed(Balances({}))); }, 1, L"2",
         L"5", true, 2},
        {"Display while it may be out of date", [&] { rules.ShowTypedAccount(L"A1"); }, 1, L"2",
         L"5", true, 3},
        {"a fill reloads it", [&] { rules.OnOrderUpdate(true, L"DN", L"A1"); }, 1, L"2", L"5", true,
         4},
        {"positions answered",
         [&] { rules.OnPositionUpdate(Positions({Position(L"HSIZ4", L"HSI", 3, 20000)})); }, 1,
         L"3", L"5", true, 4},
        {"balances answered", [&] { rules.OnBalanceUpdate(Balances({more})); }, 1, L"3", L"7",
         false, 4},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(list.RowCount(), step.rows) << step.what;
        // Guards the cell read, so that an unexpectedly empty list is reported by the row count
        // above alone.
        if (list.RowCount() > 0) {
            EXPECT_EQ(list.Cell(0, 3), step.net) << step.what;
        }
        EXPECT_EQ(grid.Cell(0, 0), step.cheque) << step.what;
        EXPECT_EQ(rules.MayBeOutOfDate(), step.outOfDate) << step.what;
        EXPECT_EQ(agent.Count(L"queryAssets"), step.queries) << step.what;
    }
}

// A keystroke reaches the other windows only when the text names an account or is emptied: half
// an account, or "ZZZ9", goes to no window.
TEST_F(AccountFixture, TypingBroadcastsKnownAccountsAndAnEmptyTextClears) {
    agent.accounts[L"AB"] = L"AB";
    rules.LoadAccount(L"A1");
    rules.OnBalanceUpdate(Balances({{L"HKD", 5, 0, 0, 0, 0, 0, 0}}));
    // Typed one after the other into a page that shows A1. "A" and "Z" are the beginnings of
    // something, "ZZZ9" is complete but unknown; only "AB" and the empty text go out.
    for (const wchar_t* text : {L"A", L"AB", L"Z", L"ZZZ9", L""}) rules.OnAccountEditChange(text);
    EXPECT_EQ(bridge.accountsChanged, (std::vector<std::wstring>{L"AB", L""}));
    // Typed, not settled on: the order panels' filters do not follow them.
    EXPECT_EQ(bridge.accountKinds, std::vector<LParam>(2, kAccountTyped));
    EXPECT_EQ(rules.CurrentAccount(), L"");
    EXPECT_EQ(grid.Cell(0, 0), L"");
    // The single query is LoadAccount's: typing alone asks for no figures, not even when the text
    // names an account.
    EXPECT_EQ(agent.Count(L"queryAssets"), 1);
}

// Another window's account in the box: the page shows that account's figures, asked for at
// once, or none for a text that names no account; never the last account's under it.
TEST_F(AccountFixture, AnotherWindowsAccountIsShownOrNothingIs) {
    agent.accounts[L"B2"] = L"B2";
    rules.LoadAccount(L"A1");
    rules.OnPositionUpdate(Positions({Position(L"HSIZ4", L"HSI", 2, 20000)}));
    rules.OnBalanceUpdate(Balances({{L"HKD", 5, 0, 0, 0, 0, 0, 0}}));
    const struct {
        const wchar_t* text;
        const wchar_t* shown;
        // Queries so far, with LoadAccount's as the first. The repeated B2 adds none because it is
        // already shown. The return to A1 must ask again, since A1's figures were dropped on the
        // way.
        int queries;
    } steps[] = {
        {L"B2", L"B2", 2},  // asked for
        {L"B2", L"B2", 2},  // shown already
        {L"B", L"", 2},     // no such account
        {L"A1", L"A1", 3}, {L"", L"", 3},
    };
    for (const auto& step : steps) {
        rules.OnOtherWindowsAccount(step.text);
        EXPECT_EQ(rules.CurrentAccount(), step.shown) << step.text;
        EXPECT_EQ(agent.Count(L"queryAssets"), step.queries) << step.text;
        // No answer is delivered after the first change, so list and grid stay empty at each step,
        // also when A1 comes back: its old figures must not return from some store.
        EXPECT_EQ(list.RowCount(), 0) << step.text;
        EXPECT_EQ(grid.Cell(0, 0), L"") << step.text;
    }
}

// One account a page: once the page changed to B2, nothing pressed before B2's answer (or after
// it failed) lists, sums or reprices A1's rows, and no tick writes an FPL into B2's grid.
TEST_F(AccountFixture, AnAccountChangeLeavesNothingOfTheLastAccountWhateverIsPressed) {
    agent.accounts[L"B2"] = L"B2";
    const struct {
        const char* what;
        std::function<void()> press;
    } presses[] = {
        {"P/L Cash", [&] { rules.OnDisplayModeChange(display_mode::kCash); }},
        {"HSI Delta", [&] { rules.OnDisplayModeChange(display_mode::kHsiDelta); }},
        {"Last", [&] { rules.OnDisplayModeChange(display_mode::kLast); }},
        {"P/L", [&] { rules.OnDisplayModeChange(display_mode::kPoints); }},
        {"day trade on",
         [&] {
             dayTrade = true;
             rules.OnDayTradeOnly();
         }},
        {"day trade off",
         [&] {
             dayTrade = false;
             rules.OnDayTradeOnly();
         }},
        {"a tick of A1's contract", [&] { Tick(L"HSIZ4", 20100, 7); }},
        {"another currency", [&] { rules.OnCurrencyChosen(L"BASE_HKD"); }},
        {"A1's answer, late",
         [&] {
             // These answers are correct in themselves but name A1 while the page shows B2. Both
             // position sets and the balances are sent, because each is taken in on its own.
             rules.OnPositionUpdate(Positions({Position(L"HSIZ4", L"HSI", 2, 20000)}));
             rules.OnPositionUpdate(Positions({Position(L"HSIZ4", L"HSI", 2, 20000)}, true));
             rules.OnBalanceUpdate(Balances({{L"HKD", 5, 0, 0, 0, 0, 0, 0}}));
         }},
    };
    const struct {
        const char* how;
        std::function<void()> change;
    } changes[] = {
        {"another window's account", [&] { rules.OnOtherWindowsAccount(L"B2"); }},
        {"typed and shown", [&] { rules.ShowTypedAccount(L"B2"); }},
        {"then its answer failed",
         [&] {
             rules.OnOtherWindowsAccount(L"B2");
             // The failed answers have to name B2. With the helpers' default account they would be
             // ignored as A1's, and the case would be the same as the first one.
             auto positions = Failed(Positions({}));
             positions.account = L"B2";
             rules.OnPositionUpdate(positions);
             auto balances = Failed(Balances({}));
             balances.account = L"B2";
             rules.OnBalanceUpdate(balances);
         }},
    };
    for (const auto& change : changes) {
        // Clears the page and puts flag and mode back, so that the presses of the change before do
        // not reach into this one.
        rules.LoadAccount({});
        dayTrade = false;
        rules.OnDisplayModeChange(display_mode::kPoints);
        rules.LoadAccount(L"A1");
        auto hsi = Position(L"HSIZ4", L"HSI", 2, 20000);
        hsi.multiplier = 50;
        hsi.delta = 1;
        rules.OnPositionUpdate(Positions({hsi}));
        // Fills the day-trade set too. With one set filled, a change that forgot to empty the
        // other would go unnoticed.
        rules.OnPositionUpdate(Positions({hsi}, true));
        rules.OnBalanceUpdate(
            Balances({{L"HKD", 5, 0, 0, 0, 0, 0, 0}, {L"BASE_HKD", 6, 0, 0, 0, 0, 0, 0}}));
        // Makes sure there is something to lose: without A1's row in the list, the emptiness
        // checked below would hold for no reason.
        ASSERT_EQ(list.RowCount(), 1) << change.how;
        change.change();
        ASSERT_EQ(rules.CurrentAccount(), L"B2") << change.how;
        for (const auto& press : presses) {
            press.press();
            EXPECT_EQ(list.RowCount(), 0) << change.how << ", " << press.what;
            for (int row = 0; row < kEquityRows; ++row) {
                // This row holds the name of a currency, not a figure of an account, so it may
                // have text after a currency is chosen.
                if (row != kEquityCurrencyRow) {
                    EXPECT_EQ(grid.Cell(row, 0), L"")
                        << change.how << ", " << press.what << " row " << row;
                }
            }
            // The stored rows are checked as well as the visible ones: a set left filled would
            // come back to the list with the next change of mode or box.
            EXPECT_TRUE(rules.AllPositions().rows.empty()) << change.how << ", " << press.what;
            EXPECT_TRUE(rules.DayTradePositions().rows.empty()) << change.how << ", " << press.what;
        }
    }
}

// A typed account the agent does not know shows no one's figures, also while it is being told.
TEST_F(AccountFixture, AnUnknownAccountIsToldOverAnEmptyPage) {
    struct Watching : vexa_test::RecordingPresenter {
        // Runs while the message is being shown, before messageBoxOk returns. A check made after
        // ShowTypedAccount could not tell whether the page was emptied before or after the
        // message.
        std::function<void()> onShown;
        int messageBoxOk(const std::wstring& caption, const std::wstring& text) override {
            if (onShown) onShown();
            return vexa_test::RecordingPresenter::messageBoxOk(caption, text);
        }
    } watching;
    UserMessagePresenter* previous = SetUserMessagePresenter(&watching);
    rules.LoadAccount(L"A1");
    rules.OnPositionUpdate(Positions({Position(L"HSIZ4", L"HSI", 2, 20000)}));
    rules.OnBalanceUpdate(Balances({{L"HKD", 5, 0, 0, 0, 0, 0, 0}}));
    // Neither value can come from an empty page, so the expectations of 0 rows and an empty cell
    // also prove that the message was shown and the hook ran.
    int rowsWhileTold = -1;
    std::wstring chequeWhileTold = L"?";
    watching.onShown = [&] {
        rowsWhileTold = list.RowCount();
        chequeWhileTold = grid.Cell(0, 0);
    };
    EXPECT_FALSE(rules.ShowTypedAccount(L"ZZZ9"));
    // Put back before the checks, because the replacement lives on this test's stack and must not
    // stay installed after it.
    SetUserMessagePresenter(previous);
    EXPECT_EQ(watching.shown, std::vector<std::wstring>{L"Can not find account number"});
    EXPECT_EQ(rowsWhileTold, 0);
    EXPECT_EQ(chequeWhileTold, L"");
    EXPECT_EQ(rules.CurrentAccount(), L"");
    EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(AccountFixture, ADoneLocalOrderOfTheShownAccountReloadsIt) {
    rules.LoadAccount(L"A1");
    struct Case {
        std::optional<bool> local;
        const wchar_t* status;
        const wchar_t* account;
        int queries;
    };
    // The query count starts at 1 from LoadAccount. Only a local order with status DN or PD adds
    // one. PA, a foreign order and an order of unknown market add none, and the account must match
    // in letter case here: "a1" reloads nothing, though the balance answers above accept it.
    const Case cases[] = {{true, L"DN", L"A1", 2}, {true, L"PD", L"A1", 3},
                          {true, L"PA", L"A1", 3}, {false, L"DN", L"A1", 3},
                          {true, L"DN", L"a1", 3}, {std::nullopt, L"DN", L"A1", 3}};
    for (const Case& c : cases) {
        rules.OnOrderUpdate(c.local, c.status, c.account);
        EXPECT_EQ(agent.Count(L"queryAssets"), c.queries) << c.status;
    }
    ScopedPresenter presenter;
    rules.ShowTypedAccount(L"nobody");
    EXPECT_EQ(presenter.presenter.shown, std::vector<std::wstring>{L"Can not find account number"});
}

TEST_F(AccountFixture, DeltaModesListTheirProductsWithAGrandTotal) {
    rules.LoadAccount(L"A1");
    auto hsi = Position(L"HSIZ4", L"HSI", 2, 20000);
    // The delta column is the net times the delta: 2 x 1 = 2 for HSI and -3 x 0.2 = -0.6 for MHI,
    // together 1.4. HHI has a delta too but is not among the products of this mode, so it neither
    // gets a row nor enters the total.
    hsi.delta = 1;
    auto mhi = Position(L"MHIZ4", L"MHI", -3, 20000);
    mhi.delta = 0.2;
    auto hhi = Position(L"HHIZ4", L"HHI", 1, 7000);
    hhi.delta = 1;
    rules.OnPositionUpdate(Positions({hsi, mhi, hhi}));
    rules.OnDisplayModeChange(display_mode::kHsiDelta);
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.Cell(0, 7), L"2");
    EXPECT_EQ(list.Cell(1, 7), L"-0.6");
    EXPECT_EQ(list.Cell(2, 0), L"Grand Total");
    // The expected text comes from the formatter itself, so this checks the sum and not how many
    // decimals the total shows.
    EXPECT_EQ(list.Cell(2, 7), FormatPrice(1.4, 0));
    EXPECT_EQ(rules.HighlightedRow(), 2);
    EXPECT_EQ(rules.Column7TextId(), 5297);
    // The subscription follows the rows on display: HHIZ4, left out by the mode, is left out of
    // the key as well.
    EXPECT_EQ(agent.calls.back(), L"subscribeContracts LPO HSIZ4 MHIZ4");
    // Clicking the total sends nothing.
    rules.OnCellSelected(2);
    EXPECT_TRUE(bridge.notices.empty());
    rules.OnCellSelected(0);
    ASSERT_EQ(bridge.notices.size(), 2u);
    EXPECT_EQ(bridge.notices[1].choice, kChoiceLast);
    // No HSI or MHI position: no total either.
    rules.OnPositionUpdate(Positions({hhi}));
    EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(AccountFixture, LivePointsAndMoneyFollowTheLastPrice) {
    rules.LoadAccount(L"A1");
    auto open = Position(L"HSIZ4", L"HSI", 2, 20000);
    open.multiplier = 50;
    open.profitLoss = 777;  // delivered
    // Nothing is open, so its result is fixed by the two trades: (20050 - 20000) x 1 = 50 points.
    // The 99999 sent below would give an absurd figure if the last price entered the sum.
    auto closed = Position(L"HSIF5", L"HSI", 0, 0);
    closed.bought = 1;
    closed.sold = 1;
    closed.boughtPrice = 20000;
    closed.soldPrice = 20050;
    rules.OnPositionUpdate(Positions({open, closed}));
    // No price notice yet: the delivered P/L.
    EXPECT_EQ(list.Cell(0, 7), L"777.00");
    EXPECT_EQ(list.Cell(1, 7), L"0.00");
    Tick(L"HSIZ4", 20100, 2);
    Tick(L"HSIF5", 99999, 2);
    // Live points are the price move times the net: (20100 - 20000) x 2 = 200. In money they are
    // multiplied by the 50 per point, which gives the HKD 10,000.00 further down.
    EXPECT_EQ(list.Cell(0, 7), L"200.00");
    EXPECT_EQ(list.Cell(1, 7), L"50.00");  // closed out: whatever the price
    rules.OnDisplayModeChange(display_mode::kCash);
    EXPECT_EQ(list.Cell(0, 7), L"HKD 10,000.00");
    EXPECT_EQ(rules.Column7Format(), kTextFormatLeft);
    rules.OnDisplayModeChange(display_mode::kLast);
    EXPECT_EQ(list.Cell(0, 6), L"20100.00");
    EXPECT_EQ(list.Cell(0, 7), L"200.00");
    // The same price again writes nothing.
    const int writes = list.Writes();
    // A new version with an unchanged price: the record is new, yet no cell may be written for it.
    Tick(L"HSIZ4", 20100, 3);
    EXPECT_EQ(list.Writes(), writes);
}

TEST_F(AccountFixture, RealtimeOffKeepsTheDeliveredFigures) {
    realtime = false;
    // The agent already holds a price when the list is built.
    auto held = Price(L"HSIZ4");
    held->last = 20100;
    agent.prices[L"HSIZ4"] = held;
    rules.LoadAccount(L"A1");
    rules.OnBalanceUpdate(Balances({{L"HKD", 1000, 0, 0, 0, 0, 0, 0}}));
    auto open = Position(L"HSIZ4", L"HSI", 2, 20000);
    open.multiplier = 50;
    open.profitLoss = 777;
    rules.OnPositionUpdate(Positions({open}));
    EXPECT_EQ(list.Cell(0, 7), L"777.00");
    // Ignored altogether with the setting off: the P/L stays at 777 and the "Last" column later
    // still shows 20100, not this 20200.
    Tick(L"HSIZ4", 20200, 2);
    EXPECT_EQ(list.Cell(0, 7), L"777.00");
    // In money the delivered points are at HSI's 50 a point.
    rules.OnDisplayModeChange(display_mode::kCash);
    // 777 points x 50 = 38,850.
    EXPECT_EQ(list.Cell(0, 7), L"HKD 38,850.00");
    // "Last" shows the price held at the rebuild beside the delivered P/L.
    rules.OnDisplayModeChange(display_mode::kLast);
    EXPECT_EQ(list.Cell(0, 6), L"20100.00");
    EXPECT_EQ(list.Cell(0, 7), L"777.00");
    const auto& row = *rules.AllPositions().rows.front();
    // None of the live figures may be set on the stored row; if one were, later sums and rebuilds
    // would take it for a figure moved by a price.
    EXPECT_FALSE(row.lastPrice || row.points || row.currencyPL || row.basePL);
    EXPECT_EQ(grid.Cell(3, 0), L"0");  // the balance result's FPL, untouched
}

TEST_F(AccountFixture, ARebuildShowsTheDeliveredFiguresUntilANotice) {
    auto held = Price(L"HSIZ4");
    held->last = 20100;
    agent.prices[L"HSIZ4"] = held;
    rules.LoadAccount(L"A1");
    auto open = Position(L"HSIZ4", L"HSI", 2, 20000);
    open.multiplier = 50;
    open.profitLoss = 777;
    rules.OnPositionUpdate(Positions({open}));
    EXPECT_EQ(list.Cell(0, 7), L"777.00");
    const auto& row = *rules.AllPositions().rows.front();
    // The held price was known when the list was built, but the live fields stay empty until a
    // notice arrives. This is what lets the list tell delivered figures from live ones.
    EXPECT_FALSE(row.lastPrice || row.points || row.currencyPL || row.basePL);
    // The notice with the same price as the agent held still reprices the row.
    Tick(L"HSIZ4", 20100, 2);
    EXPECT_EQ(list.Cell(0, 7), L"200.00");
    // A later rebuild keeps what the notices computed.
    rules.OnDisplayModeChange(display_mode::kLast);
    // The change of mode builds the list again. The delivered 777 must not come back over the live
    // result.
    EXPECT_EQ(list.Cell(0, 7), L"200.00");
}

// The indicative FPL and Equity add money to money: a row a price moved counts its live P/L, one
// no price moved yet its delivered points at its value per point; a row without a value per
// point has no money to add.
TEST_F(AccountFixture, IndicativeFplSumsEveryRowInMoney) {
    rules.LoadAccount(L"A1");
    rules.OnBalanceUpdate(
        Balances({{L"HKD", 1000, 0, 0, 0, 0, 0, 0}, {L"BASE_HKD", 2000, 0, 0, 0, 0, 0, 0}}));
    auto repriced = Position(L"HSIZ4", L"HSI", 1, 20000);
    repriced.multiplier = 50;
    repriced.profitLoss = 0;
    repriced.exchangeRate = 1;
    auto delivered = Position(L"HHIZ4", L"HHI", 1, 7000);
    delivered.multiplier = 50;
    delivered.profitLoss = 12;  // points, delivered; no price arrives for it
    auto noMultiplier = Position(L"MHIZ4", L"MHI", 1, 20000);
    noMultiplier.profitLoss = 40;  // a price arrives but no money follows from it
    auto usd = Position(L"UCNZ4", L"UCN", 1, 7);
    usd.currency = L"USD";
    usd.multiplier = 100;
    // One USD is 7.8 of the base currency. The rate matters only to the BASE_HKD sum; while HKD is
    // shown this row is left out, since it is in another currency.
    usd.exchangeRate = 7.8;
    usd.profitLoss = 99;
    rules.OnPositionUpdate(Positions({repriced, delivered, noMultiplier, usd}));
    Tick(L"HSIZ4", 20010, 2);  // 10 points x 50
    Tick(L"MHIZ4", 20010, 2);
    // HKD: 500 live and 12 x 50 = 600 delivered.
    EXPECT_EQ(grid.Cell(3, 0), L"1,100");
    // The HKD cash of 1000 plus the FPL of 1,100. MHIZ4 moved 10 points and has 40 delivered, but
    // without a multiplier neither becomes money, so it adds nothing.
    EXPECT_EQ(grid.Cell(4, 0), L"2,100");
    // In the base currency each row's money times its rate: the USD row 1 point x 100 x 7.8.
    rules.OnCurrencyChosen(L"BASE_HKD");
    Tick(L"UCNZ4", 8, 2);
    // 500 + 600 + 780 = 1,880, and the base cash of 2000 on top gives 3,880. The tick replaces the
    // 99 delivered points of UCNZ4 by the live one.
    EXPECT_EQ(grid.Cell(3, 0), L"1,880");
    EXPECT_EQ(grid.Cell(4, 0), L"3,880");
}

TEST_F(AccountFixture, TheDayTradeBoxSwitchesSetsWithoutAQuery) {
    rules.LoadAccount(L"A1");
    rules.OnPositionUpdate(Positions({Position(L"HSIZ4", L"HSI", 2, 20000)}));
    // Arrives while the box is off. It is stored without touching the list, which still shows
    // HSIZ4, and waits there for the box to be ticked.
    rules.OnPositionUpdate(Positions({Position(L"MHIZ4", L"MHI", 1, 20000)}, true));
    EXPECT_EQ(list.Cell(0, 0), L"HSIZ4");
    const int queries = agent.Count(L"queryAssets");
    dayTrade = true;
    rules.OnDayTradeOnly();
    EXPECT_EQ(list.Cell(0, 0), L"MHIZ4");
    dayTrade = false;
    rules.OnDayTradeOnly();
    EXPECT_EQ(list.Cell(0, 0), L"HSIZ4");
    EXPECT_EQ(agent.Count(L"queryAssets"), queries);
}

// Lets the CSV writer read a table as it reads a list on the screen. It holds a reference, so the
// table has to outlive it; the test passes it as a temporary for one call.
struct TableTexts : ListTexts {
    const CellTable& table;
    explicit TableTexts(const CellTable& t) : table(t) {}
    int itemCount() const override { return table.RowCount(); }
    std::wstring itemText(int row, int col) const override { return table.Cell(row, col); }
};

TEST_F(AccountFixture, PrintedPositionsQuoteTheGroupedMoney) {
    rules.LoadAccount(L"A1");
    auto open = Position(L"HSIZ4", L"HSI", 2, 20000);
    open.multiplier = 50;
    rules.OnPositionUpdate(Positions({open}));
    rules.OnDisplayModeChange(display_mode::kCash);
    Tick(L"HSIZ4", 20100, 2);
    const auto path = std::filesystem::temp_directory_path() / "vexa_positions_test.csv";
    // One caption id for each of the position list's columns: the array has to keep in step with
    // kPositionColumns, which is passed beside it.
    const int captions[] = {5289, 5290, 5291, 5292, 5293, 5294, 5295, 5296};
    ASSERT_TRUE(WriteListCsv(path.wstring(), kPositionColumns, captions, TableTexts(list)));
    // Opened in binary so that the line ends arrive as written. In text mode Windows would turn
    // "\r\n" into "\n" and the search below would fail.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    // The money holds a comma from its grouping, so its field is quoted; without the quotes it
    // would split into two columns. The fields without a comma stay bare.
    EXPECT_NE(text.str().find("HSIZ4,2,0,2,0.00,0.00,20000.00,\"HKD 10,000.00\"\r\n"),
              std::string::npos)
        << text.str();
}

// ---- depth window

ContractRecord Contract(const std::wstring& code, const std::wstring& product,
                        const std::wstring& exchange) {
    ContractRecord c;
    c.code = code;
    c.productCode = product;
    c.exchangeCode = exchange;
    c.displayName = code + L" name";
    return c;
}

struct DepthFixture : ::testing::Test {
    FakeMarketAgent agent;
    FakeBridge bridge;
    MemoryCellTable info{7};
    MemoryCellTable depth{10};
    void SetUp() override {
        // Three kinds of contract: MHIZ4 is local, NQZ4 is on a foreign exchange that has a value
        // in the agent, and ESZ4 is on one that has none and so counts as being without a feed.
        agent.contracts[L"MHIZ4"] = Contract(L"MHIZ4", L"MHI", L"HKFE");
        agent.contracts[L"MHIZ4"].local = true;
        agent.contracts[L"NQZ4"] = Contract(L"NQZ4", L"NQ", L"CME");
        agent.contracts[L"ESZ4"] = Contract(L"ESZ4", L"ES", L"CME2");
        agent.exchangeValues[L"CME"] = 1;
    }
};

TEST_F(DepthFixture, ContractsSetTheLookAndTheSubscription) {
    PriceDepthRules rules(agent, bridge, info, depth, 3);
    // The key ends in the window's number, so several depth windows can each hold a subscription
    // of their own.
    EXPECT_EQ(rules.Key(), L"PD3");
    rules.SetContract(L"MHIZ4");
    EXPECT_TRUE(rules.Look().miniIndex);
    EXPECT_FALSE(rules.Look().smallFont);
    EXPECT_EQ(agent.calls.back(), L"subscribeContract MHIZ4 PD3");
    rules.SetContract(L"NQZ4");
    EXPECT_FALSE(rules.Look().miniIndex);
    EXPECT_TRUE(rules.Look().smallFont);
    // A foreign exchange without a feed: the name only, nothing subscribed.
    const auto calls = agent.calls.size();
    rules.SetContract(L"ESZ4");
    EXPECT_EQ(agent.calls.size(), calls);
    ScopedPresenter presenter;
    rules.SetContract(L"XXX");
    EXPECT_EQ(presenter.presenter.shown,
              std::vector<std::wstring>{L"Contract NOT Tradable, please input again !"});
    // An unknown code does not leave the contract before it in place: the window ends up with
    // none.
    EXPECT_FALSE(rules.Contract());
}

TEST_F(DepthFixture, ClicksHandPricesButNotQuantities) {
    PriceDepthRules rules(agent, bridge, info, depth, 1);
    rules.OnCellSelected(kDepthListId, 0, 7, L"21003");
    EXPECT_TRUE(bridge.notices.empty());  // no contract yet
    rules.SetContract(L"MHIZ4");
    rules.OnCellSelected(kDepthListId, 0, 7, L"21003");  // A3
    rules.OnCellSelected(kDepthListId, 1, 4, L"12");     // B1 quantity
    rules.OnCellSelected(kInfoListId, 0, 4, L"21000");
    // The click on A3 sends two notices, the contract and then its price 21003. The other two
    // clicks add one between them, which selects the contract and hands no price.
    ASSERT_EQ(bridge.notices.size(), 3u);
    EXPECT_EQ(bridge.notices[0].text, L"MHIZ4");
    EXPECT_EQ(bridge.notices[1].message, WM_VEXA_MAIN_SELECT_CONTRACT_PRICE);
    EXPECT_EQ(bridge.notices[1].text, L"21003");
    EXPECT_EQ(bridge.notices[1].choice, 1);
    EXPECT_EQ(bridge.notices[2].message, WM_VEXA_MAIN_SELECT_CONTRACT);
}

TEST_F(DepthFixture, ShutdownDropsOnlyTheHeldContract) {
    PriceDepthRules rules(agent, bridge, info, depth, 1);
    EXPECT_TRUE(rules.Reopen());
    // Reopen() reports true just once; a second call on a window that is already open has nothing
    // to do and says so.
    EXPECT_FALSE(rules.Reopen());
    rules.SetContract(L"MHIZ4");
    rules.SetContract(L"NQZ4");
    rules.Shutdown();
    EXPECT_TRUE(rules.IsClosed());
    // A change from MHIZ4 to NQZ4 sends no unsubscription, since the new contract takes over the
    // key. The single one comes from Shutdown() and names the contract held at that time.
    EXPECT_EQ(agent.Count(L"unsubscribeContract "), 1);
    EXPECT_EQ(agent.calls.back(), L"unsubscribeContract NQZ4 PD1");
}

// ---- option chain

ContractRecord Option(wchar_t type, double strike, int year = 2024, int month = 7) {
    ContractRecord c;
    wchar_t code[32];
    // Strike 31 and type C give "HSI00031C4". Year and month do not enter the code, so options of
    // two series with the same strike would share it; the weekly tests add a suffix to keep them
    // apart.
    std::swprintf(code, 32, L"HSI%05d%lc4", static_cast<int>(strike), type);
    c.code = code;
    c.productCode = L"HSI";
    c.type = type;
    c.year = year;
    c.month = month;
    c.strikeText = std::to_wstring(static_cast<int>(strike));
    c.strike = strike;
    return c;
}

ContractRecord Futures(const std::wstring& code, int year, int month,
                       std::optional<double> reference = {}) {
    ContractRecord c;
    // Type and strike stay at their defaults, which sets a futures record apart from the options
    // made above. The reference price is optional and serves the preselection of a strike.
    c.code = code;
    c.productCode = L"HSI";
    c.year = year;
    c.month = month;
    c.referencePrice = reference;
    return c;
}

TEST(OptionChain, MonthLabelsFromThisMonthOn) {
    auto weekly = Futures(L"HSIN4W05", 2024, 7);
    weekly.weekly = true;
    // May lies before the given month and is dropped; the others come out in order whatever their
    // order here. The weekly series takes its "W05" from the end of its code, while an ordinary
    // month's label ends in a blank that callers have to repeat when they choose it.
    const auto months = GroupByMonth({Futures(L"HSIK4", 2024, 5), Futures(L"HSIN4", 2024, 7),
                                      Futures(L"HSIM4", 2024, 6), weekly},
                                     2024, 6);
    std::vector<std::wstring> labels;
    for (const auto& [label, list] : months) labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"2024/06 ", L"2024/07 ", L"2024/07 W05"}));
}

TEST(OptionChain, PreselectionAroundTheReferencePrice) {
    std::vector<ContractRecord> month;
    for (int strike = 18000; strike <= 26000; strike += 200) month.push_back(Option(L'C', strike));
    const struct {
        std::optional<double> reference;
        double expected;
    } cases[] = {{21950, 22000}, {21900, 21800}, {std::nullopt, 22000}, {10000, 22000}};
    // The 41 strikes run from 18000 in steps of 200, so the middle one, index 20, is 22000. 21950
    // is nearest to 22000; 21900 lies halfway between two strikes and takes the lower, 21800. With
    // no reference, or one far outside the strikes such as 10000, the middle is used.
    for (const auto& c : cases) {
        std::optional<ContractRecord> underlying;
        const StrikeList strikes = CollectStrikes(month, underlying);
        ASSERT_EQ(strikes.size(), 41u);
        const int index = PreselectStrike(strikes, c.reference);
        EXPECT_EQ(strikes[static_cast<std::size_t>(index)]->strike, c.expected);
    }
}

TEST(OptionChain, WindowsOfStrikes) {
    const struct {
        int k, n, lo, hi;
    } cases[] = {{20, 41, 11, 30}, {3, 41, 0, 19}, {38, 41, 22, 41},
                 {40, 41, 22, 41}, {5, 12, 0, 12}, {0, 12, 0, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(LocalChainWindow(c.k, c.n), std::make_pair(c.lo, c.hi)) << c.k << "/" << c.n;
    // Each row takes two ids, 2 x row + 1 for the call and 2 x row + 2 for the put. Calls are
    // therefore odd, and no id is 0. Row 18, the last of a full window, has 37 and 38.
    EXPECT_EQ(CallId(18), 37u);
    EXPECT_EQ(PutId(18), 38u);
    EXPECT_EQ(RowOfId(38), 18);
    EXPECT_FALSE(IsCallId(38));
}

TEST(OptionChain, ExpiryFromTradingDatesOrTheWeeklyCode) {
    const std::vector<TradingDateRecord> dates = {{2024, 6, 27}, {2024, 7, 30}};
    auto weekly = Futures(L"HSIN4W12", 2024, 7);
    weekly.weekly = true;
    const struct {
        ContractRecord futures;
        int day, month;
    } cases[] = {
        {Futures(L"HSIN4", 2024, 7), 30, 7}, {weekly, 12, 7}, {Futures(L"HSIU4", 2024, 9), 1, 1}};
    // An ordinary month looks its day up in the trading dates, 30 July here. A weekly series reads
    // the day from the "W12" in its code even though July has a trading date. September has
    // neither, and the result falls back to 1 January.
    for (const auto& c : cases) {
        const TradingDateRecord expiry = ExpiryOf(c.futures, dates);
        EXPECT_EQ(expiry.day, c.day) << c.futures.code;
        EXPECT_EQ(expiry.month, c.month) << c.futures.code;
    }
}

struct ChainFixture : ::testing::Test {
    FakeMarketAgent agent;
    FakeBridge bridge;
    MemoryCellTable chain{kChainColumns};
    MemoryCellTable futures{kFuturesColumns};
    std::unique_ptr<LocalOptionsRules> page;
    void SetUp() override {
        // One futures contract with reference price 42, and strikes 30 to 50 for the same month.
        // All of it is in place before Start(), which loads the product's months and preselects a
        // strike.
        std::vector<ContractRecord> contracts = {Futures(L"HSIN4", 2024, 7, 42)};
        for (int strike = 30; strike <= 50; strike += 1) {
            contracts.push_back(Option(L'C', strike));
            if (strike != 31) contracts.push_back(Option(L'P', strike));  // 31: a lone call
        }
        agent.productContracts[L"HSI"] = contracts;
        agent.tradingDates = {{2024, 7, 2}};
        agent.interestRate = 0.10;
        page = std::make_unique<LocalOptionsRules>(agent, bridge, chain, futures);
        page->Start(2024, 1);
    }
};

TEST_F(ChainFixture, ShowSubscribesTheWindowUnderItsKeys) {
    EXPECT_EQ(page->MonthLabels(), std::vector<std::wstring>{L"2024/07 "});
    ASSERT_EQ(page->StrikeTexts().size(), 21u);
    EXPECT_EQ(page->StrikeTexts()[static_cast<std::size_t>(page->PreselectedStrike())], L"42");
    page->Show(L"40", L"HSI 2024/07 ");
    // Strike 40 has index 10 of 21, so the window runs from index 1 up to 20: 19 rows, strikes 31
    // to 49. It is wide enough to include the lone call at 31 as row 0.
    ASSERT_EQ(page->ChainRows().size(), 19u);
    EXPECT_EQ(chain.Cell(0, kChainStrikeColumn), L"31");
    EXPECT_EQ(page->Title(), L"HSI 2024/07 ");
    EXPECT_EQ(agent.Count(L"subscribeContracts OPI HSIN4"), 1);
    // Row 0 (strike 31) has no put: 37 codes, not 38.
    const std::wstring& options = agent.calls.back();
    EXPECT_EQ(options.rfind(L"subscribeContracts OMI", 0), 0u);
    // Counts blanks: one stands before the key and one before each code. 19 rows with a call and a
    // put would make 38 codes, less the missing put 37.
    EXPECT_EQ(std::count(options.begin(), options.end(), L' '), 1 + 37);
    // A click on the missing put does nothing; a call's bid hands its text.
    page->OnChainCellSelected(0, 8, L"1");
    EXPECT_TRUE(bridge.notices.empty());
    page->OnChainCellSelected(0, 3, L"11.5");
    ASSERT_EQ(bridge.notices.size(), 2u);
    EXPECT_EQ(bridge.notices[0].text, L"HSI00031C4");
    EXPECT_EQ(bridge.notices[1].choice, 0);
    page->Clear();
    page->Clear();
    // The page holds two keys, OPI for the futures and OMI for the options, and drops each once.
    // The second Clear() finds nothing held and sends nothing.
    EXPECT_EQ(agent.Count(L"unsubscribeContracts"), 2);
}

TEST_F(ChainFixture, RiskColumnsFromTheModel) {
    // The clock fixes today's date for the model and has to live until the prices are sent. 1
    // January to 2 July 2024 is 183 days, the half year of the example.
    FixedDateClock clock(2024, 1, 1);  // 183 days before the expiry
    page->Show(L"40", L"HSI");
    // The window starts at strike 31, so strike 40 is nine rows down.
    const int row = 9;  // strike 40
    ASSERT_EQ(chain.Cell(row, kChainStrikeColumn), L"40");
    auto underlying = Price(L"HSIN4");
    // The model is fed from both sides of the quote: 41.9 and 42.1 have their middle at 42, and
    // the call's 4.75 and 4.77 at 4.76, the numbers of the example.
    underlying->bid = 41.9;
    underlying->ask = 42.1;
    auto call = Price(page->ChainRows()[row]->call->code);
    call->bidPrices[0] = 4.75;
    call->askPrices[0] = 4.77;
    auto oneSided = Price(page->ChainRows()[row]->put->code);
    oneSided->bidPrices[0] = 0.5;
    page->OnViewModeChanged(view_mode::kRisk);
    page->OnPriceUpdate(UpdateOf({underlying, call, oneSided}));
    // Hull's example: S 42, K 40, r 10%, half a year, a call of 4.76 has sigma 20% and delta
    // 0.779.
    const double delta = std::stod(chain.Cell(row, 0));
    const double volatility = std::stod(chain.Cell(row, 1));
    // The cell holds rounded text, so the tolerance leaves room for one step in the second
    // decimal. The volatility is shown in percent, 20 and not 0.20.
    EXPECT_NEAR(delta, 0.78, 0.011);
    EXPECT_NEAR(volatility, 20.0, 0.5);
    EXPECT_EQ(chain.Cell(row, 12), L"");  // the put has no ask
    // No new notice follows: the page must fill the second risk view from the prices it already
    // holds.
    page->OnViewModeChanged(view_mode::kRisk2);
    EXPECT_FALSE(chain.Cell(row, 0).empty());
    EXPECT_FALSE(chain.Cell(row, 1).empty());
}

TEST_F(ChainFixture, FuturesRowPremiumNeedsTheIndex) {
    page->Show(L"40", L"HSI");
    auto index = Price(L"HSI_INDEX");
    index->last = 18000.5;
    auto underlying = Price(L"HSIN4");
    underlying->last = 18050;
    page->OnPriceUpdate(UpdateOf({underlying}));
    EXPECT_EQ(futures.Cell(0, 10), L"");  // no index yet: empty, not the last price
    underlying->version = 2;
    page->OnPriceUpdate(UpdateOf({index, underlying}));
    // The futures' last less the index: 18050 - 18000.5 = 49.5. The record has a new version
    // because the same object was sent before.
    EXPECT_EQ(futures.Cell(0, 10), L"49.5");
    page->OnFuturesCellSelected(4);
    page->OnFuturesCellSelected(5);
    // Each click sends the contract and then the choice, so the choices are the second and the
    // fourth notice: column 4 asks for the best bid and column 5 for the best ask.
    ASSERT_EQ(bridge.notices.size(), 4u);
    EXPECT_EQ(bridge.notices[1].choice, kChoiceBestBid);
    EXPECT_EQ(bridge.notices[3].choice, kChoiceBestAsk);
}

// A weekly series has options only: it is priced on the futures of the month chosen before.
TEST_F(ChainFixture, AWeeklyLabelKeepsTheEarlierMonthsFutures) {
    std::vector<ContractRecord> contracts = agent.productContracts[L"HSI"];
    for (double strike : {40, 41, 42})
        for (wchar_t type : {L'C', L'P'}) {
            ContractRecord weekly = Option(type, strike);
            // The suffix does two jobs: it makes the code differ from the monthly option of the
            // same strike, and it gives the label its week.
            weekly.code += L"W05";
            weekly.weekly = true;
            contracts.push_back(weekly);
        }
    agent.productContracts[L"MHI"] = contracts;
    page->LoadMonths(L"MHI", 2024, 1);
    ASSERT_EQ(page->MonthLabels(), (std::vector<std::wstring>{L"2024/07 ", L"2024/07 W05"}));
    page->LoadChain(L"2024/07 W05");
    // LoadMonths() took the futures of its first label, 2024/07. The weekly series brings none of
    // its own, so that contract stays as the underlying and is subscribed by Show() below.
    ASSERT_TRUE(page->Underlying());
    EXPECT_EQ(page->Underlying()->code, L"HSIN4");
    EXPECT_EQ(page->StrikeTexts(), (std::vector<std::wstring>{L"40", L"41", L"42"}));
    page->Show(L"41", L"MHI 2024/07 W05");
    ASSERT_EQ(page->ChainRows().size(), 3u);
    EXPECT_EQ(page->ChainRows()[1]->call->code, L"HSI00041C4W05");
    EXPECT_EQ(agent.Count(L"subscribeContracts OPI HSIN4"), 1);
    // A label without contracts empties the strikes and keeps the underlying as well.
    page->LoadChain(L"2025/01 ");
    EXPECT_TRUE(page->StrikeTexts().empty());
    ASSERT_TRUE(page->Underlying());
    EXPECT_EQ(page->Underlying()->code, L"HSIN4");
}

// A weekly label chosen straight after another month's label is priced on the futures of its
// own month; a product whose month has no futures is never priced on another product's.
TEST_F(ChainFixture, AWeeklyLabelTakesItsOwnMonthsFuturesAndNeverAnotherProducts) {
    const auto weeklyOptions = [](int month, const wchar_t* week) {
        std::vector<ContractRecord> options;
        for (double strike : {40, 41})
            for (wchar_t type : {L'C', L'P'}) {
                ContractRecord weekly = Option(type, strike, 2024, month);
                weekly.code += week;
                weekly.weekly = true;
                options.push_back(weekly);
            }
        return options;
    };
    std::vector<ContractRecord> contracts = agent.productContracts[L"HSI"];
    contracts.push_back(Futures(L"HSIQ4", 2024, 8, 43));
    for (const ContractRecord& c : weeklyOptions(8, L"W33")) contracts.push_back(c);
    agent.productContracts[L"HSI"] = contracts;
    page->LoadMonths(L"HSI", 2024, 1);
    ASSERT_EQ(page->MonthLabels(),
              (std::vector<std::wstring>{L"2024/07 ", L"2024/08 ", L"2024/08 W33"}));
    ASSERT_EQ(page->Underlying()->code, L"HSIN4");  // the first label's
    page->LoadChain(L"2024/08 W33");
    ASSERT_TRUE(page->Underlying());
    // The page held HSIN4 from the first label, and August was never chosen itself. Keeping the
    // earlier underlying would price these options on the wrong month, so the futures of the
    // label's own month comes first.
    EXPECT_EQ(page->Underlying()->code, L"HSIQ4");
    page->Show(L"41", L"HSI 2024/08 W33");
    EXPECT_EQ(agent.Count(L"subscribeContracts OPI HSIQ4"), 1);

    // Another product with weekly options of a month without its futures: no underlying, so
    // no strikes, whatever the product before held.
    std::vector<ContractRecord> other = weeklyOptions(8, L"W33");
    for (ContractRecord& c : other) c.productCode = L"HHI";
    agent.productContracts[L"HHI"] = other;
    page->LoadMonths(L"HHI", 2024, 1);
    ASSERT_EQ(page->MonthLabels(), std::vector<std::wstring>{L"2024/08 W33"});
    // HSIQ4 was the underlying a moment ago and fits the month. It must still go, because it
    // belongs to the product before.
    EXPECT_FALSE(page->Underlying());
    EXPECT_TRUE(page->StrikeTexts().empty());
}

// ---- ticks

struct TickFixture : ::testing::Test {
    FakeMarketAgent agent;
    // Recording is offered for the contracts of default set 1 only, which is why HHIZ4 is refused
    // below.
    void SetUp() override { agent.defaultSets[1] = {L"HSIZ4", L"MHIZ4"}; }
    static std::shared_ptr<FakePrice> Trade(std::uint64_t version, int dayVolume, double last,
                                            double bid, double ask, int volume,
                                            const std::wstring& time = L"20241203 10:00:00") {
        auto p = Price(L"HSIZ4", version);
        // The day's total goes into the turnover field, and trades are recognised by its growth.
        // The volume field holds the quantity of the latest trade and is merely shown.
        p->turnover = dayVolume;
        p->last = last;
        p->bid = bid;
        p->ask = ask;
        p->volume = volume;
        p->f201 = time;
        return p;
    }
};

TEST_F(TickFixture, ATradeIsAGrowthOfTheDayVolume) {
    IntradayTickRules ticks(agent, 16);
    ASSERT_TRUE(ticks.LoadOfferedCodes());
    EXPECT_FALSE(ticks.SelectContract(L"HHIZ4"));
    ASSERT_TRUE(ticks.SelectContract(L"HSIZ4"));
    EXPECT_EQ(agent.calls.back(), L"subscribeContract HSIZ4 IDT");
    // The day volume runs 100, 100, 90, 150. The first record counts as a trade, the repeat and
    // the fall do not, and 150 is a trade again: two rows from four notices.
    ticks.OnPriceUpdate(UpdateOf({Trade(2, 100, 100, 99, 100, 5)}));
    ticks.OnPriceUpdate(UpdateOf({Trade(3, 100, 100, 99, 100, 5)}));
    ticks.OnPriceUpdate(UpdateOf({Trade(4, 90, 100, 99, 100, 5)}));
    ticks.OnPriceUpdate(UpdateOf({Trade(5, 150, 99, 99, 100, 7, L"20241203 10:00:01.123456789")}));
    ASSERT_EQ(ticks.Count(), 2u);
    // Row 0 is the newest, with the latest trade's quantity and its time cut to 15.
    EXPECT_EQ(ticks.CellText(0, 4), L"7");
    EXPECT_EQ(ticks.CellText(0, 0), L"10:00:01.123456");
    EXPECT_EQ(ticks.CellText(1, 0), L"10:00:00");
    // The colour compares the last price with both sides: 100 equals the ask, 99 equals the bid.
    // The 99.5 sent after the reset lies between them and leaves the row white.
    EXPECT_EQ(ticks.RowBackColor(1), 0xFFC8C8u);  // at the ask
    EXPECT_EQ(ticks.RowBackColor(0), 0xC8C8FFu);  // at the bid
    // Choosing it again keeps the ticks; Reset empties them and recording goes on.
    ticks.SelectContract(L"HSIZ4");
    EXPECT_EQ(ticks.Count(), 2u);
    ticks.Reset();
    EXPECT_EQ(ticks.CellText(0, 0), L"");
    ticks.OnPriceUpdate(UpdateOf({Trade(6, 160, 99.5, 99, 100, 1)}));
    EXPECT_EQ(ticks.Count(), 1u);
    EXPECT_EQ(ticks.RowBackColor(0), 0xFFFFFFu);
    ticks.Close();
    EXPECT_EQ(agent.calls.back(), L"unsubscribeContract HSIZ4 IDT");
    EXPECT_EQ(ticks.Count(), 0u);
}

TEST_F(TickFixture, AFullStoreDropsTradesAndAFailedOneRecordsNothing) {
    IntradayTickRules small(agent, 2);
    small.LoadOfferedCodes();
    small.SelectContract(L"HSIZ4");
    // Day volumes 10, 20 and 30 are three trades for a store of two. The third is dropped; the
    // store neither grows nor overwrites an earlier row.
    for (int i = 1; i <= 3; ++i)
        small.OnPriceUpdate(
            UpdateOf({Trade(static_cast<std::uint64_t>(i + 1), i * 10, 0, 0, 0, 0)}));
    EXPECT_EQ(small.Count(), 2u);
    EXPECT_EQ(small.RowBackColor(0), 0x00FF7Fu);  // no bid, no ask, no quantity

    std::vector<std::wstring> log;
    // The allocator given here returns nothing, as if the memory for the ticks could not be had.
    // The rules report this once in the log, and the calls after it still work and simply record
    // no trade.
    IntradayTickRules failed(
        agent, kTickCapacity, [](std::size_t) { return nullptr; },
        [&](const std::wstring& line) { log.push_back(line); });
    EXPECT_FALSE(failed.HasStore());
    EXPECT_EQ(log.size(), 1u);
    failed.LoadOfferedCodes();
    failed.SelectContract(L"HSIZ4");
    failed.OnPriceUpdate(UpdateOf({Trade(2, 100, 1, 1, 1, 1)}));
    EXPECT_EQ(failed.Count(), 0u);
}

}  // namespace
