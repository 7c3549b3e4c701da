#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "gui/common/EditSteppers.h"
#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/settings/SettingsContext.h"

// The rules of one page of the function-key settings window: the editor of one hot-key rule
// (buy page: side 1, keys F1/F2; sell page: side 0, keys F5/F6) and the market order its key
// places at the cached quote of the rule's contract plus the rule's offset.
namespace dorvane::vexa::frontend {

// Control ids of the page.
inline constexpr int kCtlPlaceMarketOrder = 1385;
inline constexpr int kCtlPlaceOCOOrder = 1386;
inline constexpr int kCtlMarketSource = 1395;
inline constexpr int kCtlMarketPriceDiff = 1387;
inline constexpr int kCtlLimitPriceDiff = 1388;
inline constexpr int kCtlStopPriceDiff = 1389;
inline constexpr int kCtlStopLimitPriceDiff = 1199;
inline constexpr int kCtlAutoSource = 1396;
inline constexpr int kCtlAutoCompareLimit = 1201;
inline constexpr int kCtlContract = 1247;
inline constexpr int kCtlContractSearch = 1391;
inline constexpr int kCtlQuantity = 1205;
inline constexpr int kCtlAccount = 1397;
inline constexpr int kCtlAccountSearch = 1392;
inline constexpr int kCtlTPlus1 = 1248;
inline constexpr int kCtlSetAllKeys = 1393;
inline constexpr int kCtlAddAutoOCO = 1394;

// A text of the page by side: a text id, or a literal when the id is 0.
struct SideText {
    int textId;
    const wchar_t* literal;
};
struct HotKeyPageTextDef {
    int controlId;
    SideText buy;
    SideText sell;
};
std::span<const HotKeyPageTextDef> HotKeyPageTexts();
std::wstring HotKeyPageText(const HotKeyPageTextDef& def, bool buy);

inline constexpr int kTextFunctionKeyWindow = 5643;

// The controls' contents as the page shows and reads them.
struct HotKeyPageFields {
    bool placeMarketOrder = false;
    bool placeOCOOrder = false;
    bool tPlus1 = false;
    int marketSourceIndex = 0;  // -1 nothing selected
    int autoSourceIndex = 0;
    std::wstring marketPriceDiff;
    std::wstring limitPriceDiff;
    std::wstring stopPriceDiff;
    std::wstring stopLimitPriceDiff;
    std::wstring autoCompareLimit;
    std::wstring contract;
    std::wstring quantity;
    std::wstring account;
};

// The cached quote of the rule's contract.
struct CachedQuote {
    OptionalDouble bid;
    OptionalDouble ask;
    OptionalDouble last;
};

class HotKeyPageModel : public EventWindow {
public:
    // Takes the hot-key rule of its side from the context. Not owned; both must outlive it.
    HotKeyPageModel(SettingsContext& context, EventBridge& bridge, bool buy);
    // Ends the page's bridge and contract subscriptions.
    ~HotKeyPageModel() override;
    HotKeyPageModel(const HotKeyPageModel&) = delete;
    HotKeyPageModel& operator=(const HotKeyPageModel&) = delete;

    bool isBuy() const { return rule_.Side == 1; }
    const HotKeyRule& rule() const { return rule_; }
    // "HKB" for the buy page, "HKA" for the sell page.
    const wchar_t* subscriptionKind() const { return isBuy() ? L"HKB" : L"HKA"; }

    // Called when the account quick-search table changed: refill the account combo.
    std::function<void()> onAccountsChanged;

    // The controls showing the stored rule.
    HotKeyPageFields ShowRule() const;
    // Takes the rule's contract, subscribes to prices, settings changes and hot keys, and
    // subscribes the rule's contract.
    void Create();

    // Reads the controls into `rule`; false with the control to focus in `focus` (0: leave
    // the focus alone).
    bool ReadRuleFromControls(const HotKeyPageFields& fields, HotKeyRule& rule, int& focus);
    // "Set All Keys" and "Add Automatic OCO": true when the rule was stored; otherwise `focus`
    // names the control to focus (0 none).
    bool SetAllKeys(const HotKeyPageFields& fields, int& focus);
    bool AddAutomaticOCO(const HotKeyPageFields& fields, int& focus);
    // The automatic OCO rule made from a hot-key rule.
    static std::shared_ptr<OCOAutoContractEntry> MakeAutoOCOEntry(const HotKeyRule& rule);

    // An up-down arrow (or, with the mouse-wheel setting on, the wheel) on a number edit:
    // quantities step by 1, price offsets by the current contract's price step. False for a
    // control that does not step.
    bool StepEdit(int controlId, EditField& edit, bool up);
    bool MouseWheelEnabled() { return context_.getUserSettings().getMouseWheel(); }
    // A cleared price-offset edit shows "0" at once.
    static bool BlankBecomesZero(const std::wstring& text);

    // The account check of the combo: a nick name becomes its account id; an account the
    // agent does not know is told to the user. Returns the combo's new text.
    std::wstring CheckAccount(const std::wstring& comboText);
    // The searches: the chosen code or id, empty when nothing was chosen. The chosen contract
    // becomes the current contract.
    std::wstring SearchContract();
    std::wstring SearchAccount();

    // Prices and the hot key.
    void SubscribeRuleContract();
    void OnPriceChanged(unsigned id, const std::wstring& code,
                        const PriceSubscriptionSet::Price& price);
    void OnHotKey(WParam virtualKey);
    void PlaceHotKeyOrder();
    const CachedQuote& cachedQuote() const { return quote_; }
    const std::wstring& subscribedCode() const { return subscribedCode_; }
    const ContractView* currentContract() const { return contract_.get(); }

    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    // The model's window handle; kNoWindow before Create.
    WindowHandle windowHandle() const { return window_ ? window_->handle() : kNoWindow; }

private:
    bool ContractQualifies(const std::wstring& code) const;

    SettingsContext& context_;
    EventBridge& bridge_;
    HotKeyRule& rule_;
    std::unique_ptr<WindowRegistration> window_;  // from Create on
    PriceSubscriptionSet prices_;
    std::wstring subscribedCode_;
    std::shared_ptr<const ContractView> contract_;
    CachedQuote quote_;
};

}  // namespace dorvane::vexa::frontend
