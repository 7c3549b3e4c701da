#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/services/orders/OCORuleBooks.h"
#include "gui/settings/OrderRuleStore.h"

// The rule that holds a placed OCO pair against the books: given the rule, the books as the API
// library lists them and what is known of the stop legs, what to withdraw, cut and tell, and
// when the rule ends. Every event that concerns a pair (an order reply, a request's answer, a
// catch-up after a recovery) comes to this one step; the executor sends what it asks for, in
// order. No window, no agent.
namespace dorvane::vexa::frontend {

namespace oco {
inline constexpr wchar_t kEnded[] = L" This rule has ended.";
// "OCO of order N (contract, account): ", the start of every line told of a rule.
std::wstring RuleName(const OCOContractEntry& rule);
std::wstring LegNamed(bool stop, const std::wstring& number);
// What a withdrawal of the rule's withdraws: a leg, or the order its fired stop leg placed.
std::wstring WithdrawnNamed(const OCOContractEntry& rule, bool stop, const std::wstring& number);
std::wstring PriceText(double value);
// "the limit leg (SELL 2 at 25660)", "the stop leg (SELL 2, trigger 25620, price 25615)".
std::wstring LimitLegText(const OCOLegOrders& legs);
std::wstring StopLegText(const OCOLegOrders& legs, int quantity);
// What the order service's checks said, after what was refused.
std::wstring Because(const std::wstring& refusal);
// A leg's request whose answer was lost and whose order the books could not tell apart from
// orders alike entered since: the numbers of those orders, kept in its target.
std::vector<std::wstring> Candidates(const OCORequest& request);
// The leg's number (a stop leg's for `lots`), as its answer tells it or a recovery finds it.
void Numbered(OCOContractEntry& rule, bool stop, const std::wstring& number, int lots);
}  // namespace oco

// One thing a step asks for.
struct OCOAction {
    enum class Kind {
        Shown,            // the rule's label changed: the lists show it again
        Tell,             // `text`
        End,              // the rule ends (saved), `endedHow` when given
        WithdrawLeg,      // a leg (`stop`: which) for `lots`; `text` told once answered
        WithdrawOrder,    // the order `number` a fired stop leg placed, for `lots` (`stop`:
                          // the stop order `number`)
        ReduceStopOrder,  // that order cut by `lots` to the `open` lots still held
        CutStop,          // the stop leg cut to `lots`, the limit leg having filled `open`
        ReleaseClosedLots,
        // An ended rule whose legs both traded, together more than its lots: told once.
        BothTradedLate,
        // A request whose lost answer the books settled: no longer unknown (`request`).
        Settled,
        // Sent as asked; `text` told when sent, else `unsent`, why, `unsentAfter` (when
        // `unsent` is given). A leg that cannot be sent leaves the rule protecting nothing.
        PlacePair,
        PlaceStopLeg,  // for `lots`
        PlaceLimitLeg,
        // Both legs of the rule named to withdraw before either withdrawal goes.
        KeepApart,
        // The rules of the rule's order held against its fills.
        Order,
        // The rule held against the books again (a pair), then: nothing, its order's lots
        // while it still waits, or as an ended rule when the pair's step changed nothing.
        Hold,
        HoldThenLots,
        HoldOrEnded,
        // A removed rule's leg `number` (`stop`: which) no longer kept apart to withdraw.
        DropWithdrawal,
    };
    explicit OCOAction(Kind what) : kind(what) {}
    Kind kind;
    bool stop = false;
    int lots = 0;
    int open = 0;
    std::wstring number, text;
    std::wstring unsent, unsentAfter;
    int request = 0;
    // The rule it is for, when not the one the step was asked about.
    std::shared_ptr<OCOContractEntry> rule;
    // WithdrawLeg: the rule ends when the withdrawal cannot be sent.
    bool endIfNotSent = false;
    // WithdrawOrder: sent, nothing after it applies (its answer settles the rule).
    bool lastIfSent = false;
    std::optional<int> endedHow;
};

namespace oco {
// A line told.
OCOAction Told(std::wstring text);
void Tell(std::vector<OCOAction>& actions, std::wstring text);
}  // namespace oco

class OCOReconcile {
public:
    // `uncut`: stop legs whose cut was refused (not tried again); `reduced`: the orders of
    // fired stop legs cut for as many lots held ("number/lots"), added to as they are cut.
    // `refused`: legs whose withdrawal was refused while the books did not say why (not tried
    // again), added to as they are.
    OCOReconcile(const OCOStops& stops, const std::set<std::wstring>& uncut,
                 std::set<std::wstring>& reduced, std::set<std::wstring>& refused)
        : stops_(stops), uncut_(uncut), reduced_(reduced), refused_(refused) {}

    // A placed pair with no request on its way, held against `book` (`catchUp`: after a
    // recovery, what happened unseen is told). Its label fields change here; the rest is in
    // actions(), in order. True when the rule changed.
    bool pair(OCOContractEntry& rule, const OCOBook& book, bool catchUp);
    // The answer to a withdrawal of a leg of a rule still waiting (or of the order its fired
    // stop leg placed): the rule ends as the books show it, or waits once for the reply that
    // says why it was refused.
    void withdrawn(OCOContractEntry& rule, const OCOBook& book, bool stop,
                   const std::wstring& number, bool success, const std::wstring& toldWhenDone);
    // An ended rule whose stop fired: the order it placed, still working, closes at most the
    // lots still held (the limit leg may have traded before its withdrawal landed, its fills
    // heard only later); what it would sell beyond them is cut, or withdrawn when none is held.
    void ended(const OCOContractEntry& rule, const OCOBook& book);
    const std::vector<OCOAction>& actions() const { return actions_; }

private:
    void shown() { actions_.emplace_back(OCOAction::Kind::Shown); }
    void tell(std::wstring text);
    void end(std::optional<int> how = std::nullopt);
    void withdrawLeg(bool stop, int lots, std::wstring text, bool endIfNotSent = false);
    // The order a fired stop placed was rejected once the limit leg had filled: told, ended.
    void rejectedAfterFill(const OCOContractEntry& rule, const std::wstring& number);
    void withdrawOrder(const std::wstring& number, int lots, std::wstring text);
    void reduce(const std::wstring& number, int by, int open);
    void cut(int lots, int limitFilled);
    void releaseClosed() { actions_.emplace_back(OCOAction::Kind::ReleaseClosedLots); }

    const OCOStops& stops_;
    const std::set<std::wstring>& uncut_;
    std::set<std::wstring>& reduced_;
    std::set<std::wstring>& refused_;
    std::vector<OCOAction> actions_;
};

}  // namespace dorvane::vexa::frontend
