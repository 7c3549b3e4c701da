// The list control facade on Qt, offscreen: colours per paint mode, the header, owner data,
// and the input rules through real widget events.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <set>

#include "QtTestApp.h"
#include "gui/controls/ListCtrlEx.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::Grab;
using vexa_test::PixelOf;

// Each paint source has a colour of its own, so one sampled pixel tells which rule coloured it:
// the row, the current cell, the selected row or the header band.
constexpr ColorRef kRow0 = 0x102030, kRow1 = 0x405060, kRow2 = 0x708090, kCurrent = 0x00C000,
                   kSelected = 0xC00000, kBand = 0x0000C0;

// One object plays both the list's owner and its source of row texts. Callbacks are only recorded,
// so a test reads what the list reported, in order, from the log.
struct Handler : CListCtrlEx::CallbackHandler, ListDisplayInfoSource {
    std::vector<std::string> log;
    std::set<int> rowsAsked;
    // The answer OnCellEdited returns; false would refuse the typed text.
    bool accept = true;
    std::list<std::wstring> combo;
    std::vector<Rect> laidOut;
    // No column has the number -99 and a scroll reports -1, so a test can put -99 back and later
    // tell that no layout call came.
    int laidOutCol = -99;
    ColorRef GetRowBkColor(int row, ItemData) override {
        return row == 0 ? kRow0 : row == 1 ? kRow1 : kRow2;
    }
    ColorRef GetSelectedRowBkColor(int, ItemData) override { return kSelected; }
    ColorRef GetCurrentCellBkColor(int, int, ItemData) override { return kCurrent; }
    // Each column differs: column 0 gives 0x202000, column 1 gives 0x202040 and column 2 gives
    // 0x202080.
    ColorRef GetCellBkColor(int, int col, ItemData) override { return 0x202000 + 0x40 * col; }
    void OnCellSelected(int row, int col, ItemData, const std::wstring&) override {
        log.push_back("selected " + std::to_string(row) + "," + std::to_string(col));
    }
    void OnHeaderClicked(int col) override { log.push_back("header " + std::to_string(col)); }
    bool OnCellEdited(int row, int col, ItemData, const std::wstring& typed,
                      std::wstring& accepted) override {
        // The text is narrowed character by character, which keeps it whole only while tests type
        // plain ASCII.
        log.push_back("edited " + std::to_string(row) + "," + std::to_string(col) + " " +
                      std::string(typed.begin(), typed.end()));
        accepted = typed;
        return accept;
    }
    // Only column 1 offers a combo, and only when a test has filled the items; by default every
    // cell answers false.
    bool GetComboItems(int, int col, ItemData, std::list<std::wstring>& items) override {
        items = combo;
        return col == 1 && !combo.empty();
    }
    void OnColumnsLaidOut(int col, const std::vector<Rect>& rects) override {
        laidOutCol = col;
        laidOut = rects;
    }
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        // A set counts a row once however many of its cells are asked for, and its last element is
        // the highest row touched.
        rowsAsked.insert(row);
        text = L"r" + std::to_wstring(row) + L"c" + std::to_wstring(col);
    }
};

// Turns off every paint mode and editor, so that a test switches on just the one it is about and
// nothing else can explain the result.
ListCtrlStyle PlainStyle() {
    ListCtrlStyle style = MakeStandardListStyle();
    style.cellColors = style.rowSelectColors = style.inPlaceEdit = style.inPlaceCombo = false;
    style.singleRowColor = style.selectedRowColor = style.hotCellTracking = false;
    style.ownerDrawRows = false;
    style.headerBandColor = kBand;
    return style;
}

// Three 80-pixel columns and three stored rows "a0".."c2".
struct ListFixture : ::testing::Test {
    ListFixture() { vexa_test::TestApp(); }
    Handler handler;
    std::unique_ptr<CListCtrlEx> list;

    // Builds the list afresh. A second call in one test destroys the earlier list but keeps the
    // handler, with whatever it has recorded so far. With owner data no text is stored: only the
    // row count is set, and the handler supplies the cells.
    void Make(const ListCtrlStyle& style, bool ownerData = false, int rows = 3) {
        list = std::make_unique<CListCtrlEx>(style, &handler);
        list->resize(300, 200);
        for (int c = 0; c < 3; ++c) list->InsertColumn(c, L"C" + std::to_wstring(c), 0, 80);
        if (ownerData) {
            list->SetOwnerData(&handler);
            list->SetRowCount(rows);
        } else {
            for (int r = 0; r < rows; ++r) {
                // The letter follows the row and the digit the column, so row 1, column 2 holds
                // "b2".
                list->InsertItem(r, std::wstring(1, wchar_t(L'a' + r)) + L"0");
                for (int c = 1; c < 3; ++c)
                    list->SetItemText(r, c,
                                      std::wstring(1, wchar_t(L'a' + r)) + std::to_wstring(c));
            }
        }
        list->CreateInPlaceEditors();
        list->show();
        // Lets the show and layout events run, so that geometry and pixels are settled before a
        // test reads them.
        QApplication::processEvents();
    }
    // A pixel of a cell clear of its text and grid lines.
    ColorRef CellPixel(int row, int col) {
        // GetCellRect answers in viewport coordinates, while the picture starts at the corner of
        // the whole list, header included. The offset bridges the two: under a 17-pixel header, a
        // cell whose top is 0 is sampled at y 19.
        const QImage image = Grab(*list);
        const Rect cell = list->GetCellRect(row, col);
        const QPoint offset = list->viewport()->mapTo(list.get(), QPoint(0, 0));
        return PixelOf(image, cell.left + 2 + offset.x(), cell.top + 2 + offset.y());
    }
    // In viewport coordinates, which is why Click sends its mouse event to the viewport and not to
    // the list.
    QPoint CellCentre(int row, int col) {
        const Rect cell = list->GetCellRect(row, col);
        return QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    }
    void Click(int row, int col) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(row, col));
    }
};

TEST_F(ListFixture, PlainRowModeShowsRowColoursAndTheCurrentCell) {
    Make(PlainStyle());
    EXPECT_EQ(CellPixel(0, 0), kRow0);
    EXPECT_EQ(CellPixel(1, 2), kRow1);
    // The click makes 1,1 the current cell. The samples around it show that only this cell
    // changes: its neighbours in the row keep the row colour, and so does the cell below it in the
    // same column.
    Click(1, 1);
    EXPECT_EQ(list->GetCurrentRow(), 1);
    EXPECT_EQ(CellPixel(1, 1), kCurrent);
    EXPECT_EQ(CellPixel(1, 0), kRow1);
    EXPECT_EQ(CellPixel(1, 2), kRow1);
    EXPECT_EQ(CellPixel(2, 1), kRow2);
}

TEST_F(ListFixture, CellModeShowsEachCellsColour) {
    ListCtrlStyle style = PlainStyle();
    style.cellColors = true;
    Make(style);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(CellPixel(2, c), 0x202000u + 0x40u * c) << c;
}

TEST_F(ListFixture, SelectionRowModeShowsSelectedRows) {
    ListCtrlStyle style = PlainStyle();
    style.rowSelectColors = true;
    Make(style);
    list->SetRowSelected(2, true);
    EXPECT_EQ(CellPixel(2, 1), kSelected);
    EXPECT_EQ(CellPixel(1, 1), kRow1);
    // The search begins after the row passed in, so -1 starts at the top and finds row 2, and
    // starting from 2 finds nothing more and gives -1.
    EXPECT_EQ(list->GetNextSelectedRow(-1), 2);
    EXPECT_EQ(list->GetNextSelectedRow(2), -1);
}

TEST_F(ListFixture, HeaderHeightZeroHidesTheHeader) {
    ListCtrlStyle style = PlainStyle();
    style.headerHeight = 0;
    Make(style);
    EXPECT_EQ(list->viewport()->y(), 0);
    // With no header the rows begin at the list's own top edge, so a pixel two in from the corner
    // already belongs to row 0.
    EXPECT_EQ(PixelOf(Grab(*list), 2, 2), kRow0);

    style.headerHeight = 17;
    Make(style);
    EXPECT_EQ(list->viewport()->y(), 17);
    const QImage image = Grab(*list);
    // Three columns of 80 end at 240, so 280 lies in the rest of the 300-pixel header, which takes
    // the band colour.
    EXPECT_EQ(PixelOf(image, 280, 8), kBand);       // right of the last column
    EXPECT_EQ(PixelOf(image, 10, 8), kButtonFace);  // left of the centred caption
    int row = -1;
    EXPECT_TRUE(list->HitTopRow(row));
    EXPECT_EQ(row, 0);
    // All three rows fit in the list, so the bottom row is the last one stored and not a position
    // further down the empty space.
    EXPECT_TRUE(list->HitBottomRow(row));
    EXPECT_EQ(row, 2);
}

TEST_F(ListFixture, HeaderClicksAndColumnLayoutReachTheOwner) {
    Make(PlainStyle());
    // Column 1 spans 80 to 160, so x 120 falls in its middle.
    QTest::mouseClick(list->GetHeader()->viewport(), Qt::LeftButton, {}, QPoint(120, 8));
    ASSERT_FALSE(handler.log.empty());
    EXPECT_EQ(handler.log.back(), "header 1");
    // A width change reports the column changed together with the rectangles of all columns.
    // Column 2 now starts at 80 + 90 = 170.
    list->SetColumnWidth(1, 90);
    EXPECT_EQ(handler.laidOutCol, 1);
    ASSERT_EQ(handler.laidOut.size(), 3u);
    EXPECT_EQ(handler.laidOut[2].left, 170);

    // The end of a horizontal scroll reports -1 with the rectangles shifted by the scroll.
    list->resize(150, 200);
    // The columns total 250 pixels in a list 150 wide. The scroll bar gets its new range only when
    // the resize has been handled, and a value set before that would be cut to the old range.
    QApplication::processEvents();
    list->horizontalScrollBar()->setValue(30);
    EXPECT_EQ(handler.laidOutCol, -1);
    ASSERT_EQ(handler.laidOut.size(), 3u);
    EXPECT_EQ(handler.laidOut[0].left, -30);
    // Column 1 starts at 80, less the 30 scrolled.
    EXPECT_EQ(handler.laidOut[1].left, 50);

    ListCtrlStyle fixed = PlainStyle();
    fixed.fixedColumnWidths = true;
    Make(fixed);
    // The earlier scroll left its report in the handler, which outlives the list, so the mark is
    // put back after the new list is built. It then shows that setting the width of a fixed column
    // reports nothing.
    handler.laidOutCol = -99;
    list->SetColumnWidth(1, 90);
    EXPECT_EQ(handler.laidOutCol, -99);
    EXPECT_EQ(list->GetHeader()->sectionResizeMode(1), QHeaderView::Fixed);
}

// A page's handler may go before the list it owns (the list goes with the page's children):
// the list, scrolled sideways, tells its handler nothing while it is destroyed.
TEST_F(ListFixture, AListBeingDestroyedCallsNoHandler) {
    Make(PlainStyle());
    list->resize(150, 200);
    QApplication::processEvents();
    list->horizontalScrollBar()->setValue(30);
    // Confirms that the list really is scrolled and does report to this handler; otherwise the
    // silence checked below would prove nothing.
    ASSERT_EQ(handler.laidOutCol, -1);
    handler.laidOutCol = -99;
    handler.log.clear();
    // Here the handler outlives the list, so a call made during destruction would show up in its
    // recorded fields.
    list.reset();
    EXPECT_EQ(handler.laidOutCol, -99);
    EXPECT_TRUE(handler.log.empty());
}

TEST_F(ListFixture, CaptionsAreCutAt63) {
    Make(PlainStyle());
    list->SetColumnCaption(0, std::wstring(70, L'x'));
    EXPECT_EQ(list->GetColumnCaption(0).size(), 63u);
}

TEST_F(ListFixture, OwnerDataAsksOnlyForVisibleRows) {
    Make(PlainStyle(), true, 100000);
    // Showing the list has already asked for rows; only those asked for by the grab below are to
    // count.
    handler.rowsAsked.clear();
    Grab(*list);
    ASSERT_FALSE(handler.rowsAsked.empty());
    // At 17 pixels a row, 200 / 17 gives 11 whole rows, and two more allow for rows cut at the
    // edges: 13 at most. The highest row asked for must then be 12 or less, out of 100000.
    const int visible = 200 / 17 + 2;
    EXPECT_LE(static_cast<int>(handler.rowsAsked.size()), visible);
    EXPECT_LT(*handler.rowsAsked.rbegin(), visible);
    // Reading a text directly reaches any row, painted or not, because it goes to the handler.
    EXPECT_EQ(list->GetItemText(99999, 2), L"r99999c2");
}

// A row count set on an owner-data list (every order-list refresh sets one) repaints the list
// once, not once more when the model's layout runs on a later turn of the loop.
// A new row count repaints the rows once and leaves the captions be (while the width stays);
// columns added or taken away still reach the header.
TEST_F(ListFixture, ANewRowCountRepaintsTheListOnceAndNotItsHeader) {
    vexa_test::PaintCounter rowPaints, headerPaints;
    Make(PlainStyle(), true, 10);
    list->viewport()->installEventFilter(&rowPaints);
    list->horizontalHeader()->viewport()->installEventFilter(&headerPaints);
    // Past the rows that fit from the start: the scroll bar stays, and with it the header's width.
    list->SetRowCount(30);
    // Several turns of the loop let delayed layout and paint events run out before counting
    // starts, and the same wait below would catch a second, late repaint.
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    // A larger count, the same count again and a smaller one: each repaints the rows exactly once,
    // even when the number does not change.
    for (const int rows : {40, 40, 31}) {
        rowPaints.paints = headerPaints.paints = 0;
        list->SetRowCount(rows);
        for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
        EXPECT_EQ(rowPaints.paints, 1) << rows << " rows";
        EXPECT_EQ(headerPaints.paints, 0) << rows << " rows";
    }
    ListHeader& header = *static_cast<ListHeader*>(list->horizontalHeader());
    list->InsertColumn(3, L"C3", 0, 50);
    list->SetRowCount(7);
    ASSERT_EQ(header.count(), 4);
    EXPECT_EQ(header.sectionSize(3), 50);
    Rect rect;
    ASSERT_TRUE(header.GetItemRect(3, rect));
    // The new column follows three of 80 pixels, so it starts at 240.
    EXPECT_EQ(rect.left, 240);
    list->DeleteColumn(0);
    list->SetRowCount(8);
    EXPECT_EQ(header.count(), 3);
    // With the first column gone the others move down one place: widths 80, 80 and 50 at sections
    // 0 to 2.
    EXPECT_EQ(header.sectionSize(0), 80);
    EXPECT_EQ(header.sectionSize(2), 50);
    EXPECT_EQ(list->GetItemCount(), 8);
}

TEST_F(ListFixture, ClickOpensTheEditorEnterCommitsEscapeRestores) {
    ListCtrlStyle style = PlainStyle();
    style.inPlaceEdit = true;
    Make(style);
    Click(1, 1);
    QLineEdit* edit = list->EditBox();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text(), QString("b1"));
    // The caret stands behind the text, so the "9" typed below is appended and gives "b19" instead
    // of replacing or preceding "b1".
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_TRUE(handler.log.empty());  // the click opened the editor, nothing was selected

    QTest::keyClicks(edit, "9");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(handler.log, std::vector<std::string>{"edited 1,1 b19"});
    EXPECT_EQ(list->GetItemText(1, 1), L"b19");

    // A mouse move over the box commits; Escape takes the value back.
    Click(2, 0);
    ASSERT_TRUE(edit->isVisible());
    QTest::keyClicks(edit, "x");
    // The move is sent straight to the edit box, so where the real pointer stands plays no part.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), edit->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    // The value is already in the cell while the box is still open; Escape therefore has to write
    // the old one back, not merely drop the typing.
    EXPECT_EQ(list->GetItemText(2, 0), L"c0x");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(list->GetItemText(2, 0), L"c0");
}

TEST_F(ListFixture, ArrowsMoveTheCurrentCellWithinTheList) {
    Make(PlainStyle());
    Click(2, 2);
    // Clears the selection logged by the click, so that any entry found after the two keys would
    // come from the keys.
    handler.log.clear();
    QTest::keyClick(list.get(), Qt::Key_Right);
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_TRUE(handler.log.empty());
    EXPECT_EQ(list->GetCurrentRow(), 2);
    EXPECT_EQ(list->GetCurrentCol(), 2);
    QTest::keyClick(list.get(), Qt::Key_Left);
    EXPECT_EQ(handler.log, std::vector<std::string>{"selected 2,1"});
}

// The focus moving on to a button that acts on the list: a plain list view keeps the rows
// clicked (in the highlight colours), any other list lets go of its selected row.
TEST(ListFocus, APlainListViewKeepsItsSelectionWhenTheFocusMovesOn) {
    vexa_test::TestApp();
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain list view" : "list");
        Handler handler;
        // Declared after the handler, so the window, and with it the list it owns, is destroyed
        // first.
        QWidget window;
        window.resize(300, 240);
        auto* list = new CListCtrlEx(PlainStyle(), &handler, &window);
        list->setGeometry(0, 0, 300, 200);
        list->InsertColumn(0, L"C0", 0, 120);
        for (int r = 0; r < 3; ++r) list->InsertItem(r, L"row" + std::to_wstring(r));
        list->SetPlainListView(plain);
        auto* button = new QPushButton(QStringLiteral("Act"), &window);
        button->setGeometry(0, 205, 80, 30);
        window.show();
        window.activateWindow();
        // Keyboard focus reaches a widget only in an active window, and the whole test turns on
        // the focus moving.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        const Rect cell = list->GetCellRect(1, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, cell.top + 8));
        ASSERT_TRUE(list->hasFocus());
        EXPECT_TRUE(list->IsRowSelected(1));
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->hasFocus());
        // The expected answer is the flag itself: selected for a plain list view, released for any
        // other list.
        EXPECT_EQ(list->IsRowSelected(1), plain);
        EXPECT_EQ(list->GetNextSelectedRow(-1), plain ? 1 : -1);
        if (plain) {
            // Filled with the highlight, the row beside it with its own colour.
            const QImage image = Grab(window);
            // The list no longer has the focus, so its highlight comes from the palette's inactive
            // group.
            const QColor highlight = list->palette().color(QPalette::Inactive, QPalette::Highlight);
            // The list sits at the top of the window, so the viewport's y is the only offset
            // needed. At x 100 the sample is clear of the text in the 120-pixel column, and four
            // pixels above the cell's top lies row 0.
            EXPECT_EQ(image.pixelColor(100, list->viewport()->y() + cell.top + 2), highlight);
            EXPECT_EQ(PixelOf(image, 100, list->viewport()->y() + cell.top - 4), kRow0);
        }
    }
}

TEST_F(ListFixture, AComboChoiceCommits) {
    ListCtrlStyle style = PlainStyle();
    style.inPlaceCombo = true;
    style.cellColors = true;
    // The cell's own text stands second, so the list must open on index 1 and not simply on the
    // first item.
    handler.combo = {L"x", L"b1", L"y"};
    Make(style);
    Click(1, 1);
    QComboBox* combo = list->ComboList();
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->currentIndex(), 1);  // the cell's text
    combo->setCurrentIndex(2);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it by hand to stand for the click.
    Q_EMIT combo->activated(2);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(list->GetItemText(1, 1), L"y");
    ASSERT_FALSE(handler.log.empty());
    EXPECT_EQ(handler.log.back(), "edited 1,1 y");
}

}  // namespace
