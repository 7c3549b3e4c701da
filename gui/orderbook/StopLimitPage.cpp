/*
 * Builds the stop-limit page and its amend dialog and joins their widgets to rule objects that
 * make the decisions. A button wraps the fields in text controls and passes them to the rules
 * together with an order helper. OnEventMessage hands a stop-order result to the rules, and
 * Refresh then copies the row count, widths and out-of-date mark to the list, which asks for cell
 * text through Rows. CreatePage has to follow the constructor, as it adds the columns Refresh
 * measures. One amend dialog is made on first use, then reloaded and shown again.
 */
#include "gui/orderbook/StopLimitPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "gui/common/ColumnTables.h"
#include "gui/common/KeyFocus.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/windowkit/OrderWindowKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "gui/services/windowkit/WindowHelpers.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

using window_kit::LineEditField;
using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr unsigned kStopLimitEventMask = kEventOrderUpdate | kEventAccountChanged |
                                         kEventSettingsChanged | kEventStopOrderUpdate |
                                         kEventOrderPlaced | kEventOrdersRecovered;  // 0xB1880

// Lets the shared fill helpers write into a Qt combo. It only borrows the box, so it is made on
// the stack for the filling and must not outlive it.
class QtCombo final : public ComboList {
public:
    explicit QtCombo(QComboBox& combo) : combo_(combo) {}
    void insertString(int index, const std::wstring& text) override {
        combo_.insertItem(index, Q(text));
    }
    void setCurrentSelection(int index) override { combo_.setCurrentIndex(index); }

private:
    QComboBox& combo_;
};

// The up-down control beside `buddy`, no taller than the field it steps.
window_kit::UpDownControl* Spin(QWidget* parent, int id, const QLineEdit& buddy) {
    auto* spin = Named(new window_kit::UpDownControl(parent), id);
    // The buddy only lends its height; the two are not linked here. Stepping works only once the
    // caller sets onDelta.
    spin->setFixedSize(18, buddy.sizeHint().height());
    return spin;
}

// The page's account boxes: upper case and sorted.
QComboBox* AccountCombo(QWidget* parent, int id) {
    auto* combo = Named(new QComboBox(parent), id);
    window_kit::MakeAccountCombo(*combo, {.sorted = true, .upperCase = true});
    return combo;
}

}  // namespace

// ---- amend dialog

StopLimitAmendFrm::StopLimitAmendFrm(OrderBookHost& host, const StopOrders* all,
                                     std::function<void()> refresh, OrderActionHelper* helper,
                                     QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags),
      rules_(host, all, std::move(refresh)),
      helper_(helper) {
    setObjectName(QStringLiteral("426"));
    setWindowTitle(Text(5918));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* root = new QHBoxLayout(this);
    auto* condition = new QGroupBox(Text(5892), this);
    auto* c = new QGridLayout(condition);
    condition_ = Named(new QLineEdit(condition), 1740);
    kind_ = Named(new QComboBox(condition), 1710);
    compare_ = Named(new QComboBox(condition), 1711);
    trigger_ = Named(new QLineEdit(condition), 1741);
    // The user cannot change what the condition watches or how it compares, but a disabled widget
    // still takes setText and setCurrentIndex, so LoadStopOrder can fill it. Trigger, order price,
    // quantity and T+1 stay open to editing.
    condition_->setEnabled(false);
    kind_->setEnabled(false);
    compare_->setEnabled(false);
    c->addWidget(new QLabel(Text(5135)), 0, 0);
    c->addWidget(condition_, 0, 1);
    c->addWidget(new QLabel(Text(5893)), 1, 0);
    c->addWidget(kind_, 1, 1);
    c->addWidget(new QLabel(Text(5500)), 2, 0);
    c->addWidget(compare_, 2, 1);
    c->addWidget(new QLabel(Text(5507)), 3, 0);
    c->addWidget(trigger_, 3, 1);
    auto* triggerSpin = Spin(condition, 1755, *trigger_);
    c->addWidget(triggerSpin, 3, 2);
    auto* order = new QGroupBox(Text(5256), this);
    auto* o = new QGridLayout(order);
    account_ = Named(new QLineEdit(order), 1140);
    orderContract_ = Named(new QLineEdit(order), 1742);
    orderPrice_ = Named(new QLineEdit(order), 1743);
    quantity_ = Named(new QLineEdit(order), 1194);
    side_ = Named(new QComboBox(order), 1141);
    tPlusOne_ = Named(new QCheckBox(QStringLiteral("T+1"), order), 1245);
    account_->setEnabled(false);
    orderContract_->setEnabled(false);
    side_->setEnabled(false);
    o->addWidget(new QLabel(Text(5105)), 0, 0);
    o->addWidget(account_, 0, 1);
    o->addWidget(new QLabel(Text(5135)), 1, 0);
    o->addWidget(orderContract_, 1, 1);
    o->addWidget(new QLabel(Text(5916)), 2, 0);
    o->addWidget(orderPrice_, 2, 1);
    auto* priceSpin = Spin(order, 1756, *orderPrice_);
    o->addWidget(priceSpin, 2, 2);
    o->addWidget(new QLabel(Text(5249)), 3, 0);
    o->addWidget(quantity_, 3, 1);
    auto* quantitySpin = Spin(order, 1196, *quantity_);
    o->addWidget(quantitySpin, 3, 2);
    window_kit::MakeDigitsOnlyEdit(*quantity_);
    for (QLineEdit* edit : {condition_, account_, orderContract_})
        window_kit::MakeUpperCaseEdit(*edit);
    // Wide enough for a whole contract code and account number.
    for (QLineEdit* edit : {condition_, trigger_, account_, orderContract_, orderPrice_, quantity_})
        edit->setMinimumWidth(90);
    o->addWidget(new QLabel(Text(5409)), 0, 2);
    o->addWidget(side_, 0, 3);
    o->addWidget(tPlusOne_, 1, 3);
    auto* buttons = new QVBoxLayout;
    auto* place = Named(new QPushButton(Text(5501), this), 1757);
    auto* change = Named(new QPushButton(Text(5415), this), 1758);
    auto* cancel = Named(new QPushButton(Text(5416), this), 1136);
    buttons->addWidget(place);
    buttons->addWidget(change);
    buttons->addWidget(cancel);
    buttons->addStretch();
    root->addWidget(condition);
    root->addWidget(order);
    root->addLayout(buttons);
    // These adapters are needed only while the boxes are filled. The order of the entries matters
    // afterwards: LoadStopOrder selects them by index and Act hands the index back to the rules.
    QtCombo kinds(*kind_), compares(*compare_), sides(*side_);
    FillTriggerPriceCombo(kinds);
    FillConditionCombo(compares);
    FillBidAskCombo(sides);
    QObject::connect(place, &QPushButton::clicked, this, [this] { OnPlace(); });
    QObject::connect(change, &QPushButton::clicked, this, [this] { OnAmend(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnWithdraw(); });
    // The up-down control and the mouse wheel share this step, so both follow the same rule. The
    // field wrapper is made anew for each step, and the rules work on the edit through it.
    const auto stepTrigger = [this](bool up) {
        LineEditField field(*trigger_);
        rules_.StepTriggerPrice(field, up);
    };
    const auto stepPrice = [this](bool up) {
        LineEditField field(*orderPrice_);
        rules_.StepOrderPrice(field, up);
    };
    const auto stepQuantity = [this](bool up) { StepQuantityOf(*quantity_, up); };
    triggerSpin->onDelta = [stepTrigger](int delta) { stepTrigger(window_kit::IsUpDelta(delta)); };
    priceSpin->onDelta = [stepPrice](int delta) { stepPrice(window_kit::IsUpDelta(delta)); };
    quantitySpin->onDelta = [stepQuantity](int delta) {
        stepQuantity(window_kit::IsUpDelta(delta));
    };
    // Captures the host's address, as the constructor's own parameter is gone when the wheel
    // turns. Being a callable, it reads the setting when asked, not once at construction.
    const auto wheelOn = [h = &host] { return h->settings().getMouseWheel(); };
    StepOnWheel(*trigger_, wheelOn, stepTrigger);
    StepOnWheel(*orderPrice_, wheelOn, stepPrice);
    StepOnWheel(*quantity_, wheelOn, stepQuantity);
    // Neither key starts an action here; both handlers only answer true. A plain QDialog would
    // close on Escape and could press an auto-default button such as Place on Enter.
    new window_kit::EnterEscapeFilter(
        *this, [] { return true; }, [] { return true; });
    // The page keeps this dialog and loads it again for the next stop order, so closing must hide
    // it and not destroy it.
    window_kit::InstallCloseAsHide(*this);
    window_kit::SetTopmost(*this, true);
}

// Finds a child by the name made from its id and by its type, at any depth, and gives null when
// none fits. The type counts: 1742 is a line edit in this dialog but a combo box on the page.
QLineEdit* StopLimitAmendFrm::Edit(int id) const {
    return findChild<QLineEdit*>(window_kit::IdName(id));
}
QComboBox* StopLimitAmendFrm::Combo(int id) const {
    return findChild<QComboBox*>(window_kit::IdName(id));
}
QPushButton* StopLimitAmendFrm::Button(int id) const {
    return findChild<QPushButton*>(window_kit::IdName(id));
}

// A helper given at construction wins. Otherwise the shared one is looked up at each use, and
// callers test the result for null before acting.
OrderActionHelper* StopLimitAmendFrm::Helper() const {
    return helper_ != nullptr ? helper_ : OrderActionHelper::Instance();
}

// The rules take the order first and turn it into form values, which are then copied to the
// widgets. A second call replaces each field, so nothing of the order shown before remains.
void StopLimitAmendFrm::LoadStopOrder(const StopOrderPtr& order) {
    rules_.Load(order);
    const auto& f = rules_.form();
    condition_->setText(Q(f.conditionContract));
    orderContract_->setText(Q(f.orderContract));
    kind_->setCurrentIndex(f.triggerKindIndex);
    compare_->setCurrentIndex(f.conditionIndex);
    trigger_->setText(Q(f.trigger));
    account_->setText(Q(f.account));
    orderPrice_->setText(Q(f.orderPrice));
    quantity_->setText(Q(f.quantity));
    side_->setCurrentIndex(f.sideIndex);
    tPlusOne_->setChecked(f.tPlusOne);
}

// Place and Amend take the same fields, so the action comes in as a member pointer and the fields
// are gathered once. A refused action leaves the dialog open; other results hide it. Without a
// helper nothing happens.
void StopLimitAmendFrm::Act(
    StopAction (StopLimitAmendRules::*action)(OrderActionHelper&, StopLimitAmendRules::Fields)) {
    OrderActionHelper* helper = Helper();
    if (helper == nullptr) return;
    LineEditField condition(*condition_), trigger(*trigger_), account(*account_),
        contract(*orderContract_), price(*orderPrice_), quantity(*quantity_);
    // The fields are matched by position. The three indexes, trigger kind, compare and side, are
    // plain integers, so swapping two of them would still compile and pass the wrong condition or
    // side.
    const StopAction result = (rules_.*action)(
        *helper, {condition, trigger, account, contract, price, quantity, kind_->currentIndex(),
                  compare_->currentIndex(), side_->currentIndex(), tPlusOne_->isChecked()});
    // Hidden as its close box hides it: it opens again where the user left it.
    if (result != StopAction::Refused) window_kit::HideKeepingPlace(*this);
}

void StopLimitAmendFrm::OnPlace() {
    Act(&StopLimitAmendRules::Place);
}

void StopLimitAmendFrm::OnAmend() {
    Act(&StopLimitAmendRules::Amend);
}

// Needs no fields: the rules work from the order they were loaded with, so edits in the dialog are
// not passed on.
void StopLimitAmendFrm::OnWithdraw() {
    OrderActionHelper* helper = Helper();
    if (helper == nullptr) return;
    if (rules_.Withdraw(*helper) != StopAction::Refused) window_kit::HideKeepingPlace(*this);
}

// ---- page

class StopLimitPage::Rows final : public ListCallbackHandler, public ListDisplayInfoSource {
public:
    explicit Rows(StopLimitPage& page) : page_(page) {}
    ColorRef GetRowBkColor(int row, ItemData) override { return page_.rules_.RowColour(row); }
    // Same colour as an unselected row, so selecting a row does not hide what its colour tells.
    ColorRef GetSelectedRowBkColor(int row, ItemData) override {
        return page_.rules_.RowColour(row);
    }
    // Every column is left-aligned.
    int GetHeaderTextFormat(int, int offered) override { return offered & ~3; }
    int GetCellTextFormat(int, int, ItemData, int offered) override { return offered & ~3; }
    void OnCellActivated(int row, int, ItemData, const std::wstring&) override {
        page_.OpenAmendDialog(row);
    }
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        if (page_.rules_.Count() > 0) text = page_.rules_.CellText(row, col);
    }

private:
    StopLimitPage& page_;
};

StopLimitPage::StopLimitPage(OrderBookHost& host, EventBridge& bridge, const UIMetrics& metrics,
                             QWidget* parent, SearchDialogs* search, OrderActionHelper* helper)
    : QWidget(parent),
      host_(host),
      bridge_(bridge),
      rules_(host),
      helper_(helper),
      search_(search),
      registration_(bridge.windows(), *this),
      rows_(std::make_unique<Rows>(*this)) {
    setObjectName(QStringLiteral("335"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    auto* title = Named(new QLabel(Text(5910), this), 1728);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    auto* heading = new QHBoxLayout;
    heading->addWidget(title);
    heading->addWidget(Named(new QLabel(Text(5911), this), 1729));
    heading->addStretch();
    root->addLayout(heading);
    root->addWidget(Named(new QLabel(Text(5912), this), 1730));

    form_ = new QWidget(this);
    auto* formLayout = new QHBoxLayout(form_);
    formLayout->setContentsMargins(0, 0, 0, 0);
    auto* condition = new QGroupBox(Text(5892), form_);
    auto* c = new QGridLayout(condition);
    contract_ = Named(new QLineEdit(condition), 1740);
    trigger_ = Named(new QLineEdit(condition), 1741);
    stopType_ = Named(new QComboBox(condition), 1742);
    auto* searchContract = Named(new QPushButton(Text(5242), condition), 1134);
    searchContract->setFixedWidth(24);
    c->addWidget(new QLabel(Text(5135)), 0, 0);
    c->addWidget(contract_, 0, 1);
    c->addWidget(searchContract, 0, 2);
    c->addWidget(new QLabel(Text(5507)), 1, 0);
    c->addWidget(trigger_, 1, 1);
    auto* triggerSpin = Spin(condition, 1755, *trigger_);
    c->addWidget(triggerSpin, 1, 2);
    c->addWidget(new QLabel(Text(5913)), 2, 0);
    c->addWidget(stopType_, 2, 1);
    auto* order = new QGroupBox(Text(5256), form_);
    auto* o = new QGridLayout(order);
    account_ = AccountCombo(order, 1140);
    quantity_ = Named(new QLineEdit(order), 1194);
    markup_ = Named(new QLineEdit(order), 1195);
    tPlusOne_ = Named(new QCheckBox(QStringLiteral("T+1"), order), 1245);
    auto* searchAccount = Named(new QPushButton(Text(5242), order), 1135);
    searchAccount->setFixedWidth(24);
    auto* add = Named(new QPushButton(Text(5909), order), 1686);
    o->addWidget(new QLabel(Text(5105)), 0, 0);
    o->addWidget(account_, 0, 1);
    o->addWidget(searchAccount, 0, 2);
    o->addWidget(new QLabel(Text(5249)), 1, 0);
    o->addWidget(quantity_, 1, 1);
    auto* quantitySpin = Spin(order, 1196, *quantity_);
    o->addWidget(quantitySpin, 1, 2);
    o->addWidget(new QLabel(Text(5250)), 2, 0);
    o->addWidget(markup_, 2, 1);
    auto* markupSpin = Spin(order, 1193, *markup_);
    o->addWidget(markupSpin, 2, 2);
    o->addWidget(tPlusOne_, 2, 3);
    window_kit::MakeUpperCaseEdit(*contract_);
    window_kit::MakeDigitsOnlyEdit(*quantity_);
    o->addWidget(add, 3, 1);
    formLayout->addWidget(condition, 1);
    formLayout->addWidget(order, 1);
    root->addWidget(form_);

    auto* tools = new QGroupBox(Text(5914), this);
    auto* t = new QHBoxLayout(tools);
    filter_ = AccountCombo(tools, 1143);
    auto* recover = Named(new QPushButton(Text(5275), tools), 1144);
    auto* change = Named(new QPushButton(Text(5415), tools), 1688);
    auto* cancel = Named(new QPushButton(Text(5416), tools), 1687);
    t->addWidget(new QLabel(Text(5105)));
    t->addWidget(filter_, 1);
    t->addWidget(recover);
    t->addWidget(change);
    t->addWidget(cancel);
    root->addWidget(tools);
    // The list's headings: "Condition" over the condition's columns, "Enter Order" over the
    // order's (CreatePage lines them up with the columns).
    auto* headings = new QHBoxLayout;
    headings->setSpacing(0);
    conditionHeading_ = Named(new QLabel(Text(5892), this), 1738);
    headings->addWidget(conditionHeading_);
    headings->addWidget(Named(new QLabel(Text(5256), this), 1739));
    headings->addStretch();
    root->addLayout(headings);
    // The row object is handed over twice, as the callback handler for colours, alignment and
    // activation and as the source of cell text. It has to exist before the list, hence its
    // creation in the initialiser list.
    list_ = new CListCtrlEx(MakeListStyle(metrics, 11), rows_.get(), this);
    list_->setObjectName(QStringLiteral("1095"));
    list_->SetOwnerData(rows_.get());
    root->addWidget(list_, 1);
    outOfDate_ = new window_kit::OutOfDateLine(*list_);

    QtCombo stopTypes(*stopType_);
    FillStopSideCombo(stopTypes);
    FillAccountCombo(*account_, host.settings().getAccountQuickSearchTable());
    FillAccountCombo(*filter_, host.settings().getAccountQuickSearchTable());
    // The right is read once, as the page is built; without local trading all four of these
    // buttons are disabled.
    const bool mayTrade = host.rights().localTrading;
    for (QPushButton* button : {recover, add, cancel, change}) button->setEnabled(mayTrade);

    QObject::connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    QObject::connect(change, &QPushButton::clicked, this, [this] { OnChange(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnWithdraw(); });
    QObject::connect(recover, &QPushButton::clicked, this, [this] { rules_.QueryStopOrders(); });
    QObject::connect(searchContract, &QPushButton::clicked, this, [this] {
        if (search_ == nullptr) return;
        LineEditField edit(*contract_);
        std::shared_ptr<const ContractView> chosen;
        // A text control over the box, local to the click, so the search has to be done with it
        // when OpenContractSearch returns.
        struct Target : TextControl {
            QLineEdit& e;
            explicit Target(QLineEdit& edit) : e(edit) {}
            std::wstring GetText() const override { return e.text().toStdWString(); }
            void SetText(const std::wstring& text) override { e.setText(Q(text)); }
        } target(*contract_);
        if (OpenContractSearch(*search_, true, nullptr, target, false, chosen) && chosen)
            rules_.HoldContract(chosen);
    });
    QObject::connect(searchAccount, &QPushButton::clicked, this, [this] {
        if (search_ == nullptr) return;
        struct Target : TextControl {
            QComboBox& c;
            explicit Target(QComboBox& combo) : c(combo) {}
            std::wstring GetText() const override { return c.currentText().toStdWString(); }
            void SetText(const std::wstring& text) override { c.setEditText(Q(text)); }
        } target(*account_);
        std::shared_ptr<const AccountView> chosen;
        // The choice reaches the box as text, through the target; the chosen view itself is not
        // used afterwards.
        OpenAccountSearch(*search_, true, nullptr, target, chosen);
    });
    // A pick from a box or Enter in it: a nick name becomes its account, an unknown account is
    // told; the filter's list follows its text either way, and an emptied filter is no account.
    const auto selectAccountIn = [this](QComboBox& combo) {
        QtComboBoxControl control(combo);
        qmx::ZqSharedPtrT<api::IAccount> account;
        SelectAccountFromCombo(control, host_.settings().getAccountQuickSearchTable(), nullptr,
                               host_.agent().Get(), account, false);
    };
    // The inner lambda is captured by value, since these handlers run after the constructor's
    // locals are gone.
    const auto selectAccount = [this, selectAccountIn] { selectAccountIn(*account_); };
    const auto selectFilter = [this, selectAccountIn] {
        if (!filter_->currentText().isEmpty()) selectAccountIn(*filter_);
        // Refresh reads the box itself, so it has to come after the lookup, which may have
        // replaced a nick name by its account.
        Refresh();
    };
    window_kit::OnComboSelChange(*account_, selectAccount);
    window_kit::OnComboSelChange(*filter_, selectFilter);
    window_kit::OnEditChange(*contract_, [this] { OnContractChanged(); });
    const auto stepPrice = [this](QLineEdit& edit, bool up) {
        LineEditField field(edit);
        rules_.StepPrice(field, up);
    };
    const auto stepQuantity = [this](bool up) { StepQuantityOf(*quantity_, up); };
    triggerSpin->onDelta = [this, stepPrice](int delta) {
        stepPrice(*trigger_, window_kit::IsUpDelta(delta));
    };
    markupSpin->onDelta = [this, stepPrice](int delta) {
        stepPrice(*markup_, window_kit::IsUpDelta(delta));
    };
    quantitySpin->onDelta = [stepQuantity](int delta) {
        stepQuantity(window_kit::IsUpDelta(delta));
    };
    const auto wheelOn = [this] { return host_.settings().getMouseWheel(); };
    StepOnWheel(*trigger_, wheelOn, [this, stepPrice](bool up) { stepPrice(*trigger_, up); });
    StepOnWheel(*markup_, wheelOn, [this, stepPrice](bool up) { stepPrice(*markup_, up); });
    StepOnWheel(*quantity_, wheelOn, stepQuantity);
    new window_kit::EnterEscapeFilter(
        *this,
        [this, selectAccount, selectFilter] {
            // Enter acts on whichever of these three boxes has the focus and does nothing
            // elsewhere. Text typed into the filter is applied here or at the next Refresh.
            if (window_kit::HasKeyFocus(contract_)) {
                OnContractChanged();
            } else if (window_kit::HasKeyFocus(filter_)) {
                selectFilter();
            } else if (window_kit::HasKeyFocus(account_)) {
                selectAccount();
            }
            return true;
        },
        [] { return true; });
    // Subscribed last, since an event may use the boxes, the list and the out-of-date line, all of
    // which exist by now.
    bridge_.subscribe(registration_.handle(), kStopLimitEventMask);
}

StopLimitPage::~StopLimitPage() {
    // Events are stopped first, so that none arrives while the page is being taken apart.
    bridge_.unsubscribe(registration_.handle());
    // The dialog holds a pointer to the stop orders kept by rules_ and a callback into rules_, so
    // it goes before them, whatever the order of the members.
    amend_.reset();
}

void StopLimitPage::CreatePage(const QRect& rect) {
    setGeometry(rect);
    // The 12 is the layout's margins, 6 on each side. A width of 812 leaves 800 and gives columns
    // of 80, with 70 for T+1, 790 in all. Below 112 the floor of 100 holds and the columns are 10
    // wide, with 0 for T+1.
    const int w = std::max(100, rect.width() - 12) / 10;
    const int captions[] = {5135, 5500, 5915, 5105, 5135, 5916, 5103, 5104, 5840};
    for (int i = 0; i < 9; ++i) list_->InsertColumn(i, LoadLocalizedString(captions[i]), 0, w);
    contractWidth_ = w;
    list_->InsertColumn(9, L"T+1", 0, w - 10);
    // Contract, compare and trigger price are the condition; the order's columns follow.
    conditionHeading_->setFixedWidth(3 * w + list_->frameWidth());
    // Asked only now that the columns exist, as the result leads to Refresh, which measures
    // columns 0 to 2.
    rules_.QueryStopOrders();
}

QLineEdit* StopLimitPage::Edit(int id) const {
    return findChild<QLineEdit*>(window_kit::IdName(id));
}
QComboBox* StopLimitPage::Combo(int id) const {
    return findChild<QComboBox*>(window_kit::IdName(id));
}
QPushButton* StopLimitPage::Button(int id) const {
    return findChild<QPushButton*>(window_kit::IdName(id));
}

OrderActionHelper* StopLimitPage::Helper() const {
    return helper_ != nullptr ? helper_ : OrderActionHelper::Instance();
}

void StopLimitPage::Refresh() {
    // The filter has to reach the rules before RefreshList picks the rows, and the count is read
    // after it.
    rules_.filterText = filter_->currentText().toStdWString();
    rules_.RefreshList();
    list_->SetRowCount(rules_.Count());
    // A stop order that no longer stands carries its state after the contract: the column
    // widens to show it whole, and the columns after it scroll.
    list_->FitColumnToText(0, contractWidth_);
    // Set after the fit, as column 0 may just have changed its width. Widths of 140, 80 and 80
    // give a heading of 300 plus the frame.
    conditionHeading_->setFixedWidth(list_->GetColumnWidth(0) + list_->GetColumnWidth(1) +
                                     list_->GetColumnWidth(2) + list_->frameWidth());
    // The cell texts are not stored in the list, so a repaint is needed even when the row count
    // stays the same but a text or colour has changed.
    list_->viewport()->update();
    outOfDate_->Show(rules_.MayBeOutOfDate());
}

void StopLimitPage::OnContractChanged() {
    rules_.OnContractChanged(contract_->text().toStdWString());
}

void StopLimitPage::OnAdd() {
    OrderActionHelper* helper = Helper();
    if (helper == nullptr) return;
    // lineEdit() is null for a combo box that is not editable, so the account box has to stay
    // editable. The rules get the controls themselves, not copies of the text.
    LineEditField contract(*contract_), account(*account_->lineEdit()), trigger(*trigger_),
        quantity(*quantity_), markup(*markup_);
    rules_.Add(*helper, {contract, account, trigger, quantity, markup, stopType_->currentIndex(),
                         tPlusOne_->isChecked()});
}

void StopLimitPage::OnChange() {
    const int row = list_->GetSelectedRow();
    if (row >= 0) OpenAmendDialog(row);
}

void StopLimitPage::OnWithdraw() {
    OrderActionHelper* helper = Helper();
    const int row = list_->GetSelectedRow();
    if (helper != nullptr && row >= 0) rules_.Withdraw(*helper, row);
}

void StopLimitPage::OpenAmendDialog(int row) {
    const StopOrderPtr order = rules_.Row(row);
    if (!order) return;
    // Made once and kept. It shares the page's stop orders through a pointer and asks for them
    // again through the callback. helper_ is passed as it is, even when null, so the dialog looks
    // up the shared helper itself.
    if (!amend_)
        amend_ = std::make_unique<StopLimitAmendFrm>(
            host_, &rules_.all(), [this] { rules_.QueryStopOrders(); }, helper_);
    // Loaded before it is shown, so the order from the last use does not appear.
    amend_->LoadStopOrder(order);
    window_kit::ShowInFront(*amend_);
}

// wParam depends on the message: a pointer to a result, an order or a text, or a plain number.
// Each cast has to match its message, and a null pointer is skipped. The orders-recovered message
// reads neither parameter.
LResult StopLimitPage::OnEventMessage(unsigned message, WParam wParam, LParam) {
    switch (message) {
        case WM_VEXA_STOP_ORDER_UPDATE:
            if (wParam != 0) {
                rules_.OnStopOrderUpdate(*reinterpret_cast<const StopOrderQueryResult*>(wParam));
                Refresh();
            }
            break;
        case WM_VEXA_ORDER_UPDATE:
            if (wParam != 0)
                rules_.OnOrderUpdate(*reinterpret_cast<const api::IOrderDetail*>(wParam));
            break;
        case WM_VEXA_ORDER_PLACED:
            if (wParam != 0)
                rules_.OnOrderPlaced(*reinterpret_cast<const OrderPlacedResult*>(wParam));
            break;
        case WM_VEXA_ORDERS_RECOVERED:
            // A stop that fired or was withdrawn while the link was down leaves the list now,
            // and the answer takes the out-of-date line with it.
            rules_.QueryStopOrders();
            break;
        case WM_VEXA_ACCOUNT_CHANGED:
            if (wParam != 0) {
                const QString code = Q(reinterpret_cast<const wchar_t*>(wParam));
                // Setting the same text again would move the cursor and drop a selection, so an
                // unchanged code is left alone.
                if (code != account_->currentText()) account_->setEditText(code);
            }
            break;
        case WM_VEXA_SETTINGS_CHANGED:
            // Only this value refills the boxes, and both are refilled from the same table so that
            // they offer the same accounts.
            if (wParam == 1) {
                FillAccountCombo(*account_, host_.settings().getAccountQuickSearchTable());
                FillAccountCombo(*filter_, host_.settings().getAccountQuickSearchTable());
            }
            break;
        case WM_VEXA_PAGES_SET_CONTRACT:
            if (wParam != 0) {
                const std::wstring code = reinterpret_cast<const wchar_t*>(wParam);
                // The rules decide whether the page takes the code; a refused one leaves the box
                // as it was.
                if (rules_.AcceptsContract(code)) contract_->setText(Q(code));
            }
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace dorvane::vexa::frontend
