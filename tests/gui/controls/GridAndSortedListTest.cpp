// The data grid and the sorted list on the list control, offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "QtTestApp.h"
#include "gui/controls/DataGrid.h"
#include "gui/controls/SortedListCtrl.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::Grab;
using vexa_test::PixelOf;

// The grid is null until a test calls Make, which takes the style by value and adjusts its own
// copy. The callback is declared before the grid, so it outlives the grid that points to it.
struct GridFixture : ::testing::Test {
    GridFixture() { vexa_test::TestApp(); }
    CDataGrid::DataControlCallBack callback;
    std::unique_ptr<CDataGrid> grid;
    void Make(GridStyle style, const wchar_t* corner = nullptr) {
        style.rowHeaderWidth = 85;
        // Row captions as high as the rows keep both lists in step, and the pixel test below works
        // out its row position from that.
        style.rowCaptionHeight = style.rowHeight;
        grid = std::make_unique<CDataGrid>(style, &callback);
        grid->resize(300, 200);
        grid->show();
        grid->CreateChildren(corner);
        QApplication::processEvents();
    }
};

TEST_F(GridFixture, ColumnWidthMinusOneFillsTheRestOfTheGrid) {
    Make(MakeStandardGridStyle());
    grid->InsertColumn(0, L"Value", kColumnRight, -1);
    // 300 less the 85 of the row header is 215, and the filled column is expected 3 pixels
    // narrower than that.
    EXPECT_EQ(grid->CellList()->GetColumnWidth(0), 212);
    EXPECT_EQ(grid->CellList()->x(), 85);
    EXPECT_EQ(grid->RowHeader()->GetColumnWidth(0), 85);
    EXPECT_EQ(grid->RowHeader()->GetColumnCaption(0), L"");  // no corner caption given
}

TEST_F(GridFixture, CellsAreRightAlignedAtTheBottomUnlessTheOwnerSaysOtherwise) {
    GridStyle style = MakeStandardGridStyle();
    style.cellTextFormat = 0x25;
    Make(style);
    grid->InsertColumn(0, L"V", 0, 100);
    grid->InsertRow(0, L"1");
    grid->SetCellText(0, 0, L"12.5");
    EXPECT_EQ(grid->GetCellText(0, 0), L"12.5");
    // A row that doesn't exist reads as empty text.
    EXPECT_EQ(grid->GetCellText(5, 0), L"");
    // The style asked for 0x25, which is 37, yet the planned cell text carries 42: the style's
    // format doesn't reach the cells when the callback leaves them alone.
    EXPECT_EQ(grid->CellList()->PlanFor(0).texts.at(0).format, 42);
}

TEST_F(GridFixture, RowCaptionsAreRaisedButtonsEvenWhenSelected) {
    Make(MakeStandardGridStyle(), L"Corner");
    grid->InsertColumn(0, L"V", 0, 100);
    // Empty captions leave no text over the pixel probed below.
    grid->InsertRowCaption(0, L"");
    grid->InsertRowCaption(1, L"");
    grid->RowHeader()->SetRowSelected(1, true);
    const QImage image = Grab(*grid);
    const int headerHeight = grid->Style().headerHeight;
    const int rowHeight = grid->Style().rowHeight;
    // The middle of row 1, the selected one: below the header, one whole row and half of the next.
    EXPECT_EQ(PixelOf(image, 40, headerHeight + rowHeight + rowHeight / 2), kButtonFace);
    EXPECT_EQ(grid->RowHeader()->GetColumnCaption(0), L"Corner");
}

TEST_F(GridFixture, HeaderHeightZeroHidesBothHeaders) {
    GridStyle style = MakeStandardGridStyle();
    style.headerHeight = 0;
    Make(style);
    // A child of a hidden window also reports not visible, so this check means something only
    // because Make has shown the grid.
    EXPECT_FALSE(grid->RowHeader()->GetHeader()->isVisible());
    EXPECT_FALSE(grid->CellList()->GetHeader()->isVisible());
}

TEST_F(GridFixture, ComboOperationsNeedTheComboOption) {
    Make(MakeStandardGridStyle());
    // Without the option these three calls must pass without effect, and no combo list may come
    // into being.
    grid->FillRow6Combo();
    grid->ShowRow6Combo(true);
    grid->SelectComboText(L"x");
    EXPECT_EQ(grid->CellList()->ComboList(), nullptr);
}

struct SortedCallback : CSortedListCtrl::DataControlCallBack {
    int dispInfoCalls = 0;
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        ++dispInfoCalls;
        // The text names its own cell, such as "3:1" for row 3, column 1, so a mixed-up index
        // shows in the result.
        text = std::to_wstring(row) + L":" + std::to_wstring(col);
    }
};

struct SortedFixture : ::testing::Test {
    SortedFixture() { vexa_test::TestApp(); }
    SortedCallback callback;
    std::unique_ptr<CSortedListCtrl> control;
    // Five columns of 50 pixels, with groups over columns 0 to 1 and 3 to 4. Column 2 belongs to
    // no group, which leaves a gap between the captions.
    void Make(int extraStyle, int band = 20) {
        SortedListStyle style = MakeStandardSortedListStyle();
        style.groupBandHeight = band;
        control = std::make_unique<CSortedListCtrl>(style, &callback);
        control->resize(400, 200);
        control->show();
        control->Create(extraStyle, 0);
        for (int c = 0; c < 5; ++c) control->InsertColumn(c, L"C", 0, 50);
        control->AddColumnGroup(0, L"Calls", 0, 1);
        control->AddColumnGroup(1, L"Puts", 3, 4);
        QApplication::processEvents();
    }
};

TEST_F(SortedFixture, CaptionsFollowAColumnResize) {
    Make(0);
    const auto& captions = control->GroupCaptions();
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0]->geometry(), QRect(1, 0, 100, 20));
    // Three columns of 50 lie to the left, plus the same offset of 1 that the first caption has.
    EXPECT_EQ(captions[1]->geometry(), QRect(151, 0, 100, 20));
    control->GetList().SetColumnWidth(1, 60);
    // No events are processed after the resize, so the captions have to move within SetColumnWidth
    // itself. Column 1 grows by 10: the first caption widens to 110 and the second shifts to 161.
    EXPECT_EQ(captions[0]->geometry(), QRect(1, 0, 110, 20));
    EXPECT_EQ(captions[1]->geometry(), QRect(161, 0, 100, 20));
    EXPECT_EQ(control->GetList().y(), 20);
}

TEST_F(SortedFixture, StoredRowsKeepAscendingOrderAndHeaderClicksChangeNothing) {
    Make(0);
    CListCtrlEx& list = control->GetList();
    // Each row is inserted at index 0, which taken literally would give alpha, Gamma, beta. The
    // expected order shows that the list picks the place itself and ignores case, since a capital
    // G would otherwise sort before the small letters.
    list.InsertItem(0, L"beta");
    list.InsertItem(0, L"Gamma");
    list.InsertItem(0, L"alpha");
    EXPECT_EQ(list.GetItemText(0, 0), L"alpha");
    EXPECT_EQ(list.GetItemText(1, 0), L"beta");
    EXPECT_EQ(list.GetItemText(2, 0), L"Gamma");
    // x 25 lies within the first column, which is 50 wide.
    QTest::mouseClick(list.GetHeader()->viewport(), Qt::LeftButton, {}, QPoint(25, 8));
    EXPECT_EQ(list.GetItemText(0, 0), L"alpha");
}

TEST_F(SortedFixture, OwnerDataRowsComeInIndexOrderFromTheOwner) {
    Make(kListOwnerData);
    control->SetRowCount(4);
    // No row text is stored here. Painting the control makes the list ask the callback for it.
    Grab(*control);
    EXPECT_GT(callback.dispInfoCalls, 0);
    EXPECT_EQ(control->GetList().GetItemText(3, 1), L"3:1");
}

TEST_F(SortedFixture, ZeroBandPutsTheListAtTheTop) {
    Make(0, 0);
    EXPECT_EQ(control->GetList().y(), 0);
    EXPECT_EQ(control->GroupCaptions()[0]->height(), 0);
}

TEST_F(SortedFixture, HoverColourAndOwnerDrawnRowsGetTheListDefaults) {
    Make(0);
    // SortedCallback overrides only OnGetDispInfo, so both answers below are defaults and not the
    // owner's choice.
    CSortedListCtrl::ListCtrlCallbackHandler adapter(*control, callback);
    EXPECT_EQ(adapter.GetHotCellBkColor(0, 0, 0), 0xFEDFA0u);
    EXPECT_FALSE(adapter.DrawRow(nullptr, 0, Rect{}, QFont()));
}

}  // namespace
