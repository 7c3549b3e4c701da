/*
 * Turns an order into field texts and keeps one flag, changed_, telling whether that order has
 * finished while held. SetOrder stores the order, then OnOrderUpdate and OnBooksPublished move the
 * flag; Unchanged compares typed texts with the stored order.
 */
#include "gui/orders/windows/OrderAmendRules.h"

#include <algorithm>

#include "api/util/TextParse.h"
#include "gui/common/ApiViews.h"
#include "gui/common/NumberText.h"
#include "gui/common/ValueFormat.h"
#include "gui/orders/windows/OrderProgressRules.h"

namespace dorvane::vexa::frontend {

AmendView OrderAmendRules::SetOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                    bool cancelMode, int language) {
    AmendView view;
    view.focusCancel = cancelMode;
    if (order) {
        const auto side = order->getInteger1();
        // Only the value 1 is a buy; a missing side shows as a sell, in colour and text alike.
        const bool buy = side.HasValue() && side.value == 1;
        view.background = buy ? kBuyColour : kSellColour;
        const auto type = order->getOrderTypeId();
        view.showLimitPrice = type.HasValue() && (type.value == 16 || type.value == 50);
        if (view.showLimitPrice)
            view.limitPrice = FormatOptionalDouble(ToOptional(order->getNumber3()), false);
        view.contract = TextOrEmpty(order->getContractCode());
        view.price = FormatOptionalDouble(ToOptional(order->getNumber1()), false);
        view.type = TextOrEmpty(order->getOrderTypeName(language));
        view.sideTextId = buy ? kTextAmendBuy : kTextAmendSell;
        view.currentQuantity = FormatOptionalInt(ToOptional(order->getInteger3()), false);
        // Both quantities start equal, so a window left untouched passes the quantity test in
        // Unchanged.
        view.newQuantity = view.currentQuantity;
        view.account = TextOrEmpty(order->getText4());
        view.orderNo = TextOrEmpty(order->getOrderNumber());
    }
    order_ = order;
    const std::wstring refNo = order ? TextOrEmpty(order->getReferenceNumber()) : std::wstring();
    // Setting the same order again must not revive it: a finished "A1" set again stays changed,
    // while "A2" clears the flag.
    if (changed_ && refNo != heldRefNo_) changed_ = false;
    heldRefNo_ = refNo;
    return view;
}

void OrderAmendRules::OnOrderUpdate(const api::IOrderDetail& update) {
    if (!order_) return;
    if (TextOrEmpty(update.getReferenceNumber()) != TextOrEmpty(order_->getReferenceNumber()))
        return;
    const std::wstring status = TextOrEmpty(update.getStatus());
    // Assigned both ways, so a later update with another status clears the flag again.
    changed_ = status == L"DN" || status == L"RJ" || status == L"WD";
}

void OrderAmendRules::OnBooksPublished(const std::vector<std::wstring>& standingOrderNumbers) {
    if (!order_ || changed_) return;
    const std::wstring number = TextOrEmpty(order_->getOrderNumber());
    if (number.empty()) return;  // not accepted yet: the books could not list it
    // An empty list also marks the order changed, so the caller must pass numbers only after
    // reading every list.
    changed_ = std::find(standingOrderNumbers.begin(), standingOrderNumbers.end(), number) ==
               standingOrderNumbers.end();
}

namespace {

// The same price as the window shows it: prices are written with six decimals at most.
bool SamePrice(const std::wstring& typed, const OptionalDouble& held) {
    // Text that does not parse, or an order without a price, gives no value and so counts as
    // different.
    const OptionalDouble value = ParseOptionalDouble(api::TrimText(typed));
    // Comparing the written forms ignores binary noise: a held 0.30000000000000004 is written like
    // a typed 0.3, though the doubles differ.
    return value && held && FormatOptionalDouble(value, false) == FormatOptionalDouble(held, false);
}

}  // namespace

bool OrderAmendRules::Unchanged(const std::wstring& price, const std::wstring* limitPrice,
                                const std::wstring& newQuantity) const {
    if (!order_) return false;
    if (!SamePrice(price, ToOptional(order_->getNumber1()))) return false;
    if (limitPrice != nullptr && !SamePrice(*limitPrice, ToOptional(order_->getNumber3())))
        return false;
    const OptionalInt quantity = ParseOptionalInt(api::TrimText(newQuantity));
    const auto held = order_->getInteger3();
    // A missing number on either side gives false, so the amendment still goes to the order
    // service.
    return quantity && held.HasValue() && *quantity == held.value;
}

}  // namespace dorvane::vexa::frontend
