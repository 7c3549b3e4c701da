// The OCO rules act: the pair a done order gets (prices from the done price and the rule's
// differences, the other side, the filled quantity, the session), one leg ending the other, the
// trader's own withdrawal of a leg, a restart, refusals told at once, and an automatic rule
// firing once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "OrderTestSupport.h"
#include "gui/services/orders/OCORuleExecutor.h"
#include "platform/TextCodec.h"

namespace {

using namespace vexa_test;

constexpr int kNotReady = static_cast<int>(0x83000006u);

struct RuleWorld {
    RuleWorld() {
        executor.setOrderService(&world.Helper());
        world.host.settings.setPromptPlaceOrder(true);  // the program's default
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
        order->contractCode = L"HSIZ4";
        order->account = L"ACC1";
        order->orderNumber = number;
        order->referenceNumber = ref;
        order->status = status;
        order->executedPrice = executed;
        order->filled = filled;
        order->local = true;
        return order;
    }
    bool Update(const qmx::ZqSharedPtrT<FakeApiOrder>& order) {
        return executor.onOrderUpdate(*order);
    }
    // The gateway's answer to the sent order `index`: its number, or refused.
    bool Answer(std::size_t index, std::int32_t number, bool success = true) {
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->order = world.SentOrders().at(index).Get();
        placed->success = success;
        placed->code = number;
        return executor.onOrderPlaced(*placed);
    }
    // The pair of a done order `ref` placed and numbered: stop 9001, limit 9002.
    std::shared_ptr<OCOContractEntry> Placed(const std::wstring& ref) {
        auto rule = AddRule(ref);
        Update(Reply(L"501", ref, L"DN", 25626, 2));
        Answer(0, 9001);
        Answer(1, 9002);
        return rule;
    }

    OrderWorld world;
    OrderRuleStore store;
    int saves = 0;
    OCORuleExecutor executor{store, [this] { ++saves; }};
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
        // Through the order service's confirmation, as every order the trader places.
        EXPECT_EQ(w.world.host.confirmations.size(), 1u) << c.name;
        EXPECT_EQ(rule->LegState, kLegsPlacing) << c.name;
        EXPECT_EQ(rule->Price, 25626) << c.name;

        w.Answer(0, 9001);
        w.Answer(1, 9002);
        EXPECT_EQ(rule->StopOrderNo, L"9001") << c.name;
        EXPECT_EQ(rule->LimitOrderNo, L"9002") << c.name;
        EXPECT_EQ(rule->LegState, kLegsPlaced) << c.name;
        EXPECT_EQ(rule->Status, kRuleWaiting) << c.name;
        EXPECT_TRUE(w.world.Shown().empty()) << c.name;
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
        EXPECT_TRUE(w.Update(w.Reply(c.number, c.ref, c.status, 25646, 2))) << c.name;
        const auto sent = w.world.SentOrders();
        ASSERT_EQ(sent.size(), 3u) << c.name;
        EXPECT_EQ(sent[2]->action, c.action) << c.name;
        EXPECT_EQ(sent[2]->orderNumber.value, std::optional<std::wstring>(c.withdrawn)) << c.name;
        EXPECT_EQ(sent[2]->account.value, std::optional<std::wstring>(L"ACC1")) << c.name;
        EXPECT_EQ(rule->Status, kRuleEnded) << c.name;
        EXPECT_TRUE(w.world.Shown().empty()) << c.name;
        // The withdrawal's own reply ends nothing more.
        w.Update(w.Reply(c.withdrawn, c.withdrawn, c.action == kRequestCancel ? L"WD" : L"SW"));
        EXPECT_EQ(w.world.SentOrders().size(), 3u) << c.name;
        EXPECT_TRUE(w.world.Shown().empty()) << c.name;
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
        ASSERT_EQ(w.world.Shown().size(), 1u) << c.name;
        EXPECT_NE(w.world.Shown()[0].find(L"The " + c.keptLeg + L" stays"), std::wstring::npos)
            << c.name;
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

TEST(OCORuleExecutor, WhatCannotBePlacedIsToldAtOnceAndNotRetried) {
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
        {"confirmation refused", [](RuleWorld& w) { w.world.host.answer = false; },
         [](RuleWorld&) {}, 1, L"was not sent"},
        {"foreign contract",
         [](RuleWorld& w) { w.store.ocoContractEntries()[0]->Contract = L"CLF5"; },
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
        ASSERT_FALSE(w.world.Shown().empty()) << c.name;
        EXPECT_NE(w.world.Shown().back().find(c.told), std::wstring::npos)
            << c.name << ": " << ::vexa::platform::WideToUtf8(w.world.Shown().back());
        EXPECT_NE(w.world.Shown().back().find(L"not protecting"), std::wstring::npos) << c.name;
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
    const auto autoRule = [](const std::wstring& contract) {
        auto rule = std::make_shared<OCOAutoContractEntry>();
        rule->Contract = contract;
        rule->Account = L"ACC1";
        rule->CompareObjectForOCO = 0;
        rule->CompareOperationForOCO = 1;  // last >= 25000
        rule->CompareLimitPrice = 25000;
        rule->Side = 1;
        rule->Quantity = 1;
        return rule;
    };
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
    auto first = autoRule(L"HSIZ4");
    auto second = autoRule(L"HSIZ4");
    auto other = autoRule(L"HHIZ4");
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
    w.store.addOCOAutoContractEntry(autoRule(L"HSIZ4"));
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

}  // namespace
