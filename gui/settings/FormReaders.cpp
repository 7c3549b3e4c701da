/*
 * Compares what the user typed in a form with the entries already held and stops at the first
 * match. Each reader takes the controls' text once, trimmed, turns prices and quantities into
 * optional numbers and then walks the list. The two readers with `create` build the new entry only
 * after the walk finds no duplicate, so `created` is untouched when they return true.
 */
#include "gui/settings/FormReaders.h"

#include <cwctype>

#include "gui/common/ColumnTables.h"

namespace dorvane::vexa::frontend {
namespace {

std::wstring Trim(const std::wstring& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first]))) ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// The lengths are compared first, so the loop can index both texts. Letter case follows the C
// locale in force, through std::towlower.
bool SameText(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

// A price that did not parse matches nothing, and there is no tolerance: 100.5 matches 100.5 but
// not 100.51.
bool SamePrice(double stored, const OptionalDouble& typed) {
    return typed && stored == *typed;
}

}  // namespace

bool ReadStoredOrderForm(const std::vector<std::shared_ptr<StoredOrderEntry>>& orders,
                         const EditField& contract, const FormCombo& account,
                         const EditField& price, const EditField& quantity, const FormCombo& side,
                         int ignoreId, bool create, std::shared_ptr<StoredOrderEntry>& created) {
    const int sideValue = BidAskIndexToValue(side.currentSelection());
    const std::wstring contractText = Trim(contract.text());
    const std::wstring accountText = Trim(account.text());
    const OptionalDouble priceValue = ParseOptionalDouble(Trim(price.text()));
    const OptionalInt quantityValue = ParseOptionalInt(Trim(quantity.text()));
    for (const auto& order : orders) {
        // With account, contract and price equal to a stored buy of 5, a typed sell of 5 repeats
        // it by quantity and a buy of 7 by side, while a sell of 7 is new.
        if (SameText(order->account, accountText) && SameText(order->contract, contractText) &&
            SamePrice(order->price, priceValue) &&
            ((quantityValue && order->quantity == *quantityValue) || order->side == sideValue) &&
            order->id != ignoreId)
            return true;
    }
    // Numbers that do not parse go in as 0, which is why the caller has to validate the fields
    // first.
    if (create)
        created =
            std::make_shared<StoredOrderEntry>(contractText, accountText, priceValue.value_or(0),
                                               quantityValue.value_or(0), sideValue);
    return false;
}

bool ReadPriceAlertForm(const std::vector<std::shared_ptr<PriceAlertEntry>>& alerts,
                        const EditField& contract, const FormCombo& account, const EditField& price,
                        const FormCombo& triggerKind, const FormCombo& condition, int ignoreId,
                        bool create, std::shared_ptr<PriceAlertEntry>& created) {
    const int kind = TriggerPriceIndexToKind(triggerKind.currentSelection());
    const int compare = ConditionIndexToValue(condition.currentSelection());
    const std::wstring contractText = Trim(contract.text());
    const std::wstring accountText = Trim(account.text());
    const OptionalDouble priceValue = ParseOptionalDouble(Trim(price.text()));
    for (const auto& alert : alerts) {
        // The stored condition is a flag and is turned into 1 or 0 to compare with the combo's
        // value. An alert differing in both price source and condition is a new one, even at the
        // same price.
        if (SameText(alert->account, accountText) && SameText(alert->contract, contractText) &&
            SamePrice(alert->price, priceValue) &&
            (alert->object == kind || (alert->compare ? 1 : 0) == compare) && alert->id != ignoreId)
            return true;
    }
    if (create) {
        created =
            std::make_shared<PriceAlertEntry>(contractText, accountText, priceValue.value_or(0));
        created->object = kind;
        created->compare = compare == 1;
    }
    return false;
}

bool ReadStopLimitForm(const std::vector<std::shared_ptr<const StopOrderView>>& orders,
                       const EditField& contract, const FormCombo& account,
                       const EditField& triggerPrice,
                       std::shared_ptr<const StopOrderView> amended) {
    const std::wstring contractText = Trim(contract.text());
    const std::wstring accountText = Trim(account.text());
    const OptionalDouble priceValue = ParseOptionalDouble(Trim(triggerPrice.text()));
    for (const auto& order : orders) {
        const std::optional<double> trigger = order->getTriggerPrice();
        // An order without a trigger price is passed over; a missing account or contract is
        // compared as empty text.
        if (SameText(order->getAccountId().value_or(L""), accountText) &&
            SameText(order->getContractCode().value_or(L""), contractText) && trigger &&
            SamePrice(*trigger, priceValue)) {
            if (!amended) return true;
            return order->getId().value_or(L"") != amended->getId().value_or(L"");
        }
    }
    return false;
}

}  // namespace dorvane::vexa::frontend
