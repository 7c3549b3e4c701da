// The OCO rules act: the pair a done order gets (prices from the done price and the rule's
// differences, the other side, the filled quantity, the session) with no question asked, one leg
// ending the other, partial fills, the trader's own withdrawal of a leg, a restart and the
// catch-up after a recovery of the order books, refusals told after the event, removal, and an
// automatic rule firing once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "LibraryBooks.h"
#include "OrderTestSupport.h"
#include "gui/services/orders/OCORuleExecutor.h"
#include "gui/services/orders/RequestLedger.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "tools/gatewaysim/OrderEngine.h"

namespace {

using namespace vexa_test;

constexpr int kNotReady = static_cast<int>(0x83000006u);

// An order as the agent was handed it: its action, the number it names, its lots.
struct Sent {
    std::int32_t action;
    std::wstring number;
    std::uint32_t lots;
    bool operator==(const Sent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << "{" << s.action << " " << ::vexa::platform::WideToUtf8(s.number) << " " << s.lots
               << "}";
}
using SentList = std::vector<Sent>;

// An automatic rule of ACC1: BUY `quantity` at the bid once the last price is at or above 25000.
std::shared_ptr<OCOAutoContractEntry> AutoRule(const std::wstring& contract, int quantity = 1) {
    auto rule = std::make_shared<OCOAutoContractEntry>();
    rule->Contract = contract;
    rule->Account = L"ACC1";
    rule->CompareObjectForOCO = 0;
    rule->CompareOperationForOCO = 1;
    rule->CompareLimitPrice = 25000;
    rule->Side = 1;
    rule->CompareObjectForMarket = 1;
    rule->Quantity = quantity;
    return rule;
}

struct RuleWorld {
    // `folder`: every save of the rules writes OrderRule.ini there, as the program does.
    explicit RuleWorld(std::wstring ruleFolder = {}) : folder(std::move(ruleFolder)) {
        executor.setOrderService(&world.Helper());
        world.host.settings.setPromptPlaceOrder(true);  // the program's default
        if (!folder.empty()) store.load(folder);
    }
    // A rule waiting on order `ref`, as the OCO wizard stores it for a fill of `side`:
    // limit difference 20, stop difference 20, markup 5.
    std::shared_ptr<OCOContractEntry> AddRule(const std::wstring& ref, int side = 1) {
        auto rule = std::make_shared<OCOContractEntry>();
        const double sign = side == 1 ? 1 : -1;
        rule->RefNo = ref;
        rule->Contract = L"HSIZ4";
        rule->Account = L"ACC1";
        rule->Side = side;
        rule->Quantity = 2;
        rule->FilledQuantity = 2;
        rule->Status = kRuleWaiting;
        rule->Price = 25640;  // the order's own price until its fill is known
        rule->StopPriceDiff = sign * 20;
        rule->StopLimitPriceDiff = sign * 20;
        rule->StopLossPriceDiff = -sign * 20;
        rule->StopLossLimitPriceDiff = -sign * 25;
        store.addOCOContractEntry(rule);
        return rule;
    }
    // A reply of the book: order `number` (reference `ref`) with `status`.
    qmx::ZqSharedPtrT<FakeApiOrder> Reply(const std::wstring& number, const std::wstring& ref,
                                          const std::wstring& status,
                                          std::optional<double> executed = std::nullopt,
                                          std::optional<std::int32_t> filled = std::nullopt) {
        auto order = MakeApi<FakeApiOrder>();
        order->contract = world.local.Get();
        order->contractCode = contract;
        order->account = L"ACC1";
        order->orderNumber = number;
        order->referenceNumber = ref;
        order->status = status;
        order->executedPrice = executed;
        order->filled = filled;
        order->local = true;
        return order;
    }
    // The order a fired stop placed: its message names the stop.
    qmx::ZqSharedPtrT<FakeApiOrder> StopOrder(const std::wstring& number, const std::wstring& stop,
                                              const std::wstring& status) {
        auto order = Reply(number, number, status);
        order->message = L"Stop " + stop;
        return order;
    }
    bool Update(const qmx::ZqSharedPtrT<FakeApiOrder>& order) {
        return executor.onOrderUpdate(*order);
    }
    // A fill of order `ref` (a record of its own, numbered `number`) of `lots` at `price`.
    qmx::ZqSharedPtrT<FakeApiOrder> Fill(const std::wstring& number, const std::wstring& ref,
                                         std::int32_t lots, double price) {
        return Reply(number, ref, L"DN", price, lots);
    }
    // What the executor told: its boxes wait for the event's delivery to return.
    const std::vector<std::wstring>& Told() {
        RunQueuedBoxes();
        return world.Shown();
    }
    // The agent's local working and done lists, as a recovery left them.
    void Lists(std::vector<qmx::ZqSharedPtrT<FakeApiOrder>> working,
               std::vector<qmx::ZqSharedPtrT<FakeApiOrder>> done) {
        const auto put = [this](std::int32_t kind, const auto& orders) {
            auto& list = world.agent->orderLists[{true, kind}];
            list.clear();
            for (const auto& o : orders) list.emplace_back(o.Get());
        };
        put(1, working);
        put(2, done);
    }
    // An answered recovery; the stop list (number, status) answers the catch-up's query, none:
    // the query is not answered.
    void Recover(std::optional<std::vector<std::pair<std::wstring, std::wstring>>> stops) {
        executor.onGatewayLink(true);
        world.agent->ClearCalls();
        executor.onOrdersRecovered(true);
        auto answer = MakeApi<FakeStopAnswer>();
        answer->cookie = kOCOStopQueryCookie;
        answer->success = stops.has_value();
        for (const auto& [number, status] : stops.value_or(decltype(stops)::value_type{})) {
            auto stop = MakeApi<FakeStopOrder>();
            stop->no = number;
            stop->status = status;
            answer->orders.emplace_back(stop.Get());
        }
        if (stops)
            for (const auto& stop : listedStops) answer->orders.emplace_back(stop.Get());
        if (world.agent->CountCalls(L"queryStopOrders") > 0) executor.onStopOrders(*answer);
    }
    // Each order sent from `from` on: its action, the number it names (a withdrawal's leg) and
    // its lots.
    std::vector<Sent> SentFrom(std::size_t from) {
        std::vector<Sent> sent;
        const auto orders = world.SentOrders();
        for (std::size_t i = from; i < orders.size(); ++i)
            sent.push_back({orders[i]->action, orders[i]->orderNumber.value.value_or(L""),
                            orders[i]->quantity.value_or(0)});
        return sent;
    }
    // A standing stop order of ACC1 with these fields, listed by the next recoveries.
    void ListStop(const std::wstring& number, const std::wstring& status, std::int32_t side,
                  std::int32_t lots, double trigger, double price) {
        auto stop = MakeApi<FakeStopOrder>();
        stop->no = number;
        stop->status = status;
        stop->side = side;
        stop->quantity = lots;
        stop->triggerPrice = trigger;
        stop->orderPrice = price;
        listedStops.push_back(stop);
    }
    // The answer to the sent order `index`: the gateway link was down, nothing was sent.
    bool LinkDown(std::size_t index) {
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->order = world.SentOrders().at(index).Get();
        placed->success = false;
        placed->code = api::kOrderNotSentLinkDown;
        return executor.onOrderPlaced(*placed);
    }
    // The answer to the sent order `index`: sent, but its answer lost with the link (the
    // program hears the link go).
    bool Lost(std::size_t index) {
        executor.onGatewayLink(false);
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->order = world.SentOrders().at(index).Get();
        placed->success = false;
        placed->code = api::kOrderAnswerUnknown;
        return executor.onOrderPlaced(*placed);
    }
    // A working order of ACC1 with these side, lots and price.
    qmx::ZqSharedPtrT<FakeApiOrder> Working(const std::wstring& number, std::int32_t side,
                                            std::int32_t lots, double price) {
        auto order = Reply(number, number, L"OS", std::nullopt, 0);
        order->side = side;
        order->quantity = lots;
        order->price = price;
        return order;
    }
    // The gateway's answer to the sent order `index`: its number, or refused.
    bool Answer(std::size_t index, std::int32_t number, bool success = true) {
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->order = world.SentOrders().at(index).Get();
        placed->success = success;
        placed->code = number;
        return executor.onOrderPlaced(*placed);
    }
    // The pair of a done order `ref` placed and numbered: stop 9001, limit 9002, `lots` each.
    std::shared_ptr<OCOContractEntry> Placed(const std::wstring& ref, std::int32_t lots = 2) {
        auto rule = AddRule(ref);
        rule->Quantity = lots;
        Update(Reply(L"501", ref, L"DN", 25626, lots));
        Answer(0, 9001);
        Answer(1, 9002);
        return rule;
    }

    std::wstring folder;
    OrderWorld world;
    std::wstring contract = L"HSIZ4";  // of the replies
    OrderRuleStore store;
    std::vector<qmx::ZqSharedPtrT<FakeStopOrder>> listedStops;
    int saves = 0;
    bool saveFails = false;  // the disk refuses every write
    // Sees the rules as each save writes them (a crash right after it keeps that).
    std::function<void()> onSave;
    OCORuleExecutor executor{store, [this] {
                                 ++saves;
                                 if (onSave) onSave();
                                 if (saveFails) return false;
                                 return folder.empty() || store.save(folder);
                             }};
};

// A folder of its own for OrderRule.ini, removed after.
struct RuleFolder {
    RuleFolder() {
        char pattern[] = "/tmp/oco-rules-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~RuleFolder() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
    std::wstring wide() const { return ::vexa::platform::Utf8ToWide(path); }
    std::string path;
};

TEST(OCORuleExecutor, DoneOrderPlacesItsPairAroundTheDonePrice) {
    struct Case {
        const char* name;
        int side;  // of the done order
        int ahft;  // of the rule
        std::uint32_t legSide;
        double limit, trigger, stopPrice;
        std::int32_t direction;  // 0 "<" for a sell stop, 1 ">" for a buy stop
    };
    // Done at 25626: a buy is protected by a sell limit 20 above and a sell stop 20 below whose
    // price is 5 further (the markup); a sell the other way round.
    const Case cases[] = {
        {"filled buy", 1, 0, 0, 25646, 25606, 25601, 0},
        {"filled sell", 0, 0, 1, 25606, 25646, 25651, 1},
        {"T+1 buy", 1, 512, 0, 25646, 25606, 25601, 0},
    };
    for (const Case& c : cases) {
        RuleWorld w;
        auto rule = w.AddRule(L"777", c.side);
        rule->AHFT = c.ahft;
        EXPECT_TRUE(w.Update(w.Reply(L"501", L"777", L"DN", 25626, 2))) << c.name;
        const auto sent = w.world.SentOrders();
        ASSERT_EQ(sent.size(), 2u) << c.name;
        const FakeSingleOrder& stop = *sent[0];
        EXPECT_EQ(stop.action, kRequestPlaceStop) << c.name;
        EXPECT_EQ(stop.side, c.legSide) << c.name;
        EXPECT_EQ(stop.stopPrice, c.trigger) << c.name;
        EXPECT_EQ(stop.price, c.stopPrice) << c.name;
        EXPECT_EQ(stop.quantity, 2u) << c.name;
        EXPECT_EQ(stop.ahft, static_cast<std::uint32_t>(c.ahft)) << c.name;
        EXPECT_EQ(stop.triggerContract.value, std::optional<std::wstring>(L"HSIZ4")) << c.name;
        EXPECT_EQ(stop.stopCompareSide, 0) << c.name;  // the last price
        EXPECT_EQ(stop.stopCompareDirection, c.direction) << c.name;
        EXPECT_EQ(stop.account.value, std::optional<std::wstring>(L"ACC1")) << c.name;
        const FakeSingleOrder& limit = *sent[1];
        EXPECT_EQ(limit.action, kRequestPlace) << c.name;
        EXPECT_EQ(limit.side, c.legSide) << c.name;
        EXPECT_EQ(limit.price, c.limit) << c.name;
        EXPECT_EQ(limit.orderType, 2u) << c.name;  // limit
        EXPECT_EQ(limit.quantity, 2u) << c.name;
        EXPECT_EQ(limit.ahft, static_cast<std::uint32_t>(c.ahft)) << c.name;
        // The trader set the rule up (or confirmed the pair in the wizard): no leg asks again,
        // whatever the order confirmation setting says of orders he places himself.
        EXPECT_TRUE(w.world.host.confirmations.empty()) << c.name;
        EXPECT_EQ(rule->LegState, kLegsPlacing) << c.name;
        EXPECT_EQ(rule->Price, 25626) << c.name;

        w.Answer(0, 9001);
        w.Answer(1, 9002);
        EXPECT_EQ(rule->StopOrderNo, L"9001") << c.name;
        EXPECT_EQ(rule->LimitOrderNo, L"9002") << c.name;
        EXPECT_EQ(rule->LegState, kLegsPlaced) << c.name;
        EXPECT_EQ(rule->Status, kRuleWaiting) << c.name;
        EXPECT_TRUE(w.Told().empty()) << c.name;
        // A repeated fill reply places nothing more.
        w.Update(w.Reply(L"501", L"777", L"DN", 25626, 2));
        EXPECT_EQ(w.world.SentOrders().size(), 2u) << c.name;
    }
}

TEST(OCORuleExecutor, WizardRuleIsPlacedAtOnceAroundTheExecutedPrice) {
    RuleWorld w;
    auto rule = w.AddRule(L"777");
    // The wizard stores the order's price (25640); the pair is placed around the fill's.
    w.executor.placeForDoneOrder(rule, *w.Reply(L"501", L"777", L"DN", 25626, 2));
    const auto sent = w.world.SentOrders();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->stopPrice, 25606);
    EXPECT_EQ(sent[1]->price, 25646);
}

TEST(OCORuleExecutor, OneLegEndingWithdrawsTheOther) {
    struct Case {
        const char* name;
        std::wstring number, ref, status;
        std::int32_t action;  // of the withdrawal sent
        std::wstring withdrawn;
    };
    const Case cases[] = {
        {"limit leg filled", L"9100", L"9002", L"DN", kRequestWithdrawStop, L"9001"},
        {"stop leg fired", L"9001", L"9001", L"SP", kRequestCancel, L"9002"},
    };
    for (const Case& c : cases) {
        RuleWorld w;
        auto rule = w.Placed(L"777");
        const bool fired = c.status == L"SP";
        w.Update(w.Reply(c.number, c.ref, c.status, 25646, 2));
        // A fired stop acts once the order it placed is known to be on the market.
        if (fired) {
            EXPECT_EQ(w.world.SentOrders().size(), 2u) << c.name;
            EXPECT_TRUE(w.Update(w.StopOrder(L"9200", L"9001", L"OS"))) << c.name;
        }
        const auto sent = w.world.SentOrders();
        ASSERT_EQ(sent.size(), 3u) << c.name;
        EXPECT_EQ(sent[2]->action, c.action) << c.name;
        EXPECT_EQ(sent[2]->orderNumber.value, std::optional<std::wstring>(c.withdrawn)) << c.name;
        EXPECT_EQ(sent[2]->account.value, std::optional<std::wstring>(L"ACC1")) << c.name;
        // Ended once the gateway answers the withdrawal, not when it is sent.
        EXPECT_EQ(rule->Status, kRuleWaiting) << c.name;
        EXPECT_TRUE(w.Answer(2, 1)) << c.name;
        EXPECT_EQ(rule->Status, kRuleEnded) << c.name;
        // Told in the rule's list, not in a box.
        EXPECT_EQ(rule->EndedHow, c.action == kRequestCancel ? kEndedStopFired : kEndedLimitFilled)
            << c.name;
        EXPECT_TRUE(w.Told().empty()) << c.name;
        // The withdrawal's own reply ends nothing more.
        w.Update(w.Reply(c.withdrawn, c.withdrawn, c.action == kRequestCancel ? L"WD" : L"SW"));
        EXPECT_EQ(w.world.SentOrders().size(), 3u) << c.name;
        EXPECT_TRUE(w.Told().empty()) << c.name;
    }
}

TEST(OCORuleExecutor, LimitLegFilledBeforeItsNumberIsKnownStillWithdrawsTheStop) {
    RuleWorld w;
    auto rule = w.AddRule(L"777");
    w.Update(w.Reply(L"501", L"777", L"DN", 25626, 2));
    w.Answer(0, 9001);
    // The fill comes through messaging before the order's own answer.
    w.Update(w.Reply(L"9100", L"9002", L"DN", 25646, 2));
    w.Answer(1, 9002);
    const auto sent = w.world.SentOrders();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2]->action, kRequestWithdrawStop);
    EXPECT_EQ(sent[2]->orderNumber.value, std::optional<std::wstring>(L"9001"));
    w.Answer(2, 1);
    EXPECT_EQ(rule->Status, kRuleEnded);
}

TEST(OCORuleExecutor, TraderWithdrawingALegKeepsTheOtherAndIsTold) {
    struct Case {
        const char* name;
        std::wstring number, status, keptLeg;
    };
    const Case cases[] = {
        {"limit leg withdrawn", L"9002", L"WD", L"stop leg (9001)"},
        {"stop leg withdrawn", L"9001", L"SW", L"limit leg (9002)"},
    };
    for (const Case& c : cases) {
        RuleWorld w;
        auto rule = w.Placed(L"777");
        w.Update(w.Reply(c.number, c.number, c.status));
        EXPECT_EQ(w.world.SentOrders().size(), 2u) << c.name;  // nothing withdrawn
        EXPECT_EQ(rule->Status, kRuleEnded) << c.name;
        // Told once the reply's delivery is over, not inside it.
        EXPECT_TRUE(w.world.Shown().empty()) << c.name;
        ASSERT_EQ(w.Told().size(), 1u) << c.name;
        EXPECT_NE(w.Told()[0].find(L"The " + c.keptLeg + L" stays"), std::wstring::npos) << c.name;
    }
}

TEST(OCORuleExecutor, RestartPlacesNothingAgainAndKeepsFollowingBothLegs) {
    char pattern[] = "/tmp/oco-rules-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::wstring folder = ::vexa::platform::Utf8ToWide(pattern);
    {
        RuleWorld w;
        w.Placed(L"777");
        ASSERT_TRUE(w.store.save(folder));
    }
    RuleWorld w;
    w.store.load(folder);
    ASSERT_EQ(w.store.ocoContractEntries().size(), 1u);
    const auto rule = w.store.ocoContractEntries()[0];
    EXPECT_EQ(rule->LimitOrderNo, L"9002");
    EXPECT_EQ(rule->StopOrderNo, L"9001");
    EXPECT_EQ(rule->LegState, kLegsPlaced);
    // The order recovery replays the fill the rule waited on: nothing is placed again.
    w.Update(w.Reply(L"501", L"777", L"DN", 25626, 2));
    EXPECT_EQ(w.world.SentOrders().size(), 0u);
    // A fill of the limit leg still withdraws the stop leg.
    w.Update(w.Reply(L"9100", L"9002", L"DN", 25646, 2));
    const auto sent = w.world.SentOrders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->action, kRequestWithdrawStop);
    EXPECT_EQ(sent[0]->orderNumber.value, std::optional<std::wstring>(L"9001"));
    std::filesystem::remove_all(pattern);
}

TEST(OCORuleExecutor, WhatCannotBePlacedIsToldAfterTheEventAndNotRetried) {
    struct Case {
        const char* name;
        std::function<void(RuleWorld&)> arrange;
        std::function<void(RuleWorld&)> answer;  // after the fill reply
        std::size_t sentCount;
        std::wstring told;
    };
    const Case cases[] = {
        {"stop leg refused by the gateway", [](RuleWorld&) {},
         [](RuleWorld& w) {
             w.Answer(0, 0, false);
             w.Answer(1, 9002);
         },
         2, L"the stop leg (SELL 2, trigger 25606, price 25601) was refused by the gateway"},
        {"limit leg refused by the gateway", [](RuleWorld&) {},
         [](RuleWorld& w) {
             w.Answer(0, 9001);
             w.Answer(1, 0, false);
         },
         2, L"the limit leg (SELL 2 at 25646) was refused by the gateway"},
        {"link down", [](RuleWorld& w) { w.world.agent->SetResult("placeOrder", kNotReady); },
         [](RuleWorld&) {}, 0, L"could not be sent"},
        {"no right to trade",
         [](RuleWorld& w) {
             w.world.profile->permissions[3] = 0;
             w.world.profile->permissions[4] = 0;
         },
         [](RuleWorld&) {}, 0, L"could not be sent"},
        {"more lots than the profile allows",
         [](RuleWorld& w) { w.world.profile->maxDContract = 1; }, [](RuleWorld&) {}, 0,
         L"could not be sent (The quantity can not more than 1)"},
        {"foreign contract",
         [](RuleWorld& w) { w.store.ocoContractEntries()[0]->Contract = w.contract = L"CLF5"; },
         [](RuleWorld&) {}, 0, L"stop orders only for local contracts"},
    };
    for (const Case& c : cases) {
        RuleWorld w;
        auto rule = w.AddRule(L"777");
        c.arrange(w);
        w.Update(w.Reply(L"501", L"777", L"DN", 25626, 2));
        c.answer(w);
        EXPECT_EQ(w.world.SentOrders().size(), c.sentCount) << c.name;
        EXPECT_EQ(rule->LegState, kLegsFailed) << c.name;
        EXPECT_EQ(rule->Status, kRuleWaiting) << c.name;
        // One box, after the event: a check that refuses a leg is told within it, not asked.
        ASSERT_EQ(w.Told().size(), 1u) << c.name;
        EXPECT_NE(w.Told().back().find(c.told), std::wstring::npos)
            << c.name << ": " << ::vexa::platform::WideToUtf8(w.Told().back());
        EXPECT_NE(w.Told().back().find(L"not protecting"), std::wstring::npos) << c.name;
        EXPECT_TRUE(w.world.host.confirmations.empty()) << c.name;
        // Nothing is retried: another fill reply sends nothing more.
        const std::size_t before = w.world.SentOrders().size();
        w.Update(w.Reply(L"501", L"777", L"DN", 25626, 2));
        EXPECT_EQ(w.world.SentOrders().size(), before) << c.name;
    }
}

TEST(OCORuleExecutor, AutomaticRuleFiresOnceWhenItsConditionHolds) {
    struct Case {
        const char* name;
        int source, operation;
        RuleQuote quote;
        bool fires;
        double price;  // of its order: the bid + 1.5
    };
    const Case cases[] = {
        {"ask at the limit, >=", 2, 1, {25000, 24998, 25000}, true, 24999.5},
        {"ask below the limit, >=", 2, 1, {25000, 24998, 24999}, false, 0},
        {"last below the limit, <=", 0, 0, {24990, 24998, 25001}, true, 24999.5},
        {"last above the limit, <=", 0, 0, {25010, 24998, 25001}, false, 0},
        {"no ask yet", 2, 1, {25000, 24998, std::nullopt}, false, 0},
        {"unknown condition", 2, 255, {25000, 24998, 25000}, false, 0},
    };
    for (const Case& c : cases) {
        RuleWorld w;
        auto rule = std::make_shared<OCOAutoContractEntry>();
        rule->Contract = L"HSIZ4";
        rule->Account = L"ACC1";
        rule->CompareObjectForOCO = c.source;
        rule->CompareOperationForOCO = c.operation;
        rule->CompareLimitPrice = 25000;
        rule->Side = 1;
        rule->CompareObjectForMarket = 1;
        rule->MarketPriceDiff = 1.5;
        rule->Quantity = 3;
        rule->LimitPriceDiff = 30;
        rule->StopPriceDiff = -20;
        rule->StopLimitPriceDiff = -2;
        w.store.addOCOAutoContractEntry(rule);

        w.executor.onPrice(L"HHIZ4", c.quote);  // another contract's prices
        EXPECT_EQ(w.world.SentOrders().size(), 0u) << c.name;
        w.executor.onPrice(L"HSIZ4", c.quote);
        w.executor.onPrice(L"HSIZ4", c.quote);
        if (!c.fires) {
            EXPECT_EQ(w.world.SentOrders().size(), 0u) << c.name;
            EXPECT_EQ(w.store.ocoAutoContractEntries().size(), 1u) << c.name;
            continue;
        }
        auto sent = w.world.SentOrders();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0]->action, kRequestPlace) << c.name;
        EXPECT_EQ(sent[0]->side, 1u) << c.name;
        EXPECT_EQ(sent[0]->price, c.price) << c.name;
        EXPECT_EQ(sent[0]->quantity, 3u) << c.name;
        EXPECT_TRUE(w.store.ocoAutoContractEntries().empty()) << c.name;

        // Once its order is done, its pair follows around the done price.
        w.Answer(0, 7001);
        ASSERT_EQ(w.store.ocoContractEntries().size(), 1u) << c.name;
        EXPECT_EQ(w.store.ocoContractEntries()[0]->RefNo, L"7001") << c.name;
        w.Update(w.Reply(L"7002", L"7001", L"DN", 25010, 3));
        sent = w.world.SentOrders();
        ASSERT_EQ(sent.size(), 3u) << c.name;
        EXPECT_EQ(sent[1]->action, kRequestPlaceStop) << c.name;
        EXPECT_EQ(sent[1]->side, 0u) << c.name;
        EXPECT_EQ(sent[1]->stopPrice, 24990) << c.name;
        EXPECT_EQ(sent[1]->price, 24988) << c.name;
        EXPECT_EQ(sent[1]->quantity, 3u) << c.name;
        EXPECT_EQ(sent[2]->action, kRequestPlace) << c.name;
        EXPECT_EQ(sent[2]->price, 25040) << c.name;
        EXPECT_EQ(sent[2]->quantity, 3u) << c.name;
    }
}

// An automatic rule hears only the prices the program asks for: each contract with a waiting
// rule is asked for once (the agent keeps one set of contracts a subscriber, hence one
// subscriber a contract), and let go when its last rule fires or goes.
TEST(OCORuleExecutor, WaitingAutomaticRulesKeepTheirContractsPricesComing) {
    const auto calls = [](RuleWorld& w) {
        std::vector<std::wstring> made;
        for (const auto& call : w.world.agent->Calls())
            if (call.find(L"ubscribeContract") != std::wstring::npos) made.push_back(call);
        w.world.agent->ClearCalls();
        return made;
    };
    using Calls = std::vector<std::wstring>;

    RuleWorld w;
    w.world.agent->AddContract(L"HHIZ4", true)->tradable = true;
    // Rules as OrderRuleStore loaded them at start: two on one contract, one on another.
    auto first = AutoRule(L"HSIZ4");
    auto second = AutoRule(L"HSIZ4");
    auto other = AutoRule(L"HHIZ4");
    for (const auto& rule : {first, second, other}) w.store.addOCOAutoContractEntry(rule);
    w.world.agent->ClearCalls();
    w.executor.followPrices();
    Calls made = calls(w);
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (Calls{L"subscribeContract HHIZ4 OCO:HHIZ4 0",
                           L"subscribeContract HSIZ4 OCO:HSIZ4 0"}));
    w.executor.followPrices();  // nothing new: nothing asked again
    EXPECT_EQ(calls(w), Calls{});

    // One of two rules on a contract fires: the other still needs its prices.
    second->CompareLimitPrice = 26000;
    w.executor.onPrice(L"HSIZ4", {25000, 24999, 25001});
    ASSERT_EQ(w.world.SentOrders().size(), 1u);
    EXPECT_EQ(calls(w), Calls{});
    // The trader removes the other.
    w.store.removeOCOAutoContractEntry(second->id);
    w.executor.followPrices();
    EXPECT_EQ(calls(w), (Calls{L"unsubscribeContract HSIZ4 OCO:HSIZ4"}));
    // The last rule of a contract fires.
    w.executor.onPrice(L"HHIZ4", {25000, 24999, 25001});
    ASSERT_EQ(w.world.SentOrders().size(), 2u);
    EXPECT_EQ(calls(w), (Calls{L"unsubscribeContract HHIZ4 OCO:HHIZ4"}));

    // A rule added later, and the session's end.
    w.store.addOCOAutoContractEntry(AutoRule(L"HSIZ4"));
    w.executor.followPrices();
    EXPECT_EQ(calls(w), (Calls{L"subscribeContract HSIZ4 OCO:HSIZ4 0"}));
    w.executor.releasePrices();
    EXPECT_EQ(calls(w), (Calls{L"unsubscribeContract HSIZ4 OCO:HSIZ4"}));
}

// A contract the agent could not subscribe yet (its messaging not ready) is asked again.
TEST(OCORuleExecutor, AFailedPriceSubscriptionIsAskedAgain) {
    RuleWorld w;
    auto rule = std::make_shared<OCOAutoContractEntry>();
    rule->Contract = L"HSIZ4";
    rule->Account = L"ACC1";
    w.store.addOCOAutoContractEntry(rule);
    w.world.agent->SetResult("subscribeContract", kNotReady);
    w.executor.followPrices();
    w.world.agent->SetResult("subscribeContract", 0);
    w.world.agent->ClearCalls();
    w.executor.followPrices();
    EXPECT_EQ(w.world.agent->CountCalls(L"subscribeContract HSIZ4 OCO:HSIZ4"), 1);
}

// A fill is the rule's order's only when its reference, account and contract are all the rule's;
// so is a fill of its limit leg.
TEST(OCORuleExecutor, AFillBelongsToARuleOnlyByItsReferenceAccountAndContract) {
    struct Case {
        const char* name;
        std::wstring account, contract;
        std::size_t sent;
    };
    const Case cases[] = {
        {"the rule's order", L"ACC1", L"HSIZ4", 2},
        {"another account's order of that number", L"ACC2", L"HSIZ4", 0},
        {"another contract's order of that number", L"ACC1", L"HHIZ4", 0},
    };
    for (const Case& c : cases) {
        RuleWorld w;
        auto rule = w.AddRule(L"777");
        auto fill = w.Fill(L"501", L"777", 2, 25626);
        fill->account = c.account;
        fill->contractCode = c.contract;
        w.Update(fill);
        EXPECT_EQ(w.world.SentOrders().size(), c.sent) << c.name;
        if (c.sent == 0) continue;
        w.Answer(0, 9001);
        w.Answer(1, 9002);
        // A fill of another account's order numbered as the limit leg withdraws nothing.
        auto other = w.Fill(L"9100", L"9002", 2, 25646);
        other->account = L"ACC2";
        w.Update(other);
        EXPECT_EQ(w.world.SentOrders().size(), 2u) << c.name;
        EXPECT_EQ(rule->Status, kRuleWaiting) << c.name;
    }
}

// Partial fills never leave open lots without their stop, nor a stop for lots no longer held: a
// limit leg filled in part cuts the stop leg to the rest (withdrawn, then entered again), and
// lots of the rule's order filled after its pair went out get a pair of their own.
TEST(OCORuleExecutor, PartialFills) {
    struct Case {
        const char* name;
        std::int32_t lots;                    // of the order's first fill, and of its pair
        std::function<void(RuleWorld&)> run;  // after the first two orders (the pair)
        SentList sent;                        // from the third order on
        const wchar_t* told;                  // null: nothing
    };
    // The stop leg for the 7 lots left: trigger and price as the pair's (done at 25626).
    const Case cases[] = {
        {"limit leg 3 of 10, then the rest",
         10,
         [](RuleWorld& w) {
             w.Update(w.Fill(L"9100", L"9002", 3, 25646));
             w.Answer(2, 9001);  // the stop leg withdrawn
             const auto stop = w.world.SentOrders().at(3);
             EXPECT_EQ(stop->stopPrice, 25606);
             EXPECT_EQ(stop->price, 25601);
             w.Answer(3, 9003);
             const auto& rule = w.store.ocoContractEntries()[0];
             EXPECT_EQ(rule->StopOrderNo, L"9003");
             EXPECT_EQ(StopLegQuantity(*rule), 7);
             EXPECT_EQ(rule->Status, kRuleWaiting);
             w.Update(w.Reply(L"9001", L"9001", L"SW"));  // the withdrawal's own reply
             w.Update(w.Fill(L"9101", L"9002", 7, 25646));
             w.Answer(4, 1);  // the new stop withdrawn
             EXPECT_EQ(rule->Status, kRuleEnded);
         },
         {{4, L"9001", 0}, {2, L"", 7}, {4, L"9003", 0}},
         nullptr},
        {"limit leg 3 of 10, the stop leg cannot be entered again",
         10,
         [](RuleWorld& w) {
             w.Update(w.Fill(L"9100", L"9002", 3, 25646));
             w.world.agent->SetResult("placeOrder", kNotReady);
             w.Answer(2, 9001);
             EXPECT_EQ(w.store.ocoContractEntries()[0]->LegState, kLegsFailed);
         },
         {{4, L"9001", 0}},
         L"could not be entered again for the 7 lots still open"},
        {"limit leg 3 of 10, the stop leg no longer withdrawn",
         10,
         [](RuleWorld& w) {
             w.Update(w.Fill(L"9100", L"9002", 3, 25646));
             w.Answer(2, 0, false);
         },
         {{4, L"9001", 0}},
         L"could not be withdrawn to cut it to the 7 lots still open"},
        {"the order filled 3 then 7",
         3,
         [](RuleWorld& w) {
             w.Update(w.Fill(L"502", L"777", 7, 25630));
             ASSERT_EQ(w.store.ocoContractEntries().size(), 2u);
             const auto& added = w.store.ocoContractEntries()[1];
             EXPECT_EQ(added->FilledQuantity, 7);
             EXPECT_EQ(added->Price, 25630);
             EXPECT_EQ(OrderLotsAccounted(*added), 10);
             const auto sent = w.world.SentOrders();
             EXPECT_EQ(sent.at(2)->stopPrice, 25610);
             EXPECT_EQ(sent.at(3)->price, 25650);
             w.Answer(2, 9003);
             w.Answer(3, 9004);
             EXPECT_EQ(added->LegState, kLegsPlaced);
             // The same fill again, and one of the first pair's limit leg: nothing more.
             w.Update(w.Fill(L"502", L"777", 7, 25630));
             EXPECT_EQ(w.store.ocoContractEntries().size(), 2u);
         },
         {{2, L"", 7}, {1, L"", 7}},
         L"7 more lots of the order were filled at 25630 after its pair went out; a pair was "
         L"sent for them: the stop leg (SELL 7, trigger 25610, price 25605) and the limit leg "
         L"(SELL 7 at 25650)"},
        // Two fills heard at once (the catch-up): each its own pair, from its own price.
        {"the order filled 3, then 4 and 3 at other prices",
         3,
         [](RuleWorld& w) {
             w.Lists({}, {w.Fill(L"501", L"777", 3, 25626), w.Fill(L"502", L"777", 4, 25630),
                          w.Fill(L"503", L"777", 3, 25640)});
             w.Recover(std::vector<std::pair<std::wstring, std::wstring>>{{L"9001", L"SO"}});
             ASSERT_EQ(w.store.ocoContractEntries().size(), 3u);
             EXPECT_EQ(w.store.ocoContractEntries()[1]->Price, 25630);
             EXPECT_EQ(w.store.ocoContractEntries()[2]->Price, 25640);
             const auto sent = w.world.SentOrders();
             EXPECT_EQ(sent.at(2)->stopPrice, 25610);
             EXPECT_EQ(sent.at(4)->stopPrice, 25620);
         },
         {{2, L"", 4}, {1, L"", 4}, {2, L"", 3}, {1, L"", 3}},
         L"3 more lots of the order were filled at 25640"},
        {"the order filled 3 then 7, no room for another rule",
         3,
         [](RuleWorld& w) {
             while (!w.store.ocoListFull()) w.AddRule(L"1");
             w.Update(w.Fill(L"502", L"777", 7, 25630));
             w.Update(w.Fill(L"502", L"777", 7, 25630));
         },
         {},
         L"7 more lots of the order were filled at 25630 after its pair went out; no pair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld w;
        w.Placed(L"777", c.lots);
        c.run(w);
        EXPECT_EQ(w.SentFrom(2), c.sent);
        if (c.told == nullptr) {
            EXPECT_TRUE(w.Told().empty()) << ::vexa::platform::WideToUtf8(w.Told().front());
        } else {
            ASSERT_EQ(w.Told().size(), 1u);
            EXPECT_NE(w.Told()[0].find(c.told), std::wstring::npos)
                << ::vexa::platform::WideToUtf8(w.Told()[0]);
        }
    }
}

// After every recovery of the order books (login, relogin, a link back) each rule is held
// against what the gateway holds: the rule's leg keys (waiting, or its pair placed as stop 9001
// and limit 9002) x the recovered lists -> what is sent, and what is told, in one box once the
// recovery's delivery is over.
TEST(OCORuleExecutor, CatchUpAfterARecovery) {
    struct Rec {
        const wchar_t *number, *ref, *status;
        std::int32_t lots;
        double price;
        // The order's own side (1 buy, 0 sell), lots and price, where they matter.
        std::optional<std::int32_t> side = std::nullopt, quantity = std::nullopt;
        std::optional<double> orderPrice = std::nullopt;
    };
    using Stops = std::optional<std::vector<std::pair<std::wstring, std::wstring>>>;
    struct Case {
        const char* name;
        bool placed;  // else waiting on order 777
        std::vector<Rec> working, done;
        Stops stops;  // the catch-up's stop list; none: not answered
        SentList sent;
        const wchar_t* told;  // null: nothing told
        int status;           // of the rule after
    };
    const Rec fill{L"501", L"777", L"DN", 2, 25626};
    const Rec limitWorking{L"9002", L"9002", L"OS", 0, 0};
    const Stops standing{{{L"9001", L"SO"}}};
    const Case cases[] = {
        {"waiting, its order filled",
         false,
         {},
         {fill},
         {},
         {{2, L"", 2}, {1, L"", 2}},
         L"its order was filled (2 lots at 25626); its pair was sent",
         kRuleWaiting},
        {"waiting, its order withdrawn unfilled",
         false,
         {},
         {{L"777", L"777", L"WD", 0, 0}},
         {},
         {},
         L"its order was withdrawn without a fill",
         kRuleEnded},
        {"waiting, its order still working",
         false,
         {{L"777", L"777", L"OS", 0, 0}},
         {},
         {},
         {},
         nullptr,
         kRuleWaiting},
        {"placed, both legs standing",
         true,
         {limitWorking},
         {fill},
         standing,
         {},
         nullptr,
         kRuleWaiting},
        {"placed, limit leg filled",
         true,
         {},
         {fill, {L"9100", L"9002", L"DN", 2, 25646}},
         standing,
         {{4, L"9001", 0}},
         L"the limit leg (9002) was filled; the stop leg (9001) was withdrawn",
         kRuleEnded},
        {"placed, limit leg filled for 1 of 2",
         true,
         {{L"9002", L"9002", L"OS", 1, 0}},
         {fill, {L"9100", L"9002", L"DN", 1, 25646}},
         standing,
         {{4, L"9001", 0}},
         L"filled for 1 of 2 lots; the stop leg (9001) is cut to the 1 lots still open",
         kRuleWaiting},
        {"placed, stop leg triggered",
         true,
         {limitWorking},
         {fill},
         Stops{{{L"9001", L"SP"}}},
         {{3, L"9002", 2}},
         L"the stop leg (9001) was triggered; the limit leg (9002) was withdrawn",
         kRuleEnded},
        // The gateway lists a stop that fired as fired for the rest of the day.
        {"placed, stop leg fired while away, listed as fired",
         true,
         {limitWorking},
         {fill, {L"9201", L"9201", L"DN", 2, 25601, 0, 2, 25601}},
         Stops{{{L"9001", L"SP"}}},
         {{3, L"9002", 2}},
         L"the stop leg (9001) was triggered; the limit leg (9002) was withdrawn",
         kRuleEnded},
        {"placed, stop leg listed as withdrawn",
         true,
         {limitWorking},
         {fill},
         Stops{{{L"9001", L"SW"}}},
         {},
         L"the stop leg (9001) was withdrawn (it is no longer on the gateway). The limit leg "
         L"(9002) stays working on its own.",
         kRuleEnded},
        // No longer listed: fired or withdrawn, the gateway does not say; a limit leg left alone
        // is the risk, so it is withdrawn and the trader told.
        {"placed, stop leg no longer listed",
         true,
         {limitWorking},
         {fill},
         Stops(std::in_place),
         {{3, L"9002", 2}},
         L"the stop leg (9001) is no longer on the gateway: it may have been triggered while the "
         L"program could not follow. The limit leg (9002) was withdrawn",
         kRuleEnded},
        // An order like the one it would have placed is no proof either way.
        {"placed, stop leg no longer listed, an order like its order",
         true,
         {limitWorking},
         {fill, {L"9201", L"9201", L"DN", 2, 25601, 0, 2, 25601}},
         Stops(std::in_place),
         {{3, L"9002", 2}},
         L"it may have been triggered while the program could not follow",
         kRuleEnded},
        {"placed, limit leg filled, stop leg no longer listed",
         true,
         {},
         {fill, {L"9100", L"9002", L"DN", 2, 25646}},
         Stops(std::in_place),
         {},
         L"the limit leg (9002) was filled; the stop leg (9001) was no longer on the gateway",
         kRuleEnded},
        {"placed, limit leg withdrawn",
         true,
         {},
         {fill, {L"9002", L"9002", L"WD", 0, 0}},
         standing,
         {},
         L"the limit leg (9002) was withdrawn. The stop leg (9001) stays",
         kRuleEnded},
        {"placed, both legs traded",
         true,
         {},
         {fill, {L"9100", L"9002", L"DN", 2, 25646}},
         Stops{{{L"9001", L"SP"}}},
         {},
         L"both legs traded",
         kRuleEnded},
        {"placed, stop list not answered",
         true,
         {limitWorking},
         {fill},
         std::nullopt,
         {},
         nullptr,
         kRuleWaiting},
        {"placed, limit leg filled, stop list not answered",
         true,
         {},
         {fill, {L"9100", L"9002", L"DN", 2, 25646}},
         std::nullopt,
         {{4, L"9001", 0}},
         L"the stop leg (9001) was withdrawn",
         kRuleEnded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld w;
        std::shared_ptr<OCOContractEntry> rule;
        if (c.placed) {
            rule = w.Placed(L"777");
        } else {
            rule = w.AddRule(L"777");
        }
        const std::size_t before = w.world.SentOrders().size();
        const auto records = [&w](const std::vector<Rec>& recs) {
            std::vector<qmx::ZqSharedPtrT<FakeApiOrder>> orders;
            for (const Rec& r : recs) {
                orders.push_back(
                    w.Reply(r.number, r.ref, r.status,
                            r.price != 0 ? std::optional<double>(r.price) : std::nullopt, r.lots));
                orders.back()->side = r.side;
                orders.back()->quantity = r.quantity;
                orders.back()->price = r.orderPrice;
            }
            return orders;
        };
        w.Lists(records(c.working), records(c.done));
        w.Recover(c.stops);
        EXPECT_EQ(w.world.agent->CountCalls(L"queryStopOrders 4110 ACC1"), c.placed ? 1 : 0);
        EXPECT_EQ(w.SentFrom(before), c.sent);
        EXPECT_TRUE(w.world.Shown().empty());  // nothing inside the recovery's delivery
        // What was sent is answered: a withdrawal is told (and ends its rule) then.
        const std::size_t sent = w.world.SentOrders().size();
        for (std::size_t i = before; i < sent; ++i)
            w.Answer(i, 9100 + static_cast<std::int32_t>(i));
        EXPECT_EQ(rule->Status, c.status);
        if (c.told == nullptr) {
            EXPECT_TRUE(w.Told().empty());
            continue;
        }
        ASSERT_EQ(w.Told().size(), 1u);
        EXPECT_NE(w.Told()[0].find(c.told), std::wstring::npos)
            << ::vexa::platform::WideToUtf8(w.Told()[0]);
        // The next recovery finds the rule caught up: nothing again.
        w.world.Shown().clear();
        if (c.status == kRuleEnded) {
            w.Recover(c.stops);
            EXPECT_EQ(w.world.SentOrders().size(), sent);
            EXPECT_TRUE(w.Told().empty());
        }
    }
    // A recovery the gateway did not answer holds nothing against books that may lack orders.
    RuleWorld w;
    w.Placed(L"777");
    w.Lists({}, {});
    w.world.agent->ClearCalls();
    w.executor.onOrdersRecovered(false);
    EXPECT_EQ(w.world.agent->CountCalls(L"queryStopOrders"), 0);
    EXPECT_EQ(w.world.SentOrders().size(), 2u);
    EXPECT_TRUE(w.Told().empty());
}

// The trader removes a rule whose legs are out: "Yes" withdraws both (told when one cannot be),
// "No" keeps them and tells him they are no longer tied: a fill of one withdraws nothing.
TEST(OCORuleExecutor, RemovingARuleWithLegsOut) {
    struct Case {
        const char* name;
        bool withdraw;
        bool stopRefused;  // the gateway refuses the stop leg's withdrawal
        SentList sent;
        const wchar_t* told;
    };
    const Case cases[] = {
        {"Yes", true, false, {{4, L"9001", 0}, {3, L"9002", 2}}, nullptr},
        {"Yes, the stop leg cannot be withdrawn",
         true,
         true,
         {{4, L"9001", 0}, {3, L"9002", 2}},
         L"the stop leg (9001) could not be withdrawn; it may still be on the gateway"},
        {"No",
         false,
         false,
         {},
         L"the stop leg (9001) and the limit leg (9002) stay on the gateway. They are no longer "
         L"tied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld w;
        auto rule = w.Placed(L"777");
        EXPECT_TRUE(LegsOut(*rule));
        w.executor.removeRule(rule, c.withdraw);
        w.store.removeOCOContractEntry(rule->id);
        if (c.stopRefused) w.Answer(2, 0, false);
        EXPECT_EQ(w.SentFrom(2), c.sent);
        // Untied: the limit leg's fill no longer withdraws the stop leg.
        const std::size_t sent = w.world.SentOrders().size();
        w.Update(w.Fill(L"9100", L"9002", 2, 25646));
        EXPECT_EQ(w.world.SentOrders().size(), sent);
        if (c.told == nullptr) {
            EXPECT_TRUE(w.Told().empty());
        } else {
            ASSERT_EQ(w.Told().size(), 1u);
            EXPECT_NE(w.Told()[0].find(c.told), std::wstring::npos)
                << ::vexa::platform::WideToUtf8(w.Told()[0]);
        }
    }
    // A rule whose legs are on their way: "Yes" withdraws each as its number comes.
    RuleWorld w;
    auto rule = w.AddRule(L"777");
    w.Update(w.Fill(L"501", L"777", 2, 25626));
    w.executor.removeRule(rule, true);
    w.store.removeOCOContractEntry(rule->id);
    w.Answer(0, 9001);
    w.Answer(1, 9002);
    EXPECT_EQ(w.SentFrom(2), (SentList{{4, L"9001", 0}, {3, L"9002", 2}}));
}

// A limit leg waiting for the supervisor's approval shows so in the rule's list until approved.
TEST(OCORuleExecutor, ALimitLegAwaitingApprovalIsShownAsSuch) {
    RuleWorld w;
    auto rule = w.Placed(L"777");
    EXPECT_FALSE(rule->LimitAwaitingApproval);
    EXPECT_TRUE(w.Update(w.Reply(L"9002", L"9002", L"PA")));
    EXPECT_TRUE(rule->LimitAwaitingApproval);
    EXPECT_TRUE(w.Update(w.Reply(L"9002", L"9002", L"OS")));
    EXPECT_FALSE(rule->LimitAwaitingApproval);
    EXPECT_EQ(rule->Status, kRuleWaiting);
    EXPECT_EQ(w.world.SentOrders().size(), 2u);
    EXPECT_TRUE(w.Told().empty());
}

// The "Order Done" notice of a leg's own fill offers no OCO: it closes a position. So does the
// fill of the order a fired stop leg placed (the gateway names the stop in its message).
TEST(OCORuleExecutor, ALimitLegsFillIsKnownAsARulesLeg) {
    RuleWorld w;
    w.Placed(L"777");
    EXPECT_TRUE(w.executor.isRuleLeg(*w.Fill(L"9100", L"9002", 2, 25646)));
    EXPECT_FALSE(w.executor.isRuleLeg(*w.Fill(L"501", L"777", 2, 25626)));
    auto stopFill = w.Fill(L"9201", L"9200", 2, 25601);
    stopFill->message = L"Stop 9001";
    EXPECT_TRUE(w.executor.isRuleLeg(*stopFill));
    // Its fill without the message: known by its order in the books.
    w.Lists({}, {w.StopOrder(L"9200", L"9001", L"DN")});
    EXPECT_TRUE(w.executor.isRuleLeg(*w.Fill(L"9201", L"9200", 2, 25601)));
    auto otherStop = w.Fill(L"9301", L"9300", 2, 25601);
    otherStop->message = L"Stop 8001";
    EXPECT_FALSE(w.executor.isRuleLeg(*otherStop));
    w.contract = L"HHIZ4";
    EXPECT_FALSE(w.executor.isRuleLeg(*w.Fill(L"9100", L"9002", 2, 25646)));
}

// A fired automatic rule leaves its list, and the page's, at once; its waiting rule joins the
// OCO list when its order is answered.
TEST(OCORuleExecutor, AFiredAutomaticRuleLeavesTheAutomaticListAtOnce) {
    RuleWorld w;
    std::vector<WParam> changed;
    w.executor.setChanged([&changed](WParam list) { changed.push_back(list); });
    w.store.addOCOAutoContractEntry(AutoRule(L"HSIZ4"));
    w.executor.onPrice(L"HSIZ4", {25000, 24999, 25001});
    // The rule waiting on its order is listed (and saved) before the order goes.
    EXPECT_EQ(changed, (std::vector<WParam>{kOrderRulesAutoOCO, kOrderRulesOCO}));
    ASSERT_EQ(w.store.ocoContractEntries().size(), 1u);
    EXPECT_EQ(w.store.ocoContractEntries()[0]->RefNo, L"-");
    // A catch-up before its answer (the login's, as the first prices come) leaves it waiting.
    w.Lists({}, {});
    w.Recover(std::nullopt);
    ASSERT_EQ(w.store.ocoContractEntries().size(), 1u);
    EXPECT_TRUE(w.Told().empty());
    changed.clear();
    w.Answer(0, 7001);
    EXPECT_EQ(changed, (std::vector<WParam>{kOrderRulesOCO}));
    EXPECT_EQ(w.store.ocoContractEntries()[0]->RefNo, L"7001");
}

// An automatic rule's order asks nothing; a check that refuses it is told, in one box, after the
// delivery of the price that fired it.
TEST(OCORuleExecutor, AnAutomaticRuleRefusedByACheckIsToldNotAsked) {
    RuleWorld w;
    w.world.profile->maxDContract = 500;
    w.store.addOCOAutoContractEntry(AutoRule(L"HSIZ4", 600));
    w.executor.onPrice(L"HSIZ4", {25000, 24999, 25001});
    EXPECT_TRUE(w.world.SentOrders().empty());
    EXPECT_TRUE(w.store.ocoAutoContractEntries().empty());
    EXPECT_TRUE(w.world.Shown().empty());
    ASSERT_EQ(w.Told().size(), 1u);
    EXPECT_NE(w.Told()[0].find(L"could not be sent (The quantity can not more than 500)"),
              std::wstring::npos)
        << ::vexa::platform::WideToUtf8(w.Told()[0]);
    EXPECT_TRUE(w.world.host.confirmations.empty());
}

// A request the gateway link could not carry is not a refusal: it is told once that it waits,
// nothing ends or fails, and it goes after the next recovery's catch-up, against what the
// gateway then holds: each request the executor makes x the link down.
TEST(OCORuleExecutor, WhatTheLinkCannotCarryWaitsForIt) {
    using Stops = std::vector<std::pair<std::wstring, std::wstring>>;
    struct Case {
        const char* name;
        std::function<void(RuleWorld&)> run;    // up to the link-down answer(s)
        const wchar_t* told;                    // the one box, once
        Stops stops;                            // the catch-up's stop list once the link is back
        std::function<void(RuleWorld&)> books;  // the books then
        SentList sent;                          // after the catch-up
        int status;                             // of the rule after
    };
    const Case cases[] = {
        {"stop leg",
         [](RuleWorld& w) {
             w.AddRule(L"777");
             w.Update(w.Fill(L"501", L"777", 2, 25626));
             w.LinkDown(0);
             w.Answer(1, 9002);
         },
         L"the stop leg (SELL 2, trigger 25606, price 25601) waits: the gateway link is down",
         {},
         [](RuleWorld& w) {
             w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 0)},
                     {w.Fill(L"501", L"777", 2, 25626)});
         },
         {{2, L"", 2}},
         kRuleWaiting},
        {"limit leg",
         [](RuleWorld& w) {
             w.AddRule(L"777");
             w.Update(w.Fill(L"501", L"777", 2, 25626));
             w.Answer(0, 9001);
             w.LinkDown(1);
         },
         L"the limit leg (SELL 2 at 25646) waits: the gateway link is down",
         {{L"9001", L"SO"}},
         [](RuleWorld& w) { w.Lists({}, {w.Fill(L"501", L"777", 2, 25626)}); },
         {{1, L"", 2}},
         kRuleWaiting},
        {"withdrawal of the stop leg after a limit fill",
         [](RuleWorld& w) {
             w.Placed(L"777");
             w.Update(w.Fill(L"9100", L"9002", 2, 25646));
             w.LinkDown(2);
         },
         L"withdrawing the stop leg (9001) waits: the gateway link is down",
         {{L"9001", L"SO"}},
         [](RuleWorld& w) {
             w.Lists({}, {w.Fill(L"501", L"777", 2, 25626), w.Fill(L"9100", L"9002", 2, 25646)});
         },
         {{4, L"9001", 0}},
         kRuleWaiting},  // ended once the withdrawal is answered
        {"withdrawal of the limit leg after the stop fired",
         [](RuleWorld& w) {
             w.Placed(L"777");
             w.Update(w.Reply(L"9001", L"9001", L"SP"));
             w.Update(w.StopOrder(L"9200", L"9001", L"OS"));
             w.LinkDown(2);
         },
         L"withdrawing the limit leg (9002) waits: the gateway link is down",
         {{L"9001", L"SP"}},
         [](RuleWorld& w) {
             w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 0),
                      w.StopOrder(L"9200", L"9001", L"OS")},
                     {w.Fill(L"501", L"777", 2, 25626)});
         },
         {{3, L"9002", 2}},
         kRuleWaiting},  // ended once the withdrawal is answered
        {"cut of the stop leg",
         [](RuleWorld& w) {
             w.Placed(L"777", 10);
             w.Update(w.Fill(L"9100", L"9002", 3, 25646));
             w.LinkDown(2);
         },
         L"cutting the stop leg (9001) to the 7 lots still open waits",
         {{L"9001", L"SO"}},
         [](RuleWorld& w) {
             w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 3)},
                     {w.Fill(L"501", L"777", 10, 25626), w.Fill(L"9100", L"9002", 3, 25646)});
         },
         {{4, L"9001", 0}},
         kRuleWaiting},
        {"withdrawals of a rule the trader removed",
         [](RuleWorld& w) {
             auto rule = w.Placed(L"777");
             w.executor.removeRule(rule, true);
             w.store.removeOCOContractEntry(rule->id);
             w.LinkDown(2);
             w.LinkDown(3);
         },
         // Told once for the rule, not once a leg.
         L"withdrawing the stop leg (9001) waits",
         {{L"9001", L"SO"}},
         [](RuleWorld& w) {
             w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 0)},
                     {w.Fill(L"501", L"777", 2, 25626)});
             w.world.SentOrders();
         },
         {{4, L"9001", 0}, {3, L"9002", 2}},
         kRuleEnded},
        {"an automatic rule's order",
         [](RuleWorld& w) {
             w.store.addOCOAutoContractEntry(AutoRule(L"HSIZ4"));
             w.executor.onPrice(L"HSIZ4", {25000, 24999, 25001});
             w.LinkDown(0);
         },
         L"Automatic OCO rule of HSIZ4 (ACC1): its order waits",
         {},
         [](RuleWorld& w) { w.Lists({}, {}); },
         {{1, L"", 1}},
         kRuleWaiting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld w;
        c.run(w);
        // One box an answer, from the executor alone: nothing failed, nothing ended.
        ASSERT_FALSE(w.Told().empty());
        for (const auto& told : w.Told())
            EXPECT_NE(told.find(L"waits: the gateway link is down. It goes once the gateway link "
                                L"is back."),
                      std::wstring::npos)
                << ::vexa::platform::WideToUtf8(told);
        EXPECT_NE(w.Told().back().find(c.told), std::wstring::npos)
            << ::vexa::platform::WideToUtf8(w.Told().back());
        EXPECT_TRUE(SentByOCORules(w.world.SentOrders().back().Get()));
        for (const auto& rule : w.store.ocoContractEntries()) {
            EXPECT_NE(rule->LegState, kLegsFailed);
            EXPECT_EQ(rule->Status, kRuleWaiting);
        }
        w.world.Shown().clear();
        // Meanwhile replies act on nothing that waits: nothing is sent twice.
        const std::size_t before = w.world.SentOrders().size();
        w.Update(w.Fill(L"9100", L"9002", 0, 25646));
        EXPECT_EQ(w.world.SentOrders().size(), before);
        // The link is back: the recovery's catch-up, then what waited.
        c.books(w);
        w.Recover(c.stops);
        EXPECT_EQ(w.SentFrom(before), c.sent);
        if (!w.store.ocoContractEntries().empty()) {
            EXPECT_EQ(w.store.ocoContractEntries()[0]->Status, c.status);
        }
        // Another recovery before their answers: nothing twice.
        const std::size_t after = w.world.SentOrders().size();
        w.Recover(c.stops);
        EXPECT_EQ(w.world.SentOrders().size(), after);
        w.Told();  // the catch-up's box goes with this world
    }
}

// The withdrawals of a removed rule that waited for the link, once it is back: what cannot go
// even then is told as not withdrawn (never as withdrawn), and what the limit leg traded while
// it waited is told.
TEST(OCORuleExecutor, WithdrawalsThatWaitedTellWhatBecameOfThem) {
    struct Case {
        const char* name;
        bool refused;      // the order service refuses every request once the link is back
        bool limitFilled;  // the limit leg filled while its withdrawal waited
        std::vector<const wchar_t*> told, notTold;
    };
    const Case cases[] = {
        {"still cannot go",
         true,
         false,
         {L"the stop leg (9001) could not be withdrawn",
          L"the limit leg (9002) could not be withdrawn"},
         {L"was withdrawn now that the gateway link is back"}},
        {"the limit leg traded meanwhile",
         false,
         true,
         {L"the limit leg (9002) traded 2 lots while its withdrawal waited",
          L"the stop leg (9001) was withdrawn now that the gateway link is back"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld w;
        auto rule = w.Placed(L"777");
        w.executor.removeRule(rule, true);
        w.store.removeOCOContractEntry(rule->id);
        w.LinkDown(2);
        w.LinkDown(3);
        w.Told();
        w.world.Shown().clear();
        if (c.refused) w.world.agent->SetResult("placeOrder", kNotReady);
        if (c.limitFilled)
            w.Lists({}, {w.Fill(L"501", L"777", 2, 25626), w.Fill(L"9100", L"9002", 2, 25646)});
        else
            w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 0)},
                    {w.Fill(L"501", L"777", 2, 25626)});
        w.Recover(std::vector<std::pair<std::wstring, std::wstring>>{{L"9001", L"SO"}});
        // Told as withdrawn once the gateway answers so.
        for (std::size_t i = 4; i < w.world.SentOrders().size(); ++i) w.Answer(i, 1);
        std::wstring told;
        for (const auto& box : w.Told()) told += box;
        for (const wchar_t* text : c.told)
            EXPECT_NE(told.find(text), std::wstring::npos) << ::vexa::platform::WideToUtf8(told);
        for (const wchar_t* text : c.notTold)
            EXPECT_EQ(told.find(text), std::wstring::npos) << ::vexa::platform::WideToUtf8(told);
    }
}

// A removed rule's withdrawals that wait for the link are saved before the program can lose them:
// the program stops while the link is down, and at the next start (the executor rebuilt from
// OrderRule.ini, the rule not in the list) they go against what the gateway then holds, each
// told; once answered they are no longer kept.
TEST(OCORuleExecutor, ARemovedRulesWithdrawalsThatWaitSurviveARestart) {
    using Stops = std::vector<std::pair<std::wstring, std::wstring>>;
    struct Case {
        const char* name;
        bool duringACut;  // removed while its stop leg was being cut (10 lots, 3 filled)
        std::function<void(RuleWorld&)> books;  // the gateway's books at the next start
        Stops stops;
        SentList sent;
        std::vector<const wchar_t*> told;
    };
    const Case cases[] = {
        {"both legs still work",
         false,
         [](RuleWorld& w) {
             w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 0)},
                     {w.Fill(L"501", L"777", 2, 25626)});
         },
         {{L"9001", L"SO"}},
         {{4, L"9001", 0}, {3, L"9002", 2}},
         {L"the stop leg (9001) was withdrawn now that the gateway link is back",
          L"the limit leg (9002) was withdrawn now that the gateway link is back"}},
        {"the limit leg filled and the stop fired meanwhile",
         false,
         [](RuleWorld& w) {
             w.Lists({}, {w.Fill(L"501", L"777", 2, 25626), w.Fill(L"9100", L"9002", 2, 25646)});
         },
         {{L"9001", L"SP"}},
         {},
         {L"the stop leg (9001) was no longer standing", L"the limit leg (9002) traded 2 lots"}},
        {"removed during a cut: the cut's withdrawal of the stop waited",
         true,
         [](RuleWorld& w) {
             w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 3)},
                     {w.Fill(L"501", L"777", 10, 25626), w.Fill(L"9100", L"9002", 3, 25646)});
         },
         {{L"9001", L"SO"}},
         {{4, L"9001", 0}, {3, L"9002", 7}},
         {L"the stop leg (9001) was withdrawn now that the gateway link is back",
          L"the limit leg (9002) was withdrawn now that the gateway link is back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleFolder folder;
        {
            RuleWorld first(folder.wide());
            auto rule = first.Placed(L"777", c.duringACut ? 10 : 2);
            if (c.duringACut) first.Update(first.Fill(L"9100", L"9002", 3, 25646));
            first.executor.removeRule(rule, true);
            first.store.removeOCOContractEntry(rule->id);
            first.store.save(folder.wide());  // as the F.Keys page saves a removal
            first.LinkDown(2);
            first.LinkDown(3);
            first.Told();
        }
        {
            RuleWorld w(folder.wide());
            EXPECT_TRUE(w.store.ocoContractEntries().empty());  // no protecting rule shown
            c.books(w);
            w.Recover(c.stops);
            EXPECT_EQ(w.SentFrom(0), c.sent);
            for (std::size_t i = 0; i < c.sent.size(); ++i) w.Answer(i, 0);
            std::wstring told;
            for (const auto& box : w.Told()) told += box;
            for (const wchar_t* text : c.told)
                EXPECT_NE(told.find(text), std::wstring::npos)
                    << ::vexa::platform::WideToUtf8(told);
        }
        // Answered (or nothing left to send): a third start sends and tells nothing.
        RuleWorld third(folder.wide());
        third.Lists({third.Reply(L"9002", L"9002", L"OS", std::nullopt, 0)},
                    {third.Fill(L"501", L"777", 2, 25626)});
        third.Recover(Stops{{L"9001", L"SO"}});
        EXPECT_TRUE(third.world.SentOrders().empty());
        EXPECT_TRUE(third.Told().empty());
    }
}

// The gateway link down: an automatic rule whose prices still come over the messaging link is
// not spent; it fires once the link is back.
TEST(OCORuleExecutor, AnAutomaticRuleIsNotSpentWhileTheLinkIsDown) {
    RuleWorld w;
    w.store.addOCOAutoContractEntry(AutoRule(L"HSIZ4"));
    w.executor.onGatewayLink(false);
    w.executor.onPrice(L"HSIZ4", {25000, 24999, 25001});
    EXPECT_TRUE(w.world.SentOrders().empty());
    EXPECT_EQ(w.store.ocoAutoContractEntries().size(), 1u);
    EXPECT_TRUE(w.store.ocoContractEntries().empty());
    w.executor.onGatewayLink(true);
    w.executor.onPrice(L"HSIZ4", {25000, 24999, 25001});
    EXPECT_EQ(w.world.SentOrders().size(), 1u);
    EXPECT_TRUE(w.store.ocoAutoContractEntries().empty());
}

// Every rule state is written before the request it leads to: the program stops right after
// each request went (before its answer), and the executor rebuilt from OrderRule.ini catches up
// at the next login with what the gateway lists: legs found tied again, the missing placed or
// withdrawn, each told. An empty leg number never counts as withdrawn.
TEST(OCORuleExecutor, ACrashAtEachSavePointIsCaughtUpAtTheNextStart) {
    using Stops = std::vector<std::pair<std::wstring, std::wstring>>;
    struct Case {
        const char* name;
        std::function<void(RuleWorld&)> run;  // the first run, up to its end
        int savedLegs;                        // the legs' state it left in the file
        // The gateway's books and stop list at the next login.
        std::function<void(RuleWorld&)> books;
        Stops stops;
        SentList sent;
        const wchar_t* told;  // null: nothing
        int legs;             // the legs' state after the catch-up
    };
    const auto fill = [](RuleWorld& w) { return w.Fill(L"501", L"777", 2, 25626); };
    // The rule's order filled and its pair sent, the program gone before any answer.
    const auto pairSent = [](RuleWorld& w) {
        w.AddRule(L"777");
        w.Update(w.Fill(L"501", L"777", 2, 25626));
    };
    const Case cases[] = {
        {"both legs sent, neither answered; both on the gateway",
         pairSent,
         kLegsPlacing,
         [fill](RuleWorld& w) {
             auto limit = w.Reply(L"9002", L"9002", L"OS", std::nullopt, 0);
             limit->side = 0;
             limit->quantity = 2;
             limit->price = 25646;
             w.Lists({limit}, {fill(w)});
             w.ListStop(L"9001", L"SO", 0, 2, 25606, 25601);
         },
         {},
         {},
         L"its stop leg (9001) was found on the gateway and tied again (the only stop order "
         L"like it entered since it was sent: one you entered yourself meanwhile would look the "
         L"same); its limit leg (9002) was found on the gateway and tied again",
         kLegsPlaced},
        // The stop fired while the program was closed: listed as fired, it is the leg; the limit
        // leg is withdrawn and no stop is sent again.
        {"both legs sent, neither answered; the stop fired while closed",
         pairSent,
         kLegsPlacing,
         [fill](RuleWorld& w) {
             w.Lists({w.Working(L"9002", 0, 2, 25646), w.StopOrder(L"9003", L"9001", L"OS")},
                     {fill(w)});
             w.ListStop(L"9001", L"SP", 0, 2, 25606, 25601);
         },
         {},
         {{3, L"9002", 2}},
         L"its stop leg (9001) was found on the gateway and tied again",
         kLegsPlaced},
        // The trader's own order like the limit leg, placed before the pair went, is not a leg.
        {"both legs sent, neither answered; only a look-alike of the trader's from before",
         [](RuleWorld& w) {
             w.AddRule(L"777");
             w.Lists({w.Working(L"1038", 0, 2, 25646)}, {w.Fill(L"501", L"777", 2, 25626)});
             w.Update(w.Fill(L"501", L"777", 2, 25626));
         },
         kLegsPlacing,
         [fill](RuleWorld& w) {
             w.Lists({w.Working(L"1038", 0, 2, 25646)}, {fill(w)});
             w.ListStop(L"1037", L"SO", 0, 2, 25606, 25601);
         },
         {},
         {{2, L"", 2}, {1, L"", 2}},
         L"no leg of it was on the gateway; its pair was sent",
         kLegsPlacing},
        {"both legs sent, neither answered; neither reached the gateway",
         pairSent,
         kLegsPlacing,
         [fill](RuleWorld& w) { w.Lists({}, {fill(w)}); },
         {},
         {{2, L"", 2}, {1, L"", 2}},
         L"no leg of it was on the gateway; its pair was sent",
         kLegsPlacing},
        {"stop leg answered, limit leg not; the limit leg filled meanwhile",
         [](RuleWorld& w) {
             w.AddRule(L"777");
             w.Update(w.Fill(L"501", L"777", 2, 25626));
             w.Answer(0, 9001);
         },
         kLegsPlacing,
         [fill](RuleWorld& w) {
             auto limit = w.Reply(L"9002", L"9002", L"DN", 25646, 2);
             limit->side = 0;
             limit->quantity = 2;
             limit->price = 25646;
             w.Lists({}, {fill(w), limit, w.Fill(L"9100", L"9002", 2, 25646)});
         },
         {{L"9001", L"SO"}},
         {{4, L"9001", 0}},
         // The stop's withdrawal is told once answered.
         L"its limit leg (9002) was found on the gateway and tied again",
         kLegsPlaced},
        {"stop leg answered, limit leg not; the stop fired, the limit leg never went",
         [](RuleWorld& w) {
             w.AddRule(L"777");
             w.Update(w.Fill(L"501", L"777", 2, 25626));
             w.Answer(0, 9001);
         },
         kLegsPlacing,
         [fill](RuleWorld& w) { w.Lists({}, {fill(w)}); },
         {{L"9001", L"SP"}},
         {},
         L"its stop leg (9001) is no longer standing; no limit leg was sent",
         kLegsPlaced},
        {"cut sent: the old stop still stands",
         [](RuleWorld& w) {
             w.Placed(L"777", 10);
             w.Update(w.Fill(L"9100", L"9002", 3, 25646));
         },
         kLegsCutting,
         [](RuleWorld& w) {
             w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 3)},
                     {w.Fill(L"501", L"777", 10, 25626), w.Fill(L"9100", L"9002", 3, 25646)});
         },
         {{L"9001", L"SO"}},
         {{4, L"9001", 0}},
         L"the stop leg (9001) is cut to the 7 lots still open",
         kLegsCutting},
        {"cut answered, the new stop sent: it stands",
         [](RuleWorld& w) {
             w.Placed(L"777", 10);
             w.Update(w.Fill(L"9100", L"9002", 3, 25646));
             w.Answer(2, 9001);
         },
         kLegsCutting,
         [](RuleWorld& w) {
             w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 3)},
                     {w.Fill(L"501", L"777", 10, 25626), w.Fill(L"9100", L"9002", 3, 25646)});
             // Numbered after every order the first run knew when it sent it.
             w.ListStop(L"9103", L"SO", 0, 7, 25606, 25601);
         },
         {},
         {},
         L"its stop leg (9103) was found on the gateway and tied again",
         kLegsPlaced},
        {"cut answered, the new stop never reached the gateway",
         [](RuleWorld& w) {
             w.Placed(L"777", 10);
             w.Update(w.Fill(L"9100", L"9002", 3, 25646));
             w.Answer(2, 9001);
         },
         kLegsCutting,
         [](RuleWorld& w) {
             w.Lists({w.Reply(L"9002", L"9002", L"OS", std::nullopt, 3)},
                     {w.Fill(L"501", L"777", 10, 25626), w.Fill(L"9100", L"9002", 3, 25646)});
         },
         {},
         {{2, L"", 7}},
         L"its stop leg was not on the gateway: the stop leg (SELL 7, trigger 25606, price "
         L"25601) was sent",
         kLegsPlacing},
        {"an automatic rule's order sent, not answered: on the gateway",
         [](RuleWorld& w) {
             w.store.addOCOAutoContractEntry(AutoRule(L"HSIZ4"));
             w.executor.onPrice(L"HSIZ4", {25000, 24999, 25001});
         },
         kLegsNone,
         [](RuleWorld& w) {
             auto order = w.Reply(L"7001", L"7001", L"OS", std::nullopt, 0);
             order->side = 1;
             order->quantity = 1;
             order->price = 24999;
             w.Lists({order}, {});
         },
         {},
         {},
         L"the order of its automatic rule (7001) was found on the gateway and tied again (the "
         L"only "
         L"order like it entered since it was sent",
         kLegsNone},
        {"an automatic rule's order sent, not answered: not on the gateway",
         [](RuleWorld& w) {
             w.store.addOCOAutoContractEntry(AutoRule(L"HSIZ4"));
             w.executor.onPrice(L"HSIZ4", {25000, 24999, 25001});
         },
         kLegsNone,
         [](RuleWorld& w) { w.Lists({}, {}); },
         {},
         {},
         L"its order is not on the gateway (it was not sent)",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleFolder folder;
        {
            RuleWorld first(folder.wide());
            c.run(first);
        }
        RuleWorld w(folder.wide());
        ASSERT_EQ(w.store.ocoContractEntries().size(), 1u);
        const auto rule = w.store.ocoContractEntries()[0];
        EXPECT_EQ(rule->LegState, c.savedLegs);
        c.books(w);
        w.Recover(c.stops);
        EXPECT_EQ(w.SentFrom(0), c.sent);
        if (c.legs < 0) {
            EXPECT_TRUE(w.store.ocoContractEntries().empty());
        } else {
            EXPECT_EQ(rule->LegState, c.legs);
        }
        if (c.told == nullptr) {
            EXPECT_TRUE(w.Told().empty());
        } else {
            ASSERT_EQ(w.Told().size(), 1u);
            EXPECT_NE(w.Told()[0].find(c.told), std::wstring::npos)
                << ::vexa::platform::WideToUtf8(w.Told()[0]);
        }
    }
    // Without the gateway's stop list nothing is placed (a stop leg may stand unseen): the rule
    // stays placing until a catch-up that has it.
    RuleFolder folder;
    {
        RuleWorld first(folder.wide());
        first.AddRule(L"777");
        first.Update(first.Fill(L"501", L"777", 2, 25626));
    }
    RuleWorld w(folder.wide());
    w.Lists({}, {w.Fill(L"501", L"777", 2, 25626)});
    w.Recover(std::nullopt);
    EXPECT_TRUE(w.world.SentOrders().empty());
    ASSERT_EQ(w.store.ocoContractEntries().size(), 1u);
    EXPECT_EQ(w.store.ocoContractEntries()[0]->LegState, kLegsPlacing);
    w.Recover(std::vector<std::pair<std::wstring, std::wstring>>{});
    EXPECT_EQ(w.SentFrom(0), (SentList{{2, L"", 2}, {1, L"", 2}}));
    w.Told();
    // Nor is a missing limit leg placed: its stop leg may have fired unseen, and a limit leg
    // alone would open a position. Once the list says the stop fired, none is placed.
    RuleFolder other;
    {
        RuleWorld first(other.wide());
        first.AddRule(L"777");
        first.Update(first.Fill(L"501", L"777", 2, 25626));
        first.Answer(0, 9001);
    }
    RuleWorld again(other.wide());
    again.Lists({}, {again.Fill(L"501", L"777", 2, 25626)});
    again.Recover(std::nullopt);
    EXPECT_TRUE(again.world.SentOrders().empty());
    EXPECT_EQ(again.store.ocoContractEntries()[0]->LegState, kLegsPlacing);
    again.Recover(std::vector<std::pair<std::wstring, std::wstring>>{{L"9001", L"SP"}});
    EXPECT_TRUE(again.world.SentOrders().empty());
    again.Told();
}

// The cut of the stop leg (withdrawn, then entered again for the lots still open) is one step:
// the rule removed meanwhile, or the limit leg filling meanwhile, leaves exactly the stop the
// open lots need, withdraws nothing twice, and tells the truth.
TEST(OCORuleExecutor, TheCutIsOneStep) {
    struct Case {
        const char* name;
        std::function<void(RuleWorld&)> during;  // while the cut's withdrawal is on its way
        SentList sent;                           // from the cut's withdrawal on, its answer given
        const wchar_t* told;                     // null: nothing
    };
    const Case cases[] = {
        {"removed, legs withdrawn",
         [](RuleWorld& w) {
             auto rule = w.store.ocoContractEntries()[0];
             w.executor.removeRule(rule, true);
             w.store.removeOCOContractEntry(rule->id);
         },
         {{4, L"9001", 0}, {3, L"9002", 7}},
         nullptr},
        {"removed, legs kept",
         [](RuleWorld& w) {
             auto rule = w.store.ocoContractEntries()[0];
             w.executor.removeRule(rule, false);
             w.store.removeOCOContractEntry(rule->id);
         },
         {{4, L"9001", 0}, {2, L"", 7}},
         L"the stop leg was cut to the 7 lots still open: (9003) stays on the gateway, no "
         L"longer tied"},
        {"the limit leg fills the rest",
         [](RuleWorld& w) { w.Update(w.Fill(L"9101", L"9002", 7, 25646)); },
         {{4, L"9001", 0}},
         L"the limit leg (9002) was filled while its stop leg was being cut; the stop leg (9001) "
         L"was withdrawn and none is needed"},
        {"the limit leg fills 2 more",
         [](RuleWorld& w) { w.Update(w.Fill(L"9101", L"9002", 2, 25646)); },
         {{4, L"9001", 0}, {2, L"", 5}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld w;
        w.Placed(L"777", 10);
        w.Update(w.Fill(L"9100", L"9002", 3, 25646));
        ASSERT_EQ(w.world.SentOrders().size(), 3u);
        c.during(w);
        w.Answer(2, 9001);  // the cut's withdrawal
        const auto sent = w.world.SentOrders();
        for (std::size_t i = 3; i < sent.size(); ++i)
            if (sent[i]->action == kRequestPlaceStop) w.Answer(i, 9003);
        EXPECT_EQ(w.SentFrom(2), c.sent);
        if (c.told == nullptr) {
            EXPECT_TRUE(w.Told().empty()) << ::vexa::platform::WideToUtf8(w.Told().front());
        } else {
            ASSERT_FALSE(w.Told().empty());
            EXPECT_NE(w.Told().back().find(c.told), std::wstring::npos)
                << ::vexa::platform::WideToUtf8(w.Told().back());
            for (const auto& told : w.Told())
                EXPECT_EQ(told.find(L"could not be withdrawn"), std::wstring::npos);
        }
    }
    // The rule removed during the cut, whose withdrawal the link then could not carry: with
    // "Yes" the stop leg's withdrawal waits and goes after the catch-up; with "No" the stop
    // stays for all its lots, and the trader is told so.
    for (const bool withdraw : {true, false}) {
        SCOPED_TRACE(withdraw ? "removed, legs withdrawn, link down" : "removed, kept, link down");
        RuleWorld w;
        w.Placed(L"777", 10);
        w.Update(w.Fill(L"9100", L"9002", 3, 25646));
        auto rule = w.store.ocoContractEntries()[0];
        w.executor.removeRule(rule, withdraw);
        w.store.removeOCOContractEntry(rule->id);
        w.LinkDown(2);
        ASSERT_FALSE(w.Told().empty());
        EXPECT_NE(w.Told().back().find(withdraw ? L"withdrawing the stop leg (9001) waits"
                                                : L"stays on the gateway for all its lots"),
                  std::wstring::npos)
            << ::vexa::platform::WideToUtf8(w.Told().back());
        w.world.Shown().clear();
        const std::size_t before = w.world.SentOrders().size();
        w.Lists({w.Reply(L"9002", L"9002", withdraw ? L"WD" : L"OS", std::nullopt, 3)},
                {w.Fill(L"501", L"777", 10, 25626), w.Fill(L"9100", L"9002", 3, 25646)});
        w.Recover(std::vector<std::pair<std::wstring, std::wstring>>{{L"9001", L"SO"}});
        const SentList expected = withdraw ? SentList{{4, L"9001", 0}} : SentList{};
        EXPECT_EQ(w.SentFrom(before), expected);
        w.Told();
    }
    // Kept during the cut, whose new stop the link then could not carry: nothing waits for it.
    RuleWorld w;
    w.Placed(L"777", 10);
    w.Update(w.Fill(L"9100", L"9002", 3, 25646));
    auto rule = w.store.ocoContractEntries()[0];
    w.executor.removeRule(rule, false);
    w.store.removeOCOContractEntry(rule->id);
    w.Answer(2, 9001);
    w.LinkDown(3);
    ASSERT_FALSE(w.Told().empty());
    EXPECT_NE(w.Told().back().find(L"the stop leg could not be entered again for the 7 lots still "
                                   L"open (the gateway link is down): those lots have no stop"),
              std::wstring::npos)
        << ::vexa::platform::WideToUtf8(w.Told().back());
}

}  // namespace

namespace {

// A leg's answer lost with the link is neither a refusal nor a failed rule: told once, the rule
// waits, and the recovery after the link is back settles the leg from the books.
TEST(OCORuleExecutor, ALegWhoseAnswerWasLostIsCaughtUpFromTheBooks) {
    struct Case {
        const char* name;
        bool onGateway;  // the books list the leg after the relogin
        SentList sent;   // at the catch-up
        int legs;
    };
    const Case cases[] = {
        {"the limit leg reached the gateway", true, {}, kLegsPlaced},
        {"the limit leg never reached it", false, {{1, L"", 2}}, kLegsPlacing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld w;
        auto rule = w.AddRule(L"777");
        w.Update(w.Fill(L"501", L"777", 2, 25626));
        w.Answer(0, 9001);
        w.Lost(1);
        EXPECT_NE(rule->LegState, kLegsFailed);
        ASSERT_EQ(w.Told().size(), 1u);
        EXPECT_NE(w.Told()[0].find(L"its answer was lost"), std::wstring::npos);
        EXPECT_EQ(w.Told()[0].find(L"refused"), std::wstring::npos);
        w.world.Shown().clear();
        std::vector<qmx::ZqSharedPtrT<FakeApiOrder>> working;
        if (c.onGateway) working.push_back(w.Working(L"9002", 0, 2, 25646));
        w.Lists(working, {w.Fill(L"501", L"777", 2, 25626)});
        w.Recover(std::vector<std::pair<std::wstring, std::wstring>>{{L"9001", L"SO"}});
        EXPECT_EQ(w.SentFrom(2), c.sent);
        EXPECT_EQ(rule->LegState, c.legs);
        EXPECT_EQ(rule->LimitOrderNo, c.onGateway ? L"9002" : L"");
        w.Told();
    }
}

// Every request is named in the rule's saved record before it goes: a file that cannot be
// written sends nothing, and the trader is told why.
TEST(OCORuleExecutor, NothingGoesThatTheRulesFileDoesNotName) {
    RuleFolder folder;
    RuleWorld w(folder.wide());
    auto rule = w.AddRule(L"777");
    w.store.save(folder.wide());
    w.saveFails = true;
    w.Update(w.Fill(L"501", L"777", 2, 25626));
    EXPECT_TRUE(w.world.SentOrders().empty());
    EXPECT_EQ(rule->LegState, kLegsFailed);
    ASSERT_EQ(w.Told().size(), 1u);
    EXPECT_NE(w.Told()[0].find(L"the rules file could not be written"), std::wstring::npos);
    // Written: the file names both legs in flight until their answers.
    RuleWorld ok(folder.wide());
    ok.store.ocoContractEntries()[0]->LegState = kLegsNone;
    ok.Update(ok.Fill(L"501", L"777", 2, 25626));
    ASSERT_EQ(ok.world.SentOrders().size(), 2u);
    OrderRuleStore saved;
    saved.load(folder.wide());
    ASSERT_EQ(saved.ocoContractEntries().size(), 1u);
    const auto& requests = saved.ocoContractEntries()[0]->Requests;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Kind, OCORequestKind::Stop);
    EXPECT_EQ(requests[0].Lots, 2);
    EXPECT_EQ(requests[0].Price, 25606);
    EXPECT_EQ(requests[1].Kind, OCORequestKind::Limit);
    EXPECT_EQ(requests[1].Price, 25646);
    EXPECT_EQ(requests[1].After, L"501");
    ok.Answer(0, 9001);
    ok.Answer(1, 9002);
    OrderRuleStore answered;
    answered.load(folder.wide());
    EXPECT_TRUE(answered.ocoContractEntries()[0]->Requests.empty());
}

// An automatic rule fires only once what it leads to is written: with the OCO list full its
// order would go named nowhere (a crash after it leaves an order nobody follows), and a save
// that could not drop the rule from its list would fire it again at the next start. It stays,
// sends nothing and is told, once.
TEST(OCORuleExecutor, AnAutomaticRuleFiresOnlyOnceItsFiringIsWritten) {
    struct Case {
        const char* name;
        bool listFull, saveFails;
        const wchar_t* told;
    };
    const Case cases[] = {
        {"the OCO list is full", true, false, L"the OCO list is full"},
        {"the rules file cannot be written", false, true, L"the rules file could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld w;
        if (c.listFull)
            while (!w.store.ocoListFull()) w.AddRule(L"1");
        const std::size_t listed = w.store.ocoContractEntries().size();
        w.store.addOCOAutoContractEntry(AutoRule(L"HSIZ4"));
        w.saveFails = c.saveFails;
        const RuleQuote quote{25000, 24998, 25000};
        w.executor.onPrice(L"HSIZ4", quote);
        w.executor.onPrice(L"HSIZ4", quote);
        EXPECT_TRUE(w.world.SentOrders().empty());
        EXPECT_EQ(w.store.ocoAutoContractEntries().size(), 1u);
        EXPECT_EQ(w.store.ocoContractEntries().size(), listed);
        ASSERT_EQ(w.Told().size(), 1u);
        EXPECT_NE(w.Told()[0].find(c.told), std::wstring::npos)
            << ::vexa::platform::WideToUtf8(w.Told()[0]);
    }
}

// A fired stop leg whose order waits for the supervisor's approval is not on the market: the
// limit leg stays, and the rule shows so; approved, the limit leg is withdrawn; rejected, the
// rule ends with the limit leg working alone, told.
TEST(OCORuleExecutor, AFiredStopsOrderAwaitingApprovalKeepsTheLimitLeg) {
    struct Case {
        const char* name;
        const wchar_t* decided;  // the stop's order's status after the supervisor
        SentList sent;
        int status;
        const wchar_t* told;
    };
    const Case cases[] = {
        {"approved", L"OS", {{3, L"9002", 2}}, kRuleWaiting, nullptr},
        {"rejected",
         L"RJ",
         {},
         kRuleEnded,
         L"was rejected: your position is not protected by a stop; the limit leg (9002) stays "
         L"working"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld w;
        auto rule = w.Placed(L"777");
        w.Update(w.Reply(L"9001", L"9001", L"SP"));
        w.Update(w.StopOrder(L"9200", L"9001", L"PA"));
        EXPECT_EQ(w.world.SentOrders().size(), 2u);
        EXPECT_TRUE(rule->StopOrderAwaitingApproval);
        EXPECT_EQ(rule->Status, kRuleWaiting);
        ASSERT_EQ(w.Told().size(), 1u);
        EXPECT_NE(w.Told()[0].find(L"awaits the supervisor's approval"), std::wstring::npos);
        w.world.Shown().clear();
        w.Lists({w.StopOrder(L"9200", L"9001", c.decided)}, {});
        w.Update(w.StopOrder(L"9200", L"9001", c.decided));
        EXPECT_EQ(w.SentFrom(2), c.sent);
        EXPECT_EQ(rule->Status, c.status);
        if (c.told == nullptr) {
            EXPECT_TRUE(w.Told().empty());
        } else {
            ASSERT_EQ(w.Told().size(), 1u);
            EXPECT_NE(w.Told()[0].find(c.told), std::wstring::npos)
                << ::vexa::platform::WideToUtf8(w.Told()[0]);
        }
    }
}

// The labels say what the gateway's record shows: both legs traded is not "stop triggered,
// limit withdrawn".
TEST(OCORuleExecutor, BothLegsTradedEndsAsBothTraded) {
    RuleWorld w;
    auto rule = w.Placed(L"777");
    w.Lists({}, {w.Fill(L"501", L"777", 2, 25626), w.Fill(L"9100", L"9002", 2, 25646)});
    w.Recover(std::vector<std::pair<std::wstring, std::wstring>>{{L"9001", L"SP"}});
    EXPECT_EQ(rule->Status, kRuleEnded);
    EXPECT_EQ(rule->EndedHow, kEndedBothTraded);
    EXPECT_EQ(w.world.SentOrders().size(), 2u);
    w.Told();
}

// A catch-up without the gateway's stop list is told, and runs again at the next recovery.
TEST(OCORuleExecutor, ACatchUpWithoutTheStopListIsToldAndRunsAgain) {
    RuleWorld w;
    auto rule = w.AddRule(L"777");
    w.Update(w.Fill(L"501", L"777", 2, 25626));
    w.Lost(0);
    w.Lost(1);
    w.Told();
    w.world.Shown().clear();
    w.Lists({}, {w.Fill(L"501", L"777", 2, 25626)});
    w.Recover(std::nullopt);
    EXPECT_EQ(w.world.SentOrders().size(), 2u);
    ASSERT_EQ(w.Told().size(), 1u);
    EXPECT_NE(w.Told()[0].find(L"did not answer for its stop orders"), std::wstring::npos);
    w.world.Shown().clear();
    w.Recover(std::vector<std::pair<std::wstring, std::wstring>>{});
    EXPECT_EQ(w.SentFrom(2), (SentList{{2, L"", 2}, {1, L"", 2}}));
    w.Told();
}

// An automatic rule's order held for the link goes for nothing once its waiting rule is removed.
TEST(OCORuleExecutor, ARemovedAutomaticRulesOrderDoesNotGo) {
    RuleWorld w;
    w.store.addOCOAutoContractEntry(AutoRule(L"HSIZ4"));
    w.executor.onPrice(L"HSIZ4", {25000, 24999, 25001});
    w.LinkDown(0);
    auto waiting = w.store.ocoContractEntries().at(0);
    w.executor.removeRule(waiting, true);
    w.store.removeOCOContractEntry(waiting->id);
    w.Lists({}, {});
    w.Recover(std::vector<std::pair<std::wstring, std::wstring>>{});
    EXPECT_EQ(w.world.SentOrders().size(), 1u);
    w.Told();
}

// "Yes, withdraw them" on a rule restored with its legs' outcome unknown: told, and what the
// next catch-up finds told, not withdrawn: an order like a leg entered since it went may be the
// trader's own, the leg never having reached the gateway. A restart meanwhile keeps that.
TEST(OCORuleExecutor, RemovingARuleWhoseLegsAreNotKnownYetTellsWhatIsFound) {
    RuleFolder folder;
    {
        RuleWorld first(folder.wide());
        first.AddRule(L"777");
        first.Update(first.Fill(L"501", L"777", 2, 25626));
    }
    {
        RuleWorld second(folder.wide());
        auto rule = second.store.ocoContractEntries().at(0);
        second.executor.removeRule(rule, true);
        second.store.removeOCOContractEntry(rule->id);
        second.store.save(folder.wide());
        EXPECT_TRUE(second.world.SentOrders().empty());
        ASSERT_EQ(second.Told().size(), 1u);
        EXPECT_NE(second.Told()[0].find(L"you are told what is found"), std::wstring::npos);
    }
    RuleWorld w(folder.wide());
    EXPECT_TRUE(w.store.ocoContractEntries().empty());
    w.Lists({w.Working(L"9002", 0, 2, 25646)}, {w.Fill(L"501", L"777", 2, 25626)});
    w.ListStop(L"9001", L"SO", 0, 2, 25606, 25601);
    w.Recover(std::vector<std::pair<std::wstring, std::wstring>>{});
    EXPECT_TRUE(w.SentFrom(0).empty());
    ASSERT_EQ(w.Told().size(), 1u);
    for (const wchar_t* found : {L"like its limit leg (9002)", L"like its stop leg (9001)"})
        EXPECT_NE(w.Told()[0].find(found), std::wstring::npos)
            << ::vexa::platform::WideToUtf8(w.Told()[0]);
}

// The OCO wizard opened on a later fill's notice protects that fill: the lots filled before it
// are not taken for its own, and no extra pair follows.
TEST(OCORuleExecutor, AWizardOnALaterFillCountsTheFillsUpToIt) {
    RuleWorld w;
    w.Lists({}, {w.Fill(L"501", L"777", 5, 25626), w.Fill(L"502", L"777", 3, 25630)});
    auto rule = std::make_shared<OCOContractEntry>();
    rule->RefNo = L"777";
    rule->Contract = L"HSIZ4";
    rule->Account = L"ACC1";
    rule->Side = 1;
    rule->Quantity = 3;
    rule->FilledQuantity = 3;
    rule->OrderFilled = 3;
    rule->Status = kRuleWaiting;
    rule->StopPriceDiff = rule->StopLimitPriceDiff = 20;
    rule->StopLossPriceDiff = -20;
    rule->StopLossLimitPriceDiff = -25;
    w.store.addOCOContractEntry(rule);
    w.executor.placeForDoneOrder(rule, *w.Fill(L"502", L"777", 3, 25630));
    EXPECT_EQ(w.SentFrom(0), (SentList{{2, L"", 3}, {1, L"", 3}}));
    EXPECT_EQ(OrderLotsAccounted(*rule), 8);
    EXPECT_EQ(w.store.ocoContractEntries().size(), 1u);
    w.Told();
}

// The rules over the books as the API library holds them, fed by the simulator's order engine:
// the program's requests go to the gateway, its replies and recoveries come back through the
// library, nothing shaped by hand.
struct LibraryRuleWorld {
    explicit LibraryRuleWorld(LibraryBooksOptions options = {}) : books(options) {
        books.Attach(*rules.world.agent);
    }
    // The trader's BUY of `lots` at 25640 and its rule (limit +20, stop trigger -20, price
    // -25); its number.
    std::string OrderWithRule(long long lots) {
        const std::string number = books.PlaceByHand(1, 25640, lots);
        Deliver();
        auto rule = rules.AddRule(::vexa::platform::Utf8ToWide(number));
        rule->Quantity = static_cast<int>(lots);
        rule->FilledQuantity = static_cast<int>(lots);
        return number;
    }
    // Every reply waiting, handed to the rules as the program's reply handler does; then the
    // answers to what they sent.
    void Deliver() {
        for (const PostedReply& reply : books.DeliverAll())
            if (reply.current) rules.executor.onOrderUpdate(*reply.current);
        Answers();
    }
    void Answers() {
        for (const auto& answer : books.TakeAnswers()) rules.executor.onOrderPlaced(*answer);
    }
    // The link back: the books recovered, the stop list the rules ask for answered.
    void Recover() {
        books.RecoverLocal();
        books.TakeStopQueries();
        rules.executor.onOrdersRecovered(true);
        for (const auto& query : books.TakeStopQueries())
            rules.executor.onStopOrders(
                *books.RecoverStops(LibraryBooks::kLocalAccount, query.cookie));
        Answers();
    }
    // The requests the program sent from `from` on: "place"/"stop"/"withdraw <number>".
    std::vector<std::string> Sent(std::size_t from) {
        std::vector<std::string> sent;
        const auto orders = rules.world.SentOrders();
        for (std::size_t i = from; i < orders.size(); ++i) {
            const int action = orders[i]->action;
            sent.push_back(action == kRequestPlace ? std::string("place")
                           : action == kRequestPlaceStop
                               ? std::string("stop")
                               : "withdraw " + ::vexa::platform::WideToUtf8(
                                                   orders[i]->orderNumber.value.value_or(L"")));
        }
        return sent;
    }

    RuleWorld rules;
    LibraryBooks books;
};

// A limit leg whose answer was lost and that filled while the link was down is listed by the
// library by its fill alone: it is found so, and not sent a second time (the trader would be
// short). The stop leg is withdrawn.
TEST(OCORuleExecutor, ALostLimitLegFilledMeanwhileIsFoundByItsFill) {
    LibraryRuleWorld w;
    w.OrderWithRule(2);
    w.books.SetFates({Fate::Answered, Fate::AnswerLost});
    w.books.Price(LibraryBooks::kLocalContract, 25640);
    w.Deliver();
    ASSERT_EQ(w.Sent(0), (std::vector<std::string>{"stop", "place"}));
    const std::string limit = w.books.Numbers().at(1);
    w.books.Price(LibraryBooks::kLocalContract, 25660);  // the limit leg fills
    w.books.DropPending();
    w.Recover();
    EXPECT_EQ(w.Sent(2), (std::vector<std::string>{"withdraw " + w.books.Numbers().at(0)}))
        << "the limit leg " << limit << " was filled";
}

// The trader's BUY of 2, awaiting approval, approved and filled at 25640; its pair's limit leg
// awaits approval too and is approved at once, so that it rests. The legs' numbers (stop, limit);
// fewer when not both were placed.
std::vector<std::string> ApprovedPair(LibraryRuleWorld& w) {
    const std::string order = w.OrderWithRule(2);
    if (!w.books.Approve(order, "Approved by SUP01 - ")) return {};
    w.books.Price(LibraryBooks::kLocalContract, 25640);
    w.Deliver();
    const std::vector<std::string> numbers = w.books.Numbers();
    if (numbers.size() != 2 || !w.books.Approve(numbers[1], "Approved by SUP01 - ")) return {};
    w.Deliver();
    return numbers;
}

// The order the fired stop `stop` placed, as the library lists it ("" when none).
std::string PlacedBy(LibraryRuleWorld& w, const std::string& stop) {
    for (const std::int32_t list : {0, 1, 3})
        for (const ListedOrder& o : w.books.List(true, list))
            if (o.message == "Stop " + stop) return o.number;
    return {};
}

// A clock the test moves.
class MovedClock final : public ::vexa::platform::Clock {
public:
    MovedClock() : previous_(::vexa::platform::SetClock(this)) {}
    ~MovedClock() override { ::vexa::platform::SetClock(previous_); }
    MovedClock(const MovedClock&) = delete;
    MovedClock& operator=(const MovedClock&) = delete;
    std::uint64_t SteadyMilliseconds() override { return ms; }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    }
    std::uint64_t ms = 1797552000000;

private:
    ::vexa::platform::Clock* previous_;
};

// The stop leg's answer does not come in time while the link stays up. The trader is told so
// (the link was never lost), the program's recoveries go on while it is unknown, and one that
// comes before the gateway acted on it sends nothing: booked late, the next recovery finds the
// leg. Past the late-answer grace a leg the books still do not show never went: it is sent.
TEST(OCORuleExecutor, ALegTimedOutWithTheLinkUpWaitsForTheGatewayWithinTheGrace) {
    struct Case {
        const char* name;
        bool bookedLate;
        std::vector<std::string> sentThen;
    };
    const Case cases[] = {
        {"booked late", true, {}},
        {"never booked", false, {"stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovedClock clock;
        LibraryRuleWorld w;
        w.rules.Told();  // what earlier tests left queued
        w.rules.world.Shown().clear();
        w.OrderWithRule(2);
        w.books.SetFates({Fate::Late, Fate::Answered});
        w.books.Price(LibraryBooks::kLocalContract, 25640);
        w.Deliver();
        ASSERT_EQ(w.Sent(0), (std::vector<std::string>{"stop", "place"}));
        const std::vector<std::wstring> told = w.rules.Told();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(L"did not come in time"), std::wstring::npos);
        EXPECT_EQ(told[0].find(L"link"), std::wstring::npos)
            << ::vexa::platform::WideToUtf8(told[0]);
        EXPECT_TRUE(w.rules.executor.anyUnknown());
        w.rules.world.Shown().clear();
        w.Recover();  // the program's own, at once: the gateway has not acted on it yet
        EXPECT_EQ(w.Sent(2), std::vector<std::string>{});
        EXPECT_TRUE(w.rules.executor.anyUnknown());
        std::string late;
        if (c.bookedLate)
            late = w.books.BookLate();
        else
            clock.ms += kLateAnswerGraceMs;
        w.Recover();
        EXPECT_EQ(w.Sent(2), c.sentThen);
        EXPECT_FALSE(w.rules.executor.anyUnknown());
        const auto rule = w.rules.store.ocoContractEntries().at(0);
        if (c.bookedLate) {
            EXPECT_EQ(::vexa::platform::WideToUtf8(rule->StopOrderNo), late);
        }
        w.rules.Told();
    }
}

// A fired stop leg's order awaiting the supervisor's approval: his decision writes its remark
// over the order's message ("Stop N"). Approved, it is still the stop's order: the limit leg is
// withdrawn and the label follows; rejected, the trader is told his position has no stop.
TEST(OCORuleExecutor, AFiredStopsOrderDecidedWithARemarkIsStillKnown) {
    struct Case {
        const char* name;
        bool approve;
        const wchar_t* told;  // after the decision
    };
    const Case cases[] = {
        {"approved", true, nullptr},
        {"rejected", false, L"was rejected: your position is not protected by a stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRuleWorld w({.approvalAbove = 1});
        const std::vector<std::string> numbers = ApprovedPair(w);
        ASSERT_EQ(numbers.size(), 2u)
            << (w.rules.Told().empty() ? std::string()
                                       : ::vexa::platform::WideToUtf8(w.rules.Told()[0]));
        const std::string limit = numbers[1];
        w.books.Price(LibraryBooks::kLocalContract, 25620);  // the stop fires
        w.Deliver();
        auto rule = w.rules.store.ocoContractEntries().at(0);
        ASSERT_TRUE(rule->StopOrderAwaitingApproval);
        const std::string placed = PlacedBy(w, numbers[0]);
        ASSERT_FALSE(placed.empty());
        w.rules.Told();
        w.rules.world.Shown().clear();
        const std::size_t before = w.rules.world.SentOrders().size();
        ASSERT_TRUE(c.approve ? w.books.Approve(placed, "Approved by SUP01 - ")
                              : w.books.Reject(placed, "Rejected by SUP01 - "));
        w.Deliver();
        EXPECT_FALSE(rule->StopOrderAwaitingApproval);
        if (c.approve) {
            EXPECT_EQ(w.Sent(before), (std::vector<std::string>{"withdraw " + limit}));
        } else {
            EXPECT_TRUE(w.Sent(before).empty());
            EXPECT_EQ(rule->Status, kRuleEnded);
            ASSERT_EQ(w.rules.Told().size(), 1u);
            EXPECT_NE(w.rules.Told()[0].find(c.told), std::wstring::npos)
                << ::vexa::platform::WideToUtf8(w.rules.Told()[0]);
        }
    }
}

// A pair placed and answered for a BUY of 2 filled at 25640: the stop leg and the limit leg,
// their numbers.
struct PlacedPair {
    std::shared_ptr<OCOContractEntry> rule;
    std::string stop, limit;
};
PlacedPair PlacePair(LibraryRuleWorld& w) {
    w.OrderWithRule(2);
    w.books.Price(LibraryBooks::kLocalContract, 25640);
    w.Deliver();
    PlacedPair pair{w.rules.store.ocoContractEntries().at(0), {}, {}};
    const std::vector<std::string> numbers = w.books.Numbers();
    if (numbers.size() == 2) {
        pair.stop = numbers[0];
        pair.limit = numbers[1];
    }
    return pair;
}

// The trader removes a rule, its legs to be withdrawn, while their answers are on their way: at
// every save from then on each leg is named in the file, by its request or by its number, so
// that a crash at any of them leaves no leg the next start does not look for.
TEST(OCORuleExecutor, ARemovedRulesLegsAreNamedAtEverySave) {
    LibraryRuleWorld w({.otherwise = Fate::Held});
    w.OrderWithRule(2);
    w.books.Price(LibraryBooks::kLocalContract, 25640);
    w.Deliver();
    ASSERT_EQ(w.books.Held(), 2u);
    auto rule = w.rules.store.ocoContractEntries().at(0);
    w.rules.executor.removeRule(rule, true);
    w.rules.store.removeOCOContractEntry(rule->id);
    std::vector<std::size_t> named;
    w.rules.onSave = [&] {
        std::size_t n = 0;
        for (const auto& apart : w.rules.store.withdrawingOCOEntries())
            if (apart && apart->id == rule->id)
                n = apart->Requests.size() + !apart->StopOrderNo.empty() +
                    !apart->LimitOrderNo.empty();
        named.push_back(n);
    };
    const std::string stop = w.books.Release(Fate::Answered);  // the stop leg's answer
    w.Answers();
    ASSERT_FALSE(named.empty());
    for (std::size_t i = 0; i < named.size(); ++i)
        EXPECT_EQ(named[i], 2u) << "save " << i << " after the stop leg " << stop
                                << " was answered";
}

// A removed rule's stop leg whose withdrawal's answer was lost, gone from the stop list at the
// next recovery: withdrawn by that withdrawal, it is not told as maybe triggered; one that fired
// before the withdrawal came is told as triggered.
TEST(OCORuleExecutor, AStopTheRulesWithdrewIsNotToldAsTriggered) {
    struct Case {
        const char* name;
        bool fires;           // the stop fires before its withdrawal reaches the gateway
        const wchar_t* told;  // in the catch-up's box
        const wchar_t* notTold;
    };
    const Case cases[] = {
        {"withdrawn by the rules", false, L"was withdrawn", L"triggered"},
        {"fired first", true, L"was triggered", L"was withdrawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryRuleWorld w;
        const PlacedPair pair = PlacePair(w);
        ASSERT_FALSE(pair.stop.empty());
        w.rules.Told();
        w.rules.world.Shown().clear();
        // Both withdrawals arrive (the stop's late when it fires first); their answers are lost
        // with the link.
        w.books.SetFates({c.fires ? Fate::Late : Fate::AnswerLost, Fate::AnswerLost});
        w.rules.executor.removeRule(pair.rule, true);
        w.rules.store.removeOCOContractEntry(pair.rule->id);
        if (c.fires) {
            w.books.Price(LibraryBooks::kLocalContract, 25620);
            w.books.BookLate();
        }
        w.books.DropPending();
        w.Answers();
        w.rules.Told();
        w.rules.world.Shown().clear();
        w.Recover();
        std::wstring told;
        for (const std::wstring& line : w.rules.Told()) told += line;
        EXPECT_NE(told.find(c.told), std::wstring::npos) << ::vexa::platform::WideToUtf8(told);
        EXPECT_EQ(told.find(c.notTold), std::wstring::npos) << ::vexa::platform::WideToUtf8(told);
    }
}

// The stop leg fired and the rule's withdrawal of the limit leg is on its way when the trader's
// own amend takes that leg off (the amend withdraws it and enters a new order): the gateway
// refuses the rule's withdrawal, and the books already say why. The rule ends at once, its label
// true, and the trader is told that the order in its place is not the rule's.
TEST(OCORuleExecutor, AWithdrawalRefusedAfterTheTradersAmendEndsTheRule) {
    LibraryRuleWorld w;
    const PlacedPair pair = PlacePair(w);
    ASSERT_FALSE(pair.limit.empty());
    w.books.SetFate(Fate::Held);                         // the rule's withdrawal of the limit leg
    w.books.Price(LibraryBooks::kLocalContract, 25620);  // the stop fires
    w.Deliver();
    ASSERT_EQ(w.books.Held(), 1u);
    w.rules.Told();
    w.rules.world.Shown().clear();
    // The amend's withdrawal of the whole leg, as the order book window sends it.
    ASSERT_TRUE(w.books.Engine().Answer(153, {pair.limit, "2", LibraryBooks::kLogin}).has_value());
    w.Deliver();
    w.books.Release(Fate::Answered);  // refused: the leg is no longer open
    w.Answers();
    EXPECT_EQ(pair.rule->Status, kRuleEnded);
    EXPECT_EQ(pair.rule->EndedHow, kEndedStopFired);
    ASSERT_EQ(w.rules.Told().size(), 1u);
    EXPECT_NE(w.rules.Told()[0].find(L"(" + ::vexa::platform::Utf8ToWide(pair.limit) +
                                     L") was no longer working"),
              std::wstring::npos)
        << ::vexa::platform::WideToUtf8(w.rules.Told()[0]);
}

// The order a fired stop leg placed, for the whole pair, after the limit leg traded 1 of its 2
// lots unseen: what happens to that order while a request of the rule is on its way waits for
// its answer, and is not lost. Rejected while its cut goes: the trader is told his position has
// no stop and the label no longer says it awaits approval. Resting while the limit leg's
// withdrawal goes, the leg trading 1 lot first: the order is cut to the 1 lot still held.
TEST(OCORuleExecutor, TheStopsOrderIsHeldAgainOnceTheRulesRequestIsAnswered) {
    {
        SCOPED_TRACE("rejected while its cut goes");
        LibraryRuleWorld w({.approvalAbove = 1});
        const std::vector<std::string> legs = ApprovedPair(w);
        ASSERT_EQ(legs.size(), 2u);
        // The program does not follow: the limit leg trades 1, the stop fires for both lots.
        ASSERT_TRUE(w.books.Trade(legs[1], 1));
        w.books.Price(LibraryBooks::kLocalContract, 25620);
        w.books.DropPending();
        w.books.SetFate(Fate::Held);  // the cut of the order the stop placed to the 1 lot held
        w.Recover();
        const std::string placed = PlacedBy(w, legs[0]);
        ASSERT_FALSE(placed.empty());
        auto rule = w.rules.store.ocoContractEntries().at(0);
        ASSERT_EQ(w.books.Held(), 1u);
        ASSERT_TRUE(rule->StopOrderAwaitingApproval);
        w.rules.Told();
        w.rules.world.Shown().clear();
        ASSERT_TRUE(w.books.Reject(placed, "Rejected by SUP01 - "));
        w.Deliver();
        w.books.Release(Fate::Answered);  // refused: the order is no longer awaiting
        w.Answers();
        EXPECT_FALSE(rule->StopOrderAwaitingApproval);
        EXPECT_EQ(rule->Status, kRuleEnded);
        std::wstring told;
        for (const std::wstring& line : w.rules.Told()) told += line;
        EXPECT_NE(told.find(L"(" + ::vexa::platform::Utf8ToWide(placed) +
                            L") was rejected: your position is not protected by a stop"),
                  std::wstring::npos)
            << ::vexa::platform::WideToUtf8(told);
    }
    {
        SCOPED_TRACE("resting while the limit leg's withdrawal goes");
        LibraryRuleWorld w;
        const PlacedPair pair = PlacePair(w);
        ASSERT_FALSE(pair.limit.empty());
        w.books.SetFate(Fate::Held);  // the rule's withdrawal of the limit leg
        // Past the stop's own price: its order rests.
        w.books.Price(LibraryBooks::kLocalContract, 25610);
        w.Deliver();
        ASSERT_EQ(w.books.Held(), 1u);
        const std::string placed = PlacedBy(w, pair.stop);
        ASSERT_FALSE(placed.empty());
        ASSERT_TRUE(w.books.Trade(pair.limit, 1));  // before its withdrawal arrives
        w.books.Release(Fate::Answered);
        w.Answers();
        const std::size_t before = w.rules.world.SentOrders().size();
        w.Deliver();  // the limit leg's fill
        EXPECT_EQ(w.Sent(before), (std::vector<std::string>{"withdraw " + placed}));
        const auto cut = w.rules.world.SentOrders();
        ASSERT_EQ(cut.size(), before + 1);
        EXPECT_EQ(cut.back()->quantity.value_or(0), 1u) << "the lots beyond the 1 still held";
    }
    {
        SCOPED_TRACE("resting, the rule removed while the limit leg's withdrawal goes");
        LibraryRuleWorld w;
        const PlacedPair pair = PlacePair(w);
        ASSERT_FALSE(pair.limit.empty());
        w.books.SetFate(Fate::Held);
        w.books.Price(LibraryBooks::kLocalContract, 25610);
        w.Deliver();
        ASSERT_EQ(w.books.Held(), 1u);
        const std::string placed = PlacedBy(w, pair.stop);
        ASSERT_FALSE(placed.empty());
        const std::size_t before = w.rules.world.SentOrders().size();
        auto rule = w.rules.store.ocoContractEntries().at(0);
        w.rules.executor.removeRule(rule, true);
        w.rules.store.removeOCOContractEntry(rule->id);
        const std::vector<std::string> sent = w.Sent(before);
        EXPECT_NE(std::find(sent.begin(), sent.end(), "withdraw " + placed), sent.end());
        // Both kept apart in the file for the next start: the limit leg's withdrawal on its way
        // and the one of the order the stop placed.
        std::vector<std::pair<bool, std::wstring>> kept;
        for (const auto& apart : w.rules.store.withdrawingOCOEntries())
            if (apart && apart->id == rule->id) kept = OCORuleJournal::withdrawalsKept(*apart);
        for (const std::string& number : {pair.limit, placed})
            EXPECT_NE(std::find(kept.begin(), kept.end(),
                                std::make_pair(false, ::vexa::platform::Utf8ToWide(number))),
                      kept.end())
                << number;
    }
}

// The trader withdraws the stop leg on the stop page while its answer is lost, and the program
// hears the withdrawal: the gateway's stop list no longer names it, yet it is the leg, withdrawn
// by him. It is not entered again; the rule ends as for a stop leg he withdrew whose number was
// known, the limit leg working on its own.
TEST(OCORuleExecutor, AStopLegWhoseAnswerWasLostWithdrawnByTheTraderIsNotEnteredAgain) {
    MovedClock clock;
    LibraryRuleWorld w;
    w.OrderWithRule(2);
    w.books.SetFates({Fate::AnswerLost, Fate::Answered});
    w.books.Price(LibraryBooks::kLocalContract, 25640);
    w.Deliver();
    ASSERT_EQ(w.Sent(0), (std::vector<std::string>{"stop", "place"}));
    const std::string stop = w.books.Numbers().at(0);
    ASSERT_EQ(w.books.Engine()
                  .Answer(107, {stop, LibraryBooks::kLocalAccount, LibraryBooks::kLocalContract,
                                LibraryBooks::kLogin})
                  .value_or(""),
              "T");
    w.Deliver();
    w.rules.Told();
    w.rules.world.Shown().clear();
    // Past the late answer's grace: the gateway will not act on the request now.
    clock.ms += kLateAnswerGraceMs;
    w.Recover();
    EXPECT_EQ(w.Sent(2), std::vector<std::string>{});
    const auto rule = w.rules.store.ocoContractEntries().at(0);
    EXPECT_EQ(rule->Status, kRuleEnded);
    std::wstring told;
    for (const std::wstring& line : w.rules.Told()) told += line;
    EXPECT_NE(told.find(L"(" + ::vexa::platform::Utf8ToWide(stop) + L") was withdrawn"),
              std::wstring::npos)
        << ::vexa::platform::WideToUtf8(told);
}

// The trader takes a lot off the limit leg of a pair for 2 lots, and it fills for the 1 lot left:
// he still holds 1 lot. The stop leg is cut to that lot and the rule ends, the limit leg no
// longer working; it is not shown placed.
TEST(OCORuleExecutor, ALimitLegAmendedDownAndFilledEndsTheRuleWithAStopForTheLotsHeld) {
    LibraryRuleWorld w;
    const PlacedPair pair = PlacePair(w);
    ASSERT_FALSE(pair.limit.empty());
    // His amend, as the order book window sends it.
    ASSERT_TRUE(w.books.Engine().Answer(153, {pair.limit, "1", LibraryBooks::kLogin}).has_value());
    w.Deliver();
    const std::size_t before = w.rules.world.SentOrders().size();
    w.books.Price(LibraryBooks::kLocalContract, 25660);
    for (int i = 0; i < 3; ++i) w.Deliver();
    EXPECT_EQ(w.Sent(before), (std::vector<std::string>{"withdraw " + pair.stop, "stop"}));
    const auto sent = w.rules.world.SentOrders();
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent.back()->quantity.value_or(0), 1u);
    EXPECT_EQ(pair.rule->Status, kRuleEnded);
    std::wstring told;
    for (const std::wstring& line : w.rules.Told()) told += line;
    EXPECT_NE(told.find(L"(" + ::vexa::platform::Utf8ToWide(pair.limit) + L") was filled"),
              std::wstring::npos)
        << ::vexa::platform::WideToUtf8(told);
}

}  // namespace
