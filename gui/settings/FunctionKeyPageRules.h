#pragma once
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/settings/SettingsContext.h"

// The rules of the "F.Keys" tab page: the states of the four function keys, the automatic OCO
// rules and the OCO rules waiting on placed orders, with removal by the rule's id.
namespace dorvane::vexa::frontend {

// A list column: caption text id (0 none; kCaptionTPlus1 the literal "T+1") and its width as
// widthFactor times the list's unit plus widthAdd.
struct RuleColumnDef {
    int textId;
    int widthFactor;
    int widthAdd;
};
inline constexpr int kCaptionTPlus1 = -1;
struct RuleColumnGroupDef {
    int first;
    int last;
    int textId;  // 0 for an empty caption
};

enum RuleListKind : int { kOCOList = 0, kAutoOCOList = 1 };

std::span<const RuleColumnDef> RuleListColumns(RuleListKind kind);
std::span<const RuleColumnGroupDef> RuleListGroups(RuleListKind kind);
// The list's width unit: a tenth of the automatic list's width, an eleventh of the OCO list's.
int RuleListWidthUnit(RuleListKind kind, int listWidth);
// The caption of a column in the display language.
std::wstring RuleColumnCaption(const RuleColumnDef& column);

std::wstring AutoOCOCellText(const OCOAutoContractEntry& rule, int col);
std::wstring OCOCellText(const OCOContractEntry& rule, int col);
// A price difference with "+" in front when above 0 (a negative one carries its own "-").
std::wstring SignedDiffText(double value);
// What removing an OCO rule whose legs are out asks: "Yes" withdraws them.
std::wstring RemoveQuestion(const OCOContractEntry& rule);

// Rows: white for odd rows, light orange for even rows; every cell at the bottom.
inline constexpr unsigned kRuleRowOddColor = 0xFFFFFF;
inline constexpr unsigned kRuleRowEvenColor = 0xB3E4FF;
inline constexpr int kRuleCellFormat = 8;
// List titles: green, Arial 16; the page's title Arial 22.
inline constexpr unsigned kRuleTitleColor = 0x008400;

// Text ids of the page.
inline constexpr int kTextFKeysTab = 5122;
inline constexpr int kTextFKeysTitle = 5634;
inline constexpr int kTextKeyDisabled = 5635;
inline constexpr int kTextKeyEnabled = 5636;
inline constexpr int kTextKeyF1 = 5637;
inline constexpr int kTextKeyF2 = 5638;
inline constexpr int kTextKeyF5 = 5639;
inline constexpr int kTextKeyF6 = 5640;
inline constexpr int kTextSetFunctionKey = 5641;
inline constexpr int kTextRemove = 5642;
inline constexpr int kTextFunctionKeySettings = 5643;
inline constexpr int kTextAutoOCOTitle = 5598;
inline constexpr int kTextOCOTitle = 5599;

// The keys in the page's order F1, F2, F5, F6: the caption text id and where its state lives.
struct FunctionKeyDef {
    int captionTextId;
    int side;        // the hot-key rule's side
    bool ocoSwitch;  // PlaceOCOOrder, else PlaceMarketOrder
};
std::span<const FunctionKeyDef, 4> FunctionKeys();

class FunctionKeyPageModel : public EventWindow {
public:
    // Not owned; both must outlive the model.
    FunctionKeyPageModel(SettingsContext& context, EventBridge& bridge);
    ~FunctionKeyPageModel() override;
    FunctionKeyPageModel(const FunctionKeyPageModel&) = delete;
    FunctionKeyPageModel& operator=(const FunctionKeyPageModel&) = delete;

    // Called by the widget: after a list's rules were replaced, and after the key states
    // changed.
    std::function<void(RuleListKind kind, int rowCount)> onListRefreshed;
    std::function<void()> onKeyStatesChanged;

    // Refreshes both lists, asks for the prices of the automatic rules' contracts and
    // subscribes to rule changes.
    void Create();
    void RefreshList(RuleListKind kind);
    // Removes the rule in the selected row (-1 none) by its id, then refreshes the list. An OCO
    // rule whose legs are out asks first whether to withdraw them.
    void RemoveSelected(RuleListKind kind, int selectedRow);

    int RowCount(RuleListKind kind) const;
    // Empty when the list has no rules or the row lies beyond them.
    std::wstring CellText(RuleListKind kind, int row, int col) const;
    // "Enabled" or "Disabled" for key n of FunctionKeys().
    std::wstring KeyStateText(int n) const;
    bool ButtonsEnabled() const { return context_.getAccountProfile().localTradingRight; }

    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    // The model's window handle; kNoWindow before Create.
    WindowHandle windowHandle() const { return window_ ? window_->handle() : kNoWindow; }

private:
    SettingsContext& context_;
    EventBridge& bridge_;
    std::unique_ptr<WindowRegistration> window_;  // from Create on
    SettingsContext::OCOContractEntries oco_;
    SettingsContext::OCOAutoContractEntries autoOco_;
};

}  // namespace dorvane::vexa::frontend
