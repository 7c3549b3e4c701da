/*
 * Turns an account into the ticket's account line, and the ticket's raw control texts into a
 * layout record with parsed numbers.
 */
#include "gui/orders/windows/OrderTicketRules.h"

#include "gui/common/ApiViews.h"
#include "gui/common/NumberText.h"

namespace dorvane::vexa::frontend {

AccountLine MakeAccountLine(const api::IAccount* account) {
    AccountLine line;
    if (account == nullptr) return line;
    line.text =
        L"(" + TextOrEmpty(account->getAeCode()) + L")," + TextOrEmpty(account->getClientName());
    const auto local = account->isLocal();
    const auto state = account->getForeignType();
    // Colour 0 stays for a local account and for one without a state. A missing local flag counts
    // as foreign, just like zero; then state "P" gives 2 and another state gives 1.
    if (!(local.HasValue() && local.value != 0) && state.HasValue())
        line.colour = TextOrEmpty(state) == L"P" ? 2 : 1;
    return line;
}

SavedWindowRecord MakeTicketRecord(const WindowRect& rect, const TicketFields& fields) {
    SavedWindowRecord record;
    record.valid = true;
    record.rect = rect;
    record.contract = fields.contract;
    record.account = fields.account;
    record.accountName = fields.accountName;
    record.price = ParseOptionalDouble(fields.price);
    record.quantity = ParseOptionalInt(fields.quantity);
    record.limitPrice = ParseOptionalDouble(fields.limitPrice);
    record.markupBy = fields.markupBy;
    record.auctionOrder = fields.auctionOrder;
    record.tPlus1 = fields.tPlusOne;
    record.locked = fields.locked;
    return record;
}

}  // namespace dorvane::vexa::frontend
