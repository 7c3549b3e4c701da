#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"
#include "api/include/ISingleOrder.h"
#include "gui/settings/OrderRuleStore.h"

// What makes the stored OCO rules act. A rule waiting on an order places its pair once that
// order is done: a limit leg (an order) and a stop leg (a stop order the gateway keeps), both
// on the other side of the fill, for the quantity filled, at the done price plus the rule's
// differences. A fill of the limit leg withdraws the stop leg, a fired stop leg withdraws the
// limit leg; the trader withdrawing a leg keeps the other and is told; the rule then ends. An
// automatic rule whose price condition holds places its order once and becomes a rule waiting
// on that order. Whatever cannot be placed is told at once and the rule shows that it
// protects nothing; nothing is retried.
//
// Every order goes through the order service (its checks, confirmation and messages). GUI
// thread only.
namespace dorvane::vexa::frontend {

class OrderActionHelper;

// A rule's legs as the executor places them.
struct OCOLegOrders {
    int side = 0;  // of both legs: the other side of the rule's order
    int quantity = 0;
    double limitPrice = 0;
    double stopTrigger = 0;
    double stopPrice = 0;
    int stopCondition = 0;  // 0 "<" (a sell stop), 1 ">" (a buy stop)
};
// The legs of a rule from its done price (Price) and its differences as stored.
OCOLegOrders LegOrdersOf(const OCOContractEntry& rule);

// Price sources of an automatic rule: 0 last, 1 bid, 2 ask.
struct RuleQuote {
    std::optional<double> last, bid, ask;
};

class OCORuleExecutor {
public:
    // `save` writes the rules; `changed` tells the windows that list them (both may be empty).
    OCORuleExecutor(OrderRuleStore& rules, std::function<void()> save,
                    std::function<void()> changed = {});
    OCORuleExecutor(const OCORuleExecutor&) = delete;
    OCORuleExecutor& operator=(const OCORuleExecutor&) = delete;

    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }
    // The order service to send through (not owned); null: the program's one instance.
    void setOrderService(OrderActionHelper* orders) { orders_ = orders; }

    // A rule made for an order that is done already (the OCO wizard): it takes the done price
    // and filled quantity of `done` and places its pair now, through `service` when given.
    void placeForDoneOrder(const std::shared_ptr<OCOContractEntry>& rule,
                           const api::IOrderDetail& done, OrderActionHelper* service = nullptr);
    // Every order reply. True when a rule changed.
    bool onOrderUpdate(const api::IOrderDetail& order);
    // Every answer to a sent order. True when a rule changed.
    bool onOrderPlaced(const OrderPlacedResult& result);
    // A contract's prices: automatic rules of that contract whose condition holds fire.
    bool onPrice(const std::wstring& contract, const RuleQuote& quote);

    // Asks for the prices of every contract an automatic rule waits on, and lets go of those no
    // rule waits on any more: a rule hears only the prices the program receives. Without an
    // agent (before login) nothing changes; a contract that could not be asked for is asked
    // again on the next call.
    void followPrices();
    // Lets go of every contract asked for (the session ends).
    void releasePrices();

private:
    enum class Leg { Limit, Stop, Market, WithdrawLimit, WithdrawStop };
    struct Sent {
        qmx::ZqSharedPtrT<api::ISingleOrder> order;
        std::weak_ptr<OCOContractEntry> rule;
        Leg leg;
        std::shared_ptr<OCOContractEntry> waiting;  // Market: the rule made to wait on it
    };

    OrderActionHelper* orders() const;
    // One order reply as the rules read it; kept a while, since a reply may come before the
    // answer that tells the number it names.
    struct Update {
        std::wstring status, number, ref;
        std::optional<double> executed;
        std::optional<std::int32_t> filled;
    };
    bool apply(const Update& update);
    void replay();
    void placeForDone(const std::shared_ptr<OCOContractEntry>& rule, const Update& done,
                      OrderActionHelper* service = nullptr);
    void placePair(const std::shared_ptr<OCOContractEntry>& rule, OrderActionHelper* service);
    // Withdraws the leg the other one ended; told when it cannot be sent.
    void withdrawOtherLeg(const std::shared_ptr<OCOContractEntry>& rule, Leg leg);
    void fail(OCOContractEntry& rule, const std::wstring& why);
    void end(OCOContractEntry& rule);
    void store();
    std::shared_ptr<OCOContractEntry> ruleWithLeg(const std::wstring& number, bool stopLeg) const;

    OrderRuleStore& rules_;
    std::function<void()> save_;
    std::function<void()> changed_;
    OrderActionHelper* orders_ = nullptr;
    std::vector<Sent> sent_;
    std::vector<Update> recent_;
    // The contracts asked for, each under its own subscriber name.
    std::set<std::wstring> followed_;
};

}  // namespace dorvane::vexa::frontend
