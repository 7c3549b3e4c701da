#include "gui/services/orders/RequestLedger.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "gui/common/ApiViews.h"

namespace dorvane::vexa::frontend {

namespace {

bool SamePrice(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The record is the order itself or a fill of it, for what was sent. A fill carries its own
// lots, at most the order's; a foreign order partly filled is listed with its open lots only.
bool LooksLike(const api::IOrderDetail& record, const SentRequest& sent) {
    if (TextOrEmpty(record.getText4()) != sent.account ||
        TextOrEmpty(record.getContractCode()) != sent.contract)
        return false;
    const auto side = ToOptional(record.getInteger1());
    const auto price = ToOptional(record.getNumber1());
    const auto quantity = ToOptional(record.getInteger3());
    if (!side || *side != sent.side || !price || !SamePrice(*price, sent.price) || !quantity ||
        *quantity <= 0)
        return false;
    const bool itself = TextOrEmpty(record.getOrderNumber()) == OrderIdentity(record);
    if (itself && sent.local) return *quantity == sent.quantity;
    return *quantity <= sent.quantity;
}

bool ListedAtSend(const api::IOrderDetail& record, const std::wstring& identity,
                  const SentRequest& sent) {
    return sent.listedBefore.count(identity) > 0 ||
           sent.listedBefore.count(TextOrEmpty(record.getOrderNumber())) > 0;
}

// Order numbers are digits: the shorter is the lower, the earlier entered.
bool EarlierNumber(const std::wstring& a, const std::wstring& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

OrderRecords BookedOrders(api::IAgent& agent, bool local) {
    OrderRecords orders;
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
    if (reference.empty() || reference == L"0") return TextOrEmpty(record.getOrderNumber());
    return reference;
}

SentRequest DescribeSentRequest(const api::ISingleOrder& order, bool local,
                                const OrderRecords& listed) {
    SentRequest sent;
    sent.action = order.getAction();
    sent.local = local;
    sent.target = TextOrEmpty(order.getOrderNumber());
    sent.account = TextOrEmpty(order.getAccount());
    sent.contract = TextOrEmpty(order.getContractCode());
    sent.side = ToOptional(order.getSide()).value_or(-1);
    sent.price = ToOptional(order.getPrice()).value_or(0);
    sent.quantity = ToOptional(order.getQuantity()).value_or(0);
    for (const auto& record : listed) {
        if (!record) continue;
        sent.listedBefore.insert(TextOrEmpty(record->getOrderNumber()));
        sent.listedBefore.insert(OrderIdentity(*record));
    }
    return sent;
}

bool SameValues(const SentRequest& a, const SentRequest& b) {
    return a.local == b.local && a.account == b.account && a.contract == b.contract &&
           a.side == b.side && SamePrice(a.price, b.price) && a.quantity == b.quantity;
}

Settlement SettleRequest(const SentRequest& sent, const OrderRecords& books,
                         const std::set<std::wstring>& taken, std::size_t alikeWaiting,
                         bool booksFinal) {
    Settlement result;
    // The candidates by identity; the order's own record is preferred to a fill's.
    std::map<std::wstring, qmx::ZqSharedPtrT<api::IOrderDetail>> candidates;
    for (const auto& record : books) {
        if (!record) continue;
        const std::wstring id = OrderIdentity(*record);
        if (taken.count(id) > 0) continue;
        if (!sent.number.empty()) {
            // The answer named it: nothing else is looked at.
            if (id != sent.number) continue;
        } else if (!LooksLike(*record, sent) || ListedAtSend(*record, id, sent)) {
            continue;
        }
        auto& slot = candidates[id];
        if (!slot || TextOrEmpty(record->getOrderNumber()) == id) slot = record;
    }
    if (candidates.empty()) {
        // An answered request reached the server, whatever its books list yet.
        result.outcome =
            booksFinal && sent.number.empty() ? Settled::kNotReached : Settled::kChecking;
        return result;
    }
    if (!sent.number.empty() ||
        (sent.listedKnown && candidates.size() <= std::max<std::size_t>(alikeWaiting, 1))) {
        const auto first = std::min_element(
            candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return EarlierNumber(a.first, b.first); });
        result.outcome = Settled::kHeld;
        result.identity = first->first;
        result.order = first->second;
        return result;
    }
    result.outcome = Settled::kAmbiguous;
    return result;
}

void SentOrderLedger::Note(const qmx::ZqSharedPtrT<api::ISingleOrder>& request, SentRequest order) {
    if (!request) return;
    Take(request.Get());
    if (entries_.size() == kKeep) entries_.pop_front();
    entries_.emplace_back(request, std::move(order));
}

std::optional<SentRequest> SentOrderLedger::Take(const api::ISingleOrder* request) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [request](const auto& entry) {
        return entry.first.Get() == request;
    });
    if (it == entries_.end()) return std::nullopt;
    SentRequest order = std::move(it->second);
    entries_.erase(it);
    return order;
}

SentOrderLedger& SentOrders() {
    static SentOrderLedger ledger;
    return ledger;
}

void UnconfirmedOrders::Add(const void* key, SentRequest order) {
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

std::vector<WaitingSettlement> UnconfirmedOrders::Settle(const OrderRecords& local,
                                                         const OrderRecords& foreign,
                                                         std::set<std::wstring>& taken,
                                                         bool booksFinal) {
    std::vector<WaitingSettlement> settled;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const SentRequest& sent = it->second;
        // Requests alike in every value cannot be told apart, nor need to be: as many of them as
        // there are candidates take one each.
        const auto alike =
            static_cast<std::size_t>(std::count_if(it, waiting_.end(), [&sent](const auto& other) {
                return SameValues(other.second, sent);
            }));
        WaitingSettlement s{
            it->first, SettleRequest(sent, sent.local ? local : foreign, taken, alike, booksFinal)};
        if (s.settlement.outcome == Settled::kHeld) taken.insert(s.settlement.identity);
        const bool done =
            s.settlement.outcome == Settled::kHeld || s.settlement.outcome == Settled::kNotReached;
        settled.push_back(std::move(s));
        it = done ? waiting_.erase(it) : std::next(it);
    }
    return settled;
}

int UnconfirmedOrders::StatusTextId(Settled outcome) {
    switch (outcome) {
        case Settled::kNotReached:
            return kTextOrderNotReached;
        case Settled::kAmbiguous:
            return kTextOrderAmbiguous;
        case Settled::kChecking:
            return kTextOrderNotConfirmed;
        case Settled::kHeld:
            break;
    }
    return 0;
}

}  // namespace dorvane::vexa::frontend
