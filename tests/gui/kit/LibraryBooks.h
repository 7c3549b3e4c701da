#pragma once
// The order books as the API library really holds them, for the GUI's tests: the simulator's
// order engine stands in for the gateway, in process, and the library's own AssetsManager over a
// real ReferenceStore keeps the books, fed only by the gateway's reply texts (through the
// manager's queue entry, as the broker's messages reach it) and by its recovery answers (decoded
// by the library's decoder, as the session does). A filled order is therefore listed by its
// fills only, an approval's remark replaces the order's message, and so on, whatever the test
// author imagines.
//
// Deterministic and single-threaded: nothing arrives unless the test says so. Every order reply
// the engine publishes on the program's accounts' topics waits in the broker's queue (Pending)
// until the test delivers it; the library's notifications are collected before each call
// returns. Call it from one thread (the test's); the attached agent must outlive the attachment.
// Order numbers come from the engine's one counter from 1001 (orders, trades, stop orders).
//
// The world is the GUI tests' OrderWorld: local contract HSIZ4, foreign CLF25 (on NYMEX: the
// library's reference store takes foreign codes with a two-digit year only, so not OrderWorld's
// CLF5), local accounts ACC1 and ACC2 with AE "AE7", foreign account "F-ACC1", the program's login
// "DEMO01".
//
// Use:
//   LibraryBooks books;                 // or LibraryBooks books({.approvalAbove = 100});
//   books.Attach(*world.agent);         // queryOrders answers from the books; requests go
//   books.SetFate(Fate::AnswerLost);    //   to the gateway with the fate chosen beforehand
//   ... the code under test calls agent.placeOrder(...) ...
//   auto answers = books.TakeAnswers(); // the OrderPlacedResults the agent would post
//   auto replies = books.DeliverAll();  // the (current, previous) pairs the library posted
//   books.RecoverLocal();               // the books as the gateway now lists them
//   books.Price("HSIZ4", 19990);        // the market fills what it reaches (replies wait)
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ApiFakes.h"
#include "api/include/IOrderDetail.h"

namespace dorvane::vexa::api {
class AssetsManager;
class ReferenceStore;
}  // namespace dorvane::vexa::api
namespace vexa::gatewaysim {
class OrderEngine;
}

namespace vexa_test {

class FakeAgent;

// What becomes of the next request the program sends.
enum class Fate {
    Answered,      // reaches the gateway, its answer comes back (an acceptance or a refusal)
    Refused,       // the gateway refuses it without acting on it
    AnswerLost,    // reaches the gateway, is acted on; the answer never comes (outcome unknown)
    NeverArrived,  // lost on the way: the gateway never hears of it (outcome unknown)
    Late,          // the answer is lost and the gateway acts on it only at BookLate()
    NotSent,       // the gateway link is down: told not sent at once (api::kOrderNotSentLinkDown;
                   // a decision: approveOrder / rejectOrder return api::kErrLinkDown)
    Held,          // on its way: nothing happens until Release decides its fate
};

struct LibraryBooksOptions {
    // Local orders above this many lots wait for a supervisor's approval ("PA"); 0: none do.
    long long approvalAbove = 0;
    // The program's login is a supervisor of DEMO01 ("SUP01"): "PA" orders are listed in the
    // approval list, its local recovery holds DEMO01's orders, and its requests go as SUP01.
    bool supervisor = false;
    // The fate of a request none was set for (Held: each waits for Release).
    Fate otherwise = Fate::Answered;
};

// One order reply as the library posted it (AgentEvent::onOrderReply): the order's new state
// and the state it replaced (a detail without a record when the books held none).
struct PostedReply {
    qmx::ZqSharedPtrT<api::IOrderDetail> current, previous;
    std::string Number() const;  // the current record's order number
    std::string Status() const;
    std::string PreviousNumber() const;  // "" when the books held none
};

// A row of one of the library's order lists (queryOrders), read out for assertions.
struct ListedOrder {
    std::string number, reference, status, message, account, contract;
    int side = 0;
    double price = 0;
    long long quantity = 0, traded = 0;
};

// A gateway answer taken now and handed to the library later (Deliver), so that other events
// can overtake it.
struct HeldAnswer {
    enum Kind { LocalRecovery, ForeignRecovery, StopRecovery } kind = LocalRecovery;
    std::string text;      // the answer as the gateway gave it
    std::wstring account;  // a stop recovery's account text
    std::int32_t cookie = 0;
};

// Who sends requests to the gateway: the login, the local contracts (the others are foreign) and
// the next unique key's sequence (the session numbers them from 1 in each login).
struct GatewayLogin {
    std::string user;
    std::set<std::string> localContracts;
    int sequence = 1;
};

// What the session reads from the gateway's answer to one request.
struct GatewayOutcome {
    bool success = false;
    std::int32_t code = 0;     // the answer's code as the agent's result carries it
    std::string number = "0";  // the order (or stop order) it placed or acted on; "0": none
};

// One request of the program (an ISingleOrder as FakeAgent::placeOrder receives it) as the
// session sends it to the gateway, handed to the engine: its Tag's body fields in the order the
// session's call passes them (place 284 / foreign 285, re-input 259, reduce 153 / foreign
// withdraw 221, stop entry 241 then monitor 105, stop withdrawal 107; the combined actions
// withdraw the stop first and go on only when that succeeded).
GatewayOutcome SendToGateway(::vexa::gatewaysim::OrderEngine& engine, const FakeSingleOrder& order,
                             GatewayLogin& login);

// The order-reply text ("|" fields) of a payload the engine publishes, as the library's
// messaging client takes it from the "P1" field; nothing for a payload without one.
std::optional<std::string> OrderReplyText(const std::string& payload);

class LibraryBooks {
public:
    static constexpr const char* kLogin = "DEMO01";
    static constexpr const char* kSupervisor = "SUP01";
    static constexpr const char* kLocalContract = "HSIZ4";
    // The library keeps foreign futures by codes with a two-digit year.
    static constexpr const char* kForeignContract = "CLF25";
    static constexpr const char* kLocalAccount = "ACC1";
    // The trader's second local account (the same AE): its replies reach the program too.
    static constexpr const char* kSecondAccount = "ACC2";
    static constexpr const char* kForeignAccount = "F-ACC1";
    static constexpr const char* kAe = "AE7";

    explicit LibraryBooks(LibraryBooksOptions options = {});
    ~LibraryBooks();
    LibraryBooks(const LibraryBooks&) = delete;
    LibraryBooks& operator=(const LibraryBooks&) = delete;

    // ---- the program's side

    // The agent's queryOrders answers from the books; its placeOrder, approveOrder, rejectOrder
    // and queryStopOrders calls go to the gateway (placeOrder and the decisions each with the
    // next fate). The agent still logs and records every call. The agent is given the kit's
    // contracts (tradable) where it lacks them. Detach (or the destructor) lets go of it; one
    // kit at a time on an agent (a kit's Detach clears the hooks whoever set them).
    void Attach(FakeAgent& agent);
    void Detach();

    // The program starts again (after an exit or a crash): a new library with empty books, its
    // unique keys numbered from 1 again and the gateway told of a fresh login; the replies and
    // stop queries waiting for the old one are lost. Late requests stay late (the gateway may
    // still act on them); answers not taken stay. The agent stays attached.
    void Restart();

    // The fates of the next requests, in order; a request with none left meets the options'
    // `otherwise` (Answered unless told).
    void SetFate(Fate fate);
    void SetFates(std::vector<Fate> fates);

    // The results the agent posts for the requests handled so far (oldest first), each once:
    // an answered one with the gateway's code (a local place: the order's number; a foreign
    // place, a cancel: 1; a stop order: its number; a stop withdrawal: 0), a refused one
    // unsuccessful with code 0, a lost one unsuccessful with api::kOrderAnswerUnknown, one not
    // sent unsuccessful with api::kOrderNotSentLinkDown.
    std::vector<qmx::ZqSharedPtrT<FakeOrderPlaced>> TakeAnswers();
    // The order numbers the gateway gave each request so far (placeOrder and decisions alike;
    // a foreign place's taken from its first reply), "0" for a refusal or a request it never
    // acted on, "" while it is late; in send order.
    std::vector<std::string> Numbers() const;
    // The gateway acts now on the oldest request still late; its number ("0": refused). The
    // replies it makes go to the broker's queue; no answer reaches the program. Throws
    // std::logic_error when no request is late.
    std::string BookLate();
    // The requests still on their way (Fate::Held).
    std::size_t Held() const;
    // The oldest request on its way meets `fate` now (not Held), as if it had been chosen when
    // it was sent; its number as Numbers() gives it. Throws std::logic_error when none is held.
    std::string Release(Fate fate);

    // ---- the broker's queue of order replies to the program

    std::size_t Pending() const;
    // The texts of the replies waiting, in order.
    std::vector<std::string> PendingReplies() const;
    // Hands the next reply to the library; what the library posted for it (nothing when it
    // dropped the reply or it changed nothing, or the queue is empty).
    std::optional<PostedReply> DeliverNext();
    // Every reply waiting, in order; the posts, in order.
    std::vector<PostedReply> DeliverAll();
    // The link to the broker is gone: the waiting replies are lost.
    void DropPending();
    // Every reply ever delivered, oldest first (an index for Redeliver).
    std::size_t Delivered() const;
    // Hands an earlier delivered reply to the library again (a broker's redelivery after a
    // restart, a reply queued behind a recovery).
    std::optional<PostedReply> Redeliver(std::size_t index);

    // ---- the gateway's recoveries, through the library's recovery paths

    // The local (Tag 244) / foreign (Tag 276) order recovery answered now and applied as the
    // session does (an empty answer keeps the book). Waiting replies stay waiting.
    void RecoverLocal();
    void RecoverForeign();
    // The stop-order recovery (Tag 243) of an account, answered now: the result the library
    // posts (AgentEvent::onStopOrderResult).
    qmx::ZqSharedPtrT<fe::StopOrderQueryResult> RecoverStops(
        const std::string& account = kLocalAccount, std::int32_t cookie = 0);
    // The same answers taken now, to be delivered later.
    HeldAnswer TakeLocalRecovery();
    HeldAnswer TakeForeignRecovery();
    HeldAnswer TakeStopRecovery(const std::string& account = kLocalAccount,
                                std::int32_t cookie = 0);
    // The stop-order query that got no answer (time-out, link lost): the result the library
    // posts for it (unsuccessful, no rows).
    qmx::ZqSharedPtrT<fe::StopOrderQueryResult> StopRecoveryUnanswered(
        const std::string& account = kLocalAccount, std::int32_t cookie = 0);
    // Applies a held answer; a stop recovery's result, else null.
    qmx::ZqSharedPtrT<fe::StopOrderQueryResult> Deliver(const HeldAnswer& answer);
    // The stop-order queries the program asked for (queryStopOrders) and not yet answered.
    struct StopQuery {
        std::wstring text;
        std::int32_t cookie = 0;
    };
    std::vector<StopQuery> TakeStopQueries();

    // ---- the market and the other people at the gateway

    // The last price of a contract: fills and fires what it reaches.
    void Price(const std::string& contract, double last);
    // A counterparty takes `lots` of a resting order; false when it is not open.
    bool Trade(const std::string& number, long long lots);
    // A supervisor (SUP01) approves or rejects an order awaiting approval with this remark
    // (written over the order's message); false when it does not await approval.
    bool Approve(const std::string& number, const std::string& remark);
    bool Reject(const std::string& number, const std::string& remark);
    // A dealer (`by`, another login) withdraws a local order at the gateway; false when it is
    // not open.
    bool WithdrawByHand(const std::string& number, const std::string& by);
    // A local order placed at the gateway for ACC1 (or `account`) by someone else with the same
    // login (another program, a look-alike), or by `inputBy`; its number, "0" when refused.
    std::string PlaceByHand(int side, double price, long long lots,
                            const std::string& contract = kLocalContract,
                            const std::string& inputBy = kLogin,
                            const std::string& account = kLocalAccount);

    // ---- the books

    // One of the library's lists as queryOrders hands it out (local kinds 0 to 3: pending,
    // working, done, approval; foreign 0 to 2: pending, outstanding, done).
    std::vector<ListedOrder> List(bool local, std::int32_t kind);
    // The orders of a list as the GUI reads them.
    std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> Details(bool local, std::int32_t kind);

    api::AssetsManager& Manager();
    api::ReferenceStore& Store();
    ::vexa::gatewaysim::OrderEngine& Engine();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vexa_test
