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

// Orders whose request went out and was never answered (the link dropped, the call timed out):
// the gateway may hold them or not, and only its books can tell. The order records the gateway
// sends back carry nothing the program chose for an order (a local place's unique key goes out
// and comes back in no record), so an order is known by its market, account, contract, side,
// price and quantity, and only among the orders the books did not list when it was sent: never
// an earlier look-alike. GUI thread only.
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

// What the program sent for one order and what the books listed then.
struct SentOrder {
    bool local = true;
    std::wstring account;
    std::wstring contract;
    std::int64_t side = -1;
    double price = 0;
    std::int64_t quantity = 0;
    // The numbers the books of its market listed when it was sent; without them (not noted at
    // its send) any look-alike may be an earlier order, and one found is not taken for it.
    std::set<std::wstring> listedBefore;
    bool listedKnown = true;
};

// Every order the agent's books list for a market (pending, working, finished and, locally,
// awaiting approval: a supervisor's only).
std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> BookedOrders(api::IAgent& agent, bool local);
// The request is for a local account (an unknown account counts as local).
bool RequestIsLocal(api::IAgent* agent, const api::ISingleOrder& order);
// The request's own values, with the numbers `listed` holds as those listed before.
SentOrder DescribeSentOrder(const api::ISingleOrder& order, bool local,
                            const std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>& listed);
// The order an order record belongs to: its own number, or for a fill the order it refers to.
std::wstring OrderIdentity(const api::IOrderDetail& record);

// What the books were at each new order's send, until its result comes. The program keeps one
// (SentOrders); a result that never comes is forgotten after a while.
class SentOrderLedger {
public:
    void Note(const qmx::ZqSharedPtrT<api::ISingleOrder>& request, SentOrder order);
    std::optional<SentOrder> Take(const api::ISingleOrder* request);
    std::size_t size() const { return entries_.size(); }

private:
    static constexpr std::size_t kKeep = 64;
    // The request is held, so that its address names no other request meanwhile.
    std::list<std::pair<qmx::ZqSharedPtrT<api::ISingleOrder>, SentOrder>> entries_;
};
SentOrderLedger& SentOrders();

enum class Settled {
    kHeld,        // the books hold it: its request was answered
    kNotReached,  // the books hold no such order: it never reached the server
    kAmbiguous,   // the books hold more such orders than requests wait for them: not guessed
};
struct Settlement {
    const void* key = nullptr;
    Settled outcome = Settled::kNotReached;
    qmx::ZqSharedPtrT<api::IOrderDetail> order;  // kHeld: the order
};

// The unconfirmed orders by key (their windows), oldest first.
class UnconfirmedOrders {
public:
    void Add(const void* key, SentOrder order);
    void Remove(const void* key);
    bool Contains(const void* key) const;
    bool empty() const { return waiting_.empty(); }

    // After an answered recovery of the books: each order in the order it was sent. An order the
    // books hold, or hold none of, is settled and forgotten; an ambiguous one keeps waiting for
    // the next recovery. `taken` holds the orders (OrderIdentity) already answering another
    // request; those found here are added.
    std::vector<Settlement> Settle(const std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>& local,
                                   const std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>& foreign,
                                   std::set<std::wstring>& taken);

    // The window's status text for an outcome.
    static int StatusTextId(Settled outcome);

private:
    std::list<std::pair<const void*, SentOrder>> waiting_;
};

}  // namespace dorvane::vexa::frontend
