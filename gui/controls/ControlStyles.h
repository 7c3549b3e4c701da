#pragma once
#include <cstdint>
#include <string>

#include "gui/controls/UIMetrics.h"

// Style records of the list, grid and sorted-list controls and their presets. Text formats
// are DrawText flag sets.
namespace dorvane::vexa::frontend {

namespace text_format {
inline constexpr int kLeft = 0x0;
inline constexpr int kCenter = 0x1;
inline constexpr int kRight = 0x2;
inline constexpr int kVCenter = 0x4;
inline constexpr int kBottom = 0x8;
inline constexpr int kSingleLine = 0x20;
inline constexpr int kNoPrefix = 0x800;
}  // namespace text_format

struct ListCtrlStyle {
    std::int32_t headerHeight;
    std::int32_t headerFontHeight;
    std::int32_t headerFontWeight;
    std::wstring headerFontFace;
    std::int32_t headerTextFormat;
    bool fixedColumnWidths;
    ColorRef headerBandColor;
    std::int32_t rowHeight;
    std::int32_t fontHeight;
    std::int32_t fontWeight;
    std::wstring fontFace;
    std::int32_t cellTextFormat;
    ColorRef listBkColor;
    bool cellColors;
    bool inPlaceEdit;
    bool inPlaceCombo;
    bool rowSelectColors;
    bool singleRowColor;
    bool ownerDrawRows;
    bool selectedRowColor;
    bool hotCellTracking;
    bool operator==(const ListCtrlStyle&) const = default;
};

struct GridStyle {
    std::int32_t headerHeight;
    std::int32_t headerFontHeight;
    std::int32_t headerTextFormat;
    std::wstring headerFontFace;
    std::int32_t rowCaptionHeight;
    std::int32_t rowHeaderWidth;
    std::int32_t rowCaptionFontHeight;
    std::int32_t rowCaptionFontWeight;
    std::int32_t rowCaptionTextFormat;
    std::wstring rowCaptionFontFace;
    std::int32_t rowHeight;
    std::int32_t fontHeight;
    std::int32_t fontWeight;
    std::int32_t cellTextFormat;
    bool cellColors;
    bool inPlaceEdit;
    bool inPlaceCombo;
    bool hotCellTracking;
    std::wstring fontFace;
    bool operator==(const GridStyle&) const = default;
};

struct SortedListStyle {
    std::int32_t groupBandHeight;
    std::int32_t groupFontHeight;
    std::int32_t headerHeight;
    std::int32_t rowHeight;
    std::int32_t fontHeight;
    std::int32_t fontWeight;
    std::int32_t cellTextFormat;
    bool cellColors;
    bool inPlaceEdit;
    bool inPlaceCombo;
    bool rowSelectColors;
    std::wstring fontFace;
    bool operator==(const SortedListStyle&) const = default;
};

ListCtrlStyle MakeStandardListStyle();
GridStyle MakeStandardGridStyle();
SortedListStyle MakeStandardSortedListStyle();

// The complete style of a kind; an unknown kind gives the standard record.
ListCtrlStyle MakeListStyle(const UIMetrics& metrics, int kind);
GridStyle MakeGridStyle(const UIMetrics& metrics, int kind);
SortedListStyle MakeSortedListStyle(const UIMetrics& metrics, int kind);

// The cell list of a grid: the grid's sizes, faces and options on the standard list style,
// with white header band and background.
ListCtrlStyle GridCellListStyle(const GridStyle& grid);
// The inner list of a sorted list: its fields on the standard list style.
ListCtrlStyle SortedInnerListStyle(const SortedListStyle& sorted);

}  // namespace dorvane::vexa::frontend
