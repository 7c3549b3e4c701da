/*
 * Keeps a row of caption labels lined up with groups of columns in the list below them. Create has
 * to come first, then the columns, then their groups: without the inner list the other calls do
 * nothing or return -1, and a group takes its place from the header's rectangles. When the list
 * lays out its columns again, adapter_ passes the new rectangles to MoveCaptions, which shifts the
 * labels.
 */
#include "gui/controls/SortedListCtrl.h"

#include <QLabel>

#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend {

// The column's index is not needed: a change to one column can shift those after it, so the
// captions are placed anew from the full set.
void CSortedListCtrl::ListCtrlCallbackHandler::OnColumnsLaidOut(int,
                                                                const std::vector<Rect>& columns) {
    control_.MoveCaptions(columns);
}

CSortedListCtrl::CSortedListCtrl(const SortedListStyle& style, DataControlCallBack* callback,
                                 QWidget* parent)
    : QWidget(parent),
      style_(style),
      adapter_(*this, *callback),
      captionFont_(ToQFont(style.fontFace, style.groupFontHeight, style.fontWeight)) {}

// The list holds a pointer to adapter_, so it is deleted here while that member still exists;
// QWidget would delete its children only after the members are gone.
CSortedListCtrl::~CSortedListCtrl() {
    for (QLabel* caption : captions_) delete caption;
    delete list_;
}

void CSortedListCtrl::Create(int extraStyle, int /*extendedStyle*/) {
    if (list_) return;
    list_ = new CListCtrlEx(SortedInnerListStyle(style_), &adapter_, this);
    list_->setFrameShape(QFrame::Box);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->SetSortAscending(true);
    if (extraStyle & kListOwnerData) list_->SetOwnerData(&adapter_);
    // With a height of 300 and a band of 20 the list starts at 20 and is 280 high; a band taller
    // than the control leaves it height 0, not a negative one.
    const int band = std::max(0, style_.groupBandHeight);
    list_->setGeometry(0, band, width(), std::max(0, height() - band));
    list_->CreateInPlaceEditors();
    list_->show();
}

int CSortedListCtrl::InsertColumn(int col, const std::wstring& caption, int format, int width) {
    return list_ ? list_->InsertColumn(col, caption, format, width) : -1;
}

void CSortedListCtrl::AddColumnGroup(int /*index*/, const std::wstring& caption, int first,
                                     int last) {
    if (!list_) return;
    Rect firstRect, lastRect;
    if (first > last || !list_->GetHeader()->GetItemRect(first, firstRect) ||
        !list_->GetHeader()->GetItemRect(last, lastRect))
        return;  // a group must name existing columns
    auto* label = new QLabel(QString::fromStdWString(caption), this);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setFont(captionFont_);
    // The two added ones cancel out in the width: columns from 50 to 170 give a label at 51 that
    // is 120 wide.
    label->setGeometry(firstRect.left + 1, firstRect.top, lastRect.right + 1 - (firstRect.left + 1),
                       std::max(0, style_.groupBandHeight));
    label->show();
    // groups_ and captions_ must grow together, as MoveCaptions pairs them by index.
    groups_.emplace_back(first, last);
    captions_.push_back(label);
}

void CSortedListCtrl::MoveCaptions(const std::vector<Rect>& columns) {
    const int count = static_cast<int>(columns.size());
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const auto [first, last] = groups_[g];
        // A group that reaches outside the reported columns keeps its caption where it was.
        if (first < 0 || last >= count) continue;
        int width = 0;
        for (int c = first; c <= last; ++c)
            width += columns[static_cast<std::size_t>(c)].right -
                     columns[static_cast<std::size_t>(c)].left;
        const Rect& start = columns[static_cast<std::size_t>(first)];
        captions_[g]->setGeometry(start.left + 1, start.top, width,
                                  std::max(0, style_.groupBandHeight));
        captions_[g]->update();
    }
}

void CSortedListCtrl::SetRowCount(int count) {
    if (list_) list_->SetRowCount(count);
}

int CSortedListCtrl::GetSelectedRow() const {
    return list_ ? list_->GetSelectedRow() : -1;
}

}  // namespace dorvane::vexa::frontend
