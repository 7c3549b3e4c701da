/*
 * Builds the four popup dialogs of this folder and joins their controls to the rule classes, the
 * agent and the program's events. A user action reads the widgets, lets the rules decide and calls
 * the agent; answers come back through OnEventMessage, where a tag picks out the window's own, and
 * go through the rules into the list or labels. CreateModeless must run once before anything else,
 * since the other methods look their widgets up by id and use the pointers unchecked in most
 * places. The lists hold no row data: they ask for each cell's text when painting.
 */
#include "gui/alerts/MarginWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWindow>
#include <array>

#include "api/include/IResults.h"
#include "gui/alerts/AlertWidgetKit.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/common/WindowKit.h"
#include "gui/common/WindowServices.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ControlStyles.h"
#include "gui/services/orders/OrderDoneRules.h"
#include "gui/services/orders/OrderFields.h"
#include "gui/services/windowkit/OrderWindowKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"

namespace dorvane::vexa::frontend {

using window_kit::IdName;
using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

// The same 30 seconds as kMarginCallRefreshSeconds, in milliseconds. The timer sets the pace and
// the rules check the time once more, so change the two together.
constexpr int kTimerMilliseconds = 30000;
constexpr int kListStyleMarginCalls = 11;
constexpr int kListStyleHistory = 2;
constexpr int kListStyleMarginTable = 12;
constexpr int kListStyleCalculator = 13;
// A refused remark: the request did not leave.
constexpr int kTextSendFailed = kTextSendMessageFailed;

// A check box whose caption is a label beside it that toggles it on a click.
QCheckBox* NewLabelledBox(QWidget* parent, QHBoxLayout& row, int boxId, int labelId, int textId,
                          std::function<void()> onToggle) {
    auto* box = Named(new QCheckBox(parent), boxId);
    auto* label = Named(new QPushButton(Text(textId), parent), labelId);
    label->setFlat(true);
    // Without this, Qt could make the flat caption the dialog's default button, and Enter would
    // toggle the box.
    label->setAutoDefault(false);
    StyleLabel(*label, 0, L"Arial", 14, 700);
    row.addWidget(box);
    row.addWidget(label);
    QObject::connect(box, &QCheckBox::clicked, parent, [onToggle] { onToggle(); });
    QObject::connect(label, &QPushButton::clicked, parent, [box, onToggle] {
        // Setting the state from code does not emit clicked, so the caption has to run the
        // callback itself. For the same reason a setChecked elsewhere in these windows never
        // starts a box's action.
        box->setChecked(!box->isChecked());
        onToggle();
    });
    return box;
}

std::wstring Trim(const QString& text) {
    return text.trimmed().toStdWString();
}

}  // namespace

// ---- margin-call list

MarginCallListFrm::MarginCallListFrm(ApplicationController& controller, AgentExecutor& executor)
    : QDialog(nullptr, window_kit::kOwnWindowFlags),
      PopupWindowBase<IMarginCallListFrm>(*this, executor),
      controller_(controller),
      executor_(executor) {
    // Only the interval is set here. The timer starts when the Auto Update box is ticked.
    timer_.setInterval(kTimerMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

MarginCallListFrm::~MarginCallListFrm() {
    // The list calls back into this window for its cells, so it goes while the window is still
    // whole. Left to the QDialog base, it would be deleted only after this class's own members are
    // gone. Qt takes a deleted child off its parent, so nothing is deleted twice.
    delete list_;
    list_ = nullptr;
}

// Finds the child by the object name made from its id, at any depth. It gives null for an unknown
// id or before Build has run, and the callers do not test for that.
QCheckBox* MarginCallListFrm::Box(int id) const {
    return findChild<QCheckBox*>(IdName(id));
}
QLineEdit* MarginCallListFrm::Edit(int id) const {
    return findChild<QLineEdit*>(IdName(id));
}
QComboBox* MarginCallListFrm::Combo(int id) const {
    return findChild<QComboBox*>(IdName(id));
}
QLabel* MarginCallListFrm::Label(int id) const {
    return findChild<QLabel*>(IdName(id));
}
QPushButton* MarginCallListFrm::Button(int id) const {
    return findChild<QPushButton*>(IdName(id));
}

void MarginCallListFrm::Build() {
    setWindowTitle(Text(kTextMarginCallTitle));
    setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(this);
    auto* band = Named(new QGroupBox(this), 1609);
    auto* rows = new QVBoxLayout(band);
    auto* first = new QHBoxLayout;
    NewLabelledBox(band, *first, kMclAccountBox, 1567, kTextMarginCallAccount, [this] {
        // Ticking the box asks for a new list only when there is an account to filter by.
        if (Box(kMclAccountBox)->isChecked() && !Combo(kMclAccountCombo)->currentText().isEmpty())
            RequestList();
    });
    auto* account = NewAccountCombo(band, kMclAccountCombo, {});
    account->setMinimumWidth(110);
    first->addWidget(account);
    auto* search = NewButton(band, kMclAccountSearch, 5242);
    search->setFixedWidth(28);
    first->addWidget(search);
    first->addSpacing(12);
    auto* timeCaption = NewLabel(band, 1577, kTextLastUpdateTime);
    StyleLabel(*timeCaption, 0, L"Arial", 14, 700);
    first->addWidget(timeCaption);
    auto* time = NewLabel(band, kMclUpdateTime, 0);
    time->setMinimumWidth(140);
    window_kit::PaintText(*time, 0x0000FF);
    first->addWidget(time);
    first->addWidget(NewButton(band, kMclUpdate, kTextUpdate));
    first->addStretch(1);
    NewLabelledBox(band, *first, kMclTopBox, 1568, kTextTop,
                   [this] { window_kit::SetTopmost(*this, Box(kMclTopBox)->isChecked()); });
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    NewLabelledBox(band, *second, kMclAutoUpdateBox, 1569, kTextAutoUpdate, [this] {
        // The box is the timer's only switch while the window is open; closing the window puts
        // both off.
        if (Box(kMclAutoUpdateBox)->isChecked())
            timer_.start();
        else
            timer_.stop();
    });
    NewLabelledBox(band, *second, kMclExceptFFBox, 1570, kTextExceptFFOption,
                   [this] { RequestList(); });
    NewLabelledBox(band, *second, kMclRatioBox, 1571, kTextEMRatio, [this] {
        // A ratio box ticked over an empty or unreadable ceiling would filter nothing, so no query
        // is spent on it.
        if (Box(kMclRatioBox)->isChecked() &&
            ParseOptionalDouble(Trim(Edit(kMclRatioEdit)->text())))
            RequestList();
    });
    auto* ratio = Named(new QLineEdit(band), kMclRatioEdit);
    ratio->setFixedWidth(70);
    second->addWidget(ratio);
    second->addSpacing(12);
    auto* typeCaption = NewLabel(band, 1579, kTextAcctType);
    StyleLabel(*typeCaption, 0, L"Arial", 14, 700);
    second->addWidget(typeCaption);
    auto* type = Named(new QComboBox(band), kMclTypeCombo);
    // Each entry carries its text id as data. Filters reads that id back and the rules compare
    // with it, so the order of the entries may change without touching the filter.
    for (int id : {kTextTypeAll, kTextTypeLF, kTextTypeFF}) type->addItem(Text(id), id);
    type->setCurrentIndex(0);
    second->addWidget(type);
    second->addStretch(1);
    rows->addLayout(second);
    outer->addWidget(band);

    // The first `this` answers the list's calls for text, header clicks and activated rows; the
    // second is the Qt parent.
    list_ = Named(new CListCtrlEx(MakeListStyle(controller_.getUIMetrics(), kListStyleMarginCalls),
                                  this, this),
                  kMclList);
    outOfDate_ = new window_kit::OutOfDateLine(*list_);
    outer->addWidget(list_, 1);
    for (int col = 0; col < kMarginCallColumns; ++col)
        list_->InsertColumn(col, LoadLocalizedString(kMarginCallCaptions[col]), kColumnCentre,
                            kMarginCallWidths[col]);
    list_->SetOwnerData(this);

    connect(search, &QPushButton::clicked, this, [this] { OnSearchAccount(); });
    connect(Button(kMclUpdate), &QPushButton::clicked, this, [this] { RequestList(); });
    window_kit::OnComboSelChange(*type, [this] {
        if (Combo(kMclTypeCombo)->currentIndex() >= 0) RequestList();
    });
    // textEdited fires for the user's typing only, so the clear inside the handler does not call
    // it again.
    connect(ratio, &QLineEdit::textEdited, this, [ratio](const QString& text) {
        // Only a number stays in the ceiling.
        if (!text.isEmpty() && !ParseOptionalDouble(text.toStdWString())) ratio->clear();
    });
    // The agent holder returned by getAgent is a temporary that lives to the end of the whole
    // call, so the raw pointer taken from it stays valid while SelectComboAccount runs.
    window_kit::OnComboSelChange(*account, [this, account] {
        SelectComboAccount(*account, controller_.getAccountQuickSearchTable(),
                           executor_.getAgent().Get());
    });
    // Enter in the ceiling applies the ratio box's rule; nothing closes the window.
    new window_kit::EnterEscapeFilter(
        *this,
        [this] {
            // Enter counts only with the focus in the ceiling edit, and under the same conditions
            // as ticking the ratio box.
            if (focusWidget() == Edit(kMclRatioEdit) && Box(kMclRatioBox)->isChecked() &&
                ParseOptionalDouble(Trim(Edit(kMclRatioEdit)->text())))
                RequestList();
            return true;
        },
        nullptr);
    resize(1140, 380);
}

// The order matters. The widgets must exist before the account combo is filled, and the
// subscription comes before the first query so that its answer finds the window listening.
void MarginCallListFrm::CreateModeless() {
    Build();
    hide();
    FillAccountCombo(*Combo(kMclAccountCombo), controller_.getAccountQuickSearchTable());
    Subscribe(kEventGatewayState | kEventSettingsChanged | kEventQueryResult |
              kEventOrdersRecovered);
    RequestList();
}

// Takes a fresh copy of the controls on each call, so an answer is filtered by what the user has
// set at that moment. The account and the ceiling are trimmed, so stray blanks do not spoil the
// match.
MarginCallFilters MarginCallListFrm::Filters() const {
    MarginCallFilters filters;
    filters.accountOn = Box(kMclAccountBox)->isChecked();
    filters.account = Trim(Combo(kMclAccountCombo)->currentText());
    filters.ratioOn = Box(kMclRatioBox)->isChecked();
    filters.ratio = Trim(Edit(kMclRatioEdit)->text());
    filters.typeTextId = Combo(kMclTypeCombo)->currentData().toInt();
    return filters;
}

// Does nothing while a query is in flight; the answer under way will use the new filter settings
// anyway. The exception is the foreign-option box, whose state goes into the query itself and is
// therefore read when sending.
void MarginCallListFrm::RequestList() {
    rules_.RequestList(
        [this](bool includeForeignOptions) {
            auto agent = executor_.getAgent();
            // Any code other than 0 counts as a refused query and frees the flight, so a missing
            // agent does not block later requests.
            if (!agent) return api::kErrNotReady;
            return agent->queryMarginCallList(true, true, true, includeForeignOptions,
                                              kMarginCallListTag);
        },
        Box(kMclExceptFFBox)->isChecked());
}

void MarginCallListFrm::ApplyFilters() {
    std::wstring time;
    const bool had = !Label(kMclUpdateTime)->text().isEmpty();
    rules_.ApplyFilters(Filters(), time);
    // When the filters leave no row there is no new time to show, so a time already on the label
    // stays. With at least one row, the label takes the time of the last displayed record.
    if (!rules_.displayed().empty() || !had) Label(kMclUpdateTime)->setText(Q(time));
    ShowRows(true);
}

// Passing false is for changes that keep the number of rows, such as a new sort or a failed query.
// Both ways bring the out-of-date line up to date and repaint the cells.
void MarginCallListFrm::ShowRows(bool resetCount) {
    if (resetCount) {
        list_->SetRowCount(0);
        list_->SetRowCount(static_cast<int>(rules_.displayed().size()));
    }
    outOfDate_->Show(rules_.OutOfDate());
    list_->viewport()->update();
}

void MarginCallListFrm::OnTimer() {
    // The time kept by the rules moves on only when a refresh is due, so ticks that come too early
    // do not push the next one back.
    if (rules_.TimerDue(GetLocalTime())) RequestList();
}

void MarginCallListFrm::OnHeaderClicked(int col) {
    rules_.SortByHeader(col);
    ShowRows(false);
}

void MarginCallListFrm::OnCellActivated(int row, int, ItemData, const std::wstring&) {
    // The row number comes from the list widget and is checked against the displayed rows before
    // use.
    if (row < 0 || static_cast<std::size_t>(row) >= rules_.displayed().size()) return;
    // The rows are held through the general view type, while the details window needs the agent's
    // own record. Only an ApiMarginCallView can give that; a row of another kind is ignored.
    const auto* view = dynamic_cast<const ApiMarginCallView*>(
        rules_.displayed()[static_cast<std::size_t>(row)].get());
    if (view != nullptr) controller_.popups().showWatchDogFrm(false, view->api());
}

void MarginCallListFrm::OnGetDispInfo(int row, int col, std::wstring& text) {
    text = rules_.CellText(row, col);
}

void MarginCallListFrm::OnSearchAccount() {
    SearchDialogs* dialogs = controller_.getSearchDialogs();
    if (dialogs == nullptr) return;
    // The flag holds off closeEvent while the search dialog runs, since this method goes on using
    // the window after the dialog returns.
    pickerOpen_ = true;
    const bool top = Box(kMclTopBox)->isChecked();
    // The window is raised to topmost for the search and put back afterwards, but only if the user
    // has not ticked Top. Otherwise the second call would undo the user's choice.
    if (!top) window_kit::SetTopmost(*this, true);
    std::shared_ptr<const AccountView> chosen;
    const bool picked = dialogs->RunAccountSearch(chosen);
    if (!top) window_kit::SetTopmost(*this, false);
    pickerOpen_ = false;
    // The picked account is only written into the combo; no query is sent from here.
    if (picked && chosen) Combo(kMclAccountCombo)->setEditText(Q(chosen->getId().value_or(L"")));
}

LResult MarginCallListFrm::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_VEXA_QUERY_RESULT: {
            // For this message wParam tells the kind of query and lParam carries the address of
            // its result. The kind must be checked before the cast, because other kinds bring
            // other result types.
            if (wParam != kQueryMarginCallList || lParam == 0) break;
            const auto& result =
                *reinterpret_cast<const GetMarginCallList_WithNetOptValueResult*>(lParam);
            // Another window may have asked the same kind of query. The tag tells its answer
            // apart, and taking it here would end a flight that is still open.
            if (result.getCookie() != kMarginCallListTag) break;
            if (!AnswerSucceeded(result.getSuccess())) {
                // The old rows stay on screen. Only the flight ends and the out-of-date line is
                // shown, which is why the row count is not reset.
                rules_.OnQueryFailed();
                ShowRows(false);
                break;
            }
            MarginCallList rows;
            for (std::uint32_t i = 0; i < result.count(); ++i) {
                qmx::ZqSharedPtrT<api::IMarginCallDetail> record;
                // Entries that fail or come back null are dropped here, so each row stored by the
                // window has a record behind it.
                if (result.item(i, std::addressof(record)) == 0 && record)
                    rows.push_back(std::make_shared<ApiMarginCallView>(record));
            }
            rules_.TakeAnswer(std::move(rows), Filters());
            // TakeAnswer has already filtered the rows but thrown the update time away. This
            // second pass gives the same rows, writes the time to its label and repaints the list.
            ApplyFilters();
            break;
        }
        case WM_VEXA_GATEWAY_STATE:
            // A wParam of 0 is the lost link. An answer to a query sent before it may never come,
            // so the flight is ended here.
            if (wParam == 0) rules_.OnDisconnected();
            break;
        case WM_VEXA_ORDERS_RECOVERED:
            // The books are the server's again: so is the list, and its answer takes the
            // out-of-date line away.
            RequestList();
            break;
        case WM_VEXA_SETTINGS_CHANGED:
            // The combo is refilled only when the accounts changed; other settings do not concern
            // this window.
            if (wParam == kSettingsChangedAccounts)
                FillAccountCombo(*Combo(kMclAccountCombo),
                                 controller_.getAccountQuickSearchTable());
            break;
        default:
            break;
    }
    return 0;
}

void MarginCallListFrm::closeEvent(QCloseEvent* event) {
    // Refuses to close while the account search is open, as OnSearchAccount still has to put the
    // topmost state back and fill the combo.
    if (pickerOpen_) {
        event->ignore();
        return;
    }
    if (timer_.isActive()) {
        timer_.stop();
        // The box must be cleared by hand so that it agrees with the stopped timer. setChecked
        // does not emit clicked, so the box's own callback does not run.
        Box(kMclAutoUpdateBox)->setChecked(false);
    }
    event->accept();
}

// ---- margin-call details

WatchDogFrm::WatchDogFrm(ApplicationController& controller, AgentExecutor& executor)
    : QDialog(nullptr),
      PopupWindowBase<IWatchDogFrm>(*this, executor),
      controller_(controller),
      executor_(executor) {}

WatchDogFrm::~WatchDogFrm() {
    // The list reads its rows from the historyRows_ member. Deleting it in the destructor body
    // comes before the members are destroyed, so it never holds a pointer to rows that are gone.
    delete history_;
    history_ = nullptr;
}

QLabel* WatchDogFrm::Label(int id) const {
    return findChild<QLabel*>(IdName(id));
}
QLineEdit* WatchDogFrm::Edit(int id) const {
    return findChild<QLineEdit*>(IdName(id));
}
QCheckBox* WatchDogFrm::Box(int id) const {
    return findChild<QCheckBox*>(IdName(id));
}
QRadioButton* WatchDogFrm::Radio(int id) const {
    return findChild<QRadioButton*>(IdName(id));
}
CButtonEx* WatchDogFrm::Button(int id) const {
    return findChild<CButtonEx*>(IdName(id));
}

void WatchDogFrm::CreateModeless(QWidget* parent) {
    // Above the main window, not its child: the controller owns the window, and a child would
    // be deleted with the main window while the controller still holds it.
    if (parent != nullptr && parent->window()->windowHandle() != nullptr) {
        // Asking for the id makes Qt create the native window. Before that windowHandle() is null
        // and the next line would have nothing to call.
        winId();
        windowHandle()->setTransientParent(parent->window()->windowHandle());
    }
    setWindowTitle(Text(kTextWatchDogTitle));
    auto* outer = new QVBoxLayout(this);

    auto* details = Named(new QGroupBox(Text(5822), this), 1581);
    auto* dg = new QGridLayout(details);
    // Each entry gives the caption's id, the value label's id and the caption's text id.
    const int captions[][3] = {{1583, kWdAccount, 5823}, {1584, kWdEquity, 5824},
                               {1585, kWdRatio, 5825},   {1586, kWdIM, 5826},
                               {1587, kWdMM, 5827},      {1588, kWdMA, 5828}};
    for (int i = 0; i < 6; ++i) {
        // Two caption and value pairs share a grid row. Entry 3 goes to row 3 / 2 = 1, with its
        // caption in column 2 and its value in column 3.
        dg->addWidget(NewLabel(details, captions[i][0], captions[i][2]), i / 2, (i % 2) * 2);
        auto* value = NewLabel(details, captions[i][1], 0);
        window_kit::PaintText(*value, 0xD48229);
        value->setMinimumWidth(100);
        dg->addWidget(value, i / 2, (i % 2) * 2 + 1);
    }
    outer->addWidget(details);

    auto* sms = Named(new QGroupBox(Text(5847), this), 1582);
    auto* sg = new QGridLayout(sms);
    sg->addWidget(NewLabel(sms, 1595, 5830), 0, 0);
    sg->addWidget(NewLabel(sms, kWdRefMobile, 0), 0, 1);
    sg->addWidget(NewLabel(sms, 1596, 5848), 1, 0);
    sg->addWidget(Named(new QLineEdit(sms), kWdMobileEdit), 1, 1);
    auto* smsButton = Named(new CButtonEx(sms), kWdSmsButton);
    smsButton->setText(Text(5831));
    smsButton->SetColorAndFont(0xFA9923, L"Arial", 24, 400);
    smsButton->setMinimumHeight(32);
    sg->addWidget(smsButton, 1, 2);
    outer->addWidget(sms);

    auto* form = new QGridLayout;
    const auto bold = [](QLabel* label) {
        StyleLabel(*label, 0, L"Arial", 20, 700);
        return label;
    };
    form->addWidget(bold(NewLabel(this, 1597, 5832)), 0, 0);
    form->addWidget(Named(new QCheckBox(Text(5833), this), kWdOptionBox), 0, 1);
    form->addWidget(bold(NewLabel(this, 1598, 5829)), 1, 0);
    form->addWidget(Named(new QCheckBox(Text(5833), this), kWdEveryDayBox), 1, 1);
    auto* nameCaption = NewLabel(this, 1599, 5834);
    StyleLabel(*nameCaption, 0x0000FF, L"Arial", 16, 700);
    form->addWidget(nameCaption, 2, 0);
    auto* name = NewLabel(this, kWdClientName, 0);
    StyleLabel(*name, 0x0000FF, L"Arial", 16, 700);
    form->addWidget(name, 2, 1, 1, 3);
    form->addWidget(bold(NewLabel(this, 1600, 5835)), 3, 0);
    auto* methods = new QHBoxLayout;
    methods->addWidget(Named(new QRadioButton(Text(kTextMethodPhone), this), kWdPhone));
    methods->addWidget(Named(new QRadioButton(Text(kTextMethodSms), this), kWdSms));
    methods->addWidget(Named(new QRadioButton(Text(kTextMethodHandled), this), kWdHandled));
    form->addLayout(methods, 3, 1, 1, 3);
    form->addWidget(bold(NewLabel(this, 1601, 5843)), 4, 0);
    form->addWidget(Named(new QLineEdit(this), kWdRemarkEdit), 4, 1, 1, 3);
    form->addWidget(bold(NewLabel(this, 1602, 5825)), 5, 0);
    form->addWidget(Named(new QLineEdit(this), kWdRatioEdit), 5, 1);
    auto* save = Named(new CButtonEx(this), kWdSaveButton);
    save->setText(Text(5839));
    save->SetColorAndFont(0xFFC0FF, L"Arial", 24, 400);
    save->setMinimumHeight(32);
    form->addWidget(save, 5, 3);
    outer->addLayout(form);

    history_ = Named(new CListCtrlEx(MakeListStyle(controller_.getUIMetrics(), kListStyleHistory),
                                     &historyRows_, this),
                     kWdHistory);
    history_->setEnabled(false);
    history_->setMinimumHeight(120);
    outer->addWidget(history_, 1);
    resize(560, 620);
    // The list may not have been laid out yet, and its width then says nothing useful. At 100
    // pixels or less, 520 is taken instead, which gives five columns of 104.
    const int width = history_->width() > 100 ? history_->width() : 520;
    for (int i = 0; i < 5; ++i)
        history_->InsertColumn(i, LoadLocalizedString(std::array{5817, 5812, 5840, 5841, 5842}[i]),
                               kColumnCentre, width / 5);

    connect(smsButton, &QPushButton::clicked, this, [this] { OnSms(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    new window_kit::EnterEscapeFilter(*this, nullptr, nullptr);
}

// Shows a record, or a newer one of the same account, in the open window. It returns false and
// changes nothing for a null record or for another account, so a caller can tell that this window
// is taken.
bool WatchDogFrm::SetMarginCall(bool, const qmx::ZqSharedPtrT<api::IMarginCallDetail>& record) {
    if (!record) return false;
    auto offered = std::make_shared<ApiMarginCallView>(record);
    if (!WatchDogAccepts(record_.get(), *offered)) return false;
    // Remembered before record_ is replaced. The contact method and the mobile number are preset
    // for the first record only, so a later update does not overwrite what the user has typed or
    // picked. The figures and the two boxes follow each record.
    const bool first = !record_;
    if (first) Radio(kWdPhone)->setChecked(true);
    record_ = offered;
    const WatchDogFigures figures = MakeWatchDogFigures(*record_);
    Label(kWdAccount)->setText(Q(figures.account));
    Label(kWdEquity)->setText(Q(figures.equity));
    Label(kWdRatio)->setText(Q(figures.ratio));
    Label(kWdIM)->setText(Q(figures.initialMargin));
    Label(kWdMM)->setText(Q(figures.maintenanceMargin));
    Label(kWdMA)->setText(Q(figures.marginExcess));
    Box(kWdOptionBox)->setChecked(figures.optionPosition);
    Box(kWdEveryDayBox)->setChecked(figures.showEveryDay);
    // Both labels are emptied before the lookup. If the agent is missing or does not know the
    // account, they stay blank and do not show older details.
    Label(kWdClientName)->clear();
    Label(kWdRefMobile)->clear();
    auto agent = executor_.getAgent();
    qmx::ZqSharedPtrT<api::IAccount> account;
    if (agent && agent->getAccount(figures.account.c_str(), std::addressof(account)) == 0 &&
        account) {
        const std::wstring telephone = TextOrEmpty(account->getTelephone());
        Label(kWdClientName)->setText(Q(TextOrEmpty(account->getAccountName())));
        Label(kWdRefMobile)->setText(Q(telephone));
        if (first) Edit(kWdMobileEdit)->setText(Q(telephone));
    }
    return true;
}

void WatchDogFrm::OnSms() {
    if (!record_) return;
    // The typed number wins over the account's reference number. With neither, the focus goes to
    // the edit and nothing is sent.
    const std::wstring number =
        WatchDogSmsNumber(Trim(Edit(kWdMobileEdit)->text()), Trim(Label(kWdRefMobile)->text()));
    if (number.empty()) {
        Edit(kWdMobileEdit)->setFocus();
        return;
    }
    // Only a telephone number goes to the SMS service.
    if (!IsSendableSmsNumber(number)) {
        ShowInfoDialog(LoadLocalizedString(kTextSendFailed));
        Edit(kWdMobileEdit)->setFocus();
        return;
    }
    auto agent = executor_.getAgent();
    if (!agent) return;
    const std::wstring account = record_->getAccountId().value_or(L"");
    // The margin excess is sent as the label shows it, so the message carries the same two-decimal
    // figure the user sees.
    agent->sendMarginCallSMS(number.c_str(), account.c_str(),
                             Label(kWdMA)->text().toStdWString().c_str());
}

void WatchDogFrm::OnSave() {
    if (!record_) return;
    // Stays -1 with no radio ticked, which CheckWatchDogSave turns into an empty method text. The
    // numbers 0, 1 and 2 must match the cases there.
    int method = -1;
    if (Radio(kWdPhone)->isChecked())
        method = 0;
    else if (Radio(kWdSms)->isChecked())
        method = 1;
    else if (Radio(kWdHandled)->isChecked())
        method = 2;
    const std::wstring remark = Edit(kWdRemarkEdit)->text().toStdWString();
    // The ratio text is trimmed before it is checked, while the remark is checked and sent exactly
    // as typed.
    const WatchDogSave save = CheckWatchDogSave(Trim(Edit(kWdRatioEdit)->text()), remark, method);
    if (save.refusalTextId != 0) {
        ShowInfoDialog(LoadLocalizedString(save.refusalTextId));
        return;
    }
    auto agent = executor_.getAgent();
    const std::wstring account = record_->getAccountId().value_or(L"");
    // The agent is tested first, and the `||` stops there when it is null. A missing agent and a
    // refused request therefore end in the same message with the window still open.
    if (!agent ||
        agent->inputMarginCallRemark(account.c_str(), Box(kWdOptionBox)->isChecked(),
                                     Box(kWdEveryDayBox)->isChecked(), save.method.c_str(),
                                     remark.c_str(), save.ratio) != 0) {
        // Nothing left: the typed remark stays for another try.
        ShowInfoDialog(LoadLocalizedString(kTextSendFailed));
        return;
    }
    // Queued for sending; the server's answer does not come back here.
    ShowMessage(LoadLocalizedString(kTextSaveSuccessfully));
    // Closes only after the request was accepted. The close event then tells the controller.
    close();
}

void WatchDogFrm::closeEvent(QCloseEvent* event) {
    event->accept();
    // A window can receive more than one close event. The flag lets the first one alone notify the
    // controller.
    if (ended_) return;
    ended_ = true;
    // The controller drops and destroys the window later, never inside this handler.
    executor_.notifyMainWatchDogClosed(GetSafeHwnd());
}

// ---- margin table

MarginTableFrm::MarginTableFrm(ApplicationController& controller, AgentExecutor& executor)
    : QDialog(nullptr, window_kit::kOwnWindowFlags),
      PopupWindowBase<IMarginTableFrm>(*this, executor),
      controller_(controller),
      executor_(executor) {}

MarginTableFrm::~MarginTableFrm() {
    // Deleted here because the list takes its cells from this window and must not outlive rows_.
    delete list_;
    list_ = nullptr;
}

QComboBox* MarginTableFrm::Combo(int id) const {
    return findChild<QComboBox*>(IdName(id));
}
QLineEdit* MarginTableFrm::Edit(int id) const {
    return findChild<QLineEdit*>(IdName(id));
}
QLabel* MarginTableFrm::Label(int id) const {
    return findChild<QLabel*>(IdName(id));
}
QCheckBox* MarginTableFrm::Box(int id) const {
    return findChild<QCheckBox*>(IdName(id));
}
QRadioButton* MarginTableFrm::Radio(int id) const {
    return findChild<QRadioButton*>(IdName(id));
}

// Builds the widgets, fills the filters and lists this month's futures before it connects the
// filter signals. Setting the starting values therefore does not set off a contract query for each
// combo. The window stays hidden until someone shows it.
void MarginTableFrm::CreateModeless() {
    setWindowTitle(Text(kTextMarginTableTitle));
    auto* outer = new QVBoxLayout(this);
    auto* filter = new QGroupBox(this);
    auto* fg = new QGridLayout(filter);
    fg->addWidget(NewLabel(filter, 1151, 5214), 0, 0);
    fg->addWidget(NewLabel(filter, 1152, 5215), 0, 1);
    fg->addWidget(NewLabel(filter, 1153, 5216), 0, 2);
    auto* code = Named(new QComboBox(filter), kMtCodeCombo);
    auto* month = Named(new QComboBox(filter), kMtMonthCombo);
    auto* year = Named(new QComboBox(filter), kMtYearCombo);
    fg->addWidget(code, 1, 0);
    fg->addWidget(month, 1, 1);
    fg->addWidget(year, 1, 2);
    fg->addWidget(Named(new QRadioButton(Text(5236), filter), kMtFutures), 1, 3);
    fg->addWidget(Named(new QRadioButton(Text(5237), filter), kMtCalls), 0, 4);
    fg->addWidget(Named(new QRadioButton(Text(5238), filter), kMtPuts), 1, 4);
    fg->addWidget(Named(new QCheckBox(Text(5217), filter), kMtShowAll), 1, 5);
    auto* name = NewLabel(filter, kMtName, 0);
    StyleLabel(*name, 0, L"Arial", 16, 700);
    fg->addWidget(name, 2, 0, 1, 6);
    outer->addWidget(filter);

    list_ = Named(new CListCtrlEx(MakeListStyle(controller_.getUIMetrics(), kListStyleMarginTable),
                                  this, this),
                  kMtList);
    list_->setMinimumHeight(260);
    outer->addWidget(list_, 1);

    auto* bottom = new QGridLayout;
    bottom->addWidget(NewLabel(this, 1475, 5752), 0, 0);
    auto* contract = Named(new QLineEdit(this), kMtContractEdit);
    bottom->addWidget(contract, 0, 1);
    bottom->addWidget(NewLabel(this, 1476, 5753), 0, 2);
    auto* margin = Named(new QLineEdit(this), kMtMarginEdit);
    bottom->addWidget(margin, 0, 3);
    bottom->addWidget(NewLabel(this, 1477, 5754), 0, 4);
    auto* quantity = Named(new QLineEdit(this), kMtQuantityEdit);
    window_kit::MakeDigitsOnlyEdit(*quantity);
    bottom->addWidget(quantity, 0, 5);
    auto* spin = Named(new window_kit::UpDownControl(this), kMtQuantitySpin);
    bottom->addWidget(spin, 0, 6);
    bottom->addWidget(NewLabel(this, 1478, 5755), 1, 0);
    auto* total = Named(new QLineEdit(this), kMtTotalEdit);
    bottom->addWidget(total, 1, 1);
    // These three only display results. The quantity is the one figure the user types in this
    // window.
    for (QLineEdit* edit : {contract, margin, total}) {
        edit->setReadOnly(true);
        StyleLabel(*edit, edit == total ? 0x7B : 0, L"Arial", 15, 700);
    }
    outer->addLayout(bottom);

    // The filter's values.
    for (const std::wstring& product : MarginTableProducts()) code->addItem(Q(product), Q(product));
    // The entry's empty data is what RefreshContractList reads as the product, so the word "Stock"
    // itself never reaches the agent.
    code->addItem(Text(kTextStockProducts), QString());
    code->setCurrentIndex(0);
    // The captions are twelve text ids in a row and the data is the month number from 1 to 12. For
    // March m is 2, so the caption is 5225 and the data 3.
    for (int m = 0; m < 12; ++m) month->addItem(Text(kTextFirstMonth + m), m + 1);
    const SYSTEMTIME now = GetLocalTime();
    // wMonth counts from 1 and the combo's index from 0.
    month->setCurrentIndex(now.wMonth - 1);
    year->addItem(QString::number(now.wYear));
    year->addItem(QString::number(now.wYear + 1));
    year->setCurrentIndex(0);
    Radio(kMtFutures)->setChecked(true);

    resize(820, 520);
    const int width = 780;
    // With a width of 780 the code column gets 195 pixels and the other three 189 each.
    list_->InsertColumn(0, LoadLocalizedString(5756), kColumnCentre, width / 4);
    for (int col = 1; col < 4; ++col)
        list_->InsertColumn(col, LoadLocalizedString(5756 + col), kColumnCentre, width / 4 - 6);
    list_->SetOwnerData(this);

    // No agent at this point just leaves the table empty; a change of filter asks again.
    if (auto agent = executor_.getAgent())
        rows_ = InitialMarginTableRows(*agent, now.wYear, now.wMonth);
    ShowRows();

    for (QComboBox* combo : {code, month, year})
        window_kit::OnComboSelChange(*combo, [this, combo] {
            if (combo->currentIndex() >= 0) RefreshContractList(false);
        });
    for (int id : {kMtFutures, kMtCalls, kMtPuts})
        connect(Radio(id), &QRadioButton::clicked, this, [this] { RefreshContractList(false); });
    // The one control that passes its own state on. Ticked it lists everything, and unticked it
    // goes back to the combos and radios.
    connect(Box(kMtShowAll), &QCheckBox::clicked, this,
            [this](bool checked) { RefreshContractList(checked); });
    // Writing the corrected text may bring the handler back, but it ends there: "1" and "100" are
    // both accepted as they stand, so no second correction follows.
    window_kit::OnEditChange(*quantity, [this, quantity] {
        if (auto normal = NormalizeTableQuantity(quantity->text().toStdWString()))
            quantity->setText(Q(*normal));
        UpdateTotalMargin();
    });
    // Shared by the arrows and the mouse wheel. Steps stay between 0 and 100, the same upper limit
    // as for typed text, and the total is worked out again after each one.
    const auto step = [this, quantity](bool up) {
        window_kit::LineEditField field(*quantity);
        StepIntEditClamped(field, 0, kMaxTableQuantity, up);
        UpdateTotalMargin();
    };
    spin->onDelta = [step](int delta) { step(window_kit::IsUpDelta(delta)); };
    // The wheel setting is read through a function, not copied, so a change in the user's settings
    // holds without opening the window again.
    StepOnWheel(
        *quantity, [this] { return controller_.getUserSettings().getMouseWheel(); }, step);
    quantity->setText(QStringLiteral("1"));
    // Enter in the Total Margin edit works the total out again; no key closes the window.
    new window_kit::EnterEscapeFilter(
        *this,
        [this, total] {
            if (focusWidget() == total) UpdateTotalMargin();
            return true;
        },
        nullptr);
    hide();
}

void MarginTableFrm::ShowRows() {
    list_->SetRowCount(static_cast<int>(rows_.size()));
    list_->viewport()->update();
}

void MarginTableFrm::RefreshContractList(bool showAll) {
    // The selection goes together with the fields that describe it. A selection left behind would
    // let a later quantity change write a total for a contract no longer listed. The quantity
    // itself is kept.
    selected_ = {};
    Label(kMtName)->clear();
    for (int id : {kMtContractEdit, kMtMarginEdit, kMtTotalEdit}) Edit(id)->clear();
    // Emptied before the agent is asked for, so without one the table shows no rows and not those
    // of the former filter.
    rows_.clear();
    auto agent = executor_.getAgent();
    if (agent && showAll) {
        // Show All leaves the combos and radios aside and passes zeros for year and month.
        rows_ = QueryLocalContracts(*agent, 0, 0, L'U', L"");
    } else if (agent) {
        // Using any other filter takes the Show All tick away. As setChecked emits no clicked
        // signal, this does not call the method again.
        Box(kMtShowAll)->setChecked(false);
        const std::wstring product = Combo(kMtCodeCombo)->currentData().toString().toStdWString();
        const int month = Combo(kMtMonthCombo)->currentData().toInt();
        // The year combo has no item data, so the number is read from its text.
        const int year =
            ParseOptionalInt(Combo(kMtYearCombo)->currentText().toStdWString()).value_or(0);
        rows_ = QueryLocalContracts(
            *agent, year, month,
            MarginTableType(Radio(kMtCalls)->isChecked(), Radio(kMtPuts)->isChecked()), product);
    }
    ShowRows();
}

void MarginTableFrm::OnGetDispInfo(int row, int col, std::wstring& text) {
    // A row outside the current rows leaves the text untouched.
    if (row >= 0 && static_cast<std::size_t>(row) < rows_.size())
        text = MarginTableCellText(*rows_[static_cast<std::size_t>(row)], col);
}

// Selects the contract for the fields below the table. The quantity starts at 1 again, so the
// total first shown equals the margin of one contract.
void MarginTableFrm::ClickRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
    // The shared pointer keeps the contract alive independently of the table's rows.
    selected_ = rows_[static_cast<std::size_t>(row)];
    Label(kMtName)->setText(Q(BuildContractDisplayName(ApiContractView(selected_))));
    Edit(kMtContractEdit)->setText(Q(MarginTableCellText(*selected_, 0)));
    Edit(kMtMarginEdit)->setText(Q(MarginTableCellText(*selected_, 3)));
    Edit(kMtQuantityEdit)->setText(QStringLiteral("1"));
    UpdateTotalMargin();
}

// Passes the code to the main window. The fields at the bottom are left to ClickRow.
void MarginTableFrm::ActivateRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
    selected_ = rows_[static_cast<std::size_t>(row)];
    executor_.notifyMainContractSelected(MarginTableCellText(*selected_, 0));
}

void MarginTableFrm::UpdateTotalMargin() {
    // Quantity changes also arrive before any row is picked, the first when CreateModeless sets
    // the "1". There is no margin to multiply then.
    if (!selected_) return;
    // With no number in the quantity edit the total is not rewritten.
    if (auto total = TotalMarginText(*selected_, Edit(kMtQuantityEdit)->text().toStdWString()))
        Edit(kMtTotalEdit)->setText(Q(*total));
}

void MarginTableFrm::MoveToSavedPosition(const SavedWindowRecord& record) {
    // Only the saved corner is used; the size stays the one set on creation.
    MoveWindow(record.rect.left, record.rect.top);
}

void MarginTableFrm::closeEvent(QCloseEvent* event) {
    // Closing is recorded in a flag. The window object is not destroyed here.
    closed_ = true;
    event->accept();
}

// ---- margin calculator

MarginCalculatorFrm::MarginCalculatorFrm(ApplicationController& controller, AgentExecutor& executor)
    : QDialog(nullptr, window_kit::kOwnWindowFlags),
      PopupWindowBase<IMarginCalculatorFrm>(*this, executor),
      controller_(controller),
      executor_(executor) {}

MarginCalculatorFrm::~MarginCalculatorFrm() {
    // The list draws its cells from rules_, so it has to go before that member does.
    delete list_;
    list_ = nullptr;
}

QComboBox* MarginCalculatorFrm::Combo(int id) const {
    return findChild<QComboBox*>(IdName(id));
}
QLineEdit* MarginCalculatorFrm::Edit(int id) const {
    return findChild<QLineEdit*>(IdName(id));
}
QLabel* MarginCalculatorFrm::Label(int id) const {
    return findChild<QLabel*>(IdName(id));
}
QPushButton* MarginCalculatorFrm::Button(int id) const {
    return findChild<QPushButton*>(IdName(id));
}

// Builds the widgets, presets the account and the quantity, connects the actions and subscribes to
// the events. No query is sent from here: the first comes from Import or Calculate.
void MarginCalculatorFrm::CreateModeless() {
    setWindowTitle(Text(kTextMarginCalculatorTitle));
    auto* outer = new QVBoxLayout(this);
    list_ = Named(new CListCtrlEx(MakeListStyle(controller_.getUIMetrics(), kListStyleCalculator),
                                  this, this),
                  kMcList);
    list_->setMinimumHeight(220);
    outer->addWidget(list_, 1);

    auto* import = Named(new QGroupBox(Text(5761), this), 1485);
    auto* ig = new QHBoxLayout(import);
    ig->addWidget(NewLabel(import, 1486, 5385));
    auto* account = NewAccountCombo(import, kMcAccountCombo, {.sorted = true, .upperCase = true});
    account->setMinimumWidth(110);
    ig->addWidget(account, 1);
    auto* accountSearch = NewButton(import, kMcAccountSearch, 5242);
    accountSearch->setFixedWidth(28);
    ig->addWidget(accountSearch);
    ig->addWidget(NewButton(import, kMcImport, 5766));
    outer->addWidget(import);

    auto* entry = Named(new QGroupBox(Text(5762), this), 1487);
    auto* eg = new QGridLayout(entry);
    eg->addWidget(NewLabel(entry, 1488, 5135), 0, 0);
    eg->addWidget(NewUpperCaseEdit(entry, kMcContractEdit), 0, 1);
    auto* contractSearch = NewButton(entry, kMcContractSearch, 5242);
    contractSearch->setFixedWidth(28);
    eg->addWidget(contractSearch, 0, 2);
    eg->addWidget(NewLabel(entry, 1489, 5763), 1, 0);
    auto* side = Named(new QComboBox(entry), kMcSideCombo);
    // The order counts: AddOrReduce takes index 0 as the buy side and any other as the sell side.
    side->addItem(Text(5379));
    side->addItem(Text(5380));
    side->setCurrentIndex(0);
    eg->addWidget(side, 1, 1);
    eg->addWidget(NewButton(entry, kMcAdd, 5767), 1, 3);
    eg->addWidget(NewLabel(entry, 1490, 5383), 2, 0);
    auto* quantity = Named(new QLineEdit(entry), kMcQuantityEdit);
    window_kit::MakeDigitsOnlyEdit(*quantity);
    eg->addWidget(quantity, 2, 1);
    auto* spin = Named(new window_kit::UpDownControl(entry), kMcQuantitySpin);
    eg->addWidget(spin, 2, 2);
    eg->addWidget(NewButton(entry, kMcReduce, 5768), 2, 3);
    outer->addWidget(entry);

    auto* actions = new QHBoxLayout;
    auto* calculate = Named(new CButtonEx(this), kMcCalculate);
    calculate->setText(Text(5769));
    calculate->SetColorAndFont(0xC0FFFF, L"Arial", 16, 700);
    calculate->setMinimumSize(110, 30);
    actions->addWidget(calculate);
    actions->addStretch(1);
    auto* reset = NewButton(this, kMcReset, 5770);
    reset->setMinimumHeight(30);
    actions->addWidget(reset);
    outer->addLayout(actions);
    auto* resultRow = new QHBoxLayout;
    auto* caption = NewLabel(this, 1491, 5764);
    StyleLabel(*caption, 0xFF0000, L"Arial", 21, 700);
    resultRow->addWidget(caption);
    auto* result = NewLabel(this, kMcResult, 0);
    StyleLabel(*result, 0x0000FF, L"Arial", 21, 700);
    resultRow->addWidget(result, 1);
    outer->addLayout(resultRow);

    resize(440, 640);
    const int width = 400;
    list_->InsertColumn(0, LoadLocalizedString(5135), kColumnCentre, width / 4 + 20);
    const int captions[] = {5261, 5262, 5263};
    // With a width of 400 the code column gets 120 pixels and these three 95 each, and col - 1
    // picks the caption because the code column has its own.
    for (int col = 1; col < 4; ++col)
        list_->InsertColumn(col, LoadLocalizedString(captions[col - 1]), kColumnCentre,
                            width / 4 - 5);
    list_->SetOwnerData(this);

    std::wstring current;
    ExecutorAgentSource source(executor_);
    GetCurrentAccount(current, source);
    // The current account is only a proposal in the edit; nothing is imported until the user
    // presses Import.
    account->setEditText(Q(current));

    connect(accountSearch, &QPushButton::clicked, this, [this] { SearchAccount(); });
    connect(contractSearch, &QPushButton::clicked, this, [this] { SearchContract(); });
    connect(Button(kMcImport), &QPushButton::clicked, this, [this] { OnImport(); });
    connect(Button(kMcAdd), &QPushButton::clicked, this, [this] { AddOrReduce(true); });
    connect(Button(kMcReduce), &QPushButton::clicked, this, [this] { AddOrReduce(false); });
    connect(calculate, &QPushButton::clicked, this, [this] { OnCalculate(); });
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    window_kit::OnEditChange(*quantity, [quantity] {
        // Corrects text that is no number or is negative. There is no upper limit here, so a typed
        // quantity may go beyond the 100 at which the arrows and the wheel stop.
        if (auto normal = NormalizeCalculatorQuantity(quantity->text().toStdWString()))
            quantity->setText(Q(*normal));
    });
    quantity->setText(QStringLiteral("1"));
    spin->onDelta = [quantity](int delta) {
        window_kit::LineEditField field(*quantity);
        StepIntEditClamped(field, 0, 100, window_kit::IsUpDelta(delta));
    };
    StepOnWheel(
        *quantity, [this] { return controller_.getUserSettings().getMouseWheel(); },
        [quantity](bool up) {
            window_kit::LineEditField field(*quantity);
            StepIntEditClamped(field, 0, 100, up);
        });
    new window_kit::EnterEscapeFilter(
        *this,
        [this, account] {
            // In an editable combo the focus sits in the inner line edit, so the combo's children
            // are tested as well as the combo itself.
            if (account->isAncestorOf(focusWidget()) || focusWidget() == account)
                SelectComboAccount(*account, controller_.getAccountQuickSearchTable(),
                                   executor_.getAgent().Get());
            return true;
        },
        nullptr);
    // Import and Calculate are answered by different events: the positions come as a position
    // update and the margin as a query result.
    Subscribe(kEventPositionUpdate | kEventSettingsChanged | kEventQueryResult);
    hide();
}

// Clears the lines, the imported accounts and the result together, so no margin remains on show
// for positions that are gone. What the user typed in the edits stays.
void MarginCalculatorFrm::Reset() {
    rules_.Reset();
    if (list_ != nullptr) list_->SetRowCount(0);
    if (QLabel* result = Label(kMcResult)) result->clear();
}

void MarginCalculatorFrm::Refuse(int textId) {
    ShowInfoDialog(LoadLocalizedString(textId));
    // The message takes the front, so the calculator is brought back once it has been dismissed.
    BringWindowToTop();
}

void MarginCalculatorFrm::AddOrReduce(bool add) {
    auto agent = executor_.getAgent();
    if (!agent) return;
    std::wstring code;
    int quantity = 0;
    // After this check the code is trimmed and known to the agent and the quantity is above 0, so
    // the sign below depends on the button alone: 3 goes in as 3 for Add and as -3 for Reduce.
    const int refusal =
        rules_.CheckLineInput(*agent, Edit(kMcContractEdit)->text().toStdWString(),
                              Edit(kMcQuantityEdit)->text().toStdWString(), code, quantity);
    if (refusal != 0) {
        Refuse(refusal);
        return;
    }
    int row = -1;
    // A reduction that goes below zero, or names a code not in the list, ends here without a
    // message and the list keeps its look.
    if (!rules_.ApplyLineChange(code, Combo(kMcSideCombo)->currentIndex() == 0,
                                add ? quantity : -quantity, row))
        return;
    // A row of -1 means a line was added at the end, so the list has to grow. Otherwise a single
    // row changed and only that one is redrawn.
    if (row < 0)
        list_->SetRowCount(static_cast<int>(rules_.lines().size()));
    else
        list_->RedrawItems(row, row);
}

void MarginCalculatorFrm::OnImport() {
    auto agent = executor_.getAgent();
    if (!agent) return;
    std::wstring account;
    const int refusal = MarginCalculatorRules::CheckImportAccount(
        *agent, Combo(kMcAccountCombo)->currentText().toStdWString(), account);
    if (refusal != 0) {
        Refuse(refusal);
        return;
    }
    // MergePosition adds to what is there, so a second import of the same account would double it:
    // 5 long would become 10. The mark lasts until Reset.
    if (rules_.MarkImported(account))
        agent->queryAssets(account.c_str(), true, false, true, false, kMarginCalculatorTag);
}

void MarginCalculatorFrm::OnCalculate() {
    // With no lines nothing is sent. Otherwise the result label changes only when the answer
    // arrives.
    if (auto agent = executor_.getAgent()) rules_.Calculate(*agent);
}

void MarginCalculatorFrm::OnCellSelected(int row, int, ItemData, const std::wstring&) {
    // Puts the line's code into the contract edit, ready for Add or Reduce.
    if (row >= 0 && static_cast<std::size_t>(row) < rules_.lines().size())
        Edit(kMcContractEdit)->setText(Q(rules_.lines()[static_cast<std::size_t>(row)]->code));
}

LResult MarginCalculatorFrm::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_VEXA_POSITION_UPDATE: {
            // The positions come in wParam.
            if (wParam == 0) break;
            const auto& result = *reinterpret_cast<const PositionQueryResult*>(wParam);
            // Other windows' position queries raise the same event, and only those with the
            // calculator's tag belong in its lines. An empty answer changes nothing.
            if (result.getCookie() != kMarginCalculatorTag || result.count() == 0) break;
            for (std::uint32_t i = 0; i < result.count(); ++i) {
                qmx::ZqSharedPtrT<api::IPosition> position;
                if (result.item(i, std::addressof(position)) != 0 || !position) continue;
                const auto longQ = position->getLongQuantity();
                const auto shortQ = position->getShortQuantity();
                // A side the position does not state counts as 0. The code joins an existing line,
                // so several accounts holding the same contract end in one row with their sums.
                rules_.MergePosition(TextOrEmpty(position->getContractCode()),
                                     longQ.HasValue() ? longQ.value : 0,
                                     shortQ.HasValue() ? shortQ.value : 0);
            }
            // Merging may have added lines as well as changed some, so the count is set and the
            // whole view repainted.
            list_->SetRowCount(static_cast<int>(rules_.lines().size()));
            list_->viewport()->update();
            break;
        }
        case WM_VEXA_QUERY_RESULT: {
            // The kind is compared before the cast, as the address in lParam points to a different
            // type for each kind of query.
            if (wParam != kQueryPositionEval || lParam == 0) break;
            const auto& result = *reinterpret_cast<const PositionEvalResult*>(lParam);
            if (result.getCookie() != kMarginCalculatorTag) break;
            const auto margin = result.getMargin();
            // An answer without a margin shows as "$ 0".
            Label(kMcResult)->setText(Q(MarginResultText(margin.HasValue() ? margin.value : 0.0)));
            break;
        }
        case WM_VEXA_SETTINGS_CHANGED:
            if (wParam == kSettingsChangedAccounts)
                FillAccountCombo(*Combo(kMcAccountCombo), controller_.getAccountQuickSearchTable());
            break;
        default:
            break;
    }
    return 0;
}

void MarginCalculatorFrm::SearchAccount() {
    SearchDialogs* dialogs = controller_.getSearchDialogs();
    std::shared_ptr<const AccountView> chosen;
    if (dialogs != nullptr && dialogs->RunAccountSearch(chosen) && chosen)
        Combo(kMcAccountCombo)->setEditText(Q(chosen->getId().value_or(L"")));
    // Done whether or not an account was picked, as the search dialog has been in front in either
    // case.
    BringWindowToTop();
}

void MarginCalculatorFrm::SearchContract() {
    SearchDialogs* dialogs = controller_.getSearchDialogs();
    std::shared_ptr<const ContractView> chosen;
    // The code is only filled in; CheckLineInput still decides on Add or Reduce whether the
    // contract may be used.
    if (dialogs != nullptr && dialogs->RunContractSearch(false, chosen) && chosen)
        Edit(kMcContractEdit)->setText(Q(chosen->getCode()));
    BringWindowToTop();
}

void MarginCalculatorFrm::MoveToSavedPosition(const SavedWindowRecord& record) {
    // As with the margin table, just the position is restored.
    MoveWindow(record.rect.left, record.rect.top);
}

void MarginCalculatorFrm::closeEvent(QCloseEvent* event) {
    // The lines are not cleared on closing; only Reset empties them.
    closed_ = true;
    event->accept();
}

}  // namespace dorvane::vexa::frontend
