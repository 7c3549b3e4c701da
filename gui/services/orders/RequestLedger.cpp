#include "gui/services/orders/RequestLedger.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <map>
#include <memory>
#include <sstream>

#include "gui/common/ApiViews.h"
#include "gui/common/Folders.h"
#include "gui/common/ValueFormat.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/settings/ProfileFile.h"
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

constexpr wchar_t kUnansweredSection[] = L"Unanswered";
// A saved request's listed numbers may be many; the reader keeps this many characters at most.
constexpr int kListedBuffer = 1 << 21;

std::int64_t WallMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               ::vexa::platform::CurrentClock().Now().time_since_epoch())
        .count();
}

// Kept in the file for the next run to settle.
bool KeptForNextRun(const LedgerEntry& e) {
    return e.answer == RequestAnswer::kUnknown && !e.journaled;
}

bool PlacesAnOrder(std::int32_t action) {
    return action == kRequestPlace || action == kRequestReinput;
}
bool ActsOnAStop(std::int32_t action) {
    return action == kRequestPlaceStop || action == kRequestWithdrawStop ||
           action == kRequestReplaceStop || action == kRequestStopToOrder;
}

// What became of the order a request acts on, by its record in the books: its own record, or
// only fills when it was fully filled.
CarriedState OrderState(const Settlement& held) {
    if (!held.order || TextOrEmpty(held.order->getOrderNumber()) != held.identity)
        return CarriedState::kFilled;
    const std::wstring status = TextOrEmpty(held.order->getStatus());
    if (status == kBooksDone) return CarriedState::kFilled;
    if (status == kBooksWithdrawn) return CarriedState::kWithdrawn;
    if (status == kBooksRejected) return CarriedState::kRejected;
    if (status == kBooksAwaitingApproval) return CarriedState::kAwaiting;
    return CarriedState::kWorking;
}

CarriedState StopState(const api::IStopOrderDetail& stop) {
    const std::wstring status = TextOrEmpty(stop.getStatus());
    if (status == kBooksStopFired) return CarriedState::kStopFired;
    if (status == kBooksStopWithdrawn) return CarriedState::kStopWithdrawn;
    return CarriedState::kStopStanding;
}

// A state the gateway can still change on a request it acted on late: told only once the grace
// has passed.
bool MayStillChange(CarriedState state) {
    return state == CarriedState::kWorking || state == CarriedState::kAwaiting ||
           state == CarriedState::kNotListed || state == CarriedState::kStopStanding ||
           state == CarriedState::kStopGone || state == CarriedState::kNotReached;
}

std::wstring Key(std::size_t n, const wchar_t* field) {
    return std::to_wstring(n) + L"." + field;
}

std::wstring ExactNumber(double value) {
    wchar_t text[40];
    std::swprintf(text, 40, L"%.17g", value);
    return text;
}

void WriteRequest(ProfileFile& file, std::size_t n, const LedgerEntry& e) {
    const SentRequest& r = e.sent;
    file.setString(kUnansweredSection, Key(n, L"Action"), std::to_wstring(r.action));
    file.setString(kUnansweredSection, Key(n, L"Local"), r.local ? L"1" : L"0");
    file.setString(kUnansweredSection, Key(n, L"Account"), r.account);
    file.setString(kUnansweredSection, Key(n, L"Contract"), r.contract);
    file.setString(kUnansweredSection, Key(n, L"Side"), std::to_wstring(r.side));
    file.setString(kUnansweredSection, Key(n, L"Price"), ExactNumber(r.price));
    file.setString(kUnansweredSection, Key(n, L"Quantity"), std::to_wstring(r.quantity));
    file.setString(kUnansweredSection, Key(n, L"Target"), r.target);
    file.setString(kUnansweredSection, Key(n, L"Amend"), r.amend ? ExactNumber(r.newPrice) : L"");
    file.setString(kUnansweredSection, Key(n, L"Number"), r.number);
    file.setString(kUnansweredSection, Key(n, L"Reached"), r.reached ? L"1" : L"0");
    file.setString(kUnansweredSection, Key(n, L"ListedKnown"), r.listedKnown ? L"1" : L"0");
    file.setString(kUnansweredSection, Key(n, L"SentAt"), std::to_wstring(e.sentAtWallMs));
    std::wstring listed;
    for (const auto& number : r.listedBefore) {
        if (number.empty()) continue;
        listed += (listed.empty() ? L"" : L" ") + number;
    }
    file.setString(kUnansweredSection, Key(n, L"Listed"), listed);
}

// A saved request; nothing when it does not read whole.
std::optional<LedgerEntry> ReadRequest(const ProfileFile& file, std::size_t n) {
    const auto text = [&](const wchar_t* field, int buffer = kLegacyValueBuffer) {
        return file.getString(kUnansweredSection, Key(n, field), {}, buffer);
    };
    LedgerEntry e;
    SentRequest& r = e.sent;
    const std::wstring amend = text(L"Amend");
    try {
        r.action = std::stoi(text(L"Action"));
        r.side = std::stoll(text(L"Side"));
        r.price = std::stod(text(L"Price"));
        r.quantity = std::stoll(text(L"Quantity"));
        e.sentAtWallMs = std::stoll(text(L"SentAt"));
        if (!amend.empty()) r.newPrice = std::stod(amend);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    r.amend = !amend.empty();
    r.local = text(L"Local") != L"0";
    r.account = text(L"Account");
    r.contract = text(L"Contract");
    r.target = text(L"Target");
    // A damaged line settles nothing: no order could match it, and it would be told not sent.
    const bool byValues = PlacesAnOrder(r.action) || r.action == kRequestPlaceStop;
    if (byValues ? r.contract.empty() || !std::isfinite(r.price) || r.quantity <= 0
                 : r.target.empty())
        return std::nullopt;
    r.number = text(L"Number");
    r.reached = text(L"Reached") == L"1";
    r.listedKnown = text(L"ListedKnown") == L"1";
    std::wistringstream listed(text(L"Listed", kListedBuffer));
    for (std::wstring number; listed >> number;) r.listedBefore.insert(number);
    e.answer = RequestAnswer::kUnknown;
    return e;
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
        // A cancel names its order only: the trader knows it by its account and contract too.
        if (!sent.target.empty() && TextOrEmpty(record->getOrderNumber()) == sent.target) {
            if (sent.account.empty()) sent.account = TextOrEmpty(record->getText4());
            if (sent.contract.empty()) sent.contract = TextOrEmpty(record->getContractCode());
        }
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
    entry.sentAtWallMs = WallMilliseconds();
    entries_.push_back(std::move(entry));
}

void RequestLedger::NoteSend(api::IAgent& agent,
                             const qmx::ZqSharedPtrT<api::ISingleOrder>& request) {
    if (!request) return;
    bool local = RequestIsLocal(std::addressof(agent), *request);
    OrderRecords listed = BookedOrders(agent, local);
    // An amend's cancel names its order only: that order's market is the one whose books list it.
    const std::wstring target = TextOrEmpty(request->getOrderNumber());
    const auto lists = [&target](const OrderRecords& books) {
        return std::any_of(books.begin(), books.end(), [&target](const auto& record) {
            return record && TextOrEmpty(record->getOrderNumber()) == target;
        });
    };
    if (TextOrEmpty(request->getAccount()).empty() && !target.empty() && !lists(listed)) {
        OrderRecords other = BookedOrders(agent, !local);
        if (lists(other)) {
            local = !local;
            listed = std::move(other);
        }
    }
    Note(request, DescribeSentRequest(*request, local, listed));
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
    // Its answer never reaches the program: the order's reply, or else the books, tell.
    entries_.back().answer = RequestAnswer::kUnknown;
    SaveIfChanged();
}

void RequestLedger::MarkAmend(const api::ISingleOrder* cancel, double newPrice) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->request.Get() != cancel) continue;
        it->sent.amend = true;
        it->sent.newPrice = newPrice;
        return;
    }
}

void RequestLedger::SettleIfUnknown(const api::ISingleOrder* request) {
    const LedgerEntry* entry = Find(request);
    if (entry != nullptr && entry->answer == RequestAnswer::kUnknown)
        Answer(request, RequestAnswer::kSettled);
}

namespace {
bool UnknownDecision(const LedgerEntry& e) {
    return (e.sent.action == kLedgerApprove || e.sent.action == kLedgerReject) &&
           e.answer == RequestAnswer::kUnknown;
}
}  // namespace

bool RequestLedger::AwaitsDecisions() const {
    return std::any_of(entries_.begin(), entries_.end(), UnknownDecision);
}

void RequestLedger::SettleDecisions(const OrderRecords& records) {
    bool settled = false;
    for (const auto& record : records) {
        if (!record || TextOrEmpty(record->getStatus()) == kBooksAwaitingApproval) continue;
        const std::wstring order = OrderIdentity(*record);
        for (auto& e : entries_) {
            if (!UnknownDecision(e) || e.sent.target != order) continue;
            e.answer = RequestAnswer::kSettled;
            settled = true;
        }
    }
    if (settled) SaveIfChanged();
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
        SaveIfChanged();
        return;
    }
}

void RequestLedger::MarkJournaled(const api::ISingleOrder* request) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->request.Get() != request) continue;
        it->journaled = true;
        SaveIfChanged();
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
    for (const auto& e : carried_) unknown.push_back(std::addressof(e));
    for (const auto& e : entries_)
        if (e.answer == RequestAnswer::kUnknown) unknown.push_back(std::addressof(e));
    return unknown;
}

std::wstring DescribeRequest(const SentRequest& r) {
    std::wstring line;
    switch (r.action) {
        case kRequestCancel:
            line = r.amend
                       ? L"Amend " + r.target + L" to @ " + FormatOptionalDouble(r.newPrice, true)
                       : L"Cancel " + r.target;
            break;
        case kRequestWithdrawStop:
            line = L"Withdraw stop " + r.target;
            break;
        case kRequestReplaceStop:
            line = L"Replace stop " + r.target;
            break;
        case kRequestStopToOrder:
            line = L"Stop " + r.target + L" to order";
            break;
        case kLedgerApprove:
            line = L"Approve " + r.target;
            break;
        case kLedgerReject:
            line = L"Reject " + r.target;
            break;
        default:
            line = std::wstring(r.action == kRequestPlaceStop ? L"Stop " : L"") +
                   (r.side == 1 ? L"BUY " : L"SELL ") + std::to_wstring(r.quantity) + L" @ " +
                   FormatOptionalDouble(r.price, true);
            if (!r.target.empty()) line += L" (" + r.target + L")";
            break;
    }
    return line + L" " + r.contract + L" " + r.account;
}

std::wstring RequestLedger::DescribeUnknown() const {
    std::wstring text;
    for (const LedgerEntry* e : Unknown())
        text += (text.empty() ? L"" : L"\n") + DescribeRequest(e->sent);
    return text;
}

void RequestLedger::Clear() {
    entries_.clear();
    carried_.clear();
    folder_.clear();
    saved_.clear();
}

void RequestLedger::KeepIn(std::wstring folder) {
    folder_ = std::move(folder);
    carried_.clear();
    saved_.clear();
    if (folder_.empty()) return;
    const ProfileFile file(JoinPath(folder_, kUnansweredFileName));
    for (std::size_t n = 1;; ++n) {
        if (file.getString(kUnansweredSection, Key(n, L"Action")).empty()) break;
        auto e = ReadRequest(file, n);
        // This run's own (the folder kept again) are in the ledger already.
        const auto own = [&e](const LedgerEntry& mine) {
            return mine.answer == RequestAnswer::kUnknown && mine.sentAtWallMs == e->sentAtWallMs &&
                   SameValues(mine.sent, e->sent);
        };
        if (e && std::none_of(entries_.begin(), entries_.end(), own))
            carried_.push_back(std::move(*e));
    }
    // The file holds them already.
    saved_ = KeptSignature();
}

bool RequestLedger::Save() const {
    if (folder_.empty()) return true;
    ProfileFile file(JoinPath(folder_, kUnansweredFileName));
    // Nothing to keep and no file: none is made.
    if (!file.existed() && KeptSignature() == L"0") return true;
    file.eraseSection(kUnansweredSection);
    std::size_t n = 0;
    for (const auto& e : carried_) WriteRequest(file, ++n, e);
    for (const auto& e : entries_)
        if (KeptForNextRun(e)) WriteRequest(file, ++n, e);
    return file.save();
}

std::wstring RequestLedger::KeptSignature() const {
    // Which requests the file keeps: how many of the earlier run, and this run's by their
    // entries' addresses (a decision has no request object).
    std::wstring kept = std::to_wstring(carried_.size());
    for (const auto& e : entries_)
        if (KeptForNextRun(e))
            kept += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(std::addressof(e)));
    return kept;
}

void RequestLedger::SaveIfChanged() {
    if (folder_.empty()) return;
    const std::wstring kept = KeptSignature();
    if (kept == saved_) return;
    // A file that could not be written is tried again at the next change and at exit.
    if (Save()) saved_ = kept;
}

std::vector<CarriedSettlement> RequestLedger::SettleCarriedBy(
    const std::function<std::optional<CarriedSettlement>(const LedgerEntry&)>& settle) {
    std::vector<CarriedSettlement> told;
    for (auto it = carried_.begin(); it != carried_.end();) {
        auto settled = settle(*it);
        if (!settled) {
            ++it;
            continue;
        }
        settled->line = DescribeRequest(it->sent);
        settled->sent = it->sent;
        told.push_back(std::move(*settled));
        it = carried_.erase(it);
    }
    if (!told.empty()) SaveIfChanged();
    return told;
}

std::vector<CarriedSettlement> RequestLedger::SettleCarried(const OrderRecords& local,
                                                            const OrderRecords& foreign,
                                                            std::uint64_t lateGraceMs) {
    // The orders this run's requests were answered with are theirs, not an earlier run's.
    std::set<std::wstring> taken;
    for (const auto& e : entries_)
        if (!e.sent.number.empty()) taken.insert(e.sent.number);
    const std::int64_t now = WallMilliseconds();
    return SettleCarriedBy([&](const LedgerEntry& e) -> std::optional<CarriedSettlement> {
        if (ActsOnAStop(e.sent.action)) return std::nullopt;
        const bool final = now - e.sentAtWallMs >= static_cast<std::int64_t>(lateGraceMs);
        const OrderRecords& books = e.sent.local ? local : foreign;
        CarriedSettlement c;
        if (!PlacesAnOrder(e.sent.action)) {
            // A cancel or decision: its order by its number, as if its answer had named it.
            SentRequest probe = e.sent;
            probe.number = e.sent.target;
            const Settlement s = SettleRequest(probe, books, {}, 1, final);
            c.number = e.sent.target;
            c.state = s.outcome == Settled::kHeld ? OrderState(s) : CarriedState::kNotListed;
            if (!final && MayStillChange(c.state)) return std::nullopt;
            return c;
        }
        // Alike requests from this one on take one look-alike each.
        const SentRequest& sent = e.sent;
        const auto self = std::find_if(carried_.begin(), carried_.end(), [&e](const auto& other) {
            return std::addressof(other) == std::addressof(e);
        });
        const auto alike = static_cast<std::size_t>(
            std::count_if(self, carried_.end(), [&sent](const auto& other) {
                return PlacesAnOrder(other.sent.action) && other.sent.number.empty() &&
                       SameValues(other.sent, sent);
            }));
        c.settlement = SettleRequest(sent, books, taken, alike, final);
        switch (c.settlement.outcome) {
            case Settled::kChecking:
                return std::nullopt;
            case Settled::kHeld:
                taken.insert(c.settlement.identity);
                c.state = CarriedState::kPlaced;
                c.number = c.settlement.identity;
                break;
            case Settled::kNotReached:
                c.state = CarriedState::kNotReached;
                break;
            case Settled::kAmbiguous:
                c.state = CarriedState::kAmbiguous;
                break;
        }
        return c;
    });
}

std::set<std::wstring> RequestLedger::CarriedStopAccounts() const {
    std::set<std::wstring> accounts;
    for (const auto& e : carried_)
        if (ActsOnAStop(e.sent.action)) accounts.insert(e.sent.account);
    return accounts;
}

std::vector<CarriedSettlement> RequestLedger::SettleCarriedStops(
    const std::set<std::wstring>& accounts, const StopRecords& stops, std::uint64_t lateGraceMs) {
    const std::int64_t now = WallMilliseconds();
    return SettleCarriedBy([&](const LedgerEntry& e) -> std::optional<CarriedSettlement> {
        const SentRequest& sent = e.sent;
        if (!ActsOnAStop(sent.action) || accounts.count(sent.account) == 0) return std::nullopt;
        const bool final = now - e.sentAtWallMs >= static_cast<std::int64_t>(lateGraceMs);
        CarriedSettlement c;
        c.state = CarriedState::kStopGone;
        c.number = sent.target;
        for (const auto& stop : stops) {
            if (!stop || TextOrEmpty(stop->getAccount()) != sent.account) continue;
            const std::wstring number = TextOrEmpty(stop->getOrderNumber());
            if (sent.action != kRequestPlaceStop) {
                if (number == sent.target) c.state = StopState(*stop);
                continue;
            }
            // A stop placed is known by its values only, and the stops listed at its send are
            // not known: one like it may be an earlier one, so each is named, none taken.
            const auto side = ToOptional(stop->getSide());
            const auto quantity = ToOptional(stop->getQuantity());
            const auto price = ToOptional(stop->getOrderPrice());
            if (TextOrEmpty(stop->getOrderContract()) == sent.contract && side &&
                *side == sent.side && quantity && *quantity == sent.quantity && price &&
                SamePrice(*price, sent.price))
                c.stops.push_back(number);
        }
        if (sent.action == kRequestPlaceStop)
            c.state = c.stops.empty() ? CarriedState::kNotReached : CarriedState::kStopsAlike;
        if (!final && MayStillChange(c.state)) return std::nullopt;
        return c;
    });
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
