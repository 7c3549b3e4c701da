#pragma once
#include <string>
#include <vector>

// The rows and cell texts of one list as the rules write them. The windows pass their list
// control; tests and benchmarks pass a MemoryCellTable.
namespace dorvane::vexa::frontend {

class CListCtrlEx;

class CellTable {
public:
    virtual ~CellTable() = default;
    virtual int RowCount() const = 0;
    // Inserts a row at `row` whose first cell holds `firstText`, the others empty.
    virtual void InsertRow(int row, const std::wstring& firstText) = 0;
    virtual void DeleteAllRows() = 0;
    // Cells outside the rows or columns are ignored.
    virtual void SetCell(int row, int col, const std::wstring& text) = 0;
    virtual std::wstring Cell(int row, int col) const = 0;
    void ClearRow(int row, int firstCol, int lastCol) {
        for (int col = firstCol; col <= lastCol; ++col) SetCell(row, col, {});
    }
};

class MemoryCellTable final : public CellTable {
public:
    explicit MemoryCellTable(int columns) : columns_(columns) {}
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    void InsertRow(int row, const std::wstring& firstText) override;
    void DeleteAllRows() override { rows_.clear(); }
    void SetCell(int row, int col, const std::wstring& text) override;
    std::wstring Cell(int row, int col) const override;
    // Every SetCell call so far (tests count writes).
    int Writes() const { return writes_; }

private:
    int columns_;
    int writes_ = 0;
    std::vector<std::vector<std::wstring>> rows_;
};

// A list control's items. With `changedOnly`, writing the text a cell already shows does
// nothing, so the cell is not repainted: for lists whose colours follow their texts and places
// alone, such as the quote board, where most of a record's fields repeat the last one.
class ListCellTable final : public CellTable {
public:
    explicit ListCellTable(CListCtrlEx& list, bool changedOnly = false)
        : list_(list), changedOnly_(changedOnly) {}
    int RowCount() const override;
    void InsertRow(int row, const std::wstring& firstText) override;
    void DeleteAllRows() override;
    void SetCell(int row, int col, const std::wstring& text) override;
    std::wstring Cell(int row, int col) const override;

private:
    CListCtrlEx& list_;
    bool changedOnly_;
};

}  // namespace dorvane::vexa::frontend
