/*
 * Lets the user pick one contract from a local page or, when enabled, a foreign page, each a tab
 * over a list. ContractSearchRules holds the choices, rows and selected row per page; the pages
 * push input into it and pull row texts back when the list asks. After the rules' rows change,
 * RowsChanged must run so that the list's count agrees with them. OK, Enter and a double-click all
 * end in OnOk, which hands the current page's selection to the rules and closes with their result.
 */
#include "gui/services/dialogs/ContractSearchFrm.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <algorithm>

#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using info_kit::Du;

namespace {

// The pages' plain lists: the standard look without a header.
ListCtrlStyle PageListStyle() {
    ListCtrlStyle style = MakeStandardListStyle();
    style.headerHeight = 0;
    return style;
}

// A list as tall as the template asks, but never past the page's bottom edge.
QRect FitToPage(QRect rect, const QWidget& page) {
    rect.setBottom(std::min(rect.bottom(), page.height() - 3));
    return rect;
}

// Height in pixels of the tab strip. Both pages start below it and are shorter by the same amount.
constexpr int kPageTop = 20;

}  // namespace

// The OK button is kept so that a double-click can press it; it belongs to the dialog.
ContractSearchPage::ContractSearchPage(ContractSearchFrm&, ContractSearchRules& rules,
                                       PickerPage page, QPushButton& okButton, QWidget* parent)
    : QWidget(parent), rules_(rules), page_(page), okButton_(okButton) {}

// The list is a child widget and is deleted by the QWidget base only after this part of the page
// is gone, so it must stop asking the page for texts first.
ContractSearchPage::~ContractSearchPage() {
    if (list_) list_->SetOwnerData(nullptr);
}

// Called from the derived constructors after they set their geometry, because FitToPage reads the
// page's height. Creates name_ and list_, which RowsChanged and the selection handlers use without
// a null test.
void ContractSearchPage::MakeList(int listId, int nameId, const QRect& nameRect,
                                  const QRect& listRect) {
    name_ = Named(new QLabel(QStringLiteral("---"), this), nameId);
    name_->setGeometry(nameRect);
    list_ = Named(new CListCtrlEx(PageListStyle(), this, this), listId);
    list_->setGeometry(FitToPage(listRect, *this));
    // One column as wide as the list inside its frame.
    list_->InsertColumn(0, L"", kColumnLeft, list_->width() - 2 * list_->frameWidth());
    list_->SetOwnerData(this);
    // One contract is picked: one row at a time, by mouse or keys alike.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->SetPlainListView(true);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnRowSelectionChanged(); });
    RowsChanged();
}

// The repaint is needed even when the count is unchanged, because the texts are not stored in the
// list.
void ContractSearchPage::RowsChanged() {
    list_->SetRowCount(rules_.rowCount(page_));
    list_->viewport()->update();
    // The name belonged to a row of the old list.
    name_->clear();
}

// With nothing selected a negative row goes to the rules, replacing whatever row they held before.
void ContractSearchPage::TakeSelectedRow() {
    rules_.setSelectedRow(page_, list_->GetNextSelectedRow(-1));
}

// Runs for key and mouse selection alike. A lost selection is passed on as a negative row too,
// while the name label keeps its last text.
void ContractSearchPage::OnRowSelectionChanged() {
    const int row = list_->GetNextSelectedRow(-1);
    rules_.setSelectedRow(page_, row);
    if (row >= 0) name_->setText(Q(rules_.rowDisplayName(page_, row)));
}

// Strips the centre and right flags from the offered format and leaves its other bits alone.
int ContractSearchPage::GetCellTextFormat(int, int, ItemData, int offered) {
    return offered & ~(text_format::kCenter | text_format::kRight);
}

void ContractSearchPage::OnCellSelected(int row, int, ItemData, const std::wstring&) {
    if (row < 0) return;
    rules_.setSelectedRow(page_, row);
    name_->setText(Q(rules_.rowDisplayName(page_, row)));
}

void ContractSearchPage::OnCellActivated(int row, int, ItemData, const std::wstring&) {
    if (row < 0) return;
    // The double-clicked row is the one picked, whatever the list had selected.
    list_->SetRowSelected(row, true);
    rules_.setSelectedRow(page_, row);
    // The click leads to OnOk, which reads the selection back from the list; that is why the row
    // is selected there first and not only set in the rules.
    okButton_.click();
}

void ContractSearchPage::OnGetDispInfo(int row, int, std::wstring& text) {
    text = rules_.rowText(page_, row);
}

ContractSearchLocalPage::ContractSearchLocalPage(ContractSearchFrm& picker,
                                                 ContractSearchRules& rules, QPushButton& okButton,
                                                 QWidget* parent)
    : ContractSearchPage(picker, rules, PickerPage::Local, okButton, parent) {
    // Takes its size from the parent, so the tab frame must have its geometry before a page is
    // built.
    setGeometry(QRect(0, kPageTop, parent->width(), parent->height() - kPageTop));
    auto* outer = new QGroupBox(this);
    outer->setGeometry(Du(3, 0, 158, 86));
    auto* inner = new QGroupBox(this);
    inner->setGeometry(Du(7, 33, 149, 48));
    const std::pair<int, int> labels[] = {{1151, info_text::kLabelCode},
                                          {1152, info_text::kLabelMonth},
                                          {1153, info_text::kLabelYear}};
    const int labelX[] = {6, 62, 114};
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        auto* label = Named(new QLabel(Text(labels[i].second), this), labels[i].first);
        label->setGeometry(Du(labelX[i], 9, 44, 8));
    }
    product_ = Named(new QComboBox(this), kProductCombo);
    product_->setGeometry(Du(8, 20, 46, 12));
    month_ = Named(new QComboBox(this), kMonthCombo);
    month_->setGeometry(Du(62, 20, 44, 12));
    year_ = Named(new QComboBox(this), kYearCombo);
    year_->setGeometry(Du(114, 19, 44, 12));
    // The texts come from the rules, and ReadChoice later hands back bare indexes, so the combos
    // must keep the rules' order and gain no entries of their own.
    for (const std::wstring& text : rules.productTexts()) product_->addItem(Q(text));
    for (const std::wstring& text : rules.monthTexts()) month_->addItem(Q(text));
    for (const std::wstring& text : rules.yearTexts()) year_->addItem(Q(text));
    product_->setCurrentIndex(0);
    month_->setCurrentIndex(rules.initialMonthIndex());
    year_->setCurrentIndex(0);

    auto* futures = Named(new QRadioButton(Text(info_text::kFutures), this), kFuturesRadio);
    futures->setGeometry(Du(13, 55, 66, 10));
    call_ = Named(new QRadioButton(Text(info_text::kCallOptions), this), kCallRadio);
    call_->setGeometry(Du(82, 45, 72, 10));
    put_ = Named(new QRadioButton(Text(info_text::kPutOptions), this), kPutRadio);
    put_->setGeometry(Du(82, 63, 72, 10));
    // The three radios share the page as parent and so exclude one another. Futures needs no
    // member: ReadChoice takes it when neither call nor put is checked.
    futures->setChecked(true);

    MakeList(kList, kNameText, Du(5, 93, 157, 8), Du(1, 105, 159, 250));
}

// The combos and radios are not connected to anything, so a changed choice has no effect on the
// list until OnFilter calls this.
void ContractSearchLocalPage::ReadChoice() {
    const wchar_t type = call_->isChecked() ? L'C' : put_->isChecked() ? L'P' : L'F';
    rules_.setLocalChoice(product_->currentIndex(), month_->currentIndex(), year_->currentIndex(),
                          type);
}

ContractSearchForeignPage::ContractSearchForeignPage(ContractSearchFrm& picker,
                                                     ContractSearchRules& rules,
                                                     QPushButton& okButton, QWidget* parent)
    : ContractSearchPage(picker, rules, PickerPage::Foreign, okButton, parent) {
    setGeometry(QRect(0, kPageTop, parent->width(), parent->height() - kPageTop));
    auto* group = new QGroupBox(this);
    group->setGeometry(Du(3, 2, 153, 40));
    auto* label = Named(new QLabel(Text(info_text::kLabelMarket), this), 1150);
    label->setGeometry(Du(15, 18, 30, 8));
    auto* markets = Named(new QComboBox(this), kMarketCombo);
    markets->setGeometry(Du(45, 16, 107, 12));
    for (const std::wstring& code : rules.markets()) markets->addItem(Q(code));
    if (markets->count() > 0) markets->setCurrentIndex(0);
    // Unlike the local choices, a new market takes effect at once. Connecting after the initial
    // index is set keeps the handler from running before MakeList has created the list.
    OnComboSelChange(*markets, [this, markets] {
        rules_.marketChanged(markets->currentIndex());
        RowsChanged();
    });
    MakeList(kList, kNameText, Du(8, 48, 153, 8), Du(1, 63, 161, 292));
}

// Build order matters: the tab frame gets its size first, then the buttons are made, then the
// pages, which need both the frame's size and the OK button. Without `showForeign` there is one
// tab and one page, and foreign_ is not assigned here.
ContractSearchFrm::ContractSearchFrm(PickerSource& source, bool showForeign, QWidget* parent)
    : QDialog(parent), rules_(source, showForeign) {
    setFont(info_kit::DialogFont());
    setWindowTitle(Text(info_text::kSearchContract));
    setFixedSize(Du(0, 0, 221, 355).size());

    auto* tabControl = Named(new QFrame(this), kTabControl);
    tabControl->setFrameShape(QFrame::StyledPanel);
    tabControl->setGeometry(Du(0, 0, 165, 354));
    tabs_ = new QTabBar(tabControl);
    tabs_->setDrawBase(false);
    tabs_->addTab(Text(info_text::kTabLocal));
    if (showForeign) tabs_->addTab(Text(info_text::kTabForeign));
    tabs_->setGeometry(0, 0, tabControl->width(), kPageTop);

    const std::pair<int, int> buttons[] = {{kShowAllButton, info_text::kShowAll},
                                           {kFilterButton, info_text::kFilter},
                                           {kOkButton, info_text::kOk},
                                           {kCancelButton, info_text::kCancel}};
    // Runs parallel to `buttons`, and made[0] to made[3] below follow the same order, so an added
    // or moved button means changing all of them.
    const int buttonY[] = {28, 54, 110, 137};
    QPushButton* made[4] = {};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        made[i] = Named(new QPushButton(Text(buttons[i].second), this), buttons[i].first);
        made[i]->setGeometry(Du(169, buttonY[i], 50, 14));
        // Keeps a focused button from taking Enter as its own click, since Enter is meant to pick
        // the selected row.
        made[i]->setAutoDefault(false);
    }
    ok_ = made[2];
    connect(made[0], &QPushButton::clicked, this, [this] { OnShowAll(); });
    connect(made[1], &QPushButton::clicked, this, [this] { OnFilter(); });
    connect(made[2], &QPushButton::clicked, this, [this] { OnOk(); });
    connect(made[3], &QPushButton::clicked, this, [this] { done(kIdCancel); });

    local_ = new ContractSearchLocalPage(*this, rules_, *ok_, tabControl);
    // The position in pages_ equals the tab index: local 0, foreign 1. OnTabChanged and OnOk both
    // rely on it.
    pages_.push_back(local_);
    if (showForeign) {
        foreign_ = new ContractSearchForeignPage(*this, rules_, *ok_, tabControl);
        // Both pages cover the same area of the frame, so only one may be visible at a time.
        foreign_->hide();
        pages_.push_back(foreign_);
    }
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });

    // Escape stays in the picker; Enter picks the selected row as OK does.
    new EnterEscapeFilter(
        *this,
        [this] {
            OnOk();
            return true;
        },
        [] { return true; });
    tabs_->setCurrentIndex(0);
    SetTopmost(*this, true);
    // Sends the starting choice down the same path as the Filter button, so the picker need not
    // wait for a click to fill the local list.
    OnFilter();
}

ContractSearchFrm::~ContractSearchFrm() = default;

// Any result other than kIdOk, whichever way the dialog ended, reaches the caller as kIdCancel.
int ContractSearchFrm::DoModal() {
    return RunModal(*this) == kIdOk ? kIdOk : kIdCancel;
}

void ContractSearchFrm::OnTabChanged(int index) {
    rules_.setCurrentPage(index == 1 ? PickerPage::Foreign : PickerPage::Local);
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->setVisible(static_cast<int>(i) == index);
}

// The choice is stored even with the foreign page in front, but the query and the redraw happen
// only on the local page.
void ContractSearchFrm::OnFilter() {
    local_->ReadChoice();
    if (rules_.currentPage() != PickerPage::Local) return;
    rules_.filter();
    local_->RowsChanged();
}

// Has no page test of its own: the local list is re-read whichever tab is in front.
void ContractSearchFrm::OnShowAll() {
    rules_.showAll();
    local_->RowsChanged();
}

void ContractSearchFrm::OnOk() {
    // The row the list shows selected is the choice, however it was selected.
    const std::size_t current = rules_.currentPage() == PickerPage::Foreign ? 1 : 0;
    // The size test covers a picker without the foreign page, where index 1 would lie past the
    // end. The row must be handed over before rules_.ok(), whose return value becomes the dialog's
    // result.
    if (current < pages_.size()) pages_[current]->TakeSelectedRow();
    done(rules_.ok());
}

}  // namespace dorvane::vexa::frontend
