/*
 * Implements a table control whose look comes from a ListCtrlStyle and whose colours, formats and
 * reactions come from a callback handler. Rows are either stored in the model or, in owner-data
 * mode, exist only as a count whose texts are fetched from a source when needed. For painting,
 * BuildPlan gathers one row's cell places, texts and state, PlanRow turns them into fills, lines
 * and texts, and PaintRow or RenderPlan draws these. The plan is kept for one row and one paint
 * generation, so whatever starts a new paint must raise paintGeneration_. Mouse, key and focus
 * events go first to input_, which decides whether Qt's table view also sees a click or key.
 */
#include "gui/controls/ListCtrlEx.h"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cwctype>

#include "gui/controls/QtDrawing.h"
#include "gui/controls/TextLayoutCache.h"

namespace dorvane::vexa::frontend {

// ---------------------------------------------------------------------------------------------
// The one model: stored rows, or a row count whose texts the owner supplies.

class CListCtrlEx::Model : public QAbstractTableModel {
public:
    // texts may be shorter than the column count, for example when the row was added before its
    // columns. Readers must check the size and take a missing entry as an empty text.
    struct StoredRow {
        ItemData data = 0;
        std::vector<std::wstring> texts;
    };

    explicit Model(CListCtrlEx& list) : list_(list) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // The table is flat, so an index that is valid as a parent has no children.
        return parent.isValid() ? 0 : RowCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(captions.size());
    }
    // Serves Qt's own queries for the text. The painting code does not come through here but reads
    // the rows or the source directly.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return QString::fromStdWString(list_.GetItemText(index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(captions.size()))
            return {};
        return QString::fromStdWString(captions[static_cast<std::size_t>(section)]);
    }
    // Qt::ItemIsEditable is left out, so the view opens no editor of its own; the list manages its
    // edit box and combo itself.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    int RowCount() const { return ownerData ? ownerCount : static_cast<int>(rows.size()); }

    // Existing rows get an empty text at the new position so that later texts stay with their
    // columns: {a, b} with a column inserted at 1 becomes {a, empty, b}. Rows too short to reach
    // col are left alone. The begin and end calls must enclose the change, because the views and
    // the header update their sections from them.
    void InsertColumn(int col, const std::wstring& caption, int format) {
        beginInsertColumns(QModelIndex(), col, col);
        captions.insert(captions.begin() + col, caption);
        formats.insert(formats.begin() + col, format);
        for (StoredRow& row : rows) {
            if (static_cast<int>(row.texts.size()) >= col)
                row.texts.insert(row.texts.begin() + col, std::wstring());
        }
        endInsertColumns();
    }
    void RemoveColumn(int col) {
        beginRemoveColumns(QModelIndex(), col, col);
        captions.erase(captions.begin() + col);
        formats.erase(formats.begin() + col);
        for (StoredRow& row : rows) {
            // The size check skips rows that hold no text for this column.
            if (static_cast<int>(row.texts.size()) > col) row.texts.erase(row.texts.begin() + col);
        }
        endRemoveColumns();
    }
    void InsertRow(int at, StoredRow row) {
        beginInsertRows(QModelIndex(), at, at);
        rows.insert(rows.begin() + at, std::move(row));
        endInsertRows();
    }
    void RemoveRow(int at) {
        beginRemoveRows(QModelIndex(), at, at);
        rows.erase(rows.begin() + at);
        endRemoveRows();
    }
    // Switches between stored and owner-data mode, or changes the owner's row count, inside one
    // model reset. A negative count becomes 0, and entering owner-data mode drops the stored rows.
    void Reset(bool owner, int count) {
        beginResetModel();
        ownerData = owner;
        ownerCount = owner ? std::max(0, count) : 0;
        if (owner) rows.clear();
        endResetModel();
    }
    void RemoveAllRows() {
        beginResetModel();
        rows.clear();
        endResetModel();
    }

    std::vector<std::wstring> captions;
    std::vector<int> formats;
    std::vector<StoredRow> rows;
    bool ownerData = false;
    int ownerCount = 0;

private:
    CListCtrlEx& list_;
};

// The one delegate: every cell is painted from its row's plan.
class CListCtrlEx::Delegate : public QAbstractItemDelegate {
public:
    explicit Delegate(CListCtrlEx& list) : list_(list) {}
    // Reached through QTableView's own painting, which paintEvent uses for owner-drawn rows; other
    // lists are painted row by row without the delegate.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        list_.PaintCell(painter, option.rect, index.row(), index.column());
    }
    // Answers from the current column width and the style's row height, so no text is measured.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return QSize(list_.columnWidth(index.column()), list_.Style().rowHeight);
    }

private:
    CListCtrlEx& list_;
};

// ---------------------------------------------------------------------------------------------
// Header

ListHeader::ListHeader(CListCtrlEx& list, ListCallbackHandler* handler, Look look)
    : QHeaderView(Qt::Horizontal, &list), list_(list), handler_(handler), look_(std::move(look)) {
    setFont(look_.font);
    // Without this the platform style's minimum section size would apply, and columns could not be
    // made as narrow as asked, down to 0.
    setMinimumSectionSize(0);
    setStretchLastSection(false);
    setHighlightSections(false);
    setSectionsClickable(true);
    setSectionsMovable(false);
    setFixedHeight(std::max(0, look_.height));
    // A style with header height 0, such as grid kind 0, gets no header at all, and the rows begin
    // at the top of the control.
    if (look_.height <= 0) setVisible(false);
}

// The height is the style's. Qt's own hint lays out every caption's text again after each
// model reset, which every new row count of an owner-data list is.
QSize ListHeader::sizeHint() const {
    return QSize(length(), std::max(0, look_.height));
}

// The list's model resets for its rows alone (columns come and go by their own signals): a
// header reset with the same sections would only lay out and repaint every caption again.
void ListHeader::reset() {
    if (model() != nullptr && count() == model()->columnCount(rootIndex())) return;
    QHeaderView::reset();
}

// The rectangle is in header coordinates that ignore horizontal scrolling, unlike those in
// ReportColumnLayout. The right edge is exclusive, and rect is left untouched when the index is
// out of range.
bool ListHeader::GetItemRect(int index, Rect& rect) const {
    if (index < 0 || index >= count()) return false;
    const int left = sectionPosition(index);
    rect = Rect{left, 0, left + sectionSize(index), std::max(0, look_.height)};
    return true;
}

void ListHeader::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    // The band right of the last item (the item itself covers the band's start).
    if (count() > 0) {
        QPainter painter(viewport());
        const int last = count() - 1;
        // Example: a last section at viewport x 120 and 80 wide ends at 200, so in a 300-pixel
        // viewport the band fills 200 to 299.
        const int left = sectionViewportPosition(last) + sectionSize(last);
        if (left < viewport()->width())
            painter.fillRect(QRect(left, 0, viewport()->width() - left, height()),
                             ToQColor(look_.bandColor));
    }
}

void ListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The same painter goes on to the next section, so font and pen must be put back.
    painter->save();
    DrawPushButtonFrame(*painter, rect);
    const ColorRef color = handler_->GetHeaderTextColor(logicalIndex);
    const int format = handler_->GetHeaderTextFormat(logicalIndex, look_.textFormat);
    std::wstring caption = list_.GetColumnCaption(logicalIndex);
    if (caption.size() > kMaxCellText) caption.resize(kMaxCellText);
    painter->setFont(look_.font);
    painter->setPen(ToQColor(color));
    // A caption wider than its column ends in an ellipsis, as the cells do.
    const QRect textRect = rect.adjusted(2, 0, -2, 0);
    const int flags = ToQtTextFlags(format);
    painter->drawText(textRect, flags,
                      FittedText(look_.font, textRect, flags, QString::fromStdWString(caption)));
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// The list

CListCtrlEx::CListCtrlEx(const ListCtrlStyle& style, CallbackHandler* handler, QWidget* parent)
    : QTableView(parent),
      style_(EffectiveListStyle(style)),
      handler_(handler ? handler : &fallbackHandler_),
      model_(std::make_unique<Model>(*this)),
      delegate_(std::make_unique<Delegate>(*this)) {
    rowFont_ = ToQFont(style_.fontFace, style_.fontHeight, style_.fontWeight);
    editFont_ = rowFont_;
    comboFont_ = rowFont_;
    // Uses handler_ rather than the constructor's argument, because handler_ already points to the
    // fallback when the argument is null.
    input_ = std::make_unique<ListInput>(style_, *handler_, static_cast<ListInputHost&>(*this));

    header_ = new ListHeader(
        *this, handler_,
        ListHeader::Look{
            style_.headerHeight, style_.headerTextFormat,
            ToQFont(style_.headerFontFace, style_.headerFontHeight, style_.headerFontWeight),
            style_.headerBandColor});
    setHorizontalHeader(header_);
    // The view takes ownership of neither the model nor the delegate; the unique_ptr members own
    // them, which is why the destructor detaches both first.
    setModel(model_.get());
    setItemDelegate(delegate_.get());

    verticalHeader()->hide();
    // Rows of 17 pixels or so can lie below the platform style's minimum, hence the minimum of 1.
    // Together with the fixed resize mode below it gives each row the same height, and paintEvent
    // and RedrawItems depend on that when they multiply row numbers by the height.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(std::max(1, style_.rowHeight));
    header_->setSectionResizeMode(style_.fixedColumnWidths ? QHeaderView::Fixed
                                                           : QHeaderView::Interactive);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With tracking on, moves arrive without a button held down, which following the hot cell
    // needs.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, ToQColor(style_.listBkColor));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    // Rows painted from their plans cover their cells; paintEvent fills the rest.
    if (!style_.ownerDrawRows) viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);

    // Fires for resizes made in code as well as by the user, so InsertColumn and SetColumnWidth
    // can also lead to an OnColumnsLaidOut call.
    connect(header_, &QHeaderView::sectionResized, this, [this](int col, int, int) {
        if (!style_.fixedColumnWidths) ReportColumnLayout(col);
    });
    connect(header_, &QHeaderView::sectionClicked, this,
            [this](int col) { handler_->OnHeaderClicked(col); });
    // scrollContentsBy stays quiet while the slider is dragged, so the final position is reported
    // once, here.
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        if (!style_.fixedColumnWidths) ReportColumnLayout(-1);
    });

    penGrid_ = ToQPen(LineStyle::Solid, 1, kGridLineColor);
    penDot_ = ToQPen(LineStyle::Dot, 1, 0);
    texts_ = std::make_unique<TextLayoutCache>();
}

CListCtrlEx::~CListCtrlEx() {
    // A page's handler is often gone by now (a member of the page, destroyed before the page's
    // children): taking the model away scrolls a list scrolled sideways back, and what that
    // reports goes to no one.
    handler_ = &fallbackHandler_;
    // Detach while model_ and delegate_ are still alive; they are destroyed as members before the
    // base class, which would otherwise be left with dangling pointers.
    setItemDelegate(nullptr);
    setModel(nullptr);
}

// --- columns

int CListCtrlEx::InsertColumn(int col, const std::wstring& caption, int format, int width) {
    // An out-of-range position is moved to the nearest end, so callers should go on with the
    // returned index and not the one they passed.
    col = std::clamp(col, 0, GetColumnCount());
    std::wstring cut = caption.substr(0, kMaxColumnCaption);
    model_->InsertColumn(col, cut, format);
    // The header has a section for the new column only after the model has announced it, so the
    // width must be set after the insert.
    header_->resizeSection(col, std::max(0, width));
    return col;
}

bool CListCtrlEx::DeleteColumn(int col) {
    if (col < 0 || col >= GetColumnCount()) return false;
    model_->RemoveColumn(col);
    return true;
}

int CListCtrlEx::GetColumnCount() const {
    return static_cast<int>(model_->captions.size());
}

int CListCtrlEx::GetColumnWidth(int col) const {
    return col >= 0 && col < GetColumnCount() ? header_->sectionSize(col) : 0;
}

void CListCtrlEx::SetColumnWidth(int col, int width) {
    if (col >= 0 && col < GetColumnCount()) header_->resizeSection(col, std::max(0, width));
}

// Measures the text of each row in the list's standard font, so on an owner-data list it asks the
// source for the whole column. With a widest text of 52 pixels the column becomes 60 wide, or 80
// if minimumWidth is 80.
void CListCtrlEx::FitColumnToText(int col, int minimumWidth) {
    // A cell's text runs from 5 pixels inside its left edge to 3 inside its right one.
    constexpr int kCellTextMargins = 8;
    const QFontMetrics metrics(ToQFont(style_.fontFace, style_.fontHeight, style_.fontWeight));
    int widest = 0;
    for (int row = 0; row < GetItemCount(); ++row)
        widest = std::max(
            widest, metrics.horizontalAdvance(QString::fromStdWString(GetItemText(row, col))));
    SetColumnWidth(col, std::max(minimumWidth, widest + kCellTextMargins));
}

void CListCtrlEx::SetColumnCaption(int col, const std::wstring& caption) {
    if (col < 0 || col >= GetColumnCount()) return;
    model_->captions[static_cast<std::size_t>(col)] = caption.substr(0, kMaxColumnCaption);
    // The caption is written straight into the model without a change signal, so the header has to
    // be told to repaint.
    header_->viewport()->update();
}

std::wstring CListCtrlEx::GetColumnCaption(int col) const {
    return col >= 0 && col < GetColumnCount() ? model_->captions[static_cast<std::size_t>(col)]
                                              : std::wstring();
}

// --- rows

namespace {

// Compares character by character in lower case; when one text is the start of the other, the
// shorter sorts first. "ab" against "ABC" gives -1, and "Ab" against "aB" gives 0.
int CompareNoCase(const std::wstring& a, const std::wstring& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wint_t x = std::towlower(static_cast<wint_t>(a[i]));
        const wint_t y = std::towlower(static_cast<wint_t>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

int CListCtrlEx::InsertItem(int row, const std::wstring& text, ItemData itemData) {
    if (IsOwnerData()) return -1;
    const int count = static_cast<int>(model_->rows.size());
    int at = std::clamp(row, 0, count);
    // In sorted mode the requested row is ignored. The scan passes entries less than or equal to
    // the new text, so equal texts keep their order of insertion: "banana" put into "apple",
    // "Cherry" lands at 1. It relies on the existing rows being in order already; SetItemText does
    // not move a row whose first text changes.
    if (sortAscending_) {
        at = 0;
        while (at < count &&
               CompareNoCase(model_->rows[static_cast<std::size_t>(at)].texts[0], text) <= 0)
            ++at;
    }
    Model::StoredRow stored;
    stored.data = itemData;
    // At least one text even without columns, because the next line writes texts[0].
    stored.texts.resize(static_cast<std::size_t>(std::max(1, GetColumnCount())));
    stored.texts[0] = text;
    model_->InsertRow(at, std::move(stored));
    return at;
}

bool CListCtrlEx::DeleteItem(int row) {
    if (IsOwnerData() || row < 0 || row >= GetItemCount()) return false;
    model_->RemoveRow(row);
    return true;
}

void CListCtrlEx::DeleteAllItems() {
    // An owner-data list has no stored rows to remove; its count drops to 0 and the source stays
    // attached.
    if (IsOwnerData()) {
        SetRowCount(0);
    } else {
        model_->RemoveAllRows();
    }
}

bool CListCtrlEx::SetItemText(int row, int col, const std::wstring& text) {
    if (IsOwnerData() || row < 0 || row >= GetItemCount() || col < 0 || col >= GetColumnCount())
        return false;
    auto& texts = model_->rows[static_cast<std::size_t>(row)].texts;
    // Brings a short row up to the full column count before writing, so the index below is in
    // range.
    if (texts.size() < static_cast<std::size_t>(GetColumnCount()))
        texts.resize(static_cast<std::size_t>(GetColumnCount()));
    texts[static_cast<std::size_t>(col)] = text;
    RedrawCell(row, col);
    return true;
}

void CListCtrlEx::ClearRowText(int row, int firstCol, int lastCol) {
    // Both ends are included. SetItemText ignores columns that do not exist, so a generous lastCol
    // does no harm.
    for (int col = firstCol; col <= lastCol; ++col) SetItemText(row, col, std::wstring());
}

// Nothing is repainted, so colours that a handler derives from the item data show at the row's
// next paint.
bool CListCtrlEx::SetItemData(int row, ItemData itemData) {
    if (IsOwnerData() || row < 0 || row >= GetItemCount()) return false;
    model_->rows[static_cast<std::size_t>(row)].data = itemData;
    return true;
}

// The source is set before the reset so that anything read during the reset already comes from the
// new one. The list starts with no rows and shows nothing until SetRowCount is called; passing
// null returns to stored mode, also empty. Only the pointer is kept, so the source must stay alive
// while it is attached.
void CListCtrlEx::SetOwnerData(ListDisplayInfoSource* source) {
    source_ = source;
    model_->Reset(source != nullptr, 0);
    if (!source) model_->RemoveAllRows();
}

void CListCtrlEx::SetRowCount(int count) {
    // Happens before the mode check, so the call clears the input's selection even on a stored
    // list, where the count itself is ignored.
    input_->ResetSelection();
    if (!IsOwnerData()) return;
    model_->Reset(true, count);
    // The reset's layout now, into the repaint it asks for; left to its zero timer it runs on
    // the next turn of the loop and repaints the whole list a second time.
    executeDelayedItemsLayout();
}

int CListCtrlEx::GetItemCount() const {
    return model_->RowCount();
}

std::wstring CListCtrlEx::GetItemText(int row, int col) const {
    std::wstring text;
    if (row < 0 || row >= GetItemCount() || col < 0 || col >= GetColumnCount()) return text;
    // The source is asked anew on each read; nothing is cached here.
    if (source_) {
        source_->OnGetDispInfo(row, col, text);
    } else {
        const auto& texts = model_->rows[static_cast<std::size_t>(row)].texts;
        if (static_cast<std::size_t>(col) < texts.size())
            text = texts[static_cast<std::size_t>(col)];
    }
    return text;
}

ItemData CListCtrlEx::GetItemData(int row) const {
    if (row < 0 || row >= GetItemCount()) return 0;
    return source_ ? source_->GetRowData(row) : model_->rows[static_cast<std::size_t>(row)].data;
}

// Repaints the rows first to last, both included, cut to what is visible: with rows 10 to 30 on
// screen, a request for 0 to 15 updates 10 to 15 in one rectangle.
void CListCtrlEx::RedrawItems(int first, int last) {
    const int count = GetItemCount();
    if (count == 0 || last < first) return;
    const int height = std::max(1, style_.rowHeight);
    const int top = rowAt(0);
    int bottom = rowAt(viewport()->height() - 1);
    if (top < 0) return;
    // rowAt gives -1 when the rows end above the viewport's bottom, and then the last row is the
    // lowest visible one.
    if (bottom < 0) bottom = count - 1;
    first = std::max(first, top);
    last = std::min(last, bottom);
    if (first > last) return;
    viewport()->update(
        QRect(0, rowViewportPosition(first), viewport()->width(), (last - first + 1) * height));
}

void CListCtrlEx::RedrawCell(int row, int col) {
    if (row < 0 || row >= GetItemCount() || col < 0 || col >= GetColumnCount()) return;
    const int y = rowViewportPosition(row);
    // Cells scrolled out of view are skipped, so callers may update many cells without checking
    // what is on screen.
    if (y + style_.rowHeight < 0 || y >= viewport()->height()) return;
    const int x = columnViewportPosition(col);
    const int w = columnWidth(col);
    if (x + w < 0 || x >= viewport()->width()) return;
    viewport()->update(QRect(x, y, w, std::max(1, style_.rowHeight)));
}

// --- selection

bool CListCtrlEx::IsRowSelected(int row) const {
    return row >= 0 && row < GetItemCount() && selectionModel() &&
           selectionModel()->isRowSelected(row, QModelIndex());
}

void CListCtrlEx::SetRowSelected(int row, bool selected) {
    // At least one column is required, because the selection is made through the index of column 0
    // and then extended to the row.
    if (row < 0 || row >= GetItemCount() || GetColumnCount() == 0 || !selectionModel()) return;
    selectionModel()->select(model_->index(row, 0), (selected ? QItemSelectionModel::Select
                                                              : QItemSelectionModel::Deselect) |
                                                        QItemSelectionModel::Rows);
}

void CListCtrlEx::SetPlainListView(bool plain) {
    plainListView_ = plain;
    viewport()->update();
}

// Pass -1 to get the first selected row, then the last result to get the next one. The ranges come
// in no fixed order, so each is tried and the smallest row wins: with ranges 7-9 and 2-3 and after
// = 3, the second offers 4, which is past its end, and the first gives 7.
int CListCtrlEx::GetNextSelectedRow(int after) const {
    if (!selectionModel()) return -1;
    int next = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        const int candidate = std::max(range.top(), after + 1);
        if (candidate <= range.bottom() && (next < 0 || candidate < next)) next = candidate;
    }
    return next;
}

// --- geometry

Rect CListCtrlEx::GetCellRect(int row, int col) const {
    // Coordinates are relative to the viewport, so a row or column scrolled off to the top or left
    // has negative ones. Right and bottom are exclusive; a cell that does not exist gives a
    // default Rect.
    if (row < 0 || row >= GetItemCount() || col < 0 || col >= GetColumnCount()) return Rect{};
    const int x = columnViewportPosition(col);
    const int y = rowViewportPosition(row);
    return Rect{x, y, x + columnWidth(col), y + std::max(1, style_.rowHeight)};
}

Rect CListCtrlEx::GetRowRect(int row) const {
    if (row < 0 || row >= GetItemCount() || GetColumnCount() == 0) return Rect{};
    const int x = columnViewportPosition(0);
    const int y = rowViewportPosition(row);
    return Rect{x, y, x + header_->length(), y + std::max(1, style_.rowHeight)};
}

void CListCtrlEx::HitTest(Point point, int& row, int& col) const {
    row = rowAt(point.y);
    col = columnAt(point.x);
    // A point to the right of the last column counts as no row. Below the last row the opposite
    // case remains: row is -1 while col can still be valid, so callers must check both.
    if (col < 0) row = -1;
}

bool CListCtrlEx::HitTopRow(int& row) const {
    if (GetItemCount() <= 0) return false;
    int hitRow = -1, hitCol = -1;
    HitTest(Point{2, 2}, hitRow, hitCol);
    // The result is true whenever the list has items; row keeps the caller's value if nothing lies
    // at the point.
    if (hitRow >= 0) row = hitRow;
    return true;
}

bool CListCtrlEx::HitBottomRow(int& row) const {
    if (GetItemCount() <= 0) return false;
    // Client coordinates include the header; the viewport's start below it.
    const int headerHeight = header_->isVisible() ? header_->height() : 0;
    // Walks up from the bottom edge one row height at a time until a row is hit. With a viewport
    // 100 high and three 17-pixel rows it tries 98, 81, 64 and 47, and 47 falls in row 2. As in
    // HitTopRow, row stays unchanged if no step hits.
    for (int y = viewport()->height() - 2; y + headerHeight > 0;
         y -= std::max(1, style_.rowHeight)) {
        int hitRow = -1, hitCol = -1;
        HitTest(Point{2, y}, hitRow, hitCol);
        if (hitRow >= 0) {
            row = hitRow;
            break;
        }
    }
    return true;
}

// --- editors

void CListCtrlEx::CreateInPlaceEditors() {
    // Each editor is made once, and only if the style allows it. Both are children of the
    // viewport, so the rectangles from GetCellRect can be used as their geometry directly.
    if (style_.inPlaceEdit && !editBox_) {
        editBox_ = new QLineEdit(viewport());
        editBox_->setFont(editFont_);
        editBox_->setMouseTracking(true);
        editBox_->installEventFilter(this);
        editBox_->hide();
    }
    if (style_.inPlaceCombo && !combo_) {
        combo_ = new QComboBox(viewport());
        combo_->setFont(comboFont_);
        combo_->setEditable(false);
        combo_->installEventFilter(this);
        combo_->hide();
        // activated is sent for a choice made by the user and not for setCurrentIndex, so filling
        // or preselecting the combo in code does not look like a selection.
        connect(combo_, &QComboBox::activated, this,
                [this](int) { input_->ComboSelectionChanged(); });
    }
}

void CListCtrlEx::FillComboItems(int row, int col) {
    if (!style_.inPlaceCombo || !combo_) return;
    std::list<std::wstring> items;
    // When the handler declines, the items already in the combo stay. The item data passed is 0,
    // not that of the row.
    if (!handler_->GetComboItems(row, col, 0, items)) return;
    combo_->clear();
    for (const std::wstring& item : items) combo_->addItem(QString::fromStdWString(item));
    // Adding the first item to an empty combo makes it current, so the selection is cleared
    // afterwards.
    combo_->setCurrentIndex(-1);
}

void CListCtrlEx::ClearComboItems() {
    if (style_.inPlaceCombo && combo_) combo_->clear();
}

void CListCtrlEx::ShowComboAt(int row, int col, bool show) {
    if (!style_.inPlaceCombo || !combo_) return;
    if (!show) {
        combo_->hide();
        return;
    }
    const Rect cell = GetCellRect(row, col);
    // The combo sits 2 pixels above the cell and is at least 2 taller than the style's row: a
    // 26-pixel cell at y 156 gives a combo at 154, 28 high. Unlike ShowComboList, this leaves the
    // items and the focus alone.
    combo_->setGeometry(cell.left, cell.top - 2, cell.right - cell.left,
                        std::max(style_.rowHeight + 2, cell.bottom - cell.top));
    combo_->show();
}

void CListCtrlEx::SelectComboText(const std::wstring& text) {
    if (!style_.inPlaceCombo || !combo_) return;
    // An exact match that ignores case, as the native drop-down list finds it.
    const int index = combo_->findText(QString::fromStdWString(text), Qt::MatchFixedString);
    // Without a match the current choice stays as it is.
    if (index >= 0) combo_->setCurrentIndex(index);
}

void CListCtrlEx::ShowEditBox(int row, int col, const std::wstring& text) {
    if (!editBox_) CreateInPlaceEditors();
    if (!editBox_) return;
    const Rect c = GetCellRect(row, col);
    // Leaves 1 pixel of the cell free at the left, top and right and 2 at the bottom: a cell of 80
    // by 20 at the origin gets a box at (1, 1) of 78 by 17. The lower limits of 0 keep very narrow
    // cells from giving a negative size.
    editBox_->setGeometry(c.left + 1, c.top + 1, std::max(0, c.right - c.left - 2),
                          std::max(0, c.bottom - c.top - 3));
    editBox_->setText(QString::fromStdWString(text));
    editBox_->show();
    editBox_->setFocus(Qt::OtherFocusReason);
    // Taking the focus can select the whole text, so the selection is dropped and the caret put at
    // the end, ready for typing on.
    editBox_->deselect();
    editBox_->setCursorPosition(static_cast<int>(editBox_->text().size()));
}

void CListCtrlEx::HideEditBox() {
    // Hiding the box while it has the focus can send it a FocusOut, so eventFilter may call
    // input_->EditBoxFocusLost before this returns.
    if (editBox_) editBox_->hide();
}

std::wstring CListCtrlEx::EditBoxText() const {
    return editBox_ ? editBox_->text().toStdWString() : std::wstring();
}

void CListCtrlEx::ShowComboList(int row, int col, const std::list<std::wstring>& items,
                                int selected) {
    if (!combo_) CreateInPlaceEditors();
    if (!combo_) return;
    const Rect c = GetCellRect(row, col);
    combo_->setGeometry(c.left, c.top, c.right - c.left, c.bottom - c.top);
    combo_->show();
    combo_->clear();
    for (const std::wstring& item : items) combo_->addItem(QString::fromStdWString(item));
    // Set after the items are added, since the combo makes its first item current by itself; -1
    // shows no choice.
    combo_->setCurrentIndex(selected);
    combo_->setFocus(Qt::OtherFocusReason);
}

void CListCtrlEx::HideComboList() {
    if (combo_) combo_->hide();
}

std::wstring CListCtrlEx::ComboText() const {
    return combo_ ? combo_->currentText().toStdWString() : std::wstring();
}

int CListCtrlEx::ComboCurrentIndex() const {
    return combo_ ? combo_->currentIndex() : -1;
}

// --- events

namespace {

ListKey KeyOf(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            return ListKey::Escape;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return ListKey::Return;
        case Qt::Key_Left:
            return ListKey::Left;
        case Qt::Key_Right:
            return ListKey::Right;
        case Qt::Key_Up:
            return ListKey::Up;
        case Qt::Key_Down:
            return ListKey::Down;
        default:
            return ListKey::Other;
    }
}

}  // namespace

// Returns true when input_ has dealt with the click, and the caller then keeps it from QTableView.
// A click outside the cells is passed on too, with row or col at -1; other buttons go straight to
// Qt.
bool CListCtrlEx::HandleMouseButton(QMouseEvent* event, bool doubleClick) {
    if (event->button() != Qt::LeftButton) return false;
    int row = -1, col = -1;
    const QPoint pos = event->position().toPoint();
    HitTest(Point{pos.x(), pos.y()}, row, col);
    return input_->MouseButton(row, col, doubleClick);
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event) {
    if (HandleMouseButton(event, false)) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

// Qt sends this in place of the second press of a double click, so both handlers are needed to see
// every left click.
void CListCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) {
    if (HandleMouseButton(event, true)) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void CListCtrlEx::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    ListMouseMove move;
    HitTest(Point{pos.x(), pos.y()}, move.row, move.col);
    // Positions in the parent window's coordinates (the list's own without a parent).
    QWidget* parent = parentWidget() ? parentWidget() : this;
    const QPoint offset = viewport()->mapTo(parent, QPoint(0, 0));
    move.inParent = Point{pos.x() + offset.x(), pos.y() + offset.y()};
    // Outside the cells cellInParent keeps its default. Inside, the cell is shifted by the same
    // offset as the mouse: with the viewport at (35, 24) in the parent, a move at (10, 5) is
    // reported as (45, 29).
    if (move.row >= 0 && move.col >= 0) {
        Rect cell = GetCellRect(move.row, move.col);
        cell.left += offset.x();
        cell.right += offset.x();
        cell.top += offset.y();
        cell.bottom += offset.y();
        move.cellInParent = cell;
    }
    input_->MouseMove(move);
    QTableView::mouseMoveEvent(event);
}

void CListCtrlEx::keyPressEvent(QKeyEvent* event) {
    if (input_->ListKeyDown(KeyOf(event))) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CListCtrlEx::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // A popup such as a menu takes the focus only for a while, so it does not count as leaving the
    // list.
    if (event->reason() != Qt::PopupFocusReason) input_->ListFocusLost();
}

bool CListCtrlEx::eventFilter(QObject* watched, QEvent* event) {
    if (editBox_ && watched == editBox_) {
        switch (event->type()) {
            case QEvent::KeyPress:
                // Returning true keeps the key from the edit box. Keys that input_ does not use
                // fall through to normal typing.
                if (input_->EditBoxKey(KeyOf(static_cast<QKeyEvent*>(event)))) return true;
                break;
            case QEvent::MouseMove:
                input_->EditBoxMouseMove();
                break;
            case QEvent::FocusOut:
                if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                    input_->EditBoxFocusLost();
                break;
            default:
                break;
        }
    } else if (combo_ && watched == combo_) {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (input_->ComboKey(KeyOf(static_cast<QKeyEvent*>(event)))) return true;
                break;
            case QEvent::FocusOut:
                // Opening the combo's own drop-down list moves the focus with this reason;
                // treating it as a loss would end the choice before it is made.
                if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                    input_->ComboFocusLost();
                break;
            default:
                break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void CListCtrlEx::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal movement shifts the columns. During a slider drag the report is held back
    // until the release.
    if (dx != 0 && !style_.fixedColumnWidths && !horizontalScrollBar()->isSliderDown())
        ReportColumnLayout(-1);
}

void CListCtrlEx::ReportColumnLayout(int col) {
    std::vector<Rect> rects;
    rects.reserve(static_cast<std::size_t>(header_->count()));
    const int height = std::max(0, style_.headerHeight);
    for (int i = 0; i < header_->count(); ++i) {
        // Viewport positions include the scroll offset: columns of 80 and 60 scrolled by 30 are
        // reported as -30 to 50 and 50 to 110.
        const int left = header_->sectionViewportPosition(i);
        rects.push_back(Rect{left, 0, left + header_->sectionSize(i), height});
    }
    handler_->OnColumnsLaidOut(col, rects);
}

// --- painting

void CListCtrlEx::paintEvent(QPaintEvent* event) {
    // Makes the plan and the column places of the previous paint invalid, since texts, colours or
    // state may have changed since then.
    ++paintGeneration_;
    // Owner-drawn rows paint over whatever lies beneath them: the table view's own path.
    if (style_.ownerDrawRows) {
        QTableView::paintEvent(event);
        return;
    }
    // Every row's plan covers its cells, so the viewport paints opaquely (no fill beneath) and
    // only the part of the dirty area outside the rows takes the list's background.
    QPainter painter(viewport());
    const QRegion& region = event->region();
    const int rows = GetItemCount();
    const int columns = GetColumnCount();
    const int height = std::max(1, style_.rowHeight);
    QRect cellsArea;
    if (rows > 0 && columns > 0) {
        cellsArea = QRect(columnViewportPosition(0), rowViewportPosition(0), header_->length(),
                          verticalHeader()->length());
    }
    const QBrush& background = viewport()->palette().brush(viewport()->backgroundRole());
    for (const QRect& rect : region.subtracted(QRegion(cellsArea)))
        painter.fillRect(rect, background);
    // From here on only the cells matter. The bounding rectangle gives the range of rows, and the
    // region itself is used again below to find which of them are really dirty.
    const QRect dirty = region.boundingRect() & cellsArea;
    if (dirty.isEmpty()) return;
    paintColumns_.resize(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        paintColumns_[static_cast<std::size_t>(c)] = {columnViewportPosition(c), columnWidth(c)};
    // Marks the column places as belonging to this paint; BuildPlan uses them only while the two
    // numbers agree.
    columnsGeneration_ = paintGeneration_;

    // The dirty part of each row, from one pass over the region's rectangles (a board that
    // changed cell by cell hands over thousands).
    const int first = std::max(0, rowAt(dirty.top()));
    int last = rowAt(dirty.bottom());
    if (last < 0) last = rows - 1;
    if (last < first) return;
    const int firstTop = rowViewportPosition(first);
    // One entry for each row from first to last, all empty at the start. A row whose entry stays
    // empty is neither planned nor painted.
    rowParts_.assign(static_cast<std::size_t>(last - first + 1), QRect());
    for (const QRect& rect : region) {
        const QRect inside = rect & dirty;
        if (inside.isEmpty()) continue;
        // Turns pixels into rows by division, which works because the rows share one height. With
        // first = 2 at y 34 and 17-pixel rows, a rectangle from y 40 to 70 gives 2 + 6/17 = 2 up
        // to 2 + 36/17 = 4.
        const int from = std::max(first, first + (inside.top() - firstTop) / height);
        const int to = std::min(last, first + (inside.bottom() - firstTop) / height);
        for (int row = from; row <= to; ++row) {
            const QRect band(cellsArea.left(), firstTop + (row - first) * height, cellsArea.width(),
                             height);
            // Unites the pieces into one bounding rectangle, which may take in some pixels between
            // them that are not dirty.
            rowParts_[static_cast<std::size_t>(row - first)] |= inside & band;
        }
    }
    // Carries the painter's current font, pen colour and clipping from row to row, so they are set
    // again only when they change.
    RowPainter state;
    for (int row = first; row <= last; ++row) {
        const QRect& part = rowParts_[static_cast<std::size_t>(row - first)];
        if (part.isEmpty()) continue;
        const QRect band(cellsArea.left(), firstTop + (row - first) * height, cellsArea.width(),
                         height);
        PaintRow(painter, state, row, band, part);
    }
}

namespace {
// The last point a plan line covers: lines end before their end point, as the plan defines
// them. False for a line of no length.
bool LastPoint(const PlanLine& line, int& x2, int& y2) {
    // A line from (5, 10) to (20, 10) ends at x 19; drawn the other way, from 20 to 5, it ends at
    // 6.
    x2 = line.to.x;
    y2 = line.to.y;
    if (line.from.y == line.to.y) {
        if (x2 == line.from.x) return false;
        x2 += x2 > line.from.x ? -1 : 1;
    } else {
        if (y2 == line.from.y) return false;
        y2 += y2 > line.from.y ? -1 : 1;
    }
    return true;
}
}  // namespace

void CListCtrlEx::PaintRow(QPainter& painter, RowPainter& state, int row, const QRect& band,
                           const QRect& part) {
    // Builds the plan unless the current one was made for this row in this paint. The fills must
    // come first, then lines, then texts, because each covers what lies beneath it.
    if (planGeneration_ != paintGeneration_ || planRow_ != row) BuildPlan(row);
    // Each step lands only inside the cells, as each cell cut at its own rectangle would.
    for (const PlanFill& fill : plan_.fills) {
        const QRect rect = ToQRect(fill.rect) & band;
        if (rect.intersects(part)) painter.fillRect(rect, ToQColor(fill.color));
    }
    for (const PlanLine& line : plan_.lines) {
        int x2 = 0, y2 = 0;
        if (!LastPoint(line, x2, y2)) continue;
        // A line drawn leftwards or upwards has its corners swapped, and normalized makes the
        // rectangle usable for the overlap test.
        const QRect bounds = QRect(QPoint(line.from.x, line.from.y), QPoint(x2, y2)).normalized();
        if (!bounds.intersects(part)) continue;
        if (line.pen == PlanPen::Grid) {
            // The one-pixel solid pen with flat caps covers a forward line up to, not
            // including, its last point: that run of pixels is a rectangle to fill.
            const bool forward =
                (line.from.y == y2 && x2 > line.from.x) || (line.from.x == x2 && y2 > line.from.y);
            if (forward) {
                // For the line from (5, 10) to (20, 10) x2 is 19, so the filled run covers x 5 to
                // 18 at y 10. Only the axis the line runs along is shortened.
                const QRect run(
                    QPoint(line.from.x, line.from.y),
                    QPoint(line.from.y == y2 ? x2 - 1 : x2, line.from.x == x2 ? y2 - 1 : y2));
                painter.fillRect(run & band, penGrid_.color());
                continue;
            }
            painter.setPen(penGrid_);
            // The pen is no longer the text pen, so the remembered colour is forgotten; otherwise
            // a following text of that colour would skip setPen and be drawn with the grid pen.
            state.penColor.reset();
            painter.setClipRect(band);
            state.clipped = true;
            painter.drawLine(line.from.x, line.from.y, x2, y2);
            continue;
        }
        // Dotted frames start their pattern afresh inside each cell they cross: cell by cell.
        painter.setPen(penDot_);
        state.penColor.reset();
        for (const Rect& cell : planCells_) {
            const QRect cellRect = ToQRect(cell);
            if (!cellRect.intersects(part) || !bounds.intersects(cellRect)) continue;
            painter.setClipRect(cellRect);
            state.clipped = true;
            painter.drawLine(line.from.x, line.from.y, x2, y2);
        }
    }
    if (state.clipped) {
        // The clip of the last line must go before the texts, which may lie in other cells. Each
        // text gets its own cell rectangle as the limit below.
        painter.setClipping(false);
        state.clipped = false;
    }
    // Texts, each cut at its cell; font and pen set only when they change.
    if (state.ownFont != plan_.ownFont || (plan_.ownFont && !(state.font == plan_.font)) ||
        !state.fontSet) {
        painter.setFont(plan_.ownFont ? FontOf(plan_.font) : rowFont_);
        state.fontSet = true;
        state.ownFont = plan_.ownFont;
        state.font = plan_.font;
    }
    for (const PlanText& text : plan_.texts) {
        if (text.text.empty() || text.column < 0 ||
            text.column >= static_cast<int>(planCells_.size()))
            continue;
        const QRect cellRect = ToQRect(planCells_[static_cast<std::size_t>(text.column)]);
        if (!cellRect.intersects(part)) continue;
        if (state.penColor != text.color) {
            painter.setPen(ToQColor(text.color));
            state.penColor = text.color;
        }
        texts_->Draw(painter, ToQRect(text.rect), ToQtTextFlags(text.format), text.text, cellRect);
    }
}

const RowPaintPlan& CListCtrlEx::PlanFor(int row) {
    // A new number forces a fresh plan and also makes any column places left from a paint
    // unusable, so BuildPlan works the cells out from the current layout. The reference points to
    // plan_, which the next plan overwrites.
    ++paintGeneration_;
    BuildPlan(row);
    return plan_;
}

void CListCtrlEx::BuildPlan(int row) {
    // Row and generation together identify the plan, and PaintRow and PaintCell compare both
    // before they reuse it.
    planGeneration_ = paintGeneration_;
    planRow_ = row;
    const int columns = GetColumnCount();
    planCells_.resize(static_cast<std::size_t>(columns));
    planTexts_.resize(static_cast<std::size_t>(columns));
    // Inside a paint the columns stand still: their places were taken once.
    const bool placed = columnsGeneration_ == paintGeneration_ && row >= 0 &&
                        row < GetItemCount() &&
                        paintColumns_.size() == static_cast<std::size_t>(columns);
    const int top = placed ? rowViewportPosition(row) : 0;
    const int bottom = top + std::max(1, style_.rowHeight);
    for (int c = 0; c < columns; ++c) {
        if (placed) {
            const auto [left, width] = paintColumns_[static_cast<std::size_t>(c)];
            planCells_[static_cast<std::size_t>(c)] = Rect{left, top, left + width, bottom};
        } else {
            planCells_[static_cast<std::size_t>(c)] = GetCellRect(row, c);
        }
        std::wstring& text = planTexts_[static_cast<std::size_t>(c)];
        // Clearing instead of replacing the string lets its storage be used again for the next
        // row, and leaves an empty text if nothing is supplied.
        text.clear();
        if (source_) {
            source_->OnGetDispInfo(row, c, text);
        } else if (row >= 0 && row < GetItemCount()) {
            const auto& texts = model_->rows[static_cast<std::size_t>(row)].texts;
            if (static_cast<std::size_t>(c) < texts.size())
                text = texts[static_cast<std::size_t>(c)];
        }
    }
    RowPaintInput in;
    in.row = row;
    in.itemData = GetItemData(row);
    in.rowRect = GetRowRect(row);
    // The input holds pointers to members and no copies, so planCells_ and planTexts_ must not
    // change until PlanRow has returned. PaintRow needs the cells afterwards too, to cut texts and
    // dotted lines.
    in.cells = &planCells_;
    in.texts = &planTexts_;
    in.selected = IsRowSelected(row);
    // A row also counts when it is the view's current row and the list has the focus, even if it
    // is not selected.
    in.hasState = in.selected || (hasFocus() && currentIndex().row() == row);
    in.currentRow = input_->CurrentRow();
    in.currentCol = input_->CurrentCol();
    in.hotRow = input_->HotRow();
    in.hotCol = input_->HotCol();
    if (plainListView_) {
        // The palette's highlight, muted as the platform mutes it while the focus is elsewhere.
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        const auto colorRef = [](const QColor& c) {
            // ColorRef keeps red in the lowest byte: red 0, green 120, blue 215 becomes 0xD77800.
            return static_cast<ColorRef>(c.red() | (c.green() << 8) | (c.blue() << 16));
        };
        highlight_.background = colorRef(palette().color(group, QPalette::Highlight));
        highlight_.text = colorRef(palette().color(group, QPalette::HighlightedText));
        in.highlight = &highlight_;
    }
    PlanRow(style_, *handler_, in, plan_);
}

// Remembers one font, the last one asked for, so consecutive rows with the same spec do not create
// it again. The returned reference changes its content when a different spec is asked for.
const QFont& CListCtrlEx::FontOf(const FontSpec& spec) {
    if (!(spec == ownFontSpec_)) {
        ownFontSpec_ = spec;
        ownFont_ = ToQFont(spec.face, spec.height, spec.weight);
    }
    return ownFont_;
}

void CListCtrlEx::PaintCell(QPainter* painter, const QRect& cellRect, int row, int col) {
    painter->save();
    // Handlers and plans draw with whole-row coordinates, so the clip is what keeps each call
    // inside its own cell.
    painter->setClipRect(cellRect, Qt::IntersectClip);
    if (style_.ownerDrawRows) {
        const Rect rowRect = GetRowRect(row);
        // Asked once for each painted cell, with the full row rectangle each time; the clip lets
        // only this cell's share through. On false the cell is painted from the plan like any
        // other.
        if (handler_->DrawRow(painter, row, rowRect, rowFont_)) {
            painter->restore();
            return;
        }
    }
    // The first cell of a row builds the plan, and the row's other cells reuse it as long as the
    // same paint goes on.
    if (planGeneration_ != paintGeneration_ || planRow_ != row) BuildPlan(row);
    RenderPlan(painter, cellRect, col);
    painter->restore();
}

// Draws one cell's share of the row's plan. Fills and lines that touch the cell are drawn at full
// length and cut by the clip set in PaintCell, while texts are chosen by their column. Font and
// pen are set for each text, because PaintCell restores the painter after each cell.
void CListCtrlEx::RenderPlan(QPainter* painter, const QRect& cellRect, int col) {
    for (const PlanFill& fill : plan_.fills) {
        const QRect rect = ToQRect(fill.rect);
        if (rect.intersects(cellRect)) painter->fillRect(rect, ToQColor(fill.color));
    }
    for (const PlanLine& line : plan_.lines) {
        int x2 = 0, y2 = 0;
        if (!LastPoint(line, x2, y2)) continue;
        const QRect bounds = QRect(QPoint(line.from.x, line.from.y), QPoint(x2, y2)).normalized();
        if (!bounds.intersects(cellRect)) continue;
        painter->setPen(line.pen == PlanPen::Grid ? penGrid_ : penDot_);
        painter->drawLine(line.from.x, line.from.y, x2, y2);
    }
    for (const PlanText& text : plan_.texts) {
        if (text.column != col || text.text.empty()) continue;
        painter->setFont(plan_.ownFont ? FontOf(plan_.font) : rowFont_);
        painter->setPen(ToQColor(text.color));
        texts_->Draw(*painter, ToQRect(text.rect), ToQtTextFlags(text.format),
                     QString::fromStdWString(text.text));
    }
}

}  // namespace dorvane::vexa::frontend
