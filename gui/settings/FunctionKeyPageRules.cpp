/*
 * Supplies the text and the actions of the page that shows the two rule lists and the function-key
 * states. The free functions turn a rule and a column number into cell text; the model holds the
 * lists as last taken from the context. Create fills both lists, subscribes the contracts of the
 * auto list and registers for events. After that a rule-change message or a removal takes the
 * affected list again and reports its row count through a callback, so row numbers refer to the
 * list as last refreshed.
 */
#include "gui/settings/FunctionKeyPageRules.h"

#include "gui/common/ColumnTables.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {
namespace {

// The position in this table is the column number AutoOCOCellText switches on, and kAutoGroups
// refers to the same numbers, so moving or adding a column means changing all three. kOCOColumns,
// OCOCellText and kOCOGroups are tied in the same way.
constexpr std::array<RuleColumnDef, 11> kAutoColumns{{
    {5503, 1, 15},
    {0, 1, 0},
    {0, 1, -2},
    {5504, 0, 35},
    {5505, 1, 20},
    {5506, 0, 35},
    {5504, 0, 35},
    {5507, 1, 10},
    {5508, 1, 10},
    {5509, 1, 10},
    {kCaptionTPlus1, 0, 25},
}};
constexpr std::array<RuleColumnGroupDef, 4> kAutoGroups{{
    {0, 0, 0},
    {1, 2, 5500},
    {3, 5, 5501},
    {6, 10, 5502},
}};
constexpr std::array<RuleColumnDef, 12> kOCOColumns{{
    {5510, 1, 7},
    {5503, 1, 15},
    {5504, 0, 35},
    {5514, 1, 0},
    {5506, 0, 35},
    {5511, 0, 45},
    {5504, 0, 35},
    {5512, 1, 9},
    {5513, 1, 9},
    {5508, 1, 9},
    {5509, 1, 10},
    {kCaptionTPlus1, 0, 25},
}};
constexpr std::array<RuleColumnGroupDef, 2> kOCOGroups{{
    {0, 5, 5501},
    {6, 11, 5502},
}};

// KeyStateText reads the position as its key number. F1 and F2 share the hot-key rule of side 1,
// F5 and F6 that of side 0; the last value selects the rule's OCO switch instead of its
// market-order switch.
constexpr std::array<FunctionKeyDef, 4> kKeys{{
    {kTextKeyF1, 1, false},
    {kTextKeyF2, 1, true},
    {kTextKeyF5, 0, false},
    {kTextKeyF6, 0, true},
}};

// Longest RefNo text shown.
constexpr std::size_t kMaxRefNoText = 127;

std::wstring PriceText(double value) {
    return FormatOptionalDouble(value, true);
}

// Side 1 is buy and any other value sell, and `opposite` turns that round: side 1 with `opposite`
// gives the sell text, side 0 with it the buy text.
std::wstring RuleSideText(int side, bool opposite) {
    return LoadLocalizedString((side == 1) != opposite ? kTextBuy : kTextSell);
}

std::wstring TPlus1Text(int ahft) {
    return ahft != 0 ? L"T" : L"";
}

}  // namespace

std::span<const RuleColumnDef> RuleListColumns(RuleListKind kind) {
    if (kind == kAutoOCOList) return kAutoColumns;
    return kOCOColumns;
}

std::span<const RuleColumnGroupDef> RuleListGroups(RuleListKind kind) {
    if (kind == kAutoOCOList) return kAutoGroups;
    return kOCOGroups;
}

int RuleListWidthUnit(RuleListKind kind, int listWidth) {
    return listWidth / (kind == kAutoOCOList ? 10 : 11);
}

std::wstring RuleColumnCaption(const RuleColumnDef& column) {
    if (column.textId == kCaptionTPlus1) return L"T+1";
    if (column.textId == 0) return L"";
    return LoadLocalizedString(column.textId);
}

std::span<const FunctionKeyDef, 4> FunctionKeys() {
    return kKeys;
}

std::wstring SignedDiffText(double value) {
    return (value > 0 ? L"+" : L"") + PriceText(value);
}

std::wstring AutoOCOCellText(const OCOAutoContractEntry& rule, int col) {
    std::wstring text;
    switch (col) {
        case 0:
            return rule.Contract;
        case 1:
            TriggerPriceKindText(rule.CompareObjectForOCO, text);
            ConditionText(rule.CompareOperationForOCO, text);
            return text;
        case 2:
            return PriceText(rule.CompareLimitPrice);
        case 3:
            return RuleSideText(rule.Side, false);
        case 4:
            TriggerPriceKindText(rule.CompareObjectForMarket, text);
            // The sign stands as an operator before the amount, so a negative difference is
            // negated for the text: -3 is written as " - " followed by the text for 3.
            if (rule.MarketPriceDiff > 0) return text + L" + " + PriceText(rule.MarketPriceDiff);
            return text + L" - " + PriceText(-rule.MarketPriceDiff);
        case 5:
            return FormatInt(rule.Quantity);
        case 6:
            return RuleSideText(rule.Side, true);
        case 7:
            return SignedDiffText(rule.LimitPriceDiff);
        case 8:
            return SignedDiffText(rule.StopPriceDiff);
        case 9:
            // The stop limit is stored relative to the stop, so the sum gives its distance from
            // the base the stop is measured from: -10 and -2 show as -10 in column 8 and -12 here.
            // OCOCellText shows its differences as stored.
            return SignedDiffText(rule.StopPriceDiff + rule.StopLimitPriceDiff);
        case 10:
            return TPlus1Text(rule.AHFT);
        default:
            return text;
    }
}

std::wstring OCOCellText(const OCOContractEntry& rule, int col) {
    switch (col) {
        case 0: {
            // Whether the rule protects the trader shows beside its order: its legs placed,
            // on their way, or one that could not be placed.
            std::wstring text = rule.RefNo;
            // The first match wins: an ended rule shows how it ended whatever its leg state says,
            // and a triggered stop awaiting approval comes before the leg state. A waiting rule
            // with none of these shows its RefNo alone.
            if (rule.Status != kRuleWaiting)
                text += rule.EndedHow == kEndedLimitFilled ? L"<Done: limit filled, stop withdrawn>"
                        : rule.EndedHow == kEndedStopFired
                            ? L"<Done: stop triggered, limit withdrawn>"
                        : rule.EndedHow == kEndedBothTraded ? L"<Done: both legs traded>"
                                                            : L"<Done>";
            else if (rule.StopOrderAwaitingApproval)
                text += L"<Stop triggered: its order awaits approval>";
            else if (rule.LegState == kLegsPlacing)
                text += L"<Placing>";
            else if (rule.LegState == kLegsPlaced)
                text += rule.LimitAwaitingApproval ? L"<Awaiting approval>" : L"<Placed>";
            else if (rule.LegState == kLegsCutting)
                text += L"<Cutting>";
            else if (rule.LegState == kLegsFailed)
                text += L"<NOT protecting>";
            // The limit covers RefNo and mark together: 120 characters plus "<Placed>" make 128
            // and lose the closing bracket.
            if (text.size() > kMaxRefNoText) text.resize(kMaxRefNoText);
            return text;
        }
        case 1:
            return rule.Contract;
        case 2:
            return RuleSideText(rule.Side, false);
        case 3:
            return PriceText(rule.Price);
        case 4:
            return FormatInt(rule.Quantity);
        case 5:
            return FormatInt(rule.FilledQuantity);
        case 6:
            return RuleSideText(rule.Side, true);
        case 7:
            return SignedDiffText(rule.StopPriceDiff);
        case 8:
            return SignedDiffText(rule.StopLimitPriceDiff);
        case 9:
            return SignedDiffText(rule.StopLossPriceDiff);
        case 10:
            return SignedDiffText(rule.StopLossLimitPriceDiff);
        case 11:
            return TPlus1Text(rule.AHFT);
        default:
            return {};
    }
}

std::wstring RemoveQuestion(const OCOContractEntry& rule) {
    std::wstring legs;
    if (!rule.StopOrderNo.empty()) legs = L"its stop leg (" + rule.StopOrderNo + L")";
    if (!rule.LimitOrderNo.empty())
        legs += (legs.empty() ? L"its limit leg (" : L" and its limit leg (") + rule.LimitOrderNo +
                L")";
    if (legs.empty()) legs = L"its legs, on their way";
    return OCORuleName(rule) + L" has " + legs +
           L" on the gateway. Withdraw them as the rule is removed?\n\nNo keeps them on the "
           L"gateway, no longer tied: a fill of one will not withdraw the other.";
}

FunctionKeyPageModel::FunctionKeyPageModel(SettingsContext& context, EventBridge& bridge)
    : context_(context), bridge_(bridge) {}

// Runs before window_ is destroyed, so the handle still exists for the call; the bridge must
// outlive the model.
FunctionKeyPageModel::~FunctionKeyPageModel() {
    if (window_) bridge_.unsubscribe(window_->handle());
}

void FunctionKeyPageModel::Create() {
    // The lists come first because the contracts are collected from autoOco_. Without an agent the
    // subscription is skipped, and a repeated call keeps the window it has.
    RefreshList(kAutoOCOList);
    RefreshList(kOCOList);
    std::vector<std::wstring> contracts;
    for (const auto& rule : autoOco_) contracts.push_back(rule->Contract);
    if (SettingsAgent* agent = context_.getAgent()) agent->subscribeContracts(contracts, L"OCA");
    if (!window_) window_ = std::make_unique<WindowRegistration>(bridge_.windows(), *this);
    bridge_.subscribe(window_->handle(),
                      kEventOrderRulesChanged | kEventPriceUpdate | kEventOrderUpdate);
}

void FunctionKeyPageModel::RefreshList(RuleListKind kind) {
    if (kind == kAutoOCOList)
        autoOco_ = context_.getOCOAutoContractEntries();
    else
        oco_ = context_.getOCOContractEntries();
    if (onListRefreshed) onListRefreshed(kind, RowCount(kind));
}

void FunctionKeyPageModel::RemoveSelected(RuleListKind kind, int selectedRow) {
    if (selectedRow < 0 || selectedRow >= RowCount(kind)) return;
    const auto row = static_cast<std::size_t>(selectedRow);
    if (kind == kAutoOCOList) {
        context_.removeOCOAutoContractEntry(autoOco_[row]->id);
    } else {
        // An own reference keeps the rule alive while the question is open, even if a refresh
        // replaces oco_ meanwhile.
        const std::shared_ptr<OCOContractEntry> rule = oco_[row];
        // Erased alone, a rule with legs out would leave them on the gateway untied: the limit
        // fills and later the stop fires against a position no longer held.
        const bool withdraw = LegsOut(*rule) && AskYesNo(RemoveQuestion(*rule));
        // Called before the entry is erased, also with `withdraw` false, which is the case when no
        // legs are out (the question is then not asked) or the answer is No.
        if (const auto& removal = context_.ocoRuleRemoval()) removal(rule, withdraw);
        context_.removeOCOContractEntry(rule->id);
    }
    RefreshList(kind);
}

int FunctionKeyPageModel::RowCount(RuleListKind kind) const {
    return static_cast<int>(kind == kAutoOCOList ? autoOco_.size() : oco_.size());
}

std::wstring FunctionKeyPageModel::CellText(RuleListKind kind, int row, int col) const {
    if (row < 0 || row >= RowCount(kind)) return {};
    const auto n = static_cast<std::size_t>(row);
    if (kind == kAutoOCOList) return autoOco_[n] ? AutoOCOCellText(*autoOco_[n], col) : L"";
    return oco_[n] ? OCOCellText(*oco_[n], col) : L"";
}

// `n` counts from 0 in the order of FunctionKeys(), so 1 is F2, the OCO switch for side 1. A
// number outside 0 to 3 makes at() throw std::out_of_range.
std::wstring FunctionKeyPageModel::KeyStateText(int n) const {
    const FunctionKeyDef& key = kKeys.at(static_cast<std::size_t>(n));
    const HotKeyRule& rule = context_.getHotKeyRule(key.side);
    const bool on = key.ocoSwitch ? rule.PlaceOCOOrder : rule.PlaceMarketOrder;
    return LoadLocalizedString(on ? kTextKeyEnabled : kTextKeyDisabled);
}

LResult FunctionKeyPageModel::OnEventMessage(unsigned message, WParam wParam, LParam) {
    if (message != WM_VEXA_ORDER_RULES_CHANGED) return 0;  // price and order updates: ignored
    // wParam tells which rules changed, so only that list is taken again and the other keeps its
    // rows.
    if (wParam == kOrderRulesOCO)
        RefreshList(kOCOList);
    else if (wParam == kOrderRulesAutoOCO)
        RefreshList(kAutoOCOList);
    else if (wParam == kOrderRulesHotKey && onKeyStatesChanged)
        onKeyStatesChanged();
    return 0;
}

}  // namespace dorvane::vexa::frontend
