/*
 * Runs the order-entry ticket: a contract, an account, a price and a quantity are entered, and BUY
 * or SELL sends the order. CreateModeless makes the widgets once and wraps them in adapters_,
 * through which the shared order-entry helpers reset, load and read them. SetContract loads a
 * contract into contract_ and the fields, and the price steppers use contract_. The account has
 * two sides that OnPlace brings together before sending: the text in the combo and shownAccount_,
 * the account whose holder is displayed. SetLayout and GetLayout restore and save the ticket, and
 * closing only hides it and sets closed_.
 */
#include "gui/orders/windows/OrderPlaceFrm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "api/util/TextParse.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/KeyFocus.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controller/ContractLookupAdapters.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/QtDrawing.h"
#include "gui/orders/windows/OrderTicketPlacement.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/windowkit/OrderWindowKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "gui/services/windowkit/WindowHelpers.h"
#include "gui/settings/SettingsContext.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kTicketContractEdit = 1010, kTicketContractSearch = 1050, kTicketAccountLabel = 1053,
              kTicketAccountCombo = 1049, kTicketAccountSearch = 1017, kTicketLockedBox = 1288,
              kTicketAccountName = 1059, kTicketPriceCaption = 1054, kTicketPriceEdit = 1018,
              kTicketPriceSpin = 1019, kTicketMarkupBox = 1156, kTicketMarkupLabel = 1157,
              kTicketQuantityEdit = 1020, kTicketQuantitySpin = 1021, kTicketAuctionBox = 1024,
              kTicketTypeCaption = 1056, kTicketTypeCombo = 1043, kTicketLimitCaption = 1057,
              kTicketTPlusOneBox = 1030, kTicketLimitEdit = 1031, kTicketLimitSpin = 1033,
              kTicketBuyButton = 1026, kTicketSellButton = 1028;

}  // namespace

// The order-entry controls of the shared helpers over the ticket's widgets.
struct OrderPlaceFrm::Adapters {
    // Several neighbouring parameters share a type, the four line edits above all, so arguments
    // passed in the wrong order still compile and would, for example, send a price into the
    // quantity control. The call in CreateModeless must follow this order.
    Adapters(QLabel& priceCaptionLabel, QLineEdit& contractEdit, QLineEdit& priceEdit,
             QLineEdit& quantityEdit, QLineEdit& limitPriceEdit, QLabel& typeCaptionLabel,
             QComboBox& typeCombo, QLabel& limitCaptionLabel, QWidget& limitSpinControl,
             QCheckBox& markupByBox, QLabel& markupValueLabel, QCheckBox& auctionBox,
             QCheckBox& tPlusOneBox, QComboBox& accountCombo)
        : priceCaption(priceCaptionLabel),
          contract(contractEdit),
          price(priceEdit),
          quantity(quantityEdit),
          limitPrice(limitPriceEdit),
          typeCaption(typeCaptionLabel),
          type(typeCombo),
          limitCaption(limitCaptionLabel),
          limitSpin(limitSpinControl),
          markupBy(markupByBox),
          markupValue(markupValueLabel),
          auction(auctionBox),
          tPlusOne(tPlusOneBox),
          account(accountCombo) {}
    QtLabelControl priceCaption;
    QtLineEditControl contract, price, quantity, limitPrice;
    QtWindowControl typeCaption;
    QtComboBoxControl type;
    QtWindowControl limitCaption, limitSpin;
    QtCheckBoxControl markupBy;
    QtLabelControl markupValue;
    QtCheckBoxControl auction, tPlusOne;
    QtComboBoxControl account;
};

OrderPlaceFrm::OrderPlaceFrm(ApplicationController& controller, AgentExecutor& executor,
                             OrderActionHelper* helper, QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags),
      PopupWindowBase<IOrderPlaceFrm>(*this, executor),
      controller_(controller),
      executor_(executor),
      helper_(helper) {}

// Adapters is a complete type at this point, which a std::unique_ptr needs in order to delete it.
// Members go before the QDialog base deletes its child widgets, so the adapters are destroyed
// before the widgets they wrap.
OrderPlaceFrm::~OrderPlaceFrm() = default;

QLineEdit* OrderPlaceFrm::Edit(int id) const {
    return findChild<QLineEdit*>(window_kit::IdName(id));
}
QCheckBox* OrderPlaceFrm::Box(int id) const {
    return findChild<QCheckBox*>(window_kit::IdName(id));
}
QComboBox* OrderPlaceFrm::Combo(int id) const {
    return findChild<QComboBox*>(window_kit::IdName(id));
}
QLabel* OrderPlaceFrm::Label(int id) const {
    return findChild<QLabel*>(window_kit::IdName(id));
}
CButtonEx* OrderPlaceFrm::Button(int id) const {
    return findChild<CButtonEx*>(window_kit::IdName(id));
}

// Gathers pointers to the members of adapters_ for one helper call; nothing is copied from the
// widgets. It dereferences adapters_ unchecked, so CreateModeless must have run. The account
// control is not part of the set and is passed to its helpers separately.
OrderEntryFields OrderPlaceFrm::Fields() {
    Adapters& a = *adapters_;
    OrderEntryFields fields;
    fields.priceCaption = &a.priceCaption;
    fields.contract = &a.contract;
    fields.price = &a.price;
    fields.quantity = &a.quantity;
    fields.limitPrice = &a.limitPrice;
    fields.typeCaption = &a.typeCaption;
    fields.type = &a.type;
    fields.limitCaption = &a.limitCaption;
    fields.limitSpin = &a.limitSpin;
    fields.markupBy = &a.markupBy;
    fields.markupValue = &a.markupValue;
    fields.auctionOrder = &a.auction;
    fields.tPlusOne = &a.tPlusOne;
    return fields;
}

void OrderPlaceFrm::CreateModeless() {
    if (built_) return;
    built_ = true;
    auto* grid = new QGridLayout(this);
    auto label = [this](int id, const QString& text) { return Named(new QLabel(text, this), id); };
    auto search = [this](int id) {
        auto* b = Named(new QPushButton(Text(kTextTicketSearch), this), id);
        b->setAutoDefault(false);
        b->setFixedWidth(28);
        return b;
    };
    auto* contract = Named(new QLineEdit(this), kTicketContractEdit);
    contract->setFont(ToQFont(L"Tahoma", controller_.getUIMetrics().GetFontHeight(), 400));
    auto* account = Named(new QComboBox(this), kTicketAccountCombo);
    window_kit::MakeAccountCombo(*account, {});
    auto* price = Named(new QLineEdit(this), kTicketPriceEdit);
    auto* priceSpin = Named(new window_kit::UpDownControl(this), kTicketPriceSpin);
    auto* quantity = Named(new QLineEdit(this), kTicketQuantityEdit);
    auto* quantitySpin = Named(new window_kit::UpDownControl(this), kTicketQuantitySpin);
    auto* limit = Named(new QLineEdit(this), kTicketLimitEdit);
    auto* limitSpin = Named(new window_kit::UpDownControl(this), kTicketLimitSpin);
    auto* type = Named(new QComboBox(this), kTicketTypeCombo);
    auto* buy = Named(new CButtonEx(this), kTicketBuyButton);
    auto* sell = Named(new CButtonEx(this), kTicketSellButton);
    buy->setText(Text(kTextTicketBuy));
    sell->setText(Text(kTextTicketSell));
    buy->SetColorAndFont(0xE8CCFF, L"Arial", 24, 700);
    sell->SetColorAndFont(0x80FFFF, L"Arial", 24, 700);
    buy->setMinimumHeight(40);
    sell->setMinimumHeight(40);
    buy->setAutoDefault(false);
    sell->setAutoDefault(false);

    // r advances with the last control of each row, so anything added to a row has to come before
    // the line with r++.
    int r = 0;
    grid->addWidget(label(1289, Text(kTextTicketId)), r, 0);
    grid->addWidget(contract, r, 1, 1, 2);
    grid->addWidget(search(kTicketContractSearch), r++, 3);
    auto* accountLabel = label(kTicketAccountLabel, Text(kTextTicketAccount));
    // ShowAccount marks an account by changing this label's Window colour, and a QLabel paints
    // that colour only when it fills its own background.
    accountLabel->setAutoFillBackground(true);
    grid->addWidget(accountLabel, r, 0);
    grid->addWidget(account, r, 1, 1, 2);
    grid->addWidget(search(kTicketAccountSearch), r++, 3);
    grid->addWidget(Named(new QCheckBox(Text(kTextTicketLocked), this), kTicketLockedBox), r, 0);
    grid->addWidget(label(1058, Text(kTextTicketName)), r, 1);
    grid->addWidget(label(kTicketAccountName, QStringLiteral("---")), r++, 2, 1, 2);
    grid->addWidget(label(kTicketPriceCaption, Text(kTextTicketPrice)), r, 0);
    grid->addWidget(price, r, 1, 1, 2);
    grid->addWidget(priceSpin, r++, 3);
    grid->addWidget(Named(new QCheckBox(Text(kTextTicketMarkupBy), this), kTicketMarkupBox), r, 1);
    grid->addWidget(label(kTicketMarkupLabel, QStringLiteral("0")), r++, 2);
    grid->addWidget(label(1055, Text(kTextTicketQuantity)), r, 0);
    grid->addWidget(quantity, r, 1, 1, 2);
    grid->addWidget(quantitySpin, r++, 3);
    grid->addWidget(Named(new QCheckBox(Text(kTextTicketAuction), this), kTicketAuctionBox), r, 0,
                    1, 2);
    grid->addWidget(Named(new QCheckBox(QStringLiteral("T+1"), this), kTicketTPlusOneBox), r++, 2);
    grid->addWidget(label(kTicketTypeCaption, Text(kTextTicketType)), r, 0);
    grid->addWidget(type, r++, 1, 1, 2);
    grid->addWidget(label(kTicketLimitCaption, Text(kTextTicketLimitPrice)), r, 0);
    grid->addWidget(limit, r, 1, 1, 2);
    grid->addWidget(limitSpin, r++, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buy);
    buttons->addWidget(sell);
    grid->addLayout(buttons, r, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // The type and limit rows start hidden. OnPlace later takes the limit edit's hidden state as
    // the sign that no limit price applies, so hiding it is more than a matter of looks.
    for (QWidget* hidden :
         {static_cast<QWidget*>(Label(kTicketTypeCaption)), static_cast<QWidget*>(type),
          static_cast<QWidget*>(Label(kTicketLimitCaption)), static_cast<QWidget*>(limit),
          static_cast<QWidget*>(limitSpin)})
        hidden->hide();

    // Must come after all the widgets exist and before the lines below that use adapters_, such as
    // FillAccountCombo. It also has to precede Subscribe, because OnEventMessage dereferences
    // adapters_ without a test.
    adapters_ = std::make_unique<Adapters>(
        *Label(kTicketPriceCaption), *contract, *price, *quantity, *limit,
        *Label(kTicketTypeCaption), *type, *Label(kTicketLimitCaption), *limitSpin,
        *Box(kTicketMarkupBox), *Label(kTicketMarkupLabel), *Box(kTicketAuctionBox),
        *Box(kTicketTPlusOneBox), *account);

    setWindowTitle(Text(kTextNewOrder));
    FillAccountCombo(adapters_->account, controller_.getAccountQuickSearchTable());
    Subscribe(kEventSettingsChanged | kEventAccountChanged);
    Box(kTicketTPlusOneBox)->setEnabled(controller_.getProfileRights().allowsTPlusOne);
    window_kit::SetEditText(*quantity, L"1");
    // Starts the combo with the current account but does not load its holder. shownAccount_ is not
    // set here, so FollowTypedAccount can still notice the difference when the first order is
    // placed.
    ExecutorAgentSource source(executor_);
    std::wstring only;
    GetCurrentAccount(only, source);
    account->setEditText(Q(only));

    connect(buy, &QPushButton::clicked, this, [this] { OnPlace(1); });
    connect(sell, &QPushButton::clicked, this, [this] { OnPlace(0); });
    connect(Box(kTicketAuctionBox), &QCheckBox::clicked, this, [this] { OnAuctionToggled(); });
    // clicked is emitted for the user's action only. A tick set by ApplyMarkupSettings therefore
    // does not count as the user's own choice in markupTicked_.
    connect(Box(kTicketMarkupBox), &QCheckBox::clicked, this,
            [this](bool ticked) { markupTicked_ = ticked; });
    connect(findChild<QPushButton*>(window_kit::IdName(kTicketContractSearch)),
            &QPushButton::clicked, this, [this] { OnContractSearch(); });
    connect(findChild<QPushButton*>(window_kit::IdName(kTicketAccountSearch)),
            &QPushButton::clicked, this, [this] { OnAccountSearch(); });
    window_kit::OnComboSelChange(*account, [this] { OnAccountSelected(); });
    window_kit::OnComboSelChange(*type, [this] {
        auto agent = executor_.getAgent();
        ApplyOrderTypeSelection(agent.Get(), orderTypes_, Fields());
    });
    window_kit::OnEditChange(*contract, [this] { ResolveTypedContract(); });
    // contract_ is reached through this when the arrow is pressed, so the step follows the
    // contract loaded at that moment, not the one present when the window was built.
    priceSpin->onDelta = [this, price](int delta) {
        StepPriceOf(*price, contract_, window_kit::IsUpDelta(delta));
    };
    limitSpin->onDelta = [this, limit](int delta) {
        StepPriceOf(*limit, contract_, window_kit::IsUpDelta(delta));
    };
    quantitySpin->onDelta = [quantity](int delta) {
        StepQuantityOf(*quantity, window_kit::IsUpDelta(delta));
    };
    // Passed as a function, not a value, so the mouse-wheel setting can be read when the wheel
    // turns and a change needs no rebuilt window.
    const auto wheelOn = [this] { return controller_.getUserSettings().getMouseWheel(); };
    StepOnWheel(*price, wheelOn, [this, price](bool up) { StepPriceOf(*price, contract_, up); });
    StepOnWheel(*limit, wheelOn, [this, limit](bool up) { StepPriceOf(*limit, contract_, up); });
    StepOnWheel(*quantity, wheelOn, [quantity](bool up) { StepQuantityOf(*quantity, up); });

    // Enter loads the typed contract or account and never presses a button; Escape does
    // nothing. Only the close box hides the ticket.
    new window_kit::EnterEscapeFilter(
        *this,
        [this, contract, account] {
            if (window_kit::HasKeyFocus(contract))
                SetContract(contract->text().toStdWString());
            else if (window_kit::HasKeyFocus(account))
                OnAccountSelected();
            return true;
        },
        nullptr);
}

// Reads and clears in one step: after a close the first call returns true and the next false,
// until closeEvent or Shutdown sets the flag again.
bool OrderPlaceFrm::TakeClosedFlag() {
    const bool was = closed_;
    closed_ = false;
    return was;
}

// Releases the contract as well as setting the flag, which closeEvent does not do; a ticket that
// was merely closed keeps its contract.
void OrderPlaceFrm::Shutdown() {
    closed_ = true;
    contract_ = {};
}

// Sets the flag for TakeClosedFlag instead of sending a notification. The ignored event leaves the
// object alive and only hidden, with its fields as they were.
void OrderPlaceFrm::closeEvent(QCloseEvent* event) {
    closed_ = true;
    event->ignore();
    hide();
}

// Refuses the contract while TicketTakesContract says no to the lock. Otherwise the fields and
// contract_ are cleared before the lookup, so a code that cannot be found leaves no earlier
// contract behind for the price steppers.
void OrderPlaceFrm::SetContract(const std::wstring& code) {
    CreateModeless();
    if (!TicketTakesContract(Box(kTicketLockedBox)->isChecked())) return;
    ResetOrderEntryFields(Fields());
    contract_ = {};
    auto agent = executor_.getAgent();
    qmx::ZqSharedPtrT<api::IContract> found;
    // A missing agent, a failed call and an empty result are treated alike: the title returns to
    // its plain form, the user is told, and contract_ stays null.
    if (!agent || agent->getContract(code.c_str(), std::addressof(found)) != 0 || !found) {
        setWindowTitle(Text(kTextNewOrder));
        ShowInfoDialog(LoadLocalizedString(kTextContractNotTradable));
        return;
    }
    contract_ = found;
    window_kit::SetEditText(*Edit(kTicketContractEdit), code);
    setWindowTitle(Text(kTextNewOrder) + QStringLiteral(" - ") +
                   Q(BuildContractDisplayName(ApiContractView(found))));
    // orderTypes_ goes in here together with the fields, and the type combo's handler and OnPlace
    // use it again later. The list and the combo's contents have to stay matched.
    LoadContractIntoOrderEntry(agent.Get(), controller_.getUserSettings(), found, orderTypes_,
                               Fields());
}

// The lock and the auction tick both go into the decision, so a price offered from outside can be
// turned away without any message.
void OrderPlaceFrm::SetPrice(std::optional<double> price) {
    CreateModeless();
    if (!TicketTakesPrice(Box(kTicketLockedBox)->isChecked(), Box(kTicketAuctionBox)->isChecked()))
        return;
    window_kit::SetEditText(*Edit(kTicketPriceEdit), FormatOptionalDouble(price, true));
}

// Reads the widgets directly and, unlike SetLayout, does not build them, so the window must exist
// already. The values go as displayed text to MakeTicketRecord, including a limit price whose row
// is hidden.
void OrderPlaceFrm::GetLayout(SavedWindowRecord& record) const {
    TicketFields fields;
    fields.contract = Edit(kTicketContractEdit)->text().toStdWString();
    fields.account = Combo(kTicketAccountCombo)->currentText().toStdWString();
    fields.accountName = Label(kTicketAccountName)->text().toStdWString();
    fields.price = Edit(kTicketPriceEdit)->text().toStdWString();
    fields.quantity = Edit(kTicketQuantityEdit)->text().toStdWString();
    fields.limitPrice = Edit(kTicketLimitEdit)->text().toStdWString();
    fields.markupBy = Box(kTicketMarkupBox)->isChecked();
    fields.auctionOrder = Box(kTicketAuctionBox)->isChecked();
    fields.tPlusOne = Box(kTicketTPlusOneBox)->isChecked();
    fields.locked = Box(kTicketLockedBox)->isChecked();
    record = MakeTicketRecord(GetWindowRect(), fields);
}

void OrderPlaceFrm::SetLayout(const SavedWindowRecord& record) {
    CreateModeless();
    // The saved position replaces any automatic placement. Only the left and top of the saved
    // rectangle are used; its size is not restored.
    needsPlacement_ = false;
    MoveWindow(record.rect.left, record.rect.top);
    // The contract goes first because SetContract resets the entry fields and would wipe a price
    // or quantity restored before it. The saved lock is set further down, so that it cannot make
    // SetContract refuse the saved contract.
    if (!record.contract.empty()) SetContract(record.contract);
    if (record.price)
        window_kit::SetEditText(*Edit(kTicketPriceEdit), FormatOptionalDouble(record.price, true));
    if (record.quantity)
        window_kit::SetEditText(*Edit(kTicketQuantityEdit), FormatInt(*record.quantity));
    if (record.limitPrice)
        window_kit::SetEditText(*Edit(kTicketLimitEdit),
                                FormatOptionalDouble(record.limitPrice, true));
    Box(kTicketLockedBox)->setChecked(record.locked);
    Box(kTicketAuctionBox)->setChecked(record.auctionOrder);
    Box(kTicketMarkupBox)->setChecked(record.markupBy);
    // A saved T+1 tick counts only while the user holds the right.
    Box(kTicketTPlusOneBox)->setChecked(record.tPlus1 && Box(kTicketTPlusOneBox)->isEnabled());
    Label(kTicketAccountName)->setText(Q(record.accountName));
    // The holder's name and shownAccount_ come from the record, while the combo gets the current
    // account. With a saved A1 and a current B2, FollowTypedAccount finds B2 differing from A1 on
    // the next order and, if the agent knows B2, loads it before the order goes out.
    shownAccount_ = record.account;
    ExecutorAgentSource source(executor_);
    std::wstring only;
    GetCurrentAccount(only, source);
    Combo(kTicketAccountCombo)->setEditText(Q(only));
    // setChecked emits no clicked signal, so the flag is copied by hand and the auction handler is
    // called directly.
    markupTicked_ = Box(kTicketMarkupBox)->isChecked();
    OnAuctionToggled();
}

// Every settings change refreshes the markup display, and one about accounts also refills the
// combo first. Other messages are ignored, and the result is 0 in each case.
LResult OrderPlaceFrm::OnEventMessage(unsigned message, WParam wParam, LParam) {
    if (message != WM_VEXA_SETTINGS_CHANGED) return 0;
    if (wParam == kSettingsChangedAccounts)
        FillAccountCombo(adapters_->account, controller_.getAccountQuickSearchTable());
    ApplyMarkupSettings();
    return 0;
}

void OrderPlaceFrm::ApplyMarkupSettings() {
    const UserSettings& settings = controller_.getUserSettings();
    // This can tick the box but never clear it. If the setting is switched off later, the box
    // stays as it is until the user, SetLayout or a field reset changes it. The points label
    // follows the setting each time.
    if (markupTicked_ || settings.getEnableMarkupPoint()) Box(kTicketMarkupBox)->setChecked(true);
    Label(kTicketMarkupLabel)->setText(Q(FormatInt(settings.getMarkupPoint())));
}

int OrderPlaceFrm::OnPlace(int side) {
    // A code too short for the check made while typing can name a contract the user may not
    // trade: told, and BUY and SELL go grey until the code changes.
    OrderActionHelper* helper = helper_ != nullptr ? helper_ : OrderActionHelper::Instance();
    // The code is trimmed, so blanks around it do not hide a missing right. Nothing is sent on
    // this path, and ResolveTypedContract decides about both buttons again at the next change of
    // the text.
    if (helper != nullptr && helper->TellMissingTradingRight(
                                 api::TrimText(Edit(kTicketContractEdit)->text().toStdWString()))) {
        Button(kTicketBuyButton)->EnableAndRepaint(false);
        Button(kTicketSellButton)->EnableAndRepaint(false);
        return kOrderNotSent;
    }
    // The order goes to the box's account also when the box was left by Tab or a click rather
    // than Enter: the line under it names that account's holder first. The other windows keep
    // their accounts: a dealer's next order elsewhere must not move to this one unasked.
    FollowTypedAccount();
    // isHidden() tells whether the edit itself was hidden, whereas isVisible() would also be false
    // when only the window is not shown. A hidden edit is passed as null, so a price left in it
    // from another order type does not reach the order.
    const bool limitShown = !Edit(kTicketLimitEdit)->isHidden();
    const TicketWidgets widgets{
        *Combo(kTicketAccountCombo), *Combo(kTicketTypeCombo),
        *Edit(kTicketContractEdit),  *Edit(kTicketPriceEdit),
        *Edit(kTicketQuantityEdit),  limitShown ? Edit(kTicketLimitEdit) : nullptr,
        *Box(kTicketAuctionBox),     *Box(kTicketTPlusOneBox)};
    return PlaceTicketOrder(helper_, side, widgets, orderTypes_);
}

// Ticking replaces the price with 0; a price of 125, say, is not remembered. Clearing the tick
// therefore asks FillPriceWithLast for a new price instead of bringing the old one back.
void OrderPlaceFrm::OnAuctionToggled() {
    if (Box(kTicketAuctionBox)->isChecked()) {
        window_kit::SetEditText(*Edit(kTicketPriceEdit), L"0");
        return;
    }
    auto agent = executor_.getAgent();
    adapters_->auction.SetCheck(false);
    FillPriceWithLast(agent.Get(), Fields());
}

// account is filled by the helper and may stay null, in which case ShowAccount clears the
// remembered account. broadcast decides whether the choice is passed on to other windows;
// FollowTypedAccount gives false.
void OrderPlaceFrm::OnAccountSelected(bool broadcast) {
    auto agent = executor_.getAgent();
    qmx::ZqSharedPtrT<api::IAccount> account;
    SelectAccountFromCombo(adapters_->account, controller_.getAccountQuickSearchTable(), &executor_,
                           agent.Get(), account, broadcast);
    ShowAccount(account);
}

void OrderPlaceFrm::FollowTypedAccount() {
    // An account the agent does not know is left to the order's own check and its message.
    auto agent = executor_.getAgent();
    // Compares the combo's text with the account on display, so an unchanged account costs no
    // reload just before the order.
    if (IsOtherKnownAccount(Combo(kTicketAccountCombo)->currentText().toStdWString(), shownAccount_,
                            agent.Get()))
        OnAccountSelected(false);
}

void OrderPlaceFrm::ShowAccount(const qmx::ZqSharedPtrT<api::IAccount>& account) {
    // Remembers the account only when one was found. After a failed lookup shownAccount_ is empty,
    // so a known account typed next counts as a different one and is loaded.
    shownAccount_ =
        account ? Combo(kTicketAccountCombo)->currentText().toStdWString() : std::wstring();
    const AccountLine line = MakeAccountLine(account.Get());
    accountColour_ = line.colour;
    QLabel* label = Label(kTicketAccountLabel);
    // Starts from the dialog's own palette, not the label's, so the mark of the previous account
    // disappears when the new colour is 0. Colour 2 selects kForeignPAccountColour and any other
    // non-zero value, such as 1, kForeignAccountColour.
    QPalette colours = palette();
    if (line.colour != 0)
        colours.setColor(QPalette::Window, ToQColor(line.colour == 2 ? kForeignPAccountColour
                                                                     : kForeignAccountColour));
    label->setPalette(colours);
    Label(kTicketAccountName)->setText(Q(line.text));
}

// Runs on changes to the contract text and sets both buttons from the one result. It does not load
// the contract: contract_ changes only through SetContract, on Enter or from the search.
void OrderPlaceFrm::ResolveTypedContract() {
    ExecutorAgentSource source(executor_);
    const ControllerAppContext context(controller_);
    const LineEditText edit(*Edit(kTicketContractEdit));
    const bool tradable = ResolveContractCode(context, source, edit);
    Button(kTicketBuyButton)->EnableAndRepaint(tradable);
    Button(kTicketSellButton)->EnableAndRepaint(tradable);
}

void OrderPlaceFrm::OnContractSearch() {
    SettingsContext* settings = controller_.getSettingsContext();
    SearchDialogs* dialogs = settings != nullptr ? settings->getSearchDialogs() : nullptr;
    // Without a settings context or search dialogs the button does nothing. A cancelled search, or
    // one without a choice, also leaves the ticket untouched.
    if (dialogs == nullptr) return;
    std::shared_ptr<const ContractView> chosen;
    if (!dialogs->RunContractSearch(true, chosen) || !chosen) return;
    window_kit::SetEditText(*Edit(kTicketContractEdit), chosen->getCode());
    SetContract(chosen->getCode());
}

void OrderPlaceFrm::OnAccountSearch() {
    SettingsContext* settings = controller_.getSettingsContext();
    SearchDialogs* dialogs = settings != nullptr ? settings->getSearchDialogs() : nullptr;
    if (dialogs == nullptr) return;
    std::shared_ptr<const AccountView> chosen;
    if (!dialogs->RunAccountSearch(chosen) || !chosen) return;
    const std::wstring code = chosen->getId().value_or(L"");
    // Set before ShowAccount, which takes the account to remember from the combo's text. The
    // lookup goes straight to the agent, not through OnAccountSelected, so no broadcast is
    // requested. Without an agent, account stays null and the remembered account is cleared.
    Combo(kTicketAccountCombo)->setEditText(Q(code));
    auto agent = executor_.getAgent();
    qmx::ZqSharedPtrT<api::IAccount> account;
    if (agent) agent->getAccount(code.c_str(), std::addressof(account));
    ShowAccount(account);
}

}  // namespace dorvane::vexa::frontend
