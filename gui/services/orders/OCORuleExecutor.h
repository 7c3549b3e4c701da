#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"
#include "api/include/ISingleOrder.h"
#include "gui/common/EventBridge.h"
#include "gui/services/orders/OCOCatchUp.h"
#include "gui/services/orders/OCOOrderStep.h"
#include "gui/services/orders/OCOReconcile.h"
#include "gui/services/orders/OCORuleBooks.h"
#include "gui/services/orders/OCORuleJournal.h"
#include "gui/settings/OrderRuleStore.h"

// What makes the stored OCO rules act. A rule waiting on an order places its pair once that
// order is done: a limit leg (an order) and a stop leg (a stop order the gateway keeps), both
// on the other side of the fill, for the quantity filled, at the done price plus the rule's
// differences. A fill of the limit leg withdraws the stop leg (a part of it cuts the stop to
// the lots still open), a fired stop leg withdraws the limit leg; the trader withdrawing a leg
// keeps the other and is told; the rule then ends. A later fill of the rule's order gets a pair
// of its own. An automatic rule whose price condition holds places its order once and becomes
// a rule waiting on that order; it does not fire while the gateway link is down. Whatever the
// gateway refuses is told and the rule shows that it protects nothing; nothing is retried. A
// request the link could not carry is not a refusal: told once, it goes after the next
// recovery's catch-up, against what the gateway then holds.
//
// The rules are held against the gateway's order book: at every reply that concerns them, and
// after every recovery of the books (login, relogin, a link back), which catches up with what
// happened while the program could not follow. A stop leg fired when the gateway lists it as
// fired; one it no longer lists may have fired: its limit leg is withdrawn and the trader told.
// Each rule state is saved before the request it leads to, so that a rule left placing or
// cutting its legs is caught up at the next start too.
//
// The executor is the rules' adapter to the agent and the windows: each event (an order reply,
// a request's answer or its loss, a stop list, a recovery's end) goes to the rule's step that
// decides (OCOReconcile for a placed pair, OCOOrderStep for an order's fills, OCOAnswer for an
// answer, OCOCatchUp after a recovery; the saves through OCORuleJournal), and the executor
// carries out what the step asks for: the requests, the boxes, the lists shown. A fill heard
// live and one a recovery finds take the same step.
//
// Every order goes through the order service, asking nothing: the trader set the rule up. What
// the executor tells is shown after the event it handles, one box an event. GUI thread only.
namespace dorvane::vexa::frontend {

class OrderActionHelper;

// Price sources of an automatic rule: 0 last, 1 bid, 2 ask.
struct RuleQuote {
    std::optional<double> last, bid, ask;
};

// The cookie of the executor's own stop-order query, the one a catch-up waits on.
inline constexpr std::int32_t kOCOStopQueryCookie = 4110;

// Whether the OCO rules sent this request: its answer is told by them alone.
bool SentByOCORules(const api::ISingleOrder* order);

class OCORuleExecutor {
public:
    // Which list changed: kOrderRulesOCO or kOrderRulesAutoOCO.
    using Changed = std::function<void(WParam list)>;
    // `save` writes the rules; `changed` tells the windows that list them (both may be empty).
    // A request goes only once the journal naming it is written.
    OCORuleExecutor(OrderRuleStore& rules, RuleSave save, Changed changed = {});
    OCORuleExecutor(const OCORuleExecutor&) = delete;
    OCORuleExecutor& operator=(const OCORuleExecutor&) = delete;

    void setChanged(Changed changed) { changed_ = std::move(changed); }
    // The order service to send through (not owned); null: the program's one instance.
    void setOrderService(OrderActionHelper* orders) { orders_ = orders; }

    // A rule made for an order that is done already (the OCO wizard): it takes the done price of
    // `done` and places its pair now for the lots it names (at most those filled; none named: all
    // of them), through `service` when given.
    void placeForDoneOrder(const std::shared_ptr<OCOContractEntry>& rule,
                           const api::IOrderDetail& done, OrderActionHelper* service = nullptr);
    // Every order reply. True when a rule changed.
    bool onOrderUpdate(const api::IOrderDetail& order);
    // Every answer to a sent order. True when a rule changed.
    bool onOrderPlaced(const OrderPlacedResult& result);
    // A contract's prices: automatic rules of that contract whose condition holds fire.
    bool onPrice(const std::wstring& contract, const RuleQuote& quote);
    // The gateway link went down or came back.
    void onGatewayLink(bool up);
    // Whether the order (or fill) is a rule's limit leg.
    bool isRuleLeg(const api::IOrderDetail& order) const;
    // The order books were recovered from the gateway (`answered`: it answered; otherwise they
    // may lack orders and nothing is held against them). The stop legs' standing is asked for,
    // then every rule is caught up and what was done is told in one box.
    void onOrdersRecovered(bool answered);
    // A stop-order query's answer; true when it was the catch-up's.
    bool onStopOrders(const StopOrderQueryResult& result);
    // Some request's outcome is still unknown (its answer lost, or not come in time with the
    // link up): the books are to be asked again until they tell.
    bool anyUnknown() const;
    // The trader removes a rule (the store drops it after): legs still out are withdrawn with
    // `withdrawLegs` (told when one cannot be), else they stay and he is told they are no longer
    // tied. The rules left for its order keep its lots accounted for.
    void removeRule(const std::shared_ptr<OCOContractEntry>& rule, bool withdrawLegs);

    // Asks for the prices of every contract an automatic rule waits on, and lets go of those no
    // rule waits on any more: a rule hears only the prices the program receives. Without an
    // agent (before login) nothing changes; a contract that could not be asked for is asked
    // again on the next call.
    void followPrices();
    // Lets go of every contract asked for (the session ends).
    void releasePrices();

    using BookRecord = OCOBookRecord;
    using Book = OCOBook;

private:
    // ReduceStopOrder: the order a fired stop leg placed, awaiting approval, cut to the lots
    // still open.
    enum class Leg { Limit, Stop, Market, WithdrawLimit, WithdrawStop, CutStop, ReduceStopOrder };
    struct Sent {
        Sent(qmx::ZqSharedPtrT<api::ISingleOrder> sentOrder,
             std::shared_ptr<OCOContractEntry> ofRule, Leg kind,
             std::shared_ptr<OCOContractEntry> waitingRule, int lots, std::wstring legNumber)
            : order(std::move(sentOrder)),
              rule(std::move(ofRule)),
              leg(kind),
              waiting(std::move(waitingRule)),
              quantity(lots),
              number(std::move(legNumber)) {}
        qmx::ZqSharedPtrT<api::ISingleOrder> order;
        // Held: a rule removed while its legs were on their way still hears their answers.
        std::shared_ptr<OCOContractEntry> rule;
        Leg leg;
        std::shared_ptr<OCOContractEntry> waiting;  // Market: the rule made to wait on it
        int quantity = 0;     // Stop: its lots; CutStop: the lots to enter again
        std::wstring number;  // a withdrawal: the leg withdrawn
        int request = 0;      // its entry in the rule's journal (0: none)
        // A withdrawal held for the catch-up that may have reached the gateway already.
        bool reached = false;
        // Told once it is answered (a catch-up's withdrawal: "was withdrawn").
        std::wstring toldWhenDone;
    };
    using StopSeen = OCOStopSeen;
    using StopListed = OCOStopListed;

    OrderActionHelper* orders() const;
    Book snapshot() const;
    void remember(const BookRecord& record);
    // Rules of the order the record is a fill of, and rules whose leg it is.
    bool follow(const BookRecord& record);
    // The rules of one order held against its fills (OCOOrderStep), what each fill asks for sent
    // before the next is taken.
    bool reconcileOrder(const OCOContractEntry& any, const Book& book, bool catchUp);
    // The rules of one order after a fill of it or at a catch-up: reconcileOrder, then the lots
    // its pairs protect held against those still held.
    bool stepOrder(const OCOContractEntry& any, const Book& book, bool catchUp);
    // The rule's step over the executor's memory, and what it asks for sent in order.
    OCOReconcile reconcileStep();
    // True when holding a rule again changed it.
    bool act(const std::shared_ptr<OCOContractEntry>& rule, const Book& book, bool catchUp,
             const std::vector<OCOAction>& actions);
    // What a send asked for tells: sent, or refused (`refusal`: why).
    void told(const OCOAction& action, bool sent, const std::wstring& refusal);
    // A placed pair held against the book and the stop legs seen.
    bool reconcile(const std::shared_ptr<OCOContractEntry>& rule, const Book& book, bool catchUp);
    void finishCatchUp();
    void placePair(const std::shared_ptr<OCOContractEntry>& rule, OrderActionHelper* service);
    bool placeStopLeg(const std::shared_ptr<OCOContractEntry>& rule, OrderActionHelper& service,
                      int quantity, std::wstring& refusal);
    bool placeLimitLeg(const std::shared_ptr<OCOContractEntry>& rule, OrderActionHelper& service,
                       std::wstring& refusal);
    // Withdraws a leg (the limit leg's open lots); told when it cannot be sent.
    // `done`: told once the gateway answers that it was withdrawn.
    bool withdrawLeg(const std::shared_ptr<OCOContractEntry>& rule, bool stop, int quantity,
                     const std::wstring& done = {});
    bool withdrawNumber(const std::shared_ptr<OCOContractEntry>& rule, bool stop,
                        const std::wstring& number, int quantity, const std::wstring& done = {});
    // A request sent whose answer was lost: its outcome is caught up from the books after the
    // next recovery, as a crash's.
    void answerLost(const Sent& sent);
    // The request timed out with the link up and the gateway may still act on it.
    bool mayComeLate(const OCOContractEntry& rule, const OCORequest& request) const;
    // A removed rule's legs whose outcome is not known: kept apart with their requests, looked
    // for at the next catch-up and withdrawn if found.
    void keepUnknownLegs(const std::shared_ptr<OCOContractEntry>& rule);
    // A request the link could not carry: told, and held for the next catch-up.
    void holdForLink(const Sent& sent);
    // A removed rule's withdrawals saved by an earlier run (or held for the link) are held
    // again for this catch-up.
    void holdSavedWithdrawals();
    // Withdrawals and automatic rules' orders held for the link, as the catch-up finds them.
    void sendHeld(const Book& book, OCOCatchUp& step);
    // An automatic rule's order, at its waiting rule's price; followed when it went.
    bool sendAutoOrder(const Sent& market, std::wstring& refusal);
    bool inStore(const OCOContractEntry& rule) const;
    void track(const qmx::ZqSharedPtrT<api::ISingleOrder>& order, Sent sent);
    void cutStop(const std::shared_ptr<OCOContractEntry>& rule, int lots, int limitFilled,
                 bool catchUp);
    bool busy(const OCOContractEntry& rule) const;
    oco::Busy busyRule() const;
    // The journal: a request is written (and the file flushed) before it goes; false (told, and
    // nothing is sent) when the file could not be written.
    int journal(OCOContractEntry& rule, OCORequest request);
    // Tells the ledger that the journal's request `id`, whose answer was lost, is settled.
    void settledInLedger(int id);
    void unjournal(OCOContractEntry& rule, int id);
    // The newest order or stop number known: what a request sent now places comes after it.
    std::wstring newestNumber() const;
    // Cuts the order a fired stop leg placed, awaiting approval, by `by` lots to `open`.
    void reduceStopOrder(const std::shared_ptr<OCOContractEntry>& rule, const std::wstring& number,
                         int by, int open);
    // A rule whose legs both traded: later pairs of its order whose lots they closed go
    // (oco::ReleaseClosedLots).
    void releaseClosedLots(const OCOContractEntry& ended, const Book& book);
    // An ended rule whose legs both traded, together more than its lots, each before the
    // other's withdrawal arrived: told, and kept as both traded.
    bool bothTradedLate(OCOContractEntry& rule, const Book& book);
    // An ended rule held against the books: the order its fired stop placed cut to the lots
    // still held.
    bool holdEnded(const std::shared_ptr<OCOContractEntry>& rule, const Book& book);
    // A withdrawal's answer: the rule ends for what the books show now.
    void withdrawn(const Sent& sent, bool success);
    void fail(OCOContractEntry& rule, const std::wstring& why);
    void end(OCOContractEntry& rule);
    bool store();
    bool storeAutomatic();
    void tell(std::wstring text) { told_.push_back(std::move(text)); }
    // Shows what was told since the last flush, in one box after the current event.
    void flush(const std::wstring& heading = {});

    OrderRuleStore& rules_;
    Changed changed_;
    // What is written before each request goes, and the saves.
    OCORuleJournal journal_;
    OrderActionHelper* orders_ = nullptr;
    std::vector<Sent> sent_;
    // Requests that timed out with the link up, by (rule id, journal id): until when the gateway
    // may still act on them. A recovery that does not show what they did says nothing before.
    std::map<std::pair<int, int>, std::uint64_t> lateUntilMs_;
    // This run's requests whose answer was lost, by their journal id: unknown in the ledger too.
    std::map<int, qmx::ZqSharedPtrT<api::ISingleOrder>> lostInLedger_;
    // Replies heard lately: the agent's lists may not show them yet.
    std::vector<BookRecord> recent_;
    // The stop orders as the replies and the last stop list show them.
    OCOStops stops_;
    // Requests the link could not carry (withdrawals, an automatic rule's order): sent after the
    // next catch-up. Rules whose request waits for the link are not acted on meanwhile.
    std::vector<Sent> held_;
    std::set<const OCOContractEntry*> waitingLink_;
    // Rules the trader removed in this run: their legs are still known as legs.
    std::vector<std::shared_ptr<OCOContractEntry>> removed_;
    // Rules the trader removed keeping their legs while these were on their way: their answers
    // only name the legs.
    std::set<const OCOContractEntry*> keptLegs_;
    // Rules the trader removed keeping their legs while their stop leg was being cut.
    std::set<const OCOContractEntry*> untied_;
    bool linkUp_ = true;
    // Orders of fired stop legs cut to the lots still open (or tried), each as "number/lots
    // held": not cut again for as many lots held.
    std::set<std::wstring> reduced_;
    // A cut whose outcome is not known: tried again against the books.
    void forgetCuts(const std::wstring& number);
    // Legs whose withdrawal the gateway refused while the books did not say why: not tried
    // again.
    std::set<std::wstring> refusedWithdrawals_;
    // Stop legs whose cut was refused: not tried again.
    std::set<std::wstring> uncut_;
    struct CatchUp {
        bool waiting = false;
        std::set<std::wstring> accounts;
        int asked = 0;  // stop lists asked for and not answered yet
        // The stop legs (account, number) known when the last list was asked for.
        std::set<std::pair<std::wstring, std::wstring>> known;
    } catchUp_;
    std::vector<std::wstring> told_;
    // Rules told that their requests wait for the link, until it is back: told once.
    std::set<const OCOContractEntry*> toldWaiting_;
    // Whether the last catch-up lacked the stop list (told; tried again at the next recovery).
    bool stopListMissed_ = false;
    // Automatic rules told that they did not fire (the OCO list full, the file not written):
    // told once.
    std::set<const OCOAutoContractEntry*> toldHeldBack_;
    // The contracts asked for, each under its own subscriber name.
    std::set<std::wstring> followed_;
};

}  // namespace dorvane::vexa::frontend
