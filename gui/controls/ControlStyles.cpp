/*
 * Turns a small kind number into a complete style record for a list, a grid or a sorted list. Each
 * lookup starts from a standard record and overwrites part of it, with constants from a table row,
 * with sizes asked from UIMetrics, or with both. Two further functions work from a finished grid
 * or sorted-list record and derive the style of the plain list inside that control. The code keeps
 * no state of its own, and each call returns a fresh record by value.
 */
#include "gui/controls/ControlStyles.h"

#include <optional>

namespace dorvane::vexa::frontend {
namespace {

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr int kUnset = -1;  // "keep the look's value" in the kind table

// One row of the list presets. Flags name the options switched from the standard record.
enum ListFlag : unsigned {
    kWhiteBand = 1u << 0,   // headerBandColor and listBkColor white
    kWhiteBk = 1u << 1,     // listBkColor white only
    kFixedWidths = 1u << 2,
    kCellColors = 1u << 3,
    kNoSingleRow = 1u << 4,
    kRowSelect = 1u << 5,
    kInPlaceEdit = 1u << 6,
    kOwnerDraw = 1u << 7,
    kHotCell = 1u << 8,
    kNoSelectedRow = 1u << 9,
};

// One row of kListKinds. When look is empty, no metrics are read and the sizes of the standard
// record stay, so such a row should give its own headerFontWeight: with kUnset the weight would
// simply remain the standard 400.
struct ListKindRow {
    int kind;
    std::optional<ListLook> look;  // none: the standard sizes
    int headerFontWeight;          // kUnset: the look's weight
    int fontWeight;
    int headerTextFormat;
    int cellTextFormat;
    unsigned flags;
};

// Rows are found by their kind field, not by position, and the first match wins, so a duplicate
// kind further down would never be reached. The text formats are sums of the text_format flags:
// 2093 is 2048 + 32 + 8 + 4 + 1, that is kNoPrefix, kSingleLine, kBottom, kVCenter and kCenter,
// while 42 is 32 + 8 + 2, a single line at the bottom right.
constexpr ListKindRow kListKinds[] = {
    {0, ListLook::A, kUnset, 400, 33, 2093, kWhiteBand | kCellColors},
    {1, ListLook::B, kUnset, 500, 36, 46, kFixedWidths | kCellColors},
    {2, ListLook::C, kUnset, 100, 33, 42, kCellColors},
    {3, ListLook::F, kUnset, 100, 44, 42, kCellColors},
    {4, ListLook::G, 400, 100, 44, 42, kCellColors | kNoSingleRow},
    {5, ListLook::H, 400, 100, 44, 2093, kRowSelect},
    {6, ListLook::H, 400, 100, 44, 2093, kRowSelect},
    {7, std::nullopt, 400, 400, 33, 2093, kCellColors | kNoSingleRow},
    {8, ListLook::I, 100, 200, 33, 2093, kWhiteBand | kCellColors},
    {9, ListLook::J, 400, 100, 44, 40, kCellColors | kInPlaceEdit},
    {10, ListLook::J, 400, 100, 44, 40, kCellColors | kWhiteBk},
    {11, ListLook::D, kUnset, 100, 33, 42, kCellColors},
    {12, ListLook::D, 700, 700, 33, 42, kCellColors},
    {13, ListLook::D, 700, 400, 33, 42, kCellColors},
    {14, ListLook::D, 400, 400, 33, 44, kCellColors},
    {15, ListLook::D, 400, 400, 33, 37,
     kCellColors | kOwnerDraw | kHotCell | kNoSingleRow | kNoSelectedRow},
    {16, ListLook::E, kUnset, 100, 33, 42, kCellColors},
};

// One row of kGridKinds. Only rowCaptionHeight and rowHeight may hold kGridRow, because
// MakeGridStyle resolves just those two; anywhere else the -2 would reach the style as a size.
struct GridKindRow {
    int kind;
    int headerHeight, headerFontHeight, headerTextFormat;
    int rowCaptionHeight, rowHeaderWidth, rowCaptionFontHeight, rowCaptionFontWeight,
        rowCaptionTextFormat;
    int rowHeight, fontHeight, cellTextFormat;
    bool hotCellTracking;
};
constexpr int kGridRow = -2;  // the grid metric row height
// In each row the caption height equals the row height (kGridRow twice, 22 twice, 26 twice). The
// captions and the cells are separate lists, so unequal heights would let them drift apart further
// with each row.
constexpr GridKindRow kGridKinds[] = {
    {0, 0, 15, 0, kGridRow, 85, 14, 100, 0, kGridRow, 15, 42, false},
    {4, 22, 19, 1, 22, 85, 17, 400, 1, 22, 19, 41, false},
    {5, 24, 19, 1, 26, 35, 19, 400, 5, 26, 22, 45, true},
};

}  // namespace

// The values are matched to the fields by position, so a field added to or moved within
// ListCtrlStyle needs the same change here. Neighbouring fields often share a type, and the
// compiler would accept many wrong orders.
ListCtrlStyle MakeStandardListStyle() {
    return ListCtrlStyle{17,    15,       400,   L"Tahoma", 33,    false, 0xBABABA,
                         17,    15,       400,   L"Tahoma", 2093,  0xBABABA,
                         false, false,    false, false,     true,  false, true,
                         false};
}

GridStyle MakeStandardGridStyle() {
    return GridStyle{17, 15, 33, L"Tahoma", 0,     0,     0,     0,     0,       std::wstring(),
                     17, 15, 400, 2093,     false, false, false, false, L"Tahoma"};
}

// Positional like the other standard records. The first two values are the group band's height and
// font height, ahead of the header and row sizes.
SortedListStyle MakeStandardSortedListStyle() {
    return SortedListStyle{20, 16, 17, 18, 17, 100, 2094, true, false, false, false, L"Tahoma"};
}

ListCtrlStyle MakeListStyle(const UIMetrics& metrics, int kind) {
    ListCtrlStyle style = MakeStandardListStyle();
    for (const ListKindRow& row : kListKinds) {
        if (row.kind != kind) continue;
        // Kind 7 has no look and skips this block, keeping the standard 17-pixel rows and 15-pixel
        // fonts.
        if (row.look) {
            ListMetrics m = metrics.GetListMetrics(*row.look);
            style.headerHeight = m.headerHeight;
            style.headerFontHeight = m.headerFontHeight;
            style.rowHeight = m.rowHeight;
            style.fontHeight = m.fontHeight;
            if (row.headerFontWeight == kUnset) style.headerFontWeight = m.headerFontWeight;
        }
        // An explicit weight wins over the look's. Kind 4 gets 400 whatever look G says, while
        // kind 0 holds kUnset and keeps the weight copied from look A just above.
        if (row.headerFontWeight != kUnset) style.headerFontWeight = row.headerFontWeight;
        // This has to come after the look's sizes are copied, or look D would overwrite the 24 and
        // 20 again.
        if (kind == 15) {  // header sizes of look D, its own rows in every class
            style.rowHeight = 24;
            style.fontHeight = 20;
        }
        style.fontWeight = row.fontWeight;
        style.headerTextFormat = row.headerTextFormat;
        style.cellTextFormat = row.cellTextFormat;
        // Kind 0 whitens both the band and the background here. Kind 10 has only kWhiteBk, so its
        // header band stays at the standard 0xBABABA.
        if (row.flags & kWhiteBand) style.headerBandColor = style.listBkColor = kWhite;
        if (row.flags & kWhiteBk) style.listBkColor = kWhite;
        if (row.flags & kFixedWidths) style.fixedColumnWidths = true;
        if (row.flags & kCellColors) style.cellColors = true;
        if (row.flags & kNoSingleRow) style.singleRowColor = false;
        if (row.flags & kRowSelect) style.rowSelectColors = true;
        if (row.flags & kInPlaceEdit) style.inPlaceEdit = true;
        if (row.flags & kOwnerDraw) style.ownerDrawRows = true;
        if (row.flags & kHotCell) style.hotCellTracking = true;
        if (row.flags & kNoSelectedRow) style.selectedRowColor = false;
        break;
    }
    return style;
}

// Fields that the table has no column for keep their standard values in every kind: fontWeight
// stays 400 and inPlaceEdit stays false.
GridStyle MakeGridStyle(const UIMetrics& metrics, int kind) {
    GridStyle style = MakeStandardGridStyle();
    for (const GridKindRow& row : kGridKinds) {
        if (row.kind != kind) continue;
        // Replaces the kGridRow marker with the current grid metric and passes other values
        // through: kind 0 takes both its heights from the metrics, kind 4 keeps its literal 22.
        auto resolve = [&metrics](int value) {
            return value == kGridRow ? metrics.GetGridMetrics() : value;
        };
        style.headerFontFace = L"Tahoma";
        style.rowCaptionFontFace = L"Tahoma";
        style.headerHeight = row.headerHeight;
        style.headerFontHeight = row.headerFontHeight;
        style.headerTextFormat = row.headerTextFormat;
        style.rowCaptionHeight = resolve(row.rowCaptionHeight);
        style.rowHeaderWidth = row.rowHeaderWidth;
        style.rowCaptionFontHeight = row.rowCaptionFontHeight;
        style.rowCaptionFontWeight = row.rowCaptionFontWeight;
        style.rowCaptionTextFormat = row.rowCaptionTextFormat;
        style.rowHeight = resolve(row.rowHeight);
        style.fontHeight = row.fontHeight;
        style.cellTextFormat = row.cellTextFormat;
        style.cellColors = true;
        // Set for each kind in the table, since the list ignores requests to fill or show its
        // drop-down unless the style has inPlaceCombo.
        style.inPlaceCombo = true;
        style.hotCellTracking = row.hotCellTracking;
        break;
    }
    return style;
}

SortedListStyle MakeSortedListStyle(const UIMetrics& metrics, int kind) {
    SortedListStyle style = MakeStandardSortedListStyle();
    // The range check keeps kinds outside 1 to 3 from reaching the metrics. Within the range only
    // the five sizes change; weight, text format and options are the same for each kind.
    if (kind < 1 || kind > 3) return style;
    SortedListMetrics m = metrics.GetSortedListMetrics(kind);
    style.headerHeight = m.headerHeight;
    style.rowHeight = m.rowHeight;
    style.fontHeight = m.fontHeight;
    style.groupBandHeight = m.groupBandHeight;
    style.groupFontHeight = m.groupFontHeight;
    return style;
}

// GridStyle has no header font weight, so the cell list's header keeps the standard 400.
ListCtrlStyle GridCellListStyle(const GridStyle& grid) {
    ListCtrlStyle style = MakeStandardListStyle();
    style.headerHeight = grid.headerHeight;
    style.headerFontHeight = grid.headerFontHeight;
    style.headerFontFace = grid.headerFontFace;
    style.rowHeight = grid.rowHeight;
    style.fontHeight = grid.fontHeight;
    style.fontWeight = grid.fontWeight;
    style.fontFace = grid.fontFace;
    style.cellTextFormat = grid.cellTextFormat;
    style.cellColors = grid.cellColors;
    style.inPlaceEdit = grid.inPlaceEdit;
    style.inPlaceCombo = grid.inPlaceCombo;
    style.hotCellTracking = grid.hotCellTracking;
    style.headerBandColor = kWhite;
    style.listBkColor = kWhite;
    return style;
}

// The group band sizes have no counterpart in a plain list and are left behind. SortedListStyle in
// turn has no header font or colours, so the inner list's header font stays 15 pixels high and its
// background 0xBABABA.
ListCtrlStyle SortedInnerListStyle(const SortedListStyle& sorted) {
    ListCtrlStyle style = MakeStandardListStyle();
    style.headerHeight = sorted.headerHeight;
    style.rowHeight = sorted.rowHeight;
    style.fontHeight = sorted.fontHeight;
    style.fontWeight = sorted.fontWeight;
    style.cellTextFormat = sorted.cellTextFormat;
    style.cellColors = sorted.cellColors;
    style.inPlaceEdit = sorted.inPlaceEdit;
    style.inPlaceCombo = sorted.inPlaceCombo;
    style.rowSelectColors = sorted.rowSelectColors;
    style.fontFace = sorted.fontFace;
    return style;
}

}  // namespace dorvane::vexa::frontend
