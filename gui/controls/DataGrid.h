#pragma once
#include <QWidget>
#include <memory>
#include <string>

#include "gui/controls/ListCtrlEx.h"

// CDataGrid: a small fixed table whose rows carry captions: a strip of push-button row
// captions on the left (CDataGridRowHeader) and the cells (a CListCtrlEx) on the right, both
// built from one GridStyle and answering to one DataControlCallBack. The grid neither resizes
// its children nor ties their scrolling together.
namespace dorvane::vexa::frontend {

class CDataGridRowHeader;

namespace detail {
// The list handler of the row header; a base so it exists before the list is built.
struct RowHeaderAdapterHolder {
    struct Adapter : ListCallbackHandler {
        CDataGridRowHeader* owner = nullptr;
        ColorRef GetHeaderTextColor(int col) override;
        int GetHeaderTextFormat(int col, int offered) override;
        bool DrawRow(QPainter* painter, int row, const Rect& rowRect, const QFont&) override;
    } adapter;
};
}  // namespace detail

class CDataGridRowHeader : private detail::RowHeaderAdapterHolder, public CListCtrlEx {
public:
    class CallbackHandler {
    public:
        virtual ~CallbackHandler() = default;
        virtual ColorRef GetHeaderTextColor(int /*col*/) { return 0; }
        virtual int GetHeaderTextFormat(int /*col*/, int offered) { return offered; }
        virtual int GetRowCaptionFormat(int /*row*/, int /*col*/, ItemData, int offered) {
            return offered;
        }
    };

    CDataGridRowHeader(const GridStyle& style, CallbackHandler* handler, QWidget* parent);

private:
    friend struct detail::RowHeaderAdapterHolder::Adapter;
    CallbackHandler* handler_;
    CallbackHandler fallback_;
    int captionFormat_;
    QFont captionFont_;
};

class CDataGrid : public QWidget {
public:
    class DataControlCallBack : public CListCtrlEx::CallbackHandler,
                                public CDataGridRowHeader::CallbackHandler {
    public:
        // Cells are right-aligned at the bottom on one line unless the owner says otherwise.
        int GetCellTextFormat(int, int, ItemData, int) override { return 42; }
    };

    CDataGrid(const GridStyle& style, DataControlCallBack* callback, QWidget* parent = nullptr);
    ~CDataGrid() override;

    // Builds both children inside the grid's current size; `cornerCaption` may be null.
    void CreateChildren(const wchar_t* cornerCaption);
    // Width -1: the grid's width less the row header and 3 pixels.
    int InsertColumn(int col, const std::wstring& caption, int format, int width);
    int InsertRowCaption(int row, const std::wstring& text);
    int InsertRow(int row, const std::wstring& firstCellText);
    void SetCellText(int row, int col, const std::wstring& text);
    std::wstring GetCellText(int row, int col) const;
    // The drop-down cell at row 6, column 0 (lists with inPlaceCombo only).
    void FillRow6Combo();
    void ResetCombo();
    void ShowRow6Combo(bool show);
    void SelectComboText(const std::wstring& text);

    CDataGridRowHeader* RowHeader() const { return rowHeader_; }
    CListCtrlEx* CellList() const { return cells_; }
    const GridStyle& Style() const { return style_; }

private:
    GridStyle style_;
    DataControlCallBack* callback_;
    CDataGridRowHeader* rowHeader_ = nullptr;
    CListCtrlEx* cells_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
