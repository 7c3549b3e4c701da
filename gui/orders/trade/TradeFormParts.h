#pragma once
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "api/include/IAccount.h"
#include "gui/common/EventBridge.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/common/WindowKit.h"
#include "gui/common/WindowServices.h"
#include "gui/orders/trade/TradeRules.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

// What every trade window has beside its own part: the contract edit with its search, the
// account combo with its search, the T+1, "On Top" and "Disable Trading" boxes with the
// padlock, the window's key and price subscription, and the one-click order with its focus
// moves. The window creates the widgets and hands them over; this keeps no window of its own.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
class OrderActionHelper;
struct SavedWindowRecord;
struct WindowRect;

// The padlock pictures: closed while trading is disabled, open otherwise (14 x 18).
QPixmap PadlockPicture(bool closed);

class TradeFormParts final : private TopmostWindow {
public:
    TradeFormParts(QDialog& window, ApplicationController& controller, AgentExecutor& executor,
                   OrderActionHelper* helper, std::wstring key,
                   PriceSubscriptionSet::Handler onPrice, std::function<void()> onReset);
    ~TradeFormParts() override;

    // The widgets (owned by the window). Optional ones may stay null.
    QLineEdit* contract = nullptr;
    QComboBox* account = nullptr;
    QCheckBox* tPlusOne = nullptr;
    QCheckBox* onTop = nullptr;
    QCheckBox* disableTrading = nullptr;
    QLabel* padlock = nullptr;

    const std::wstring& Key() const { return key_; }
    const std::shared_ptr<const ContractView>& Contract() const { return held_; }
    std::wstring ContractCode() const;
    PriceSubscriptionSet& Prices() { return prices_; }
    bool PickerOpen() const { return pickerOpen_; }
    bool TradingDisabled() const;

    // The contract edit (capitals only) and the editable account combo of the window's style,
    // children of the window with these control ids; and an "S" search button.
    void MakeCodeFields(int contractId, int accountId, window_kit::AccountComboStyle accountStyle);
    QPushButton* MakeSearchButton(int id);
    // Enter on the contract edit or the account combo runs their step; Enter and Escape never
    // close the window.
    void HandleEnterKey(std::function<void()> onContract, std::function<void()> onAccount);

    // After the widgets: fills the account combo, the only account's text and the padlock.
    void Start();
    // The agent's only account into the combo (empty when it has several).
    void ShowOnlyAccount();
    // The edit's code becomes the held contract (an empty edit drops it); false when one
    // contract replaced another.
    bool ApplyTyped();
    // The edit's code may be traded by the user, or is too short to be a code yet.
    bool TypedCodeTradable();
    // `code` into the edit, then subscribed as the start contract or a restored layout is.
    void SubscribeCode(const std::wstring& code);
    // Drops the contract and its subscription (the window's end).
    void Drop();
    // "<title> - <display name>" with a held contract, else the title alone.
    void SetCaption(int titleId);
    void SetPlainTitle(int titleId);

    // The searches, with `pickerOpen` set while they show; true when something was chosen.
    bool SearchContract();
    bool SearchAccount(qmx::ZqSharedPtrT<api::IAccount>& chosen);
    // The combo's account (a nick name resolved); false when the agent does not know it.
    bool SelectAccount(qmx::ZqSharedPtrT<api::IAccount>& chosen);
    bool SelectAccount();
    void RefillAccounts();

    // The window's layout record: its place and the contract edit's text as typed; nothing
    // before the window was built or while the edit is empty.
    void RecordLayout(SavedWindowRecord& record, const WindowRect& place) const;
    // A close while a picker is open is ignored (false); otherwise accepted.
    bool AcceptClose(QCloseEvent& event) const;
    // The window's end: its events unsubscribed, its contract dropped.
    void End(WindowHandle window);

    // The one-click order; a field error 5 moves the focus to the contract edit, 4 to the
    // account combo. The order service's result (non-zero when nothing was sent).
    int Send(int side, const std::wstring& price, const std::wstring& quantity,
             const std::wstring& contractText);

    // The "On Top" and "Disable Trading" boxes were clicked.
    void OnTopToggled();
    void OnDisableTradingToggled();
    // WM_VEXA_PRICE_UPDATE.
    void DispatchPrice(WParam update);
    // The events every trade window takes alike: prices to the subscription, a changed account
    // list into the combo.
    void OnSharedEvent(unsigned message, WParam wParam);
    // Log lines of the window ("MAIN" source).
    void Log(const wchar_t* action, const std::wstring& text) const;

    // The order service: the one given, else the program's instance (null before it exists).
    OrderActionHelper* Helper() const;
    ApplicationController& Controller() { return controller_; }
    AgentExecutor& Executor() { return executor_; }

private:
    void SetTopmost(bool topmost) override;
    SearchDialogs* Dialogs() const;

    QDialog& window_;
    ApplicationController& controller_;
    AgentExecutor& executor_;
    OrderActionHelper* helper_;
    std::wstring key_;
    PriceSubscriptionSet prices_;
    std::function<void()> onReset_;
    std::shared_ptr<const ContractView> held_;
    bool pickerOpen_ = false;
};

}  // namespace dorvane::vexa::frontend
