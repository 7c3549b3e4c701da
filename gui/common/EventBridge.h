#pragma once
#include <cstdint>

// The event bridge as the windows see it: a window subscribes with an event mask and then
// receives the events whose bit is in the mask as window messages, with the message ids and
// wParam meanings of the Win32 program kept. The shell implements it over the agent's events;
// tests use a fake.
namespace dorvane::vexa::frontend {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

inline constexpr unsigned kWmUser = 0x0400;
inline constexpr unsigned WM_VEXA_PRICE_UPDATE = kWmUser + 506;
inline constexpr unsigned WM_VEXA_ORDER_UPDATE = kWmUser + 508;
inline constexpr unsigned WM_VEXA_ACCOUNT_CHANGED = kWmUser + 509;
inline constexpr unsigned WM_VEXA_SETTINGS_CHANGED = kWmUser + 512;
inline constexpr unsigned WM_VEXA_ORDER_RULES_CHANGED = kWmUser + 514;
inline constexpr unsigned WM_VEXA_HOTKEY = kWmUser + 519;
inline constexpr unsigned WM_VEXA_PAGE_SHOWN = kWmUser + 1514;
inline constexpr unsigned WM_VEXA_PAGE_HIDDEN = kWmUser + 1515;

// Subscription mask bits.
inline constexpr unsigned kEventOrderUpdate = 0x80;
inline constexpr unsigned kEventPriceUpdate = 0x200;
inline constexpr unsigned kEventSettingsChanged = 0x1000;
inline constexpr unsigned kEventOrderRulesChanged = 0x2000;
inline constexpr unsigned kEventHotKey = 0x40000;

// wParam of WM_VEXA_SETTINGS_CHANGED.
inline constexpr WParam kSettingsChangedOrderEntry = 0;
inline constexpr WParam kSettingsChangedAccounts = 1;
// wParam of WM_VEXA_ORDER_RULES_CHANGED.
inline constexpr WParam kOrderRulesOCO = 0;
inline constexpr WParam kOrderRulesAutoOCO = 1;
inline constexpr WParam kOrderRulesHotKey = 4;
// wParam of WM_VEXA_HOTKEY: the virtual key.
inline constexpr WParam kVirtualKeyF1 = 0x70;
inline constexpr WParam kVirtualKeyF2 = 0x71;
inline constexpr WParam kVirtualKeyF5 = 0x74;
inline constexpr WParam kVirtualKeyF6 = 0x75;

// A window that receives the bridge's messages. For WM_VEXA_PRICE_UPDATE wParam is a
// `const PriceUpdateView*`, valid for the duration of the call.
class EventWindow {
public:
    virtual ~EventWindow() = default;
    virtual LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) = 0;
};

class EventBridge {
public:
    virtual ~EventBridge() = default;
    // Records the window with `mask`, replacing an earlier mask of the same window.
    virtual void subscribe(EventWindow* window, unsigned mask) = 0;
    // Forgets the window; after the call it receives nothing more.
    virtual void unsubscribe(EventWindow* window) = 0;
    // Sends WM_VEXA_SETTINGS_CHANGED to every window subscribed with kEventSettingsChanged;
    // returns when all have handled it.
    virtual void broadcastSettingsChanged(WParam wParam) = 0;
    // Posts WM_VEXA_ORDER_RULES_CHANGED to every window subscribed with
    // kEventOrderRulesChanged; the windows handle it after the caller has returned.
    virtual void postOrderRulesChanged(WParam wParam) = 0;
};

}  // namespace dorvane::vexa::frontend
