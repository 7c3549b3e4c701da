#include "gui/services/orders/OCORuleExecutor.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "gui/common/ApiViews.h"
#include "gui/common/OrderTypeCodes.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/services/orders/OCOAnswer.h"
#include "gui/services/orders/OCOCatchUp.h"
#include "gui/services/orders/OCOOrderStep.h"
#include "gui/services/orders/OCOReconcile.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/orders/RequestLedger.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {
namespace {

// The automatic rule's order is sent as the function keys send theirs.
constexpr wchar_t kAutoOrderClass[] = L"OT";
constexpr int kPriceSourceLast = 0;
// Replies kept for the agent's lists to catch up with: far more than the legs in flight at once.
constexpr std::size_t kRecentReplies = 64;
// The local lists: pending, working, done, awaiting approval.
constexpr std::int32_t kLocalLists[] = {0, 1, 2, 3};

using oco::Because;
using oco::Candidates;
using oco::LimitLegText;
using oco::PriceText;
using oco::StopLegText;

using oco::kNotProtecting;
// Why a request did not go: the journal naming it could not be written.
constexpr wchar_t kNotJournaled[] =
    L"the rules file could not be written: a request it does not name could not be followed "
    L"after a restart";

bool IsLocalContract(OrderActionHelper& orders, const std::wstring& code) {
    const auto& agent = orders.getAgent();
    qmx::ZqSharedPtrT<api::IContract> contract;
    if (!agent || code.empty() || agent->getContract(code.c_str(), std::addressof(contract)) != 0 ||
        !contract)
        return false;
    return ToOptional(contract->getIsLocal()).value_or(false);
}

std::optional<double> QuoteOf(const RuleQuote& quote, int source) {
    switch (source) {
        case 0:
            return quote.last;
        case 1:
            return quote.bid;
        case 2:
            return quote.ask;
        default:
            return std::nullopt;  // a source the file did not know never holds
    }
}

// The agent keeps one set of contracts a subscriber: each contract followed has its own, so that
// letting go of one leaves the others.
std::wstring PriceSubscriber(const std::wstring& contract) {
    return L"OCO:" + contract;
}

OCORequest Request(OCORequestKind kind, int lots, double price, std::wstring target = {}) {
    OCORequest request;
    request.Kind = kind;
    request.Lots = lots;
    request.Price = price;
    request.Target = std::move(target);
    return request;
}

// The requests the rules sent lately, held so that no other request takes their address. Never
// freed: the answers of the API library's objects may come until the program exits.
constexpr std::size_t kOwnRequestsKept = 256;
std::deque<qmx::ZqSharedPtrT<api::ISingleOrder>>& OwnRequests() {
    static auto* requests = new std::deque<qmx::ZqSharedPtrT<api::ISingleOrder>>();
    return *requests;
}

}  // namespace

bool SentByOCORules(const api::ISingleOrder* order) {
    const auto& own = OwnRequests();
    return order != nullptr &&
           std::any_of(own.begin(), own.end(), [order](const auto& o) { return o.Get() == order; });
}

OCORuleExecutor::OCORuleExecutor(OrderRuleStore& rules, RuleSave save, Changed changed)
    : rules_(rules), changed_(std::move(changed)), journal_(rules, std::move(save), [this] {
          if (changed_) changed_(kOrderRulesOCO);
          followPrices();
      }) {}

OrderActionHelper* OCORuleExecutor::orders() const {
    return orders_ != nullptr ? orders_ : OrderActionHelper::Instance();
}

bool OCORuleExecutor::store() {
    return journal_.store();
}

std::wstring OCORuleExecutor::newestNumber() const {
    std::wstring newest;
    const auto see = [&newest](const std::wstring& number) {
        if (!number.empty() && oco::NumberBefore(newest, number)) newest = number;
    };
    const Book book = snapshot();
    for (const BookRecord& r : book.records()) see(r.number);
    stops_.newest(newest);
    return newest;
}

int OCORuleExecutor::journal(OCOContractEntry& rule, OCORequest request) {
    return journal_.add(rule, std::move(request), newestNumber(),
                        std::chrono::duration_cast<std::chrono::seconds>(
                            ::vexa::platform::CurrentClock().Now().time_since_epoch())
                            .count());
}

void OCORuleExecutor::unjournal(OCOContractEntry& rule, int id) {
    if (journal_.remove(rule, id)) settledInLedger(id);
}

void OCORuleExecutor::settledInLedger(int id) {
    const auto lost = lostInLedger_.find(id);
    if (lost == lostInLedger_.end()) return;
    Requests().Answer(lost->second.Get(), RequestAnswer::kSettled);
    lostInLedger_.erase(lost);
}

bool OCORuleExecutor::storeAutomatic() {
    const bool saved = journal_.write();
    if (changed_) changed_(kOrderRulesAutoOCO);
    followPrices();
    return saved;
}

void OCORuleExecutor::flush(const std::wstring& heading) {
    if (told_.empty()) return;
    std::wstring text = heading;
    for (const std::wstring& line : told_) {
        if (!text.empty()) text += L"\n\n";
        text += line;
    }
    told_.clear();
    // Never inside the delivery of the event that made the rule act; a box that wraps its lines,
    // one for each rule told.
    ShowMessageLater(text);
}

void OCORuleExecutor::fail(OCOContractEntry& rule, const std::wstring& why) {
    rule.LegState = kLegsFailed;
    store();
    tell(oco::RuleName(rule) + why + kNotProtecting);
}

void OCORuleExecutor::end(OCOContractEntry& rule) {
    rule.Status = kRuleEnded;
    store();
}

OCORuleExecutor::Book OCORuleExecutor::snapshot() const {
    Book book;
    OrderActionHelper* service = orders();
    if (service != nullptr && service->getAgent()) {
        for (const std::int32_t kind : kLocalLists) {
            qmx::ZqSharedPtrT<api::IOrderDetailView> view;
            if (service->getAgent()->queryOrders(true, kind, std::addressof(view)) != 0 || !view)
                continue;
            const std::uint32_t count = view->count();
            for (std::uint32_t i = 0; i < count; ++i) {
                qmx::ZqSharedPtrT<api::IOrderDetail> order;
                if (view->item(i, std::addressof(order)) == 0 && order) book.add(RecordOf(*order));
            }
        }
    }
    // Newest first: a record the lists do not show yet.
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) book.add(*it);
    return book;
}

void OCORuleExecutor::remember(const BookRecord& record) {
    if (recent_.size() == kRecentReplies) recent_.erase(recent_.begin());
    recent_.push_back(record);
}

void OCORuleExecutor::track(const qmx::ZqSharedPtrT<api::ISingleOrder>& order, Sent sent) {
    auto& own = OwnRequests();
    if (own.size() == kOwnRequestsKept) own.pop_front();
    own.push_back(order);
    Requests().MarkJournaled(order.Get());
    sent.order = order;
    sent_.push_back(std::move(sent));
}

bool OCORuleExecutor::isRuleLeg(const api::IOrderDetail& order) const {
    const BookRecord r = RecordOf(order);
    Book book = snapshot();
    book.add(r);
    // The order a fill is of, as the books show it (by its fills alone once it is filled whole).
    const std::wstring identity = r.ref.empty() || r.ref == r.number ? r.number : r.ref;
    const std::optional<BookRecord> own = book.orderShown(identity, r.account, r.contract);
    // A fill's order: its message names the stop that placed it.
    const std::wstring message = !r.message.empty() || !own ? r.message : own->message;
    const auto isLeg = [&](const auto& rule) {
        if (!rule || rule->Account != r.account || rule->Contract != r.contract) return false;
        const auto named = [&r](const std::wstring& number) {
            return !number.empty() && (r.ref == number || r.number == number);
        };
        // Or an order a removed rule keeps to withdraw (the one its fired stop placed).
        const auto kept = OCORuleJournal::withdrawalsKept(*rule);
        const bool limit =
            named(rule->LimitOrderNo) || std::any_of(kept.begin(), kept.end(), [&](const auto& k) {
                return !k.first && named(k.second);
            });
        // The order a fired stop leg placed closes the position as the limit leg would.
        // Known by its number once a supervisor's remark replaced that message.
        const auto placed = stops_.order(*rule, book);
        const bool stop = !rule->StopOrderNo.empty() && (message == L"Stop " + rule->StopOrderNo ||
                                                         (placed && placed->number == identity));
        // A limit leg not told apart from the trader's look-alikes: any of them may be it.
        // So may an order like a limit leg whose answer was lost, entered since it went.
        const bool maybe =
            std::any_of(rule->Requests.begin(), rule->Requests.end(),
                        [&](const OCORequest& q) {
                            if (q.Kind != OCORequestKind::Limit) return false;
                            const auto candidates = Candidates(q);
                            if (std::any_of(candidates.begin(), candidates.end(), named))
                                return true;
                            if (!q.Unknown || !candidates.empty()) return false;
                            const auto like =
                                book.legsLike(q.After, rule->Account, rule->Contract,
                                              LegOrdersOf(*rule).side, q.Lots, q.Price, {});
                            return std::find(like.begin(), like.end(), identity) != like.end();
                        }) ||
            // Or the order a stop placed that may be a rule's stop leg (found only by its values,
            // or not told apart from the trader's alike).
            (message.rfind(L"Stop ", 0) == 0 &&
             std::any_of(rule->Requests.begin(), rule->Requests.end(),
                         [&](const OCORequest& q) {
                             const auto candidates = Candidates(q);
                             return q.Kind == OCORequestKind::Stop &&
                                    std::find(candidates.begin(), candidates.end(),
                                              message.substr(5)) != candidates.end();
                         })) ||
            // Or the order of a stop like a stop leg whose answer was lost, fired since.
            std::any_of(rule->Requests.begin(), rule->Requests.end(), [&](const OCORequest& q) {
                return q.Kind == OCORequestKind::Stop && q.Unknown && own &&
                       message.rfind(L"Stop ", 0) == 0 &&
                       oco::NumberBefore(q.After, message.substr(5)) &&
                       own->side == LegOrdersOf(*rule).side && own->quantity == q.Lots &&
                       oco::SamePrice(own->price, LegOrdersOf(*rule).stopPrice);
            });
        return limit || stop || maybe;
    };
    // Rules removed in this run and those whose withdrawals are kept apart still name their
    // legs: a fill of one closes a position all the same.
    return std::any_of(rules_.ocoContractEntries().begin(), rules_.ocoContractEntries().end(),
                       isLeg) ||
           std::any_of(removed_.begin(), removed_.end(), isLeg) ||
           std::any_of(rules_.withdrawingOCOEntries().begin(), rules_.withdrawingOCOEntries().end(),
                       isLeg);
}

bool OCORuleExecutor::inStore(const OCOContractEntry& rule) const {
    const auto& rules = rules_.ocoContractEntries();
    return std::any_of(rules.begin(), rules.end(),
                       [&rule](const auto& r) { return r.get() == &rule; });
}

bool OCORuleExecutor::busy(const OCOContractEntry& rule) const {
    if (waitingLink_.count(&rule) != 0) return true;
    // Any request on its way: its answer moves the rule on (a withdrawal's ends it).
    return std::any_of(sent_.begin(), sent_.end(), [&rule](const Sent& s) {
        return s.rule.get() == &rule && s.leg != Leg::Market;
    });
}

void OCORuleExecutor::placeForDoneOrder(const std::shared_ptr<OCOContractEntry>& rule,
                                        const api::IOrderDetail& done, OrderActionHelper* service) {
    if (!rule) return;
    const BookRecord fill = RecordOf(done);
    if (fill.executed) rule->Price = *fill.executed;
    remember(fill);
    // The pair goes for the lots the rule names (the wizard's, at most those filled); every lot
    // of the order up to this fill is accounted for: the fills before it were the trader's to
    // protect, and those left out get no pair of their own. Only fills after it get pairs.
    if (fill.filled > 0) {
        if (rule->FilledQuantity <= 0 || rule->FilledQuantity > fill.filled)
            rule->FilledQuantity = fill.filled;
        int upTo = fill.filled;
        if (!fill.ref.empty() && fill.ref != fill.number) {
            upTo = 0;
            for (const Book book = snapshot(); const BookRecord& r : book.records())
                if (r.ref == fill.ref && r.number != r.ref && r.status == kBooksDone &&
                    r.account == fill.account && r.contract == fill.contract &&
                    !oco::NumberBefore(fill.number, r.number))
                    upTo += std::max(r.filled, 0);
            upTo = std::max(upTo, fill.filled);
        }
        rule->OrderFilled = std::max(rule->OrderFilled, upTo);
    }
    placePair(rule, service != nullptr ? service : orders());
    // Other fills of the order, before this one or since, get pairs of their own.
    reconcileOrder(*rule, snapshot(), false);
    flush();
}

void OCORuleExecutor::placePair(const std::shared_ptr<OCOContractEntry>& rule,
                                OrderActionHelper* service) {
    if (rule->Status != kRuleWaiting || rule->LegState != kLegsNone) return;
    // Marked before anything is sent: a repeated fill reply must not place a second pair.
    rule->LegState = kLegsPlacing;
    rule->LimitOrderNo.clear();
    rule->StopOrderNo.clear();
    rule->StopQuantity = 0;
    store();
    const OCOLegOrders legs = LegOrdersOf(*rule);
    if (service == nullptr) {
        fail(*rule, L"no order can be sent now.");
        return;
    }
    if (legs.quantity <= 0) {
        fail(*rule, L"its order has no filled quantity to protect.");
        return;
    }
    // Without a stop leg the pair would protect nothing: a contract whose stop orders the gateway
    // does not keep gets neither leg.
    if (!IsLocalContract(*service, rule->Contract)) {
        fail(*rule,
             L"the gateway keeps stop orders only for local contracts; no "
             L"leg was placed.");
        return;
    }
    std::wstring refusal;
    if (!placeStopLeg(rule, *service, legs.quantity, refusal)) {
        fail(*rule, StopLegText(legs, legs.quantity) + L" could not be sent" + Because(refusal) +
                        L"; no leg was placed.");
        return;
    }
    if (!placeLimitLeg(rule, *service, refusal)) {
        fail(*rule, LimitLegText(legs) + L" was not sent" + Because(refusal) +
                        L"; the stop leg was sent and stays on the gateway on its own.");
        return;
    }
}

bool OCORuleExecutor::placeLimitLeg(const std::shared_ptr<OCOContractEntry>& rule,
                                    OrderActionHelper& service, std::wstring& refusal) {
    const OCOLegOrders legs = LegOrdersOf(*rule);
    const int id = journal(*rule, Request(OCORequestKind::Limit, legs.quantity, legs.limitPrice));
    if (id == 0) {
        refusal = kNotJournaled;
        return false;
    }
    // The trader confirmed the pair (or set the rule up to act by itself): the limit leg asks
    // nothing either, or a refused question would leave the stop leg alone on the gateway.
    KeepRefusals kept;
    int error = 0;
    const int result = service.PlaceQuickOrder(
        rule->Contract, rule->Account, kOrderTypeLimit, legs.side, PriceText(legs.limitPrice),
        false, {}, FormatInt(legs.quantity), rule->AHFT, kOrderClassNormal, false, &error);
    refusal = kept.text();
    if (result != 0) {
        unjournal(*rule, id);
        return false;
    }
    Sent sent{{}, rule, Leg::Limit, nullptr, legs.quantity, {}};
    sent.request = id;
    track(service.LastSentOrder(), std::move(sent));
    return true;
}

bool OCORuleExecutor::placeStopLeg(const std::shared_ptr<OCOContractEntry>& rule,
                                   OrderActionHelper& service, int quantity,
                                   std::wstring& refusal) {
    const OCOLegOrders legs = LegOrdersOf(*rule);
    const int id = journal(*rule, Request(OCORequestKind::Stop, quantity, legs.stopTrigger));
    if (id == 0) {
        refusal = kNotJournaled;
        return false;
    }
    KeepRefusals kept;
    const int result = service.PlaceStopOrderValues(
        legs.side, rule->Account, rule->Contract, legs.stopTrigger, kPriceSourceLast,
        legs.stopCondition, legs.stopPrice, quantity, rule->AHFT);
    refusal = kept.text();
    if (result != 0) {
        unjournal(*rule, id);
        return false;
    }
    Sent sent{{}, rule, Leg::Stop, nullptr, quantity, {}};
    sent.request = id;
    track(service.LastSentOrder(), std::move(sent));
    return true;
}

bool OCORuleExecutor::withdrawLeg(const std::shared_ptr<OCOContractEntry>& rule, bool stop,
                                  int quantity, const std::wstring& done) {
    // A leg whose answer is still to come is withdrawn once its number is known (onOrderPlaced);
    // one that never reached the gateway has nothing to withdraw.
    const std::wstring number = stop ? rule->StopOrderNo : rule->LimitOrderNo;
    if (number.empty()) return true;
    if (refusedWithdrawals_.count(number) != 0) {
        // Refused once, and the books still do not say why: not sent again.
        tell(oco::RuleName(*rule) + oco::LegNamed(stop, number) +
             L" could not be withdrawn; it may still be on the gateway. Check it and withdraw it "
             L"yourself.");
        return false;
    }
    return withdrawNumber(rule, stop, number, quantity, done);
}

bool OCORuleExecutor::withdrawNumber(const std::shared_ptr<OCOContractEntry>& rule, bool stop,
                                     const std::wstring& number, int quantity,
                                     const std::wstring& done) {
    OrderActionHelper* service = orders();
    int result = kOrderNotSent;
    KeepRefusals kept;
    std::wstring why;
    Sent sent{{}, rule, stop ? Leg::WithdrawStop : Leg::WithdrawLimit, nullptr, quantity, number};
    sent.toldWhenDone = done;
    // A rule still listed names it in its journal; a removed one in the withdrawals kept apart.
    const bool listed = inStore(*rule) && rule->Status == kRuleWaiting;
    if (service != nullptr) {
        const bool journaled =
            listed ? (sent.request = journal(*rule, Request(stop ? OCORequestKind::WithdrawStop
                                                                 : OCORequestKind::WithdrawLimit,
                                                            quantity, 0, number))) != 0
                   : journal_.keepWithdrawal(*rule, stop, number);
        if (!journaled) {
            why = kNotJournaled;
        } else {
            result = stop ? service->WithdrawStopOrderNumber(rule->Contract, rule->Account, number)
                          : service->WithdrawOrderNumber(rule->Contract, rule->Account, number,
                                                         LegOrdersOf(*rule).side, quantity);
            why = kept.text();
            if (result == 0) {
                track(service->LastSentOrder(), sent);
            } else if (listed) {
                unjournal(*rule, sent.request);
            } else {
                journal_.dropWithdrawal(*rule, stop, number);
            }
        }
    }
    if (result == 0) return true;
    tell(oco::RuleName(*rule) + oco::WithdrawnNamed(*rule, stop, number) +
         L" could not be withdrawn" + Because(why) +
         L"; it is still on the gateway. Withdraw it yourself.");
    return false;
}

void OCORuleExecutor::cutStop(const std::shared_ptr<OCOContractEntry>& rule, int lots,
                              int limitFilled, bool catchUp) {
    const std::wstring number = rule->StopOrderNo;
    const std::wstring filled = L"the limit leg (" + rule->LimitOrderNo + L") was filled for " +
                                FormatInt(limitFilled) + L" of " + FormatInt(rule->FilledQuantity) +
                                L" lots";
    OrderActionHelper* service = orders();
    KeepRefusals kept;
    // Saved before the withdrawal goes: the next start looks for the old stop and the new one.
    rule->LegState = kLegsCutting;
    const int id = journal(*rule, Request(OCORequestKind::CutStop, lots, 0, number));
    if (id != 0 && service != nullptr &&
        service->WithdrawStopOrderNumber(rule->Contract, rule->Account, number) == 0) {
        Sent sent{{}, rule, Leg::CutStop, nullptr, lots, number};
        sent.request = id;
        track(service->LastSentOrder(), std::move(sent));
        if (catchUp)
            tell(oco::RuleName(*rule) + filled + L"; the stop leg (" + number +
                 L") is cut to the " + FormatInt(lots) +
                 L" lots still open (withdrawn and entered again).");
        return;
    }
    rule->LegState = kLegsPlaced;
    if (id != 0) unjournal(*rule, id);
    store();
    uncut_.insert(number);
    tell(oco::RuleName(*rule) + filled + L"; the stop leg (" + number +
         L") could not be withdrawn to cut it to the " + FormatInt(lots) + L" lots still open" +
         Because(id == 0 ? std::wstring(kNotJournaled) : kept.text()) + L". It still stands for " +
         FormatInt(StopLegQuantity(*rule)) + L" lots: cut it yourself on the Stop Limit page.");
}

bool OCORuleExecutor::onOrderUpdate(const api::IOrderDetail& order) {
    const BookRecord record = RecordOf(order);
    remember(record);
    if (oco::IsStopStatus(record.status) && !record.number.empty())
        stops_.see(record.account, record.number,
                   record.status == kBooksStopFired       ? StopSeen::Fired
                   : record.status == kBooksStopWithdrawn ? StopSeen::Gone
                                                          : StopSeen::Standing);
    const bool changed = follow(record);
    flush();
    return changed;
}

bool OCORuleExecutor::follow(const BookRecord& r) {
    const OCOContractEntry* order = nullptr;
    std::vector<std::shared_ptr<OCOContractEntry>> legs;
    const Book book = snapshot();
    const std::wstring identity = r.ref.empty() || r.ref == r.number ? r.number : r.ref;
    bool changed = false;
    // A removed rule's stop leg fired before its withdrawal reached the gateway: the order it
    // placed is withdrawn as the removal meant, and the leg is no longer kept apart.
    const int pending = std::max(r.quantity.value_or(0) - r.filled, 0);
    if (r.message.rfind(L"Stop ", 0) == 0 && oco::IsWorking(r.status) && pending > 0)
        for (const auto& copy :
             OrderRuleStore::OCOContractEntries(rules_.withdrawingOCOEntries())) {
            if (!copy || copy->Account != r.account || copy->Contract != r.contract ||
                copy->StopOrderNo.empty() || r.message != L"Stop " + copy->StopOrderNo)
                continue;
            const std::wstring stop = copy->StopOrderNo;
            withdrawNumber(copy, false, identity, pending,
                           oco::RuleName(*copy) + oco::LegNamed(true, stop) +
                               L" was triggered before its withdrawal reached the gateway; the "
                               L"order it placed (" +
                               identity + L") was withdrawn. Check your position.");
            journal_.dropWithdrawal(*copy, true, stop);
            changed = true;
        }
    for (const auto& rule : OrderRuleStore::OCOContractEntries(rules_.ocoContractEntries())) {
        if (!rule || rule->Account != r.account || rule->Contract != r.contract) continue;
        if (r.status == kBooksDone && order == nullptr &&
            IsRuleOrder(*rule, r.ref, r.account, r.contract))
            order = rule.get();
        const bool limitLeg = !rule->LimitOrderNo.empty() &&
                              (r.status == kBooksDone ? r.ref : r.number) == rule->LimitOrderNo;
        const bool stopLeg = !rule->StopOrderNo.empty() &&
                             ((oco::IsStopStatus(r.status) && r.number == rule->StopOrderNo) ||
                              r.message == L"Stop " + rule->StopOrderNo);
        // The order a fired stop leg placed whose message a supervisor's remark replaced.
        const auto placed =
            stopLeg || oco::IsStopStatus(r.status) ? std::nullopt : stops_.order(*rule, book);
        if (limitLeg || stopLeg || (placed && placed->number == identity)) legs.push_back(rule);
    }
    if (order == nullptr && legs.empty()) return changed;
    for (const auto& rule : legs) changed = reconcile(rule, book, false) || changed;
    for (const auto& rule : legs) changed = holdEnded(rule, book) || changed;
    for (const auto& rule : legs) changed = bothTradedLate(*rule, book) || changed;
    // The same step for the order's rules as a catch-up takes: its fills, then its lots.
    if (order != nullptr) changed = stepOrder(*order, book, false) || changed;
    for (const auto& rule : legs)
        if (order == nullptr || !IsRuleOrder(*rule, order->RefNo, order->Account, order->Contract))
            releaseClosedLots(*rule, book);
    return changed;
}

bool OCORuleExecutor::stepOrder(const OCOContractEntry& any, const Book& book, bool catchUp) {
    const bool changed = reconcileOrder(any, book, catchUp);
    releaseClosedLots(any, book);
    return changed;
}

bool OCORuleExecutor::reconcileOrder(const OCOContractEntry& any, const Book& book, bool catchUp) {
    OCOOrderStep step(rules_, journal_, stops_, book, any, catchUp);
    for (auto actions = step.next(); !actions.empty(); actions = step.next())
        act(nullptr, book, catchUp, actions);
    return step.changed();
}

OCOReconcile OCORuleExecutor::reconcileStep() {
    return OCOReconcile(stops_, uncut_, reduced_, refusedWithdrawals_);
}

bool OCORuleExecutor::act(const std::shared_ptr<OCOContractEntry>& asked, const Book& book,
                          bool catchUp, const std::vector<OCOAction>& actions) {
    bool changed = false;
    for (const OCOAction& action : actions) {
        const std::shared_ptr<OCOContractEntry>& rule = action.rule ? action.rule : asked;
        switch (action.kind) {
            case OCOAction::Kind::Shown:
                if (changed_) changed_(kOrderRulesOCO);
                break;
            case OCOAction::Kind::Tell:
                tell(action.text);
                break;
            case OCOAction::Kind::End:
                if (action.endedHow) rule->EndedHow = *action.endedHow;
                end(*rule);
                break;
            case OCOAction::Kind::WithdrawLeg:
                if (!withdrawLeg(rule, action.stop, action.lots, action.text) &&
                    action.endIfNotSent)
                    end(*rule);
                break;
            case OCOAction::Kind::WithdrawOrder:
                // Sent, it settles the rule once answered: nothing after it applies.
                if (withdrawNumber(rule, action.stop, action.number, action.lots, action.text) &&
                    action.lastIfSent)
                    return changed;
                break;
            case OCOAction::Kind::ReduceStopOrder:
                reduceStopOrder(rule, action.number, action.lots, action.open);
                break;
            case OCOAction::Kind::CutStop:
                cutStop(rule, action.lots, action.open, catchUp);
                break;
            case OCOAction::Kind::ReleaseClosedLots:
                releaseClosedLots(*rule, book);
                break;
            case OCOAction::Kind::BothTradedLate:
                holdEnded(rule, book);
                bothTradedLate(*rule, book);
                break;
            case OCOAction::Kind::Settled:
                settledInLedger(action.request);
                lateUntilMs_.erase({rule->id, action.request});
                break;
            case OCOAction::Kind::PlacePair:
                placePair(rule, orders());
                told(action, rule->LegState == kLegsPlacing, {});
                break;
            case OCOAction::Kind::KeepApart:
                journal_.keepApart(*rule, true, true);
                break;
            case OCOAction::Kind::DropWithdrawal:
                journal_.dropWithdrawal(*rule, action.stop, action.number);
                break;
            case OCOAction::Kind::Order:
                reconcileOrder(*rule, snapshot(), false);
                break;
            case OCOAction::Kind::Hold:
                changed = reconcile(rule, book, false) || changed;
                break;
            case OCOAction::Kind::HoldThenLots:
                reconcile(rule, snapshot(), false);
                if (rule->Status == kRuleWaiting) releaseClosedLots(*rule, snapshot());
                break;
            case OCOAction::Kind::HoldOrEnded:
                changed = reconcile(rule, book, false) || holdEnded(rule, book) || changed;
                break;
            case OCOAction::Kind::PlaceStopLeg:
            case OCOAction::Kind::PlaceLimitLeg: {
                OrderActionHelper* service = orders();
                std::wstring refusal;
                const bool sent =
                    service != nullptr && (action.kind == OCOAction::Kind::PlaceStopLeg
                                               ? placeStopLeg(rule, *service, action.lots, refusal)
                                               : placeLimitLeg(rule, *service, refusal));
                if (!sent) {
                    rule->LegState = kLegsFailed;
                    store();
                }
                told(action, sent, refusal);
                break;
            }
        }
    }
    return changed;
}

void OCORuleExecutor::told(const OCOAction& action, bool sent, const std::wstring& refusal) {
    if (sent) {
        if (!action.text.empty()) tell(action.text);
    } else if (!action.unsent.empty()) {
        tell(action.unsent + Because(refusal) + action.unsentAfter);
    }
}

bool OCORuleExecutor::reconcile(const std::shared_ptr<OCOContractEntry>& rule, const Book& book,
                                bool catchUp) {
    // Only a placed pair is followed: one on its way is held again when its answers come, one
    // that could not be placed protects nothing.
    if (rule->Status != kRuleWaiting || rule->LegState != kLegsPlaced || busy(*rule)) return false;
    OCOReconcile step = reconcileStep();
    const bool changed = step.pair(*rule, book, catchUp);
    act(rule, book, catchUp, step.actions());
    return changed;
}

bool OCORuleExecutor::onOrderPlaced(const OrderPlacedResult& result) {
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    if (result.getOrder(std::addressof(order)) != 0 || !order) return false;
    const auto it = std::find_if(sent_.begin(), sent_.end(),
                                 [&order](const Sent& s) { return s.order.Get() == order.Get(); });
    if (it == sent_.end()) return false;
    const Sent sent = *it;
    sent_.erase(it);
    OCOContractEntry* named = sent.leg == Leg::Market ? sent.waiting.get() : sent.rule.get();
    if (AnswerUnknown(result)) {
        answerLost(sent);
        flush();
        return true;
    }
    // Answered, or never sent: the journal no longer names it (nor a removed rule's copy). A
    // leg's number goes into the same save: a crash between two would leave a leg neither named
    // nor numbered, and the catch-up would send it again.
    if (named != nullptr && (sent.leg == Leg::Limit || sent.leg == Leg::Stop) && sent.rule &&
        keptLegs_.count(named) == 0 && untied_.count(named) == 0 &&
        ToOptional(result.getSuccess()).value_or(false) &&
        ToOptional(result.getCode()).value_or(0) > 0) {
        oco::Numbered(*named, sent.leg == Leg::Stop,
                      std::to_wstring(ToOptional(result.getCode()).value_or(0)), sent.quantity);
    }
    if (named != nullptr) {
        unjournal(*named, sent.request);
        // A removed rule's copy: the leg's number replaces its request in the same save.
        const std::int32_t code = ToOptional(result.getCode()).value_or(0);
        const bool placed = (sent.leg == Leg::Limit || sent.leg == Leg::Stop) &&
                            ToOptional(result.getSuccess()).value_or(false) && code > 0;
        journal_.answered(*named, sent.request, sent.leg == Leg::Stop,
                          placed ? std::to_wstring(code) : std::wstring());
    }
    if (NotSentLinkDown(result)) {
        holdForLink(sent);
        flush();
        return true;
    }
    const std::shared_ptr<OCOContractEntry>& rule = sent.rule;
    const bool success = ToOptional(result.getSuccess()).value_or(false);
    const std::int32_t code = ToOptional(result.getCode()).value_or(0);
    // Local orders and stop orders are answered with their number.
    const std::wstring number = success && code > 0 ? std::to_wstring(code) : std::wstring();
    bool changed = false;

    OCOAnswer answer(rules_, journal_, stops_, untied_, uncut_);
    switch (sent.leg) {
        case Leg::Market:
            if (!sent.waiting) break;
            act(sent.waiting, snapshot(), false, answer.order(sent.waiting, number));
            changed = true;
            break;
        case Leg::WithdrawLimit:
        case Leg::WithdrawStop:
            if (!rule) break;
            withdrawn(sent, success);
            changed = true;
            break;
        case Leg::ReduceStopOrder: {
            if (!rule) break;
            const Book book = snapshot();
            changed = act(rule, book, false,
                          answer.reduced(*rule, book, sent.number, sent.quantity, success));
            break;
        }
        case Leg::CutStop: {
            if (!rule) break;
            const Book book = snapshot();
            changed = act(rule, book, false,
                          answer.cut(*rule, book, sent.number, sent.quantity, success)) ||
                      success;
            break;
        }
        case Leg::Limit:
        case Leg::Stop: {
            if (!rule) break;
            const bool stop = sent.leg == Leg::Stop;
            const Leg other = stop ? Leg::Limit : Leg::Stop;
            const bool otherOnItsWay = std::any_of(sent_.begin(), sent_.end(), [&](const Sent& s) {
                return s.leg == other && s.rule == rule;
            });
            const Book book = snapshot();
            act(rule, book, false,
                answer.leg(*rule, book, stop, number, sent.quantity,
                           keptLegs_.count(rule.get()) != 0, otherOnItsWay));
            changed = true;
            break;
        }
    }
    flush();
    return changed;
}

void OCORuleExecutor::withdrawn(const Sent& sent, bool success) {
    const std::shared_ptr<OCOContractEntry>& rule = sent.rule;
    const bool stop = sent.leg == Leg::WithdrawStop;
    if (!inStore(*rule) || rule->Status != kRuleWaiting) {
        // An ended rule's fired stop's order withdrawn before it traded (an earlier pair closed
        // its lots): its label no longer says the stop closed them.
        if (success && inStore(*rule) && rule->EndedHow == kEndedStopFired && !stop &&
            sent.number != rule->LimitOrderNo) {
            const auto placed = snapshot().orderShown(sent.number, rule->Account, rule->Contract);
            if (placed && placed->filled == 0) {
                rule->EndedHow = kEndedOther;
                store();
            }
        }
        // A removed rule's: kept apart until answered. The leg stays known as one for this run
        // (refused, it may have traded: its fill closes a position).
        auto known = std::make_shared<OCOContractEntry>(*rule);
        known->Requests.clear();
        known->LimitOrderNo.clear();
        known->StopOrderNo.clear();
        (stop ? known->StopOrderNo : known->LimitOrderNo) = sent.number;
        removed_.push_back(std::move(known));
        OCOAnswer answer(rules_, journal_, stops_, untied_, uncut_);
        const Book book = snapshot();
        act(rule, book, false,
            answer.withdrawnApart(*rule, book, stop, sent.number, success, sent.toldWhenDone));
        return;
    }
    // The rule ends now that the gateway answered, as its books show it.
    const Book book = snapshot();
    OCOReconcile step = reconcileStep();
    step.withdrawn(*rule, book, stop, sent.number, success, sent.toldWhenDone);
    act(rule, book, false, step.actions());
}

bool OCORuleExecutor::bothTradedLate(OCOContractEntry& rule, const Book& book) {
    const auto actions = oco::BothTradedLate(rules_, journal_, stops_, rule, book, busyRule());
    act(nullptr, book, false, actions);
    return !actions.empty();
}

bool OCORuleExecutor::holdEnded(const std::shared_ptr<OCOContractEntry>& rule, const Book& book) {
    if (rule->Status != kRuleEnded || busy(*rule)) return false;
    OCOReconcile step = reconcileStep();
    step.ended(*rule, book);
    act(rule, book, false, step.actions());
    return !step.actions().empty();
}

void OCORuleExecutor::releaseClosedLots(const OCOContractEntry& ended, const Book& book) {
    act(nullptr, book, false, oco::ReleaseClosedLots(rules_, stops_, ended, book, busyRule()));
}

oco::Busy OCORuleExecutor::busyRule() const {
    return [this](const OCOContractEntry& rule) { return busy(rule); };
}

void OCORuleExecutor::reduceStopOrder(const std::shared_ptr<OCOContractEntry>& rule,
                                      const std::wstring& number, int by, int open) {
    OrderActionHelper* service = orders();
    KeepRefusals kept;
    const int id = journal(*rule, Request(OCORequestKind::WithdrawLimit, by, 0, number));
    if (id != 0 && service != nullptr &&
        service->WithdrawOrderNumber(rule->Contract, rule->Account, number, LegOrdersOf(*rule).side,
                                     by) == 0) {
        Sent sent{{}, rule, Leg::ReduceStopOrder, nullptr, by, number};
        sent.request = id;
        track(service->LastSentOrder(), std::move(sent));
        return;
    }
    if (id != 0) unjournal(*rule, id);
    tell(oco::RuleName(*rule) + L"the order (" + number +
         L") its triggered stop leg placed is for more than the " + FormatInt(open) +
         L" lots still open, and could not be cut" +
         Because(id == 0 ? std::wstring(kNotJournaled) : kept.text()) +
         L": check it and your position.");
}

bool OCORuleExecutor::anyUnknown() const {
    // One told already as not told apart from the trader's orders waits for nothing.
    const auto unknown = [](const auto& rules) {
        return std::any_of(rules.begin(), rules.end(), [](const auto& rule) {
            return rule && std::any_of(rule->Requests.begin(), rule->Requests.end(),
                                       [](const OCORequest& r) {
                                           return r.Unknown && Candidates(r).empty();
                                       });
        });
    };
    return unknown(rules_.ocoContractEntries()) || unknown(rules_.withdrawingOCOEntries());
}

void OCORuleExecutor::onGatewayLink(bool up) {
    linkUp_ = up;
    // What timed out before was lost with the link: the gateway acts on it before it answers
    // the relogin's recovery, so no late answer is waited for.
    if (!up) lateUntilMs_.clear();
}

bool OCORuleExecutor::mayComeLate(const OCOContractEntry& rule, const OCORequest& request) const {
    const auto late = lateUntilMs_.find({rule.id, request.Id});
    return request.Unknown && late != lateUntilMs_.end() &&
           ::vexa::platform::CurrentClock().SteadyMilliseconds() < late->second;
}

void OCORuleExecutor::answerLost(const Sent& sent) {
    OCOContractEntry* named = sent.leg == Leg::Market ? sent.waiting.get() : sent.rule.get();
    if (named == nullptr) return;
    // Unknown in the ledger until the catch-up settles its journal entry.
    if (sent.request != 0) lostInLedger_[sent.request] = sent.order;
    journal_.markUnknown(*named, sent.request);
    // Its outcome comes from the books: the catch-up cuts again what is still too much.
    if (sent.leg == Leg::ReduceStopOrder) forgetCuts(sent.number);
    // With the link up the call timed out (unless the link's loss is heard next): the program
    // asks for the books at once, and again while this is unknown; the gateway may still act on
    // it meanwhile.
    if (linkUp_)
        lateUntilMs_[{named->id, sent.request}] =
            ::vexa::platform::CurrentClock().SteadyMilliseconds() + kLateAnswerGraceMs;
    const std::wstring lostHow =
        linkUp_ ? L"did not come in time" : L"was lost with the gateway link";
    const std::wstring lookedFor =
        linkUp_ ? L"(asked for again until they tell)" : L"once the link is back";
    if (sent.leg == Leg::Market) {
        // Its waiting rule keeps no number: the catch-up looks for its order.
        tell(L"Automatic OCO rule of " + named->Contract + L" (" + named->Account +
             L"): its order was sent, but its answer " + lostHow +
             L". VEXA looks for it in the gateway's books " + lookedFor + L".");
        return;
    }
    const bool removed = !inStore(*named) || named->Status != kRuleWaiting;
    // A removed rule's withdrawal stays kept apart: the catch-up sends it again if the leg
    // still stands.
    if (removed) {
        if (sent.leg == Leg::WithdrawLimit || sent.leg == Leg::WithdrawStop) {
            held_.push_back(sent);
            held_.back().reached = true;
        }
        // A leg of a rule removed with its legs withdrawn: looked for at the next catch-up and
        // withdrawn if it stands.
        if ((sent.leg == Leg::Limit || sent.leg == Leg::Stop) && untied_.count(named) == 0 &&
            keptLegs_.count(named) == 0)
            keepUnknownLegs(sent.rule);
        return;
    }
    waitingLink_.insert(named);
    if (!toldWaiting_.insert(named).second) return;
    tell(oco::RuleName(*named) + L"a request of this rule was sent, but its answer " + lostHow +
         L". VEXA looks for its outcome in the gateway's books " + lookedFor +
         L"; nothing is sent for this rule until then.");
}

void OCORuleExecutor::forgetCuts(const std::wstring& number) {
    const std::wstring prefix = number + L"/";
    for (auto it = reduced_.lower_bound(prefix);
         it != reduced_.end() && it->compare(0, prefix.size(), prefix) == 0;)
        it = reduced_.erase(it);
}

void OCORuleExecutor::keepUnknownLegs(const std::shared_ptr<OCOContractEntry>& rule) {
    // Those on their way too: a run that ends before their answers leaves them to the next
    // start's catch-up (a request read back from the file is one whose outcome is not known).
    std::vector<OCORequest> unknown;
    bool lost = false;
    for (const OCORequest& r : rule->Requests) {
        if (r.Kind != OCORequestKind::Limit && r.Kind != OCORequestKind::Stop) continue;
        const bool onItsWay = std::any_of(sent_.begin(), sent_.end(), [&](const Sent& s) {
            return s.rule == rule && s.request == r.Id;
        });
        if (r.Unknown || onItsWay) unknown.push_back(r);
        lost = lost || r.Unknown;
    }
    if (unknown.empty()) return;
    const bool saved = journal_.keepRequests(*rule, unknown);
    if (saved && !lost) return;
    if (saved)
        tell(oco::RuleName(*rule) +
             L"whether its legs reached the gateway is not known yet: they are looked for in the "
             L"gateway's books at the next recovery and you are told what is found (an order like "
             L"a leg may be one you entered yourself).");
    else
        tell(oco::RuleName(*rule) +
             L"whether its legs reached the gateway is not known yet, and the rules file could "
             L"not be written: check the Working list and the Stop Limit page and withdraw them "
             L"yourself.");
}

void OCORuleExecutor::holdForLink(const Sent& sent) {
    const std::shared_ptr<OCOContractEntry>& rule = sent.rule;
    const std::wstring after = L" It goes once the gateway link is back.";
    switch (sent.leg) {
        case Leg::Limit:
        case Leg::Stop: {
            if (!rule) return;
            const OCOLegOrders legs = LegOrdersOf(*rule);
            if (untied_.erase(rule.get()) != 0) {
                // The stop for the rest of a cut, the rule untied meanwhile: nothing follows it.
                tell(oco::RuleName(*rule) + L"the stop leg could not be entered again for the " +
                     FormatInt(sent.quantity) +
                     L" lots still open (the gateway link is down): those lots have no stop.");
                return;
            }
            // A rule removed meanwhile: that leg never reached the gateway, nothing follows it.
            if (rule->Status == kRuleEnded || keptLegs_.count(rule.get()) != 0) return;
            // The rule stays placing: the catch-up after the link is back places what is missing.
            waitingLink_.insert(rule.get());
            // Told once for the rule, not once a leg.
            if (!toldWaiting_.insert(rule.get()).second) return;
            tell(oco::RuleName(*rule) +
                 (sent.leg == Leg::Stop ? StopLegText(legs, sent.quantity) : LimitLegText(legs)) +
                 L" waits: the gateway link is down." + after);
            return;
        }
        case Leg::CutStop:
            if (!rule) return;
            // Nothing was withdrawn: the catch-up cuts again against what the gateway holds then.
            if (rule->LegState == kLegsCutting) rule->LegState = kLegsPlaced;
            if (rule->Status == kRuleEnded) {
                // The trader removed the rule during the cut. Keeping its legs, the stop stays
                // uncut; withdrawing them, the cut was the stop's withdrawal: that waits.
                if (untied_.erase(rule.get()) != 0) {
                    tell(oco::RuleName(*rule) + L"the stop leg (" + sent.number +
                         L") could not be cut to the " + FormatInt(sent.quantity) +
                         L" lots still open (the gateway link is down): it stays on the gateway "
                         L"for all its lots, no longer tied to the limit leg.");
                    return;
                }
                Sent withdrawal = sent;
                withdrawal.leg = Leg::WithdrawStop;
                held_.push_back(withdrawal);
                journal_.keepWithdrawal(*rule, true, sent.number);
                tell(oco::RuleName(*rule) + L"withdrawing " + oco::LegNamed(true, sent.number) +
                     L" waits: the gateway link is down." + after);
                return;
            }
            store();
            waitingLink_.insert(rule.get());
            tell(oco::RuleName(*rule) + L"cutting the stop leg (" + sent.number + L") to the " +
                 FormatInt(sent.quantity) + L" lots still open waits: the gateway link is down." +
                 after);
            return;
        case Leg::WithdrawLimit:
        case Leg::WithdrawStop:
            if (!rule) return;
            if (rule->Status == kRuleWaiting && inStore(*rule)) {
                // The rule acts again after the catch-up, against the books then.
                waitingLink_.insert(rule.get());
                if (!toldWaiting_.insert(rule.get()).second) return;
            } else {
                held_.push_back(sent);
                journal_.keepWithdrawal(*rule, sent.leg == Leg::WithdrawStop, sent.number);
                if (!toldWaiting_.insert(rule.get()).second) return;
            }
            tell(oco::RuleName(*rule) + L"withdrawing " +
                 oco::LegNamed(sent.leg == Leg::WithdrawStop, sent.number) +
                 L" waits: the gateway link is down." + after);
            return;
        case Leg::ReduceStopOrder:
            // Tried again against the books after the link is back.
            if (rule) forgetCuts(sent.number);
            return;
        case Leg::Market:
            if (!sent.waiting) return;
            held_.push_back(sent);
            tell(L"Automatic OCO rule of " + sent.waiting->Contract + L" (" +
                 sent.waiting->Account + L"): its order waits: the gateway link is down." + after);
            return;
    }
}

void OCORuleExecutor::holdSavedWithdrawals() {
    for (const auto& rule : rules_.withdrawingOCOEntries()) {
        if (!rule) continue;
        for (const auto& kept : OCORuleJournal::withdrawalsKept(*rule)) {
            const bool stop = kept.first;
            const std::wstring& number = kept.second;
            const Leg leg = stop ? Leg::WithdrawStop : Leg::WithdrawLimit;
            const auto same = [&](const Sent& s) {
                return s.rule && s.rule->id == rule->id && s.leg == leg && s.number == number;
            };
            // Held or on its way in this run already.
            if (number.empty() || std::any_of(held_.begin(), held_.end(), same) ||
                std::any_of(sent_.begin(), sent_.end(), same))
                continue;
            held_.push_back({{}, rule, leg, nullptr, 0, number});
            // Saved before it went: an earlier run may have sent it.
            held_.back().reached = true;
        }
    }
}

void OCORuleExecutor::sendHeld(const Book& book, OCOCatchUp& step) {
    for (const Sent& held : std::exchange(held_, {})) {
        const auto& rule = held.rule;
        switch (held.leg) {
            case Leg::WithdrawStop:
            case Leg::WithdrawLimit:
                act(rule, book, true,
                    step.held(*rule, held.leg == Leg::WithdrawStop, held.number, held.reached));
                break;
            case Leg::Market: {
                const auto& waiting = held.waiting;
                // The trader removed its waiting rule meanwhile: nothing goes for it.
                if (!inStore(*waiting)) break;
                std::wstring refusal;
                if (sendAutoOrder(held, refusal)) break;
                rules_.removeOCOContractEntry(waiting->id);
                store();
                tell(L"Automatic OCO rule of " + waiting->Contract + L" (" + waiting->Account +
                     L"): its order could not be sent once the gateway link was back" +
                     Because(refusal) + L". The rule is removed; no OCO pair follows.");
                break;
            }
            default:
                break;
        }
    }
}

bool OCORuleExecutor::sendAutoOrder(const Sent& market, std::wstring& refusal) {
    OCOContractEntry& waiting = *market.waiting;
    OrderActionHelper* service = orders();
    Sent sent = market;
    // Its waiting rule names it.
    sent.request =
        journal(waiting, Request(OCORequestKind::Order, waiting.Quantity, waiting.Price));
    if (sent.request == 0) {
        refusal = kNotJournaled;
        return false;
    }
    KeepRefusals kept;
    int error = 0;
    const int result = service == nullptr
                           ? kOrderNotSent
                           : service->PlaceQuickOrder(
                                 waiting.Contract, waiting.Account, kOrderTypeLimit, waiting.Side,
                                 PriceText(waiting.Price), false, {}, FormatInt(waiting.Quantity),
                                 waiting.AHFT, kAutoOrderClass, false, &error);
    refusal = kept.text();
    if (result != 0) {
        unjournal(waiting, sent.request);
        return false;
    }
    track(service->LastSentOrder(), sent);
    return true;
}

void OCORuleExecutor::onOrdersRecovered(bool answered) {
    if (!answered) return;
    // The books are the gateway's again: replies heard before are in them or superseded, but
    // for a stop's withdrawal, which neither they nor the stop list name.
    std::erase_if(recent_, [](const BookRecord& r) { return r.status != kBooksStopWithdrawn; });
    holdSavedWithdrawals();
    std::set<std::wstring> accounts;
    // A rule that protects nothing keeps a stop leg that stands on its own: whether it fired
    // tells whether a later fill closes a position.
    for (const auto& rule : rules_.ocoContractEntries())
        if (rule && rule->Status == kRuleWaiting &&
            (rule->LegState == kLegsPlaced || rule->LegState == kLegsPlacing ||
             rule->LegState == kLegsCutting ||
             (rule->LegState == kLegsFailed && !rule->StopOrderNo.empty())))
            accounts.insert(rule->Account);
    for (const Sent& held : held_)
        if (held.rule) accounts.insert(held.rule->Account);
    for (const auto& rule : rules_.withdrawingOCOEntries())
        if (rule && !rule->Requests.empty()) accounts.insert(rule->Account);
    for (const auto& rule : rules_.ocoContractEntries())
        if (rule && !rule->Requests.empty()) accounts.insert(rule->Account);
    OrderActionHelper* service = orders();
    if (!accounts.empty() && service != nullptr && service->getAgent()) {
        std::wstring text;
        for (const std::wstring& account : accounts)
            text += (text.empty() ? L"" : L"','") + account;
        if (service->getAgent()->queryStopOrders(true, false, text.c_str(), kOCOStopQueryCookie) ==
            0) {
            // Answered in turn: an earlier recovery's answers still to come are not this one's.
            // A leg placed after this ask is not in its answer: only these can be missing.
            std::set<std::pair<std::wstring, std::wstring>> known;
            for (const auto& rule : rules_.ocoContractEntries())
                if (rule && !rule->StopOrderNo.empty())
                    known.insert({rule->Account, rule->StopOrderNo});
            for (const Sent& held : held_)
                if (held.rule && held.leg == Leg::WithdrawStop)
                    known.insert({held.rule->Account, held.number});
            catchUp_ = {true, accounts, catchUp_.waiting ? catchUp_.asked + 1 : 1,
                        std::move(known)};
            return;
        }
    }
    // Without the stop list the stop legs count as standing: only what the books show is done.
    catchUp_ = {};
    stops_.take(std::nullopt, {}, {}, {});
    finishCatchUp();
}

bool OCORuleExecutor::onStopOrders(const StopOrderQueryResult& result) {
    if (result.getCookie() != kOCOStopQueryCookie || !catchUp_.waiting) return false;
    // An earlier recovery's answer: what it lists is older than the recovery now waiting.
    if (--catchUp_.asked > 0) return true;
    catchUp_.waiting = false;
    std::optional<std::vector<StopListed>> list;
    if (ToOptional(result.getSuccess()).value_or(false)) {
        list.emplace();
        const std::uint32_t count = result.count();
        for (std::uint32_t i = 0; i < count; ++i) {
            qmx::ZqSharedPtrT<api::IStopOrderDetail> stop;
            if (result.item(i, std::addressof(stop)) != 0 || !stop) continue;
            const std::wstring number = TextOrEmpty(stop->getOrderNumber());
            if (number.empty()) continue;
            list->push_back({number, TextOrEmpty(stop->getStatus()),
                             TextOrEmpty(stop->getAccount()), TextOrEmpty(stop->getOrderContract()),
                             ToOptional(stop->getSide()), ToOptional(stop->getQuantity()),
                             ToOptional(stop->getOrderPrice()),
                             ToOptional(stop->getTriggerPrice())});
        }
    }
    // The stop legs held now: the rules' and the withdrawals held.
    OCOStops::Legs legs;
    for (const auto& rule : rules_.ocoContractEntries())
        if (rule) legs.insert({rule->Account, rule->StopOrderNo});
    for (const Sent& held : held_)
        if (held.rule && held.leg == Leg::WithdrawStop)
            legs.insert({held.rule->Account, held.number});
    stops_.take(std::move(list), catchUp_.accounts, catchUp_.known, legs);
    finishCatchUp();
    return true;
}

void OCORuleExecutor::finishCatchUp() {
    // The link is back: the rules that waited for it act again, against the books now.
    waitingLink_.clear();
    toldWaiting_.clear();
    Book book = snapshot();
    const OrderRuleStore::OCOContractEntries rules = rules_.ocoContractEntries();
    std::set<std::wstring> taken;
    for (const auto& rule : rules)
        if (rule) taken.insert({rule->RefNo, rule->LimitOrderNo, rule->StopOrderNo});
    OCOCatchUp step(rules_, journal_, stops_, book, taken,
                    [this](const OCOContractEntry& rule, const OCORequest& request) {
                        return mayComeLate(rule, request);
                    });
    // What the requests in flight became, from the books; one without its outcome (the stop
    // list missing) waits for the next recovery.
    bool unsettled = false;
    for (const auto& rule : rules) {
        if (!rule || busy(*rule)) continue;
        act(rule, book, true, step.settle(*rule));
        unsettled = unsettled ||
                    std::any_of(rule->Requests.begin(), rule->Requests.end(),
                                [](const OCORequest& r) { return r.Unknown; }) ||
                    (!stops_.listedKnown && rule->Status == kRuleWaiting &&
                     (rule->LegState == kLegsPlacing || rule->LegState == kLegsCutting));
    }
    // A rule whose request the gateway may still act on waits for a later recovery.
    for (const auto& rule : rules)
        if (rule && std::any_of(rule->Requests.begin(), rule->Requests.end(),
                                [&](const OCORequest& r) { return mayComeLate(*rule, r); }))
            waitingLink_.insert(rule.get());
    // A removed rule's legs whose outcome was not known: withdrawn once found.
    auto& apart = rules_.withdrawingOCOEntries();
    for (const auto& rule : OrderRuleStore::OCOContractEntries(apart)) {
        if (!rule || rule->Requests.empty()) continue;
        act(rule, book, true, step.settle(*rule, true));
        journal_.dropSettled(rule);
        unsettled = unsettled || !rule->Requests.empty();
    }
    holdSavedWithdrawals();
    if (unsettled && !stops_.listedKnown) {
        if (!stopListMissed_)
            tell(
                L"The gateway did not answer for its stop orders: the OCO rules whose legs' "
                L"outcome is not known yet are caught up at the next recovery of the books; "
                L"nothing is sent for them until then.");
        stopListMissed_ = true;
    } else {
        stopListMissed_ = false;
    }
    for (const auto& rule : rules) {
        if (!rule || rule->Status != kRuleWaiting || busy(*rule)) continue;
        // An automatic rule's order on its way, or waiting for the link, is not looked for.
        const auto ofRule = [&rule](const Sent& s) { return s.waiting == rule; };
        const bool heldOrder = std::any_of(held_.begin(), held_.end(), ofRule) ||
                               std::any_of(sent_.begin(), sent_.end(), ofRule);
        if (rule->LegState == kLegsPlacing || rule->LegState == kLegsCutting ||
            (rule->LegState == kLegsPlaced &&
             (rule->LimitOrderNo.empty() || rule->StopOrderNo.empty())))
            act(rule, book, true, step.legs(*rule));
        else if (rule->LegState == kLegsNone && rule->RefNo == kRuleOrderUnanswered && !heldOrder)
            act(rule, book, true, step.order(*rule));
    }
    for (const auto& rule : rules)
        if (rule && !reconcile(rule, book, true)) {
            holdEnded(rule, book);
            bothTradedLate(*rule, book);
        }
    std::vector<const OCOContractEntry*> orders;
    for (const auto& rule : rules) {
        if (!rule || rule->RefNo == kRuleOrderUnanswered) continue;
        const bool seen = std::any_of(orders.begin(), orders.end(), [&](const auto* o) {
            return IsRuleOrder(*o, rule->RefNo, rule->Account, rule->Contract);
        });
        if (!seen) orders.push_back(rule.get());
    }
    for (const OCOContractEntry* order : orders) stepOrder(*order, book, true);
    sendHeld(book, step);
    flush(
        L"Your OCO rules were held against the orders the gateway holds now (what happened "
        L"while the program was closed or its links were down):");
}

void OCORuleExecutor::removeRule(const std::shared_ptr<OCOContractEntry>& rule, bool withdrawLegs) {
    if (!rule) return;
    removed_.push_back(rule);
    // The lots of its order it accounted for stay accounted for by those left for that order.
    for (const auto& other : rules_.ocoContractEntries())
        if (other && other != rule &&
            IsRuleOrder(*other, rule->RefNo, rule->Account, rule->Contract))
            other->OrderFilled = std::max(OrderLotsAccounted(*other), OrderLotsAccounted(*rule));
    // A leg on its way or one whose answer was lost counts as out, also for a rule that could
    // not place its other leg.
    const bool out =
        LegsOut(*rule) ||
        std::any_of(sent_.begin(), sent_.end(),
                    [&rule](const Sent& s) {
                        return s.rule == rule && (s.leg == Leg::Limit || s.leg == Leg::Stop);
                    }) ||
        std::any_of(rule->Requests.begin(), rule->Requests.end(), [](const OCORequest& r) {
            return r.Unknown && (r.Kind == OCORequestKind::Limit || r.Kind == OCORequestKind::Stop);
        });
    // A cut on its way in this run (one left by an earlier run is not: its stop is withdrawn).
    const bool cutting = rule->LegState == kLegsCutting &&
                         std::any_of(sent_.begin(), sent_.end(), [&rule](const Sent& s) {
                             return s.rule == rule && s.leg == Leg::CutStop;
                         });
    const auto withdrawing = [&](Leg leg) {
        return std::any_of(sent_.begin(), sent_.end(),
                           [&](const Sent& s) { return s.rule == rule && s.leg == leg; });
    };
    waitingLink_.erase(rule.get());
    toldWaiting_.erase(rule.get());
    if (!out || (!withdrawLegs && !cutting)) {
        // Its answers are no longer followed, but for its legs' numbers: kept, untied, they are
        // still known as legs (a fill of one closes a position).
        if (out && !withdrawLegs) keptLegs_.insert(rule.get());
        sent_.erase(std::remove_if(sent_.begin(), sent_.end(),
                                   [&rule](const Sent& s) {
                                       return s.rule == rule && s.leg != Leg::Limit &&
                                              s.leg != Leg::Stop;
                                   }),
                    sent_.end());
    }
    if (!out) return;
    if (withdrawLegs) {
        // Legs whose answer is still to come go once it comes; a stop leg being cut is withdrawn
        // by the cut, and none is entered again.
        rule->Status = kRuleEnded;
        // Legs sent whose outcome is not known yet (a run that ended, an answer lost): kept
        // apart with the rule's journal, found in the books at the next catch-up and withdrawn.
        keepUnknownLegs(rule);
        const int open = rule->FilledQuantity -
                         snapshot().filled(rule->LimitOrderNo, rule->Account, rule->Contract);
        const bool stop = !cutting && !withdrawing(Leg::WithdrawStop);
        const bool limit = open > 0 && !withdrawing(Leg::WithdrawLimit);
        // A withdrawal already on its way is kept apart as well: lost with the program, the
        // next start sends it again.
        // A cut on its way withdraws the stop leg: kept apart as well, as its withdrawal.
        journal_.keepApart(*rule, true, open > 0);
        if (stop) withdrawLeg(rule, true, 0);
        if (limit) withdrawLeg(rule, false, open);
        // The order its fired stop leg placed, still working: a leg all the same.
        const auto placed = stops_.order(*rule, snapshot());
        const int pending = placed ? std::max(placed->quantity.value_or(0) - placed->filled, 0) : 0;
        if (placed && oco::IsWorking(placed->status) && pending > 0)
            withdrawNumber(rule, false, placed->number, pending);
    } else {
        std::wstring legs;
        if (cutting) {
            // The cut goes on: the stop for the lots still open stands, untied, and is told.
            untied_.insert(rule.get());
            rule->Status = kRuleEnded;
            legs = L"the stop leg (" + rule->StopOrderNo +
                   L") is being cut to the lots still open; the stop for them";
        } else if (!rule->StopOrderNo.empty()) {
            legs = oco::LegNamed(true, rule->StopOrderNo);
        }
        if (!rule->LimitOrderNo.empty())
            legs += (legs.empty() ? L"" : L" and ") + oco::LegNamed(false, rule->LimitOrderNo);
        if (legs.empty()) legs = L"the legs on their way";
        tell(oco::RuleName(*rule) + legs +
             L" stay on the gateway. They are no longer tied: a fill of one no longer withdraws "
             L"the other.");
    }
    flush();
}

bool OCORuleExecutor::onPrice(const std::wstring& contract, const RuleQuote& quote) {
    // Its order could not go: the rule waits for the link rather than being spent.
    if (!linkUp_) return false;
    bool changed = false;
    for (const auto& rule :
         OrderRuleStore::OCOAutoContractEntries(rules_.ocoAutoContractEntries())) {
        if (!rule || rule->Contract != contract) continue;
        const std::optional<double> compared = QuoteOf(quote, rule->CompareObjectForOCO);
        if (!compared) continue;
        const bool holds = rule->CompareOperationForOCO == 0 ? *compared <= rule->CompareLimitPrice
                           : rule->CompareOperationForOCO == 1
                               ? *compared >= rule->CompareLimitPrice
                               : false;
        if (!holds) continue;
        const std::optional<double> base = QuoteOf(quote, rule->CompareObjectForMarket);
        if (!base) continue;  // no price to send it at yet
        const double price = *base + rule->MarketPriceDiff;
        auto waiting = std::make_shared<OCOContractEntry>();
        waiting->Contract = rule->Contract;
        waiting->Account = rule->Account;
        waiting->Side = rule->Side;
        waiting->Quantity = rule->Quantity;
        waiting->RefNo = kRuleOrderUnanswered;
        waiting->Status = kRuleWaiting;
        waiting->AHFT = rule->AHFT;
        waiting->Price = price;
        waiting->StopPriceDiff = rule->LimitPriceDiff;
        waiting->StopLimitPriceDiff = rule->LimitPriceDiff;
        waiting->StopLossPriceDiff = rule->StopPriceDiff;
        waiting->StopLossLimitPriceDiff = rule->StopPriceDiff + rule->StopLimitPriceDiff;
        // Its order goes only named in the file by the rule waiting on it: with the OCO list
        // full it would go named nowhere, and nothing could follow it.
        if (rules_.ocoListFull()) {
            if (toldHeldBack_.insert(rule.get()).second)
                tell(L"Automatic OCO rule of " + rule->Contract + L" (" + rule->Account +
                     L"): its price condition was met, but the OCO list is full: its order is "
                     L"not sent, as no OCO pair could follow it. Remove ended rules on the "
                     L"F.Keys page; the rule stays.");
            continue;
        }
        // It fires once: gone from its list, there and on the page, and the rule waiting on its
        // order saved, before its order is sent. Not saved, a restart would fire it again.
        rules_.removeOCOAutoContractEntry(rule->id);
        rules_.addOCOContractEntry(waiting);
        if (!storeAutomatic()) {
            rules_.removeOCOContractEntry(waiting->id);
            rules_.addOCOAutoContractEntry(rule);
            if (toldHeldBack_.insert(rule.get()).second)
                tell(L"Automatic OCO rule of " + rule->Contract + L" (" + rule->Account +
                     L"): its price condition was met, but " + kNotJournaled +
                     L"; its order is not sent and the rule stays.");
            continue;
        }
        toldHeldBack_.erase(rule.get());
        if (changed_) changed_(kOrderRulesOCO);
        changed = true;
        const Sent market{{}, {}, Leg::Market, waiting, 0, {}};
        std::wstring refusal;
        if (!sendAutoOrder(market, refusal)) {
            rules_.removeOCOContractEntry(waiting->id);
            store();
            tell(L"Automatic OCO rule of " + rule->Contract + L" (" + rule->Account +
                 L"): its price condition was met but its order could not be sent" +
                 Because(refusal) + L". The rule has fired and is removed; no OCO pair follows.");
        }
    }
    flush();
    return changed;
}

void OCORuleExecutor::followPrices() {
    OrderActionHelper* service = orders();
    if (service == nullptr || !service->getAgent()) return;
    const auto& agent = service->getAgent();
    std::set<std::wstring> wanted;
    for (const auto& rule : rules_.ocoAutoContractEntries())
        if (rule && !rule->Contract.empty()) wanted.insert(rule->Contract);
    for (auto it = followed_.begin(); it != followed_.end();) {
        if (wanted.count(*it) != 0) {
            ++it;
            continue;
        }
        agent->unsubscribeContract(it->c_str(), PriceSubscriber(*it).c_str());
        it = followed_.erase(it);
    }
    for (const auto& code : wanted)
        if (followed_.count(code) == 0 &&
            agent->subscribeContract(code.c_str(), PriceSubscriber(code).c_str(), 0) == 0)
            followed_.insert(code);
}

void OCORuleExecutor::releasePrices() {
    OrderActionHelper* service = orders();
    if (service != nullptr && service->getAgent())
        for (const auto& code : followed_)
            service->getAgent()->unsubscribeContract(code.c_str(), PriceSubscriber(code).c_str());
    followed_.clear();
}

}  // namespace dorvane::vexa::frontend
