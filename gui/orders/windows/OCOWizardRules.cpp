/*
 * Works out the prices, texts and stored rule of the two exit legs that follow a filled order.
 * SetOrder comes first: it keeps the order and fills legs_ from a setting or from a default
 * distance. The change handlers then update legs_ as the user types, and the price texts are
 * computed from legs_ at each call, so they have to be read again after a change. BuildEntry reads
 * the distances from the final input instead and takes only the direction from legs_. The checks
 * return refusal texts and place nothing themselves.
 */
#include "gui/orders/windows/OCOWizardRules.h"

#include <cmath>

#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "gui/common/ValueFormat.h"
#include "gui/settings/FunctionKeyPageRules.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr int kWizardTextBuy = 5616;
constexpr int kWizardTextSell = 5615;

// Text that does not parse counts as 0 here, whereas the change handlers below answer it with a
// replacement text.
std::int32_t IntOrZero(const std::wstring& text) {
    return ParseOptionalInt(text).value_or(0);
}

}  // namespace

// A buy at 20000 with stop distance 200, markup 5 and limit distance 300 gives trigger 19800, stop
// order price 19795 and limit 20300. A sell with the same figures gives 20200, 20205 and 19700.
double OCOLegPrices::stopTrigger() const {
    return doneBuy ? tradePrice - stopDiff : tradePrice + stopDiff;
}
double OCOLegPrices::stopOrderPrice() const {
    return doneBuy ? tradePrice - stopDiff - markup : tradePrice + stopDiff + markup;
}
double OCOLegPrices::limitPrice() const {
    return doneBuy ? tradePrice + limitDiff : tradePrice - limitDiff;
}

std::wstring OCOWizardRules::ActsAtOnceText(double last) const {
    // The legs sell after a buy: the stop triggers at or below its trigger, the limit fills at or
    // above its price; after a sell the other way round.
    const double trigger = legs_.stopTrigger(), limit = legs_.limitPrice();
    // The bounds themselves count: with trigger 19800 and limit 20300, a last price of 19800 or
    // 20300 gives the warning and 19900 does not. When both distances are 0 the two prices
    // coincide, so any last price gives it.
    const bool atOnce =
        legs_.doneBuy ? last <= trigger || last >= limit : last >= trigger || last <= limit;
    if (!atOnce) return {};
    std::wstring text = LoadLocalizedString(kTextOCOActsAtOnce);
    const std::pair<const wchar_t*, std::wstring> fields[] = {
        {L"%1", FormatOptionalDouble(last, true)},
        {L"%2", StopTriggerText()},
        {L"%3", LimitPriceText()}};
    // Replaces the first occurrence of each mark; the 2 is the mark's length. A translation that
    // lacks a mark is left as it is.
    for (const auto& [mark, value] : fields)
        if (const auto at = text.find(mark); at != std::wstring::npos) text.replace(at, 2, value);
    return text;
}

// Starts the rules afresh for one order and returns what the window shows. A null order gives a
// default view, and BuildEntry, RuleOfOrder and FilledQuantityText then have nothing to work on
// and return empty results.
OCOWizardView OCOWizardRules::SetOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                       const OCOSettingEntry* setting) {
    // Has to be set before the view is filled, because FilledQuantityText reads it.
    order_ = order;
    markupBy_ = false;
    OCOWizardView view;
    if (!order) return view;
    const auto side = order->getInteger1();
    const auto executed = ToOptional(order->getNumber2());
    // Only side 1 is a buy; a missing side is treated as a sell. A missing executed price becomes
    // 0 in the sums, while the view formats the absent value itself. The distances stay 0 until
    // one of the branches below sets them.
    legs_ = OCOLegPrices{side.HasValue() && side.value == 1, executed.value_or(0), 0, 0, 0};
    const bool buy = legs_.doneBuy;

    view.account = TextOrEmpty(order->getText4());
    view.refNo = TextOrEmpty(order->getReferenceNumber());
    view.contract = TextOrEmpty(order->getContractCode());
    view.quantity = FilledQuantityText();
    view.executedPrice = FormatOptionalDouble(executed, true);
    view.sideTextId = buy ? kWizardTextBuy : kWizardTextSell;
    view.stopLegTextId = buy ? kTextOCOStopSell : kTextOCOStopBuy;
    view.limitLegTextId = buy ? kTextOCOLimitSell : kTextOCOLimitBuy;
    view.stopSign = buy ? L"-" : L"+";
    view.limitSign = buy ? L"+" : L"-";
    view.formula = LoadLocalizedString(kTextOCOTriggerPrice) + L" " + view.stopSign + L" " +
                   LoadLocalizedString(kTextOCOMarkupBy) + L" = ";

    // The setting is copied, so later handlers do not depend on the caller's pointer. Its one
    // trigger distance starts both legs, which the user can then change separately.
    if (setting != nullptr) {
        setting_ = *setting;
        const std::int32_t diff = setting->triggerMarkup.value_or(0);
        view.stopDiff = view.limitDiff = FormatInt(diff);
        view.markup = FormatInt(setting->markupBy.value_or(0));
        legs_.stopDiff = legs_.limitDiff = diff;
    } else {
        setting_ = OCOSettingEntry{};
        setting_.markupBy = 0;
        setting_.triggerMarkup = 0;
        setting_.enableMarkup = false;
        // 1% of the executed price, whole units, never negative.
        const double onePercent = std::trunc(legs_.tradePrice * 0.01);
        // An executed price of 23456 gives 234.56, cut to 234 for both legs. Below 100 the result
        // is 0, so both legs start at the executed price.
        const auto diff = static_cast<std::int32_t>(std::fabs(onePercent));
        view.stopDiff = view.limitDiff = FormatInt(diff);
        legs_.stopDiff = legs_.limitDiff = diff;
    }
    // The setting's markup is shown either way, but it enters the stop order price only when the
    // setting has it enabled.
    view.markupBy = markupBy_ = setting_.enableMarkup;
    if (view.markupBy) legs_.markup = setting_.markupBy.value_or(0);
    return view;
}

// An empty optional means the edit may stay as it is; a text is what should replace it. On text
// that does not parse, legs_ keeps its last distance, so the prices follow the replacement only
// once it is passed in here too.
std::optional<std::wstring> OCOWizardRules::StopDiffChanged(const std::wstring& text) {
    const OptionalInt value = ParseOptionalInt(text);
    if (!value) return std::wstring(L"0");
    legs_.stopDiff = *value;
    return std::nullopt;
}

std::optional<std::wstring> OCOWizardRules::MarkupChanged(const std::wstring& text) {
    const OptionalInt value = ParseOptionalInt(text);
    // Falls back to the setting's markup, and to 0 when the setting has none.
    if (!value) return setting_.markupBy ? FormatInt(*setting_.markupBy) : std::wstring(L"0");
    // The setting's markup written into the edit while the box is off stays out of the price:
    // the stored rule would not have it.
    if (markupBy_) legs_.markup = *value;
    return std::nullopt;
}

std::optional<std::wstring> OCOWizardRules::LimitDiffChanged(const std::wstring& text) {
    const OptionalInt value = ParseOptionalInt(text);
    if (!value) return std::wstring(L"0");
    legs_.limitDiff = *value;
    return std::nullopt;
}

// Checks only that the text is a number; the limits on it are QuantityRefusal's part. The
// replacement is the filled quantity.
std::optional<std::wstring> OCOWizardRules::QuantityChanged(const std::wstring& text) const {
    if (ParseOptionalInt(text)) return std::nullopt;
    return FilledQuantityText();
}

// Ticking the box with 5 in the edit moves a buy's stop order price from 19800 to 19795; unticking
// moves it back, since the markup is cleared first. The trigger stays the same in both cases.
std::optional<std::wstring> OCOWizardRules::MarkupByToggled(bool ticked,
                                                            const std::wstring& markupText) {
    markupBy_ = ticked;
    legs_.markup = 0;
    if (!ticked) return std::nullopt;
    // The edit keeps what the user typed before the box was unticked: the price shown and the
    // rule stored both follow it.
    if (const OptionalInt typed = ParseOptionalInt(markupText)) {
        legs_.markup = *typed;
        return std::nullopt;
    }
    // Nothing usable was typed, so the setting's markup is used and returned for the edit, which
    // keeps the text and the price in agreement.
    legs_.markup = setting_.markupBy.value_or(0);
    return FormatInt(legs_.markup);
}

bool OCOWizardRules::IsPair(const OCOWizardInput& input) {
    return input.oco && input.stopLeg && input.limitLeg;
}

std::wstring OCOWizardRules::LoneLegText() {
    return L"A single leg is not set here: an OCO needs both legs ticked (\"OCO\" ticks them). "
           L"Nothing was placed.";
}

std::wstring OCOWizardRules::QuantityRefusal(std::int32_t stopLots, std::int32_t limitLots) const {
    // One quantity: a leg larger than the other would be left working alone once that one is
    // done.
    if (stopLots != limitLots)
        return L"The two legs of an OCO go for one quantity: enter the same quantity in both.";
    // Both quantities are equal by now, so testing one covers both legs. A missing filled quantity
    // counts as 0 and refuses every positive quantity.
    const std::int32_t filled = order_ ? ToOptional(order_->getInteger4()).value_or(0) : 0;
    // More than was filled would open a position the other way.
    if (limitLots > filled)
        return L"The quantity of a leg can not be more than the " + FormatInt(filled) +
               L" lots filled.";
    return {};
}

// Never returns null: without an order the entry is left at its defaults.
std::shared_ptr<OCOContractEntry> OCOWizardRules::BuildEntry(const OCOWizardInput& input) const {
    auto entry = std::make_shared<OCOContractEntry>();
    if (!order_) return entry;
    const std::int32_t stopDiff = IntOrZero(input.stopDiff);
    const std::int32_t limitDiff = IntOrZero(input.limitDiff);
    const std::int32_t markup = IntOrZero(input.markup);
    const std::int32_t filled = ToOptional(order_->getInteger4()).value_or(0);
    const auto side = order_->getInteger1();
    entry->RefNo = TextOrEmpty(order_->getReferenceNumber());
    entry->Contract = TextOrEmpty(order_->getContractCode());
    entry->Account = TextOrEmpty(order_->getText4());
    entry->Side = side.HasValue() ? side.value : 0;
    entry->Quantity = filled;
    const std::int32_t lots = IntOrZero(input.limitQuantity);
    // The limit leg's quantity stands for the pair. With 10 lots filled, 4 stays 4, while 0,
    // unreadable text or 12 becomes 10.
    entry->FilledQuantity = lots > 0 && lots <= filled ? lots : filled;
    entry->OrderFilled = filled;
    entry->Status = kRuleWaiting;
    entry->AHFT = input.tPlusOne ? kOCORuleTPlusOne : 0;
    entry->Price = ToOptional(order_->getNumber1()).value_or(0);
    // The entry stores signed distances, with the limit leg in StopPriceDiff and the stop leg in
    // StopLossPriceDiff. Distances 300 and 200 with markup 5 after a buy give +300, -200 and a
    // StopLossLimitPriceDiff of -205; after a sell the signs turn round. With the markup box off
    // the last one equals StopLossPriceDiff.
    const double sign = legs_.doneBuy ? 1.0 : -1.0;
    entry->StopPriceDiff = sign * limitDiff;
    entry->StopLimitPriceDiff = entry->StopPriceDiff;
    entry->StopLossPriceDiff = -sign * stopDiff;
    entry->StopLossLimitPriceDiff =
        input.markupBy ? -sign * (stopDiff + markup) : entry->StopLossPriceDiff;
    return entry;
}

// Returns the first matching rule, as the same shared object the list holds, not a copy; null when
// there is no order or no match.
std::shared_ptr<OCOContractEntry> OCOWizardRules::RuleOfOrder(
    const OrderRuleStore::OCOContractEntries& rules) const {
    if (!order_) return nullptr;
    const std::wstring ref = TextOrEmpty(order_->getReferenceNumber());
    const std::wstring account = TextOrEmpty(order_->getText4());
    const std::wstring contract = TextOrEmpty(order_->getContractCode());
    for (const auto& rule : rules)
        if (rule && IsRuleOrder(*rule, ref, account, contract)) return rule;
    return nullptr;
}

// Builds the message only; the rule passed in is normally the one RuleOfOrder found.
std::wstring OCOWizardRules::SecondPairRefusal(const OCOContractEntry& rule) {
    // The rule as the F.Keys page lists it, with its state.
    return L"Order " + rule.RefNo + L" (" + rule.Contract + L", " + rule.Account +
           L") already has an OCO rule: " + OCOCellText(rule, 0) +
           L" on the F.Keys page. A second pair is not placed: both exits could fill and "
           L"reverse the position. Remove that rule there first to set up another.";
}

std::wstring OCOWizardRules::StopTriggerText() const {
    return FormatOptionalDouble(legs_.stopTrigger(), true);
}
std::wstring OCOWizardRules::StopOrderPriceText() const {
    return FormatOptionalDouble(legs_.stopOrderPrice(), true);
}
std::wstring OCOWizardRules::LimitPriceText() const {
    return FormatOptionalDouble(legs_.limitPrice(), true);
}

// Reads the order at each call, so it also serves as the text put back by QuantityChanged after
// unusable input.
std::wstring OCOWizardRules::FilledQuantityText() const {
    return order_ ? FormatOptionalInt(ToOptional(order_->getInteger4()), false) : std::wstring();
}

}  // namespace dorvane::vexa::frontend
