#include "gui/services/orders/OCOCatchUp.h"

#include <algorithm>

#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {
namespace {

bool InStore(const OrderRuleStore& rules, const OCOContractEntry& rule) {
    const auto& listed = rules.ocoContractEntries();
    return std::any_of(listed.begin(), listed.end(),
                       [&rule](const auto& r) { return r.get() == &rule; });
}

}  // namespace

std::vector<OCOAction> OCOCatchUp::settle(OCOContractEntry& rule, bool removed) {
    std::vector<OCOAction> actions;
    const OCOLegOrders legs = LegOrdersOf(rule);
    std::vector<OCORequest> left;
    std::wstring told;
    const auto add = [&told](const std::wstring& text) {
        told += (told.empty() ? L"" : L"; ") + text;
    };
    bool changed = false;
    std::wstring ambiguous, ambiguousOrder;
    // The only order like a request entered since it went is taken for it; with more than one,
    // none is, and their numbers come back.
    struct Like {
        std::wstring taken;
        std::vector<std::wstring> others;
    };
    // The rules' own requests alike still waiting, this one included: as many orders as those
    // are all the rules' own (two pairs of one order at one price), the oldest first.
    const auto alikeWaiting = [&](const OCORequest& r, std::int32_t side) {
        std::size_t alike = 0;
        const auto count = [&](const auto& rules) {
            for (const auto& other : rules) {
                if (!other || other->Account != rule.Account || other->Contract != rule.Contract)
                    continue;
                const bool open =
                    r.Kind == OCORequestKind::Order ? other->RefNo == kRuleOrderUnanswered
                    : r.Kind == OCORequestKind::Stop
                        ? other->StopOrderNo.empty() || other->LegState == kLegsCutting
                        : other->LimitOrderNo.empty();
                for (const OCORequest& q : other->Requests)
                    if (open && q.Unknown && q.Kind == r.Kind && q.Lots == r.Lots &&
                        oco::SamePrice(q.Price, r.Price) && oco::Candidates(q).empty() &&
                        (r.Kind == OCORequestKind::Order ? other->Side
                                                         : LegOrdersOf(*other).side) == side)
                        ++alike;
            }
        };
        count(rules_.ocoContractEntries());
        count(rules_.withdrawingOCOEntries());
        return alike;
    };
    const auto takeLike = [&](const OCORequest& r, std::int32_t side) {
        const auto found =
            book_.legsLike(r.After, rule.Account, rule.Contract, side, r.Lots, r.Price, taken_);
        const std::size_t alike = alikeWaiting(r, side);
        Like like;
        if (!found.empty() && found.size() <= std::max<std::size_t>(alike, 1)) {
            like.taken = found.front();
            taken_.insert(like.taken);
        } else {
            like.others = found;
        }
        return like;
    };
    const auto joined = [](const std::vector<std::wstring>& numbers, const wchar_t* between) {
        std::wstring text;
        for (const std::wstring& n : numbers) text += (text.empty() ? L"" : between) + n;
        return text;
    };
    const std::wstring onlyLikeIt =
        L"the only order like it entered since it was sent: one you entered yourself meanwhile "
        L"would look the same";
    for (const OCORequest& r : rule.Requests) {
        if (!r.Unknown) {
            left.push_back(r);
            continue;
        }
        // What the books do not show yet of a request the gateway may still act on is not
        // taken as never done.
        const bool mayComeLate = late_ && late_(rule, r);
        switch (r.Kind) {
            case OCORequestKind::Limit: {
                // Told already that the books cannot tell its order from the trader's.
                if (!oco::Candidates(r).empty()) {
                    left.push_back(r);
                    continue;
                }
                if (!rule.LimitOrderNo.empty()) break;
                // Only an order entered after it went: never a look-alike that stood before. The
                // gateway echoes nothing the program chose for the order, so one the trader
                // entered since looks the same: with two, neither is taken_.
                const Like like = takeLike(r, legs.side);
                if (like.taken.empty() && like.others.empty() && mayComeLate) {
                    left.push_back(r);
                    continue;
                }
                if (!like.taken.empty() && removed) {
                    // Kept with its request, told once: known as a leg all the same (its fill
                    // closes a position), also after a restart.
                    OCORequest kept = r;
                    kept.Target = like.taken;
                    left.push_back(kept);
                    changed = true;
                    // A removed rule's leg is withdrawn once found; the only order like it may
                    // be the trader's own, entered while the leg never reached the gateway.
                    add(L"an order like its limit leg (" + like.taken +
                        L") was entered since the leg was sent; it may be the leg or one you "
                        L"entered yourself, so it is not withdrawn. Check it and withdraw it "
                        L"yourself if it is the leg");
                } else if (!like.taken.empty()) {
                    oco::Numbered(rule, false, like.taken, 0);
                    add(L"its limit leg (" + like.taken +
                        L") was found on the gateway and tied "
                        L"again (" +
                        onlyLikeIt + L")");
                } else if (!like.others.empty()) {
                    OCORequest kept = r;
                    kept.Target = joined(like.others, L"/");
                    left.push_back(kept);
                    ambiguous +=
                        oco::LimitLegText(legs) + L" was sent but its answer was lost, and " +
                        FormatInt(static_cast<int>(like.others.size())) +
                        L" orders like it were entered since (" + joined(like.others, L", ") +
                        L"): one of them may be yours, so none is taken as the leg";
                    changed = true;
                    continue;
                }
                break;
            }
            case OCORequestKind::Stop: {
                // Told already: a removed rule's stop leg found only by its values.
                if (!oco::Candidates(r).empty()) {
                    left.push_back(r);
                    continue;
                }
                if (!stops_.listedKnown) {
                    left.push_back(r);
                    continue;
                }
                // Standing, fired or withdrawn: the stop list says which. A stop the trader
                // entered since with the same values looks the same: with more such stops than
                // the rules' own requests alike, none is taken_.
                const auto alike = [&](const OCOStopListed& s) {
                    return s.account == rule.Account && s.contract == rule.Contract &&
                           s.side == legs.side && s.quantity == r.Lots &&
                           oco::SamePrice(s.price, legs.stopPrice) && taken_.count(s.number) == 0 &&
                           oco::NumberBefore(r.After, s.number);
                };
                std::vector<const OCOStopListed*> like;
                for (const OCOStopListed& s : stops_.listed)
                    if (alike(s) && oco::SamePrice(s.trigger, r.Price)) like.push_back(&s);
                // The list names no stop withdrawn since: one whose withdrawal the program heard
                // is alike too (its reply carries no trigger), the leg someone else withdrew,
                // never one to enter again.
                std::vector<OCOStopListed> heard;
                for (const OCOBookRecord& b : book_.records())
                    if (b.status == kBooksStopWithdrawn &&
                        std::none_of(stops_.listed.begin(), stops_.listed.end(),
                                     [&b](const OCOStopListed& s) { return s.number == b.number; }))
                        heard.push_back({b.number, b.status, b.account, b.contract, b.side,
                                         b.quantity, b.price, std::nullopt});
                // A removed rule's leg so withdrawn leaves nothing to withdraw or tell.
                for (const OCOStopListed& s : heard)
                    if (!removed && alike(s)) like.push_back(&s);
                std::sort(like.begin(), like.end(),
                          [](const OCOStopListed* a, const OCOStopListed* b) {
                              return oco::NumberBefore(a->number, b->number);
                          });
                if (like.empty() && mayComeLate) {
                    left.push_back(r);
                    continue;
                }
                // More such stops than the rules' own requests alike: one of them is the
                // trader's, whichever the number order, and none is taken, removed rule or not.
                const bool fits =
                    like.size() <= std::max<std::size_t>(alikeWaiting(r, legs.side), 1);
                if (fits && !like.empty() && removed) {
                    OCORequest kept = r;
                    kept.Target = like.front()->number;
                    left.push_back(kept);
                    changed = true;
                    add(L"a stop order like its stop leg (" + like.front()->number +
                        L") was entered since the leg was sent; it may be the leg or one you "
                        L"entered yourself, so it is not withdrawn. Check it and withdraw it "
                        L"yourself if it is the leg");
                } else if (fits && !like.empty()) {
                    const std::wstring number = like.front()->number;
                    // The old stop of a cut is gone: this one is the leg now, the cut done; the
                    // stop list or its reply says whether it still stands.
                    if (rule.LegState == kLegsCutting || rule.StopOrderNo.empty())
                        oco::Numbered(rule, true, number, r.Lots);
                    if (rule.LegState == kLegsCutting) rule.LegState = kLegsPlaced;
                    taken_.insert(number);
                    // One withdrawn is told so by the rule's own step.
                    if (stops_.seen(rule.Account, number) != OCOStopSeen::Gone)
                        add(L"its stop leg (" + number +
                            L") was found on the gateway and tied again (the only stop order "
                            L"like it entered since it was sent: one you entered yourself "
                            L"meanwhile would look the same)");
                } else if (!like.empty()) {
                    std::vector<std::wstring> numbers;
                    for (const OCOStopListed* s : like) numbers.push_back(s->number);
                    if (rule.LegState == kLegsCutting) rule.StopOrderNo.clear();
                    // Kept with their numbers, as a limit leg's are: the fill of an order any of
                    // them places may close the position, and is known so.
                    OCORequest kept = r;
                    kept.Target = joined(numbers, L"/");
                    left.push_back(kept);
                    changed = true;
                    ambiguous += oco::StopLegText(legs, r.Lots) +
                                 L" was sent but its answer was lost, and " +
                                 FormatInt(static_cast<int>(like.size())) +
                                 L" stop orders like it were entered since (" +
                                 joined(numbers, L", ") +
                                 L"): one of them may be yours, so none is taken as the leg";
                    continue;
                }
                break;
            }
            case OCORequestKind::Order: {
                if (rule.RefNo != kRuleOrderUnanswered) break;
                const Like like = takeLike(r, rule.Side);
                if (like.taken.empty() && like.others.empty() && mayComeLate) {
                    left.push_back(r);
                    continue;
                }
                if (!like.taken.empty()) {
                    rule.RefNo = like.taken;
                    add(L"the order of its automatic rule (" + like.taken +
                        L") was found on the gateway and tied again (" + onlyLikeIt +
                        L"); its pair follows its fill");
                } else if (!like.others.empty()) {
                    // Not guessed: its waiting rule goes, as for an order that was not sent.
                    ambiguousOrder =
                        L"Automatic OCO rule of " + rule.Contract + L" (" + rule.Account +
                        L"): its order was sent but its answer was lost, and " +
                        FormatInt(static_cast<int>(like.others.size())) +
                        L" orders like it were entered since (" + joined(like.others, L", ") +
                        L"): one of them may be yours, so none is taken as its "
                        L"order. The rule has fired and is removed; no OCO pair "
                        L"follows.";
                }
                break;
            }
            case OCORequestKind::WithdrawLimit:
                // One not of the limit leg is of the order the rule's fired stop leg placed:
                // known by its number, whatever remark replaced its message since.
                if (!r.Target.empty() && r.Target != rule.LimitOrderNo && !rule.StopOrderNo.empty())
                    stops_.placed(rule.Account, rule.StopOrderNo, r.Target);
                break;
            default:
                // A withdrawal or a cut: what stands now is in the books and the stop list.
                break;
        }
        changed = true;
    }
    if (!changed) return actions;
    // The unknown requests the catch-up settled are no longer unknown to the ledger either.
    for (const OCORequest& r : rule.Requests) {
        const bool stillUnknown = std::any_of(left.begin(), left.end(), [&r](const OCORequest& l) {
            return l.Id == r.Id && l.Unknown;
        });
        if (r.Unknown && !stillUnknown) {
            OCOAction settled(OCOAction::Kind::Settled);
            settled.request = r.Id;
            actions.push_back(std::move(settled));
        }
    }
    rule.Requests = std::move(left);
    if (!ambiguousOrder.empty()) {
        rules_.removeOCOContractEntry(rule.id);
        journal_.store();
        oco::Tell(actions, ambiguousOrder);
        return actions;
    }
    if (!ambiguous.empty()) {
        // Its limit leg unknown, the rule can keep nothing tied: the trader decides.
        add(ambiguous);
        if (InStore(rules_, rule) && rule.Status == kRuleWaiting) {
            rule.LegState = kLegsFailed;
            add(rule.StopOrderNo.empty()
                    ? L"Check those orders and withdraw the leg yourself. This rule is not "
                      L"protecting your position; nothing is sent again"
                    : L"the stop leg (" + rule.StopOrderNo +
                          L") stays on the gateway on its own. Check those orders and withdraw "
                          L"the leg yourself. This rule is not protecting your position; "
                          L"nothing is sent again");
        } else {
            add(L"Check those orders and withdraw the leg yourself");
        }
    }
    journal_.store();
    if (!told.empty()) oco::Tell(actions, oco::RuleName(rule) + told + L".");
    return actions;
}

std::vector<OCOAction> OCOCatchUp::legs(OCOContractEntry& rule) {
    std::vector<OCOAction> actions;
    // Without the gateway's stop list a stop leg may stand unseen (placing one could double it),
    // or have fired unseen (a limit leg placed alone could open a position). The rule stays as
    // it is until a catch-up that has the list.
    if (!stops_.listedKnown) return actions;
    const OCOLegOrders legs = LegOrdersOf(rule);
    const std::wstring name = oco::RuleName(rule);
    std::wstring told;
    const auto add = [&told](const std::wstring& text) {
        told += (told.empty() ? L"" : L"; ") + text;
    };
    if (rule.LegState == kLegsCutting) {
        // The old stop leg still standing: the cut's withdrawal never went; held as placed, the
        // rule is cut again below against the lots open now.
        const OCOStopSeen old = stops_.seen(rule.Account, rule.StopOrderNo);
        if (old == OCOStopSeen::Standing || old == OCOStopSeen::Fired) {
            rule.LegState = kLegsPlaced;
            journal_.store();
            return actions;
        }
        add(L"its stop leg (" + rule.StopOrderNo + L") had been withdrawn to cut it");
        rule.StopOrderNo.clear();
    }
    const int limitFilled = rule.LimitOrderNo.empty()
                                ? 0
                                : book_.filled(rule.LimitOrderNo, rule.Account, rule.Contract);
    const int open = std::max(rule.FilledQuantity - limitFilled, 0);
    // A rule with a journal was settled from it: a leg it does not name never went.
    if (rule.StopOrderNo.empty() && !rule.JournalKept) {
        const int lots = rule.LegState == kLegsCutting ? open : legs.quantity;
        // The only one: the trader's own stop with the same values looks the same.
        std::vector<std::wstring> like;
        for (const OCOStopListed& s : stops_.listed)
            if (s.status == kBooksStopStanding && s.account == rule.Account &&
                s.contract == rule.Contract && s.side == legs.side && s.quantity == lots &&
                oco::SamePrice(s.price, legs.stopPrice) &&
                oco::SamePrice(s.trigger, legs.stopTrigger) && taken_.count(s.number) == 0 &&
                oco::NumberBefore(rule.RefNo, s.number))
                like.push_back(s.number);
        if (like.size() == 1) {
            oco::Numbered(rule, true, like.front(), lots);
            taken_.insert(like.front());
            add(L"its stop leg (" + like.front() + L") was found on the gateway and tied again");
        } else if (like.size() > 1) {
            // Another stop would double the one standing: the trader decides.
            rule.LegState = kLegsFailed;
            journal_.store();
            oco::Tell(
                actions,
                name + L"stop orders like its stop leg stand on the gateway (" + like.front() +
                    L", " + like[1] +
                    L"): one of them may be yours, so none is taken as the leg and none is sent. "
                    L"Check them and the limit leg yourself. This rule is not protecting your "
                    L"position; nothing is sent again.");
            return actions;
        }
    }
    if (rule.LimitOrderNo.empty() && !rule.JournalKept) {
        const std::wstring limit = book_.legLike(rule.RefNo, rule.Account, rule.Contract, legs.side,
                                                 legs.quantity, legs.limitPrice, taken_);
        if (!limit.empty()) {
            oco::Numbered(rule, false, limit, 0);
            taken_.insert(limit);
            add(L"its limit leg (" + limit + L") was found on the gateway and tied again");
        }
    }
    rule.LegState = kLegsPlacing;
    journal_.store();
    const int nowOpen = std::max(
        rule.FilledQuantity - (rule.LimitOrderNo.empty()
                                   ? 0
                                   : book_.filled(rule.LimitOrderNo, rule.Account, rule.Contract)),
        0);
    // What goes is told in the rule's one line, as sent or as refused.
    const auto line = [&name, &told](const std::wstring& more) {
        return name + told + (told.empty() || more.empty() ? L"" : L"; ") + more;
    };
    const auto send = [&](OCOAction::Kind kind, int lots, const std::wstring& sent,
                          const std::wstring& unsent, const std::wstring& unsentAfter) {
        OCOAction action(kind);
        action.lots = lots;
        action.text = line(sent) + L".";
        action.unsent = unsent;
        action.unsentAfter = unsentAfter;
        actions.push_back(std::move(action));
        return actions;
    };
    if (rule.StopOrderNo.empty() && rule.LimitOrderNo.empty()) {
        rule.LegState = kLegsNone;
        return send(OCOAction::Kind::PlacePair, legs.quantity,
                    L"no leg of it was on the gateway; its pair was sent: " +
                        oco::StopLegText(legs, legs.quantity) + L" and " + oco::LimitLegText(legs),
                    told.empty() ? std::wstring() : line({}), told.empty() ? L"" : L".");
    }
    if (rule.StopOrderNo.empty() || rule.LimitOrderNo.empty()) {
        // One leg missing: sent while what it closes is still there, else the rule ends.
        const bool stop = rule.StopOrderNo.empty();
        const std::wstring& other = stop ? rule.LimitOrderNo : rule.StopOrderNo;
        const std::wstring leg = stop ? oco::StopLegText(legs, nowOpen) : oco::LimitLegText(legs);
        if (stop ? nowOpen > 0
                 : stops_.seen(rule.Account, rule.StopOrderNo) == OCOStopSeen::Standing)
            return send(stop ? OCOAction::Kind::PlaceStopLeg : OCOAction::Kind::PlaceLimitLeg,
                        stop ? nowOpen : legs.quantity,
                        std::wstring(stop ? L"its stop" : L"its limit") +
                            L" leg was not on the gateway: " + leg + L" was sent",
                        line(leg + L" could not be sent"),
                        std::wstring(stop ? L"; the limit leg (" : L"; the stop leg (") + other +
                            L") stays on the gateway on its own. This rule is not protecting "
                            L"your position.");
        rule.LegState = kLegsPlaced;
        rule.Status = kRuleEnded;
        journal_.store();
        add(stop ? L"the limit leg (" + other +
                       L") was filled; no stop leg is needed. This rule has ended"
                 : L"its stop leg (" + other +
                       L") is no longer standing; no limit leg was sent. Check your position");
    } else {
        rule.LegState = kLegsPlaced;
        journal_.store();
    }
    if (!told.empty()) oco::Tell(actions, name + told + L".");
    return actions;
}

std::vector<OCOAction> OCOCatchUp::order(OCOContractEntry& rule) {
    std::vector<OCOAction> actions;
    // An automatic rule's order whose answer never came: one of its account, contract, side,
    // lots and price that no rule holds is the one it sent.
    const std::wstring own = rule.JournalKept
                                 ? std::wstring()
                                 : book_.legLike(L"", rule.Account, rule.Contract, rule.Side,
                                                 rule.Quantity, rule.Price, taken_);
    if (!own.empty()) {
        rule.RefNo = own;
        taken_.insert(own);
        journal_.store();
        oco::Tell(actions, oco::RuleName(rule) +
                               L"the order of its automatic rule was found on the gateway and "
                               L"tied again; its pair follows its fill.");
        return actions;
    }
    rules_.removeOCOContractEntry(rule.id);
    journal_.store();
    oco::Tell(
        actions,
        L"Automatic OCO rule of " + rule.Contract + L" (" + rule.Account +
            L"): its price condition was met, but its order is not on the gateway (it was not "
            L"sent). The rule has fired and is removed; no OCO pair follows.");
    return actions;
}

std::vector<OCOAction> OCOCatchUp::held(const OCOContractEntry& rule, bool stop,
                                        const std::wstring& number, bool reached) {
    std::vector<OCOAction> actions;
    // Not the limit leg's: the order its fired stop leg placed, kept in the copy's journal.
    const bool stopsOrder =
        !stop && std::any_of(rule.Requests.begin(), rule.Requests.end(), [&](const OCORequest& r) {
            return r.Kind == OCORequestKind::WithdrawLimit && r.Target == number;
        });
    const std::wstring withdrawn = stopsOrder
                                       ? L"the order (" + number + L") its triggered stop leg placed"
                                       : oco::WithdrawnNamed(rule, stop, number);
    // Sent, it is kept apart until its answer, and told then.
    const auto withdraw = [&](int lots) {
        OCOAction action(OCOAction::Kind::WithdrawOrder);
        action.stop = stop;
        action.number = number;
        action.lots = lots;
        action.text =
            oco::RuleName(rule) + withdrawn + L" was withdrawn now that the gateway link is back.";
        action.lastIfSent = true;
        actions.push_back(std::move(action));
    };
    if (stop) {
        const OCOStopSeen seen = stops_.seen(rule.Account, number);
        if (seen == OCOStopSeen::Standing) {
            withdraw(0);
        } else if (seen != OCOStopSeen::Gone) {
            // Listed as fired, or an order it placed in the books: triggered. Neither, and a
            // withdrawal that may have reached the gateway withdrew it.
            OCOContractEntry named = rule;
            named.StopOrderNo = number;
            const std::optional<OCOBookRecord> placed = stops_.order(named, book_);
            const bool fired = seen == OCOStopSeen::Fired || placed.has_value();
            const std::wstring stopLeg = oco::RuleName(rule) + oco::LegNamed(true, number);
            const int pending =
                placed && oco::IsWorking(placed->status)
                    ? std::max(placed->quantity.value_or(0) - placed->filled, 0)
                    : 0;
            if (fired && pending > 0) {
                // The removal withdraws what its stop leg placed as it would the leg.
                OCOAction action(OCOAction::Kind::WithdrawOrder);
                action.number = placed->number;
                action.lots = pending;
                action.text = stopLeg +
                              L" was triggered before its withdrawal reached the gateway; the "
                              L"order it placed (" +
                              placed->number + L") was withdrawn. Check your position.";
                actions.push_back(std::move(action));
            } else if (fired)
                oco::Tell(actions, stopLeg +
                                       L" was no longer standing when the gateway link came back: "
                                       L"it was triggered before its withdrawal reached the "
                                       L"gateway. Check your position.");
            else if (reached)
                oco::Tell(actions, stopLeg + L" was withdrawn.");
            else
                oco::Tell(actions, stopLeg +
                                       L" was no longer standing when the gateway link came back: "
                                       L"it may have been triggered. Check your position.");
        }
    } else {
        const OCOBookRecord* own = book_.order(number, rule.Account, rule.Contract);
        const int filled = book_.filled(number, rule.Account, rule.Contract);
        // What it traded while its withdrawal waited is the trader's to know.
        if (filled > 0)
            oco::Tell(actions, oco::RuleName(rule) + withdrawn + L" traded " +
                                   FormatInt(filled) +
                                   L" lots while its withdrawal waited for the gateway link. "
                                   L"Check your position.");
        const int open = own == nullptr || !oco::IsWorking(own->status)
                             ? 0
                             : own->quantity.value_or(rule.FilledQuantity) - filled;
        if (open > 0) withdraw(open);
    }
    OCOAction drop(OCOAction::Kind::DropWithdrawal);
    drop.stop = stop;
    drop.number = number;
    actions.push_back(std::move(drop));
    return actions;
}

}  // namespace dorvane::vexa::frontend
