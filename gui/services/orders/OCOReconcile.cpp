#include "gui/services/orders/OCOReconcile.h"

#include <algorithm>

#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {

namespace oco {

std::wstring RuleName(const OCOContractEntry& rule) {
    return OCORuleName(rule) + L": ";
}

std::wstring LegNamed(bool stop, const std::wstring& number) {
    return std::wstring(stop ? L"the stop leg (" : L"the limit leg (") + number + L")";
}

std::wstring WithdrawnNamed(const OCOContractEntry& rule, bool stop, const std::wstring& number) {
    if (!stop && !rule.LimitOrderNo.empty() && number != rule.LimitOrderNo)
        return L"the order (" + number + L") its triggered stop leg placed";
    return LegNamed(stop, number);
}

std::wstring PriceText(double value) {
    return FormatOptionalDouble(value, true);
}

namespace {
std::wstring SideWord(int side) {
    return side == 1 ? L"BUY" : L"SELL";
}
}  // namespace

std::wstring LimitLegText(const OCOLegOrders& legs) {
    return L"the limit leg (" + SideWord(legs.side) + L" " + FormatInt(legs.quantity) + L" at " +
           PriceText(legs.limitPrice) + L")";
}

std::wstring StopLegText(const OCOLegOrders& legs, int quantity) {
    return L"the stop leg (" + SideWord(legs.side) + L" " + FormatInt(quantity) + L", trigger " +
           PriceText(legs.stopTrigger) + L", price " + PriceText(legs.stopPrice) + L")";
}

std::wstring Because(const std::wstring& refusal) {
    return refusal.empty() ? std::wstring() : L" (" + refusal + L")";
}

std::vector<std::wstring> Candidates(const OCORequest& request) {
    std::vector<std::wstring> numbers;
    if (request.Kind != OCORequestKind::Limit && request.Kind != OCORequestKind::Stop)
        return numbers;
    std::size_t from = 0;
    while (from < request.Target.size()) {
        std::size_t at = request.Target.find(L'/', from);
        if (at == std::wstring::npos) at = request.Target.size();
        if (at > from) numbers.push_back(request.Target.substr(from, at - from));
        from = at + 1;
    }
    return numbers;
}

void Numbered(OCOContractEntry& rule, bool stop, const std::wstring& number, int lots) {
    if (stop) {
        rule.StopOrderNo = number;
        rule.StopQuantity = lots;
    } else {
        rule.LimitOrderNo = number;
    }
}

OCOAction Told(std::wstring text) {
    OCOAction action(OCOAction::Kind::Tell);
    action.text = std::move(text);
    return action;
}

void Tell(std::vector<OCOAction>& actions, std::wstring text) {
    actions.push_back(Told(std::move(text)));
}

}  // namespace oco

void OCOReconcile::end(std::optional<int> how) {
    OCOAction action(OCOAction::Kind::End);
    action.endedHow = how;
    actions_.push_back(std::move(action));
}

void OCOReconcile::tell(std::wstring text) {
    actions_.push_back(oco::Told(std::move(text)));
}

void OCOReconcile::withdrawLeg(bool stop, int lots, std::wstring text, bool endIfNotSent) {
    OCOAction action(OCOAction::Kind::WithdrawLeg);
    action.stop = stop;
    action.lots = lots;
    action.text = std::move(text);
    action.endIfNotSent = endIfNotSent;
    actions_.push_back(std::move(action));
}

void OCOReconcile::withdrawOrder(const std::wstring& number, int lots, std::wstring text) {
    OCOAction action(OCOAction::Kind::WithdrawOrder);
    action.number = number;
    action.lots = lots;
    action.text = std::move(text);
    actions_.push_back(std::move(action));
}

void OCOReconcile::reduce(const std::wstring& number, int by, int open) {
    OCOAction action(OCOAction::Kind::ReduceStopOrder);
    action.number = number;
    action.lots = by;
    action.open = open;
    actions_.push_back(std::move(action));
}

void OCOReconcile::cut(int lots, int limitFilled) {
    OCOAction action(OCOAction::Kind::CutStop);
    action.lots = lots;
    action.open = limitFilled;
    actions_.push_back(std::move(action));
}

bool OCOReconcile::pair(OCOContractEntry& rule, const OCOBook& book, bool catchUp) {
    // A leg without its number is looked for by the catch-up; it never counts as withdrawn.
    if (rule.LimitOrderNo.empty() || rule.StopOrderNo.empty()) return false;
    const int lots = rule.FilledQuantity;
    const int limitFilled = book.filled(rule.LimitOrderNo, rule.Account, rule.Contract);
    const OCOBookRecord* limit = book.order(rule.LimitOrderNo, rule.Account, rule.Contract);
    // Amended down by the trader and then filled for all it still held: no longer working,
    // though short of the rule's lots.
    const bool limitDone = book.filledWhole(rule.LimitOrderNo, rule.Account, rule.Contract);
    const bool limitClosed =
        limitDone ||
        (limit != nullptr && (limit->status == kBooksWithdrawn || limit->status == kBooksRejected));
    // Shown in the rule's list: a limit leg waiting for approval does not rest on the market yet.
    const bool approval = limit != nullptr && limit->status == L"PA";
    bool shownChanged = false;
    if (rule.LimitAwaitingApproval != approval) {
        rule.LimitAwaitingApproval = approval;
        shownChanged = true;
        shown();
    }
    const OCOStopSeen stop = stops_.seen(rule.Account, rule.StopOrderNo);
    const int open = std::max(lots - limitFilled, 0);
    const std::wstring limitLeg = oco::LegNamed(false, rule.LimitOrderNo);
    const std::wstring stopLeg = oco::LegNamed(true, rule.StopOrderNo);

    if (stop == OCOStopSeen::Fired) {
        // The order the stop placed: one awaiting the supervisor's approval is not on the market
        // yet, so the limit leg stays; its reply follows the stop's own.
        const std::optional<OCOBookRecord> placed = stops_.order(rule, book);
        const bool awaiting = placed.has_value() && placed->status == L"PA";
        if (rule.StopOrderAwaitingApproval != awaiting) {
            rule.StopOrderAwaitingApproval = awaiting;
            shownChanged = true;
            shown();
            if (awaiting && !limitClosed)
                tell(oco::RuleName(rule) + stopLeg + L" was triggered; the order it placed (" +
                     placed->number + L") awaits the supervisor's approval. The limit leg (" +
                     rule.LimitOrderNo + L") stays working until that order is approved.");
        }
        // The order the stop placed, awaiting approval or working, closes at most the lots still
        // held: the limit leg (or its own fills) may have closed some, and what it would sell
        // beyond them opens a new position.
        if (placed.has_value() && oco::IsWorking(placed->status)) {
            const int pending = std::max(placed->quantity.value_or(0) - placed->filled, 0);
            const int held = std::max(open - placed->filled, 0);
            if (pending > 0 && held == 0) {
                // Both traded: the limit leg and the order the stop placed closed the lots
                // between them; what is left of either goes.
                const bool both = limitFilled > 0 && placed->filled > 0;
                withdrawOrder(
                    placed->number, pending,
                    oco::RuleName(rule) +
                        (both ? stopLeg + L" was triggered and " + limitLeg +
                                    L" traded: both legs traded. The rest of the order the stop "
                                    L"placed (" +
                                    placed->number + L") was withdrawn. Check your position."
                              : limitLeg + L" was filled while the order " + stopLeg +
                                    L" placed when it was triggered (" + placed->number +
                                    (awaiting ? L") awaited the supervisor's approval"
                                              : L") was still working") +
                                    L"; that order was withdrawn.") +
                        oco::kEnded);
                if (open > 0 && !limitClosed)
                    withdrawLeg(false, open,
                                oco::RuleName(rule) + limitLeg +
                                    L" was withdrawn: the order the stop placed closed the lots "
                                    L"it was for.");
                return true;
            }
            // Once for each number of lots held: the limit leg trading more cuts it again.
            if (pending > held && reduced_.insert(placed->number + L"/" + FormatInt(held)).second)
                reduce(placed->number, pending - held, held);
        }
        if (awaiting) return true;
        // Its order's reply follows the stop's own: held until it comes (the limit leg filled
        // meanwhile, that order is withdrawn then rather than left to sell what is not held).
        if (!placed.has_value() && !catchUp) return shownChanged;
        if (placed.has_value() && placed->status == kBooksRejected && open == 0) {
            rejectedAfterFill(rule, placed->number);
            return true;
        }
        if (placed.has_value() && placed->status == kBooksRejected) {
            end();
            tell(oco::RuleName(rule) + stopLeg + L" was triggered, but the order it placed (" +
                 placed->number + L") was rejected: your position is not protected by a stop; " +
                 limitLeg +
                 (limitClosed ? L" is no longer working." : L" stays working on its own.") +
                 oco::kEnded);
            return true;
        }
        if (open == 0) {
            rule.EndedHow = kEndedBothTraded;
            end();
            tell(oco::RuleName(rule) + stopLeg + L" was triggered and " + limitLeg +
                 L" was filled: both legs traded. Check your position." + oco::kEnded);
            releaseClosed();
            return true;
        }
        // The limit leg traded part of the lots before the stop fired for all of them: its order
        // sold what the trader no longer held.
        if (placed && placed->filled > open)
            tell(oco::RuleName(rule) + stopLeg + L" was triggered after " + limitLeg + L" traded " +
                 FormatInt(limitFilled) + L" lots: the order it placed (" + placed->number +
                 L") traded " + FormatInt(placed->filled) + L" lots while " + FormatInt(open) +
                 L" were still held. Check your position.");
        if (limitClosed) {
            end();
            if (catchUp)
                tell(oco::RuleName(rule) + stopLeg + L" was triggered; " + limitLeg +
                     L" was no longer working." + oco::kEnded);
        } else {
            withdrawLeg(false, open,
                        catchUp ? oco::RuleName(rule) + stopLeg + L" was triggered; " + limitLeg +
                                      L" was withdrawn." + oco::kEnded
                                : std::wstring(),
                        true);
        }
        return true;
    }
    if (open == 0) {
        if (stop == OCOStopSeen::Gone || stop == OCOStopSeen::Unknown) {
            end();
            if (catchUp)
                tell(oco::RuleName(rule) + limitLeg + L" was filled; " + stopLeg +
                     L" was no longer on the gateway." + oco::kEnded);
        } else {
            withdrawLeg(true, 0,
                        catchUp ? oco::RuleName(rule) + limitLeg + L" was filled; " + stopLeg +
                                      L" was withdrawn." + oco::kEnded
                                : std::wstring(),
                        true);
        }
        return true;
    }
    if (stop == OCOStopSeen::Unknown) {
        // It fired or was withdrawn, which the gateway no longer says: a limit leg left alone
        // could open a position nobody meant, a missing one cannot.
        const std::wstring gone =
            oco::RuleName(rule) + stopLeg +
            L" is no longer on the gateway: it may have been triggered while the program could "
            L"not follow. ";
        if (limitClosed) {
            end();
            tell(gone + L"The limit leg (" + rule.LimitOrderNo + L") is no longer working." +
                 oco::kEnded);
        } else {
            withdrawLeg(false, open,
                        gone + L"The limit leg (" + rule.LimitOrderNo +
                            L") was withdrawn so that it cannot trade on its own. Check "
                            L"your position." +
                            oco::kEnded,
                        true);
        }
        return true;
    }
    if (stop == OCOStopSeen::Gone) {
        end();
        tell(oco::RuleName(rule) + stopLeg + L" was withdrawn" +
             (catchUp ? L" (it is no longer on the gateway)" : L"") + L". " +
             (limitClosed
                  ? L"The limit leg (" + rule.LimitOrderNo + L") is no longer working."
                  : L"The limit leg (" + rule.LimitOrderNo + L") stays working on its own.") +
             oco::kEnded);
        return true;
    }
    // A stop for more lots than are still open would sell what the trader no longer holds: cut
    // first; the rule is held again once the stop for the rest stands.
    if (limitFilled > 0 && StopLegQuantity(rule) > open && uncut_.count(rule.StopOrderNo) == 0) {
        cut(open, limitFilled);
        return true;
    }
    if (!limitClosed) return shownChanged;
    end();
    tell(oco::RuleName(rule) + limitLeg + L" was " +
         (limitDone ? L"filled for " + FormatInt(limitFilled) + L" of " + FormatInt(lots) +
                          L" lots as it was amended"
          : limit->status == kBooksWithdrawn ? L"withdrawn"
                                             : L"rejected") +
         L". The stop leg (" + rule.StopOrderNo + L") stays on the gateway on its own" +
         (limitDone ? L" for the " + FormatInt(open) + L" lots still open" : L"") + L"." +
         oco::kEnded);
    return true;
}

void OCOReconcile::ended(const OCOContractEntry& rule, const OCOBook& book) {
    // Whatever ended it: a stop heard to have fired only after the rule ended (its withdrawal
    // refused before the reply came) places an order all the same.
    if (rule.Status != kRuleEnded || rule.LimitOrderNo.empty()) return;
    const bool firedFirst =
        rule.EndedHow == kEndedStopFired || rule.EndedHow == kEndedBothTraded;
    const std::optional<OCOBookRecord> placed = stops_.order(rule, book);
    if (!placed.has_value() || !oco::IsWorking(placed->status)) return;
    const int limitFilled = book.filled(rule.LimitOrderNo, rule.Account, rule.Contract);
    const int pending = std::max(placed->quantity.value_or(0) - placed->filled, 0);
    const int held = std::max(rule.FilledQuantity - limitFilled - placed->filled, 0);
    // Once for each number of lots held, as for a rule still waiting.
    if (pending <= held || !reduced_.insert(placed->number + L"/" + FormatInt(held)).second) return;
    if (held > 0) {
        reduce(placed->number, pending - held, held);
        return;
    }
    withdrawOrder(placed->number, pending,
                  oco::RuleName(rule) + oco::LegNamed(false, rule.LimitOrderNo) + L" traded " +
                      FormatInt(limitFilled) +
                      (firedFirst ? L" lots before its withdrawal reached the gateway: the lots "
                                    L"were closed, and the rest of the order the stop placed ("
                                  : L" lots, which closed the lots " +
                                        oco::LegNamed(true, rule.StopOrderNo) +
                                        L" protected: the rest of the order it placed when it "
                                        L"was triggered (") +
                      placed->number + L") was withdrawn. Check your position.");
}

void OCOReconcile::rejectedAfterFill(const OCOContractEntry& rule, const std::wstring& number) {
    // The order closed nothing; the limit leg closed the lots (the label claims neither: the
    // stop did fire).
    end(kEndedOther);
    tell(oco::RuleName(rule) + L"the order " + oco::LegNamed(true, rule.StopOrderNo) +
         L" placed when it was triggered (" + number + L") was rejected, and " +
         oco::LegNamed(false, rule.LimitOrderNo) + L" was filled: the lots are closed." +
         oco::kEnded);
}

void OCOReconcile::withdrawn(OCOContractEntry& rule, const OCOBook& book, bool stop,
                             const std::wstring& number, bool success,
                             const std::wstring& toldWhenDone) {
    const bool limitFilled =
        !rule.LimitOrderNo.empty() &&
        book.filled(rule.LimitOrderNo, rule.Account, rule.Contract) >= rule.FilledQuantity;
    const bool stopFired = stops_.seen(rule.Account, rule.StopOrderNo) == OCOStopSeen::Fired;
    // The order a fired stop leg placed, withdrawn as the limit leg filled first.
    const bool stopsOrder = !stop && number != rule.LimitOrderNo;
    if (success) {
        // The order a fired stop placed, withdrawn as an earlier pair closed its lots, while the
        // limit leg still works: the rule ends (neither leg closed anything) and that leg goes.
        const OCOBookRecord* limit = book.order(rule.LimitOrderNo, rule.Account, rule.Contract);
        if (stopsOrder && rule.Status == kRuleWaiting && limit != nullptr &&
            oco::IsWorking(limit->status) && !limitFilled) {
            end(kEndedOther);
            if (!toldWhenDone.empty()) tell(toldWhenDone);
            const int open = std::max(
                rule.FilledQuantity - book.filled(rule.LimitOrderNo, rule.Account, rule.Contract),
                0);
            withdrawLeg(false, open,
                        oco::RuleName(rule) + oco::LegNamed(false, rule.LimitOrderNo) +
                            L" was withdrawn with it." + oco::kEnded);
            return;
        }
        // A stop gone from the gateway with no order of its own in the books may have been
        // withdrawn there: the label does not claim it fired.
        const bool fired = stopFired || stops_.order(rule, book).has_value();
        end(stopsOrder ? kEndedOther
            : stop     ? kEndedLimitFilled
            : fired    ? kEndedStopFired
                       : kEndedOther);
        if (!toldWhenDone.empty()) tell(toldWhenDone);
        actions_.emplace_back(OCOAction::Kind::BothTradedLate);
        return;
    }
    // Refused: it traded or fired first, or the trader withdrew it. The books may say so
    // already (his amend withdraws the leg and enters a new order): no reply follows then.
    const OCOBookRecord* own = book.order(number, rule.Account, rule.Contract);
    // A limit leg he took lots off that then filled for the rest: the books list it by its
    // fills alone (an earlier reply of it heard may still say it works), and no reply will say
    // more.
    const std::optional<OCOBookRecord> shown = book.orderShown(number, rule.Account, rule.Contract);
    const bool filledShort =
        !stop && !stopsOrder && shown.has_value() && shown->status == kBooksDone && !limitFilled;
    const bool takenOff =
        !stopsOrder &&
        (stop ? stops_.seen(rule.Account, number) == OCOStopSeen::Gone && !limitFilled
              : (own != nullptr &&
                 (own->status == kBooksWithdrawn || own->status == kBooksRejected) &&
                 !limitFilled) ||
                    filledShort);
    if (takenOff) {
        // Filled short with the stop fired: both legs traded.
        const bool both = filledShort && stopFired;
        end(both ? kEndedBothTraded : !stop && stopFired ? kEndedStopFired : kEndedOther);
        tell(oco::RuleName(rule) + oco::LegNamed(stop, number) +
             L" was no longer working when this rule withdrew it (withdrawn or amended by you): "
             L"an order entered in its place is not this rule's. Check your position." +
             oco::kEnded);
        if (both) releaseClosed();
        return;
    }
    // The limit leg filled, the stop leg neither standing nor fired (the trader withdrew it):
    // whichever leg this withdrawal was for, the books say so already and no reply follows.
    if (!stopsOrder && limitFilled && !stopFired &&
        stops_.seen(rule.Account, rule.StopOrderNo) != OCOStopSeen::Standing) {
        end(kEndedLimitFilled);
        tell(oco::RuleName(rule) + oco::LegNamed(false, rule.LimitOrderNo) + L" was filled and " +
             oco::LegNamed(true, rule.StopOrderNo) +
             L" is no longer on the gateway (withdrawn before this rule could withdraw it). Check "
             L"your position." +
             oco::kEnded);
        actions_.emplace_back(OCOAction::Kind::BothTradedLate);
        return;
    }
    const std::optional<OCOBookRecord> placed = stops_.order(rule, book);
    // The order a fired stop placed, refused while the books still show it working: its reply
    // (traded, rejected or withdrawn) is on its way.
    const bool placedWorking = placed.has_value() && oco::IsWorking(placed->status);
    // The books say it no longer works (it traded, was rejected or withdrawn): the pair is held
    // against them as they stand.
    if (stopsOrder && placed.has_value() && !placedWorking && rule.Status == kRuleWaiting) {
        actions_.emplace_back(OCOAction::Kind::Hold);
        return;
    }
    // The reply saying which may still be on its way: the rule is held again against it (or
    // the next recovery), once.
    if ((!(limitFilled && stopFired) || (stopsOrder && placedWorking)) &&
        refused_.insert(number).second)
        return;
    if (stopsOrder && limitFilled && placed.has_value() && placed->status == kBooksRejected &&
        placed->filled == 0) {
        // Rejected before its withdrawal reached the gateway.
        rejectedAfterFill(rule, number);
        return;
    }
    const bool both = limitFilled && stopFired;
    if (both && !stopsOrder && rule.Status == kRuleWaiting) {
        // The limit leg filled and the stop fired: what the order the stop placed did (traded,
        // rejected, still working, or its reply still to come) is the pair's to settle.
        actions_.emplace_back(OCOAction::Kind::Hold);
        return;
    }
    if (both) {
        // The order the stop placed still working sells what is no longer held: it goes first,
        // and its answer ends the rule.
        const int pending = placed ? std::max(placed->quantity.value_or(0) - placed->filled, 0) : 0;
        if (placed && oco::IsWorking(placed->status) && pending > 0) {
            withdrawOrder(placed->number, pending,
                          oco::RuleName(rule) + oco::LegNamed(true, rule.StopOrderNo) +
                              L" was triggered and " + oco::LegNamed(false, rule.LimitOrderNo) +
                              L" was filled: both legs traded. The order the stop placed (" +
                              placed->number + L") was withdrawn. Check your position." +
                              oco::kEnded);
            actions_.back().lastIfSent = true;
        }
    }
    end(both ? kEndedBothTraded : kEndedOther);
    if (both) {
        tell(oco::RuleName(rule) + oco::LegNamed(true, rule.StopOrderNo) + L" was triggered and " +
             oco::LegNamed(false, rule.LimitOrderNo) +
             L" was filled: both legs traded. Check your position." + oco::kEnded);
        releaseClosed();
    } else {
        tell(oco::RuleName(rule) + oco::WithdrawnNamed(rule, stop, number) +
             L" could not be withdrawn; it may still be on the gateway. Check it and withdraw it "
             L"yourself." +
             oco::kEnded);
    }
}

}  // namespace dorvane::vexa::frontend
