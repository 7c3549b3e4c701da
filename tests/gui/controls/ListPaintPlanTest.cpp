// Row paint plans of the list control in each paint mode, without a window.
#include <gtest/gtest.h>

#include "gui/controls/ListPaintPlan.h"

namespace {

using namespace dorvane::vexa::frontend;

// Builds list rows by hand, runs PlanRow on them and checks the fills, lines and texts that come
// back in a RowPaintPlan, so no painter is involved. The fixture holds the style, the handler, the
// input and the plan; a test sets flags and input fields, calls Plan() and reads the plan. The
// handler answers with a different colour per callback, so a fill's colour tells which callback
// supplied it. Several tests call Plan() repeatedly on the same plan object, and their exact
// counts hold only if PlanRow drops the previous contents first.
constexpr ColorRef kRowBk = 0x111111, kSelectedBk = 0x222222, kCurrentBk = 0x333333,
                   kHotBk = 0x555555, kText = 0x000066;

struct ColourHandler : ListCallbackHandler {
    bool comboCell = false;
    ColorRef GetRowBkColor(int, ItemData) override { return kRowBk; }
    ColorRef GetSelectedRowBkColor(int, ItemData) override { return kSelectedBk; }
    ColorRef GetCurrentCellBkColor(int, int, ItemData) override { return kCurrentBk; }
    ColorRef GetCellBkColor(int, int col, ItemData) override {
        return 0x440000 + static_cast<ColorRef>(col);
    }
    ColorRef GetHotCellBkColor(int, int, ItemData) override { return kHotBk; }
    ColorRef GetCellTextColor(int, int, ItemData) override { return kText; }
    bool IsComboCell(int, int, ItemData) override { return comboCell; }
    // Column 1 replaces the offered format and the other columns hand it back, so one row shows
    // both the owner's choice and the style's default.
    int GetCellTextFormat(int, int col, ItemData, int offered) override {
        return col == 1 ? 42 : offered;
    }
};

// Three columns 40 wide in a row at y 17..34.
struct PlanFixture : ::testing::Test {
    ListCtrlStyle style = MakeStandardListStyle();
    ColourHandler handler;
    std::vector<Rect> cells{{0, 17, 40, 34}, {40, 17, 80, 34}, {80, 17, 120, 34}};
    std::vector<std::wstring> texts{L"a", L"b", L"c"};
    RowPaintInput in;
    RowPaintPlan plan;
    // Clears the mode flags so that a test starts in plain row mode and switches on just what it
    // needs. The input keeps pointers to the fixture's own vectors, so a test that resizes cells
    // or changes texts affects the next Plan() without setting them again.
    PlanFixture() {
        style.cellColors = style.rowSelectColors = style.singleRowColor = false;
        style.selectedRowColor = style.hotCellTracking = style.inPlaceEdit = false;
        style.inPlaceCombo = false;
        in.row = 1;
        in.rowRect = Rect{0, 17, 120, 34};
        in.cells = &cells;
        in.texts = &texts;
    }
    void Plan() { PlanRow(style, handler, in, plan); }
    // Leaves out the right edges, so a test that cares where a fill ends must read plan.fills
    // itself.
    std::vector<std::pair<int, ColorRef>> FillSpans() const {  // (left, colour) per fill
        std::vector<std::pair<int, ColorRef>> spans;
        for (const PlanFill& f : plan.fills) spans.emplace_back(f.rect.left, f.color);
        return spans;
    }
    int FrameLines(PlanPen pen) const {
        int n = 0;
        for (const PlanLine& l : plan.lines) n += l.pen == pen;
        return n;
    }
};

using Spans = std::vector<std::pair<int, ColorRef>>;

TEST_F(PlanFixture, PlainRowModeColoursTheCurrentCellOfAnyRowWithAState) {
    struct Case {
        int currentRow, currentCol;
        bool hasState;
        Spans spans;
    };
    // The current cell splits the row into stretches before, at and after it, and an empty stretch
    // yields no fill. Column 1 of three gives three fills; column 0 or 2 gives two.
    const Case cases[] = {
        {-1, -1, true, {{0, kRowBk}}},                  // no current cell
        {1, 1, false, {{0, kRowBk}}},                   // row without state
        {1, 0, true, {{0, kCurrentBk}, {40, kRowBk}}},  // first column
        {1, 1, true, {{0, kRowBk}, {40, kCurrentBk}, {80, kRowBk}}},
        {1, 2, true, {{0, kRowBk}, {80, kCurrentBk}}},                // last column
        {5, 1, true, {{0, kRowBk}, {40, kCurrentBk}, {80, kRowBk}}},  // row not compared
    };
    for (const Case& c : cases) {
        in.currentRow = c.currentRow;
        in.currentCol = c.currentCol;
        in.hasState = c.hasState;
        Plan();
        EXPECT_EQ(FillSpans(), c.spans) << c.currentRow << "," << c.currentCol;
    }
    // The first stretch ends at the right edge of the cell before the current one.
    in.currentRow = 1;
    in.currentCol = 1;
    in.hasState = true;
    Plan();
    EXPECT_EQ(plan.fills[0].rect.right, 40);
    EXPECT_EQ(plan.fills[2].rect.right, 120);
}

TEST_F(PlanFixture, PlainRowModeSingleColumnFillsTheRowInTheCurrentCellColour) {
    // Only the cell list shrinks: the cell still ends at 40 while rowRect ends at 120. The fill is
    // expected to reach 120, so it must take its right edge from the row.
    cells.resize(1);
    in.currentRow = 0;
    in.currentCol = 0;
    in.hasState = true;
    Plan();
    EXPECT_EQ(FillSpans(), (Spans{{0, kCurrentBk}}));
    EXPECT_EQ(plan.fills[0].rect.right, 120);
}

TEST_F(PlanFixture, PlainRowModeDrawsTheCurrentCellTextWhite) {
    in.currentRow = 1;
    in.currentCol = 2;
    in.hasState = true;
    Plan();
    ASSERT_EQ(plan.texts.size(), 3u);
    EXPECT_EQ(plan.texts[0].color, kText);
    EXPECT_EQ(plan.texts[2].color, 0xFFFFFFu);
    EXPECT_EQ(FrameLines(PlanPen::CellFrame), 0);
}

TEST_F(PlanFixture, SelectionRowModeFillsSelectedRowsAndFramesThem) {
    style.rowSelectColors = true;
    in.selected = false;
    Plan();
    EXPECT_EQ(FillSpans(), (Spans{{0, kRowBk}}));
    EXPECT_EQ(FrameLines(PlanPen::RowFrame), 0);

    in.selected = true;
    Plan();
    EXPECT_EQ(FillSpans(), (Spans{{0, kSelectedBk}}));
    // Has to stop the test on failure, because the indexes below count back from the end of
    // plan.lines and would wrap round with fewer than four lines. They also rely on the frame
    // being added after the grid lines, top edge first and right edge second.
    ASSERT_EQ(FrameLines(PlanPen::RowFrame), 4);
    // From (left of cell 0 + 1, top) to (right of the last cell - 1, bottom - 2).
    const PlanLine& top = plan.lines[plan.lines.size() - 4];
    EXPECT_EQ(top.from.x, 1);
    EXPECT_EQ(top.from.y, 17);
    EXPECT_EQ(top.to.x, 119);
    const PlanLine& right = plan.lines[plan.lines.size() - 3];
    EXPECT_EQ(right.to.y, 32);
}

TEST_F(PlanFixture, CellModeColoursEachCellAndFramesTheCurrentOne) {
    style.cellColors = true;
    in.currentRow = 1;
    in.currentCol = 1;
    Plan();
    EXPECT_EQ(FillSpans(), (Spans{{0, 0x440000}, {40, 0x440001}, {80, 0x440002}}));
    ASSERT_EQ(FrameLines(PlanPen::CellFrame), 4);
    std::vector<PlanLine> frame;
    for (const PlanLine& l : plan.lines)
        if (l.pen == PlanPen::CellFrame) frame.push_back(l);
    // (left + 1, top + 1) to (right - 2, bottom - 3) of cell (40, 17, 80, 34).
    EXPECT_EQ(frame[0].from.x, 41);
    EXPECT_EQ(frame[0].from.y, 18);
    EXPECT_EQ(frame[0].to.x, 78);
    EXPECT_EQ(frame[1].to.y, 31);
    // Unlike plain row mode, cell mode marks the current cell by its frame and leaves its text in
    // the owner's colour.
    EXPECT_EQ(plan.texts[1].color, kText);

    style.inPlaceEdit = true;  // the edit box covers the cell: no frame
    Plan();
    EXPECT_EQ(FrameLines(PlanPen::CellFrame), 0);
    style.inPlaceEdit = false;
    style.inPlaceCombo = true;
    handler.comboCell = true;
    Plan();
    EXPECT_EQ(FrameLines(PlanPen::CellFrame), 0);
    // With inPlaceCombo still on, the frame returns once the owner says the cell is no combo cell,
    // so the flag alone does not hide it.
    handler.comboCell = false;
    Plan();
    EXPECT_EQ(FrameLines(PlanPen::CellFrame), 4);
}

TEST_F(PlanFixture, CellModeRowOptions) {
    style.cellColors = true;
    style.singleRowColor = true;
    // The row is selected, yet with selectedRowColor off it keeps its ordinary row colour and is
    // filled once instead of per cell.
    in.selected = true;
    Plan();
    EXPECT_EQ(FillSpans(), (Spans{{0, kRowBk}}));

    style.singleRowColor = false;
    style.selectedRowColor = true;
    Plan();
    EXPECT_EQ(FillSpans(), (Spans{{0, kSelectedBk}}));
    EXPECT_EQ(FrameLines(PlanPen::RowFrame), 4);

    // Without the selection, selectedRowColor has no effect and the row goes back to one fill for
    // each of its three cells.
    in.selected = false;
    Plan();
    EXPECT_EQ(plan.fills.size(), 3u);
}

TEST_F(PlanFixture, HotCellIsFilledLast) {
    style.hotCellTracking = true;
    in.hotRow = 1;
    in.hotCol = 2;
    Plan();
    // The row's own fill comes first and the hot cell's second. Painted in that order the hot
    // colour stays on top; the other way round the row would cover it.
    ASSERT_EQ(plan.fills.size(), 2u);
    EXPECT_EQ(plan.fills[1].color, kHotBk);
    EXPECT_EQ(plan.fills[1].rect.left, 80);
    in.hotRow = 0;  // another row
    Plan();
    EXPECT_EQ(plan.fills.size(), 1u);
}

TEST_F(PlanFixture, TextsAreCutNarrowedAndFormattedByTheOwner) {
    texts[0] = std::wstring(300, L'x');
    Plan();
    EXPECT_EQ(plan.texts[0].text.size(), 255u);
    // The text rectangle is the cell 40..80 moved in by 5 on the left and 3 on the right, giving
    // 45..77.
    EXPECT_EQ(plan.texts[1].rect.left, 45);
    EXPECT_EQ(plan.texts[1].rect.right, 77);
    EXPECT_EQ(plan.texts[0].format, style.cellTextFormat);
    EXPECT_EQ(plan.texts[1].format, 42);
    // Each cell carries its grid lines: x = right - 1 down, y = bottom - 1 across.
    EXPECT_EQ(FrameLines(PlanPen::Grid), 6);
    EXPECT_EQ(plan.lines[0].from.x, 39);
    EXPECT_EQ(plan.lines[1].from.y, 33);
}

}  // namespace
