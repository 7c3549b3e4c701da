#include "gui/services/orders/OCORuleBooks.h"

#include <cmath>

#include "gui/common/ApiViews.h"
#include "gui/services/orders/RequestLedger.h"

namespace dorvane::vexa::frontend {

namespace oco {

bool NumberBefore(const std::wstring& a, const std::wstring& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool IsStopStatus(const std::wstring& status) {
    return status == kBooksStopStanding || status == kBooksStopFired ||
           status == kBooksStopWithdrawn;
}

bool IsWorking(const std::wstring& status) {
    return status == L"OS" || status == L"OP" || status == L"PA";
}

bool SamePrice(const std::optional<double>& a, double b) {
    return a && std::abs(*a - b) < 1e-6;
}

}  // namespace oco

OCOBookRecord RecordOf(const api::IOrderDetail& order) {
    OCOBookRecord record;
    record.number = TextOrEmpty(order.getOrderNumber());
    record.ref = TextOrEmpty(order.getReferenceNumber());
    record.status = TextOrEmpty(order.getStatus());
    record.account = TextOrEmpty(order.getText4());
    record.contract = TextOrEmpty(order.getContractCode());
    record.filled = ToOptional(order.getInteger4()).value_or(0);
    record.executed = ToOptional(order.getNumber2());
    record.side = ToOptional(order.getInteger1());
    record.quantity = ToOptional(order.getInteger3());
    record.price = ToOptional(order.getNumber1());
    record.message = TextOrEmpty(order.getText11());
    // Read only; held so that the books keep the library's own record.
    record.listed =
        const_cast<api::IOrderDetail*>(&order);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    return record;
}

OCOStopSeen OCOStops::seen(const std::wstring& account, const std::wstring& number) const {
    const auto it = seen_.find(account + L"\n" + number);
    return it != seen_.end() ? it->second : OCOStopSeen::Standing;
}

void OCOStops::see(const std::wstring& account, const std::wstring& number, OCOStopSeen seen) {
    seen_[account + L"\n" + number] = seen;
}

void OCOStops::take(std::optional<std::vector<OCOStopListed>> list,
                    const std::set<std::wstring>& accounts, const Legs& known, const Legs& legs) {
    listedKnown = list.has_value();
    listed = list ? std::move(*list) : std::vector<OCOStopListed>{};
    if (!listedKnown) return;
    Legs named;
    for (const OCOStopListed& stop : listed) {
        named.insert({stop.account, stop.number});
        // A stop that fired or went stays so: the list may have been taken before a reply the
        // broker brought meanwhile.
        const OCOStopSeen was = seen(stop.account, stop.number);
        if (was != OCOStopSeen::Fired && was != OCOStopSeen::Gone)
            see(stop.account, stop.number,
                stop.status == kBooksStopFired       ? OCOStopSeen::Fired
                : stop.status == kBooksStopWithdrawn ? OCOStopSeen::Gone
                                                     : OCOStopSeen::Standing);
    }
    // A stop leg of an account asked for that the gateway no longer lists: fired or withdrawn,
    // it does not say. No order in the books is taken as proof either way.
    for (const auto& [account, number] : legs)
        if (!number.empty() && accounts.count(account) != 0 &&
            known.count({account, number}) != 0 && named.count({account, number}) == 0 &&
            seen(account, number) == OCOStopSeen::Standing)
            see(account, number, OCOStopSeen::Unknown);
}

void OCOStops::newest(std::wstring& newest) const {
    const auto see = [&newest](const std::wstring& number) {
        if (!number.empty() && oco::NumberBefore(newest, number)) newest = number;
    };
    for (const auto& [key, seen] : seen_) see(key.substr(key.find(L'\n') + 1));
    for (const OCOStopListed& s : listed) see(s.number);
}

std::optional<OCOBookRecord> OCOStops::order(const OCOContractEntry& rule,
                                             const OCOBook& book) const {
    if (rule.StopOrderNo.empty()) return std::nullopt;
    const std::wstring key = rule.Account + L"\n" + rule.StopOrderNo;
    // The gateway names the stop in the message of the order it placed, the order's fills
    // too; a supervisor's decision writes its remark over that message, so the order once seen
    // is known by its number.
    const std::wstring message = L"Stop " + rule.StopOrderNo;
    for (const OCOBookRecord& r : book.records())
        if (r.message == message && r.account == rule.Account && r.contract == rule.Contract) {
            orders_[key] = r.ref.empty() ? r.number : r.ref;
            break;
        }
    if (const auto known = orders_.find(key); known != orders_.end())
        return book.orderShown(known->second, rule.Account, rule.Contract);
    // Not seen before the remark replaced its message (a restart): the only order entered
    // since the stop with the values it places.
    // A rule that ended by its fire knows it fired, also when no stop list was asked since.
    const bool endedByFire = rule.Status == kRuleEnded && (rule.EndedHow == kEndedStopFired ||
                                                          rule.EndedHow == kEndedBothTraded);
    const OCOStopSeen stop = seen(rule.Account, rule.StopOrderNo);
    if (stop != OCOStopSeen::Fired && stop != OCOStopSeen::Unknown && !endedByFire)
        return std::nullopt;
    const OCOLegOrders legs = LegOrdersOf(rule);
    // Never one whose message names another stop: the trader's own alike fired too.
    std::set<std::wstring> others{rule.LimitOrderNo};
    for (const OCOBookRecord& r : book.records())
        if (r.message.rfind(L"Stop ", 0) == 0 && r.message != message)
            others.insert(r.ref.empty() ? r.number : r.ref);
    // Its lots, or fewer: the rules cut it to the lots still held.
    std::vector<std::wstring> like;
    for (int lots = StopLegQuantity(rule); lots > 0; --lots)
        for (std::wstring& number : book.legsLike(rule.StopOrderNo, rule.Account, rule.Contract,
                                                  legs.side, lots, legs.stopPrice, others))
            like.push_back(std::move(number));
    // A guess, not remembered: once the stop is known to stand it places nothing.
    if (like.size() != 1) return std::nullopt;
    return book.orderShown(like.front(), rule.Account, rule.Contract);
}

OCOLegOrders LegOrdersOf(const OCOContractEntry& rule) {
    OCOLegOrders legs;
    legs.side = rule.Side == 1 ? 0 : 1;
    legs.quantity = rule.FilledQuantity;
    legs.limitPrice = rule.Price + rule.StopPriceDiff;
    legs.stopTrigger = rule.Price + rule.StopLossPriceDiff;
    legs.stopPrice = rule.Price + rule.StopLossLimitPriceDiff;
    // A sell stop waits for the price to fall to its trigger, a buy stop for it to rise.
    legs.stopCondition = legs.side == 0 ? 0 : 1;
    return legs;
}

}  // namespace dorvane::vexa::frontend
