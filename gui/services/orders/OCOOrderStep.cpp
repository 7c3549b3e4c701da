/*
 * Matches the pairs of OCO legs sent for an order to the lots the books show filled for it.
 * OCOOrderStep works forward: the first call of next() reads the books through begin(), and
 * further calls hand out one later fill at a time, normally as a new rule copied from the latest.
 * The functions in oco work backward: BothTradedLate marks an ended rule whose two legs traded too
 * much, then has ReleaseClosedLots cut or withdraw what later pairs still work for. Rules change
 * and the journal is stored along the way, while sending and telling are returned as actions to be
 * taken in order.
 */
#include "gui/services/orders/OCOOrderStep.h"

#include <algorithm>

#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {
namespace {

OCOAction For(const std::shared_ptr<OCOContractEntry>& rule, OCOAction action) {
    action.rule = rule;
    return action;
}

}  // namespace

// `any` can be whichever rule of the order is at hand: only its order number, account and contract
// are read. `catchUp` decides what is told about a first pair or an order that died without a
// fill, not what is placed.
OCOOrderStep::OCOOrderStep(OrderRuleStore& rules, OCORuleJournal& journal, const OCOStops& stops,
                           const OCOBook& book, const OCOContractEntry& any, bool catchUp)
    : rules_(rules),
      journal_(journal),
      stops_(stops),
      book_(book),
      ref_(any.RefNo),
      account_(any.Account),
      contract_(any.Contract),
      catchUp_(catchUp) {}

// Splits the order's rules into those whose legs went out and the first waiting one without legs.
// With no legs out yet, it places or ends the waiting rule itself; otherwise it fills in fills_,
// unprotected_, accounted_ and latest_ and lets next() build the pairs.
std::vector<OCOAction> OCOOrderStep::begin() {
    std::vector<OCOAction> actions;
    std::vector<std::shared_ptr<OCOContractEntry>> ofOrder;
    for (const auto& rule : rules_.ocoContractEntries())
        if (rule && IsRuleOrder(*rule, ref_, account_, contract_)) ofOrder.push_back(rule);
    if (ofOrder.empty()) return actions;
    const int filled = book_.filled(ref_, account_, contract_);
    const std::optional<double> price = book_.lastFillPrice(ref_, account_, contract_);
    int accounted = 0;
    std::shared_ptr<OCOContractEntry> waiting, latest;
    for (const auto& rule : ofOrder) {
        if (rule->LegState == kLegsNone) {
            if (rule->Status == kRuleWaiting && !waiting) waiting = rule;
            continue;
        }
        // The counts are running totals of the order, so the highest is taken and not the sum: a
        // first pair at 6 and a second at 10, for 4 more lots, give 10.
        accounted = std::max(accounted, OrderLotsAccounted(*rule));
        latest = rule;
    }
    if (!latest) {
        // No pair went out yet: the waiting rule places it once the order has fills.
        if (!waiting) return actions;
        changed_ = true;
        if (filled <= 0) {
            // Without a fill the rule ends only when the books hold the order as withdrawn or
            // rejected. A missing record proves nothing, so the rule goes on waiting and changed_
            // is taken back.
            const OCOBookRecord* own = book_.order(ref_, account_, contract_);
            if (own == nullptr ||
                (own->status != kBooksWithdrawn && own->status != kBooksRejected)) {
                changed_ = false;
                return actions;
            }
            waiting->Status = kRuleEnded;
            journal_.store();
            if (catchUp_)
                actions.push_back(
                    oco::Told(oco::RuleName(*waiting) + L"its order was " +
                              (own->status == kBooksWithdrawn ? L"withdrawn" : L"rejected") +
                              L" without a fill; nothing was placed." + oco::kEnded));
            return actions;
        }
        // When the books give no fill price the rule keeps the Price it had. Both quantities below
        // take the whole fill, as no earlier pair covers a part of it.
        if (price) waiting->Price = *price;
        waiting->FilledQuantity = filled;
        waiting->OrderFilled = filled;
        OCOAction place(OCOAction::Kind::PlacePair);
        if (catchUp_) {
            const OCOLegOrders legs = LegOrdersOf(*waiting);
            place.text = oco::RuleName(*waiting) + L"its order was filled (" + FormatInt(filled) +
                         L" lots at " + oco::PriceText(waiting->Price) + L"); its pair was sent: " +
                         oco::StopLegText(legs, legs.quantity) + L" and " +
                         oco::LimitLegText(legs) + L".";
        }
        actions.push_back(For(waiting, std::move(place)));
        return actions;
    }
    // Books that show nothing beyond the accounted lots stop here, so a repeated reply does not
    // bring a second pair for the same fill.
    if (filled <= accounted) return actions;
    changed_ = true;
    // Lots filled after its pair went out: each fill a pair of its own, priced from that fill,
    // with the rule's differences; lots the fills do not show yet take the latest price.
    fills_ = book_.fillsBeyond(ref_, account_, contract_, accounted);
    int shown = 0;
    for (const auto& f : fills_) shown += f.first;
    // With 10 lots filled, 6 accounted for and fills shown for 3 of the rest, 1 lot is appended,
    // so that fills_ adds up to the 4 new lots.
    if (filled - accounted > shown) fills_.emplace_back(filled - accounted - shown, price);
    // The lots of the order still held and protected by no pair: a pair whose legs both traded
    // closed more than it protected, and what it closed beyond is not held any more.
    int closed = 0, protectedLots = 0;
    for (const auto& rule : ofOrder) {
        if (rule->LegState == kLegsNone) continue;
        const int limitFilled =
            rule->LimitOrderNo.empty()
                ? 0
                : book_.filled(rule->LimitOrderNo, rule->Account, rule->Contract);
        const std::optional<OCOBookRecord> placed = stops_.order(*rule, book_);
        // Added before the status check below, because a pair that has ended closed lots too,
        // though it protects none now.
        closed += limitFilled +
                  (placed.has_value() ? book_.filled(placed->number, account_, contract_) : 0);
        if (rule->Status != kRuleWaiting || rule->LegState == kLegsFailed) continue;
        // A fired stop's order still working closes its lots once it trades.
        if (!placed.has_value())
            protectedLots += std::max(rule->FilledQuantity - limitFilled, 0);
        else if (oco::IsWorking(placed->status))
            protectedLots += std::max(placed->quantity.value_or(0) - placed->filled, 0);
    }
    // For example, 10 lots filled and a first pair for 6 whose legs traded 6 and 2: 8 are closed
    // and none protected, so 2 of the 4 new lots still need a pair. The floor covers legs that
    // closed more than the order filled.
    unprotected_ = std::max(filled - closed - protectedLots, 0);
    accounted_ = accounted;
    latest_ = latest;
    return next();
}

// Each call after the setup uses up one entry of fills_, and an empty result means there is
// nothing more to do. The next pair is thus built only when the caller asks again, from the rule
// that latest_ then points to.
std::vector<OCOAction> OCOOrderStep::next() {
    if (!begun_) {
        // Set before begin() runs, since begin() ends by calling next() for the first fill and
        // would otherwise be entered again.
        begun_ = true;
        return begin();
    }
    std::vector<OCOAction> actions;
    if (at_ == fills_.size()) return actions;
    const auto [added, fillPrice] = fills_[at_++];
    accounted_ += added;
    // Fills draw on unprotected_ in turn: with 2 lots left and fills of 1 and 3, the first gets a
    // pair for 1 and the second a pair for the remaining 1.
    const int lots = std::min(added, unprotected_);
    unprotected_ -= lots;
    if (lots == 0) {
        // The total is raised and saved although no pair goes out, so that these lots do not count
        // as new the next time.
        latest_->OrderFilled = accounted_;
        journal_.store();
        actions.push_back(oco::Told(
            oco::RuleName(*latest_) + FormatInt(added) +
            L" more lots of the order were filled after its pair went out, but both legs of "
            L"a pair of it traded: those lots were closed already and no pair is sent for "
            L"them. Check your position."));
        return actions;
    }
    // The copy brings along the order, account, contract and price differences. What belongs to
    // the earlier pair's legs has to be cleared below, or the new rule would pass for the owner of
    // orders that are not its own.
    auto more = std::make_shared<OCOContractEntry>(*latest_);
    more->id = NextOCOContractEntryId();
    more->Status = kRuleWaiting;
    more->LegState = kLegsNone;
    more->LimitOrderNo.clear();
    more->StopOrderNo.clear();
    more->StopQuantity = 0;
    more->EndedHow = kEndedOther;
    more->LimitAwaitingApproval = false;
    more->StopOrderAwaitingApproval = false;
    // Its journal starts empty: the requests in flight are the earlier pair's.
    more->Requests.clear();
    // FilledQuantity is this pair's own lots, while OrderFilled is the running total of the order,
    // including lots of this fill that were closed already.
    more->FilledQuantity = lots;
    more->OrderFilled = accounted_;
    if (fillPrice) more->Price = *fillPrice;
    const std::wstring filledText =
        FormatInt(added) + L" more lots of the order were filled at " +
        oco::PriceText(more->Price) + L" after its pair went out" +
        (lots < added
             ? L" (" + FormatInt(lots) + L" of them still held: both legs of a pair of it traded)"
             : std::wstring());
    if (rules_.ocoListFull()) {
        // Accounted for all the same: told once, not at every later reply.
        latest_->OrderFilled = accounted_;
        journal_.store();
        actions.push_back(
            oco::Told(oco::RuleName(*latest_) + filledText +
                      L"; no pair protects them, as the OCO list is full (remove ended "
                      L"rules on the F.Keys page)."));
        return actions;
    }
    rules_.addOCOContractEntry(more);
    OCOAction place(OCOAction::Kind::PlacePair);
    const OCOLegOrders legs = LegOrdersOf(*more);
    place.text = oco::RuleName(*more) + filledText + L"; a pair was sent for them: " +
                 oco::StopLegText(legs, legs.quantity) + L" and " + oco::LimitLegText(legs) + L".";
    actions.push_back(For(more, std::move(place)));
    // A further fill is copied from this rule, and a later notice or total goes to it.
    latest_ = more;
    return actions;
}

namespace oco {

namespace {
// What a fired stop's order still works for (nothing once it is done, withdrawn or rejected).
int Pending(const OCOBookRecord& placed) {
    // A working order whose record has no quantity counts as nothing pending.
    return IsWorking(placed.status) ? std::max(placed.quantity.value_or(0) - placed.filled, 0) : 0;
}
}  // namespace

// `ended` serves only to name the order. Some listed rule of that order must already be marked
// kEndedBothTraded, or nothing is done. The rules are not changed here; the returned actions ask
// for that. A busy rule still counts in the sums but is not picked to be cut.
std::vector<OCOAction> ReleaseClosedLots(OrderRuleStore& rules, const OCOStops& stops,
                                         const OCOContractEntry& ended, const OCOBook& book,
                                         const Busy& busy) {
    std::vector<OCOAction> actions;
    // The lots of the order still held (its fills less what the legs of its pairs closed)
    // against those its live pairs protect and the orders their fired stops placed still work
    // for: a pair whose legs both traded closed more than it protected, and later pairs of the
    // order may close lots no longer held.
    const auto& listed = rules.ocoContractEntries();
    if (std::none_of(listed.begin(), listed.end(), [&ended](const auto& rule) {
            return rule && rule->EndedHow == kEndedBothTraded &&
                   IsRuleOrder(*rule, ended.RefNo, ended.Account, ended.Contract);
        }))
        return actions;
    int filled = book.filled(ended.RefNo, ended.Account, ended.Contract), protectedLots = 0;
    for (const auto& rule : listed) {
        if (!rule || !IsRuleOrder(*rule, ended.RefNo, ended.Account, ended.Contract) ||
            rule->LegState == kLegsNone)
            continue;
        const int limitFilled =
            rule->LimitOrderNo.empty()
                ? 0
                : book.filled(rule->LimitOrderNo, rule->Account, rule->Contract);
        const std::optional<OCOBookRecord> placed = stops.order(*rule, book);
        // Starting from the order's fills, this ends as the lots still held, and may fall below
        // zero when legs closed too much.
        filled -=
            limitFilled +
            (placed.has_value() ? book.filled(placed->number, rule->Account, rule->Contract) : 0);
        if (placed.has_value())
            protectedLots += Pending(*placed);
        else if (rule->Status == kRuleWaiting && rule->LegState != kLegsFailed)
            protectedLots += std::max(rule->FilledQuantity - limitFilled, 0);
    }
    // With 10 filled and a first pair that closed 6 and 4, none is held; a second pair for 4 is
    // then 4 beyond and gets withdrawn. Had the first closed 6 and 2, 2 would be held and 2
    // beyond.
    int beyond = protectedLots - std::max(filled, 0);
    if (beyond <= 0) return actions;
    std::vector<std::shared_ptr<OCOContractEntry>> later;
    for (const auto& rule : listed) {
        if (!rule || busy(*rule) || !IsRuleOrder(*rule, ended.RefNo, ended.Account, ended.Contract))
            continue;
        const std::optional<OCOBookRecord> placed = stops.order(*rule, book);
        // Two kinds can give lots back: a fired stop whose order still has lots to trade, and a
        // pair with both legs named and its stop seen standing. A pair in between is left alone.
        if ((placed.has_value() && Pending(*placed) > 0) ||
            (rule->Status == kRuleWaiting && rule->LegState == kLegsPlaced &&
             !rule->LimitOrderNo.empty() && !rule->StopOrderNo.empty() &&
             stops.seen(rule->Account, rule->StopOrderNo) == OCOStopSeen::Standing))
            later.push_back(rule);
    }
    // Walks from the end of the list, so the pairs listed last give way first.
    for (auto it = later.rbegin(); it != later.rend() && beyond > 0; ++it) {
        const auto& rule = *it;
        if (const std::optional<OCOBookRecord> placed = stops.order(*rule, book)) {
            // Its stop fired: what the order it placed still works for is cut by the lots no
            // longer held, or withdrawn.
            const int pending = Pending(*placed);
            // With 5 pending and 3 beyond, the order is cut by 3 and stays open for 2. With 3
            // pending and 5 beyond, it is withdrawn whole and the other 2 are sought in the pair
            // before it.
            const int cut = std::min(pending, beyond);
            beyond -= cut;
            const std::wstring closed = L"both legs of an earlier pair of the same order traded "
                                        L"and closed the lots this pair protected: the order (" +
                                        placed->number + L") its triggered stop leg placed ";
            if (cut == pending) {
                OCOAction withdraw(OCOAction::Kind::WithdrawOrder);
                withdraw.number = placed->number;
                withdraw.lots = pending;
                withdraw.text = oco::RuleName(*rule) + closed + L"was withdrawn. Check your position.";
                actions.push_back(For(rule, std::move(withdraw)));
            } else {
                OCOAction reduce(OCOAction::Kind::ReduceStopOrder);
                reduce.number = placed->number;
                reduce.lots = cut;
                reduce.open = pending - cut;
                actions.push_back(For(rule, std::move(reduce)));
                actions.push_back(
                    For(rule, oco::Told(oco::RuleName(*rule) + closed + L"is cut by " +
                                        FormatInt(cut) + L" lots. Check your position.")));
            }
            continue;
        }
        const int open = std::max(
            rule->FilledQuantity - book.filled(rule->LimitOrderNo, rule->Account, rule->Contract),
            0);
        // A standing pair is not cut in part: the excess is told, both legs stay, and the walk
        // ends without touching pairs earlier in the list.
        if (open > beyond) {
            actions.push_back(For(
                rule,
                oco::Told(oco::RuleName(*rule) + FormatInt(beyond) + L" of the " + FormatInt(open) +
                          L" lots this pair protects were closed by both legs "
                          L"of an earlier pair of the same order. Check your "
                          L"position.")));
            break;
        }
        beyond -= open;
        // Both legs kept apart, then ended, before either withdrawal goes: a crash between the
        // saves leaves the legs named.
        actions.push_back(For(rule, OCOAction(OCOAction::Kind::KeepApart)));
        actions.push_back(For(rule, OCOAction(OCOAction::Kind::End)));
        for (const bool stop : {true, false}) {
            OCOAction withdraw(OCOAction::Kind::WithdrawLeg);
            withdraw.stop = stop;
            withdraw.lots = stop ? 0 : open;
            withdraw.text =
                oco::RuleName(*rule) +
                L"both legs of an earlier pair of the same order traded and closed the lots "
                L"this pair protected: " +
                oco::LegNamed(stop, stop ? rule->StopOrderNo : rule->LimitOrderNo) +
                L" was withdrawn." + oco::kEnded;
            actions.push_back(For(rule, std::move(withdraw)));
        }
    }
    return actions;
}

// Applies to a rule that has ended for another reason and whose legs turn out, from later books,
// to have both traded.
std::vector<OCOAction> BothTradedLate(OrderRuleStore& rules, OCORuleJournal& journal,
                                      const OCOStops& stops, OCOContractEntry& rule,
                                      const OCOBook& book, const Busy& busy) {
    std::vector<OCOAction> actions;
    if (rule.Status != kRuleEnded || rule.EndedHow == kEndedBothTraded || rule.LimitOrderNo.empty())
        return actions;
    // Each leg traded before the other's withdrawal reached the gateway: between them they
    // sold more than the rule's lots.
    const int limit = book.filled(rule.LimitOrderNo, rule.Account, rule.Contract);
    const auto placed = stops.order(rule, book);
    const int stop = placed ? book.filled(placed->number, rule.Account, rule.Contract) : 0;
    // Both legs trading is not enough: for a pair of 5 lots, 3 and 2 close exactly what it
    // protected, while 5 and 2 close 2 too many.
    if (limit <= 0 || stop <= 0 || limit + stop <= rule.FilledQuantity) return actions;
    // Marked before ReleaseClosedLots, which looks for this mark among the order's rules. It also
    // makes the check at the top turn away a second call, so the excess is told once.
    rule.EndedHow = kEndedBothTraded;
    journal.store();
    actions.push_back(
        oco::Told(oco::RuleName(rule) + oco::LegNamed(false, rule.LimitOrderNo) + L" traded " +
                  FormatInt(limit) + L" lots and the order (" + placed->number + L") " +
                  oco::LegNamed(true, rule.StopOrderNo) + L" placed " + FormatInt(stop) +
                  L", before the withdrawal of one reached the gateway: " + L"both legs traded, " +
                  FormatInt(limit + stop - rule.FilledQuantity) +
                  L" lots more than this rule protected. Check your position."));
    for (OCOAction& action : ReleaseClosedLots(rules, stops, rule, book, busy))
        actions.push_back(std::move(action));
    return actions;
}

}  // namespace oco
}  // namespace dorvane::vexa::frontend
