/*
 * Builds a small captioned table from two independent lists placed side by side: a narrow strip
 * that draws each row caption as a raised button, and the cell list itself. The owner must call
 * CreateChildren once, after the grid has its size; until then inserts return -1 and the other
 * calls do nothing or return an empty text. From then on the grid's methods are forwarded to one
 * of the two lists. The strip's questions pass through an adapter, which translates the list's
 * handler interface into the row header's smaller one.
 */
#include "gui/controls/DataGrid.h"

#include <QPainter>

#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend {

namespace {

// Header height and font are the same as the cell list's, so the first caption starts at the same
// y as the first row of cells. Row sizes come from the rowCaption fields instead.
ListCtrlStyle RowHeaderStyle(const GridStyle& grid) {
    ListCtrlStyle style = MakeStandardListStyle();
    style.headerHeight = grid.headerHeight;
    style.headerFontHeight = grid.headerFontHeight;
    style.headerFontWeight = 0;
    style.headerFontFace = grid.headerFontFace;
    style.headerTextFormat = grid.headerTextFormat;
    style.headerBandColor = 0;
    style.rowHeight = grid.rowCaptionHeight;
    style.fontHeight = grid.rowCaptionFontHeight;
    style.fontWeight = grid.rowCaptionFontWeight;
    style.fontFace = grid.rowCaptionFontFace;
    style.cellTextFormat = grid.rowCaptionTextFormat;
    style.cellColors = style.inPlaceEdit = style.inPlaceCombo = false;
    style.rowSelectColors = style.hotCellTracking = false;
    style.ownerDrawRows = true;  // every caption is a raised button, selected or not
    return style;
}

}  // namespace

ColorRef detail::RowHeaderAdapterHolder::Adapter::GetHeaderTextColor(int col) {
    return owner->handler_->GetHeaderTextColor(col);
}

int detail::RowHeaderAdapterHolder::Adapter::GetHeaderTextFormat(int col, int offered) {
    return owner->handler_->GetHeaderTextFormat(col, offered);
}

// The list calls this from PaintCell with the painter already clipped to the cell. Returning true
// ends the row there, so no paint plan is built for captions.
bool detail::RowHeaderAdapterHolder::Adapter::DrawRow(QPainter* painter, int row,
                                                      const Rect& rowRect, const QFont&) {
    const QRect rect = ToQRect(rowRect);
    DrawPushButtonFrame(*painter, rect);
    std::wstring text = owner->GetItemText(row, 0);
    if (text.size() > kMaxCellText) text.resize(kMaxCellText);
    // Column -1 tells the handler that the question is about the caption and not a cell; the
    // style's format is offered as the default.
    const int format = owner->handler_->GetRowCaptionFormat(row, -1, owner->GetItemData(row),
                                                            owner->captionFormat_);
    painter->setFont(owner->captionFont_);
    painter->setPen(ToQColor(0));
    painter->drawText(rect, ToQtTextFlags(format), QString::fromStdWString(text));
    return true;
}

CDataGridRowHeader::CDataGridRowHeader(const GridStyle& style, CallbackHandler* handler,
                                       QWidget* parent)
    : CListCtrlEx(RowHeaderStyle(style), &adapter, parent),
      handler_(handler ? handler : &fallback_),
      captionFormat_(style.rowCaptionTextFormat),
      captionFont_(ToQFont(style.rowCaptionFontFace, style.rowCaptionFontHeight,
                           style.rowCaptionFontWeight)) {
    // The adapter sits in a base class listed before CListCtrlEx, so its address is good when the
    // list's constructor takes it. Its methods use owner without a check, so no callback may
    // arrive before this line has run.
    adapter.owner = this;
}

CDataGrid::CDataGrid(const GridStyle& style, DataControlCallBack* callback, QWidget* parent)
    : QWidget(parent), style_(style), callback_(callback) {}

CDataGrid::~CDataGrid() {
    // Both are also Qt children of the grid. Deleting them here takes them off the parent's child
    // list, so ~QWidget does not delete them a second time.
    delete cells_;
    delete rowHeader_;
}

void CDataGrid::CreateChildren(const wchar_t* cornerCaption) {
    // A second call changes nothing, even if the grid has been resized since.
    if (rowHeader_) return;
    const QRect client = rect();
    rowHeader_ = new CDataGridRowHeader(style_, callback_, this);
    rowHeader_->setGeometry(client.left(), client.top(), style_.rowHeaderWidth, client.height());
    rowHeader_->InsertColumn(0, cornerCaption ? std::wstring(cornerCaption) : std::wstring(),
                             kColumnCentre, style_.rowHeaderWidth);
    rowHeader_->show();

    // The cells take what the strip leaves: in a grid 400 wide with a 35-pixel strip they start at
    // x 35 and are 365 wide.
    cells_ = new CListCtrlEx(GridCellListStyle(style_), callback_, this);
    cells_->setGeometry(client.left() + style_.rowHeaderWidth, client.top(),
                        std::max(0, client.width() - style_.rowHeaderWidth), client.height());
    cells_->CreateInPlaceEditors();
    cells_->show();
}

int CDataGrid::InsertColumn(int col, const std::wstring& caption, int format, int width) {
    if (!cells_) return -1;
    // With a grid 400 wide and a row header of 35, -1 becomes 362.
    if (width == -1) width = this->width() - style_.rowHeaderWidth - 3;
    return cells_->InsertColumn(col, caption, format, width);
}

// Captions and cell rows are inserted separately, so a caller needs one InsertRowCaption for each
// InsertRow to keep them level.
int CDataGrid::InsertRowCaption(int row, const std::wstring& text) {
    return rowHeader_ ? rowHeader_->InsertItem(row, text) : -1;
}

int CDataGrid::InsertRow(int row, const std::wstring& firstCellText) {
    return cells_ ? cells_->InsertItem(row, firstCellText) : -1;
}

void CDataGrid::SetCellText(int row, int col, const std::wstring& text) {
    if (cells_) cells_->SetItemText(row, col, text);
}

std::wstring CDataGrid::GetCellText(int row, int col) const {
    return cells_ ? cells_->GetItemText(row, col) : std::wstring();
}

void CDataGrid::FillRow6Combo() {
    if (cells_) cells_->FillComboItems(6, 0);
}

void CDataGrid::ResetCombo() {
    if (cells_) cells_->ClearComboItems();
}

// Row 6 must exist before the combo is shown, because its position is taken from that cell's
// rectangle.
void CDataGrid::ShowRow6Combo(bool show) {
    if (cells_) cells_->ShowComboAt(6, 0, show);
}

void CDataGrid::SelectComboText(const std::wstring& text) {
    if (cells_) cells_->SelectComboText(text);
}

}  // namespace dorvane::vexa::frontend
