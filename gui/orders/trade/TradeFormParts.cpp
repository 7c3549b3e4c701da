/*
 * Holds what the trade windows share: the contract and account fields, the contract currently held
 * with its price subscription, the search pickers, the caption and the closing rules. A code that
 * is typed, picked or set by the program ends in ApplyTyped, which updates held_ and prices_
 * together; ContractCode and SetCaption then read held_. MakeCodeFields has to run before the
 * contract methods, since several use the field without a test. Start fills the fields at the
 * beginning, and End gives up the subscriptions when the window goes.
 */
#include "gui/orders/trade/TradeFormParts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/KeyFocus.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controller/ContractLookupAdapters.h"
#include "gui/orders/trade/TradeWindowKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "gui/services/windowkit/WindowHelpers.h"
#include "gui/settings/SettingsContext.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

namespace {

// Lets the account search read and write the combo box through TextControl. It keeps only a
// reference, so it must not outlive the combo box; SearchAccount makes one on the stack for a
// single call.
class ComboText final : public TextControl {
public:
    explicit ComboText(QComboBox& combo) : combo_(combo) {}
    std::wstring GetText() const override { return combo_.currentText().toStdWString(); }
    // Writes the edit line only; no entry of the list becomes the current one.
    void SetText(const std::wstring& text) override { combo_.setEditText(window_kit::Q(text)); }

private:
    QComboBox& combo_;
};

}  // namespace

// Draws the lock shown beside the disable-trading box. Qt counts arc angles in sixteenths of a
// degree, anticlockwise from three o'clock: closed spans 0 to 180 degrees and so meets both side
// lines at x = 3 and x = 11, while open starts at 30 degrees, sits 3 higher and has no right line.
QPixmap PadlockPicture(bool closed) {
    QPixmap picture(14, 18);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    // The shackle: closed it stands on both sides of the body, open it lifts off the right.
    if (closed)
        painter.drawArc(QRectF(3, 1, 8, 10), 0, 180 * 16);
    else
        painter.drawArc(QRectF(3, -2, 8, 10), 30 * 16, 150 * 16);
    painter.drawLine(QPointF(3, 6), QPointF(3, 9));
    if (closed) painter.drawLine(QPointF(11, 6), QPointF(11, 9));
    painter.setPen(Qt::NoPen);
    painter.setBrush(closed ? QColor(200, 160, 40) : QColor(90, 170, 90));
    // Drawn last so that the body, starting at y = 8, covers the ends of the shackle lines that
    // reach down to 9.
    painter.drawRect(QRectF(1, 8, 12, 9));
    return picture;
}

// The window, controller and executor are kept by reference and must outlive this object. helper
// may be null; Helper() then falls back to the shared instance.
TradeFormParts::TradeFormParts(QDialog& window, ApplicationController& controller,
                               AgentExecutor& executor, OrderActionHelper* helper, std::wstring key,
                               PriceSubscriptionSet::Handler onPrice, std::function<void()> onReset)
    : window_(window),
      controller_(controller),
      executor_(executor),
      helper_(helper),
      key_(std::move(key)),
      prices_(std::move(onPrice)),
      onReset_(std::move(onReset)) {}

TradeFormParts::~TradeFormParts() = default;

std::wstring TradeFormParts::ContractCode() const {
    return held_ ? held_->getCode() : std::wstring();
}

// A window without the check box counts as one with trading enabled.
bool TradeFormParts::TradingDisabled() const {
    return disableTrading != nullptr && disableTrading->isChecked();
}

// Both fields are children of the window, so Qt deletes them with it.
void TradeFormParts::MakeCodeFields(int contractId, int accountId,
                                    window_kit::AccountComboStyle accountStyle) {
    contract = window_kit::Named(new QLineEdit(&window_), contractId);
    window_kit::MakeUpperCaseEdit(*contract);
    account = window_kit::Named(new QComboBox(&window_), accountId);
    window_kit::MakeAccountCombo(*account, accountStyle);
}

QPushButton* TradeFormParts::MakeSearchButton(int id) {
    auto* button =
        window_kit::Named(new QPushButton(window_kit::Text(trade_text::kSearch), &window_), id);
    // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press this
    // one instead of applying the typed text.
    button->setAutoDefault(false);
    button->setFixedWidth(24);
    return button;
}

// Enter applies the field that has the focus. The handler returns true even when neither field has
// it. It captures this, so the object must live as long as the filter can still call it.
void TradeFormParts::HandleEnterKey(std::function<void()> onContract,
                                    std::function<void()> onAccount) {
    new window_kit::EnterEscapeFilter(
        window_,
        [this, onContract = std::move(onContract), onAccount = std::move(onAccount)] {
            if (window_kit::HasKeyFocus(contract))
                onContract();
            else if (window_kit::HasKeyFocus(account))
                onAccount();
            return true;
        },
        nullptr);
}

// The account text is set after the list is filled, so the filling cannot replace it. The last
// call gives the padlock its first picture, as no toggle has happened yet.
void TradeFormParts::Start() {
    RefillAccounts();
    ShowOnlyAccount();
    OnDisableTradingToggled();
}

void TradeFormParts::ShowOnlyAccount() {
    ExecutorAgentSource source(executor_);
    std::wstring only;
    GetCurrentAccount(only, source);
    // If GetCurrentAccount leaves no account in the string, the field is emptied.
    if (account) account->setEditText(window_kit::Q(only));
}

void TradeFormParts::RefillAccounts() {
    if (!account) return;
    QtComboBoxControl combo(*account);
    FillAccountCombo(combo, controller_.getAccountQuickSearchTable());
}

// Only looks the typed code up: neither held_ nor prices_ is passed on, so the current
// subscription stays as it is.
bool TradeFormParts::TypedCodeTradable() {
    ExecutorAgentSource source(executor_);
    const ControllerAppContext context(controller_);
    const LineEditText edit(*contract);
    return ResolveContractCode(context, source, edit);
}

// The one way a new contract is taken over. held_, the subscription under key_ and the reset
// callback go into the same call so that they change together.
bool TradeFormParts::ApplyTyped() {
    ExecutorAgentSource source(executor_);
    const LineEditText edit(*contract);
    return ApplyContractInput(source, edit, key_, held_, prices_, onReset_);
}

// Takes the same path as typed input, so a code set by the program meets the same handling as one
// entered by the user.
void TradeFormParts::SubscribeCode(const std::wstring& code) {
    window_kit::SetEditText(*contract, code);
    ApplyTyped();
}

// Gives up the held contract and its prices by subscribing to an empty code. The text in the
// contract field is not changed.
void TradeFormParts::Drop() {
    ExecutorAgentSource source(executor_);
    SubscribeContractInput(source, false, std::wstring(), key_, held_, prices_, onReset_);
}

void TradeFormParts::SetPlainTitle(int titleId) {
    window_.setWindowTitle(window_kit::Text(titleId));
}

void TradeFormParts::SetCaption(int titleId) {
    if (!held_) {
        SetPlainTitle(titleId);
        return;
    }
    // SetContractCaption works on a TextControl, so this small adapter presents the window title
    // as one.
    struct Title final : TextControl {
        explicit Title(QDialog& w) : window(w) {}
        QDialog& window;
        std::wstring GetText() const override { return window.windowTitle().toStdWString(); }
        void SetText(const std::wstring& text) override {
            window.setWindowTitle(window_kit::Q(text));
        }
    } title(window_);
    SetContractCaption(title, titleId, held_);
}

// The controller's dialogs come first, those of the settings context second. The result may be
// null, which both search methods test.
SearchDialogs* TradeFormParts::Dialogs() const {
    if (SearchDialogs* dialogs = controller_.getSearchDialogs()) return dialogs;
    SettingsContext* settings = controller_.getSettingsContext();
    return settings != nullptr ? settings->getSearchDialogs() : nullptr;
}

void TradeFormParts::SetTopmost(bool topmost) {
    window_kit::SetTopmost(window_, topmost);
}

bool TradeFormParts::SearchContract() {
    SearchDialogs* dialogs = Dialogs();
    if (dialogs == nullptr || !contract) return false;
    // While this is set AcceptClose refuses to close the window, so the fields and this object are
    // still there when the picker returns.
    pickerOpen_ = true;
    LineEditText edit(*contract);
    std::shared_ptr<const ContractView> chosen;
    const bool keep = onTop != nullptr && onTop->isChecked();
    const bool found = OpenContractSearch(*dialogs, keep, this, edit, true, chosen);
    // Applied while pickerOpen_ is still set, so the window cannot be closed halfway through the
    // change of contract.
    if (found) ApplyTyped();
    pickerOpen_ = false;
    return found;
}

// True means that the user picked an account and its text is in the combo box. chosen is filled
// only when the executor has an agent, so a caller needs to test it as well.
bool TradeFormParts::SearchAccount(qmx::ZqSharedPtrT<api::IAccount>& chosen) {
    SearchDialogs* dialogs = Dialogs();
    if (dialogs == nullptr || !account) return false;
    pickerOpen_ = true;
    ComboText combo(*account);
    std::shared_ptr<const AccountView> picked;
    const bool keep = onTop != nullptr && onTop->isChecked();
    const bool found = OpenAccountSearch(*dialogs, keep, this, combo, picked);
    pickerOpen_ = false;
    if (!found) return false;
    if (auto agent = executor_.getAgent())
        agent->getAccount(account->currentText().toStdWString().c_str(), std::addressof(chosen));
    return true;
}

bool TradeFormParts::SelectAccount(qmx::ZqSharedPtrT<api::IAccount>& chosen) {
    if (!account) return false;
    QtComboBoxControl combo(*account);
    auto agent = executor_.getAgent();
    return SelectAccountFromCombo(combo, controller_.getAccountQuickSearchTable(), nullptr,
                                  agent.Get(), chosen, false);
}

bool TradeFormParts::SelectAccount() {
    qmx::ZqSharedPtrT<api::IAccount> chosen;
    return SelectAccount(chosen);
}

void TradeFormParts::RecordLayout(SavedWindowRecord& record, const WindowRect& place) const {
    // Without a contract the record is left exactly as it came in, including its valid flag.
    if (!contract || contract->text().isEmpty()) return;
    record.valid = true;
    record.rect = place;
    record.contract = contract->text().toStdWString();
}

bool TradeFormParts::AcceptClose(QCloseEvent& event) const {
    if (pickerOpen_) {
        event.ignore();
        return false;
    }
    event.accept();
    return true;
}

// The executor knows the window by its handle and the price subscription goes by key_, so each has
// to be ended on its own.
void TradeFormParts::End(WindowHandle window) {
    executor_.unsubscribe(window);
    Drop();
}

void TradeFormParts::OnTopToggled() {
    if (onTop) window_kit::SetTopmost(window_, onTop->isChecked());
}

void TradeFormParts::OnDisableTradingToggled() {
    if (padlock) padlock->setPixmap(PadlockPicture(TradingDisabled()));
}

void TradeFormParts::DispatchPrice(WParam update) {
    // The message parameter carries the address of the update, which must stay valid until the
    // handlers return; 0 means there is none.
    if (update != 0) prices_.DispatchChanged(*reinterpret_cast<const PriceUpdateView*>(update));
}

void TradeFormParts::OnSharedEvent(unsigned message, WParam wParam) {
    if (message == WM_VEXA_PRICE_UPDATE) DispatchPrice(wParam);
    // Other settings changes are ignored here, as only the account list depends on them.
    if (message == WM_VEXA_SETTINGS_CHANGED && wParam == kSettingsChangedAccounts) RefillAccounts();
}

void TradeFormParts::Log(const wchar_t* action, const std::wstring& text) const {
    if (api::IAppLogger* logger = executor_.getLogger())
        logger->infoDesc(L"MAIN", action, text.c_str());
}

}  // namespace dorvane::vexa::frontend
