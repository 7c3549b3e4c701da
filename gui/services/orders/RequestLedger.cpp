#include "gui/services/orders/RequestLedger.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "gui/common/ApiViews.h"
#include "gui/common/ValueFormat.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "platform/Clock.h"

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

bool MayBeRequestsOrder(const SentRequest& sent, const api::IOrderDetail& record) {
    if (const auto local = ToOptional(record.getIsLocal()); local && *local != sent.local)
        return false;
    const std::wstring id = OrderIdentity(record);
    // The answer named it: nothing else is looked at.
    if (!sent.number.empty()) return id == sent.number;
    return LooksLike(record, sent) && !ListedAtSend(record, id, sent);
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
        if (taken.count(id) > 0 || !MayBeRequestsOrder(sent, *record)) continue;
        auto& slot = candidates[id];
        if (!slot || TextOrEmpty(record->getOrderNumber()) == id) slot = record;
    }
    if (candidates.empty()) {
        // An answered request reached the server, whatever its books list yet.
        result.outcome = booksFinal && !sent.reached && sent.number.empty() ? Settled::kNotReached
                                                                            : Settled::kChecking;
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

void RequestLedger::Note(const qmx::ZqSharedPtrT<api::ISingleOrder>& request, SentRequest sent) {
    if (request) Drop(request.Get());
    if (entries_.size() >= kKeep) {
        // The oldest whose outcome is known goes; an unknown one waits for the books.
        const auto known = std::find_if(entries_.begin(), entries_.end(), [](const auto& e) {
            return e.answer != RequestAnswer::kUnknown;
        });
        entries_.erase(known != entries_.end() ? known : entries_.begin());
    }
    LedgerEntry entry;
    entry.request = request;
    entry.sent = std::move(sent);
    entry.sentAtMs = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    entries_.push_back(std::move(entry));
}

void RequestLedger::NoteSend(api::IAgent& agent,
                             const qmx::ZqSharedPtrT<api::ISingleOrder>& request) {
    if (!request) return;
    const bool local = RequestIsLocal(std::addressof(agent), *request);
    Note(request, DescribeSentRequest(*request, local, BookedOrders(agent, local)));
}

void RequestLedger::NoteDecision(const api::IOrderDetail& order, bool approve) {
    SentRequest sent;
    sent.action = approve ? kLedgerApprove : kLedgerReject;
    sent.account = TextOrEmpty(order.getText4());
    sent.contract = TextOrEmpty(order.getContractCode());
    sent.side = ToOptional(order.getInteger1()).value_or(-1);
    sent.price = ToOptional(order.getNumber1()).value_or(0);
    sent.quantity = ToOptional(order.getInteger3()).value_or(0);
    sent.target = TextOrEmpty(order.getOrderNumber());
    Note({}, std::move(sent));
}

void RequestLedger::Drop(const api::ISingleOrder* request) {
    entries_.remove_if([request](const auto& e) { return e.request.Get() == request; });
}

void RequestLedger::Answer(const api::ISingleOrder* request, RequestAnswer answer,
                           const std::wstring& number) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->request.Get() != request) continue;
        it->answer = answer;
        if (!number.empty()) it->sent.number = number;
        if (answer == RequestAnswer::kAccepted) it->sent.reached = true;
        return;
    }
}

const LedgerEntry* RequestLedger::Find(const api::ISingleOrder* request) const {
    if (request == nullptr) return nullptr;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->request.Get() == request) return std::addressof(*it);
    return nullptr;
}

bool RequestLedger::LaterCancelOf(const LedgerEntry& entry) const {
    bool after = false;
    for (const auto& e : entries_) {
        if (std::addressof(e) == std::addressof(entry)) {
            after = true;
            continue;
        }
        if (after && e.sent.action == kRequestCancel && e.sent.target == entry.sent.target &&
            e.answer != RequestAnswer::kRefused)
            return true;
    }
    return false;
}

std::vector<const LedgerEntry*> RequestLedger::Unknown() const {
    std::vector<const LedgerEntry*> unknown;
    for (const auto& e : entries_)
        if (e.answer == RequestAnswer::kUnknown) unknown.push_back(std::addressof(e));
    return unknown;
}

std::wstring RequestLedger::DescribeUnknown() const {
    std::wstring text;
    for (const LedgerEntry* e : Unknown()) {
        const SentRequest& r = e->sent;
        std::wstring line;
        switch (r.action) {
            case kRequestCancel:
                line = L"Cancel " + r.target;
                break;
            case kRequestWithdrawStop:
                line = L"Withdraw stop " + r.target;
                break;
            default:
                line = std::wstring(r.side == 1 ? L"BUY " : L"SELL ") +
                       std::to_wstring(r.quantity) + L" @ " + FormatOptionalDouble(r.price, true);
                if (!r.target.empty()) line += L" (" + r.target + L")";
                break;
        }
        line += L" " + r.contract + L" " + r.account;
        text += (text.empty() ? L"" : L"\n") + line;
    }
    return text;
}

RequestLedger& Requests() {
    static RequestLedger ledger;
    return ledger;
}

void FollowedRequests::Add(const void* key, SentRequest sent, bool unknown,
                           std::uint64_t graceEndMs) {
    Remove(key);
    Entry entry;
    entry.key = key;
    entry.sent = std::move(sent);
    entry.unknown = unknown;
    entry.graceEndMs = graceEndMs;
    waiting_.push_back(std::move(entry));
}

void FollowedRequests::Remove(const void* key) {
    waiting_.remove_if([key](const Entry& e) { return e.key == key; });
}

bool FollowedRequests::Contains(const void* key) const {
    return Find(key) != nullptr;
}

const SentRequest* FollowedRequests::Find(const void* key) const {
    for (const Entry& e : waiting_)
        if (e.key == key) return std::addressof(e.sent);
    return nullptr;
}

bool FollowedRequests::AnyUnknown() const {
    return std::any_of(waiting_.begin(), waiting_.end(), [](const Entry& e) { return e.unknown; });
}

std::vector<WaitingSettlement> FollowedRequests::Settle(const OrderRecords& local,
                                                        const OrderRecords& foreign,
                                                        std::set<std::wstring>& taken,
                                                        std::uint64_t nowMs,
                                                        const Accepts& accepts) {
    std::vector<WaitingSettlement> settled;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const SentRequest& sent = it->sent;
        // Requests alike in every value cannot be told apart, nor need to be: as many of them as
        // there are candidates take one each.
        const auto alike =
            static_cast<std::size_t>(std::count_if(it, waiting_.end(), [&sent](const Entry& e) {
                return e.sent.number.empty() && SameValues(e.sent, sent);
            }));
        const bool final = it->unknown && nowMs >= it->graceEndMs;
        WaitingSettlement s{it->key,
                            SettleRequest(sent, sent.local ? local : foreign, taken, alike, final)};
        if (s.settlement.outcome == Settled::kHeld && !it->unknown && accepts &&
            !accepts(it->key, s.settlement))
            s.settlement = Settlement{};
        const Settled outcome = s.settlement.outcome;
        if (outcome == Settled::kHeld) taken.insert(s.settlement.identity);
        if (outcome == Settled::kAmbiguous) it->unknown = false;
        settled.push_back(std::move(s));
        const bool done = outcome == Settled::kHeld || outcome == Settled::kNotReached;
        it = done ? waiting_.erase(it) : std::next(it);
    }
    return settled;
}

int FollowedRequests::StatusTextId(Settled outcome) {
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
