/*
 * Checks the column, combo and conversion tables by running the set-up functions against fake
 * lists and combos that only record what they are given. The tests then compare the recorded rows
 * with literal expectations. Column set-ups fill two things, the list itself and a map from column
 * position to kind, and that map keeps entries it already has. Captions depend on the current
 * language, so tests that rely on it choose language 0 before calling a set-up.
 */
#include "gui/common/ColumnTables.h"

#include <gtest/gtest.h>

#include "gui/common/LocalizedText.h"
#include "gui/controls/UIMetrics.h"

namespace {

using namespace dorvane::vexa::frontend;

// The defaulted comparison covers all four fields, so one EXPECT_EQ checks a whole column.
struct Column {
    int index;
    std::wstring caption;
    int format, width;
    bool operator==(const Column&) const = default;
};

struct FakeList : ColumnList {
    int styleCalls = 0;
    std::vector<Column> columns;
    void setDoubleBufferedWithInfoTips() override { ++styleCalls; }
    void insertColumn(int index, const std::wstring& caption, int format, int width) override {
        columns.push_back({index, caption, format, width});
    }
};

struct FakeCombo : ComboList {
    std::vector<std::pair<int, std::wstring>> items;
    // Starts at a value that is neither a row nor the usual -1 for no selection, so a 0 proves
    // that the fill function selected the first row.
    int selection = -2;
    void insertString(int index, const std::wstring& text) override { items.emplace_back(index, text); }
    void setCurrentSelection(int index) override { selection = index; }
};

TEST(ColumnTables, LocalOrderColumns) {
    SetLanguage(0);
    FakeList list;
    ColumnKindMap kinds;
    SetupOrderListColumns17(list, kinds);
    EXPECT_EQ(list.styleCalls, 1);
    ASSERT_EQ(list.columns.size(), 17u);
    EXPECT_EQ(list.columns[0], (Column{0, L"", kColumnLeft, 20}));  // id 5888 has no text
    EXPECT_EQ(list.columns[1], (Column{1, L"Contract", kColumnLeft, 100}));
    EXPECT_EQ(list.columns[11], (Column{11, L"Order Time", kColumnRight, 140}));
    EXPECT_EQ(list.columns[16], (Column{16, L"Message", kColumnCentre, 150}));
    // Kinds by column position. The numbers do not follow the positions: column 2 has kind 12 and
    // column 7 has kind 16. Each kind from 0 to 16 appears once.
    const int expectedKinds[17] = {0, 1, 12, 2, 3, 4, 5, 16, 6, 7, 13, 8, 14, 9, 15, 10, 11};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(kinds.at(i), expectedKinds[i]) << i;

    // A second set-up on the same map keeps the first kinds.
    FakeList foreign;
    // The columns still go into the new list, all 15 of them; only the map entries stay. A caller
    // that switches sets needs a fresh map to get the new kinds.
    SetupOrderListColumns15(foreign, kinds);
    EXPECT_EQ(kinds.at(0), 0);
    EXPECT_EQ(kinds.at(1), 1);
    EXPECT_EQ(kinds.at(2), 12);
    ASSERT_EQ(foreign.columns.size(), 15u);
    EXPECT_EQ(foreign.columns[1], (Column{1, L"E.Price", kColumnRight, 60}));
    EXPECT_EQ(foreign.columns[5], (Column{5, L"A/C", kColumnLeft, 80}));
}

TEST(ColumnTables, FixedSetsAAndB) {
    FakeList a, b;
    // One map per set, because a shared one would keep the kinds of the first.
    ColumnKindMap kindsA, kindsB;
    SetupOrderListColumnsWithMarker(a, kindsA);
    SetupForeignOrderListColumns(b, kindsB);
    ASSERT_EQ(a.columns.size(), 13u);
    ASSERT_EQ(b.columns.size(), 11u);
    EXPECT_EQ(a.columns[8], (Column{8, L"Client Name", kColumnLeft, 80}));
    EXPECT_EQ(kindsA.at(8), 16);
    EXPECT_EQ(a.columns[11].width, 70);
    EXPECT_EQ(b.columns[9], (Column{9, L"Type", kColumnLeft, 45}));
    EXPECT_EQ(kindsB.at(7), 8);
}

TEST(ColumnTables, PositionColumnsTakeTheirWidthsFromTheMetrics) {
    UIMetrics metrics;
    FakeList list;
    SetupPositionListColumns(list, metrics);
    ASSERT_EQ(list.columns.size(), 8u);
    EXPECT_EQ(list.columns[0], (Column{0, L"Contract", kColumnCentre, 70}));
    EXPECT_EQ(list.columns[7], (Column{7, L"P/L", kColumnCentre, 70}));
    // The display class must be set before the set-up, which reads the widths from the metrics
    // while inserting the columns.
    metrics.SetDisplayClass(1);
    FakeList large;
    SetupPositionListColumns(large, metrics);
    EXPECT_EQ(large.columns[6].width, 88);
}

TEST(ColumnTables, CombosAndTexts) {
    SetLanguage(0);
    FakeCombo trigger, side;
    FillTriggerPriceCombo(trigger);
    FillBidAskCombo(side);
    EXPECT_EQ(trigger.items, (std::vector<std::pair<int, std::wstring>>{{0, L"Last"}, {1, L"Bid"}, {2, L"Ask"}}));
    EXPECT_EQ(trigger.selection, 0);
    EXPECT_EQ(side.items, (std::vector<std::pair<int, std::wstring>>{{0, L"BID"}, {1, L"ASK"}}));
    FakeCombo condition, stop;
    FillConditionCombo(condition);
    FillStopSideCombo(stop);
    EXPECT_EQ(condition.items.back().second, L">=");
    EXPECT_EQ(stop.items.back().second, L"Sell Stop");

    // These functions append instead of assigning. From "> ", kind 2 adds "Ask", long kind 1 adds
    // "Bid Price", condition 0 adds "<=" and the unknown 5 adds nothing.
    std::wstring text = L"> ";
    TriggerPriceKindText(2, text);
    TriggerPriceKindLongText(1, text);
    ConditionText(0, text);
    ConditionText(5, text);  // unknown: nothing
    EXPECT_EQ(text, L"> AskBid Price<=");
}

TEST(ColumnTables, IndexValueConversionsAndNotFound) {
    // Unknown values give index -1. An index of -1 gives 255 in three of the conversions but stays
    // -1 for bid and ask. Bid and ask are also swapped: row 0 stands for value 1 and row 1 for
    // value 0.
    struct Case {
        int (*convert)(int);
        int in, out;
    } cases[] = {
        {TriggerPriceKindToIndex, 2, 2},  {TriggerPriceKindToIndex, 3, -1},
        {TriggerPriceIndexToKind, 1, 1},  {TriggerPriceIndexToKind, -1, 255},
        {ConditionToIndex, 1, 1},         {ConditionToIndex, 2, -1},
        {ConditionIndexToValue, 0, 0},    {ConditionIndexToValue, -1, 255},
        {StopSideIndexToValue, 1, 1},     {StopSideIndexToValue, -1, 255},
        {BidAskIndexToValue, 0, 1},       {BidAskIndexToValue, 1, 0},
        {BidAskIndexToValue, -1, -1},     {BidAskToIndex, 0, 1},
        {BidAskToIndex, 1, 0},            {BidAskToIndex, 2, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
}

}  // namespace
