// The rules of the order windows without a window: the progress window's status table and
// matching, the amend window's rows and changed state, the OCO legs and the rule they store,
// the SMS numbers the done notice sends to, and the ticket's account line and layout record.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ApiFakes.h"
#include "FakeAgent.h"
#include "gui/orders/windows/OCOWizardRules.h"
#include "gui/orders/windows/OrderAmendRules.h"
#include "gui/orders/windows/OrderProgressRules.h"
#include "gui/orders/windows/OrderTicketRules.h"
#include "gui/services/orders/OrderDoneRules.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

// In the rows with both confirm and sent set, the duplicate flag changes the text for kind 1 (5390
// becomes 5389) but not for kind 5 (5392 both ways). Kind 7 shares the text of kinds 1 and 2 while
// sent is set, and the text of kind 3 once it is not.
TEST(ProgressStatus, EachRoleAndRequestKindHasItsText) {
    struct Case {
        bool confirm, sent, duplicate;
        int kind, text;
    };
    const Case cases[] = {
        {true, true, false, 1, 5390},
        {true, true, true, 1, 5389},
        {true, true, true, 2, 5389},
        {true, true, false, 7, 5390},
        {true, true, false, 5, 5392},
        {true, true, true, 5, 5392},
        {true, true, false, 3, 5391},
        {true, true, false, 4, 5391},
        {true, true, false, 6, 5391},
        {false, true, false, 1, 5396},
        {false, true, false, 2, 5396},
        {false, true, false, 7, 5396},
        {false, true, false, 5, 5398},
        {false, true, false, 3, 5397},
        {false, true, false, 6, 5397},
        {false, false, false, 1, 5399},
        {false, false, false, 2, 5399},
        // A failed kind 7 reads as a failed withdrawal.
        {false, false, false, 7, 5400},
        {false, false, false, 3, 5400},
        {false, false, false, 5, 5401},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressStatusTextId(c.confirm, c.sent, c.duplicate, c.kind), c.text)
            << "confirm " << c.confirm << " sent " << c.sent << " duplicate " << c.duplicate
            << " kind " << c.kind;
}

// The defaults, side 1 and quantity 2, along with HSIZ4, ACC1 and 20000, are the values that the
// rows of the matching test repeat. Changing one here turns the rows expected to match into
// mismatches.
qmx::ZqSharedPtrT<api::ISingleOrder> Request(std::uint32_t side = 1, std::uint32_t quantity = 2) {
    auto order = MakeApi<FakeSingleOrder>();
    order->action = 1;
    order->contractCode = L"HSIZ4";
    order->side = side;
    order->quantity = quantity;
    order->price = 20000;
    order->account = L"ACC1";
    return qmx::ZqSharedPtrT<api::ISingleOrder>(order.Get());
}

// Every row expected to fail differs from a matching row in a single value, so a failure points to
// the comparison that broke. Status, inputter, contract, side, quantity, account and price must
// all agree, and the text is compared exactly, with case and blanks counting.
TEST(ProgressMatching, OnlyTheUsersAnswerOfItsOwnValuesEndsTheWindow) {
    const OrderProgressRules rules(Request(), false, true, false);
    struct Case {
        const char* what;
        const wchar_t* inputter;
        const wchar_t* status;
        const wchar_t* contract;
        std::int32_t side, quantity;
        bool matches;
        // Account and price come last with defaults equal to the request's, so just the two rows
        // that vary them need to spell them out.
        const wchar_t* account = L"ACC1";
        double price = 20000;
    };
    const Case cases[] = {
        {"acknowledged", L"DEMO01", L"OS", L"HSIZ4", 1, 2, true},
        {"partly filled", L"DEMO01", L"PA", L"HSIZ4", 1, 2, true},
        {"pending", L"DEMO01", L"PE", L"HSIZ4", 1, 2, true},
        {"filled", L"DEMO01", L"DN", L"HSIZ4", 1, 2, true},
        {"rejected", L"DEMO01", L"RJ", L"HSIZ4", 1, 2, true},
        {"received", L"DEMO01", L"OR", L"HSIZ4", 1, 2, true},
        {"OP", L"DEMO01", L"OP", L"HSIZ4", 1, 2, true},
        {"withdrawn", L"DEMO01", L"WD", L"HSIZ4", 1, 2, false},
        {"status in lower case", L"DEMO01", L"dn", L"HSIZ4", 1, 2, false},
        {"another user", L"OTHER", L"DN", L"HSIZ4", 1, 2, false},
        {"the login id in another case", L"demo01", L"DN", L"HSIZ4", 1, 2, false},
        {"an inputter with a blank", L"DEMO01 ", L"DN", L"HSIZ4", 1, 2, false},
        {"another contract", L"DEMO01", L"DN", L"HSIH5", 1, 2, false},
        {"the other side", L"DEMO01", L"DN", L"HSIZ4", 0, 2, false},
        {"another quantity", L"DEMO01", L"DN", L"HSIZ4", 1, 3, false},
        {"another account", L"DEMO01", L"OS", L"HSIZ4", 1, 2, false, L"ACC2"},
        {"another price", L"DEMO01", L"OS", L"HSIZ4", 1, 2, false, L"ACC1", 19999},
    };
    for (const Case& c : cases) {
        auto update = MakeApi<FakeApiOrder>();
        update->inputter = c.inputter;
        update->status = c.status;
        update->contractCode = c.contract;
        update->side = c.side;
        update->quantity = c.quantity;
        update->account = c.account;
        update->price = c.price;
        EXPECT_EQ(rules.Matches(update.Get(), L"DEMO01"), c.matches) << c.what;
    }
    // A null update is answered with false, so a caller may pass one on without a check of its
    // own.
    EXPECT_FALSE(rules.Matches(nullptr, L"DEMO01"));
}

// The account name is looked up through the agent by the order's account. ACC1 was added and gives
// its client name; NOBODY was not, and leaves the optional empty rather than giving an empty name.
TEST(ProgressView, SideColoursMiniMarkAndAnUnknownAccount) {
    auto agent = MakeApi<FakeAgent>();
    agent->AddAccount(L"ACC1")->clientName = L"Chan Tai Man";
    const ProgressView buy = OrderProgressRules(Request(1), true, true, false).View(agent.Get());
    EXPECT_EQ(buy.sideTextId, kTextProgressBuy);
    EXPECT_EQ(buy.background, 0xE8CCFFu);
    EXPECT_FALSE(buy.miniMark);
    EXPECT_EQ(buy.price, L"20000");
    EXPECT_EQ(buy.quantity, L"2");
    EXPECT_EQ(buy.accountName, std::optional<std::wstring>(L"Chan Tai Man"));
    EXPECT_TRUE(buy.buttons);

    // No price is set on this order, and the view shows that as empty text, not as a zero. The
    // contract MHIZ4 gets the mini mark that HSIZ4 above does not.
    auto mini = MakeApi<FakeSingleOrder>();
    mini->contractCode = L"MHIZ4";
    mini->side = 0u;
    mini->account = L"NOBODY";
    const ProgressView sell =
        OrderProgressRules(qmx::ZqSharedPtrT<api::ISingleOrder>(mini.Get()), false, false, false)
            .View(agent.Get());
    EXPECT_EQ(sell.background, 0x80FFFFu);
    EXPECT_TRUE(sell.miniMark);
    EXPECT_EQ(sell.miniMarkColour, 0x00FF00u);
    EXPECT_EQ(sell.price, L"");
    EXPECT_FALSE(sell.accountName);
    EXPECT_FALSE(sell.buttons);
}

// The two prices differ on purpose, 20010 and 19990.5, so a test can tell which one a row of the
// window shows. The amend tests rely on these values and on the quantity 5.
qmx::ZqSharedPtrT<FakeApiOrder> Working(const wchar_t* refNo, int type = 2) {
    auto order = MakeApi<FakeApiOrder>();
    order->orderNumber = L"123";
    order->referenceNumber = refNo;
    order->contractCode = L"HSIZ4";
    order->side = 0;
    order->orderType = type;
    order->quantity = 5;
    order->price = 20010;
    order->stopPrice = 19990.5;
    order->account = L"ACC1";
    order->typeNames = {{0, L"Limit"}};
    return order;
}

qmx::ZqSharedPtrT<api::IOrderDetail> Detail(const qmx::ZqSharedPtrT<FakeApiOrder>& order) {
    return qmx::ZqSharedPtrT<api::IOrderDetail>(order.Get());
}

// For types 16 and 50 the limit price row is shown and filled from the order's stopPrice, 19990.5,
// while the price row keeps 20010. For types 2 and 3 the row is hidden and its text is empty,
// although the order still carries a stopPrice.
TEST(AmendRules, StopOrderTypesShowTheLimitPriceRow) {
    for (int type : {16, 50, 2, 3}) {
        OrderAmendRules rules;
        const AmendView view = rules.SetOrder(Detail(Working(L"R1", type)), false, 0);
        const bool stop = type == 16 || type == 50;
        EXPECT_EQ(view.showLimitPrice, stop) << type;
        EXPECT_EQ(view.limitPrice, stop ? L"19990.5" : L"") << type;
        EXPECT_EQ(view.price, L"20010");
        EXPECT_EQ(view.currentQuantity, L"5");
        EXPECT_EQ(view.newQuantity, L"5");
        EXPECT_EQ(view.sideTextId, kTextAmendSell);
        EXPECT_EQ(view.background, 0x80FFFFu);
        EXPECT_EQ(view.type, L"Limit");
    }
}

// One rules object goes through all the steps, so each expectation builds on the state left by the
// step before. DN sets the changed state, PA for the same order takes it back, and RJ sets it
// again. The updates for R2 and r1 then leave it set because they are not for the held order.
TEST(AmendRules, FinalStatusesOfTheHeldOrderRefuseUntilAnotherOrderOrStatus) {
    OrderAmendRules rules;
    rules.SetOrder(Detail(Working(L"R1")), false, 0);
    struct Step {
        const wchar_t* refNo;
        const wchar_t* status;
        bool changed;
    };
    const Step steps[] = {
        {L"R1", L"DN", true}, {L"R1", L"PA", false},
        {L"R1", L"RJ", true}, {L"R2", L"OS", true},  // another order's update changes nothing
        {L"r1", L"OS", true},                        // reference numbers compare exactly
        {L"R1", L"WD", true},
    };
    for (const Step& s : steps) {
        auto update = Working(s.refNo);
        update->status = s.status;
        rules.OnOrderUpdate(*update);
        EXPECT_EQ(rules.changed(), s.changed) << s.status;
    }
    // The same order again keeps its refusal; another order clears it.
    rules.SetOrder(Detail(Working(L"R1")), true, 0);
    EXPECT_TRUE(rules.refuses());
    rules.SetOrder(Detail(Working(L"R9")), false, 0);
    EXPECT_FALSE(rules.refuses());
}

// The texts are compared as numbers with the held order's price, stopPrice and quantity, so "
// 20010.000 " equals 20010 and "19990.50" equals 19990.5. A text that is no number counts as a
// change, so the window does not answer it with its no-change refusal.
TEST(AmendRules, ChangeWithTheOrdersOwnValuesIsNoChange) {
    struct Case {
        int type;
        const wchar_t* price;
        const wchar_t* limit;  // null: the row is hidden
        const wchar_t* quantity;
        bool unchanged;
    };
    const Case cases[] = {
        {16, L"20010", L"19990.5", L"5", true},
        {16, L" 20010.000 ", L"19990.50", L"5 ", true},  // the same numbers written otherwise
        {2, L"20010", nullptr, L"5", true},
        {16, L"20011", L"19990.5", L"5", false},
        {16, L"20010", L"19990", L"5", false},
        {16, L"20010", L"19990.5", L"4", false},
        {2, L"", nullptr, L"5", false},  // not a number: the order service's checks speak
        {2, L"20010", nullptr, L"x", false},
    };
    for (const Case& c : cases) {
        OrderAmendRules rules;
        rules.SetOrder(Detail(Working(L"R1", c.type)), false, 0);
        // The limit is passed by pointer, so the string needs a name that outlives the call. A
        // null pointer stands for the hidden row and leaves that value out of the comparison,
        // whereas a pointer to an empty string would be a row shown without a number.
        const std::wstring limit = c.limit != nullptr ? c.limit : L"";
        EXPECT_EQ(rules.Unchanged(c.price, c.limit != nullptr ? &limit : nullptr, c.quantity),
                  c.unchanged)
            << ::testing::PrintToString(std::wstring(c.price)) << " "
            << ::testing::PrintToString(limit) << " "
            << ::testing::PrintToString(std::wstring(c.quantity));
    }
    EXPECT_FALSE(OrderAmendRules().Unchanged(L"20010", nullptr, L"5"));  // no order held
}

// The order is for 5 lots with 3 filled by default, and the executed price is given apart from the
// order price. This lets the tests see which of the two quantities and which of the two prices a
// rule uses.
qmx::ZqSharedPtrT<api::IOrderDetail> Filled(std::int32_t side, double executed, double price,
                                            std::int32_t filled = 3) {
    auto order = MakeApi<FakeApiOrder>();
    order->orderNumber = L"900";
    order->referenceNumber = L"REF9";
    order->contractCode = L"HSIZ4";
    order->account = L"ACC1";
    order->side = side;
    order->quantity = 5;
    order->filled = filled;
    order->executedPrice = executed;
    order->price = price;
    return Detail(order);
}

// With no setting, both distances default to one percent of the fill, 200 on 20000, and markup is
// off. The legs are measured from the executed price: 20000 - 200 = 19800 and 20000 + 200 = 20200,
// where the order price 19990 would give 19790 and 20190. Without markup the stop order's price
// equals its trigger.
TEST(OCOLegs, DefaultsAndSettingGiveThePublishedPrices) {
    OCOWizardRules buy;
    const OCOWizardView view = buy.SetOrder(Filled(1, 20000, 19990), nullptr);
    EXPECT_EQ(view.stopDiff, L"200");
    EXPECT_EQ(view.limitDiff, L"200");
    EXPECT_FALSE(view.markup);
    EXPECT_FALSE(view.markupBy);
    EXPECT_EQ(view.stopLegTextId, kTextOCOStopSell);
    EXPECT_EQ(view.limitLegTextId, kTextOCOLimitSell);
    EXPECT_EQ(view.stopSign, L"-");
    EXPECT_EQ(view.limitSign, L"+");
    EXPECT_EQ(view.formula, L"Trigger Price - Markup By = ");
    EXPECT_EQ(buy.StopTriggerText(), L"19800");
    EXPECT_EQ(buy.StopOrderPriceText(), L"19800");
    EXPECT_EQ(buy.LimitPriceText(), L"20200");

    // A setting replaces the one percent with its triggerMarkup for both legs. For a sold fill the
    // signs turn round: the stop triggers at 20000 + 50 = 20050, its order goes 5 further to
    // 20055, and the limit is 20000 - 50 = 19950.
    OCOSettingEntry setting;
    setting.contract = L"HSI";
    setting.triggerMarkup = 50;
    setting.markupBy = 5;
    setting.enableMarkup = true;
    OCOWizardRules sell;
    const OCOWizardView sold = sell.SetOrder(Filled(0, 20000, 20000), &setting);
    EXPECT_EQ(sold.stopDiff, L"50");
    EXPECT_EQ(sold.markup, std::optional<std::wstring>(L"5"));
    EXPECT_TRUE(sold.markupBy);
    EXPECT_EQ(sold.stopLegTextId, kTextOCOStopBuy);
    EXPECT_EQ(sell.StopTriggerText(), L"20050");
    EXPECT_EQ(sell.StopOrderPriceText(), L"20055");
    EXPECT_EQ(sell.LimitPriceText(), L"19950");
    // An empty optional means that the edit keeps its text. Unticking drops the markup from the
    // price, so 20055 falls back to the trigger, 20050.
    EXPECT_EQ(sell.MarkupByToggled(false, L"5"), std::nullopt);
    EXPECT_EQ(sell.StopOrderPriceText(), L"20050");
}

// Unticking and ticking "Markup By" again keeps the number in the markup edit: the stop order's
// price shown is the one Confirm stores.
TEST(OCOLegs, MarkupByTickedAgainTakesTheMarkupEdit) {
    OCOSettingEntry setting;
    setting.triggerMarkup = 50;
    setting.markupBy = 5;
    setting.enableMarkup = true;
    OCOWizardRules sell;
    sell.SetOrder(Filled(0, 20000, 20000), &setting);
    // The typed 7 replaces the setting's 5 at once: 20000 + 50 + 7 = 20057.
    EXPECT_EQ(sell.MarkupChanged(L"7"), std::nullopt);
    EXPECT_EQ(sell.StopOrderPriceText(), L"20057");
    EXPECT_EQ(sell.MarkupByToggled(false, L"7"), std::nullopt);
    EXPECT_EQ(sell.StopOrderPriceText(), L"20050");
    EXPECT_EQ(sell.MarkupByToggled(true, L"7"), std::nullopt);  // the edit stays as it is
    EXPECT_EQ(sell.StopOrderPriceText(), L"20057");
    // BuildEntry takes the distances and the markup from the input's texts, so they are filled in
    // to match the edits. The stored difference 50 + 7 = 57 is the shown 20057 less the fill price
    // 20000.
    OCOWizardInput input;
    input.oco = input.stopLeg = input.limitLeg = input.markupBy = true;
    input.stopDiff = input.limitDiff = L"50";
    input.markup = L"7";
    EXPECT_EQ(sell.BuildEntry(input)->StopLossLimitPriceDiff, 57);

    // An edit without a number takes the setting's markup, written into it.
    EXPECT_EQ(sell.MarkupByToggled(true, L""), std::optional<std::wstring>(L"5"));
    EXPECT_EQ(sell.StopOrderPriceText(), L"20055");
    // With no setting there is no markup to fall back on, so 0 is written into the edit and the
    // stop order's price stays at the trigger, 20000 - 200 = 19800.
    OCOWizardRules none;
    none.SetOrder(Filled(1, 20000, 20000), nullptr);
    EXPECT_EQ(none.MarkupByToggled(true, L""), std::optional<std::wstring>(L"0"));
    EXPECT_EQ(none.StopOrderPriceText(), L"19800");
}

// The change methods return the text to write back into the edit, or an empty optional when the
// typed text is taken. One percent of 1234.5 is 12.345, which becomes 12.
TEST(OCOLegs, OnePercentIsWholeUnitsAndEditsPutBackTheirDefaults) {
    OCOWizardRules rules;
    EXPECT_EQ(rules.SetOrder(Filled(1, 1234.5, 1234.5), nullptr).stopDiff, L"12");
    EXPECT_EQ(rules.StopDiffChanged(L""), std::optional<std::wstring>(L"0"));
    EXPECT_EQ(rules.StopDiffChanged(L"-30"), std::nullopt);  // a typed negative is taken
    // The stop distance is subtracted for a bought fill, so -30 puts the trigger above it: 1234.5
    // + 30 = 1264.5.
    EXPECT_EQ(rules.StopTriggerText(), L"1264.5");
    // Distances are whole numbers, so 1.5 is refused and the edit goes back to 0 instead of being
    // rounded.
    EXPECT_EQ(rules.LimitDiffChanged(L"1.5"), std::optional<std::wstring>(L"0"));
    // The quantity falls back to the 3 lots filled, not the 5 ordered. A typed 4 is still taken
    // here; the limit on the lots is kept by QuantityRefusal.
    EXPECT_EQ(rules.QuantityChanged(L""), std::optional<std::wstring>(L"3"));
    EXPECT_EQ(rules.QuantityChanged(L"4"), std::nullopt);
    EXPECT_EQ(rules.MarkupChanged(L"x"), std::optional<std::wstring>(L"0"));
}

// In the stored rule the StopPriceDiff and StopLimitPriceDiff fields carry the limit leg, and the
// StopLoss fields carry the stop leg. The differences are signed: for a bought fill the limit is
// +200 and the stop -200, and a markup of 5 moves the stop order's price further the same way, to
// -205.
TEST(OCORule, TheStoredRuleFollowsTheLegsAndWritesT1As512) {
    OCOWizardRules rules;
    rules.SetOrder(Filled(1, 20000, 19990, 3), nullptr);
    OCOWizardInput input;
    input.oco = input.stopLeg = input.limitLeg = true;
    input.stopDiff = input.limitDiff = L"200";
    input.markup = L"";
    input.stopQuantity = L"3";  // the pair goes for the lots typed
    input.limitQuantity = L"3";

    struct Case {
        const char* what;
        bool tPlusOne, markupBy;
        std::wstring markup;
        int ahft;
        double stopLossLimit;
    };
    const Case cases[] = {
        {"day session, no markup", false, false, L"", 0, -200},
        {"T+1", true, false, L"", 512, -200},
        {"markup by 5", false, true, L"5", 0, -205},
    };
    for (const Case& c : cases) {
        // Each case changes its own copy, so the T+1 flag or the markup of one row does not carry
        // over into the next.
        OCOWizardInput in = input;
        in.tPlusOne = c.tPlusOne;
        in.markupBy = c.markupBy;
        in.markup = c.markup;
        const auto entry = rules.BuildEntry(in);
        EXPECT_EQ(entry->RefNo, L"REF9") << c.what;
        EXPECT_EQ(entry->Contract, L"HSIZ4");
        EXPECT_EQ(entry->Account, L"ACC1");
        EXPECT_EQ(entry->Side, 1);
        EXPECT_EQ(entry->Quantity, 3);
        EXPECT_EQ(entry->FilledQuantity, 3);
        EXPECT_EQ(entry->Status, 1);
        EXPECT_EQ(entry->AHFT, c.ahft) << c.what;
        EXPECT_EQ(entry->Price, 19990);  // the order price, not the executed one
        EXPECT_EQ(entry->StopPriceDiff, 200);
        EXPECT_EQ(entry->StopLimitPriceDiff, 200);
        EXPECT_EQ(entry->StopLossPriceDiff, -200);
        EXPECT_EQ(entry->StopLossLimitPriceDiff, c.stopLossLimit) << c.what;
    }

    // The distances differ here, 50 and 60, so legs that were swapped would show. For a sold fill
    // the signs are reversed: the limit is stored as -60, the stop as +50, and its order price as
    // 50 + 5 = 55.
    OCOWizardRules sell;
    sell.SetOrder(Filled(0, 20000, 20000), nullptr);
    OCOWizardInput in = input;
    in.stopDiff = L"50";
    in.limitDiff = L"60";
    in.markupBy = true;
    in.markup = L"5";
    const auto entry = sell.BuildEntry(in);
    EXPECT_EQ(entry->StopPriceDiff, -60);
    EXPECT_EQ(entry->StopLossPriceDiff, 50);
    EXPECT_EQ(entry->StopLossLimitPriceDiff, 55);
}

// Confirm sets a pair only: the OCO box with both legs ticked. Its legs go for one quantity, at
// most the lots filled, and the rule keeps every lot of the fill accounted for.
TEST(OCORule, ConfirmSetsAPairForTheTypedLotsUpToThoseFilled) {
    const struct {
        bool oco, stop, limit, pair;
    } ticks[] = {
        {true, true, true, true},     {false, true, false, false}, {false, false, true, false},
        {false, true, true, false},   {true, false, true, false},  {true, true, false, false},
        {false, false, false, false},
    };
    // A single leg is no pair with or without the OCO box, and two legs without the box are none
    // either; of these rows the first alone passes.
    for (const auto& t : ticks) {
        OCOWizardInput input;
        input.oco = t.oco;
        input.stopLeg = t.stop;
        input.limitLeg = t.limit;
        EXPECT_EQ(OCOWizardRules::IsPair(input), t.pair) << t.oco << t.stop << t.limit;
    }
    // Here 2 of the 5 lots are filled, so 3 is refused although the order was for more. Empty text
    // means no refusal, and unequal legs get a message of their own even when both are within the
    // lots filled.
    OCOWizardRules rules;
    rules.SetOrder(Filled(1, 20000, 20000, 2), nullptr);
    EXPECT_EQ(rules.QuantityRefusal(1, 1), L"");
    EXPECT_EQ(rules.QuantityRefusal(2, 2), L"");
    EXPECT_EQ(rules.QuantityRefusal(3, 3),
              L"The quantity of a leg can not be more than the 2 lots filled.");
    EXPECT_EQ(rules.QuantityRefusal(1, 2),
              L"The two legs of an OCO go for one quantity: enter the same quantity in both.");
    OCOWizardInput input;
    input.oco = input.stopLeg = input.limitLeg = true;
    input.stopQuantity = input.limitQuantity = L"1";
    // One lot typed out of two filled tells the fields apart: FilledQuantity holds the typed lots,
    // while Quantity and OrderFilled hold the lots of the fill. In the test above all were 3 and
    // could not be told from one another.
    const auto entry = rules.BuildEntry(input);
    EXPECT_EQ(entry->Quantity, 2);
    EXPECT_EQ(entry->FilledQuantity, 1);
    EXPECT_EQ(entry->OrderFilled, 2);
}

// A number may hold ASCII digits and blanks, with one plus allowed before the first digit, and
// needs at least one digit. A line break, a semicolon or a second plus refuses the whole text. The
// last two rows stand on both sides of the length limit, which itself is still allowed.
TEST(DoneNotice, SmsNumbersAndWhoMaySend) {
    struct Case {
        std::wstring number;
        bool sendable;
    };
    const Case cases[] = {
        {L"98765432", true},
        {L"+852 9876 5432", true},
        {L"  +852 98765432", true},
        {L"", false},
        {L"   ", false},
        {L"+", false},
        {L"852+123", false},
        {L"++852", false},
        {L"9876-5432", false},
        {L"98765432;reboot", false},
        {L"98765432\n", false},
        {L"\uFF19\uFF18", false},  // full-width digits
        {std::wstring(kMaxSmsNumberLength, L'9'), true},
        {std::wstring(kMaxSmsNumberLength + 1, L'9'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSendableSmsNumber(c.number), c.sendable)
            << std::string(c.number.begin(), c.number.end());
    // The done notice sends a number written with "-", "(" and ")" without them.
    struct Sent {
        std::wstring typed;
        std::optional<std::wstring> sent;
    };
    // The marks are taken out first and the rest is then checked by the same rules, with blanks
    // kept. So "(+852)98765432" passes because its plus comes first once the bracket is gone,
    // "852+(123)" fails as "852+123", and "-()-" leaves nothing to send.
    const Sent sent[] = {
        {L"98765432", L"98765432"},
        {L"9876-5432", L"98765432"},
        {L"(852) 9876-5432", L"852 98765432"},
        {L"+852 (9876) 5432", L"+852 9876 5432"},
        {L"(+852)98765432", L"+85298765432"},
        {L"-()-", std::nullopt},
        {L"9876-5432;x", std::nullopt},
        {L"852+(123)", std::nullopt},
    };
    for (const Sent& c : sent)
        EXPECT_EQ(SmsNumberToSend(c.typed), c.sent) << ::testing::PrintToString(c.typed);
    // Types 0 and 2 may send; 1, 3 and the negative -1 may not.
    for (int type : {0, 2}) EXPECT_TRUE(DoneNoticeAllowsSms(type)) << type;
    for (int type : {1, 3, -1}) EXPECT_FALSE(DoneNoticeAllowsSms(type)) << type;
}

// The colour of a foreign account depends on the case of its type: "P" gives 2, "p" gives 1 and an
// unset type 0. A null account gives an empty line, so the ticket can ask before an account is
// chosen.
TEST(Ticket, AccountLineColoursAndTheLayoutRecord) {
    auto local = MakeApi<FakeApiAccount>();
    local->aeCode = L"AE7";
    local->clientName = L"Chan";
    local->local = 1;
    local->foreignType = L"P";  // a local account is never coloured
    EXPECT_EQ(MakeAccountLine(local.Get()).text, L"(AE7),Chan");
    EXPECT_EQ(MakeAccountLine(local.Get()).colour, 0);
    auto foreign = MakeApi<FakeApiAccount>();
    foreign->local = 0;
    foreign->foreignType = L"P";
    EXPECT_EQ(MakeAccountLine(foreign.Get()).colour, 2);
    foreign->foreignType = L"p";
    EXPECT_EQ(MakeAccountLine(foreign.Get()).colour, 1);
    foreign->foreignType = Text();
    EXPECT_EQ(MakeAccountLine(foreign.Get()).colour, 0);
    EXPECT_EQ(MakeAccountLine(nullptr).text, L"");

    EXPECT_TRUE(TicketTakesContract(false));
    EXPECT_FALSE(TicketTakesContract(true));
    // Either flag on its own is enough to keep the ticket from taking a price.
    EXPECT_TRUE(TicketTakesPrice(false, false));
    EXPECT_FALSE(TicketTakesPrice(false, true));
    EXPECT_FALSE(TicketTakesPrice(true, false));

    // A field that does not parse is left out of the record without making the record invalid, so
    // the price 20000.5 is still kept. The check is stricter than in the amend rules, where the
    // quantity "5 " with its trailing blank is read as 5.
    TicketFields fields;
    fields.price = L"20000.5";
    fields.quantity = L"3 ";  // not a whole number: absent
    fields.limitPrice = L"";
    const SavedWindowRecord record = MakeTicketRecord(WindowRect{1, 2, 3, 4}, fields);
    EXPECT_TRUE(record.valid);
    EXPECT_EQ(record.price, std::optional<double>(20000.5));
    EXPECT_FALSE(record.quantity);
    EXPECT_FALSE(record.limitPrice);
}

}  // namespace
}  // namespace vexa_test
