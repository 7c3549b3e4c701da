#pragma once
#include <string>
#include <vector>

#include "gui/controls/ControlStyles.h"
#include "gui/controls/ListCallbackHandler.h"

// What one row of the list control draws, computed from the style and the owner's answers
// without any window: fills, lines and texts in drawing order. The widget only renders it.
namespace dorvane::vexa::frontend {

// Longest cell text drawn (the rest is cut).
inline constexpr std::size_t kMaxCellText = 255;
inline constexpr ColorRef kGridLineColor = 0xBEBEBE;

enum class PlanPen { Grid, CellFrame, RowFrame };  // solid 0xBEBEBE, dotted black, dotted black

struct PlanFill {
    Rect rect;
    ColorRef color = 0;
};

// A line from `from` up to, not including, `to` (horizontal or vertical).
struct PlanLine {
    Point from;
    Point to;
    PlanPen pen = PlanPen::Grid;
};

struct PlanText {
    int column = 0;
    Rect rect;
    std::wstring text;
    ColorRef color = 0;
    int format = 0;
};

struct RowPaintPlan {
    std::vector<PlanFill> fills;
    std::vector<PlanLine> lines;
    std::vector<PlanText> texts;
    bool ownFont = false;  // `font` replaces the row font
    FontSpec font;
    void clear() {
        fills.clear();
        lines.clear();
        texts.clear();
        ownFont = false;
    }
};

// The colours a plain list view shows its selected rows in: the row filled with the first, its
// texts drawn in the second.
struct SelectionHighlight {
    ColorRef background = 0;
    ColorRef text = 0;
};

struct RowPaintInput {
    int row = -1;
    ItemData itemData = 0;
    Rect rowRect;                                      // the whole row
    const std::vector<Rect>* cells = nullptr;          // one per column (column 0 already cut)
    const std::vector<std::wstring>* texts = nullptr;  // one per column
    bool selected = false;                             // the row is selected
    bool hasState = false;                             // selected or holding the focus
    int currentRow = -1, currentCol = -1;
    int hotRow = -1, hotCol = -1;
    // Set for a plain list view: a selected row takes these colours over the style's.
    const SelectionHighlight* highlight = nullptr;
};

// Fills `plan` (cleared first) for one row; the owner-drawn step comes before and is the
// widget's.
void PlanRow(const ListCtrlStyle& style, ListCallbackHandler& handler, const RowPaintInput& in,
             RowPaintPlan& plan);

// The four dotted sides of the current cell's frame.
void AddCellFrame(const Rect& cell, std::vector<PlanLine>& lines);

}  // namespace dorvane::vexa::frontend
