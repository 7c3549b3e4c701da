/*
 * Pins down, number by number, the sizes and style records the controls are built from, and the
 * texts shown for order status codes. A screen resolution is turned into a display class, the
 * class is held in a UIMetrics, and the style makers take that object with a kind number and
 * return a record that can be compared whole. Most checks set the standard metrics beside those of
 * class 1. The resolution source and the language are set for the whole process, so the code that
 * changes them puts them back.
 */
#include "gui/controls/UIMetrics.h"

#include <gtest/gtest.h>

#include "gui/common/LocalizedText.h"
#include "gui/common/OrderStatusText.h"
#include "gui/controls/ControlStyles.h"

namespace {

using namespace dorvane::vexa::frontend;

// The source is needed only while DetectDisplayClass runs: the returned metrics keep the class
// they found. It is taken out again so that later detections, such as the one without a source in
// the next test, do not see this dpi.
UIMetrics WithDpi(int dpi) {
    SetScreenDpiSource([dpi] { return dpi; });
    UIMetrics m;
    m.DetectDisplayClass();
    SetScreenDpiSource(nullptr);
    return m;
}

TEST(UIMetrics, DisplayClassFromTheScreen) {
    // Classes go up by one for each 24 dpi above 96, so 144 gives (144 - 96) / 24 = 2; 240 lies
    // past the last class and falls back to 0.
    const std::pair<int, int> cases[] = {{96, 0}, {120, 1}, {144, 2}, {168, 3}, {192, 4}, {240, 0}};
    for (auto [dpi, cls] : cases) EXPECT_EQ(WithDpi(dpi).GetDisplayClass(), cls) << dpi;
    UIMetrics none;
    none.DetectDisplayClass();
    EXPECT_EQ(none.GetDisplayClass(), 0);
}

TEST(UIMetrics, OnlyClassOneChangesValues) {
    for (int dpi : {96, 144, 168, 192}) {
        UIMetrics m = WithDpi(dpi);
        EXPECT_EQ(m.GetFontHeight(), 18);
        EXPECT_EQ(m.GetDialogFontHeight(), 15);
        EXPECT_EQ(m.GetGridMetrics(), 19);
        EXPECT_EQ(MakeListStyle(m, 0), MakeListStyle(UIMetrics(), 0));
    }
    UIMetrics large = WithDpi(120);
    EXPECT_EQ(large.GetFontHeight(), 21);
    EXPECT_EQ(large.GetFontHeightBySize(false), 15);
    Rect main;
    large.GetDefaultMainRect({10, 20}, main);
    EXPECT_EQ(main.right - main.left, 1200);
    EXPECT_EQ(main.bottom - main.top, 945);
    // Metrics that never detected a class give the standard size: 1024 wide, so the right edge is
    // 10 + 1024 = 1034.
    UIMetrics standard;
    standard.GetDefaultMainRect({10, 20}, main);
    EXPECT_EQ(main.left, 10);
    EXPECT_EQ(main.right, 1034);
    EXPECT_EQ(main.bottom, 790);
}

TEST(UIMetrics, ColumnWidths) {
    UIMetrics m;
    // The second rectangle starts at 100, so a width taken from its right edge alone, 1100 instead
    // of 1000, would show up as wrong columns.
    const Rect r700{0, 0, 700, 10}, r1000{100, 0, 1100, 10};
    for (int c = 0; c <= 5; ++c) EXPECT_EQ(m.GetColumnWidthBy7(r700, c), 100);
    EXPECT_EQ(m.GetColumnWidthBy7(r700, 6), 98);
    for (int c = 0; c < 10; ++c) {
        // The columns need not add up to the rectangle: here 8 x 100 + 2 x 101 = 1002, and with
        // the flag set 8 x 100 + 2 x 99 = 998.
        EXPECT_EQ(m.GetColumnWidthBy10(r1000, c, false), c == 4 || c == 5 ? 101 : 100) << c;
        EXPECT_EQ(m.GetColumnWidthBy10(r1000, c, true), c == 0 || c == 9 ? 99 : 100) << c;
    }
    EXPECT_EQ(m.GetColumnWidthBy10Wide(r1000, true), 92);
    EXPECT_EQ(m.GetColumnWidthBy10Wide(r1000, false), 110);
    EXPECT_EQ(m.GetColumnWidthBy10Narrow(r1000, 9), 85);
    EXPECT_EQ(m.GetColumnWidthByKind(r1000, 3), 250);
    EXPECT_EQ(m.GetColumnWidthByKind(r1000, 5), 103);
    EXPECT_EQ(m.GetColumnWidthByKind(r1000, 9), 166);
    UIMetrics large = WithDpi(120);
    EXPECT_EQ(large.GetColumnWidthBy10Wide(r1000, false), 101);
    EXPECT_EQ(large.GetColumnWidthBy10Narrow(r1000, 9), 83);
    // One pixel less than an even sixth, 600 / 6 = 100.
    EXPECT_EQ(large.GetColumnWidthBy6(Rect{0, 0, 600, 0}), 99);
    EXPECT_EQ(large.GetPositionColumnWidth(0), 85);
    EXPECT_EQ(m.GetPositionColumnWidth(7), 70);
}

TEST(ControlStyles, StandardRecords) {
    ListCtrlStyle s = MakeStandardListStyle();
    EXPECT_EQ(s.headerHeight, 17);
    EXPECT_EQ(s.headerFontFace, L"Tahoma");
    EXPECT_EQ(s.cellTextFormat, 2093);
    // The number above spelled out in flags: 1 + 4 + 8 + 32 + 2048 = 2093. Both vertical flags are
    // in it on purpose of the comparison; when drawn, centring wins over bottom.
    EXPECT_EQ(s.cellTextFormat, text_format::kCenter | text_format::kVCenter |
                                    text_format::kBottom | text_format::kSingleLine |
                                    text_format::kNoPrefix);
    EXPECT_EQ(s.headerBandColor, 0xBABABAu);
    EXPECT_TRUE(s.singleRowColor);
    EXPECT_TRUE(s.selectedRowColor);
    EXPECT_FALSE(s.cellColors);
    SortedListStyle sorted = MakeStandardSortedListStyle();
    EXPECT_EQ(sorted.fontWeight, 100);
    // One more than the list's 2093: right alignment (2) takes the place of centring (1).
    EXPECT_EQ(sorted.cellTextFormat, 2094);
    EXPECT_TRUE(sorted.cellColors);
}

// A kind without a preset gets the whole standard record and no error. The kinds are numbered
// apart for each maker: 0 is a preset for lists and grids but not for sorted lists.
TEST(ControlStyles, UnknownKindsGiveTheStandardRecords) {
    UIMetrics m;
    for (int kind : {17, -1}) EXPECT_EQ(MakeListStyle(m, kind), MakeStandardListStyle());
    for (int kind : {1, 2, 3, 6}) EXPECT_EQ(MakeGridStyle(m, kind), MakeStandardGridStyle());
    for (int kind : {0, 4}) EXPECT_EQ(MakeSortedListStyle(m, kind), MakeStandardSortedListStyle());
}

TEST(ControlStyles, ListPresets) {
    UIMetrics m;
    UIMetrics large = WithDpi(120);
    ListCtrlStyle k0 = MakeListStyle(m, 0);
    EXPECT_EQ(k0.headerHeight, 18);
    EXPECT_EQ(k0.headerFontWeight, 600);
    EXPECT_EQ(k0.rowHeight, 20);
    EXPECT_EQ(k0.listBkColor, 0xFFFFFFu);
    EXPECT_EQ(k0.headerBandColor, 0xFFFFFFu);
    EXPECT_TRUE(k0.cellColors);
    EXPECT_EQ(MakeListStyle(large, 0).headerFontWeight, 500);

    ListCtrlStyle k1 = MakeListStyle(m, 1);
    EXPECT_TRUE(k1.fixedColumnWidths);
    // 36 is 32 + 4, a single line centred vertically at the left; the cells' 46 is 2 + 4 + 8 + 32,
    // aligned right. Neither holds the no-prefix flag, 2048.
    EXPECT_EQ(k1.headerTextFormat, 36);
    EXPECT_EQ(k1.cellTextFormat, 46);
    EXPECT_EQ(k1.rowHeight, 21);

    ListCtrlStyle k4 = MakeListStyle(large, 4);
    // A height of 0 in both fields is how this preset goes without a header.
    EXPECT_EQ(k4.headerHeight, 0);
    EXPECT_EQ(k4.headerFontHeight, 0);
    EXPECT_EQ(k4.rowHeight, 23);
    EXPECT_FALSE(k4.singleRowColor);

    ListCtrlStyle k5 = MakeListStyle(m, 5);
    EXPECT_TRUE(k5.rowSelectColors);
    EXPECT_FALSE(k5.cellColors);
    EXPECT_EQ(k5.headerFontWeight, 400);

    ListCtrlStyle k7 = MakeListStyle(large, 7);
    EXPECT_EQ(k7.rowHeight, 17);  // standard sizes in every class
    EXPECT_FALSE(k7.singleRowColor);

    ListCtrlStyle k9 = MakeListStyle(m, 9);
    EXPECT_TRUE(k9.inPlaceEdit);
    EXPECT_EQ(k9.cellTextFormat, 40);
    EXPECT_EQ(MakeListStyle(m, 10).listBkColor, 0xFFFFFFu);
    // Only the list background differs from the standard here; the header band keeps its grey,
    // unlike in kind 0.
    EXPECT_EQ(MakeListStyle(m, 10).headerBandColor, 0xBABABAu);

    ListCtrlStyle k15 = MakeListStyle(large, 15);
    EXPECT_EQ(k15.headerHeight, 20);
    EXPECT_EQ(k15.rowHeight, 24);
    EXPECT_EQ(k15.fontHeight, 20);
    EXPECT_TRUE(k15.ownerDrawRows);
    EXPECT_TRUE(k15.hotCellTracking);
    EXPECT_FALSE(k15.selectedRowColor);
    EXPECT_FALSE(k15.singleRowColor);

    EXPECT_EQ(MakeListStyle(m, 16).headerFontWeight, 100);
    EXPECT_EQ(MakeListStyle(m, 12).headerFontWeight, 700);
    EXPECT_EQ(MakeListStyle(m, 11).headerFontWeight, 300);
}

TEST(ControlStyles, GridAndSortedListPresets) {
    UIMetrics m;
    UIMetrics large = WithDpi(120);
    GridStyle g0 = MakeGridStyle(m, 0);
    EXPECT_EQ(g0.rowHeight, 19);
    EXPECT_EQ(g0.rowCaptionHeight, 19);
    EXPECT_EQ(MakeGridStyle(large, 0).rowHeight, 23);
    EXPECT_EQ(g0.rowHeaderWidth, 85);
    EXPECT_EQ(g0.rowCaptionFontFace, L"Tahoma");
    EXPECT_TRUE(g0.inPlaceCombo);
    EXPECT_FALSE(g0.hotCellTracking);
    EXPECT_EQ(MakeGridStyle(large, 4), MakeGridStyle(m, 4));
    GridStyle g5 = MakeGridStyle(m, 5);
    EXPECT_TRUE(g5.hotCellTracking);
    EXPECT_EQ(g5.rowHeaderWidth, 35);
    // The standard cell format without the no-prefix flag: 2093 - 2048 = 45.
    EXPECT_EQ(g5.cellTextFormat, 45);

    // The cells of a grid are styled as a list of their own, derived from the grid's record, so
    // hot cell tracking set there must arrive here.
    ListCtrlStyle cells = GridCellListStyle(g5);
    EXPECT_EQ(cells.rowHeight, 26);
    EXPECT_EQ(cells.listBkColor, 0xFFFFFFu);
    EXPECT_TRUE(cells.hotCellTracking);

    SortedListStyle s1 = MakeSortedListStyle(m, 1);
    EXPECT_EQ(s1.headerHeight, 17);
    EXPECT_EQ(s1.rowHeight, 18);
    EXPECT_EQ(MakeSortedListStyle(large, 1).rowHeight, 23);
    SortedListStyle s3 = MakeSortedListStyle(m, 3);
    EXPECT_EQ(s3.groupFontHeight, 14);
    EXPECT_EQ(MakeSortedListStyle(large, 2).groupFontHeight, 18);
    EXPECT_EQ(SortedInnerListStyle(s3).rowHeight, 15);
}

TEST(OrderStatus, TextsByCodeIgnoringCase) {
    SetLanguage(0);
    const std::pair<const wchar_t*, const wchar_t*> known[] = {
        {L"os", L"Outstanding"},     {L"Os", L"Outstanding"},    {L"OS", L"Outstanding"},
        {L"pe", L"Pending Approve"}, {L"RP", L"Amendment Done"}, {L"pw", L"pending withdraw"},
    };
    for (auto [code, text] : known) {
        std::wstring out;
        EXPECT_TRUE(OrderStatusTextId(code, out));
        EXPECT_EQ(out, text);
    }
    // An unknown code returns false yet still overwrites the output with the code itself, so the
    // old text never stays. OSX shows that the whole code has to match, not just its start.
    for (const wchar_t* code : {L"XX", L"", L"OSX"}) {
        std::wstring out = L"old";
        EXPECT_FALSE(OrderStatusTextId(code, out));
        EXPECT_EQ(out, code);
    }
    SetLanguage(1);
    std::wstring out;
    OrderStatusTextId(L"DN", out);
    EXPECT_EQ(out, L"\u5DF2\u6210\u4EA4");
    // Back to the language the test began with, since the setting outlives it.
    SetLanguage(0);
}

}  // namespace
