/*
 * Shows price alerts and stored orders side by side on one page, lets the user add, amend, remove
 * and send them, and pops up a notice when an alert fires. Both lists belong to the controller;
 * forms, list callbacks and the alert book work on them, and a change is followed by a save and a
 * refresh. Price updates arrive as messages, go to the book and return through the page's host
 * methods. CreatePage must run first, as the other page methods look up controls it makes. The
 * amend dialogs change a shared entry in place and report whether it should be removed.
 */
#include "gui/alerts/PriceAlertPage.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/alerts/AlertWidgetKit.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/common/WindowKit.h"
#include "gui/common/WindowServices.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/orders/OrderFields.h"
#include "gui/services/windowkit/OrderWindowKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "gui/settings/FormReaders.h"
#include "gui/settings/SettingsText.h"

namespace dorvane::vexa::frontend {

using window_kit::IdName;
using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

// Controls of the page.
constexpr int kAlertTitle = 1698;
// These ids become object names, and controls are found again by them. The amend dialogs reuse the
// page's numbers for their own fields; since they are created without a parent, a search in the
// page does not reach them, nor the other way round.
constexpr int kOrderTitle = 1715;
constexpr int kAlertContractEdit = 1706;
constexpr int kAlertContractSearch = 1708;
constexpr int kPriceKindCombo = 1710;
constexpr int kConditionCombo = 1711;
constexpr int kAlertPriceEdit = 1707;
constexpr int kAlertPriceSpin = 1712;
constexpr int kAlertAccountCombo = 1714;
constexpr int kAlertAccountSearch = 1709;
constexpr int kAddAlertButton = 1689;
constexpr int kAlertListId = 1713;
constexpr int kAmendAlertButton = 1165;
constexpr int kRemoveAlertButton = 1166;
constexpr int kOrderAccountCombo = 1722;
constexpr int kOrderAccountSearch = 1725;
constexpr int kOrderContractEdit = 1723;
constexpr int kOrderContractSearch = 1136;
constexpr int kOrderPriceEdit = 1724;
constexpr int kOrderPriceSpin = 1726;
constexpr int kQuantityEdit = 1197;
constexpr int kQuantitySpin = 1199;
constexpr int kSideCombo = 1141;
constexpr int kAddOrderButton = 1142;
constexpr int kOrderListId = 1164;
constexpr int kAmendOrderButton = 1167;
constexpr int kRemoveOrderButton = 1172;
// The notice.
constexpr int kNoticeClose = 1754;
// Kinds of list style (ControlStyles).
constexpr int kPageListStyle = 11;
// The page's two account boxes.
constexpr window_kit::AccountComboStyle kPageAccountStyle{.sorted = true, .upperCase = true};

// Colours hold blue, green and red from the high byte to the low one. 0xB3E4FF thus splits into
// blue 0xB3 = 179, green 0xE4 = 228 and red 0xFF = 255, the reverse of the usual web order.
constexpr ColorRef kOddRowColour = 0xB3E4FF;  // RGB(255,228,179)
constexpr ColorRef kTitleColour = 0x118482;   // RGB(130,132,17)
constexpr ColorRef kNoticeColour = 0xB3DEF5;  // RGB(245,222,179)

// Counts notice objects and not visible windows: the constructor adds one and the destructor takes
// it away. It has no lock, which is enough while the notices, like all Qt widgets, live on the GUI
// thread.
int g_openNotices = 0;

// The parent owns the spin control, and the id becomes its name. What a step does is set by the
// caller through onDelta.
window_kit::UpDownControl* NewSpin(QWidget* parent, int id) {
    return Named(new window_kit::UpDownControl(parent), id);
}

// EN_KILLFOCUS: runs `handler` whenever the edit loses the keyboard focus, its text changed or
// not (QLineEdit::editingFinished only follows a changed text). A popup of the edit's own
// (its context menu) leaves the focus where it is. The watch (a child of the edit) is returned.
QObject* OnKillFocus(QLineEdit& edit, std::function<void()> handler) {
    // Overrides a virtual function and declares no signals or slots, so a class local to this
    // function will do. Being a child of the edit, it dies with the edit at the latest; a caller
    // may delete it earlier, and Qt then drops the event filter by itself.
    class Watch final : public QObject {
    public:
        Watch(QLineEdit& edit, std::function<void()> handler)
            : QObject(&edit), handler_(std::move(handler)) {
            edit.installEventFilter(this);
        }

    protected:
        // The handler runs before the edit has processed the event. Returning false lets the event
        // continue to the edit, which otherwise would keep drawing its cursor as if it still had
        // the focus.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::FocusOut &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                handler_();
            return false;
        }

    private:
        std::function<void()> handler_;
    };
    return new Watch(edit, std::move(handler));
}

// Gives an empty pointer when there is no agent or the code is empty. Otherwise the pointer alone
// tells the outcome, as the status of getContract is not looked at; callers have to allow for an
// empty result.
qmx::ZqSharedPtrT<api::IContract> ContractOf(AgentExecutor& executor, const std::wstring& code) {
    qmx::ZqSharedPtrT<api::IContract> contract;
    auto agent = executor.getAgent();
    if (agent && !code.empty()) agent->getContract(code.c_str(), std::addressof(contract));
    return contract;
}

}  // namespace

// ---- the notice

PriceAlertNotifyFrm::PriceAlertNotifyFrm() : QDialog(nullptr, window_kit::kOwnWindowFlags) {
    ++g_openNotices;
    // Qt deletes the notice once it is closed, so it has to be created with new and its pointer
    // must not be used after that. An instance on the stack would be deleted twice.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Text(kTextAlertTitle));
    PaintBackground(*this, kNoticeColour);
    auto* grid = new QGridLayout(this);
    auto* heading = NewLabel(this, 1744, kTextAlertNotification);
    // The colour 0x0000FF is red here, because the low byte is the red one.
    StyleLabel(*heading, 0x0000FF, L"Arial", 20, 400);
    grid->addWidget(heading, 0, 0, 1, 6);
    auto* frame = new QGroupBox(this);
    auto* lines = new QGridLayout(frame);
    // The labels whose text depends on the alert are made with text id 0 and filled by
    // CreateNotice. 1749, 1751 and 1059 are fixed captions and get their text just below.
    const int first[] = {1745, 1746, 1747, 1748, 1749, 1750};
    for (int i = 0; i < 6; ++i) lines->addWidget(NewLabel(frame, first[i], 0), 0, i);
    const int second[] = {1751, 1752, 1059, 1753};
    for (int i = 0; i < 4; ++i) lines->addWidget(NewLabel(frame, second[i], 0), 1, i);
    Label(1749)->setText(Text(kTextLimitPrice));
    Label(1751)->setText(Text(5476));
    Label(1059)->setText(Text(5477));
    window_kit::PaintText(*Label(1747), 0xFF0000);
    grid->addWidget(frame, 1, 0, 1, 6);
    auto* close = NewButton(this, kNoticeClose, 5431);
    grid->addWidget(close, 2, 5);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Enter and Escape close nothing; the notice goes by its button or its close box.
    new window_kit::EnterEscapeFilter(*this, nullptr, nullptr);
}

PriceAlertNotifyFrm::~PriceAlertNotifyFrm() {
    // Closing only schedules the deletion, so the count falls when the event loop carries it out
    // and not inside close() itself.
    --g_openNotices;
}

int PriceAlertNotifyFrm::OpenCount() {
    return g_openNotices;
}

// The search goes through nested children too, which is why labels inside the group box are found
// from the notice. An id that was never given yields null.
QLabel* PriceAlertNotifyFrm::Label(int id) const {
    return findChild<QLabel*>(IdName(id));
}

// Copies all it needs into the labels, so the notice does not depend on the alert afterwards; the
// entry may leave the list while the notice is still open. Two prices are shown: the one passed in
// goes to 1747 and the alert's own limit to 1750. Showing the window is left to the caller.
void PriceAlertNotifyFrm::CreateNotice(const PriceAlertEntry& alert, double price,
                                       const std::wstring& telephone) {
    std::wstring kind;
    TriggerPriceKindLongText(alert.object, kind);
    std::wstring condition;
    // The entry stores the comparison as a bool, while the text and index helpers take a number:
    // true becomes 1 and false becomes 0. OnAmend goes back the other way by testing for 1.
    ConditionText(alert.compare ? 1 : 0, condition);
    Label(1745)->setText(Q(alert.contract));
    Label(1746)->setText(Q(kind));
    Label(1747)->setText(Q(FormatOptionalDouble(price, false)));
    Label(1748)->setText(Q(condition));
    Label(1750)->setText(Q(FormatOptionalDouble(alert.price, false)));
    Label(1752)->setText(Q(alert.account));
    Label(1753)->setText(Q(telephone));
}

// ---- amend dialogs

namespace {

// The rows of the two amend dialogs: label, field, optional spin.
QGridLayout* AmendGrid(QDialog& dialog, int groupId, int groupTextId, QGroupBox*& group) {
    // Installed as the dialog's own layout, with the group box as its first item. Both
    // constructors later cast layout() to QVBoxLayout to put their buttons below the group, so the
    // type here must stay in step with those casts.
    auto* outer = new QVBoxLayout(&dialog);
    group = Named(new QGroupBox(Text(groupTextId), &dialog), groupId);
    outer->addWidget(group);
    return new QGridLayout(group);
}

}  // namespace

// The dialog shares ownership of the entry, which therefore stays valid even if it leaves the list
// while the dialog is open. The list itself is held by reference for the duplicate test and has to
// outlive the dialog.
PriceAlertAmendFrm::PriceAlertAmendFrm(ApplicationController& controller, AgentExecutor& executor,
                                       OrderActionHelper* helper,
                                       const PriceAlertBook::Alerts& alerts,
                                       std::shared_ptr<PriceAlertEntry> alert)
    : QDialog(nullptr),
      controller_(controller),
      executor_(executor),
      helper_(helper),
      alerts_(alerts),
      alert_(std::move(alert)) {
    setWindowTitle(Text(kTextChangeAlert));
    QGroupBox* group = nullptr;
    QGridLayout* grid = AmendGrid(*this, 1699, kTextCondition, group);
    grid->addWidget(NewLabel(group, 1700, kTextContract), 0, 0);
    auto* contract = NewUpperCaseEdit(group, kAlertContractEdit);
    // Contract and account identify the alert and are shown for reading only. OnAmend accordingly
    // writes back just the price kind, the comparison and the price.
    contract->setEnabled(false);
    grid->addWidget(contract, 0, 1);
    grid->addWidget(NewLabel(group, 1704, kTextAccount), 1, 0);
    auto* account = NewAccountCombo(group, kAlertAccountCombo, {});
    account->setEnabled(false);
    grid->addWidget(account, 1, 1);
    grid->addWidget(NewLabel(group, 1701, kTextPriceKind), 2, 0);
    auto* kind = Named(new QComboBox(group), kPriceKindCombo);
    grid->addWidget(kind, 2, 1);
    auto* compareLabel = NewLabel(group, 1702, kTextCompare);
    grid->addWidget(compareLabel, 3, 0);
    auto* condition = Named(new QComboBox(group), kConditionCombo);
    grid->addWidget(condition, 3, 1);
    grid->addWidget(NewLabel(group, 1703, kTextLimitPrice), 4, 0);
    auto* price = Named(new QLineEdit(group), kAlertPriceEdit);
    grid->addWidget(price, 4, 1);
    auto* spin = NewSpin(group, kAlertPriceSpin);
    grid->addWidget(spin, 4, 2);
    auto* buttons = new QHBoxLayout;
    auto* change = NewButton(this, kAmendAlertButton, kTextChange);
    auto* remove = NewButton(this, kRemoveAlertButton, kTextCancel);
    buttons->addWidget(change);
    buttons->addWidget(remove);
    // This cast relies on AmendGrid having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    connect(change, &QPushButton::clicked, this, [this] { OnAmend(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });

    // The combos must be filled before an index is set further down; on an empty QComboBox,
    // setCurrentIndex has no item to select.
    QtComboList kinds(*kind);
    FillTriggerPriceCombo(kinds);
    QtComboList conditions(*condition);
    FillConditionCombo(conditions);
    contract->setText(Q(alert_->contract));
    account->setEditText(Q(alert_->account));
    kind->setCurrentIndex(TriggerPriceKindToIndex(alert_->object));
    condition->setCurrentIndex(ConditionToIndex(alert_->compare ? 1 : 0));
    price->setText(Q(FormatOptionalDouble(alert_->price, false)));
    // One lookup is enough, because the contract field is disabled and its code cannot change
    // while the dialog is open. The result may be empty and is passed on as it is to the price
    // steps.
    contract_ = ContractOf(executor_, alert_->contract);
    // The edit is captured as a pointer and the contract is read through this, so a step uses the
    // text and contract of that moment.
    spin->onDelta = [this, price](int delta) {
        StepPriceOf(*price, contract_, window_kit::IsUpDelta(delta));
    };
    StepOnWheel(
        *price, [this] { return controller_.getUserSettings().getMouseWheel(); },
        [this, price](bool up) { StepPriceOf(*price, contract_, up); });
    // No field starts focused; Escape and Enter end nothing.
    compareLabel->setFocusPolicy(Qt::StrongFocus);
    compareLabel->setFocus();
    new window_kit::EnterEscapeFilter(*this, nullptr, nullptr);
}

// Runs in three stages: field checks, duplicate test, then writing to the entry. Leaving at either
// of the first two keeps the dialog open and the entry untouched. Nothing is saved here;
// AmendAlert does that once the dialog has returned.
void PriceAlertAmendFrm::OnAmend() {
    // A helper passed to the constructor wins over the shared instance. Without either, the button
    // does nothing.
    OrderActionHelper* helper = helper_ != nullptr ? helper_ : OrderActionHelper::Instance();
    if (helper == nullptr) return;
    auto* contractEdit = findChild<QLineEdit*>(IdName(kAlertContractEdit));
    auto* accountCombo = findChild<QComboBox*>(IdName(kAlertAccountCombo));
    auto* priceEdit = findChild<QLineEdit*>(IdName(kAlertPriceEdit));
    window_kit::LineEditField contract(*contractEdit);
    ComboEditField account(*accountCombo);
    window_kit::LineEditField price(*priceEdit);
    FieldError error = kFieldErrorNone;
    if (!helper->CheckAlertEntry(contract, account, price, error)) return;
    const ComboBoxField accountField(*accountCombo);
    const ComboBoxField kind(*findChild<QComboBox*>(IdName(kPriceKindCombo)));
    const ComboBoxField condition(*findChild<QComboBox*>(IdName(kConditionCombo)));
    std::shared_ptr<PriceAlertEntry> unused;
    // A true result is taken to mean that such an entry exists already. The entry's own id and
    // false are passed where adding passes 0 and true, and the last argument goes unused because
    // no new entry is wanted.
    if (ReadPriceAlertForm(alerts_, contract, accountField, price, kind, condition, alert_->id,
                           false, unused)) {
        ShowInfoDialog(LoadLocalizedString(kTextStoredOrderExists));
        return;
    }
    // From here on the shared object itself changes. AmendAlert passed in the list's own pointer,
    // so the new values are in the list at once and not only after saving.
    alert_->object = TriggerPriceIndexToKind(kind.currentSelection());
    alert_->compare = ConditionIndexToValue(condition.currentSelection()) == 1;
    // If the text cannot be read as a number, the old price stays: with 120.5 stored and an
    // unreadable field, the entry keeps 120.5.
    alert_->price = ReadEditDouble(price).value_or(alert_->price);
    // Change and removal both end as Accepted, and result_ tells them apart: 1 for changed, 0 for
    // remove. Closing the window by its box ends as rejected, and the caller then does nothing.
    result_ = 1;
    done(QDialog::Accepted);
}

// Erases nothing itself. AmendAlert finds the result 0 and takes the entry out of the book, so
// that the removal goes by id and is followed by the save.
void PriceAlertAmendFrm::OnRemove() {
    result_ = 0;
    done(QDialog::Accepted);
}

// Built like the alert dialog and with the same ownership: the order is shared with the list, and
// the list is held by reference. Account and contract are locked, while price, quantity and side
// can be changed.
StoredOrderAmendFrm::StoredOrderAmendFrm(ApplicationController& controller, AgentExecutor& executor,
                                         OrderActionHelper* helper, const Orders& orders,
                                         std::shared_ptr<StoredOrderEntry> order)
    : QDialog(nullptr),
      controller_(controller),
      executor_(executor),
      helper_(helper),
      orders_(orders),
      order_(std::move(order)) {
    setWindowTitle(Text(kTextChangeStoredOrder));
    QGroupBox* group = nullptr;
    QGridLayout* grid = AmendGrid(*this, 1716, kTextStoredOrderTitle, group);
    grid->addWidget(NewLabel(group, 1717, kTextAccount), 0, 0);
    auto* account = NewAccountCombo(group, kOrderAccountCombo, {});
    account->setEnabled(false);
    grid->addWidget(account, 0, 1);
    grid->addWidget(NewLabel(group, 1718, kTextContract), 1, 0);
    auto* contract = NewUpperCaseEdit(group, kOrderContractEdit);
    contract->setEnabled(false);
    grid->addWidget(contract, 1, 1);
    auto* priceLabel = NewLabel(group, 1719, kTextPrice);
    grid->addWidget(priceLabel, 2, 0);
    auto* price = Named(new QLineEdit(group), kOrderPriceEdit);
    grid->addWidget(price, 2, 1);
    auto* priceSpin = NewSpin(group, kOrderPriceSpin);
    grid->addWidget(priceSpin, 2, 2);
    grid->addWidget(NewLabel(group, 1720, kTextQuantity), 3, 0);
    auto* quantity = Named(new QLineEdit(group), kQuantityEdit);
    grid->addWidget(quantity, 3, 1);
    auto* quantitySpin = NewSpin(group, kQuantitySpin);
    grid->addWidget(quantitySpin, 3, 2);
    grid->addWidget(NewLabel(group, 1721, kTextBuySell), 4, 0);
    auto* side = Named(new QComboBox(group), kSideCombo);
    grid->addWidget(side, 4, 1);
    auto* buttons = new QHBoxLayout;
    auto* change = NewButton(this, kAmendOrderButton, kTextChange);
    auto* remove = NewButton(this, kRemoveOrderButton, kTextCancel);
    buttons->addWidget(change);
    buttons->addWidget(remove);
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    connect(change, &QPushButton::clicked, this, [this] { OnAmend(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });

    // Filled first, as the side is selected by index a few lines further down.
    QtComboList sides(*side);
    FillBidAskCombo(sides);
    account->setEditText(Q(order_->account));
    contract->setText(Q(order_->contract));
    price->setText(Q(FormatOptionalDouble(order_->price, false)));
    quantity->setText(Q(FormatOptionalInt(order_->quantity, false)));
    side->setCurrentIndex(BidAskToIndex(order_->side));
    contract_ = ContractOf(executor_, order_->contract);
    priceSpin->onDelta = [this, price](int delta) {
        StepPriceOf(*price, contract_, window_kit::IsUpDelta(delta));
    };
    // A quantity step needs no contract, so the edit is all that is captured; a price step also
    // passes the contract.
    quantitySpin->onDelta = [quantity](int delta) {
        StepQuantityOf(*quantity, window_kit::IsUpDelta(delta));
    };
    // Passed as a function to both fields, so the mouse wheel setting is not frozen at the value
    // it had when the dialog opened.
    const auto wheel = [this] { return controller_.getUserSettings().getMouseWheel(); };
    StepOnWheel(*price, wheel, [this, price](bool up) { StepPriceOf(*price, contract_, up); });
    StepOnWheel(*quantity, wheel, [quantity](bool up) { StepQuantityOf(*quantity, up); });
    priceLabel->setFocusPolicy(Qt::StrongFocus);
    priceLabel->setFocus();
    new window_kit::EnterEscapeFilter(*this, nullptr, nullptr);
}

// Follows the alert dialog's order: check the fields, look for a duplicate, then write to the
// shared order. Until the first assignment to order_ there is nothing to undo, so the early
// returns can simply leave the dialog open.
void StoredOrderAmendFrm::OnAmend() {
    OrderActionHelper* helper = helper_ != nullptr ? helper_ : OrderActionHelper::Instance();
    if (helper == nullptr) return;
    auto* accountCombo = findChild<QComboBox*>(IdName(kOrderAccountCombo));
    window_kit::LineEditField contract(*findChild<QLineEdit*>(IdName(kOrderContractEdit)));
    ComboEditField account(*accountCombo);
    window_kit::LineEditField price(*findChild<QLineEdit*>(IdName(kOrderPriceEdit)));
    window_kit::LineEditField quantity(*findChild<QLineEdit*>(IdName(kQuantityEdit)));
    FieldError error = kFieldErrorNone;
    if (!helper->CheckStoredOrderEntry(contract, account, price, quantity, error)) return;
    const ComboBoxField accountField(*accountCombo);
    const ComboBoxField side(*findChild<QComboBox*>(IdName(kSideCombo)));
    std::shared_ptr<StoredOrderEntry> unused;
    if (ReadStoredOrderForm(orders_, contract, accountField, price, quantity, side, order_->id,
                            false, unused)) {
        ShowInfoDialog(LoadLocalizedString(kTextStoredOrderExists));
        return;
    }
    // Quantity and price fall back to the stored values when their text does not convert, so a
    // field that cannot be read never turns into 0.
    order_->quantity = ReadEditInt(quantity).value_or(order_->quantity);
    order_->price = ReadEditDouble(price).value_or(order_->price);
    order_->side = BidAskIndexToValue(side.currentSelection());
    result_ = 1;
    done(QDialog::Accepted);
}

// Reports 0 with Accepted, and OnAmendStoredOrder does the erasing.
void StoredOrderAmendFrm::OnRemove() {
    result_ = 0;
    done(QDialog::Accepted);
}

// ---- the page

ColorRef PriceAlertPage::AlertRows::GetRowBkColor(int row, ItemData) {
    // Rows count from 0, so the second, fourth and sixth rows are tinted and the first one is
    // white.
    return row % 2 == 1 ? kOddRowColour : 0xFFFFFF;
}
// Activating an alert opens its amend dialog. In the order list the same gesture sends the order,
// so the two handlers must not be exchanged.
void PriceAlertPage::AlertRows::OnCellActivated(int row, int, ItemData, const std::wstring&) {
    page_.AmendAlert(row);
}
// The list keeps no texts of its own and asks for them cell by cell. Its row count changes only on
// a refresh, so it may ask for a row that the controller's list no longer has; the bounds test
// then leaves the text as it came.
void PriceAlertPage::AlertRows::OnGetDispInfo(int row, int col, std::wstring& text) {
    const auto& alerts = page_.controller_.getPriceAlerts();
    if (row >= 0 && static_cast<std::size_t>(row) < alerts.size())
        text = AlertCellText(*alerts[static_cast<std::size_t>(row)], col);
}
ColorRef PriceAlertPage::OrderRows::GetRowBkColor(int row, ItemData) {
    return row % 2 == 1 ? kOddRowColour : 0xFFFFFF;
}
// No dialog of the page comes in between: activation goes straight to SendStoredOrder, which
// checks the row and passes the right to enter orders.
void PriceAlertPage::OrderRows::OnCellActivated(int row, int, ItemData, const std::wstring&) {
    page_.SendStoredOrder(row);
}
// Reads the controller's list anew for each cell, with the same guard against a row count that is
// ahead of the data.
void PriceAlertPage::OrderRows::OnGetDispInfo(int row, int col, std::wstring& text) {
    const auto& orders = page_.controller_.getStoredOrders();
    if (row >= 0 && static_cast<std::size_t>(row) < orders.size())
        text = StoredOrderCellText(*orders[static_cast<std::size_t>(row)], col);
}

// Creates no controls: until CreatePage has run, the lists are null and the id lookups find
// nothing. The book gets the controller's alerts and this page as its host, so the page must not
// go away before the book does.
PriceAlertPage::PriceAlertPage(ApplicationController& controller, AgentExecutor& executor,
                               SearchDialogs* search, OrderActionHelper* helper, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      executor_(executor),
      search_(search),
      helper_(helper),
      book_(std::make_unique<PriceAlertBook>(controller.getPriceAlerts(),
                                             static_cast<AlertHost&>(*this))) {
    // A replaceable function, so another way of announcing can be put in its place. This one gives
    // the notice no parent and keeps no pointer to it, since the notice deletes itself when
    // closed; its labels are filled before it is shown.
    announce = [](const PriceAlertEntry& alert, double price, const std::wstring& telephone) {
        auto* notice = new PriceAlertNotifyFrm;
        notice->CreateNotice(alert, price, telephone);
        PlayAlertSound();
        notice->show();
    };
}

// QWidget's own destructor deletes the remaining children only after the members of this class are
// gone. Whatever calls back into the page is therefore dismantled here by hand, in this order:
// messages, focus watches, lists, book.
PriceAlertPage::~PriceAlertPage() {
    // The registration exists only after CreatePage, so a page that was never created has nothing
    // to unsubscribe.
    if (registration_) executor_.unsubscribe(registration_->handle());
    // The controls lose the focus as they go; the page is no longer there to hear it.
    for (QObject* watch : contractWatches_) delete watch;
    // The lists call back into the page: they go first.
    delete alertList_;
    // Deleting a child widget also removes it from its parent, so QWidget does not delete it a
    // second time.
    delete orderList_;
    alertList_ = orderList_ = nullptr;
    // The book knows the page as its host, so it is released while the page's other members still
    // exist.
    book_.reset();
}

// Chosen anew at each call, so a shared instance that appears later is still found. The result can
// be null, and the methods that use it then return without a message.
OrderActionHelper* PriceAlertPage::Helper() const {
    return helper_ != nullptr ? helper_ : OrderActionHelper::Instance();
}

// Finds nothing before Build has run. Most callers use the result without a test, so an id passed
// here must belong to a control of the right type.
QLineEdit* PriceAlertPage::Edit(int id) const {
    return findChild<QLineEdit*>(IdName(id));
}
QComboBox* PriceAlertPage::Combo(int id) const {
    return findChild<QComboBox*>(IdName(id));
}
QPushButton* PriceAlertPage::Button(int id) const {
    return findChild<QPushButton*>(IdName(id));
}

// Makes the controls first and wires them afterwards, as the connections look the buttons and
// fields up by id. It is meant to run once: a second run would create controls with the same ids,
// and a lookup could find either set.
void PriceAlertPage::Build() {
    const UIMetrics& metrics = controller_.getUIMetrics();
    auto* row = new QHBoxLayout(this);

    // Alerts.
    auto* left = new QVBoxLayout;
    auto* alertTitle = NewLabel(this, kAlertTitle, kTextAlertTitle);
    StyleLabel(*alertTitle, kTitleColour, L"Arial", 25, 400);
    left->addWidget(alertTitle);
    auto* alertGroup = Named(new QGroupBox(Text(kTextCondition), this), 1699);
    auto* ag = new QGridLayout(alertGroup);
    ag->addWidget(NewLabel(alertGroup, 1700, kTextContract), 0, 0);
    ag->addWidget(NewUpperCaseEdit(alertGroup, kAlertContractEdit), 0, 1);
    ag->addWidget(NewButton(alertGroup, kAlertContractSearch, kTextSearch), 0, 2);
    ag->addWidget(NewLabel(alertGroup, 1701, kTextPriceKind), 1, 0);
    ag->addWidget(Named(new QComboBox(alertGroup), kPriceKindCombo), 1, 1);
    ag->addWidget(NewLabel(alertGroup, 1702, kTextCompare), 2, 0);
    ag->addWidget(Named(new QComboBox(alertGroup), kConditionCombo), 2, 1);
    ag->addWidget(NewLabel(alertGroup, 1703, kTextLimitPrice), 3, 0);
    ag->addWidget(Named(new QLineEdit(alertGroup), kAlertPriceEdit), 3, 1);
    auto* alertSpin = NewSpin(alertGroup, kAlertPriceSpin);
    ag->addWidget(alertSpin, 3, 2);
    ag->addWidget(NewLabel(alertGroup, 1704, kTextAccount), 4, 0);
    ag->addWidget(NewAccountCombo(alertGroup, kAlertAccountCombo, kPageAccountStyle), 4, 1);
    ag->addWidget(NewButton(alertGroup, kAlertAccountSearch, kTextSearch), 4, 2);
    ag->addWidget(NewButton(alertGroup, kAddAlertButton, kTextAddAndSave), 5, 1);
    left->addWidget(alertGroup);
    left->addWidget(NewLabel(this, 1705, kTextCondition));
    // The callback object is a member of the page and the list is its child, which is why the
    // destructor deletes the list before the members go.
    alertList_ = Named(new CListCtrlEx(MakeListStyle(metrics, kPageListStyle), &alertRows_, this),
                       kAlertListId);
    // Each list takes half of the program's tab area (about 660 pixels wide).
    alertList_->setMinimumSize(240, 180);
    left->addWidget(alertList_, 1);
    auto* alertButtons = new QHBoxLayout;
    alertButtons->addWidget(NewButton(this, kAmendAlertButton, kTextChange));
    alertButtons->addWidget(NewButton(this, kRemoveAlertButton, kTextCancel));
    left->addLayout(alertButtons);
    row->addLayout(left, 1);

    // Stored orders.
    auto* right = new QVBoxLayout;
    auto* orderTitle = NewLabel(this, kOrderTitle, kTextStoredOrderTitle);
    StyleLabel(*orderTitle, kTitleColour, L"Arial", 25, 400);
    right->addWidget(orderTitle);
    auto* orderGroup = Named(new QGroupBox(Text(kTextEnterOrder), this), 1716);
    auto* og = new QGridLayout(orderGroup);
    og->addWidget(NewLabel(orderGroup, 1717, kTextAccount), 0, 0);
    og->addWidget(NewAccountCombo(orderGroup, kOrderAccountCombo, kPageAccountStyle), 0, 1);
    og->addWidget(NewButton(orderGroup, kOrderAccountSearch, kTextSearch), 0, 2);
    og->addWidget(NewLabel(orderGroup, 1718, kTextContract), 1, 0);
    og->addWidget(NewUpperCaseEdit(orderGroup, kOrderContractEdit), 1, 1);
    og->addWidget(NewButton(orderGroup, kOrderContractSearch, kTextSearch), 1, 2);
    og->addWidget(NewLabel(orderGroup, 1719, kTextPrice), 2, 0);
    og->addWidget(Named(new QLineEdit(orderGroup), kOrderPriceEdit), 2, 1);
    auto* orderSpin = NewSpin(orderGroup, kOrderPriceSpin);
    og->addWidget(orderSpin, 2, 2);
    og->addWidget(NewLabel(orderGroup, 1720, kTextQuantity), 3, 0);
    auto* quantity = Named(new QLineEdit(orderGroup), kQuantityEdit);
    // Limits typing to digits; the price fields have no such filter and are left to the checks
    // made on adding.
    window_kit::MakeDigitsOnlyEdit(*quantity);
    og->addWidget(quantity, 3, 1);
    auto* quantitySpin = NewSpin(orderGroup, kQuantitySpin);
    og->addWidget(quantitySpin, 3, 2);
    og->addWidget(NewLabel(orderGroup, 1721, kTextBuySell), 4, 0);
    og->addWidget(Named(new QComboBox(orderGroup), kSideCombo), 4, 1);
    og->addWidget(NewButton(orderGroup, kAddOrderButton, kTextAddAndSave), 5, 1);
    right->addWidget(orderGroup);
    right->addWidget(NewLabel(this, 1727, kTextContract));
    orderList_ = Named(new CListCtrlEx(MakeListStyle(metrics, kPageListStyle), &orderRows_, this),
                       kOrderListId);
    orderList_->setMinimumSize(240, 180);
    right->addWidget(orderList_, 1);
    auto* orderButtons = new QHBoxLayout;
    orderButtons->addWidget(NewButton(this, kAmendOrderButton, kTextChange));
    orderButtons->addWidget(NewButton(this, kRemoveOrderButton, kTextCancel));
    right->addLayout(orderButtons);
    row->addLayout(right, 1);

    // The button objects already have their ids at this point. The page is the context object of
    // these connections, so Qt cuts them when the page is destroyed.
    connect(Button(kAddAlertButton), &QPushButton::clicked, this, [this] { OnAddAlert(); });
    connect(Button(kAmendAlertButton), &QPushButton::clicked, this, [this] { OnAmendAlert(); });
    connect(Button(kRemoveAlertButton), &QPushButton::clicked, this, [this] { OnRemoveAlert(); });
    connect(Button(kAddOrderButton), &QPushButton::clicked, this, [this] { OnAddStoredOrder(); });
    connect(Button(kAmendOrderButton), &QPushButton::clicked, this,
            [this] { OnAmendStoredOrder(); });
    connect(Button(kRemoveOrderButton), &QPushButton::clicked, this,
            [this] { OnRemoveStoredOrder(); });
    // The field id and the held contract travel as a pair. Mixing them up would leave the alert
    // form stepping its price by the order form's contract.
    connect(Button(kAlertContractSearch), &QPushButton::clicked, this,
            [this] { SearchContract(kAlertContractEdit, alertContract_); });
    connect(Button(kOrderContractSearch), &QPushButton::clicked, this,
            [this] { SearchContract(kOrderContractEdit, orderContract_); });
    connect(Button(kAlertAccountSearch), &QPushButton::clicked, this,
            [this] { SearchAccount(kAlertAccountCombo); });
    connect(Button(kOrderAccountSearch), &QPushButton::clicked, this,
            [this] { SearchAccount(kOrderAccountCombo); });
    // Kept in a member so that the destructor can delete the watches before the edits. An edit
    // that loses the focus while being destroyed would otherwise call into a page that is half
    // gone.
    contractWatches_ = {
        OnKillFocus(*Edit(kAlertContractEdit),
                    [this] { ResolveFormContract(kAlertContractEdit, alertContract_); }),
        OnKillFocus(*Edit(kOrderContractEdit),
                    [this] { ResolveFormContract(kOrderContractEdit, orderContract_); })};
    // Both account boxes behave alike: a pick is turned into its account through the quick search
    // table and the agent. The agent is fetched at the moment of the pick, as it may not exist yet
    // while the page is being built.
    for (int comboId : {kAlertAccountCombo, kOrderAccountCombo}) {
        QComboBox* combo = Combo(comboId);
        window_kit::OnComboSelChange(*combo, [this, combo] {
            SelectComboAccount(*combo, controller_.getAccountQuickSearchTable(),
                               executor_.getAgent().Get());
        });
    }

    QLineEdit* alertPrice = Edit(kAlertPriceEdit);
    QLineEdit* orderPrice = Edit(kOrderPriceEdit);
    // Reads alertContract_ at the time of the step, so a contract resolved later takes effect
    // without wiring the spin again.
    alertSpin->onDelta = [this, alertPrice](int delta) {
        StepPriceOf(*alertPrice, alertContract_, window_kit::IsUpDelta(delta));
    };
    orderSpin->onDelta = [this, orderPrice](int delta) {
        StepPriceOf(*orderPrice, orderContract_, window_kit::IsUpDelta(delta));
    };
    quantitySpin->onDelta = [quantity](int delta) {
        StepQuantityOf(*quantity, window_kit::IsUpDelta(delta));
    };
    // Asks the settings when called, so the three fields below follow a changed wheel setting.
    const auto wheel = [this] { return controller_.getUserSettings().getMouseWheel(); };
    StepOnWheel(*alertPrice, wheel,
                [this, alertPrice](bool up) { StepPriceOf(*alertPrice, alertContract_, up); });
    StepOnWheel(*orderPrice, wheel,
                [this, orderPrice](bool up) { StepPriceOf(*orderPrice, orderContract_, up); });
    StepOnWheel(*quantity, wheel, [quantity](bool up) { StepQuantityOf(*quantity, up); });

    // Enter resolves what was typed where it was typed and closes nothing; Escape does nothing.
    new window_kit::EnterEscapeFilter(
        *this,
        [this] {
            // This is the child that has the focus within the page, so Enter acts on the field
            // being typed in and leaves the other form alone.
            QWidget* focus = focusWidget();
            if (focus == Edit(kAlertContractEdit))
                ResolveFormContract(kAlertContractEdit, alertContract_);
            else if (focus == Edit(kOrderContractEdit))
                ResolveFormContract(kOrderContractEdit, orderContract_);
            for (int comboId : {kAlertAccountCombo, kOrderAccountCombo}) {
                // A nick name typed into an account box becomes its account, as a pick does.
                QComboBox* combo = Combo(comboId);
                // In an editable combo the inner line edit is a widget of its own, so the focus
                // may be reported on either of the two and both have to be compared.
                if (focus == combo || focus == combo->lineEdit())
                    SelectComboAccount(*combo, controller_.getAccountQuickSearchTable(),
                                       executor_.getAgent().Get());
            }
            return true;
        },
        nullptr);
}

// The order matters: Build makes the lists, columns come before rows, the combos are filled before
// use, and the message subscription is last. A price update thus cannot reach a page whose lists
// do not exist yet.
void PriceAlertPage::CreatePage(const QRect& rect, QWidget* parent) {
    setParent(parent);
    // Has to follow setParent, which moves a widget to the top left corner of its new parent.
    setGeometry(rect);
    hide();
    Build();

    // The lists are laid out later: each takes half the page, less the margins.
    const int listWidth = std::max(rect.width() / 2 - 30, alertList_->minimumWidth());
    // For a page 660 wide the list gets 660 / 2 - 30 = 300, so a column gets 300 / 4 - 5 = 70. The
    // four columns take 70 + 70 + 70 + 82 = 292 and fit. At a width of 400 the half would be 170,
    // so the minimum of 240 is used and a column gets 55.
    const int alertWidth = listWidth / 4 - 5;
    alertList_->InsertColumn(0, LoadLocalizedString(kTextContract), kColumnLeft, alertWidth);
    alertList_->InsertColumn(1, LoadLocalizedString(kTextCompare), kColumnLeft, alertWidth);
    alertList_->InsertColumn(2, LoadLocalizedString(kTextLimitPrice), kColumnLeft, alertWidth);
    alertList_->InsertColumn(3, LoadLocalizedString(kTextAccount), kColumnLeft, alertWidth + 12);
    // Again with 300: 300 / 5 - 5 = 55. The columns become 75, 65, 55, 46 and 46, together 287.
    // The unequal additions give account and contract more room than the two quantities.
    const int orderWidth = listWidth / 5 - 5;
    orderList_->InsertColumn(0, LoadLocalizedString(kTextAccount), kColumnLeft, orderWidth + 20);
    orderList_->InsertColumn(1, LoadLocalizedString(kTextContract), kColumnLeft, orderWidth + 10);
    orderList_->InsertColumn(2, LoadLocalizedString(kTextPrice), kColumnLeft, orderWidth);
    orderList_->InsertColumn(3, LoadLocalizedString(kTextBidQuantity), kColumnLeft, orderWidth - 9);
    orderList_->InsertColumn(4, LoadLocalizedString(kTextAskQuantity), kColumnLeft, orderWidth - 9);
    // From here the lists draw their texts from these objects on demand, so a refresh needs to
    // pass on no more than the number of rows.
    alertList_->SetOwnerData(&alertRows_);
    orderList_->SetOwnerData(&orderRows_);

    QtComboList kinds(*Combo(kPriceKindCombo));
    FillTriggerPriceCombo(kinds);
    QtComboList conditions(*Combo(kConditionCombo));
    FillConditionCombo(conditions);
    QtComboList sides(*Combo(kSideCombo));
    FillBidAskCombo(sides);

    // Order entry needs the right; the pickers and the lists stay usable.
    const bool canEnter = controller_.getProfileRights().canEnterOrders;
    // The right is read once, when the page is created. SendStoredOrder reads it again for itself,
    // since activating a row does not go through these buttons.
    for (int id : {kAddOrderButton, kAmendOrderButton, kRemoveOrderButton, kAmendAlertButton,
                   kRemoveAlertButton, kAddAlertButton})
        Button(id)->setEnabled(canEnter);

    RefreshAlertList();
    RefreshStoredOrderList();
    Edit(kQuantityEdit)->setText(QStringLiteral("1"));
    FillAccountCombos();

    book_->Load();
    // The subscription needs the handle from this registration, and the destructor uses the same
    // handle to end it. Replacing the registration without unsubscribing first would lose that
    // handle.
    registration_ = std::make_unique<WindowRegistration>(executor_.windows(), *this);
    executor_.subscribe(registration_->handle(),
                        kEventPriceUpdate | kEventAccountChanged | kEventSettingsChanged);
}

// Runs at creation and again when the settings message reports changed accounts.
void PriceAlertPage::FillAccountCombos() {
    for (int id : {kAlertAccountCombo, kOrderAccountCombo})
        FillAccountCombo(*Combo(id), controller_.getAccountQuickSearchTable());
}

// For prices, accounts and contracts wParam carries a pointer, and 0 is ignored before it is used.
// For settings it is a plain number that tells what changed. The answer is 0 in all cases.
LResult PriceAlertPage::OnEventMessage(unsigned message, WParam wParam, LParam) {
    switch (message) {
        case WM_VEXA_PRICE_UPDATE:
            if (wParam != 0 &&
                book_->OnPriceUpdate(*reinterpret_cast<const PriceUpdateView*>(wParam)) > 0)
                RefreshAlertList();
            break;
        case WM_VEXA_SETTINGS_CHANGED:
            // Other kinds of settings change need no action here, as the mouse wheel setting is
            // asked for through a function.
            if (wParam == kSettingsChangedAccounts) FillAccountCombos();
            break;
        case WM_VEXA_ACCOUNT_CHANGED: {
            if (wParam == 0) break;
            // Makes a copy of the characters, so the page does not hold on to the sender's buffer
            // after the message.
            const QString account =
                QString::fromWCharArray(reinterpret_cast<const wchar_t*>(wParam));
            // A box that already shows the account is left alone, since setting its text again
            // would move the cursor and send change signals for nothing.
            for (int id : {kAlertAccountCombo, kOrderAccountCombo})
                if (Combo(id)->currentText() != account) Combo(id)->setEditText(account);
            break;
        }
        case WM_VEXA_PAGES_SET_CONTRACT: {
            if (wParam == 0) break;
            const QString code = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(wParam));
            Edit(kAlertContractEdit)->setText(code);
            Edit(kOrderContractEdit)->setText(code);
            break;
        }
        default:
            break;
    }
    return 0;
}

// ---- AlertHost

void PriceAlertPage::subscribeAlertContracts(const std::vector<std::wstring>& codes) {
    // Gives up quietly without an agent or when no list can be created. Status 0 counts as
    // success, and the pointer is tested as well.
    auto agent = executor_.getAgent();
    if (!agent) return;
    qmx::ZqSharedPtrT<api::IUnicodeStringList> list;
    if (agent->createUnicodeStringList(std::addressof(list)) != 0 || !list) return;
    for (const std::wstring& code : codes) list->append(code.c_str());
    // Uses the same key as unsubscribeAlertContract; both have to name the same subscription, or
    // one would not end what the other started.
    agent->subscribeContracts(list.Get(), kAlertSubscriptionKey);
}

void PriceAlertPage::unsubscribeAlertContract(const std::wstring& code) {
    if (auto agent = executor_.getAgent())
        agent->unsubscribeContract(code.c_str(), kAlertSubscriptionKey);
}

// No agent, a failed lookup and an unknown account all give an empty text. The telephone is extra
// information, so a missing one does not stop an alert from being announced.
std::wstring PriceAlertPage::telephoneOf(const std::wstring& account) {
    auto agent = executor_.getAgent();
    qmx::ZqSharedPtrT<api::IAccount> found;
    if (!agent || agent->getAccount(account.c_str(), std::addressof(found)) != 0 || !found)
        return {};
    return TextOrEmpty(found->getTelephone());
}

// Tests the function first, because calling an empty std::function throws. Setting announce to
// empty is therefore a way to keep the page silent.
void PriceAlertPage::announceAlert(const std::shared_ptr<PriceAlertEntry>& alert, double price,
                                   const std::wstring& telephone) {
    if (announce) announce(*alert, price, telephone);
}

void PriceAlertPage::saveAlertFile(int kind) {
    controller_.saveAlertFile(kind);
}

// ---- alerts

void PriceAlertPage::RefreshAlertList() {
    // The number of rows may stay the same when an entry is amended, so the viewport is repainted
    // explicitly as well; otherwise the old texts could remain on the screen.
    alertList_->SetRowCount(static_cast<int>(controller_.getPriceAlerts().size()));
    alertList_->viewport()->update();
}

// The common last step of adding, amending and removing. It resets the two combos and drops the
// held contract, but leaves the typed contract, account and price, so a similar alert can be
// entered next.
void PriceAlertPage::SaveAlerts() {
    saveAlertFile(kAlertFile);
    Combo(kPriceKindCombo)->setCurrentIndex(0);
    Combo(kConditionCombo)->setCurrentIndex(0);
    alertContract_ = {};
    RefreshAlertList();
}

// Every test comes before the first change, so a return on the way leaves the list, the book and
// the file as they were. The order is field checks, duplicate, full list, confirmation, then
// storing.
void PriceAlertPage::OnAddAlert() {
    OrderActionHelper* helper = Helper();
    if (helper == nullptr) return;
    window_kit::LineEditField contract(*Edit(kAlertContractEdit));
    ComboEditField account(*Combo(kAlertAccountCombo));
    window_kit::LineEditField price(*Edit(kAlertPriceEdit));
    FieldError error = kFieldErrorNone;
    if (!helper->CheckAlertEntry(contract, account, price, error)) return;
    const ComboBoxField accountField(*Combo(kAlertAccountCombo));
    const ComboBoxField kind(*Combo(kPriceKindCombo));
    const ComboBoxField condition(*Combo(kConditionCombo));
    std::shared_ptr<PriceAlertEntry> created;
    // Id 0 and true ask for a new entry, which comes back in created. A true result means that an
    // equal alert exists; a false one does not yet promise an entry, hence the separate test of
    // created.
    if (ReadPriceAlertForm(controller_.getPriceAlerts(), contract, accountField, price, kind,
                           condition, 0, true, created)) {
        ShowInfoDialog(LoadLocalizedString(kTextAlertExists));
        return;
    }
    if (!created) return;
    // A full list is told before the user is asked to confirm an entry it cannot take.
    if (controller_.getPriceAlerts().size() >= static_cast<std::size_t>(kMaxPriceAlerts)) {
        ShowListFullMessage(BoundedList::PriceAlerts);
        return;
    }
    if (!ShowConfirmDialog(LoadLocalizedString(kTextAreYouSure))) return;
    // The settings may still refuse the entry. The book is told only after they have taken it, so
    // it does not watch an alert that is missing from the list.
    if (!controller_.getUserSettings().addPriceAlert(created)) return;
    book_->AddAlert(created, true);
    SaveAlerts();
}

// A negative row means that nothing is selected, and the button then does nothing.
void PriceAlertPage::OnAmendAlert() {
    const int row = alertList_->GetSelectedRow();
    if (row >= 0) AmendAlert(row);
}

// Reached from the button and from activating a row, so it checks the row itself.
void PriceAlertPage::AmendAlert(int row) {
    auto& alerts = controller_.getPriceAlerts();
    if (row < 0 || static_cast<std::size_t>(row) >= alerts.size()) return;
    // Copies the pointer and not the reference into the list: the modal dialog runs its own event
    // loop, in which alerts can fire and the list can shrink. The row number is not used again
    // after the dialog.
    const std::shared_ptr<PriceAlertEntry> alert = alerts[static_cast<std::size_t>(row)];
    PriceAlertAmendFrm dialog(controller_, executor_, helper_, alerts, alert);
    if (window_kit::RunModal(dialog) != QDialog::Accepted) return;
    // Alerts may have fired meanwhile: find it again by its id.
    if (dialog.GetResult() == 0 && !book_->Erase(alert->id)) return;
    // Reached after a removal and after a change; in the second case the dialog has already
    // written the new values to the shared entry. An alert that is gone by the time it should be
    // removed ends the method earlier, without a save.
    SaveAlerts();
}

// Asks for no confirmation. No dialog runs between reading the row and erasing, so the row still
// names the entry the user selected.
void PriceAlertPage::OnRemoveAlert() {
    const int row = alertList_->GetSelectedRow();
    auto& alerts = controller_.getPriceAlerts();
    if (row < 0 || static_cast<std::size_t>(row) >= alerts.size()) return;
    book_->Erase(alerts[static_cast<std::size_t>(row)]->id);
    SaveAlerts();
}

// ---- stored orders

void PriceAlertPage::RefreshStoredOrderList() {
    // Sets the count and then repaints, for the same reason as with the alerts: amending an order
    // does not change how many there are.
    orderList_->SetRowCount(static_cast<int>(controller_.getStoredOrders().size()));
    orderList_->viewport()->update();
}

// The counterpart of SaveAlerts for the other form. Only the side is reset; account, contract,
// price and quantity remain for the next entry.
void PriceAlertPage::SaveStoredOrders() {
    saveAlertFile(kStoredOrderFile);
    Combo(kSideCombo)->setCurrentIndex(0);
    orderContract_ = {};
    RefreshStoredOrderList();
}

// Takes the same steps as OnAddAlert, except that no book is involved: a stored order waits for
// the user to send it and is not compared with incoming prices here.
void PriceAlertPage::OnAddStoredOrder() {
    OrderActionHelper* helper = Helper();
    if (helper == nullptr) return;
    window_kit::LineEditField contract(*Edit(kOrderContractEdit));
    ComboEditField account(*Combo(kOrderAccountCombo));
    window_kit::LineEditField price(*Edit(kOrderPriceEdit));
    window_kit::LineEditField quantity(*Edit(kQuantityEdit));
    FieldError error = kFieldErrorNone;
    if (!helper->CheckStoredOrderEntry(contract, account, price, quantity, error)) return;
    const ComboBoxField accountField(*Combo(kOrderAccountCombo));
    const ComboBoxField side(*Combo(kSideCombo));
    std::shared_ptr<StoredOrderEntry> created;
    if (ReadStoredOrderForm(controller_.getStoredOrders(), contract, accountField, price, quantity,
                            side, 0, true, created)) {
        ShowInfoDialog(LoadLocalizedString(kTextStoredOrderExists));
        return;
    }
    if (!created) return;
    // Tested with >= before the question is asked, so a list that has just reached its limit
    // already refuses the next order. With 10 allowed and 10 stored, the message appears and the
    // user is not asked to confirm.
    if (controller_.getStoredOrders().size() >= static_cast<std::size_t>(kMaxStoredOrders)) {
        ShowListFullMessage(BoundedList::StoredOrders);
        return;
    }
    if (!ShowConfirmDialog(LoadLocalizedString(kTextAreYouSure))) return;
    if (!controller_.getUserSettings().addStoredOrder(created)) return;
    SaveStoredOrders();
}

void PriceAlertPage::OnAmendStoredOrder() {
    const int row = orderList_->GetSelectedRow();
    auto& orders = controller_.getStoredOrders();
    if (row < 0 || static_cast<std::size_t>(row) >= orders.size()) return;
    // Shared ownership keeps the order valid while the dialog runs, whatever happens to the list
    // in the meantime.
    const std::shared_ptr<StoredOrderEntry> order = orders[static_cast<std::size_t>(row)];
    StoredOrderAmendFrm dialog(controller_, executor_, helper_, orders, order);
    if (window_kit::RunModal(dialog) != QDialog::Accepted) return;
    // Removal goes by id, not by the row read before the dialog. With result 1 there is nothing to
    // do here, as the dialog changed the order itself.
    if (dialog.GetResult() == 0) EraseStoredOrder(orders, order->id);
    SaveStoredOrders();
}

// Removes the selected order at once, without a question, and saves. Without a selection the row
// is negative and nothing happens.
void PriceAlertPage::OnRemoveStoredOrder() {
    const int row = orderList_->GetSelectedRow();
    auto& orders = controller_.getStoredOrders();
    if (row < 0 || static_cast<std::size_t>(row) >= orders.size()) return;
    EraseStoredOrder(orders, orders[static_cast<std::size_t>(row)]->id);
    SaveStoredOrders();
}

// The order leaves the list only after the send function has returned 0. With any other value it
// stays stored and unchanged, so the user can try again. The call is qualified with frontend::
// because this method has the same name and would hide the free function.
void PriceAlertPage::SendStoredOrder(int row) {
    auto& orders = controller_.getStoredOrders();
    OrderActionHelper* helper = Helper();
    if (helper == nullptr || row < 0 || static_cast<std::size_t>(row) >= orders.size()) return;
    const std::shared_ptr<StoredOrderEntry> order = orders[static_cast<std::size_t>(row)];
    // The same right as the page's order buttons.
    if (frontend::SendStoredOrder(*order, *helper, controller_.getProfileRights().canEnterOrders) !=
        0)
        return;
    // Erases by id, so the right order goes even if rows moved while it was being sent. The
    // pointer held in this method keeps the id readable until the end.
    EraseStoredOrder(orders, order->id);
    SaveStoredOrders();
}

// ---- pickers and typed contracts

void PriceAlertPage::ResolveFormContract(int editId, qmx::ZqSharedPtrT<api::IContract>& held) {
    // Replaces the held contract in any case. A field of blanks becomes empty after trimming, and
    // ContractOf then gives an empty pointer, so an earlier contract does not linger behind a
    // cleared field.
    held = ContractOf(executor_, Edit(editId)->text().trimmed().toStdWString());
}

// The dialogs passed to the constructor win over the controller's. Cancelling the search leaves
// both the field and the held contract as they were.
void PriceAlertPage::SearchContract(int editId, qmx::ZqSharedPtrT<api::IContract>& held) {
    SearchDialogs* dialogs = search_ != nullptr ? search_ : controller_.getSearchDialogs();
    if (dialogs == nullptr) return;
    std::shared_ptr<const ContractView> chosen;
    window_kit::SetTopmost(*window(), true);
    const bool picked = dialogs->RunContractSearch(true, chosen);
    // Comes before the test of the result, so the window does not stay on top after a cancelled
    // search.
    window_kit::SetTopmost(*window(), false);
    if (!picked || !chosen) return;
    Edit(editId)->setText(Q(chosen->getCode()));
    // Called directly because setting the text moves no focus, so the focus watch would not notice
    // the new code.
    ResolveFormContract(editId, held);
}

// Works like the contract search but keeps no object, as the account boxes are read by their text.
// An account without an id empties the box.
void PriceAlertPage::SearchAccount(int comboId) {
    SearchDialogs* dialogs = search_ != nullptr ? search_ : controller_.getSearchDialogs();
    if (dialogs == nullptr) return;
    std::shared_ptr<const AccountView> chosen;
    window_kit::SetTopmost(*window(), true);
    const bool picked = dialogs->RunAccountSearch(chosen);
    window_kit::SetTopmost(*window(), false);
    if (picked && chosen) Combo(comboId)->setEditText(Q(chosen->getId().value_or(L"")));
}

}  // namespace dorvane::vexa::frontend
