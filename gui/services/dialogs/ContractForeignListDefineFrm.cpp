/*
 * Lets the user build a numbered contract list: the left list offers contracts, the right one
 * shows those chosen. The rules object holds both row sets, and the lists read them through two
 * Rows adapters that serve as callback handler and text source. Input goes to the rules first, and
 * ShowRows() then brings row counts and painting up to date. The Close button ends the dialog with
 * the result of the rules' Close(), while Enter ends it without that call.
 */
#include "gui/services/dialogs/ContractForeignListDefineFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using info_kit::Du;

namespace {

constexpr int kTextUserDefined = 5426;
constexpr int kTextAdd = 5428;
constexpr int kTextRemove = 5429;
constexpr int kTextRemoveAll = 5430;
constexpr int kTextClose = 5431;
constexpr int kListStyleKind = 7;

// A list of one text column without a header.
CListCtrlEx* TextList(const UIMetrics& metrics, CListCtrlEx::CallbackHandler* handler,
                      QWidget* parent, int id, const QRect& rect, int narrower) {
    ListCtrlStyle style = MakeListStyle(metrics, kListStyleKind);
    style.headerHeight = 0;
    auto* list = Named(new CListCtrlEx(style, handler, parent), id);
    list->setGeometry(rect);
    // The right list passes 10, which leaves its column that many pixels short of the list's
    // width; the left passes 0 and fills it.
    list->InsertColumn(0, L"", kColumnLeft, rect.width() - narrower);
    list->SetPlainListView(true);
    return list;
}

}  // namespace

ContractForeignListDefineFrm::ContractForeignListDefineFrm(WatchListMarketSource& source,
                                                           ContractListSet& lists, int listNumber,
                                                           const UIMetrics& metrics,
                                                           QWidget* parent)
    : QDialog(parent), rules_(source, lists, listNumber) {
    setFont(info_kit::DialogFont());
    setWindowTitle(Text(kTextUserDefined) + QStringLiteral(" %1").arg(listNumber));
    setFixedSize(Du(0, 0, 337, 298).size());

    auto* group = new QGroupBox(this);
    group->setGeometry(Du(3, 15, 148, 25));
    auto* marketLabel = Named(new QLabel(Text(info_text::kLabelMarket), this), kMarketLabel);
    marketLabel->setGeometry(Du(6, 22, 30, 8));
    market_ = Named(new QComboBox(this), kMarketCombo);
    market_->setGeometry(Du(37, 21, 109, 12));
    showAll_ = Named(new QCheckBox(Text(info_text::kShowAll), this), kShowAll);
    showAll_->setGeometry(Du(104, 5, 50, 10));
    filter_ = Named(new QLineEdit(this), kFilter);
    filter_->setGeometry(Du(2, 42, 148, 14));
    window_kit::MakeUpperCaseEdit(*filter_);
    left_ = TextList(metrics, &leftRows_, this, kLeftList, Du(0, 60, 151, 236), 0);
    left_->SetOwnerData(&leftRows_);
    right_ = TextList(metrics, &rightRows_, this, kRightList, Du(209, 19, 125, 260), 10);
    right_->SetOwnerData(&rightRows_);

    const struct {
        int id, textId;
        QRect rect;
    } buttons[] = {{kAdd, kTextAdd, Du(156, 148, 50, 14)},
                   {kRemove, kTextRemove, Du(156, 169, 50, 14)},
                   {kClose, kTextClose, Du(157, 281, 50, 14)},
                   {kRemoveAll, kTextRemoveAll, Du(229, 282, 102, 14)}};
    for (const auto& b : buttons) {
        auto* button = Named(new QPushButton(Text(b.textId), this), b.id);
        button->setGeometry(b.rect);
        button->setAutoDefault(false);
        // The id is captured by value, because `b` refers to an array that is gone when the
        // constructor returns.
        connect(button, &QPushButton::clicked, this, [this, id = b.id] {
            if (id == kAdd) OnAdd();
            if (id == kRemove) OnRemove();
            if (id == kRemoveAll) {
                rules_.RemoveAll();
                ShowRows();
            }
            if (id == kClose) done(rules_.Close());
        });
    }
    auto* title = Named(new QLabel(Text(kTextUserDefined), this), kTitleLabel);
    title->setGeometry(Du(212, 7, 85, 8));

    // Init() runs before the markets and the selected index are read. The change handler is
    // attached after the combo is filled, so filling it cannot start a Refresh().
    rules_.Init();
    for (const std::wstring& code : rules_.Markets()) market_->addItem(Q(code));
    market_->setCurrentIndex(rules_.SelectedMarket());
    ShowRows();
    OnComboSelChange(*market_, [this] {
        rules_.OnMarketChosen(market_->currentIndex());
        Refresh();
    });
    connect(showAll_, &QCheckBox::clicked, this, [this] { Refresh(); });
}

ContractForeignListDefineFrm::~ContractForeignListDefineFrm() {
    // The Rows adapters are destroyed with this class, before Qt deletes the child lists in the
    // base destructor, so the lists must let go of them here.
    left_->SetOwnerData(nullptr);
    right_->SetOwnerData(nullptr);
}

int ContractForeignListDefineFrm::DoModal() {
    return RunModal(*this) == kIdOk ? kIdOk : kIdCancel;
}

void ContractForeignListDefineFrm::keyPressEvent(QKeyEvent* event) {
    // The dialog has no default button: Enter ends it with OK, writing nothing back.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done(kIdOk);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ContractForeignListDefineFrm::Refresh() {
    // Both inputs are handed over before RefreshContractList(), so that it works with the current
    // check box and filter text. A new market has already been passed on by the combo's handler.
    rules_.SetShowAll(showAll_->isChecked());
    rules_.SetFilter(filter_->text().toStdWString());
    rules_.RefreshContractList();
    ShowRows();
}

void ContractForeignListDefineFrm::ShowRows() {
    // The lists are told only a row count, so it must follow a change to the rules' rows. The
    // repaint is needed as well, since the same count can stand for different contracts.
    left_->SetRowCount(static_cast<int>(rules_.LeftRows().size()));
    right_->SetRowCount(static_cast<int>(rules_.Chosen().size()));
    left_->viewport()->update();
    right_->viewport()->update();
}

std::vector<int> ContractForeignListDefineFrm::SelectedRows(const CListCtrlEx& list) {
    std::vector<int> rows;
    // The search starts before row 0 and ends at a negative answer: with rows 2 and 5 selected it
    // yields 2, then 5, then stops. The numbers are collected up front because adding or removing
    // can shift the rows they refer to.
    for (int row = list.GetNextSelectedRow(-1); row >= 0; row = list.GetNextSelectedRow(row))
        rows.push_back(row);
    return rows;
}

void ContractForeignListDefineFrm::OnAdd() {
    rules_.AddSelected(SelectedRows(*left_));
    // The old row numbers may mean other contracts after the change, so the selection is dropped.
    left_->clearSelection();
    ShowRows();
}

void ContractForeignListDefineFrm::OnRemove() {
    rules_.RemoveSelected(SelectedRows(*right_));
    right_->clearSelection();
    ShowRows();
}

void ContractForeignListDefineFrm::Rows::OnGetDispInfo(int row, int col, std::wstring& text) {
    const auto& rows = left_ ? frm_.rules_.LeftRows() : frm_.rules_.Chosen();
    // A row outside the current set leaves `text` as it came in.
    if (col == 0 && row >= 0 && row < static_cast<int>(rows.size()))
        text = rows[static_cast<std::size_t>(row)];
}

int ContractForeignListDefineFrm::Rows::GetCellTextFormat(int, int, ItemData, int) {
    return text_format::kLeft | text_format::kBottom;
}

// A double-click takes the same path as the Add or Remove button, so it acts on the whole
// selection and not just on the row that was hit.
void ContractForeignListDefineFrm::Rows::OnCellActivated(int row, int, ItemData,
                                                         const std::wstring&) {
    if (row < 0) return;
    if (left_)
        frm_.OnAdd();
    else
        frm_.OnRemove();
}

}  // namespace dorvane::vexa::frontend
