#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/include/IAccount.h"
#include "api/include/IAgent.h"
#include "api/include/IOrderDetail.h"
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

using OrderRecords = std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>;

// What the program sent and what the books listed at that moment.
struct SentRequest {
    std::int32_t action = 0;  // ISingleOrder::getAction
    bool local = true;
    std::wstring account;
    std::wstring contract;
    std::int64_t side = -1;
    double price = 0;
    std::int64_t quantity = 0;
    // The order a cancel, amend or withdrawal acts on.
    std::wstring target;
    // The order number its answer gave (a local place's); empty until then, and for a foreign
    // place (its answer gives none).
    std::wstring number;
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

// What the books were at each new order's send, until its result comes. The program keeps one
// (SentOrders); a result that never comes is forgotten after a while.
class SentOrderLedger {
public:
    void Note(const qmx::ZqSharedPtrT<api::ISingleOrder>& request, SentRequest order);
    std::optional<SentRequest> Take(const api::ISingleOrder* request);
    std::size_t size() const { return entries_.size(); }

private:
    static constexpr std::size_t kKeep = 64;
    // The request is held, so that its address names no other request meanwhile.
    std::list<std::pair<qmx::ZqSharedPtrT<api::ISingleOrder>, SentRequest>> entries_;
};
SentOrderLedger& SentOrders();

// A settled window's outcome.
struct WaitingSettlement {
    const void* key = nullptr;
    Settlement settlement;
};

// The unconfirmed requests by key (their windows), oldest first.
class UnconfirmedOrders {
public:
    void Add(const void* key, SentRequest order);
    void Remove(const void* key);
    bool Contains(const void* key) const;
    bool empty() const { return waiting_.empty(); }

    // Each request in the order it was sent, by SettleRequest. A held or not reached one is
    // forgotten; the others keep waiting. Orders found here are added to `taken`.
    std::vector<WaitingSettlement> Settle(const OrderRecords& local, const OrderRecords& foreign,
                                          std::set<std::wstring>& taken, bool booksFinal);

    // The window's status text for an outcome.
    static int StatusTextId(Settled outcome);

private:
    std::list<std::pair<const void*, SentRequest>> waiting_;
};

}  // namespace dorvane::vexa::frontend
