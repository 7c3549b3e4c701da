/*
 * Decides what the order window displays and which order updates answer its request, without
 * touching a widget. View turns the stored order and the role flags into texts, colours and
 * visibility, taking its status wording from ProgressStatusTextId. Matches narrows an incoming
 * update by who entered it, then by status, then by the request's own values. A null order is
 * tolerated by both.
 */
#include "gui/orders/windows/OrderProgressRules.h"

#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "api/include/IAccount.h"
#include "gui/common/ApiViews.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/ValueFormat.h"
#include "gui/services/orders/RequestLedger.h"

namespace dorvane::vexa::frontend {

namespace {

bool IsNewOrder(std::int32_t kind) {
    return kind == 1 || kind == 2 || kind == 7;
}

// The statuses of an answered request; a withdrawal ("WD") answers none.
bool IsAnswerStatus(std::wstring_view status) {
    // The comparison is exact, so a lower-case "pa" or an empty status is no answer.
    static constexpr std::array<std::wstring_view, 7> kStatuses{L"OS", L"PA", L"PE", L"DN",
                                                                L"RJ", L"OR", L"OP"};
    for (std::wstring_view s : kStatuses)
        if (s == status) return true;
    return false;
}

}  // namespace

// The role is tested first, so `sent` has no effect on a confirmation, and `duplicate` matters
// only when a new order is being confirmed. Confirming kind 5 gives 5392 whether or not it is a
// duplicate.
int ProgressStatusTextId(bool confirmMode, bool sent, bool duplicate, std::int32_t requestKind) {
    if (confirmMode) {
        if (IsNewOrder(requestKind)) return duplicate ? 5389 : 5390;
        return requestKind == 5 ? 5392 : 5391;
    }
    if (sent) {
        if (IsNewOrder(requestKind)) return 5396;
        return requestKind == 5 ? 5398 : 5397;
    }
    if (requestKind == 1 || requestKind == 2) return 5399;
    return requestKind == 5 ? 5401 : 5400;
}

OrderProgressRules::OrderProgressRules(qmx::ZqSharedPtrT<api::ISingleOrder> order, bool confirmMode,
                                       bool sent, bool duplicate)
    : order_(std::move(order)), confirmMode_(confirmMode), sent_(sent), duplicate_(duplicate) {}

ProgressView OrderProgressRules::View(api::IAgent* agent) const {
    ProgressView view;
    // A null order counts as kind 0, which gives 5391 in a confirmation, 5397 when sent and 5400
    // otherwise.
    view.statusTextId =
        ProgressStatusTextId(confirmMode_, sent_, duplicate_, order_ ? order_->getAction() : 0);
    view.buttons = confirmMode_;
    // From here on the order is needed; without one the remaining fields keep their defaults.
    if (!order_) return view;
    const auto side = order_->getSide();
    const bool buy = side.HasValue() && side.value == 1;
    view.sideTextId = buy ? kTextProgressBuy : kTextProgressSell;
    view.background = buy ? kBuyColour : kSellColour;
    view.miniMarkColour = buy ? kMiniMarkBuyColour : kMiniMarkSellColour;
    view.contract = TextOrEmpty(order_->getContractCode());
    // Reads the contract from the view, so it has to follow the line that fills it; the account
    // lookup below depends on `view.account` in the same way.
    view.miniMark = IsMiniIndexFuture(view.contract);
    view.account = TextOrEmpty(order_->getAccount());
    view.price = FormatOptionalDouble(ToOptional(order_->getPrice()), false);
    const auto quantity = order_->getQuantity();
    if (quantity.HasValue()) view.quantity = FormatInt(static_cast<int>(quantity.value));
    if (agent != nullptr) {
        qmx::ZqSharedPtrT<api::IAccount> account;
        // Both a zero result and a non-null account are required; otherwise the name stays unset
        // and the window leaves that row blank.
        if (agent->getAccount(view.account.c_str(), std::addressof(account)) == 0 && account)
            view.accountName = TextOrEmpty(account->getClientName());
    }
    return view;
}

bool OrderProgressRules::Matches(const api::IOrderDetail* update,
                                 const std::wstring& loginId) const {
    if (update == nullptr || !order_) return false;
    const auto inputter = update->getText9();
    // An update that does not say who entered it never matches, nor does one entered under another
    // login.
    if (!inputter.HasValue() || TextOrEmpty(inputter) != loginId) return false;
    const auto status = update->getStatus();
    if (!status.HasValue() || !IsAnswerStatus(TextOrEmpty(status))) return false;
    // Its own order only: by its number once answered, else by the ledger's rule (its values,
    // among the orders entered since it was sent), never an earlier look-alike's.
    if (const LedgerEntry* entry = Requests().Find(order_.Get()))
        return MayBeRequestsOrder(entry->sent, *update);
    // Reached when the ledger has no entry for this order: a description is made from the order
    // itself, with the update's own local flag, a missing flag counting as local.
    const bool local = ToOptional(update->getIsLocal()).value_or(true);
    return MayBeRequestsOrder(DescribeSentRequest(*order_, local, {}), *update);
}

}  // namespace dorvane::vexa::frontend
