/*
 * Ties order requests that got no answer to the orders the books list. At a send,
 * DescribeSentOrder turns the request and the records from BookedOrders into a SentOrder, which
 * the ledger holds by request address until Take hands it out. Once added to the waiting list
 * under a key, it is compared with freshly read books by Settle, which leaves out whatever was
 * listed before the send. The books must therefore be read before the request goes, or its own
 * order would count as an earlier one.
 */
#include "gui/services/orders/UnconfirmedOrders.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "gui/common/ApiViews.h"

namespace dorvane::vexa::frontend {

namespace {

bool SamePrice(double a, double b) {
    // The tolerance grows with the price and is 1e-9 below 1: at 20000 it is 0.00002, so rounding
    // noise passes while 20000 and 20000.01 differ.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

bool SameRequest(const SentOrder& a, const SentOrder& b) {
    return a.local == b.local && a.account == b.account && a.contract == b.contract &&
           a.side == b.side && SamePrice(a.price, b.price) && a.quantity == b.quantity;
}

// The record is the order itself, or a fill of it, for what was sent.
bool LooksLike(const api::IOrderDetail& record, const SentOrder& sent) {
    if (TextOrEmpty(record.getText4()) != sent.account ||
        TextOrEmpty(record.getContractCode()) != sent.contract)
        return false;
    // A record lacking its side, price or lots matches nothing, rather than being compared by a
    // default.
    const auto side = ToOptional(record.getInteger1());
    const auto price = ToOptional(record.getNumber1());
    const auto quantity = ToOptional(record.getInteger3());
    if (!side || *side != sent.side || !price || !SamePrice(*price, sent.price) || !quantity)
        return false;
    // A fill carries its own lots, at most the order's.
    const bool itself = TextOrEmpty(record.getOrderNumber()) == OrderIdentity(record);
    // For 3 lots sent, the order's own record must show exactly 3, while a fill may show 1, 2 or
    // 3.
    return itself ? *quantity == sent.quantity : *quantity > 0 && *quantity <= sent.quantity;
}

}  // namespace

std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> BookedOrders(api::IAgent& agent, bool local) {
    std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> orders;
    // Kind 3 is asked for local books only. A kind whose query fails adds nothing, and the others
    // are still read.
    for (std::int32_t kind = 0; kind <= (local ? 3 : 2); ++kind) {
        qmx::ZqSharedPtrT<api::IOrderDetailView> view;
        if (agent.queryOrders(local, kind, std::addressof(view)) != 0 || !view) continue;
        for (std::uint32_t i = 0; i < view->count(); ++i) {
            qmx::ZqSharedPtrT<api::IOrderDetail> order;
            if (view->item(i, std::addressof(order)) == 0 && order) orders.push_back(order);
        }
    }
    return orders;
}

bool RequestIsLocal(api::IAgent* agent, const api::ISingleOrder& order) {
    qmx::ZqSharedPtrT<api::IAccount> account;
    const std::wstring code = TextOrEmpty(order.getAccount());
    if (agent == nullptr || agent->getAccount(code.c_str(), std::addressof(account)) != 0 ||
        !account)
        return true;
    const auto local = account->isLocal();
    return !local.HasValue() || local.value != 0;
}

std::wstring OrderIdentity(const api::IOrderDetail& record) {
    const std::wstring reference = TextOrEmpty(record.getReferenceNumber());
    // An empty or "0" reference marks the order's own record. A fill numbered 5001 that refers to
    // 1001 yields 1001, so an order and its fills share one identity.
    if (reference.empty() || reference == L"0") return TextOrEmpty(record.getOrderNumber());
    return reference;
}

SentOrder DescribeSentOrder(const api::ISingleOrder& order, bool local,
                            const std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>& listed) {
    SentOrder sent;
    sent.local = local;
    sent.account = TextOrEmpty(order.getAccount());
    sent.contract = TextOrEmpty(order.getContractCode());
    sent.side = ToOptional(order.getSide()).value_or(-1);
    sent.price = ToOptional(order.getPrice()).value_or(0);
    sent.quantity = ToOptional(order.getQuantity()).value_or(0);
    for (const auto& record : listed) {
        if (!record) continue;
        // Both go in because a filled order may be listed by its fills alone: its identity then
        // still rules it out later.
        sent.listedBefore.insert(TextOrEmpty(record->getOrderNumber()));
        sent.listedBefore.insert(OrderIdentity(*record));
    }
    return sent;
}

void SentOrderLedger::Note(const qmx::ZqSharedPtrT<api::ISingleOrder>& request, SentOrder order) {
    if (!request) return;
    // Noting a request again replaces its entry. Doing this before the size check keeps a repeat
    // from pushing out another request's entry.
    Take(request.Get());
    if (entries_.size() == kKeep) entries_.pop_front();
    entries_.emplace_back(request, std::move(order));
}

std::optional<SentOrder> SentOrderLedger::Take(const api::ISingleOrder* request) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [request](const auto& entry) {
        return entry.first.Get() == request;
    });
    if (it == entries_.end()) return std::nullopt;
    // Moved out before the erase destroys the entry; a second Take for the same request finds
    // nothing.
    SentOrder order = std::move(it->second);
    entries_.erase(it);
    return order;
}

SentOrderLedger& SentOrders() {
    static SentOrderLedger ledger;
    return ledger;
}

void UnconfirmedOrders::Add(const void* key, SentOrder order) {
    // A key waits at most once; adding it again puts it last in the settling order.
    Remove(key);
    waiting_.emplace_back(key, std::move(order));
}

void UnconfirmedOrders::Remove(const void* key) {
    waiting_.remove_if([key](const auto& entry) { return entry.first == key; });
}

bool UnconfirmedOrders::Contains(const void* key) const {
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [key](const auto& entry) { return entry.first == key; });
}

std::vector<Settlement> UnconfirmedOrders::Settle(
    const std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>& local,
    const std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>& foreign,
    std::set<std::wstring>& taken) {
    std::vector<Settlement> settled;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const SentOrder& sent = it->second;
        // The orders entered since it was sent that could be it, by identity; the order's own
        // record is preferred to a fill's.
        std::map<std::wstring, qmx::ZqSharedPtrT<api::IOrderDetail>> candidates;
        // Several fills of one order collapse into one candidate, since the map is keyed by
        // identity.
        for (const auto& record : sent.local ? local : foreign) {
            if (!record || !LooksLike(*record, sent)) continue;
            const std::wstring id = OrderIdentity(*record);
            if (sent.listedBefore.count(id) > 0 ||
                sent.listedBefore.count(TextOrEmpty(record->getOrderNumber())) > 0 ||
                taken.count(id) > 0)
                continue;
            auto& slot = candidates[id];
            if (!slot || TextOrEmpty(record->getOrderNumber()) == id) slot = record;
        }
        // Requests alike in every value cannot be told apart, nor need to be: as many of them as
        // there are candidates take one each.
        const auto alike =
            static_cast<std::size_t>(std::count_if(it, waiting_.end(), [&sent](const auto& other) {
                return SameRequest(other.second, sent);
            }));
        Settlement s;
        s.key = it->first;
        if (candidates.empty()) {
            s.outcome = Settled::kNotReached;
        } else if (sent.listedKnown && candidates.size() <= alike) {
            s.outcome = Settled::kHeld;
            s.order = candidates.begin()->second;
            // Marked at once, so that the next request in this same pass cannot take the order
            // too.
            taken.insert(candidates.begin()->first);
        } else {
            s.outcome = Settled::kAmbiguous;
        }
        settled.push_back(s);
        it = s.outcome == Settled::kAmbiguous ? std::next(it) : waiting_.erase(it);
    }
    return settled;
}

int UnconfirmedOrders::StatusTextId(Settled outcome) {
    switch (outcome) {
        case Settled::kNotReached:
            return kTextOrderNotReached;
        case Settled::kAmbiguous:
            return kTextOrderAmbiguous;
        case Settled::kHeld:
            break;
    }
    // A held order has no status text here, so 0 is returned.
    return 0;
}

}  // namespace dorvane::vexa::frontend
