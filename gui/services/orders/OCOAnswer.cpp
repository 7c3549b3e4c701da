#include "gui/services/orders/OCOAnswer.h"

#include <algorithm>

#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {
void OCOAnswer::fail(std::vector<OCOAction>& actions, OCOContractEntry& rule,
                     const std::wstring& why) {
    rule.LegState = kLegsFailed;
    journal_.store();
    oco::Tell(actions, oco::RuleName(rule) + why + oco::kNotProtecting);
}

std::vector<OCOAction> OCOAnswer::order(const std::shared_ptr<OCOContractEntry>& waiting,
                                        const std::wstring& number) {
    std::vector<OCOAction> actions;
    if (number.empty()) {
        rules_.removeOCOContractEntry(waiting->id);
        journal_.store();
        oco::Tell(actions, L"Automatic OCO rule of " + waiting->Contract + L" (" +
                               waiting->Account +
                               L"): its price condition was met but the gateway refused its order. "
                               L"The rule has fired and is removed; no OCO pair follows.");
        return actions;
    }
    waiting->RefNo = number;
    journal_.store();
    // Its fill may have come before this answer.
    actions.emplace_back(OCOAction::Kind::Order);
    return actions;
}

std::vector<OCOAction> OCOAnswer::leg(OCOContractEntry& rule, const OCOBook& book, bool stop,
                                      const std::wstring& number, int lots, bool kept,
                                      bool otherOnItsWay) {
    std::vector<OCOAction> actions;
    const OCOLegOrders legs = LegOrdersOf(rule);
    if (kept) {
        // Removed keeping its legs: its number alone, for the leg to stay known.
        if (!number.empty()) (stop ? rule.StopOrderNo : rule.LimitOrderNo) = number;
        return actions;
    }
    if (untied_.erase(&rule) != 0) {
        // The stop for the rest of a cut under way when the trader untied the rule.
        oco::Tell(actions,
                  oco::RuleName(rule) +
                      (number.empty()
                           ? L"the stop leg could not be entered again for the " + FormatInt(lots) +
                                 L" lots still open: those lots have no stop."
                           : L"the stop leg was cut to the " + FormatInt(lots) +
                                 L" lots still open: (" + number +
                                 L") stays on the gateway, no longer tied to the "
                                 L"limit leg."));
        return actions;
    }
    if (number.empty()) {
        // The other leg sent (answered or not) stays on the gateway on its own.
        const bool otherSent =
            !(stop ? rule.LimitOrderNo : rule.StopOrderNo).empty() || otherOnItsWay;
        if (rule.LegState == kLegsCutting) rule.StopOrderNo.clear();
        fail(actions, rule,
             (stop ? oco::StopLegText(legs, lots) : oco::LimitLegText(legs)) +
                 L" was refused by the gateway" +
                 (otherSent ? L"; the other leg stays on the gateway on its own." : L"."));
        return actions;
    }
    oco::Numbered(rule, stop, number, lots);
    if ((rule.LegState == kLegsPlacing || rule.LegState == kLegsCutting) &&
        !rule.StopOrderNo.empty() && !rule.LimitOrderNo.empty())
        rule.LegState = kLegsPlaced;
    journal_.store();
    if (rule.Status == kRuleEnded) {
        // The pair ended before this leg's number came (the trader removed the rule and
        // withdrew its legs): this one goes too.
        OCOAction withdraw(OCOAction::Kind::WithdrawLeg);
        withdraw.stop = stop;
        withdraw.lots = stop ? 0 : legs.quantity - book.filled(number, rule.Account, rule.Contract);
        actions.push_back(std::move(withdraw));
        return actions;
    }
    // Held against the books at once, then its order's lots.
    actions.emplace_back(OCOAction::Kind::HoldThenLots);
    return actions;
}

std::vector<OCOAction> OCOAnswer::cut(OCOContractEntry& rule, const OCOBook& book,
                                      const std::wstring& number, int lots, bool success) {
    std::vector<OCOAction> actions;
    const std::wstring open = FormatInt(lots) + L" lots still open";
    if (!success) {
        uncut_.insert(number);
        if (rule.LegState == kLegsCutting) rule.LegState = kLegsPlaced;
        journal_.store();
        if (rule.Status == kRuleEnded && untied_.count(&rule) == 0) {
            // Removed with its legs withdrawn: the cut was that withdrawal. Refused, the leg
            // stays kept apart: fired, the order it placed goes once it shows.
            oco::Tell(actions,
                      oco::RuleName(rule) + oco::LegNamed(true, number) +
                          L" could not be withdrawn (it may have been triggered); check it "
                          L"on the Stop Limit page.");
            return actions;
        }
        untied_.erase(&rule);
        oco::Tell(actions, oco::RuleName(rule) + L"the stop leg (" + number +
                               L") could not be withdrawn to cut it to the " + open +
                               L" (it may have been triggered or withdrawn). Check it on the Stop "
                               L"Limit page.");
        actions.emplace_back(OCOAction::Kind::Hold);
        return actions;
    }
    stops_.see(rule.Account, number, OCOStopSeen::Gone);
    if (rule.Status == kRuleEnded && untied_.count(&rule) == 0) {
        // The trader removed the rule and its legs meanwhile: the cut withdrew the stop leg,
        // and nothing is entered again.
        rule.LegState = kLegsPlaced;
        journal_.dropWithdrawal(rule, true, number);
        return actions;
    }
    // The lots open now: the limit leg may have filled more while the cut was on its way.
    const int still = std::max(
        rule.FilledQuantity - book.filled(rule.LimitOrderNo, rule.Account, rule.Contract), 0);
    if (still == 0) {
        rule.LegState = kLegsPlaced;
        rule.EndedHow = kEndedLimitFilled;
        if (untied_.erase(&rule) == 0) {
            rule.Status = kRuleEnded;
            journal_.store();
        }
        oco::Tell(actions, oco::RuleName(rule) + L"the limit leg (" + rule.LimitOrderNo +
                               L") was filled while its stop leg was being cut; the stop leg (" +
                               number + L") was withdrawn and none is needed." + oco::kEnded);
        return actions;
    }
    OCOAction place(OCOAction::Kind::PlaceStopLeg);
    place.lots = still;
    place.unsent = oco::RuleName(rule) + L"the stop leg (" + number +
                   L") was withdrawn to cut it, but could not be entered again for the " +
                   FormatInt(still) + L" lots still open";
    place.unsentAfter = std::wstring(L": those lots have no stop.") + oco::kNotProtecting;
    actions.push_back(std::move(place));
    return actions;
}

std::vector<OCOAction> OCOAnswer::reduced(const OCOContractEntry& rule, const OCOBook& book,
                                          const std::wstring& number, int lots, bool success) {
    std::vector<OCOAction> actions;
    const std::optional<OCOBookRecord> cut = book.orderShown(number, rule.Account, rule.Contract);
    // Refused as that order no longer works (the supervisor rejected it, it traded): the rule's
    // step tells what it became.
    if (success || !cut.has_value() || oco::IsWorking(cut->status))
        oco::Tell(actions,
                  oco::RuleName(rule) + L"the order (" + number +
                      L") its triggered stop leg placed " +
                      (success ? L"was cut by " + FormatInt(lots) + L" lots to the lots still open."
                               : L"could not be cut to the lots still open (" + FormatInt(lots) +
                                     L" lots too many): check it and your position."));
    // The rule is held again: a decision or a fill heard while the cut was on its way waited
    // for this answer.
    actions.emplace_back(OCOAction::Kind::HoldOrEnded);
    return actions;
}

std::vector<OCOAction> OCOAnswer::withdrawnApart(const OCOContractEntry& rule, const OCOBook& book,
                                                 bool stop, const std::wstring& number,
                                                 bool success, const std::wstring& toldWhenDone) {
    std::vector<OCOAction> actions;
    if (!success) {
        // Refused: as the books show it now, not a guess.
        const OCOBookRecord* own = book.order(number, rule.Account, rule.Contract);
        const std::wstring named = oco::RuleName(rule) + oco::LegNamed(stop, number);
        if (stop && stops_.seen(rule.Account, number) == OCOStopSeen::Fired) {
            oco::Tell(actions,
                      named +
                          L" was triggered before its withdrawal reached the gateway. Check "
                          L"your position.");
        } else if (!stop && own != nullptr && own->status == kBooksDone)
            oco::Tell(actions,
                      named +
                          L" was filled before its withdrawal reached the gateway. Check your "
                          L"position.");
        else if (!stop && own != nullptr && own->status == kBooksWithdrawn)
            oco::Tell(actions, named + L" is no longer working.");
        else
            oco::Tell(actions,
                      named +
                          L" could not be withdrawn; it may still be on the gateway. Check it "
                          L"and withdraw it yourself.");
    } else if (!toldWhenDone.empty()) {
        oco::Tell(actions, toldWhenDone);
    }
    // A stop leg refused stays kept apart: fired, the order it placed goes as the removal meant
    // once it shows (heard, or found at the next catch-up); else that catch-up tells.
    if (!success && stop) return actions;
    journal_.dropWithdrawal(rule, stop, number);
    return actions;
}

}  // namespace dorvane::vexa::frontend
