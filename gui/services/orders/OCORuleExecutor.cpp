#include "gui/services/orders/OCORuleExecutor.h"

#include <algorithm>
#include <cmath>

#include "gui/common/ApiViews.h"
#include "gui/common/OrderTypeCodes.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/services/orders/OrderActionHelper.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr wchar_t kStatusDone[] = L"DN";
constexpr wchar_t kStatusWithdrawn[] = L"WD";
constexpr wchar_t kStatusRejected[] = L"RJ";
constexpr wchar_t kStatusStopStanding[] = L"SO";
constexpr wchar_t kStatusStopFired[] = L"SP";
constexpr wchar_t kStatusStopWithdrawn[] = L"SW";
// The automatic rule's order is sent as the function keys send theirs.
constexpr wchar_t kAutoOrderClass[] = L"OT";
constexpr int kPriceSourceLast = 0;
// Replies kept for the agent's lists to catch up with: far more than the legs in flight at once.
constexpr std::size_t kRecentReplies = 64;
// The local lists: pending, working, done, awaiting approval.
constexpr std::int32_t kLocalLists[] = {0, 1, 2, 3};

std::wstring PriceText(double value) {
    return FormatOptionalDouble(value, true);
}

std::wstring SideWord(int side) {
    return side == 1 ? L"BUY" : L"SELL";
}

std::wstring RuleName(const OCOContractEntry& rule) {
    return OCORuleName(rule) + L": ";
}

std::wstring LimitLegText(const OCOLegOrders& legs) {
    return L"the limit leg (" + SideWord(legs.side) + L" " + FormatInt(legs.quantity) + L" at " +
           PriceText(legs.limitPrice) + L")";
}

std::wstring StopLegText(const OCOLegOrders& legs, int quantity) {
    return L"the stop leg (" + SideWord(legs.side) + L" " + FormatInt(quantity) + L", trigger " +
           PriceText(legs.stopTrigger) + L", price " + PriceText(legs.stopPrice) + L")";
}

std::wstring LegNamed(bool stop, const std::wstring& number) {
    return std::wstring(stop ? L"the stop leg (" : L"the limit leg (") + number + L")";
}

// What the order service's checks said, after what was refused.
std::wstring Because(const std::wstring& refusal) {
    return refusal.empty() ? std::wstring() : L" (" + refusal + L")";
}

constexpr wchar_t kNotProtecting[] =
    L" This rule is not protecting your position; nothing is sent again.";
constexpr wchar_t kEnded[] = L" This rule has ended.";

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

// Order numbers are whole numbers given in turn: the longer is the later.
bool NumberBefore(const std::wstring& a, const std::wstring& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

OCORuleExecutor::BookRecord RecordOf(const api::IOrderDetail& order) {
    OCORuleExecutor::BookRecord record;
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
    return record;
}

bool IsStopStatus(const std::wstring& status) {
    return status == kStatusStopStanding || status == kStatusStopFired ||
           status == kStatusStopWithdrawn;
}

}  // namespace

// The trader's local orders as the gateway holds them: each a record by its number; a fill is a
// record of its own ("DN", the lots of that fill) whose reference is its order's number.
class OCORuleExecutor::Book {
public:
    void add(const BookRecord& record) {
        if (record.number.empty() || !numbers_.insert(record.number).second) return;
        records_.push_back(record);
    }
    // Lots of order `ref` filled: its fills, or what its own record says when that is more.
    int filled(const std::wstring& ref, const std::wstring& account,
               const std::wstring& contract) const {
        int fills = 0, own = 0;
        for (const BookRecord& r : records_) {
            if (r.ref != ref || r.account != account || r.contract != contract) continue;
            if (r.number == ref)
                own = std::max(own, r.filled);
            else if (r.status == kStatusDone)
                fills += std::max(r.filled, 0);
        }
        return std::max(fills, own);
    }
    // The price of its latest fill.
    std::optional<double> lastFillPrice(const std::wstring& ref, const std::wstring& account,
                                        const std::wstring& contract) const {
        const BookRecord* last = nullptr;
        for (const BookRecord& r : records_)
            if (r.ref == ref && r.number != ref && r.status == kStatusDone &&
                r.account == account && r.contract == contract &&
                (last == nullptr || NumberBefore(last->number, r.number)))
                last = &r;
        return last != nullptr ? last->executed : std::nullopt;
    }
    // The order's own record (not one of its fills).
    const BookRecord* order(const std::wstring& number, const std::wstring& account,
                            const std::wstring& contract) const {
        for (const BookRecord& r : records_)
            if (r.number == number && (r.ref == number || r.ref.empty()) && r.account == account &&
                r.contract == contract)
                return &r;
        return nullptr;
    }

    // The order a stop order placed when it fired, among those not `taken`: the gateway's record
    // of it names no stop, so it is an order of the account and contract given after the stop,
    // with the stop's side, lots and price.
    const BookRecord* firedStopOrder(const std::wstring& stop, const std::wstring& account,
                                     const std::wstring& contract, std::int32_t side,
                                     std::int32_t lots, double price,
                                     const std::set<std::wstring>& taken) const {
        for (const BookRecord& r : records_)
            if ((r.ref == r.number || r.ref.empty()) && !IsStopStatus(r.status) &&
                r.account == account && r.contract == contract && NumberBefore(stop, r.number) &&
                r.side == side && r.quantity == lots && r.price &&
                std::abs(*r.price - price) < 1e-6 && taken.count(r.number) == 0)
                return &r;
        return nullptr;
    }

private:
    std::vector<BookRecord> records_;
    std::set<std::wstring> numbers_;
};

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

OCORuleExecutor::OCORuleExecutor(OrderRuleStore& rules, std::function<void()> save, Changed changed)
    : rules_(rules), save_(std::move(save)), changed_(std::move(changed)) {}

OrderActionHelper* OCORuleExecutor::orders() const {
    return orders_ != nullptr ? orders_ : OrderActionHelper::Instance();
}

void OCORuleExecutor::store() {
    if (save_) save_();
    if (changed_) changed_(kOrderRulesOCO);
    followPrices();
}

void OCORuleExecutor::storeAutomatic() {
    if (save_) save_();
    if (changed_) changed_(kOrderRulesAutoOCO);
    followPrices();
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
    tell(RuleName(rule) + why + kNotProtecting);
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

bool OCORuleExecutor::busy(const OCOContractEntry& rule) const {
    return std::any_of(sent_.begin(), sent_.end(), [&rule](const Sent& s) {
        return s.rule.get() == &rule &&
               (s.leg == Leg::Limit || s.leg == Leg::Stop || s.leg == Leg::CutStop);
    });
}

OCORuleExecutor::StopSeen OCORuleExecutor::stopSeen(const std::wstring& number) const {
    const auto it = stops_.find(number);
    return it != stops_.end() ? it->second : StopSeen::Standing;
}

void OCORuleExecutor::placeForDoneOrder(const std::shared_ptr<OCOContractEntry>& rule,
                                        const api::IOrderDetail& done, OrderActionHelper* service) {
    if (!rule) return;
    const BookRecord fill = RecordOf(done);
    if (fill.executed) rule->Price = *fill.executed;
    // The pair goes for the lots the rule names (the wizard's, at most those filled); every lot
    // of the fill is accounted for, so those left out get no pair of their own.
    if (fill.filled > 0) {
        if (rule->FilledQuantity <= 0 || rule->FilledQuantity > fill.filled)
            rule->FilledQuantity = fill.filled;
        rule->OrderFilled = std::max(rule->OrderFilled, fill.filled);
    }
    remember(fill);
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
    // The trader confirmed the pair (or set the rule up to act by itself): the limit leg asks
    // nothing either, or a refused question would leave the stop leg alone on the gateway.
    KeepRefusals kept;
    int error = 0;
    const int limitResult = service->PlaceQuickOrder(
        rule->Contract, rule->Account, kOrderTypeLimit, legs.side, PriceText(legs.limitPrice),
        false, {}, FormatInt(legs.quantity), rule->AHFT, kOrderClassNormal, false, &error);
    if (limitResult != 0) {
        fail(*rule, LimitLegText(legs) + L" was not sent" + Because(kept.text()) +
                        L"; the stop leg was sent and stays on the gateway on its own.");
        return;
    }
    sent_.push_back({service->LastSentOrder(), rule, Leg::Limit, nullptr, legs.quantity, {}});
}

bool OCORuleExecutor::placeStopLeg(const std::shared_ptr<OCOContractEntry>& rule,
                                   OrderActionHelper& service, int quantity,
                                   std::wstring& refusal) {
    const OCOLegOrders legs = LegOrdersOf(*rule);
    KeepRefusals kept;
    const int result = service.PlaceStopOrderValues(
        legs.side, rule->Account, rule->Contract, legs.stopTrigger, kPriceSourceLast,
        legs.stopCondition, legs.stopPrice, quantity, rule->AHFT);
    refusal = kept.text();
    if (result != 0) return false;
    sent_.push_back({service.LastSentOrder(), rule, Leg::Stop, nullptr, quantity, {}});
    return true;
}

bool OCORuleExecutor::withdrawLeg(const std::shared_ptr<OCOContractEntry>& rule, bool stop,
                                  int quantity) {
    const std::wstring& number = stop ? rule->StopOrderNo : rule->LimitOrderNo;
    // A leg whose answer is still to come is withdrawn once its number is known (onOrderPlaced);
    // one that never reached the gateway has nothing to withdraw.
    if (number.empty()) return true;
    OrderActionHelper* service = orders();
    int result = kOrderNotSent;
    KeepRefusals kept;
    if (service != nullptr) {
        result = stop ? service->WithdrawStopOrderNumber(rule->Contract, rule->Account, number)
                      : service->WithdrawOrderNumber(rule->Contract, rule->Account, number,
                                                     LegOrdersOf(*rule).side, quantity);
        if (result == 0)
            sent_.push_back({service->LastSentOrder(), rule,
                             stop ? Leg::WithdrawStop : Leg::WithdrawLimit, nullptr, 0, number});
    }
    if (result == 0) return true;
    tell(RuleName(*rule) + LegNamed(stop, number) + L" could not be withdrawn" +
         Because(kept.text()) + L"; it is still on the gateway. Withdraw it yourself.");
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
    if (service != nullptr &&
        service->WithdrawStopOrderNumber(rule->Contract, rule->Account, number) == 0) {
        sent_.push_back({service->LastSentOrder(), rule, Leg::CutStop, nullptr, lots, number});
        if (catchUp)
            tell(RuleName(*rule) + filled + L"; the stop leg (" + number + L") is cut to the " +
                 FormatInt(lots) + L" lots still open (withdrawn and entered again).");
        return;
    }
    uncut_.insert(number);
    tell(RuleName(*rule) + filled + L"; the stop leg (" + number +
         L") could not be withdrawn to cut it to the " + FormatInt(lots) + L" lots still open" +
         Because(kept.text()) + L". It still stands for " + FormatInt(StopLegQuantity(*rule)) +
         L" lots: cut it yourself on the Stop Limit page.");
}

bool OCORuleExecutor::onOrderUpdate(const api::IOrderDetail& order) {
    const BookRecord record = RecordOf(order);
    remember(record);
    if (IsStopStatus(record.status) && !record.number.empty())
        stops_[record.number] = record.status == kStatusStopFired       ? StopSeen::Fired
                                : record.status == kStatusStopWithdrawn ? StopSeen::Gone
                                                                        : StopSeen::Standing;
    const bool changed = follow(record);
    flush();
    return changed;
}

bool OCORuleExecutor::follow(const BookRecord& r) {
    const OCOContractEntry* order = nullptr;
    std::vector<std::shared_ptr<OCOContractEntry>> legs;
    for (const auto& rule : OrderRuleStore::OCOContractEntries(rules_.ocoContractEntries())) {
        if (!rule || rule->Account != r.account || rule->Contract != r.contract) continue;
        if (r.status == kStatusDone && order == nullptr &&
            IsRuleOrder(*rule, r.ref, r.account, r.contract))
            order = rule.get();
        const bool limitLeg = !rule->LimitOrderNo.empty() &&
                              (r.status == kStatusDone ? r.ref : r.number) == rule->LimitOrderNo;
        const bool stopLeg = IsStopStatus(r.status) && r.number == rule->StopOrderNo;
        if (limitLeg || stopLeg) legs.push_back(rule);
    }
    if (order == nullptr && legs.empty()) return false;
    const Book book = snapshot();
    bool changed = false;
    for (const auto& rule : legs) changed = reconcile(rule, book, false) || changed;
    if (order != nullptr) changed = reconcileOrder(*order, book, false) || changed;
    return changed;
}

bool OCORuleExecutor::reconcileOrder(const OCOContractEntry& any, const Book& book, bool catchUp) {
    const std::wstring ref = any.RefNo, account = any.Account, contract = any.Contract;
    std::vector<std::shared_ptr<OCOContractEntry>> ofOrder;
    for (const auto& rule : rules_.ocoContractEntries())
        if (rule && IsRuleOrder(*rule, ref, account, contract)) ofOrder.push_back(rule);
    if (ofOrder.empty()) return false;
    const int filled = book.filled(ref, account, contract);
    const std::optional<double> price = book.lastFillPrice(ref, account, contract);
    int accounted = 0;
    std::shared_ptr<OCOContractEntry> waiting, latest;
    for (const auto& rule : ofOrder) {
        if (rule->LegState == kLegsNone) {
            if (rule->Status == kRuleWaiting && !waiting) waiting = rule;
            continue;
        }
        accounted = std::max(accounted, OrderLotsAccounted(*rule));
        latest = rule;
    }
    if (!latest) {
        // No pair went out yet: the waiting rule places it once the order has fills.
        if (!waiting) return false;
        if (filled <= 0) {
            const BookRecord* own = book.order(ref, account, contract);
            if (own == nullptr ||
                (own->status != kStatusWithdrawn && own->status != kStatusRejected))
                return false;
            end(*waiting);
            if (catchUp)
                tell(RuleName(*waiting) + L"its order was " +
                     (own->status == kStatusWithdrawn ? L"withdrawn" : L"rejected") +
                     L" without a fill; nothing was placed." + kEnded);
            return true;
        }
        if (price) waiting->Price = *price;
        waiting->FilledQuantity = filled;
        waiting->OrderFilled = filled;
        placePair(waiting, orders());
        if (catchUp && waiting->LegState == kLegsPlacing) {
            const OCOLegOrders legs = LegOrdersOf(*waiting);
            tell(RuleName(*waiting) + L"its order was filled (" + FormatInt(filled) + L" lots at " +
                 PriceText(waiting->Price) + L"); its pair was sent: " +
                 StopLegText(legs, legs.quantity) + L" and " + LimitLegText(legs) + L".");
        }
        return true;
    }
    if (filled <= accounted) return false;
    // Lots filled after its pair went out: a pair of their own, with the rule's differences.
    const int added = filled - accounted;
    auto more = std::make_shared<OCOContractEntry>(*latest);
    more->id = NextOCOContractEntryId();
    more->Status = kRuleWaiting;
    more->LegState = kLegsNone;
    more->LimitOrderNo.clear();
    more->StopOrderNo.clear();
    more->StopQuantity = 0;
    more->FilledQuantity = added;
    more->OrderFilled = filled;
    if (price) more->Price = *price;
    const std::wstring lots = FormatInt(added) + L" more lots of the order were filled" +
                              (price ? L" at " + PriceText(*price) : std::wstring()) +
                              L" after its pair went out";
    if (rules_.ocoListFull()) {
        // Accounted for all the same: told once, not at every later reply.
        latest->OrderFilled = filled;
        store();
        tell(RuleName(*latest) + lots +
             L"; no pair protects them, as the OCO list is full (remove ended rules on the "
             L"F.Keys page).");
        return true;
    }
    rules_.addOCOContractEntry(more);
    placePair(more, orders());
    if (catchUp && more->LegState == kLegsPlacing)
        tell(RuleName(*more) + lots + L"; a pair was sent for them.");
    return true;
}

bool OCORuleExecutor::reconcile(const std::shared_ptr<OCOContractEntry>& rule, const Book& book,
                                bool catchUp) {
    // Only a placed pair is followed: one on its way is held again when its answers come, one
    // that could not be placed protects nothing.
    if (rule->Status != kRuleWaiting || rule->LegState != kLegsPlaced || busy(*rule)) return false;
    const int lots = rule->FilledQuantity;
    const int limitFilled = book.filled(rule->LimitOrderNo, rule->Account, rule->Contract);
    const BookRecord* limit = book.order(rule->LimitOrderNo, rule->Account, rule->Contract);
    const bool limitClosed =
        limit != nullptr && (limit->status == kStatusWithdrawn || limit->status == kStatusRejected);
    const StopSeen stop = stopSeen(rule->StopOrderNo);
    const int open = std::max(lots - limitFilled, 0);
    const std::wstring limitLeg = LegNamed(false, rule->LimitOrderNo);
    const std::wstring stopLeg = LegNamed(true, rule->StopOrderNo);

    if (stop == StopSeen::Fired) {
        end(*rule);
        if (open == 0) {
            tell(RuleName(*rule) + stopLeg + L" was triggered and " + limitLeg +
                 L" was filled: both legs traded. Check your position." + kEnded);
        } else if (limitClosed) {
            if (catchUp)
                tell(RuleName(*rule) + stopLeg + L" was triggered; " + limitLeg +
                     L" was no longer working." + kEnded);
        } else if (withdrawLeg(rule, false, open) && catchUp) {
            tell(RuleName(*rule) + stopLeg + L" was triggered; " + limitLeg + L" was withdrawn." +
                 kEnded);
        }
        return true;
    }
    if (open == 0) {
        end(*rule);
        if (stop == StopSeen::Gone) {
            if (catchUp)
                tell(RuleName(*rule) + limitLeg + L" was filled; " + stopLeg +
                     L" was no longer on the gateway." + kEnded);
        } else if (withdrawLeg(rule, true, 0) && catchUp) {
            tell(RuleName(*rule) + limitLeg + L" was filled; " + stopLeg + L" was withdrawn." +
                 kEnded);
        }
        return true;
    }
    if (stop == StopSeen::Gone) {
        end(*rule);
        tell(RuleName(*rule) + stopLeg + L" was withdrawn" +
             (catchUp ? L" (it is no longer on the gateway)" : L"") + L". " +
             (limitClosed
                  ? L"The limit leg (" + rule->LimitOrderNo + L") is no longer working."
                  : L"The limit leg (" + rule->LimitOrderNo + L") stays working on its own.") +
             kEnded);
        return true;
    }
    // A stop for more lots than are still open would sell what the trader no longer holds: cut
    // first; the rule is held again once the stop for the rest stands.
    if (limitFilled > 0 && StopLegQuantity(*rule) > open && uncut_.count(rule->StopOrderNo) == 0) {
        cutStop(rule, open, limitFilled, catchUp);
        return true;
    }
    if (!limitClosed) return false;
    end(*rule);
    tell(RuleName(*rule) + limitLeg + L" was " +
         (limit->status == kStatusWithdrawn ? L"withdrawn" : L"rejected") + L". The stop leg (" +
         rule->StopOrderNo + L") stays on the gateway on its own." + kEnded);
    return true;
}

bool OCORuleExecutor::onOrderPlaced(const OrderPlacedResult& result) {
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    if (result.getOrder(std::addressof(order)) != 0 || !order) return false;
    const auto it = std::find_if(sent_.begin(), sent_.end(),
                                 [&order](const Sent& s) { return s.order.Get() == order.Get(); });
    if (it == sent_.end()) return false;
    const Sent sent = *it;
    sent_.erase(it);
    const std::shared_ptr<OCOContractEntry>& rule = sent.rule;
    const bool success = ToOptional(result.getSuccess()).value_or(false);
    const std::int32_t code = ToOptional(result.getCode()).value_or(0);
    // Local orders and stop orders are answered with their number.
    const std::wstring number = success && code > 0 ? std::to_wstring(code) : std::wstring();
    bool changed = false;

    switch (sent.leg) {
        case Leg::Market: {
            const auto& waiting = sent.waiting;
            if (!waiting) break;
            if (number.empty()) {
                tell(L"Automatic OCO rule of " + waiting->Contract + L" (" + waiting->Account +
                     L"): its price condition was met but the gateway refused its order. The "
                     L"rule has fired and is removed; no OCO pair follows.");
                break;
            }
            waiting->RefNo = number;
            if (rules_.ocoListFull()) {
                tell(L"Automatic OCO rule of " + waiting->Contract + L" (" + waiting->Account +
                     L"): its order " + number +
                     L" was sent, but the OCO list is full: no OCO pair follows its fill.");
                break;
            }
            rules_.addOCOContractEntry(waiting);
            store();
            // Its fill may have come before this answer.
            reconcileOrder(*waiting, snapshot(), false);
            changed = true;
            break;
        }
        case Leg::WithdrawLimit:
        case Leg::WithdrawStop:
            if (!success && rule)
                tell(RuleName(*rule) + LegNamed(sent.leg == Leg::WithdrawStop, sent.number) +
                     L" could not be withdrawn; it is still on the gateway. Withdraw it "
                     L"yourself.");
            break;
        case Leg::CutStop: {
            if (!rule) break;
            const std::wstring lots = FormatInt(sent.quantity) + L" lots still open";
            if (!success) {
                uncut_.insert(sent.number);
                tell(RuleName(*rule) + L"the stop leg (" + sent.number +
                     L") could not be withdrawn to cut it to the " + lots +
                     L" (it may have been triggered or withdrawn). Check it on the Stop Limit "
                     L"page.");
                changed = reconcile(rule, snapshot(), false);
                break;
            }
            stops_[sent.number] = StopSeen::Gone;
            // Until the stop for the rest is answered the rule names no stop leg.
            rule->StopOrderNo.clear();
            store();
            std::wstring refusal;
            OrderActionHelper* service = orders();
            if (service == nullptr || !placeStopLeg(rule, *service, sent.quantity, refusal)) {
                fail(*rule, L"the stop leg (" + sent.number +
                                L") was withdrawn to cut it, but could not be entered again for "
                                L"the " +
                                lots + Because(refusal) + L": those lots have no stop.");
            }
            changed = true;
            break;
        }
        case Leg::Limit:
        case Leg::Stop: {
            if (!rule) break;
            const bool stop = sent.leg == Leg::Stop;
            const OCOLegOrders legs = LegOrdersOf(*rule);
            changed = true;
            if (number.empty()) {
                // The other leg sent (answered or not) stays on the gateway on its own.
                const Leg other = stop ? Leg::Limit : Leg::Stop;
                const bool otherSent = !(stop ? rule->LimitOrderNo : rule->StopOrderNo).empty() ||
                                       std::any_of(sent_.begin(), sent_.end(), [&](const Sent& s) {
                                           return s.leg == other && s.rule == rule;
                                       });
                fail(*rule,
                     (stop ? StopLegText(legs, sent.quantity) : LimitLegText(legs)) +
                         L" was refused by the gateway" +
                         (otherSent ? L"; the other leg stays on the gateway on its own." : L"."));
                break;
            }
            if (stop) {
                rule->StopOrderNo = number;
                rule->StopQuantity = sent.quantity;
            } else {
                rule->LimitOrderNo = number;
            }
            if (rule->LegState == kLegsPlacing && !rule->StopOrderNo.empty() &&
                !rule->LimitOrderNo.empty())
                rule->LegState = kLegsPlaced;
            store();
            // The pair ended before this leg's number came (the trader removed the rule and
            // withdrew its legs): this one goes too.
            if (rule->Status == kRuleEnded)
                withdrawLeg(rule, stop,
                            stop ? 0
                                 : legs.quantity -
                                       snapshot().filled(number, rule->Account, rule->Contract));
            else
                reconcile(rule, snapshot(), false);
            break;
        }
    }
    flush();
    return changed;
}

void OCORuleExecutor::onOrdersRecovered(bool answered) {
    if (!answered) return;
    // The books are the gateway's again: replies heard before are in them or superseded.
    recent_.clear();
    std::set<std::wstring> accounts;
    for (const auto& rule : rules_.ocoContractEntries())
        if (rule && rule->Status == kRuleWaiting && rule->LegState == kLegsPlaced &&
            !rule->StopOrderNo.empty())
            accounts.insert(rule->Account);
    OrderActionHelper* service = orders();
    if (!accounts.empty() && service != nullptr && service->getAgent()) {
        std::wstring text;
        for (const std::wstring& account : accounts)
            text += (text.empty() ? L"" : L"','") + account;
        if (service->getAgent()->queryStopOrders(true, false, text.c_str(), kOCOStopQueryCookie) ==
            0) {
            catchUp_ = {true, accounts};
            return;
        }
    }
    // Without the stop list the stop legs count as standing: only what the books show is done.
    catchUp_ = {};
    finishCatchUp();
}

bool OCORuleExecutor::onStopOrders(const StopOrderQueryResult& result) {
    if (result.getCookie() != kOCOStopQueryCookie || !catchUp_.waiting) return false;
    catchUp_.waiting = false;
    if (ToOptional(result.getSuccess()).value_or(false)) {
        std::set<std::wstring> listed;
        const std::uint32_t count = result.count();
        for (std::uint32_t i = 0; i < count; ++i) {
            qmx::ZqSharedPtrT<api::IStopOrderDetail> stop;
            if (result.item(i, std::addressof(stop)) != 0 || !stop) continue;
            const std::wstring number = TextOrEmpty(stop->getOrderNumber());
            const std::wstring status = TextOrEmpty(stop->getStatus());
            if (number.empty()) continue;
            listed.insert(number);
            stops_[number] = status == kStatusStopFired       ? StopSeen::Fired
                             : status == kStatusStopWithdrawn ? StopSeen::Gone
                                                              : StopSeen::Standing;
        }
        // A stop leg of an account asked for that the gateway no longer lists fired when the
        // order it places is in the books, else it was withdrawn. No order counts twice, nor is
        // one a rule's own order or limit leg.
        const Book book = snapshot();
        const OrderRuleStore::OCOContractEntries rules = rules_.ocoContractEntries();
        std::set<std::wstring> taken;
        for (const auto& rule : rules)
            if (rule) taken.insert({rule->RefNo, rule->LimitOrderNo});
        for (const auto& rule : rules) {
            if (!rule || catchUp_.accounts.count(rule->Account) == 0 || rule->StopOrderNo.empty() ||
                listed.count(rule->StopOrderNo) != 0)
                continue;
            const OCOLegOrders legs = LegOrdersOf(*rule);
            const BookRecord* fired =
                book.firedStopOrder(rule->StopOrderNo, rule->Account, rule->Contract,
                                    static_cast<std::int32_t>(legs.side), StopLegQuantity(*rule),
                                    legs.stopPrice, taken);
            if (fired != nullptr) taken.insert(fired->number);
            stops_[rule->StopOrderNo] = fired != nullptr ? StopSeen::Fired : StopSeen::Gone;
        }
    }
    finishCatchUp();
    return true;
}

void OCORuleExecutor::finishCatchUp() {
    const Book book = snapshot();
    const OrderRuleStore::OCOContractEntries rules = rules_.ocoContractEntries();
    for (const auto& rule : rules)
        if (rule) reconcile(rule, book, true);
    std::vector<const OCOContractEntry*> orders;
    for (const auto& rule : rules) {
        if (!rule) continue;
        const bool seen = std::any_of(orders.begin(), orders.end(), [&](const auto* o) {
            return IsRuleOrder(*o, rule->RefNo, rule->Account, rule->Contract);
        });
        if (!seen) orders.push_back(rule.get());
    }
    for (const OCOContractEntry* order : orders) reconcileOrder(*order, book, true);
    flush(
        L"Your OCO rules were held against the orders the gateway holds now (what happened "
        L"while the program was closed or its links were down):");
}

void OCORuleExecutor::removeRule(const std::shared_ptr<OCOContractEntry>& rule, bool withdrawLegs) {
    if (!rule) return;
    // The lots of its order it accounted for stay accounted for by those left for that order.
    for (const auto& other : rules_.ocoContractEntries())
        if (other && other != rule &&
            IsRuleOrder(*other, rule->RefNo, rule->Account, rule->Contract))
            other->OrderFilled = std::max(OrderLotsAccounted(*other), OrderLotsAccounted(*rule));
    const bool out = LegsOut(*rule);
    if (!out || !withdrawLegs) {
        // Its answers are no longer followed.
        sent_.erase(std::remove_if(sent_.begin(), sent_.end(),
                                   [&rule](const Sent& s) { return s.rule == rule; }),
                    sent_.end());
    }
    if (!out) return;
    if (withdrawLegs) {
        // Legs whose answer is still to come go once it comes.
        rule->Status = kRuleEnded;
        const int open = rule->FilledQuantity -
                         snapshot().filled(rule->LimitOrderNo, rule->Account, rule->Contract);
        withdrawLeg(rule, true, 0);
        if (open > 0) withdrawLeg(rule, false, open);
    } else {
        std::wstring legs;
        if (!rule->StopOrderNo.empty()) legs = LegNamed(true, rule->StopOrderNo);
        if (!rule->LimitOrderNo.empty())
            legs += (legs.empty() ? L"" : L" and ") + LegNamed(false, rule->LimitOrderNo);
        if (legs.empty()) legs = L"the legs on their way";
        tell(RuleName(*rule) + legs +
             L" stay on the gateway. They are no longer tied: a fill of one no longer withdraws "
             L"the other.");
    }
    flush();
}

bool OCORuleExecutor::onPrice(const std::wstring& contract, const RuleQuote& quote) {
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
        // It fires once: gone from its list, there and on the page, before its order is sent.
        rules_.removeOCOAutoContractEntry(rule->id);
        storeAutomatic();
        changed = true;
        const double price = *base + rule->MarketPriceDiff;
        auto waiting = std::make_shared<OCOContractEntry>();
        waiting->Contract = rule->Contract;
        waiting->Account = rule->Account;
        waiting->Side = rule->Side;
        waiting->Quantity = rule->Quantity;
        waiting->Status = kRuleWaiting;
        waiting->AHFT = rule->AHFT;
        waiting->Price = price;
        waiting->StopPriceDiff = rule->LimitPriceDiff;
        waiting->StopLimitPriceDiff = rule->LimitPriceDiff;
        waiting->StopLossPriceDiff = rule->StopPriceDiff;
        waiting->StopLossLimitPriceDiff = rule->StopPriceDiff + rule->StopLimitPriceDiff;
        OrderActionHelper* service = orders();
        KeepRefusals kept;
        int error = 0;
        const int sentResult = service == nullptr
                                   ? kOrderNotSent
                                   : service->PlaceQuickOrder(
                                         rule->Contract, rule->Account, kOrderTypeLimit, rule->Side,
                                         PriceText(price), false, {}, FormatInt(rule->Quantity),
                                         rule->AHFT, kAutoOrderClass, false, &error);
        if (sentResult != 0) {
            tell(L"Automatic OCO rule of " + rule->Contract + L" (" + rule->Account +
                 L"): its price condition was met but its order could not be sent" +
                 Because(kept.text()) +
                 L". The rule has fired and is removed; no OCO pair follows.");
            continue;
        }
        sent_.push_back({service->LastSentOrder(), {}, Leg::Market, waiting, 0, {}});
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
