#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/include/IOrderDetail.h"
#include "gui/services/orders/RequestLedger.h"
#include "gui/settings/OrderRuleStore.h"

// The orders and stop orders the OCO rules are held against: the trader's local books as the
// API library lists them, and what is known of the stop legs on the gateway. Plain data and
// the rules' reading of it; no window, no agent.
namespace dorvane::vexa::frontend {

namespace oco {

// Order numbers are whole numbers given in turn: the longer is the later.
bool NumberBefore(const std::wstring& a, const std::wstring& b);
bool IsStopStatus(const std::wstring& status);
bool IsWorking(const std::wstring& status);
bool SamePrice(const std::optional<double>& a, double b);
}  // namespace oco

// A rule's legs as the executor places them.
struct OCOLegOrders {
    int side = 0;  // of both legs: the other side of the rule's order
    int quantity = 0;
    double limitPrice = 0;
    double stopTrigger = 0;
    double stopPrice = 0;
    int stopCondition = 0;  // 0 "<" (a sell stop), 1 ">" (a buy stop)
};
// The legs of a rule from its done price (Price) and its differences as stored.
OCOLegOrders LegOrdersOf(const OCOContractEntry& rule);

// One order or fill of the local book as the rules read it.
struct OCOBookRecord {
    std::wstring number, ref, status, account, contract, message;
    std::int32_t filled = 0;
    std::optional<double> executed;
    std::optional<std::int32_t> side, quantity;
    std::optional<double> price;
    // The record as the API library lists it: what the settle rule reads.
    qmx::ZqSharedPtrT<api::IOrderDetail> listed;
};
OCOBookRecord RecordOf(const api::IOrderDetail& order);

// The trader's local orders as the gateway holds them: each a record by its number; a fill is a
// record of its own ("DN", the lots of that fill) whose reference is its order's number.
class OCOBook {
public:
    void add(const OCOBookRecord& record) {
        if (record.number.empty() || !numbers_.insert(record.number).second) return;
        records_.push_back(record);
    }
    // Lots of order `ref` filled: its fills, or what its own record says when that is more.
    int filled(const std::wstring& ref, const std::wstring& account,
               const std::wstring& contract) const {
        int fills = 0, own = 0;
        for (const OCOBookRecord& r : records_) {
            if (r.ref != ref || r.account != account || r.contract != contract) continue;
            if (r.number == ref)
                own = std::max(own, r.filled);
            else if (r.status == kBooksDone)
                fills += std::max(r.filled, 0);
        }
        return std::max(fills, own);
    }
    // Done with all its lots as they stood: its own reply says so, or a fill took all its open
    // lots (a local fill carries the lots open before it as its quantity; the library then
    // drops the order's own record, and an earlier reply of it heard may still say it works).
    // A leg the trader amended down ends so short of its lots.
    bool filledWhole(const std::wstring& number, const std::wstring& account,
                     const std::wstring& contract) const {
        if (const OCOBookRecord* own = order(number, account, contract);
            own != nullptr && own->status == kBooksDone)
            return true;
        for (const OCOBookRecord& r : records_)
            if (r.ref == number && r.number != number && r.status == kBooksDone &&
                r.account == account && r.contract == contract && r.filled > 0 &&
                r.quantity == r.filled)
                return true;
        return false;
    }
    // The price of its latest fill.
    std::optional<double> lastFillPrice(const std::wstring& ref, const std::wstring& account,
                                        const std::wstring& contract) const {
        const OCOBookRecord* last = nullptr;
        for (const OCOBookRecord& r : records_)
            if (r.ref == ref && r.number != ref && r.status == kBooksDone && r.account == account &&
                r.contract == contract &&
                (last == nullptr || oco::NumberBefore(last->number, r.number)))
                last = &r;
        return last != nullptr ? last->executed : std::nullopt;
    }
    // The order's fills beyond its first `skip` lots, in the order given: the lots of each and
    // its price (a fill partly accounted for counts its other lots).
    std::vector<std::pair<int, std::optional<double>>> fillsBeyond(const std::wstring& ref,
                                                                   const std::wstring& account,
                                                                   const std::wstring& contract,
                                                                   int skip) const {
        std::vector<const OCOBookRecord*> fills;
        for (const OCOBookRecord& r : records_)
            if (r.ref == ref && r.number != ref && r.status == kBooksDone && r.account == account &&
                r.contract == contract && r.filled > 0)
                fills.push_back(&r);
        std::sort(fills.begin(), fills.end(), [](const OCOBookRecord* a, const OCOBookRecord* b) {
            return oco::NumberBefore(a->number, b->number);
        });
        std::vector<std::pair<int, std::optional<double>>> beyond;
        for (const OCOBookRecord* r : fills) {
            if (r->filled > skip) beyond.emplace_back(r->filled - skip, r->executed);
            skip = std::max(skip - r->filled, 0);
        }
        return beyond;
    }
    // The order's own record (not one of its fills).
    const OCOBookRecord* order(const std::wstring& number, const std::wstring& account,
                               const std::wstring& contract) const {
        for (const OCOBookRecord& r : records_)
            if (r.number == number && (r.ref == number || r.ref.empty()) && r.account == account &&
                r.contract == contract)
                return &r;
        return nullptr;
    }

    // The order as the books show it: its own record, or one made of its fills when the books
    // list it by those alone (the library drops a fully filled order's own record).
    std::optional<OCOBookRecord> orderShown(const std::wstring& number, const std::wstring& account,
                                            const std::wstring& contract) const {
        if (const OCOBookRecord* own = order(number, account, contract)) {
            // An earlier reply of it heard may still say it works once a fill took its lots.
            OCOBookRecord shown = *own;
            shown.filled = filled(number, account, contract);
            if (filledWhole(number, account, contract)) shown.status = kBooksDone;
            return shown;
        }
        std::optional<OCOBookRecord> made;
        for (const OCOBookRecord& r : records_) {
            if (r.ref != number || r.number == number || r.status != kBooksDone ||
                r.account != account || r.contract != contract)
                continue;
            if (!made) {
                made = r;
                made->number = number;
                made->quantity = 0;
                made->filled = 0;
            }
            made->quantity = made->quantity.value_or(0) + std::max(r.filled, 0);
            made->filled += std::max(r.filled, 0);
        }
        return made;
    }

    // A working or done order of the account and contract given after `after` with these side,
    // lots and price, not `taken`: a leg whose answer the program never heard.
    std::wstring legLike(const std::wstring& after, const std::wstring& account,
                         const std::wstring& contract, std::int32_t side, std::int32_t lots,
                         double price, const std::set<std::wstring>& taken) const {
        const auto all = legsLike(after, account, contract, side, lots, price, taken);
        return all.empty() ? std::wstring() : all.front();
    }
    // The numbers of all of them, oldest first: more than one and the books cannot tell which
    // the program sent. Settled by the program's one rule for which order is a request's: an
    // order the books list only by its fills (the library drops a fully filled order's own
    // record) is one of them by its fills.
    std::vector<std::wstring> legsLike(const std::wstring& after, const std::wstring& account,
                                       const std::wstring& contract, std::int32_t side,
                                       std::int32_t lots, double price,
                                       const std::set<std::wstring>& taken) const {
        SentRequest sent;
        sent.action = 1;
        sent.local = true;
        sent.account = account;
        sent.contract = contract;
        sent.side = side;
        sent.price = price;
        sent.quantity = lots;
        OrderRecords books;
        for (const OCOBookRecord& r : records_) {
            if (!r.listed || oco::IsStopStatus(r.status)) continue;
            books.push_back(r.listed);
            // What the books held when it went: every order numbered up to `after`.
            const std::wstring identity = OrderIdentity(*r.listed);
            if (!oco::NumberBefore(after, identity)) sent.listedBefore.insert(identity);
        }
        // Each candidate in turn, oldest first.
        std::vector<std::wstring> found;
        std::set<std::wstring> seen = taken;
        for (;;) {
            const Settlement settled =
                SettleRequest(sent, books, seen, std::numeric_limits<std::size_t>::max(), false);
            if (settled.outcome != Settled::kHeld) break;
            found.push_back(settled.identity);
            seen.insert(settled.identity);
        }
        return found;
    }

    const std::vector<OCOBookRecord>& records() const { return records_; }

private:
    std::vector<OCOBookRecord> records_;
    std::set<std::wstring> numbers_;
};

// What is known of a stop leg on the gateway: Unknown when an answered stop list of its
// account no longer names it (fired or withdrawn, the gateway does not say).
enum class OCOStopSeen { Standing, Fired, Gone, Unknown };

// A stop order of the catch-up's stop list.
struct OCOStopListed {
    std::wstring number, status, account, contract;
    std::optional<std::int32_t> side, quantity;
    std::optional<double> price, trigger;
};

// The stop orders as the replies and the last stop list show them, by account and number
// (numbers alone may name another account's order).
class OCOStops {
public:
    OCOStopSeen seen(const std::wstring& account, const std::wstring& number) const;
    void see(const std::wstring& account, const std::wstring& number, OCOStopSeen seen);
    // The newest stop number known, as far as `newest` (kept when newer).
    void newest(std::wstring& newest) const;
    // The order a fired stop leg placed (the gateway names the stop in its message).
    std::optional<OCOBookRecord> order(const OCOContractEntry& rule, const OCOBook& book) const;
    // The order `number` the stop `stop` placed, as a request of the rules names it.
    void placed(const std::wstring& account, const std::wstring& stop, const std::wstring& number) {
        orders_.emplace(account + L"\n" + stop, number);
    }
    // A catch-up's stop list answered (`list`, none when not answered): the stop legs `legs`
    // (account, number) of the `accounts` asked for that were `known` when it was asked and
    // that it no longer lists are not known to stand.
    using Legs = std::set<std::pair<std::wstring, std::wstring>>;
    void take(std::optional<std::vector<OCOStopListed>> list,
              const std::set<std::wstring>& accounts, const Legs& known, const Legs& legs);

    // The last catch-up's stop list, and whether it had one: without it no stop leg is missing.
    std::vector<OCOStopListed> listed;
    bool listedKnown = false;

private:
    std::map<std::wstring, OCOStopSeen> seen_;
    // The order each fired stop leg placed (by account and stop number), once seen.
    mutable std::map<std::wstring, std::wstring> orders_;
};

}  // namespace dorvane::vexa::frontend
