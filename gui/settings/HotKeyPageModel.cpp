/*
 * Holds the logic behind one side's hot-key page: it turns the stored rule into control texts,
 * checks edited texts back into a rule, and places an order when the side's key is pressed. Texts
 * first go into a scratch rule through ReadRuleFromControls; SetAllKeys and AddAutomaticOCO copy
 * it over rule_, the context's own rule, only once the checks have passed. Both then call
 * SubscribeRuleContract so that prices follow the rule's contract. Price messages fill quote_, and
 * a hot-key message prices its order from that cache. No messages are subscribed to until Create
 * has run.
 */
#include "gui/settings/HotKeyPageModel.h"

#include <array>
#include <cmath>

#include "gui/common/ColumnTables.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {
namespace {

// Each row gives the buy text before the sell text. An entry with text id 0 must have a non-null
// literal, since HotKeyPageText builds a string from it. The signs in rows 1370, 1383, 1384 and
// 1401 read +, +, -, - for buying and the reverse for selling, the same pattern MakeAutoOCOEntry
// applies to the four offsets.
constexpr std::array<HotKeyPageTextDef, 25> kTexts{{
    {1366, {5650, nullptr}, {5664, nullptr}},
    {kCtlPlaceMarketOrder, {5637, nullptr}, {5639, nullptr}},
    {kCtlPlaceOCOOrder, {5638, nullptr}, {5640, nullptr}},
    {1367, {5651, nullptr}, {5665, nullptr}},
    {1369, {5652, nullptr}, {5652, nullptr}},
    {1370, {0, L"+"}, {0, L"-"}},
    {1368, {5653, nullptr}, {5666, nullptr}},
    {1371, {5654, nullptr}, {5667, nullptr}},
    {1383, {0, L"+"}, {0, L"-"}},
    {1373, {5655, nullptr}, {5668, nullptr}},
    {1384, {0, L"-"}, {0, L"+"}},
    {1374, {5678, nullptr}, {5669, nullptr}},
    {1401, {0, L"-"}, {0, L"+"}},
    {1375, {5644, nullptr}, {5670, nullptr}},
    {1376, {5657, nullptr}, {5657, nullptr}},
    {1377, {0, L">="}, {0, L"<="}},
    {1378, {5658, nullptr}, {5671, nullptr}},
    {1379, {5659, nullptr}, {5659, nullptr}},
    {1380, {5660, nullptr}, {5660, nullptr}},
    {kCtlContractSearch, {5242, nullptr}, {5242, nullptr}},
    {1381, {5677, nullptr}, {5677, nullptr}},
    {1382, {5661, nullptr}, {5661, nullptr}},
    {kCtlAccountSearch, {5472, nullptr}, {5472, nullptr}},
    {kCtlSetAllKeys, {5662, nullptr}, {5662, nullptr}},
    {kCtlAddAutoOCO, {5663, nullptr}, {5672, nullptr}},
}};

constexpr int kOrderKindQuick = 2;
// Sent as the AHFT value of an automatic rule and with the quick order when the rule's TPlus1 is
// set; 0 is sent otherwise.
constexpr int kTPlus1Flag = 512;
constexpr unsigned kPageEvents = kEventPriceUpdate | kEventSettingsChanged | kEventHotKey;

// Cuts white space from both ends only. A text of nothing but white space comes back empty, which
// BlankBecomesZero and the account check rely on.
std::wstring Trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n\f\v");
    if (first == std::wstring::npos) return {};
    const auto last = text.find_last_not_of(L" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// A text as the edit readers see it.
class TextField : public EditField {
public:
    // Keeps its own copy of the text, so a plain string can pass through the readers made for edit
    // controls and setText never reaches the page's fields.
    explicit TextField(const std::wstring& text) : text_(text) {}
    std::wstring text() const override { return text_; }
    void setText(const std::wstring& text) override { text_ = text; }
    void placeCaretAtEndAndFocus() override {}

private:
    std::wstring text_;
};

OptionalDouble ReadDouble(const std::wstring& text) {
    return ReadEditDouble(TextField(text));
}

}  // namespace

std::span<const HotKeyPageTextDef> HotKeyPageTexts() {
    return kTexts;
}

std::wstring HotKeyPageText(const HotKeyPageTextDef& def, bool buy) {
    const SideText& text = buy ? def.buy : def.sell;
    return text.textId != 0 ? LoadLocalizedString(text.textId) : std::wstring(text.literal);
}

// rule_ is bound to the context's rule rather than copied, so assigning to it changes the rule the
// context holds. The price callback captures this, which is one reason the model must not be
// copied.
HotKeyPageModel::HotKeyPageModel(SettingsContext& context, EventBridge& bridge, bool buy)
    : context_(context),
      bridge_(bridge),
      rule_(context.getHotKeyRule(buy ? 1 : 0)),
      prices_([this](unsigned id, const std::wstring& code, const PriceSubscriptionSet::Price& p) {
          OnPriceChanged(id, code, p);
      }) {}

HotKeyPageModel::~HotKeyPageModel() {
    // window_ is null when Create never ran, and subscribedCode_ is empty when no contract was
    // ever subscribed; either step is then skipped.
    if (window_) bridge_.unsubscribe(window_->handle());
    SettingsAgent* agent = context_.getAgent();
    if (agent && !subscribedCode_.empty())
        agent->unsubscribeContract(subscribedCode_, subscriptionKind());
}

HotKeyPageFields HotKeyPageModel::ShowRule() const {
    HotKeyPageFields fields;
    fields.placeMarketOrder = rule_.PlaceMarketOrder;
    fields.placeOCOOrder = rule_.PlaceOCOOrder;
    fields.tPlus1 = rule_.TPlus1;
    // The rule stores price kinds while the page works with list positions; ReadRuleFromControls
    // and AddAutomaticOCO convert them back.
    fields.marketSourceIndex = TriggerPriceKindToIndex(rule_.CompareObjectForMarket);
    fields.autoSourceIndex = TriggerPriceKindToIndex(rule_.CompareObjectForAutoOCO);
    fields.marketPriceDiff = FormatOptionalDouble(rule_.MarketPriceDiff, true);
    fields.limitPriceDiff = FormatOptionalDouble(rule_.LimitPriceDiff, true);
    fields.stopPriceDiff = FormatOptionalDouble(rule_.StopPriceDiff, true);
    fields.stopLimitPriceDiff = FormatOptionalDouble(rule_.StopLimitPriceDiff, true);
    fields.autoCompareLimit = FormatOptionalDouble(rule_.CompareLimitPriceForAutoOCO, true);
    fields.contract = rule_.Contract;
    fields.quantity = FormatInt(rule_.Quantity);
    fields.account = rule_.Account;
    return fields;
}

void HotKeyPageModel::Create() {
    // The contract is fetched here even if SubscribeRuleContract later declines it, so that
    // StepEdit has its price step to work with.
    if (SettingsAgent* agent = context_.getAgent()) contract_ = agent->getContract(rule_.Contract);
    // A second call keeps the existing window and its handle.
    if (!window_) window_ = std::make_unique<WindowRegistration>(bridge_.windows(), *this);
    bridge_.subscribe(window_->handle(), kPageEvents);
    SubscribeRuleContract();
}

bool HotKeyPageModel::ContractQualifies(const std::wstring& code) const {
    SettingsAgent* agent = context_.getAgent();
    // Without an agent, or when the flags cannot be had, the contract does not qualify. Otherwise
    // both flags must be non-zero and the type must be 'F'.
    SettingsAgent::ContractFlags flags;
    return agent && agent->getContractFlags(code, flags) && flags.first != 0 && flags.second != 0 &&
           flags.type == 'F';
}

bool HotKeyPageModel::ReadRuleFromControls(const HotKeyPageFields& fields, HotKeyRule& rule,
                                           int& focus) {
    // Checks run in a fixed order and stop at the first failure, by which time `rule` may be
    // partly filled; callers therefore pass a scratch rule. The two automatic OCO values are not
    // read here, so each caller sets them itself.
    focus = 0;
    rule.PlaceMarketOrder = fields.placeMarketOrder;
    rule.PlaceOCOOrder = fields.placeOCOOrder;
    rule.TPlus1 = fields.tPlus1;
    rule.CompareObjectForMarket = TriggerPriceIndexToKind(fields.marketSourceIndex);

    // Pairs each text with the rule member it fills and the control to focus if it cannot be read.
    // `value` is a reference, so the assignment in the loop writes straight into `rule`.
    const struct {
        const std::wstring& text;
        double& value;
        int control;
    } diffs[] = {
        {fields.marketPriceDiff, rule.MarketPriceDiff, kCtlMarketPriceDiff},
        {fields.limitPriceDiff, rule.LimitPriceDiff, kCtlLimitPriceDiff},
        {fields.stopPriceDiff, rule.StopPriceDiff, kCtlStopPriceDiff},
        {fields.stopLimitPriceDiff, rule.StopLimitPriceDiff, kCtlStopLimitPriceDiff},
    };
    for (const auto& diff : diffs) {
        const OptionalDouble value = ReadDouble(diff.text);
        if (!value) {
            focus = diff.control;
            return false;
        }
        diff.value = *value;
    }

    const std::wstring contract = Trimmed(fields.contract);
    // A contract that does not qualify fails with focus still 0, which leaves the focus where it
    // is.
    if (!ContractQualifies(contract)) return false;
    rule.Contract = contract;

    const OptionalInt quantity = ReadEditInt(TextField(fields.quantity));
    // Zero and negative quantities are refused like unreadable ones.
    if (!quantity || *quantity <= 0) {
        focus = kCtlQuantity;
        return false;
    }
    rule.Quantity = *quantity;

    const std::wstring account = Trimmed(fields.account);
    SettingsAgent* agent = context_.getAgent();
    if (account.empty() || !agent || !agent->getAccount(account)) {
        focus = kCtlAccount;
        return false;
    }
    rule.Account = account;
    return true;
}

bool HotKeyPageModel::SetAllKeys(const HotKeyPageFields& fields, int& focus) {
    HotKeyRule rule(rule_.Side);
    // The scratch rule starts without the stored automatic OCO values and this button does not
    // read them from the page, so they are carried over; otherwise the assignment to rule_ would
    // lose them.
    rule.CompareObjectForAutoOCO = rule_.CompareObjectForAutoOCO;
    rule.CompareLimitPriceForAutoOCO = rule_.CompareLimitPriceForAutoOCO;
    if (!ReadRuleFromControls(fields, rule, focus)) return false;
    rule_ = rule;
    context_.saveOrderRules();
    bridge_.postOrderRulesChanged(kOrderRulesHotKey);
    // Must follow the assignment, because it reads the contract from rule_.
    SubscribeRuleContract();
    return true;
}

bool HotKeyPageModel::AddAutomaticOCO(const HotKeyPageFields& fields, int& focus) {
    HotKeyRule rule(rule_.Side);
    if (!ReadRuleFromControls(fields, rule, focus)) return false;
    const OptionalDouble limit = ReadDouble(fields.autoCompareLimit);
    // This limit is needed only for the automatic rule, so SetAllKeys does not check it. Nothing
    // has been stored yet when it fails.
    if (!limit) {
        focus = kCtlAutoCompareLimit;
        return false;
    }
    rule.CompareLimitPriceForAutoOCO = *limit;
    rule.CompareObjectForAutoOCO = TriggerPriceIndexToKind(fields.autoSourceIndex);
    rule_ = rule;
    bridge_.postOrderRulesChanged(kOrderRulesHotKey);
    // Adding writes the file; when the list was full the changed hot-key rule still is.
    const bool added = context_.addOCOAutoContractEntry(MakeAutoOCOEntry(rule_));
    bridge_.postOrderRulesChanged(kOrderRulesAutoOCO);
    if (!added) context_.saveOrderRules();
    SubscribeRuleContract();
    return true;
}

std::shared_ptr<OCOAutoContractEntry> HotKeyPageModel::MakeAutoOCOEntry(const HotKeyRule& rule) {
    // The page takes offsets without regard to side, and the sign is applied here. With a limit
    // offset of 10 and a stop offset of 5, a buy rule gets +10 and -5, a sell rule -10 and +5.
    const double s = rule.Side == 1 ? 1.0 : -1.0;
    auto entry = std::make_shared<OCOAutoContractEntry>();  // takes the next rule id
    entry->Contract = rule.Contract;
    entry->Account = rule.Account;
    entry->CompareObjectForOCO = rule.CompareObjectForAutoOCO;
    entry->CompareOperationForOCO = rule.Side == 1 ? 1 : 0;
    entry->CompareLimitPrice = rule.CompareLimitPriceForAutoOCO;
    entry->Side = rule.Side;
    entry->CompareObjectForMarket = rule.CompareObjectForMarket;
    entry->MarketPriceDiff = s * rule.MarketPriceDiff;
    entry->Quantity = rule.Quantity;
    entry->LimitPriceDiff = s * rule.LimitPriceDiff;
    entry->StopPriceDiff = -s * rule.StopPriceDiff;
    entry->StopLimitPriceDiff = -s * rule.StopLimitPriceDiff;
    entry->AHFT = rule.TPlus1 ? kTPlus1Flag : 0;
    return entry;
}

bool HotKeyPageModel::StepEdit(int controlId, EditField& edit, bool up) {
    switch (controlId) {
        case kCtlQuantity:
            return StepQuantityEdit(edit, up);
        case kCtlMarketPriceDiff:
        case kCtlLimitPriceDiff:
        case kCtlStopPriceDiff:
        case kCtlStopLimitPriceDiff:
        case kCtlAutoCompareLimit:
            return StepPriceEdit(edit, contract_.get(), up);
        default:
            return false;
    }
}

bool HotKeyPageModel::BlankBecomesZero(const std::wstring& text) {
    return Trimmed(text).empty();
}

std::wstring HotKeyPageModel::CheckAccount(const std::wstring& comboText) {
    // The id is returned even when the account is unknown; the message informs the user but does
    // not block the text.
    const std::wstring id = AccountIdForComboText(context_.getAccountQuickSearchTable(), comboText);
    SettingsAgent* agent = context_.getAgent();
    if (!agent || !agent->getAccount(id)) ShowMessage(LoadLocalizedString(kTextAccountNotFound));
    return id;
}

std::wstring HotKeyPageModel::SearchContract() {
    SearchDialogs* search = context_.getSearchDialogs();
    std::shared_ptr<const ContractView> chosen;
    if (!search || !search->RunContractSearch(false, chosen) || !chosen) return {};
    // Changes the step used by StepEdit at once, although the rule and its price subscription stay
    // as they were until the page is stored.
    contract_ = chosen;
    return chosen->getCode();
}

std::wstring HotKeyPageModel::SearchAccount() {
    SearchDialogs* search = context_.getSearchDialogs();
    std::shared_ptr<const AccountView> chosen;
    if (!search || !search->RunAccountSearch(chosen) || !chosen) return {};
    return chosen->getId().value_or(L"");
}

void HotKeyPageModel::SubscribeRuleContract() {
    if (rule_.Contract.empty()) return;
    prices_.Clear();
    // The old quote is dropped so that a key pressed after a contract change cannot price an order
    // from the previous contract.
    quote_ = {};
    SettingsAgent* agent = context_.getAgent();
    if (!agent) return;
    if (!subscribedCode_.empty()) agent->unsubscribeContract(subscribedCode_, subscriptionKind());
    if (!ContractQualifies(rule_.Contract)) return;
    prices_.Add(rule_.Contract, 0);
    agent->subscribeContract(rule_.Contract, subscriptionKind(), 0);
    subscribedCode_ = rule_.Contract;
    // A failed lookup keeps the contract already held.
    if (auto contract = agent->getContract(rule_.Contract)) contract_ = contract;
}

void HotKeyPageModel::OnPriceChanged(unsigned, const std::wstring&,
                                     const PriceSubscriptionSet::Price& price) {
    if (!price) return;
    // All three values are replaced together, so a price that is absent from the update also
    // becomes absent in the cache.
    quote_.bid = price->getBestBid();
    quote_.ask = price->getBestAsk();
    quote_.last = price->getLastPrice();
}

void HotKeyPageModel::OnHotKey(WParam virtualKey) {
    if (!rule_.PlaceMarketOrder) return;
    // Each side answers to its own key only: F1 for buying, F5 for selling.
    const WParam key = isBuy() ? kVirtualKeyF1 : kVirtualKeyF5;
    if (virtualKey == key) PlaceHotKeyOrder();
}

void HotKeyPageModel::PlaceHotKeyOrder() {
    // Kind 1 takes the bid, 2 the ask and any other value the last price. If that price is absent,
    // no order is placed.
    const OptionalDouble& source = rule_.CompareObjectForMarket == 1   ? quote_.bid
                                   : rule_.CompareObjectForMarket == 2 ? quote_.ask
                                                                       : quote_.last;
    if (!source) return;
    QuickOrderPlacer* orders = context_.getQuickOrders();
    if (!orders) return;
    // The offset moves the price up for a buy and down for a sell: a source of 20000 with an
    // offset of 5 gives 20005 or 19995.
    const double s = isBuy() ? 1.0 : -1.0;
    const std::wstring price = FormatOptionalDouble(*source + s * rule_.MarketPriceDiff, true);
    int error = 0;
    orders->PlaceQuickOrder(rule_.Contract, rule_.Account, kOrderKindQuick, rule_.Side, price,
                            false, price, FormatInt(rule_.Quantity), rule_.TPlus1 ? kTPlus1Flag : 0,
                            L"OT", false, &error);
}

LResult HotKeyPageModel::OnEventMessage(unsigned message, WParam wParam, LParam) {
    switch (message) {
        case WM_VEXA_PRICE_UPDATE:
            // wParam carries a pointer to the update, which has to stay valid until the dispatch
            // returns.
            if (wParam != 0)
                prices_.DispatchChanged(*reinterpret_cast<const PriceUpdateView*>(wParam));
            break;
        case WM_VEXA_SETTINGS_CHANGED:
            if (wParam == kSettingsChangedAccounts && onAccountsChanged) onAccountsChanged();
            break;
        case WM_VEXA_HOTKEY:
            OnHotKey(wParam);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace dorvane::vexa::frontend
