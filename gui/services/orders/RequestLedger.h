#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/include/IAccount.h"
#include "api/include/IAgent.h"
#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"
#include "api/include/ISingleOrder.h"

// Which order in the books is a sent request's. The order records the gateway sends back carry
// nothing the program chose for an order (a local place's unique key goes out and comes back in
// no record), so an order is known by the number its answer gave, or else by its market,
// account, contract, side, price and lots among the records the books did not list when it was
// sent: never an earlier look-alike. Every part of the program that must tie a request to its
// order (the order windows, pending amends, the OCO rules) settles it with SettleRequest.
// GUI thread only.
namespace dorvane::vexa::frontend {

// The order window's status while the outcome is unknown, once the books hold no such order,
// and while they hold more than one that could be it.
inline constexpr int kTextOrderNotConfirmed = 9590;
inline constexpr int kTextOrderNotReached = 9591;
inline constexpr int kTextOrderAmbiguous = 9592;
// What a request without a window (a withdrawal, an amend) whose answer never came tells, and
// a stop order request's.
inline constexpr int kTextRequestNotConfirmed = 9593;
inline constexpr int kTextStopRequestNotConfirmed = 9594;

// The statuses the books give orders and stop orders.
inline constexpr wchar_t kBooksDone[] = L"DN";
inline constexpr wchar_t kBooksWithdrawn[] = L"WD";
inline constexpr wchar_t kBooksRejected[] = L"RJ";
inline constexpr wchar_t kBooksAwaitingApproval[] = L"PA";
inline constexpr wchar_t kBooksStopStanding[] = L"SO";
inline constexpr wchar_t kBooksStopFired[] = L"SP";
inline constexpr wchar_t kBooksStopWithdrawn[] = L"SW";

using OrderRecords = std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>;
using StopRecords = std::vector<qmx::ZqSharedPtrT<api::IStopOrderDetail>>;

// What the program sent and what the books listed at that moment.
struct SentRequest {
    std::int32_t action = 0;  // ISingleOrder::getAction
    bool local = true;
    std::wstring account;
    std::wstring contract;
    std::int64_t side = -1;
    double price = 0;
    std::int64_t quantity = 0;
    // The order a cancel, amend, withdrawal or decision acts on.
    std::wstring target;
    // A cancel that withdraws its order for an amend: the price the amend's re-input places once
    // that cancel is known to have withdrawn it.
    bool amend = false;
    double newPrice = 0;
    // The order number its answer gave (a local place's); empty until then, and for a foreign
    // place (its answer gives none).
    std::wstring number;
    // Its answer was an acceptance: the server holds it, whatever its books list yet.
    bool reached = false;
    // The numbers and identities the books of its market listed when it was sent; without them
    // (not noted at its send) any look-alike may be an earlier order, and none is taken for it.
    std::set<std::wstring> listedBefore;
    bool listedKnown = true;
};

// Every record the agent's books list for a market (pending, working, done with the fills and,
// locally, awaiting approval: a supervisor's only).
OrderRecords BookedOrders(api::IAgent& agent, bool local);
// The request is for a local account (an unknown account counts as local).
bool RequestIsLocal(api::IAgent* agent, const api::ISingleOrder& order);
// The request's own values, with what `listed` holds as listed at its send.
SentRequest DescribeSentRequest(const api::ISingleOrder& order, bool local,
                                const OrderRecords& listed);
// The order a record belongs to: its own number, or for a fill the order it refers to.
std::wstring OrderIdentity(const api::IOrderDetail& record);
// The two requests ask for the same order: nothing in the books can tell their orders apart.
bool SameValues(const SentRequest& a, const SentRequest& b);

enum class Settled {
    kHeld,        // the books hold its order: the request reached the server
    kNotReached,  // the books hold no such order and can no longer come to: it never arrived
    kAmbiguous,   // more such orders than requests waiting for them: told, never guessed
    kChecking,    // the books cannot tell yet
};
struct Settlement {
    Settled outcome = Settled::kChecking;
    qmx::ZqSharedPtrT<api::IOrderDetail> order;  // kHeld: the order's own record, else a fill
    std::wstring identity;                       // kHeld: its OrderIdentity
};

// The one settle rule. `books`: the records of the request's market as the library lists them
// (a fully filled order by its fills alone, a partly filled foreign order cut to its open lots).
// `taken`: orders (OrderIdentity) already answering other requests. `alikeWaiting`: the requests
// still waiting with the same values, this one included. `booksFinal`: the gateway can no longer
// book it (its late answer's grace has passed, or a recovery after that still lists nothing);
// before that an order the books do not list is still being checked.
//
// By the number in its answer when known; else among the records entered after the send with
// its values: the order itself (a foreign one's open remainder: at most the lots sent), or a
// fill of it (its own lots at most those sent).
Settlement SettleRequest(const SentRequest& sent, const OrderRecords& books,
                         const std::set<std::wstring>& taken, std::size_t alikeWaiting,
                         bool booksFinal);
// One record by the same rule, look-alikes not weighed: it is the request's order or a fill of
// it (by the answer's number when known), or may be (by its values, entered after the send).
bool MayBeRequestsOrder(const SentRequest& sent, const api::IOrderDetail& record);

// Kinds the ledger notes beside ISingleOrder's actions: a supervisor's decision on an order
// awaiting approval (sent without a request object; no answer to it reaches the program, only the
// order's reply or the books tell what became of it).
inline constexpr std::int32_t kLedgerApprove = 101;
inline constexpr std::int32_t kLedgerReject = 102;

// How long after an unanswered call the gateway may still book it (an answer held up in its
// queue): until then a recovery that does not list the order does not say it never arrived.
inline constexpr std::uint64_t kLateAnswerGraceMs = 30000;

enum class RequestAnswer {
    kWaiting,   // sent, no answer yet
    kAccepted,  // the gateway took it (a local place's answer carries the order's number)
    kRefused,   // the gateway or the library refused it: nothing was booked
    kUnknown,   // the answer never came: only the books can tell
    kSettled,   // was unknown; the books have told
};

struct LedgerEntry {
    // Held, so that its address names no other request meanwhile; empty for a decision.
    qmx::ZqSharedPtrT<api::ISingleOrder> request;
    SentRequest sent;
    RequestAnswer answer = RequestAnswer::kWaiting;
    std::uint64_t sentAtMs = 0;
    // Wall-clock milliseconds of its send: a later run reads the late answer's grace by it.
    std::int64_t sentAtWallMs = 0;
    // The OCO rules' journal keeps it across an exit or a crash and settles it at their
    // catch-up: not kept for the next run here, or it would be told twice.
    bool journaled = false;
};

// The file in the per-user folder that keeps the requests whose answer never came, so that the
// next run settles them from the books even after a crash.
inline constexpr const wchar_t* kUnansweredFileName = L"Unanswered.ini";

// What the books say became of an earlier run's request.
enum class CarriedState {
    kPlaced,        // its order is held (Settlement::order)
    kNotReached,    // no order like it: it never reached the server
    kAmbiguous,     // more orders like it than requests: told, never guessed
    kWorking,       // the order it acts on: open (working, pending)
    kWithdrawn,     // ... withdrawn
    kFilled,        // ... fully filled (listed by its fills)
    kRejected,      // ... rejected
    kAwaiting,      // ... still awaiting approval
    kNotListed,     // ... not in the lists at all
    kStopStanding,  // the stop order it acts on (or placed): standing
    kStopFired,
    kStopWithdrawn,
    kStopGone,    // no longer in the stop list: withdrawn (one that fired stays listed)
    kStopsAlike,  // a stop placed: the stop list holds ones like it (`stops`), whether its own or
                  // earlier ones is not known
};

// A request of an earlier run settled from this run's books: its line and what it became.
struct CarriedSettlement {
    std::wstring line;
    SentRequest sent;
    CarriedState state = CarriedState::kNotReached;
    Settlement settlement;            // kPlaced
    std::wstring number;              // the order or stop order the state is of
    std::vector<std::wstring> stops;  // kStopsAlike: their numbers
};

// The program's ledger of the requests it sends: each is noted just before it goes, with its
// values and what the books listed at that moment, and later its answer. Every sender goes
// through Note (the order service's Submit, the OCO rules through it, approvals through
// NoteDecision). Answered requests are forgotten after a while; unknown ones are kept until the
// books settle them.
class RequestLedger {
public:
    // `sent` as DescribeSentRequest made it from the books now.
    void Note(const qmx::ZqSharedPtrT<api::ISingleOrder>& request, SentRequest sent);
    // Reads the books of the request's market itself.
    void NoteSend(api::IAgent& agent, const qmx::ZqSharedPtrT<api::ISingleOrder>& request);
    void NoteDecision(const api::IOrderDetail& order, bool approve);
    // The agent refused it before it went.
    void Drop(const api::ISingleOrder* request);
    // Its answer; `number` the order's number a local place's answer gave.
    void Answer(const api::ISingleOrder* request, RequestAnswer answer,
                const std::wstring& number = {});
    const LedgerEntry* Find(const api::ISingleOrder* request) const;
    // The OCO rules journal it themselves (LedgerEntry::journaled).
    void MarkJournaled(const api::ISingleOrder* request);
    // The cancel goes for an amend whose re-input would place `newPrice`.
    void MarkAmend(const api::ISingleOrder* cancel, double newPrice);
    // The books have told what became of a request whose answer never came.
    void SettleIfUnknown(const api::ISingleOrder* request);
    // An order's reply, or the books a recovery brought: a decision whose outcome was unknown is
    // told by its order's record once that no longer awaits approval.
    void SettleDecisions(const OrderRecords& records);
    bool AwaitsDecisions() const;
    // A cancel of the same order noted after `entry`.
    bool LaterCancelOf(const LedgerEntry& entry) const;
    // Requests whose answer never came and that the books have not settled, oldest first.
    std::vector<const LedgerEntry*> Unknown() const;
    // One line a request whose outcome is still unknown ("BUY 3 @ 20000 HSIZ4 ACC1", "Cancel
    // 1001 HSIZ4 ACC1"), a line each; empty when none is.
    std::wstring DescribeUnknown() const;
    std::size_t size() const { return entries_.size(); }
    // Forgets everything, the folder and what an earlier run left included (a new run).
    void Clear();

    // The per-user folder whose kUnansweredFileName keeps the requests whose answer never came
    // (an OCO rule's excepted: the rules' journal keeps it): what an earlier run left there is
    // read back (named at exit and settled by SettleCarried and SettleCarriedStops), and the file
    // is rewritten whenever that set changes.
    void KeepIn(std::wstring folder);
    // Writes the file now (the exit); false when it could not be written.
    bool Save() const;
    // Requests of an earlier run not settled yet.
    bool AnyCarried() const { return !carried_.empty(); }
    // After an answered recovery: each request of an earlier run by SettleRequest over this
    // run's books (`lateGraceMs` after its send the gateway can no longer act on it): a place by
    // its values, a cancel or decision by its order's number. Those the books tell leave the
    // file, told once; the others wait (an open order or none listed, until the grace is past).
    // Stop order requests wait for the stop list.
    std::vector<CarriedSettlement> SettleCarried(const OrderRecords& local,
                                                 const OrderRecords& foreign,
                                                 std::uint64_t lateGraceMs);
    // The accounts whose stop list the earlier run's stop order requests wait for.
    std::set<std::wstring> CarriedStopAccounts() const;
    // The stop list of `accounts` answered: their stop order requests, a withdrawal by its
    // stop's number, a stop placed by its values (never taken: the stops listed at its send are
    // not known); told or waiting as SettleCarried's.
    std::vector<CarriedSettlement> SettleCarriedStops(const std::set<std::wstring>& accounts,
                                                      const StopRecords& stops,
                                                      std::uint64_t lateGraceMs);

private:
    static constexpr std::size_t kKeep = 256;
    // The file, when the set of requests it keeps has changed.
    void SaveIfChanged();
    std::wstring KeptSignature() const;
    // Settles the carried requests `settle` tells (nothing: it waits), and saves.
    std::vector<CarriedSettlement> SettleCarriedBy(
        const std::function<std::optional<CarriedSettlement>(const LedgerEntry&)>& settle);
    std::list<LedgerEntry> entries_;
    std::list<LedgerEntry> carried_;
    std::wstring folder_;
    std::wstring saved_;  // the requests as last written
};
// One line naming a request ("BUY 3 @ 20000 HSIZ4 ACC1", "Cancel 1001 HSIZ4 ACC1", "Amend 1001
// to @ 20010 HSIZ4 ACC1").
std::wstring DescribeRequest(const SentRequest& request);
// The program's one ledger (GUI thread).
RequestLedger& Requests();

// A settled window's outcome.
struct WaitingSettlement {
    const void* key = nullptr;
    Settlement settlement;
};

// The requests the program follows to their order by key (their windows), oldest first: the
// answered ones until their order shows, and those whose answer never came until the books
// settle them.
class FollowedRequests {
public:
    // `unknown`: its answer never came; the gateway may still book it until `graceEndMs`.
    void Add(const void* key, SentRequest sent, bool unknown, std::uint64_t graceEndMs = 0);
    void Remove(const void* key);
    bool Contains(const void* key) const;
    const SentRequest* Find(const void* key) const;
    bool empty() const { return waiting_.empty(); }
    // Some request's outcome is still unknown and untold by the books.
    bool AnyUnknown() const;

    // After an answered recovery of the books: each request in the order it was sent, by
    // SettleRequest. An unknown one's books are final once its grace has passed: the recoveries
    // retried meanwhile close what they find. A held or not reached one is forgotten; an ambiguous
    // one is told once and keeps waiting (another request may take one of its look-alikes). Orders
    // found are added to `taken`. An answered request's order is held only once `accepts` (when
    // given) takes it for its window's: a window ends on its order's answer, not its withdrawal.
    using Accepts = std::function<bool(const void* key, const Settlement& held)>;
    std::vector<WaitingSettlement> Settle(const OrderRecords& local, const OrderRecords& foreign,
                                          std::set<std::wstring>& taken, std::uint64_t nowMs,
                                          const Accepts& accepts = {});

    // The window's status text for an outcome.
    static int StatusTextId(Settled outcome);

private:
    struct Entry {
        const void* key = nullptr;
        SentRequest sent;
        bool unknown = false;
        std::uint64_t graceEndMs = 0;
    };
    std::list<Entry> waiting_;
};

}  // namespace dorvane::vexa::frontend
