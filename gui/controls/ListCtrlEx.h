#pragma once
#include <QHeaderView>
#include <QPen>
#include <QTableView>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/controls/ColumnFormats.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/ListCallbackHandler.h"
#include "gui/controls/ListInput.h"
#include "gui/controls/ListPaintPlan.h"

class QLineEdit;
class QComboBox;

namespace dorvane::vexa::frontend {
class TextLayoutCache;
}

// CListCtrlEx: the list control every list window uses. A QTableView whose rows are painted
// from a plan that the owner's CallbackHandler answers (colours, formats, fonts), with the
// owner's cell input (current cell, in-place edit box and drop-down list) and a header drawn
// as push buttons. Rows are either stored items (InsertItem, SetItemText, SetItemData) or
// owner data (SetOwnerData + SetRowCount): then the list asks the source only for the cells
// it paints or reads, so lists of any length cost what the visible rows cost.
//
//   struct QuoteRows : CListCtrlEx::CallbackHandler, ListDisplayInfoSource {
//       ColorRef GetCellTextColor(int row, int col, ItemData) override {
//           return col == 2 && rising(row) ? 0x0000FF : 0;   // 0x00BBGGRR
//       }
//       void OnGetDispInfo(int row, int col, std::wstring& text) override {
//           text = quotes[row].field(col);
//       }
//       void OnCellSelected(int row, int col, ItemData, const std::wstring&) override {...}
//   } rows;
//   CListCtrlEx list(MakeListStyle(metrics, 3), &rows, parentWidget);
//   list.InsertColumn(0, L"Code", kColumnLeft, 80);
//   list.InsertColumn(1, L"Bid", kColumnRight, 60);
//   list.SetOwnerData(&rows);
//   list.CreateInPlaceEditors();
//   list.SetRowCount(int(quotes.size()));
//   ...on a price update: list.RedrawCell(row, 2);   // repaints only when visible
//
// Coordinates (cell rectangles, hit tests) are the viewport's: row 0 starts at y 0 below the
// header. The handler and the display source are not owned and must outlive the list.
namespace dorvane::vexa::frontend {

class CListCtrlEx;

// Longest column caption kept.
inline constexpr std::size_t kMaxColumnCaption = 63;

// The header: sections painted as push buttons with the handler's caption colour and format,
// the band right of the last section in the band colour, a fixed height (0 hides it).
class ListHeader : public QHeaderView {
public:
    struct Look {
        int height = 0;
        int textFormat = 0;
        QFont font;
        ColorRef bandColor = 0;
    };
    ListHeader(CListCtrlEx& list, ListCallbackHandler* handler, Look look);
    // The section's rectangle in header coordinates (unscrolled); false for a bad index.
    bool GetItemRect(int index, Rect& rect) const;
    QSize sizeHint() const override;
    void reset() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    CListCtrlEx& list_;
    ListCallbackHandler* handler_;
    Look look_;
};

class CListCtrlEx : public QTableView, private ListInputHost {
public:
    using CallbackHandler = ListCallbackHandler;

    CListCtrlEx(const ListCtrlStyle& style, CallbackHandler* handler, QWidget* parent = nullptr);
    ~CListCtrlEx() override;

    const ListCtrlStyle& Style() const { return style_; }
    ListHeader* GetHeader() const { return header_; }

    // Columns.
    int InsertColumn(int col, const std::wstring& caption, int format, int width);
    bool DeleteColumn(int col);
    int GetColumnCount() const;
    int GetColumnWidth(int col) const;
    void SetColumnWidth(int col, int width);
    // The column as wide as its widest cell text in the list's font (with the cells' text
    // margins), and never narrower than `minimumWidth`.
    void FitColumnToText(int col, int minimumWidth);
    // Cut to 63 characters.
    void SetColumnCaption(int col, const std::wstring& caption);
    std::wstring GetColumnCaption(int col) const;

    // Stored items. InsertItem returns the row index (its sorted place when SetSortAscending).
    int InsertItem(int row, const std::wstring& text, ItemData itemData = 0);
    bool DeleteItem(int row);
    void DeleteAllItems();
    bool SetItemText(int row, int col, const std::wstring& text);
    void ClearRowText(int row, int firstCol, int lastCol);
    bool SetItemData(int row, ItemData itemData);
    // Inserted items take their place by the first column's text, ignoring case.
    void SetSortAscending(bool sorted) { sortAscending_ = sorted; }

    // Owner data: rows come from the source (nullptr returns to stored items, emptied).
    void SetOwnerData(ListDisplayInfoSource* source);
    bool IsOwnerData() const { return source_ != nullptr; }
    // Sets the owner-data row count; clears the selected cell in both modes.
    void SetRowCount(int count);

    int GetItemCount() const;
    std::wstring GetItemText(int row, int col) const;
    ItemData GetItemData(int row) const;

    // Repaints, each only where visible.
    void RedrawItems(int first, int last);
    void RedrawCell(int row, int col);

    // Selection (rows) and the cells the user chose.
    int GetSelectedRow() const { return input_->SelectedRow(); }
    int GetCurrentRow() const { return input_->CurrentRow(); }
    int GetCurrentCol() const { return input_->CurrentCol(); }
    int GetHotRow() const { return input_->HotRow(); }
    bool IsRowSelected(int row) const;
    void SetRowSelected(int row, bool selected);
    // The first selected row after `after` (-1 starts at the top); -1 when none.
    int GetNextSelectedRow(int after) const;
    // A plain list view, whose selection is what its owner acts on (the rows "Add >" moves,
    // the contract OK picks): the selected rows stay selected when the focus moves on, to the
    // button that acts on them, and show in the highlight colours as a list view shows them.
    // Other lists drop the current row's selection with the focus.
    void SetPlainListView(bool plain);
    bool IsPlainListView() const { return plainListView_; }

    // Geometry and hit tests.
    Rect GetCellRect(int row, int col) const;
    Rect GetRowRect(int row) const;
    void HitTest(Point point, int& row, int& col) const;
    bool HitTopRow(int& row) const;
    bool HitBottomRow(int& row) const;

    // In-place editors (created by CreateInPlaceEditors as the style asks).
    void CreateInPlaceEditors();
    void FillComboItems(int row, int col);
    void ClearComboItems();
    void ShowComboAt(int row, int col, bool show);
    void SelectComboText(const std::wstring& text);
    bool BeginCellEdit(int row, int col) { return input_->BeginCellEdit(row, col); }
    void NotifyCellChange(int row, int col, bool doubleClick, bool opened) {
        input_->NotifyCellChange(row, col, doubleClick, opened);
    }
    QLineEdit* EditBox() const { return editBox_; }
    QComboBox* ComboList() const { return combo_; }
    EditorKind OpenEditor() const { return input_->OpenEditor(); }

    // The plan of one row as the next paint would draw it (for the owner's tests).
    const RowPaintPlan& PlanFor(int row);
    CallbackHandler* Handler() const { return handler_; }

    // Used by the delegate.
    void PaintCell(QPainter* painter, const QRect& cellRect, int row, int col);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Model;
    class Delegate;

    // ListInputHost
    int RowCount() const override { return GetItemCount(); }
    int ColumnCount() const override { return GetColumnCount(); }
    std::wstring CellText(int row, int col) const override { return GetItemText(row, col); }
    ItemData RowData(int row) const override { return GetItemData(row); }
    void SetCellText(int row, int col, const std::wstring& text) override {
        SetItemText(row, col, text);
    }
    void RepaintRow(int row) override { RedrawItems(row, row); }
    void DeselectRow(int row) override {
        if (!plainListView_) SetRowSelected(row, false);
    }
    void ShowEditBox(int row, int col, const std::wstring& text) override;
    void HideEditBox() override;
    std::wstring EditBoxText() const override;
    void ShowComboList(int row, int col, const std::list<std::wstring>& items,
                       int selected) override;
    void HideComboList() override;
    std::wstring ComboText() const override;
    int ComboCurrentIndex() const override;

    bool HandleMouseButton(QMouseEvent* event, bool doubleClick);
    void ReportColumnLayout(int col);
    void BuildPlan(int row);
    void RenderPlan(QPainter* painter, const QRect& cellRect, int col);
    // What the painter holds between rows of one paint.
    struct RowPainter {
        bool fontSet = false;
        bool ownFont = false;
        FontSpec font;
        std::optional<ColorRef> penColor;
        bool clipped = false;
    };
    // One row from its plan; `band` is the row, `part` its dirty part.
    void PaintRow(QPainter& painter, RowPainter& state, int row, const QRect& band,
                  const QRect& part);
    const QFont& FontOf(const FontSpec& spec);

    ListCtrlStyle style_;
    CallbackHandler* handler_;
    CallbackHandler fallbackHandler_;
    std::unique_ptr<Model> model_;
    std::unique_ptr<Delegate> delegate_;
    ListHeader* header_ = nullptr;
    std::unique_ptr<ListInput> input_;
    ListDisplayInfoSource* source_ = nullptr;
    bool sortAscending_ = false;
    bool plainListView_ = false;
    SelectionHighlight highlight_;
    QFont rowFont_, editFont_, comboFont_;
    QLineEdit* editBox_ = nullptr;
    QComboBox* combo_ = nullptr;

    // The plan of the row being painted, rebuilt once per row and paint.
    unsigned paintGeneration_ = 1;
    unsigned planGeneration_ = 0;
    int planRow_ = -1;
    bool planOwnerDrawn_ = false;
    RowPaintPlan plan_;
    std::vector<Rect> planCells_;
    std::vector<std::wstring> planTexts_;
    FontSpec ownFontSpec_;
    QFont ownFont_;
    QPen penGrid_, penDot_;
    std::vector<QRect> rowParts_;
    // Each column's left edge and width in the viewport, taken once per paint.
    std::vector<std::pair<int, int>> paintColumns_;
    unsigned columnsGeneration_ = 0;
    std::unique_ptr<TextLayoutCache> texts_;
};

}  // namespace dorvane::vexa::frontend
