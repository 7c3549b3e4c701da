/*
 * Implements the cell table twice: as rows of strings in memory, and as calls forwarded to a list
 * control.
 */
#include "gui/services/market/CellTable.h"

#include "gui/controls/ListCtrlEx.h"

namespace dorvane::vexa::frontend {

void MemoryCellTable::InsertRow(int row, const std::wstring& firstText) {
    // An index outside the range appends: with 3 rows, both -1 and 7 become 3.
    if (row < 0 || row > RowCount()) row = RowCount();
    std::vector<std::wstring> cells(static_cast<std::size_t>(columns_));
    // A table without columns still gains the row, but has no cell for the text.
    if (!cells.empty()) cells[0] = firstText;
    rows_.insert(rows_.begin() + row, std::move(cells));
}

void MemoryCellTable::SetCell(int row, int col, const std::wstring& text) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= columns_) return;
    // Writing the text a cell already holds counts as well.
    ++writes_;
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
}

std::wstring MemoryCellTable::Cell(int row, int col) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= columns_) return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

int ListCellTable::RowCount() const {
    return list_.GetItemCount();
}

void ListCellTable::InsertRow(int row, const std::wstring& firstText) {
    list_.InsertItem(row, firstText);
}

void ListCellTable::DeleteAllRows() {
    list_.DeleteAllItems();
}

void ListCellTable::SetCell(int row, int col, const std::wstring& text) {
    // Compares with the control's own text, so no second copy has to be kept in step.
    if (changedOnly_ && list_.GetItemText(row, col) == text) return;
    list_.SetItemText(row, col, text);
}

std::wstring ListCellTable::Cell(int row, int col) const {
    return list_.GetItemText(row, col);
}

}  // namespace dorvane::vexa::frontend
