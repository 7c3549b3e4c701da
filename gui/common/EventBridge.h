#pragma once
#include <cstdint>
#include <string>

// The window messages of the program and the event bridge as the windows see it. Message ids,
// mask bits and the wParam/lParam meanings are those of the Win32 program; window handles and
// the send/post calls are this program's own (gui/common/MessageRouter.h).
//
// Events reach the windows that subscribed with the event's bit. Object arguments are borrowed:
// valid only inside the handler; a window that keeps one copies the smart pointer. Text
// arguments are `const wchar_t*`, valid only inside the handler.
namespace dorvane::vexa::frontend {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// A window handle: an id the message router hands out, never reused. 0 is no window; a
// message to a handle that has died returns 0 and reaches nothing.
using WindowHandle = std::uint64_t;
inline constexpr WindowHandle kNoWindow = 0;

inline constexpr unsigned kWmUser = 0x0400;

// Events to subscribers (sent by the agent executor; posted: WM_VEXA_ORDER_RULES_CHANGED).
// wParam/lParam as noted; "result" is the API library's result object of the event.
inline constexpr unsigned WM_VEXA_GATEWAY_STATE =
    kWmUser + 501;  // 1 link up; lParam 1 forced logout
inline constexpr unsigned WM_VEXA_MESSAGING_STATE = kWmUser + 502;  // 1 opened, 0 closed
inline constexpr unsigned WM_VEXA_LOGIN_PROGRESS = kWmUser + 503;   // stage
inline constexpr unsigned WM_VEXA_LOGIN_RESULT = kWmUser + 504;     // const UserLoginResult*
inline constexpr unsigned WM_VEXA_PASSWORD_CHANGE_RESULT =
    kWmUser + 505;                                                   // const PasswordChangeResult*
inline constexpr unsigned WM_VEXA_PRICE_UPDATE = kWmUser + 506;      // const PriceUpdateView*
inline constexpr unsigned WM_VEXA_ORDER_LIST_READY = kWmUser + 507;  // 1 local, 0 foreign
// wParam IOrderDetail* (updated), lParam IOrderDetail* (previous, may be 0).
inline constexpr unsigned WM_VEXA_ORDER_UPDATE = kWmUser + 508;
// wParam const wchar_t* account id; lParam kAccountSettled or kAccountTyped.
inline constexpr unsigned WM_VEXA_ACCOUNT_CHANGED = kWmUser + 509;
inline constexpr unsigned WM_VEXA_POSITION_UPDATE = kWmUser + 510;      // PositionQueryResult*
inline constexpr unsigned WM_VEXA_BALANCE_UPDATE = kWmUser + 511;       // BalanceQueryResult*
inline constexpr unsigned WM_VEXA_SETTINGS_CHANGED = kWmUser + 512;     // change kind
inline constexpr unsigned WM_VEXA_SMS_SEND_RESULT = kWmUser + 513;      // SMSSendResult*, main view
inline constexpr unsigned WM_VEXA_ORDER_RULES_CHANGED = kWmUser + 514;  // change kind (posted)
inline constexpr unsigned WM_VEXA_ROLL_TRADE_INFO = kWmUser + 515;    // wParam 0, lParam the result
inline constexpr unsigned WM_VEXA_QUERY_RESULT = kWmUser + 516;       // kind, lParam the result
inline constexpr unsigned WM_VEXA_STOP_ORDER_UPDATE = kWmUser + 517;  // StopOrderQueryResult*
inline constexpr unsigned WM_VEXA_ORDER_PLACED = kWmUser + 518;  // OrderPlacedResult* (stop orders)
inline constexpr unsigned WM_VEXA_HOTKEY = kWmUser + 519;        // virtual key, lParam key data
// The order books were recovered from the gateway (the main view's broadcast after every answered
// recovery): what a fill that came back with them changed is asked for again.
inline constexpr unsigned WM_VEXA_ORDERS_RECOVERED = kWmUser + 520;

// Requests and notices to the main view and between windows (not through subscriptions).
inline constexpr unsigned WM_VEXA_MAIN_SELECT_CONTRACT = kWmUser + 1501;  // const wchar_t* code
// wParam text (a price for choices 0 and 1, else a contract code), lParam the price choice.
inline constexpr unsigned WM_VEXA_MAIN_SELECT_CONTRACT_PRICE = kWmUser + 1502;
inline constexpr unsigned WM_VEXA_MAIN_ORDER_PLACED = kWmUser + 1503;  // OrderPlacedResult*
// lParam 1: wParam IOrderDetail* of the updated order; lParam 0: wParam the handle of a closed
// progress window.
inline constexpr unsigned WM_VEXA_MAIN_ORDER_UPDATED = kWmUser + 1504;
inline constexpr unsigned WM_VEXA_MAIN_ORDER_WITHDRAWN = kWmUser + 1505;  // IOrderDetail*, 1
inline constexpr unsigned WM_VEXA_ORDER_SUBPAGE_REFRESH = kWmUser + 1506;
inline constexpr unsigned WM_VEXA_MAIN_REQUEST_QUOTE = kWmUser + 1507;  // const wchar_t* code
inline constexpr unsigned WM_VEXA_DONE_WIZARD_CLOSED = kWmUser + 1508;  // window handle
inline constexpr unsigned WM_VEXA_OCO_WIZARD_CLOSED = kWmUser + 1509;
inline constexpr unsigned WM_VEXA_DONE_POSITION_CLOSED = kWmUser + 1510;
inline constexpr unsigned WM_VEXA_MAIN_TOGGLE_NAVIGATOR = kWmUser + 1511;
inline constexpr unsigned WM_VEXA_POSITION_PAGES_NOTIFY = kWmUser + 1512;  // lParam account text
inline constexpr unsigned WM_VEXA_CONTRACT_INFO_CLOSED = kWmUser + 1513;
inline constexpr unsigned WM_VEXA_PAGE_SHOWN = kWmUser + 1514;
inline constexpr unsigned WM_VEXA_PAGE_HIDDEN = kWmUser + 1515;
inline constexpr unsigned WM_VEXA_TENDENCY_BAR_UPDATE = kWmUser + 1516;  // const PriceDetailView*
inline constexpr unsigned WM_VEXA_TENDENCY_BAR_RESET = kWmUser + 1517;
inline constexpr unsigned WM_VEXA_WATCHDOG_CLOSED = kWmUser + 1518;
inline constexpr unsigned WM_VEXA_ACCUM_TRADE_CLOSED = kWmUser + 1519;
inline constexpr unsigned WM_VEXA_FAST_TRADE_CLOSED = kWmUser + 1520;
inline constexpr unsigned WM_VEXA_QUICK_TRADE_CLOSED = kWmUser + 1521;
inline constexpr unsigned WM_VEXA_SCROLL_PRICE_PICKED = kWmUser + 1522;  // side, lParam price text
inline constexpr unsigned WM_VEXA_USER_ACTIVE_PROMPT = kWmUser + 1523;   // 1 "Continue"
inline constexpr unsigned WM_VEXA_USER_BLOCK = kWmUser + 1524;           // 1 password entered
inline constexpr unsigned WM_VEXA_PAGES_SET_CONTRACT = kWmUser + 1525;   // const wchar_t* code
// An order recovery from the gateway ended: 1 answered, 0 not (time-out or lost link).
inline constexpr unsigned WM_VEXA_MAIN_ORDER_RECOVERY = kWmUser + 1540;

// Subscription mask bits (bit 0x1 is not used).
inline constexpr unsigned kEventGatewayState = 0x2;
inline constexpr unsigned kEventMessagingState = 0x4;
inline constexpr unsigned kEventLoginResult = 0x8;
inline constexpr unsigned kEventLoginProgress = 0x10;
inline constexpr unsigned kEventPasswordChangeResult = 0x20;
inline constexpr unsigned kEventBalanceUpdate = 0x40;
inline constexpr unsigned kEventOrderUpdate = 0x80;
inline constexpr unsigned kEventPositionUpdate = 0x100;
inline constexpr unsigned kEventPriceUpdate = 0x200;
inline constexpr unsigned kEventOrderListReady = 0x400;
inline constexpr unsigned kEventAccountChanged = 0x800;
inline constexpr unsigned kEventSettingsChanged = 0x1000;
inline constexpr unsigned kEventOrderRulesChanged = 0x2000;
inline constexpr unsigned kEventRollTradeInfo = 0x4000;
inline constexpr unsigned kEventQueryResult = 0x8000;
inline constexpr unsigned kEventStopOrderUpdate = 0x10000;
inline constexpr unsigned kEventOrderPlaced = 0x20000;
inline constexpr unsigned kEventHotKey = 0x40000;
inline constexpr unsigned kEventOrdersRecovered = 0x80000;

// The subscriber events with their bits, once; the SMS result has none (main view only).
struct EventMessage {
    unsigned message;
    unsigned bit;
};
inline constexpr EventMessage kEventMessages[] = {
    {WM_VEXA_GATEWAY_STATE, kEventGatewayState},
    {WM_VEXA_MESSAGING_STATE, kEventMessagingState},
    {WM_VEXA_LOGIN_PROGRESS, kEventLoginProgress},
    {WM_VEXA_LOGIN_RESULT, kEventLoginResult},
    {WM_VEXA_PASSWORD_CHANGE_RESULT, kEventPasswordChangeResult},
    {WM_VEXA_PRICE_UPDATE, kEventPriceUpdate},
    {WM_VEXA_ORDER_LIST_READY, kEventOrderListReady},
    {WM_VEXA_ORDER_UPDATE, kEventOrderUpdate},
    {WM_VEXA_ACCOUNT_CHANGED, kEventAccountChanged},
    {WM_VEXA_POSITION_UPDATE, kEventPositionUpdate},
    {WM_VEXA_BALANCE_UPDATE, kEventBalanceUpdate},
    {WM_VEXA_SETTINGS_CHANGED, kEventSettingsChanged},
    {WM_VEXA_SMS_SEND_RESULT, 0},
    {WM_VEXA_ORDER_RULES_CHANGED, kEventOrderRulesChanged},
    {WM_VEXA_ROLL_TRADE_INFO, kEventRollTradeInfo},
    {WM_VEXA_QUERY_RESULT, kEventQueryResult},
    {WM_VEXA_STOP_ORDER_UPDATE, kEventStopOrderUpdate},
    {WM_VEXA_ORDER_PLACED, kEventOrderPlaced},
    {WM_VEXA_HOTKEY, kEventHotKey},
    {WM_VEXA_ORDERS_RECOVERED, kEventOrdersRecovered},
};
// The bit of a subscriber event; 0 for any other message.
constexpr unsigned EventBitOf(unsigned message) {
    for (const EventMessage& e : kEventMessages)
        if (e.message == message) return e.bit;
    return 0;
}

// wParam of WM_VEXA_SETTINGS_CHANGED.
inline constexpr WParam kSettingsChangedOrderEntry = 0;
inline constexpr WParam kSettingsChangedAccounts = 1;
// wParam of WM_VEXA_ORDER_RULES_CHANGED.
inline constexpr WParam kOrderRulesOCO = 0;
inline constexpr WParam kOrderRulesAutoOCO = 1;
inline constexpr WParam kOrderRulesHotKey = 4;
// wParam of WM_VEXA_QUERY_RESULT: which result lParam holds.
inline constexpr WParam kQueryPositionEval = 0;
inline constexpr WParam kQueryMultiCurrencyBalance = 1;
inline constexpr WParam kQuerySupervisorEquity = 2;
inline constexpr WParam kQueryServerTime = 3;
inline constexpr WParam kQueryMarginCallList = 4;
// wParam of WM_VEXA_ORDER_LIST_READY.
inline constexpr WParam kOrderListLocal = 1;
inline constexpr WParam kOrderListForeign = 0;
// lParam of WM_VEXA_ACCOUNT_CHANGED: an account the sender settled on (picked, Enter, a search,
// a known account left, the only one), or a keystroke's text, which may be half typed.
inline constexpr LParam kAccountSettled = 0;
inline constexpr LParam kAccountTyped = 1;
// lParam of WM_VEXA_MAIN_ORDER_UPDATED.
inline constexpr LParam kMainOrderUpdatedReply = 1;
inline constexpr LParam kMainOrderUpdatedProgressClosed = 0;
// wParam of WM_VEXA_HOTKEY: the virtual key.
inline constexpr WParam kVirtualKeyF1 = 0x70;
inline constexpr WParam kVirtualKeyF2 = 0x71;
inline constexpr WParam kVirtualKeyF5 = 0x74;
inline constexpr WParam kVirtualKeyF6 = 0x75;

// A window that receives messages: it registers with the router for a handle
// (MessageRouter::createWindow, or a WindowRegistration) and is called on the GUI thread only.
class EventWindow {
public:
    virtual ~EventWindow() = default;
    virtual LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) = 0;
};

class MessageRouter;

// What windows use of the agent executor: subscriptions, broadcasts and the notices to the
// main view. Everything is called on the GUI thread.
class EventBridge {
public:
    virtual ~EventBridge() = default;
    // The router that hands out window handles and carries the messages.
    virtual MessageRouter& windows() = 0;

    // Records the window with `mask`; a window already subscribed keeps its first mask.
    // Always 0.
    virtual int subscribe(WindowHandle window, unsigned mask) = 0;
    // Forgets the window; nothing happens when it is absent.
    virtual void unsubscribe(WindowHandle window) = 0;

    // Sent to the subscribers of the bit; each returns when every window has handled it.
    virtual void broadcastAccountChanged(const std::wstring& account) = 0;
    // The same for a keystroke in an account box: the text may name no account yet.
    virtual void broadcastAccountTyped(const std::wstring& text) = 0;
    virtual void broadcastSettingsChanged(int kind) = 0;
    virtual void broadcastHotKey(WParam virtualKey, LParam keyData) = 0;
    // Posted to the subscribers of kEventOrderRulesChanged; handled after the caller returned.
    virtual void postOrderRulesChanged(int kind) = 0;

    // Sent to the main view (lost before it registered itself).
    virtual void notifyMainContractSelected(const std::wstring& code) = 0;
    virtual void notifyMainContractPrice(const std::wstring& text, int choice) = 0;
    virtual void notifyMainOrderUpdated(WindowHandle closedProgressWindow) = 0;
    virtual void notifyMainRequestQuote(const std::wstring& code) = 0;
    virtual void notifyMainDoneWizardClosed(WindowHandle window) = 0;
    virtual void notifyMainOCOWizardClosed(WindowHandle window) = 0;
    virtual void notifyMainDonePositionClosed(WindowHandle window) = 0;
    virtual void notifyMainContractInfoClosed(WindowHandle window) = 0;
    virtual void notifyMainWatchDogClosed(WindowHandle window) = 0;
    virtual void notifyMainAccumTradeClosed(WindowHandle window) = 0;
    virtual void notifyMainFastTradeClosed(WindowHandle window) = 0;
    virtual void notifyMainQuickTradeClosed(WindowHandle window) = 0;
    virtual void notifyMainToggleNavigator() = 0;
};

}  // namespace dorvane::vexa::frontend
