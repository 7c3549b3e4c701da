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
constexpr wchar_t kStatusStopFired[] = L"SP";
constexpr wchar_t kStatusStopWithdrawn[] = L"SW";
// The automatic rule's order is sent as the function keys send theirs.
constexpr wchar_t kAutoOrderClass[] = L"OT";
constexpr int kPriceSourceLast = 0;
// Replies kept for an answer still to come: far more than the legs in flight at once.
constexpr std::size_t kRecentReplies = 64;

std::wstring PriceText(double value) {
    return FormatOptionalDouble(value, true);
}

std::wstring SideWord(int side) {
    return side == 1 ? L"BUY" : L"SELL";
}

std::wstring RuleName(const OCOContractEntry& rule) {
    return L"OCO of order " + rule.RefNo + L" (" + rule.Contract + L", " + rule.Account + L"): ";
}

std::wstring LimitLegText(const OCOContractEntry& rule, const OCOLegOrders& legs) {
    return L"the limit leg (" + SideWord(legs.side) + L" " + FormatInt(legs.quantity) + L" at " +
           PriceText(legs.limitPrice) + L")";
}

std::wstring StopLegText(const OCOContractEntry& rule, const OCOLegOrders& legs) {
    return L"the stop leg (" + SideWord(legs.side) + L" " + FormatInt(legs.quantity) +
           L", trigger " + PriceText(legs.stopTrigger) + L", price " + PriceText(legs.stopPrice) +
           L")";
}

constexpr wchar_t kNotProtecting[] =
    L" This rule is not protecting your position; nothing is sent again.";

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

}  // namespace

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

OCORuleExecutor::OCORuleExecutor(OrderRuleStore& rules, std::function<void()> save,
                                 std::function<void()> changed)
    : rules_(rules), save_(std::move(save)), changed_(std::move(changed)) {}

OrderActionHelper* OCORuleExecutor::orders() const {
    return orders_ != nullptr ? orders_ : OrderActionHelper::Instance();
}

void OCORuleExecutor::store() {
    if (save_) save_();
    if (changed_) changed_();
    followPrices();
}

void OCORuleExecutor::fail(OCOContractEntry& rule, const std::wstring& why) {
    rule.LegState = kLegsFailed;
    store();
    ShowInfoDialog(RuleName(rule) + why + kNotProtecting);
}

void OCORuleExecutor::end(OCOContractEntry& rule) {
    rule.Status = kRuleEnded;
    store();
}

std::shared_ptr<OCOContractEntry> OCORuleExecutor::ruleWithLeg(const std::wstring& number,
                                                               bool stopLeg) const {
    if (number.empty()) return nullptr;
    for (const auto& rule : rules_.ocoContractEntries()) {
        if (rule && rule->Status == kRuleWaiting &&
            (stopLeg ? rule->StopOrderNo : rule->LimitOrderNo) == number)
            return rule;
    }
    return nullptr;
}

void OCORuleExecutor::placeForDoneOrder(const std::shared_ptr<OCOContractEntry>& rule,
                                        const api::IOrderDetail& done, OrderActionHelper* service) {
    if (!rule) return;
    Update update;
    update.executed = ToOptional(done.getNumber2());
    update.filled = ToOptional(done.getInteger4());
    placeForDone(rule, update, service);
}

void OCORuleExecutor::placeForDone(const std::shared_ptr<OCOContractEntry>& rule,
                                   const Update& done, OrderActionHelper* service) {
    if (done.executed) rule->Price = *done.executed;
    if (done.filled) rule->FilledQuantity = *done.filled;
    placePair(rule, service != nullptr ? service : orders());
}

void OCORuleExecutor::placePair(const std::shared_ptr<OCOContractEntry>& rule,
                                OrderActionHelper* service) {
    if (rule->Status != kRuleWaiting || rule->LegState != kLegsNone) return;
    // Marked before anything is sent: a repeated fill reply while the confirmation is open must not
    // place a second pair.
    rule->LegState = kLegsPlacing;
    rule->LimitOrderNo.clear();
    rule->StopOrderNo.clear();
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
    const int stopResult = service->PlaceStopOrderValues(
        legs.side, rule->Account, rule->Contract, legs.stopTrigger, kPriceSourceLast,
        legs.stopCondition, legs.stopPrice, legs.quantity, rule->AHFT);
    if (stopResult != 0) {
        fail(*rule, StopLegText(*rule, legs) + L" could not be sent; no leg was placed.");
        return;
    }
    sent_.push_back({service->LastSentOrder(), rule, Leg::Stop, nullptr});
    int error = 0;
    const int limitResult = service->PlaceQuickOrder(
        rule->Contract, rule->Account, kOrderTypeLimit, legs.side, PriceText(legs.limitPrice),
        false, {}, FormatInt(legs.quantity), rule->AHFT, kOrderClassNormal, true, &error);
    if (limitResult != 0) {
        fail(*rule, LimitLegText(*rule, legs) +
                        L" was not sent; the stop leg was sent "
                        L"and stays on the gateway on its own.");
        return;
    }
    sent_.push_back({service->LastSentOrder(), rule, Leg::Limit, nullptr});
}

void OCORuleExecutor::withdrawOtherLeg(const std::shared_ptr<OCOContractEntry>& rule, Leg leg) {
    OrderActionHelper* service = orders();
    const OCOLegOrders legs = LegOrdersOf(*rule);
    int result = kOrderNotSent;
    const bool stop = leg == Leg::WithdrawStop;
    const std::wstring& number = stop ? rule->StopOrderNo : rule->LimitOrderNo;
    // A leg whose answer is still to come is withdrawn once its number is known (onOrderPlaced);
    // one that never reached the gateway has nothing to withdraw.
    if (number.empty()) return;
    if (service != nullptr) {
        result = stop ? service->WithdrawStopOrderNumber(rule->Contract, rule->Account, number)
                      : service->WithdrawOrderNumber(rule->Contract, rule->Account, number,
                                                     legs.side, legs.quantity);
        if (result == 0) sent_.push_back({service->LastSentOrder(), rule, leg, nullptr});
    }
    if (result != 0)
        ShowInfoDialog(RuleName(*rule) + (stop ? L"the stop leg (" : L"the limit leg (") + number +
                       L") could not be withdrawn; it is still on the gateway. Withdraw it "
                       L"yourself.");
}

bool OCORuleExecutor::onOrderUpdate(const api::IOrderDetail& order) {
    Update update;
    update.status = TextOrEmpty(order.getStatus());
    update.number = TextOrEmpty(order.getOrderNumber());
    update.ref = TextOrEmpty(order.getReferenceNumber());
    update.executed = ToOptional(order.getNumber2());
    update.filled = ToOptional(order.getInteger4());
    if (recent_.size() == kRecentReplies) recent_.erase(recent_.begin());
    recent_.push_back(update);
    return apply(update);
}

void OCORuleExecutor::replay() {
    const std::vector<Update> updates = recent_;
    for (const Update& update : updates) apply(update);
}

bool OCORuleExecutor::apply(const Update& update) {
    const std::wstring& status = update.status;
    const std::wstring& number = update.number;
    const std::wstring& ref = update.ref;
    if (status == kStatusDone && !ref.empty()) {
        // The order a rule waits on is done: its pair goes out around the done price.
        for (const auto& rule : OrderRuleStore::OCOContractEntries(rules_.ocoContractEntries())) {
            if (!rule || rule->RefNo != ref || rule->Status != kRuleWaiting ||
                rule->LegState != kLegsNone)
                continue;
            placeForDone(rule, update);
            return true;
        }
        // A fill of a limit leg (any part of it) ends the pair: the stop leg goes whole.
        if (const auto rule = ruleWithLeg(ref, false)) {
            end(*rule);
            withdrawOtherLeg(rule, Leg::WithdrawStop);
            return true;
        }
    }
    if (status == kStatusStopFired) {
        if (const auto rule = ruleWithLeg(number, true)) {
            end(*rule);
            withdrawOtherLeg(rule, Leg::WithdrawLimit);
            return true;
        }
    }
    if (status == kStatusStopWithdrawn) {
        if (const auto rule = ruleWithLeg(number, true)) {
            end(*rule);
            ShowInfoDialog(RuleName(*rule) + L"the stop leg (" + number +
                           L") was withdrawn. The limit leg (" + rule->LimitOrderNo +
                           L") stays working on its own; this rule has ended.");
            return true;
        }
    }
    if ((status == kStatusWithdrawn || status == kStatusRejected) && number == ref) {
        if (const auto rule = ruleWithLeg(number, false)) {
            end(*rule);
            ShowInfoDialog(RuleName(*rule) + L"the limit leg (" + number + L") was " +
                           (status == kStatusWithdrawn ? L"withdrawn" : L"rejected") +
                           L". The stop leg (" + rule->StopOrderNo +
                           L") stays on the gateway on its own; this rule has ended.");
            return true;
        }
    }
    return false;
}

bool OCORuleExecutor::onOrderPlaced(const OrderPlacedResult& result) {
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    if (result.getOrder(std::addressof(order)) != 0 || !order) return false;
    const auto it = std::find_if(sent_.begin(), sent_.end(),
                                 [&order](const Sent& s) { return s.order.Get() == order.Get(); });
    if (it == sent_.end()) return false;
    const Sent sent = *it;
    sent_.erase(it);
    const std::shared_ptr<OCOContractEntry> rule = sent.rule.lock();
    const bool success = ToOptional(result.getSuccess()).value_or(false);
    const std::int32_t code = ToOptional(result.getCode()).value_or(0);
    // Local orders and stop orders are answered with their number.
    const std::wstring number = success && code > 0 ? std::to_wstring(code) : std::wstring();

    switch (sent.leg) {
        case Leg::Market: {
            const auto& waiting = sent.waiting;
            if (!waiting) return false;
            if (number.empty()) {
                ShowInfoDialog(L"Automatic OCO rule of " + waiting->Contract + L" (" +
                               waiting->Account +
                               L"): its price condition was met but the gateway refused its "
                               L"order. The rule has fired and is removed; no OCO pair follows.");
                return false;
            }
            waiting->RefNo = number;
            if (rules_.addOCOContractEntry(waiting)) store();
            replay();
            return true;
        }
        case Leg::WithdrawLimit:
        case Leg::WithdrawStop:
            if (!success && rule)
                ShowInfoDialog(RuleName(*rule) +
                               (sent.leg == Leg::WithdrawStop
                                    ? L"the stop leg (" + rule->StopOrderNo
                                    : L"the limit leg (" + rule->LimitOrderNo) +
                               L") could not be withdrawn; it is still on the gateway. Withdraw "
                               L"it yourself.");
            return false;
        case Leg::Limit:
        case Leg::Stop:
            break;
    }
    if (!rule) return false;
    const bool stop = sent.leg == Leg::Stop;
    const OCOLegOrders legs = LegOrdersOf(*rule);
    if (number.empty()) {
        // The other leg sent (answered or not) stays on the gateway on its own.
        const Leg other = stop ? Leg::Limit : Leg::Stop;
        const bool otherSent = !(stop ? rule->LimitOrderNo : rule->StopOrderNo).empty() ||
                               std::any_of(sent_.begin(), sent_.end(), [&](const Sent& s) {
                                   return s.leg == other && s.rule.lock() == rule;
                               });
        fail(*rule, (stop ? StopLegText(*rule, legs) : LimitLegText(*rule, legs)) +
                        L" was refused by the gateway" +
                        (otherSent ? L"; the other leg stays on the gateway on its own." : L"."));
        return true;
    }
    (stop ? rule->StopOrderNo : rule->LimitOrderNo) = number;
    if (rule->LegState == kLegsPlacing && !rule->StopOrderNo.empty() && !rule->LimitOrderNo.empty())
        rule->LegState = kLegsPlaced;
    store();
    // The other leg already ended the pair: this one goes too.
    if (rule->Status == kRuleEnded)
        withdrawOtherLeg(rule, stop ? Leg::WithdrawStop : Leg::WithdrawLimit);
    else
        replay();
    return true;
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
        // It fires once: gone from the list before its order is sent.
        rules_.removeOCOAutoContractEntry(rule->id);
        store();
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
        int error = 0;
        const int sentResult = service == nullptr
                                   ? kOrderNotSent
                                   : service->PlaceQuickOrder(
                                         rule->Contract, rule->Account, kOrderTypeLimit, rule->Side,
                                         PriceText(price), false, {}, FormatInt(rule->Quantity),
                                         rule->AHFT, kAutoOrderClass, false, &error);
        if (sentResult != 0) {
            ShowInfoDialog(L"Automatic OCO rule of " + rule->Contract + L" (" + rule->Account +
                           L"): its price condition was met but its order could not be sent. "
                           L"The rule has fired and is removed; no OCO pair follows.");
            continue;
        }
        sent_.push_back({service->LastSentOrder(), {}, Leg::Market, waiting});
    }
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
