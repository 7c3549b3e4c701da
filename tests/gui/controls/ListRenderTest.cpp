// What the list control puts on screen, checked pixel by pixel on the offscreen platform:
// backgrounds per mode and callback, grid lines, where texts land for each alignment and font,
// selection, owner data and owner-drawn rows, a cut-off last row, scrolled lists and repaints
// of part of the list. Set VEXA_LIST_RENDER_DIR to keep each case's image.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "QtTestApp.h"
#include "gui/controls/ListCtrlEx.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::PixelOf;

// Builds real list widgets, grabs or renders them into images and compares pixels with colours
// worked out from row and column numbers. Handler supplies the colours, row font, owner-drawn row
// and owner-data texts, and StyleFor turns a mode into a style. For the parametrised test, Make
// builds and drives a list for one Case, Render grabs its viewport and ExpectedBackground works
// out the answer without asking the list. The later tests build their own lists to check
// alignment, header captions and partial repaints, the last by comparing images of the same list.
constexpr ColorRef kBk = 0x00FFFF, kSelected = 0xC00000, kCurrent = 0x00C000, kHot = 0x808000,
                   kOwnerDrawn = 0x4080C0, kInk = 0x0000FF, kGrid = 0xBEBEBE;
constexpr int kRowHeight = 20, kColumnWidth = 90, kColumns = 4;

// Rows and cells coloured by their index, so a misplaced or missing fill shows.
ColorRef RowColor(int row) {
    // Neighbouring rows differ, but the colours repeat after eight rows: row 3 gives 0x503030,
    // while rows 0 and 8 both give 0x200000. A fill misplaced by exactly eight rows would not
    // show.
    return 0x101010u * static_cast<ColorRef>(row % 8) + 0x200000u;
}
ColorRef CellColor(int row, int col) {
    // The column sets the low bytes and the row the high one, so row 2, column 1 gives 0x201040.
    // Colours repeat every four rows.
    return 0x000820u * static_cast<ColorRef>(col + 1) + 0x100000u * static_cast<ColorRef>(row % 4);
}

struct Handler : CListCtrlEx::CallbackHandler, ListDisplayInfoSource {
    // The -1 defaults match no row or column, so the bold font, the owner-drawn row and the
    // special format stay off until a test sets an index.
    int boldRow = -1, ownerDrawnRow = -1;
    int formatCol = -1, format = 0;
    ColorRef GetRowBkColor(int row, ItemData) override { return RowColor(row); }
    ColorRef GetSelectedRowBkColor(int, ItemData) override { return kSelected; }
    ColorRef GetCurrentCellBkColor(int, int, ItemData) override { return kCurrent; }
    ColorRef GetHotCellBkColor(int, int, ItemData) override { return kHot; }
    ColorRef GetCellBkColor(int row, int col, ItemData) override { return CellColor(row, col); }
    ColorRef GetCellTextColor(int, int, ItemData) override { return kInk; }
    int GetCellTextFormat(int, int col, ItemData, int offered) override {
        return col == formatCol ? format : offered;
    }
    bool GetRowFont(int row, FontSpec& font) override {
        if (row != boldRow) return false;
        font = FontSpec{L"Tahoma", 18, 700};
        return true;
    }
    // Returning false leaves the row to the list, which is then expected to paint it in its usual
    // row colour. The claimed row is filled edge to edge, so it shows neither grid nor text.
    bool DrawRow(QPainter* painter, int row, const Rect& rect, const QFont&) override {
        if (row != ownerDrawnRow) return false;
        painter->fillRect(
            QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
            ToQColor(kOwnerDrawn));
        return true;
    }
    // Owner-data texts start with "o" and the stored ones in Make with "s", so a saved image tells
    // which source a cell's text came from.
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        text = L"o" + std::to_wstring(row) + L"." + std::to_wstring(col);
    }
};

enum class Mode { PlainRows, CellColors, RowSelect, SingleRow, OwnerDrawn };

struct Case {
    const char* name;
    Mode mode;
    bool ownerData = false;
    int selectedRow = -1;  // SetRowSelected
    int currentRow = -1;   // a click makes it current (plain rows: the current cell's colour)
    int currentCol = -1;
    int scrollRows = 0;                            // rows scrolled off the top
    int scrollX = 0;                               // pixels scrolled to the right
    // The default is 110 pixels, five rows of 20 and half of a sixth. The tall_window case uses
    // 280 instead, more than the 240 that twelve rows need, which leaves an empty band below them.
    int height = 5 * kRowHeight + kRowHeight / 2;  // the last visible row cut in half
};

const Case kCases[] = {
    {"plain", Mode::PlainRows},
    {"plain_current_cell", Mode::PlainRows, false, -1, 2, 1},
    {"cell_colors", Mode::CellColors},
    {"cell_colors_owner_data", Mode::CellColors, true},
    {"row_select", Mode::RowSelect, false, 1},
    {"single_row_color", Mode::SingleRow},
    {"owner_drawn", Mode::OwnerDrawn},
    {"scrolled", Mode::PlainRows, true, -1, -1, -1, 5, 0},
    {"scrolled_across", Mode::CellColors, false, -1, -1, -1, 0, 35},
    {"tall_window", Mode::PlainRows, false, -1, -1, -1, 0, 0, 14 * kRowHeight},
};

ListCtrlStyle StyleFor(Mode mode) {
    ListCtrlStyle style = MakeStandardListStyle();
    // Clears the mode flags first, so that a mode's look depends on the assignments below and not
    // on the defaults of the standard style.
    style.cellColors = style.rowSelectColors = style.inPlaceEdit = style.inPlaceCombo = false;
    style.singleRowColor = style.selectedRowColor = style.hotCellTracking = false;
    style.ownerDrawRows = mode == Mode::OwnerDrawn;
    // A single row colour is an option within cell colouring, so SingleRow needs both this flag
    // and singleRowColor.
    style.cellColors = mode == Mode::CellColors || mode == Mode::SingleRow;
    style.singleRowColor = mode == Mode::SingleRow;
    style.rowSelectColors = mode == Mode::RowSelect;
    style.rowHeight = kRowHeight;
    style.listBkColor = kBk;
    return style;
}

struct ListRender : ::testing::TestWithParam<Case> {
    // The application object has to exist before a widget is created, which is why the list is
    // held by pointer and built later in Make.
    ListRender() { vexa_test::TestApp(); }
    // Declared before the list so that it is destroyed after it: the list is given a pointer to
    // this handler and may call it for as long as it lives.
    Handler handler;
    std::unique_ptr<CListCtrlEx> list;
    static constexpr int kRows = 12;

    void Make(const Case& c) {
        list = std::make_unique<CListCtrlEx>(StyleFor(c.mode), &handler);
        // Room for the columns and a band on the right unless scrolled across.
        const int width = c.scrollX ? 2 * kColumnWidth : kColumns * kColumnWidth + 40;
        // The header height is added on top so that the rows themselves get c.height pixels.
        list->resize(width, c.height + list->Style().headerHeight);
        for (int col = 0; col < kColumns; ++col)
            list->InsertColumn(col, L"C" + std::to_wstring(col), 0, kColumnWidth);
        if (c.ownerData) {
            // In this mode no item is inserted: the list knows just the row count and asks the
            // handler for a text when it needs one.
            list->SetOwnerData(&handler);
            list->SetRowCount(kRows);
        } else {
            for (int r = 0; r < kRows; ++r) {
                list->InsertItem(r, L"s" + std::to_wstring(r) + L".0");
                for (int col = 1; col < kColumns; ++col)
                    list->SetItemText(r, col,
                                      L"s" + std::to_wstring(r) + L"." + std::to_wstring(col));
            }
        }
        // The list is shown and its events handled before selecting, clicking or scrolling. A
        // scroll bar clamps setValue to its current range, so scrolling before the layout had set
        // that range could leave the list at the top.
        list->show();
        QApplication::processEvents();
        if (c.selectedRow >= 0) list->SetRowSelected(c.selectedRow, true);
        if (c.currentRow >= 0) {
            // Middle of the cell in unscrolled coordinates: row 2, column 1 gives x = 3 * 90 / 2 =
            // 135 and y = 5 * 20 / 2 = 50. This is valid because the click comes before the
            // scrolling below.
            const QPoint centre((2 * c.currentCol + 1) * kColumnWidth / 2,
                                (2 * c.currentRow + 1) * kRowHeight / 2);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        }
        // The vertical bar counts in rows and the horizontal one in pixels, so 5 moves down five
        // whole rows while 35 cuts into the first column.
        if (c.scrollRows) list->verticalScrollBar()->setValue(c.scrollRows);
        if (c.scrollX) list->horizontalScrollBar()->setValue(c.scrollX);
        QApplication::processEvents();
    }

    QImage Render(const std::string& name) {
        QApplication::processEvents();
        QImage image = list->viewport()->grab().toImage();
        if (const char* dir = std::getenv("VEXA_LIST_RENDER_DIR")) {
            QDir().mkpath(dir);
            image.save(QString(dir) + "/" + QString::fromStdString(name) + ".png");
        }
        return image;
    }

    // The expected background of a cell, from the mode and the case alone.
    ColorRef ExpectedBackground(const Case& c, int row, int col) const {
        switch (c.mode) {
            case Mode::CellColors:
                return CellColor(row, col);
            case Mode::SingleRow:
                return RowColor(row);
            case Mode::RowSelect:
                return row == c.selectedRow ? kSelected : RowColor(row);
            case Mode::OwnerDrawn:
                return row == handler.ownerDrawnRow ? kOwnerDrawn : RowColor(row);
            case Mode::PlainRows:
                // Row and column must both match here. PlanRow does not compare the row in this
                // mode, so this also checks that the list lets just the clicked row show a current
                // cell.
                return row == c.currentRow && col == c.currentCol ? kCurrent : RowColor(row);
        }
        return 0;
    }
};

// Pixels of a rectangle that are neither `bk` nor grey grid: their bounding box.
QRect InkBox(const QImage& image, const QRect& area, ColorRef bk) {
    // Starts as a null rectangle, which takes on the first pixel united with it. If nothing
    // differs from the background it stays invalid, and callers test isValid() to detect missing
    // text. Only `bk` is compared, so the callers pass areas that leave out the grid lines on the
    // right and at the bottom.
    QRect box;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (PixelOf(image, x, y) != bk) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_P(ListRender, BackgroundsGridTextsAndBandAsTheStyleAndOwnerSay) {
    const Case& c = GetParam();
    // Set before Make, because showing the list already paints its rows.
    if (c.mode == Mode::OwnerDrawn) handler.ownerDrawnRow = 3;
    Make(c);
    const QImage image = Render(c.name);
    // Rounds up so that a cut-off row counts: (110 + 19) / 20 = 6. With five rows scrolled off,
    // the last row is then min(12, 5 + 6) - 1 = 10.
    const int visibleRows = (c.height + kRowHeight - 1) / kRowHeight;
    const int lastRow = std::min(kRows, c.scrollRows + visibleRows) - 1;
    for (int row = c.scrollRows; row <= lastRow; ++row) {
        const int top = (row - c.scrollRows) * kRowHeight;
        // The image can be shorter than the row count assumes, and the checks below read down to
        // top + 4, so a row showing fewer than five pixels ends the loop.
        if (top + 5 > image.height()) break;
        for (int col = 0; col < kColumns; ++col) {
            // Position in the viewport, negative when the cell starts left of it: scrolled by 35,
            // column 0 starts at -35 and column 1 at 55.
            const int left = col * kColumnWidth - c.scrollX;
            if (left + kColumnWidth <= 0 || left >= image.width()) continue;
            SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(row) + " col " +
                         std::to_string(col));
            const ColorRef bk = ExpectedBackground(c, row, col);
            // Samples three pixels into the visible part of the cell. For column 0 scrolled to -35
            // that is x = 3, not -32.
            const int x = std::max(left, 0) + 3;
            if (x >= image.width()) continue;
            EXPECT_EQ(PixelOf(image, x, top + 3), bk);
            if (c.mode == Mode::OwnerDrawn && row == handler.ownerDrawnRow) {
                EXPECT_EQ(PixelOf(image, left + kColumnWidth / 2, top + kRowHeight / 2), bk);
                continue;
            }
            // The half-visible row at top = 100 would end at 120 in a 110-pixel image, so its
            // bottom grid line and text are not checked, though its background and right grid line
            // are.
            const bool whole = top + kRowHeight <= image.height();
            const int right = left + kColumnWidth;
            // Grid: the cell's right column of pixels and, when in view, its bottom row.
            if (right - 1 < image.width()) {
                EXPECT_EQ(PixelOf(image, right - 1, top + 4), kGrid);
            }
            if (whole) {
                EXPECT_EQ(PixelOf(image, std::max(left, 0) + 2, top + kRowHeight - 1), kGrid);
            }
            // The text: centred in the cell (the style's format), ink of the text colour.
            if (!whole || left < 0 || right > image.width() || row == c.selectedRow) continue;
            // Reached just for fully visible cells outside the selected row, whose dotted frame
            // would otherwise count as ink. The area ends at left + 87, short of the grid column
            // at left + 89.
            const QRect ink =
                InkBox(image, QRect(left + 1, top + 1, kColumnWidth - 3, kRowHeight - 3), bk);
            ASSERT_TRUE(ink.isValid());
            // The text area starts 5 pixels in and ends 3 before the cell's right edge, so it is
            // 82 wide with its centre at left + 46. The tolerance of 3 allows for uneven glyph
            // shapes.
            EXPECT_NEAR(ink.center().x(), left + 5 + (kColumnWidth - 8) / 2, 3);
            EXPECT_NEAR(ink.center().y(), top + kRowHeight / 2, 3);
            EXPECT_GT(ink.width(), 10);
            EXPECT_LT(ink.width(), kColumnWidth - 8);
        }
    }
    // Right of the last column and below the last row: the list's own background.
    if (!c.scrollX) {
        EXPECT_EQ(PixelOf(image, kColumns * kColumnWidth + 5, 3), kBk);
        EXPECT_EQ(PixelOf(image, image.width() - 1, image.height() - 1), kBk);
    }
    // True for the tall_window case, where the twelve rows end at 240 and the pixel at y = 242
    // lies in the empty band. The other cases do not have all rows in view with room to spare.
    if (lastRow == kRows - 1 && kRows * kRowHeight < image.height()) {
        EXPECT_EQ(PixelOf(image, 10, kRows * kRowHeight + 2), kBk);
    }
    // A selected row carries a dotted black frame along its top.
    if (c.selectedRow >= 0) {
        // Counts black pixels across 360 columns and wants between 90 and 270. A missing frame
        // would give about 0 and a solid one about 360, so both fail.
        int black = 0;
        for (int x = 0; x < kColumns * kColumnWidth; ++x)
            black += PixelOf(image, x, c.selectedRow * kRowHeight) == 0;
        EXPECT_GT(black, kColumns * kColumnWidth / 4);
        EXPECT_LT(black, kColumns * kColumnWidth * 3 / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListRender, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs the names to be unique, so new entries in kCases must follow
                             // that.
                             return std::string(p.param.name);
                         });

// Left, centred and right texts sit against their side of the cell, 5 pixels in on the left
// and 3 on the right; a bigger row font makes taller ink.
TEST(ListRenderText, AlignmentsAndRowFonts) {
    vexa_test::TestApp();
    struct Align {
        const char* name;
        int format;             // single line, centred vertically, no prefix
        int expectedLeftEdge;   // -1: not checked
        int expectedRightEdge;  // -1: not checked
    };
    const Align aligns[] = {
        {"left", 0x800 | 0x20 | 0x4, 5, -1},
        {"right", 0x800 | 0x20 | 0x4 | 0x2, -1, kColumnWidth - 3},
    };
    for (const Align& a : aligns) {
        SCOPED_TRACE(a.name);
        Handler handler;
        // Only column 1 gets the format under test, and row 2 gets the bigger font, so rows 0, 1
        // and 3 serve as the normal-font samples.
        handler.formatCol = 1;
        handler.format = a.format;
        handler.boldRow = 2;
        CListCtrlEx list(StyleFor(Mode::PlainRows), &handler);
        list.resize(kColumns * kColumnWidth, 6 * kRowHeight + list.Style().headerHeight);
        for (int col = 0; col < kColumns; ++col) list.InsertColumn(col, L"C", 0, kColumnWidth);
        list.SetOwnerData(&handler);
        list.SetRowCount(4);
        list.show();
        QApplication::processEvents();
        const QImage image = list.viewport()->grab().toImage();
        if (const char* dir = std::getenv("VEXA_LIST_RENDER_DIR"))
            image.save(QString(dir) + "/align_" + a.name + ".png");
        QRect boxes[4];
        for (int row = 0; row < 4; ++row) {
            // One pixel less than the column width and row height, which keeps the grid lines at
            // the right and bottom out of the ink box.
            const QRect cell(kColumnWidth, row * kRowHeight, kColumnWidth - 1, kRowHeight - 1);
            boxes[row] = InkBox(image, cell, RowColor(row));
            ASSERT_TRUE(boxes[row].isValid()) << row;
            if (a.expectedLeftEdge >= 0) {
                EXPECT_NEAR(boxes[row].left(), kColumnWidth + a.expectedLeftEdge, 2) << row;
            }
            if (a.expectedRightEdge >= 0) {
                // QRect::right() is the last pixel inside the box, so 1 is added to get the edge.
                // For column 1 the expected edge is 90 + 87 = 177.
                EXPECT_NEAR(boxes[row].right() + 1, kColumnWidth + a.expectedRightEdge, 2) << row;
            }
        }
        // Rows 1 and 2 show "o1.1" and "o2.1", texts of equal length in the same format, so the
        // larger box comes from the row font.
        EXPECT_GT(boxes[2].height(), boxes[1].height());
        EXPECT_GT(boxes[2].width(), boxes[1].width());
    }
}

// A caption wider than its column keeps the column's width and ends in an ellipsis, as a
// header draws it; one that fits is drawn whole. Each header is compared with one whose
// captions are already what the font's metrics make of them at that width.
TEST(ListRenderText, HeaderCaptionsTooWideForTheirColumnsEndInAnEllipsis) {
    vexa_test::TestApp();
    Handler handler;
    const ListCtrlStyle style = StyleFor(Mode::PlainRows);
    // Made from the same style fields the list receives, so that these metrics match the font the
    // header draws with.
    const QFont font =
        ToQFont(style.headerFontFace, style.headerFontHeight, style.headerFontWeight);
    const QFontMetrics metrics(font);
    const struct {
        QString caption;
        int width;
    } columns[] = {{"Trigger Price", metrics.horizontalAdvance("Trigger Price") / 2},
                   {"Order Price", metrics.horizontalAdvance("Order Price") + 20},
                   {"Limit Lmt Price", metrics.horizontalAdvance("Limit Lmt Price") * 2 / 3},
                   {"T+1", 12}};
    // Builds a list and returns the image of its header. With `fitted` the captions are shortened
    // beforehand, so the header has nothing left to cut and shows what a correct cut looks like.
    const auto header = [&](bool fitted) {
        auto list = std::make_unique<CListCtrlEx>(style, &handler);
        int total = 0;
        for (int col = 0; col < std::ssize(columns); ++col) {
            QString caption = columns[col].caption;
            // The room inside the section's frame, two pixels each side.
            if (fitted)
                caption = metrics.elidedText(caption, Qt::ElideRight, columns[col].width - 4);
            list->InsertColumn(col, caption.toStdWString(), 0, columns[col].width);
            total += columns[col].width;
        }
        // Wider than all columns together, so that no section is scrolled out of the grabbed
        // header.
        list->resize(total + 20, 5 * kRowHeight);
        list->show();
        return vexa_test::Grab(*list->GetHeader());
    };
    // Confirms that the chosen widths really force one caption to be cut and let another fit.
    // Otherwise the two images could match without any shortening having taken place.
    EXPECT_NE(metrics.elidedText("Trigger Price", Qt::ElideRight, columns[0].width - 4),
              QString("Trigger Price"));
    EXPECT_EQ(metrics.elidedText("Order Price", Qt::ElideRight, columns[1].width - 4),
              QString("Order Price"));
    const QImage drawn = header(false);
    if (const char* dir = std::getenv("VEXA_LIST_RENDER_DIR"))
        drawn.save(QString(dir) + "/header_captions.png");
    EXPECT_EQ(drawn, header(true));
}

// Repainting one cell or one row paints that part whole: background, grid and text.
TEST(ListRenderPart, OneCellOrRowRepaintedAlone) {
    vexa_test::TestApp();
    Handler handler;
    CListCtrlEx list(StyleFor(Mode::CellColors), &handler);
    list.resize(kColumns * kColumnWidth + 20, 6 * kRowHeight + list.Style().headerHeight);
    for (int col = 0; col < kColumns; ++col) list.InsertColumn(col, L"C", 0, kColumnWidth);
    list.SetOwnerData(&handler);
    list.SetRowCount(8);
    list.show();
    QApplication::processEvents();
    const struct {
        const char* name;
        QRect part;
    } parts[] = {
        {"cell 2,1", QRect(kColumnWidth, 2 * kRowHeight, kColumnWidth, kRowHeight)},
        {"row 4", QRect(0, 4 * kRowHeight, kColumns * kColumnWidth + 20, kRowHeight)},
        {"cells 1,2 and 3,3", QRect(2 * kColumnWidth, kRowHeight, 1, 1)},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        QImage image(list.viewport()->size(), QImage::Format_RGB32);
        // Black serves as the mark for pixels that were not painted, so the checks outside the
        // region can look for 0.
        image.fill(Qt::black);
        QRegion region(p.part);
        // A width of 1 is a marker, not an area to paint. It is replaced by two separate cells,
        // row 1 column 2 and row 3 column 3, whose bounding box also covers cells that must stay
        // untouched.
        if (p.part.width() == 1) {
            region = QRegion(QRect(2 * kColumnWidth, kRowHeight, kColumnWidth, kRowHeight)) +
                     QRegion(QRect(3 * kColumnWidth, 3 * kRowHeight, kColumnWidth, kRowHeight));
        }
        // QWidget::render puts the region's top-left corner at the given offset, so passing the
        // bounding box's own corner keeps image and viewport coordinates equal. DrawChildren
        // without DrawWindowBackground avoids a background fill that would hide pixels the list
        // failed to paint.
        list.viewport()->render(&image, region.boundingRect().topLeft(), region,
                                QWidget::DrawChildren);
        for (const QRect& rect : region) {
            // QRect::bottom() is the last line inside, so a part covering y 40..59 gives row 2
            // alone and not row 3.
            for (int row = rect.top() / kRowHeight; row <= rect.bottom() / kRowHeight; ++row) {
                for (int col = 0; col < kColumns; ++col) {
                    const QRect cell(col * kColumnWidth, row * kRowHeight, kColumnWidth,
                                     kRowHeight);
                    if (!rect.intersects(cell)) continue;
                    const ColorRef bk = CellColor(row, col);
                    EXPECT_EQ(PixelOf(image, cell.left() + 3, cell.top() + 3), bk);
                    EXPECT_EQ(PixelOf(image, cell.right(), cell.top() + 3), kGrid);
                    EXPECT_EQ(PixelOf(image, cell.left() + 3, cell.bottom()), kGrid);
                    EXPECT_TRUE(InkBox(image, cell.adjusted(1, 1, -2, -2), bk).isValid());
                }
            }
            // Outside the region nothing was touched.
            if (rect.top() > 0) {
                EXPECT_EQ(PixelOf(image, rect.left() + 3, rect.top() - 3), 0u);
            }
        }
        // Holds for the whole-row part, which ends at 379, beyond the columns' 360. The strip
        // right of the last column must then be repainted in the list's background too.
        if (p.part.right() > kColumns * kColumnWidth) {
            EXPECT_EQ(PixelOf(image, kColumns * kColumnWidth + 5, p.part.top() + 3), kBk);
        }
    }
}

}  // namespace

// A cell whose text changed, repainted alone (whole or in part), gives the pixels of the whole
// list repainted: the new text lands in its cell and nothing around it changes. For plain,
// cell-coloured and selected rows, the current cell on the row, a bold row, a text too wide for
// its cell and one the cache leaves to drawText.
TEST(ListRenderPart, ChangedCellRepaintedAloneMatchesTheWholeList) {
    vexa_test::TestApp();
    constexpr int kRow = 2, kCol = 1;
    const struct {
        const char* name;
        Mode mode;
        int selectedRow, currentCol, boldRow;
        const wchar_t* text;
        bool leftHalfOnly;
    } cases[] = {
        {"plain", Mode::PlainRows, -1, -1, -1, L"123.45", false},
        {"current_cell_beside", Mode::PlainRows, -1, kCol + 1, -1, L"123.45", false},
        {"current_cell_itself", Mode::PlainRows, -1, kCol, -1, L"123.45", false},
        {"cell_colors", Mode::CellColors, -1, -1, -1, L"-0.5", false},
        {"selected_row", Mode::RowSelect, kRow, -1, -1, L"98765", false},
        {"bold_row", Mode::CellColors, -1, -1, kRow, L"123.45", false},
        {"too_wide", Mode::CellColors, -1, -1, -1, L"a text far wider than its own cell", false},
        {"not_cached", Mode::CellColors, -1, -1, -1, L"\u00c5 \u6f22\u5b57 ", false},
        {"left_half", Mode::CellColors, -1, -1, -1, L"123.45", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Handler handler;
        handler.boldRow = c.boldRow;
        CListCtrlEx list(StyleFor(c.mode), &handler);
        list.resize(kColumns * kColumnWidth + 20, 6 * kRowHeight + list.Style().headerHeight);
        for (int col = 0; col < kColumns; ++col) list.InsertColumn(col, L"C", 0, kColumnWidth);
        for (int r = 0; r < 8; ++r) {
            list.InsertItem(r, L"s" + std::to_wstring(r));
            // The texts are stored in the list here instead of coming from owner data, because the
            // test changes one later through SetItemText.
            for (int col = 1; col < kColumns; ++col) list.SetItemText(r, col, L"1234.5");
        }
        list.show();
        QApplication::processEvents();
        if (c.selectedRow >= 0) list.SetRowSelected(c.selectedRow, true);
        if (c.currentCol >= 0) {
            QTest::mouseClick(
                list.viewport(), Qt::LeftButton, {},
                QPoint((2 * c.currentCol + 1) * kColumnWidth / 2, (2 * kRow + 1) * kRowHeight / 2));
        }
        QApplication::processEvents();
        const QSize size = list.viewport()->size();
        // Renders the whole viewport, since an empty region means everything to QWidget::render.
        // Each call starts from a new black image, so nothing carries over between renderings.
        const auto renderAll = [&] {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::black);
            list.viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage before = renderAll();
        list.SetItemText(kRow, kCol, c.text);
        const QImage after = renderAll();
        const QRect cell(kCol * kColumnWidth, kRow * kRowHeight, kColumnWidth, kRowHeight);
        // For left_half this covers x 90..134 of the cell's 90..179. The right half must then keep
        // the old text although the list already holds the new one.
        const QRect part = c.leftHalfOnly ? cell.adjusted(0, 0, -kColumnWidth / 2, 0) : cell;
        // Starts from the old picture, so any pixel painted outside the part shows as a
        // difference. QImage shares its data until it is written to, so painting here leaves
        // `before` intact.
        QImage alone = before;
        list.viewport()->render(&alone, part.topLeft(), QRegion(part), QWidget::DrawChildren);
        // Inside the part as the whole list repainted, outside it untouched.
        int wrong = 0, changed = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // Two checks share this loop. The first compares the partial repaint with the new
                // picture inside the part and the old one outside it. The second compares the two
                // full pictures, which may differ only within the changed cell.
                const QImage& expected = part.contains(x, y) ? after : before;
                if (PixelOf(alone, x, y) != PixelOf(expected, x, y)) ++wrong;
                if (PixelOf(before, x, y) == PixelOf(after, x, y)) continue;
                EXPECT_TRUE(cell.contains(x, y)) << "pixel " << x << "," << y;
                ++changed;
            }
        EXPECT_EQ(wrong, 0) << "pixels of the part repainted alone";
        // Guards against an empty success: if the new text never reached the screen, the old and
        // new pictures would be equal and the comparison above would prove nothing.
        EXPECT_GT(changed, 0) << "the new text did not show";
        if (const char* dir = std::getenv("VEXA_LIST_RENDER_DIR")) {
            QDir().mkpath(dir);
            after.save(QString(dir) + "/changed_cell_" + c.name + ".png");
        }
    }
}
