/*
 * Works out the drawing of one list row as background fills, lines and texts, without touching a
 * painter. The style flags and the row's state choose the background, and the handler supplies
 * most of the colours, the font and the text formats. Order carries meaning: the row background
 * comes first, the hot cell goes over it, and frames are added after the grid lines they may
 * cover. The plan belongs to the caller and is meant to be reused from row to row, so its contents
 * hold only until the next call.
 */
#include "gui/controls/ListPaintPlan.h"

namespace dorvane::vexa::frontend {

namespace {

void Fill(RowPaintPlan& plan, int left, int top, int right, int bottom, ColorRef color) {
    plan.fills.push_back(PlanFill{Rect{left, top, right, bottom}, color});
}

void FillRect(RowPaintPlan& plan, const Rect& rect, ColorRef color) {
    plan.fills.push_back(PlanFill{rect, color});
}

// Plain row mode: the current cell's colour inside a row that has a state.
void PlanCurrentCellRow(ListCallbackHandler& handler, const RowPaintInput& in, RowPaintPlan& plan) {
    // PlanRow calls this only with at least one column and a currentCol other than -1, so cells[0]
    // exists.
    const std::vector<Rect>& cells = *in.cells;
    const int columns = static_cast<int>(cells.size());
    const Rect& row = in.rowRect;
    const int current = in.currentCol;
    if (current >= columns) {  // a current column that no longer exists colours nothing
        FillRect(plan, row, handler.GetRowBkColor(in.row, in.itemData));
        return;
    }
    // A single column has no cells[1] to start a second fill from, so the whole row takes the
    // current cell's colour.
    if (columns == 1) {
        FillRect(plan, row, handler.GetCurrentCellBkColor(in.row, current, in.itemData));
        return;
    }
    if (current == 0) {
        FillRect(plan, cells[0], handler.GetCurrentCellBkColor(in.row, 0, in.itemData));
        Fill(plan, cells[1].left, row.top, row.right, row.bottom,
             handler.GetRowBkColor(in.row, in.itemData));
        return;
    }
    // Columns at 0-50, 50-110 and 110-150 with current 1 give three fills: 0 to 50 in the row
    // colour, 50 to 110 in the cell colour, 110 to 150 in the row colour.
    Fill(plan, row.left, row.top, cells[current - 1].right, row.bottom,
         handler.GetRowBkColor(in.row, in.itemData));
    FillRect(plan, cells[current], handler.GetCurrentCellBkColor(in.row, current, in.itemData));
    // The last column has no right neighbour, and cells[current + 1] would read past the end.
    if (current != columns - 1) {
        Fill(plan, cells[current + 1].left, row.top, row.right, row.bottom,
             handler.GetRowBkColor(in.row, in.itemData));
    }
}

}  // namespace

// Keeps the frame inside the grid lines. A cell from 0,0 to 50,20 has its grid at x 49 and y 19,
// while the frame runs from 1,1 to 48,17. As a line leaves out its end point, the corner at 48,17
// itself is not drawn.
void AddCellFrame(const Rect& c, std::vector<PlanLine>& lines) {
    const Point topLeft{c.left + 1, c.top + 1};
    const Point topRight{c.right - 2, c.top + 1};
    const Point bottomLeft{c.left + 1, c.bottom - 3};
    const Point bottomRight{c.right - 2, c.bottom - 3};
    lines.push_back(PlanLine{topLeft, topRight, PlanPen::CellFrame});
    lines.push_back(PlanLine{topRight, bottomRight, PlanPen::CellFrame});
    lines.push_back(PlanLine{topLeft, bottomLeft, PlanPen::CellFrame});
    lines.push_back(PlanLine{bottomLeft, bottomRight, PlanPen::CellFrame});
}

void PlanRow(const ListCtrlStyle& style, ListCallbackHandler& handler, const RowPaintInput& in,
             RowPaintPlan& plan) {
    // A named empty vector lets the reference below bind to either choice without copying the
    // cells. Null cells then count as no columns.
    static const std::vector<Rect> kNoCells;
    const std::vector<Rect>& cells = in.cells ? *in.cells : kNoCells;
    const int columns = static_cast<int>(cells.size());
    // One text per column, written in place: rows planned one after another reuse the texts'
    // storage.
    plan.fills.clear();
    plan.lines.clear();
    plan.ownFont = false;
    plan.texts.resize(static_cast<std::size_t>(columns));
    bool drawnSelected = false;
    // The highlight wins over every style background. It leaves drawnSelected false, so such a row
    // gets no dotted row frame.
    const bool highlighted = in.highlight != nullptr && in.selected;

    if (highlighted) {
        FillRect(plan, in.rowRect, in.highlight->background);
    } else if (style.cellColors) {
        // With singleRowColor a selected row gets the same background as the others, and no row
        // frame either.
        if (style.singleRowColor) {
            FillRect(plan, in.rowRect, handler.GetRowBkColor(in.row, in.itemData));
        } else if (style.selectedRowColor && in.selected) {
            FillRect(plan, in.rowRect, handler.GetSelectedRowBkColor(in.row, in.itemData));
            drawnSelected = true;
        } else {
            for (int c = 0; c < columns; ++c)
                FillRect(plan, cells[c], handler.GetCellBkColor(in.row, c, in.itemData));
        }
    } else if (style.rowSelectColors) {
        if (in.selected) {
            FillRect(plan, in.rowRect, handler.GetSelectedRowBkColor(in.row, in.itemData));
            drawnSelected = true;
        } else {
            FillRect(plan, in.rowRect, handler.GetRowBkColor(in.row, in.itemData));
        }
    } else if (in.currentRow == -1 || in.currentCol == -1 || !in.hasState || columns == 0) {
        // Without a current cell, a row state or a column there is no cell to set apart, so one
        // fill covers the row.
        FillRect(plan, in.rowRect, handler.GetRowBkColor(in.row, in.itemData));
    } else {
        PlanCurrentCellRow(handler, in, plan);
    }

    // Added after the background so that it covers it, a highlighted row included. The range check
    // guards against a hot column that no longer exists.
    if (style.hotCellTracking && in.row == in.hotRow && in.hotCol >= 0 && in.hotCol < columns) {
        FillRect(plan, cells[in.hotCol], handler.GetHotCellBkColor(in.row, in.hotCol, in.itemData));
    }

    // When the answer is false, plan.font may still hold an earlier row's font, so check ownFont
    // before using it.
    plan.ownFont = handler.GetRowFont(in.row, plan.font);

    const bool plainRowMode = !style.cellColors && !style.rowSelectColors;
    for (int c = 0; c < columns; ++c) {
        const Rect& cell = cells[c];
        plan.lines.push_back(
            PlanLine{{cell.right - 1, cell.top}, {cell.right - 1, cell.bottom}, PlanPen::Grid});
        plan.lines.push_back(
            PlanLine{{cell.left, cell.bottom - 1}, {cell.right, cell.bottom - 1}, PlanPen::Grid});

        ColorRef color = 0;
        if (drawnSelected) {
            color = handler.GetCellTextColor(in.row, c, in.itemData);
            if (c == columns - 1) {
                // Waits for the last column, whose right edge it needs and whose grid lines it
                // must follow. With cells[0] from 0,0 to 50,20 and a last right edge of 150, the
                // frame runs from 1,0 to 149,18. The bottom line ends at r + 1 so that the corner
                // pixel at 149 is drawn too.
                const int l = cells[0].left + 1, t = cells[0].top;
                const int r = cell.right - 1, b = cells[0].bottom - 2;
                plan.lines.push_back(PlanLine{{l, t}, {r, t}, PlanPen::RowFrame});
                plan.lines.push_back(PlanLine{{r, t}, {r, b}, PlanPen::RowFrame});
                plan.lines.push_back(PlanLine{{l, b}, {r + 1, b}, PlanPen::RowFrame});
                plan.lines.push_back(PlanLine{{l, t}, {l, b}, PlanPen::RowFrame});
            }
        } else if (in.row == in.currentRow && c == in.currentCol) {
            if (style.cellColors) {
                // A cell that offers a drop-down list gets no frame, and neither does any cell of
                // a list with the edit box.
                const bool comboCell =
                    style.inPlaceCombo && handler.IsComboCell(in.row, c, in.itemData);
                if (!style.inPlaceEdit && !comboCell) AddCellFrame(cell, plan.lines);
                color = handler.GetCellTextColor(in.row, c, in.itemData);
            } else if (plainRowMode) {
                // White text for the current cell in plain row mode; the handler is not asked
                // here.
                color = 0xFFFFFF;
            } else {
                color = handler.GetCellTextColor(in.row, c, in.itemData);
            }
        } else {
            color = handler.GetCellTextColor(in.row, c, in.itemData);
        }
        // Replaces whatever colour was chosen above, the white of the current cell included.
        if (highlighted) color = in.highlight->text;

        PlanText& text = plan.texts[static_cast<std::size_t>(c)];
        text.column = c;
        // A cell from 50 to 110 leaves its text 55 to 107. A cell narrower than 8 pixels gives a
        // rectangle whose right edge lies left of its left edge.
        text.rect = Rect{cell.left + 5, cell.top, cell.right - 3, cell.bottom};
        // The text may still hold an earlier row's content. Clearing it first leaves the cell
        // blank when the input has no text for this column.
        text.text.clear();
        if (in.texts && c < static_cast<int>(in.texts->size())) {
            const std::wstring& full = (*in.texts)[c];
            text.text.assign(full, 0, std::min(full.size(), kMaxCellText));
        }
        text.color = color;
        text.format = handler.GetCellTextFormat(in.row, c, in.itemData, style.cellTextFormat);
    }
}

}  // namespace dorvane::vexa::frontend
