// Questions the idle lock held, asked again after the unlock about the books and the market as
// they are then: the books are the API library's own (the library-books kit), the boxes the
// program's, run through the window kit's hold as the lock and the unlock run it.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HeldBoxes.h"
#include "LibraryBooks.h"
#include "OrderBookTestSupport.h"
#include "QtTestApp.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/orderbook/ApprovalRules.h"
#include "gui/orderbook/StopLimitRules.h"
#include "gui/orders/windows/OrderProgressReportFrm.h"
#include "gui/services/dialogs/SystemBoxes.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

enum class Meanwhile {
    Nothing,
    PriceMovedPast,
    Filled,
    Withdrawn,
    Decided,
    PlacedElsewhere,
    RuleSentLikeIt,
    RuleSentAnother
};

const char* Name(Meanwhile m) {
    switch (m) {
        case Meanwhile::Nothing:
            return "nothing changed";
        case Meanwhile::PriceMovedPast:
            return "the price moved past (fired)";
        case Meanwhile::Filled:
            return "filled";
        case Meanwhile::Withdrawn:
            return "withdrawn";
        case Meanwhile::Decided:
            return "approved by another supervisor";
        case Meanwhile::PlacedElsewhere:
            return "the same placed from another window";
        case Meanwhile::RuleSentLikeIt:
            return "an automatic rule sent one like it";
        case Meanwhile::RuleSentAnother:
            return "an automatic rule sent another after one like it";
    }
    return "";
}

class HeldQuestions : public ::testing::Test {
protected:
    HeldQuestions() { TestApp(); }  // the held boxes are shown again from its event loop
};

// A stop order's Cancel, Change and Add, an order's Cancel and a new order's confirmation, each
// asked when the lock came: after the unlock the question is asked again only when it still
// stands against the books and the market now; else the trader is told what happened, or asked
// first what the order's own checks ask of the market now, and nothing is sent unless he says
// so. (An amend asks nothing: its window refuses a Change of an order that changed.)
TEST_F(HeldQuestions, AStopOrOrderThatChangedWhileLockedIsToldAndNothingIsSent) {
    const std::wstring fired =
        L"This stop order has fired: it no longer stands, and there is nothing to cancel.";
    const std::wstring goneStop =
        L"This stop order no longer stands (it has fired or was withdrawn): there is nothing to "
        L"cancel.";
    const std::wstring noLongerStands =
        L"This stop order no longer stands (it has fired or was withdrawn): nothing was changed "
        L"and nothing was sent.";
    const std::wstring duplicate = LoadLocalizedString(stoplimit::kTextDuplicate);
    // The confirmation's price check against the market now: the last price moved 150 from
    // the BUY's 20000, where 100 is allowed.
    const std::wstring deviates =
        L"Order Price Deviated from Current Market Price for 150.000000 ! Continue ?";
    enum class Kind {
        StopCancel,
        StopAmendWindowCancel,
        StopChange,
        StopAdd,
        OrderCancel,
        OrderConfirmation
    };
    struct Case {
        Kind kind;
        Meanwhile meanwhile;
        std::vector<std::wstring> afterUnlock;  // an empty text: the held question again
        bool sent;
        int answer = kIdYes;  // to each box after the unlock
        // The program's confirmation in place of a plain question: its status line after the
        // unlock, 5389 with the wording of an order that repeats the last one sent, else 5390.
        int status = 0;
    };
    const std::wstring again;  // the held question itself, asked again
    const Case cases[] = {
        {Kind::StopCancel, Meanwhile::Nothing, {again}, true},
        {Kind::StopCancel, Meanwhile::PriceMovedPast, {fired}, false},
        {Kind::StopCancel, Meanwhile::Withdrawn, {goneStop}, false},
        {Kind::StopAmendWindowCancel, Meanwhile::Nothing, {again}, true},
        {Kind::StopAmendWindowCancel, Meanwhile::PriceMovedPast, {fired}, false},
        {Kind::StopChange, Meanwhile::Nothing, {again}, true},
        {Kind::StopChange, Meanwhile::PriceMovedPast, {noLongerStands}, false},
        {Kind::StopChange, Meanwhile::Withdrawn, {noLongerStands}, false},
        {Kind::StopAdd, Meanwhile::Nothing, {again}, true},
        {Kind::StopAdd, Meanwhile::PlacedElsewhere, {duplicate}, false},
        {Kind::OrderCancel, Meanwhile::Nothing, {again}, true},
        {Kind::OrderCancel,
         Meanwhile::Filled,
         {L"Order 1001 is no longer open (it was filled or withdrawn meanwhile): nothing was sent "
          L"for it."},
         false},
        {Kind::OrderCancel,
         Meanwhile::Withdrawn,
         {L"Order 1001 is no longer open (it was filled or withdrawn meanwhile): nothing was sent "
          L"for it."},
         false},
        {Kind::OrderConfirmation, Meanwhile::Nothing, {again}, true},
        // Asked first, before the confirmation comes back; the trader's Yes to both sends it.
        {Kind::OrderConfirmation, Meanwhile::PriceMovedPast, {deviates, again}, true},
        {Kind::OrderConfirmation, Meanwhile::PriceMovedPast, {deviates}, false, kIdNo},
        // The last order sent, that the duplicate wording compares with, as it is after the unlock.
        {Kind::OrderConfirmation,
         Meanwhile::RuleSentLikeIt,
         {again},
         true,
         QDialog::Accepted,
         5389},
        {Kind::OrderConfirmation,
         Meanwhile::RuleSentAnother,
         {again},
         true,
         QDialog::Accepted,
         5390},
    };
    for (const Case& c : cases) {
        static const char* const kKinds[] = {"stop cancel",  "amend window's stop cancel",
                                             "stop change",  "stop add",
                                             "order cancel", "order confirmation"};
        const std::string name =
            std::string(kKinds[static_cast<int>(c.kind)]) + " / " + Name(c.meanwhile);
        SCOPED_TRACE(name);
        // Each case in a world of its own.
        OrderWorld world;
        BookHost host(world);
        LibraryBooks books;
        books.Attach(*world.agent);
        books.Price(LibraryBooks::kLocalContract, 20000);
        StopLimitPageRules stops(host);
        LockDuringQuestion runner;
        runner.answer = c.answer;
        const auto listStops = [&] {
            stops.QueryStopOrders();
            books.TakeStopQueries();
            stops.OnStopOrderUpdate(
                *books.RecoverStops(LibraryBooks::kLocalAccount, stoplimit::kRequestId));
        };
        TestField contract(L"HSIZ4"), account(L"ACC1"), trigger(L"19900"), quantity(L"1"),
            markup(L"0");
        const StopLimitPageRules::Entry entry{contract, account, trigger, quantity, markup, 1};
        const bool aStop = c.kind != Kind::OrderCancel && c.kind != Kind::OrderConfirmation;
        if (aStop && c.kind != Kind::StopAdd) {
            ASSERT_EQ(stops.Add(world.Helper(), entry), StopAction::Sent);
            books.TakeAnswers();
            listStops();
            ASSERT_EQ(stops.Count(), 1);
        }
        qmx::ZqSharedPtrT<api::IOrderDetail> order;
        if (c.kind == Kind::OrderCancel) {
            ASSERT_EQ(world.Helper().PlaceOrderValues(L"HSIZ4", L"ACC1", 1, 19950, 0, 2, 0), 0);
            books.TakeAnswers();
            books.DeliverAll();
            const auto working = books.Details(true, 1);
            ASSERT_EQ(working.size(), 1u);
            order = working.front();
            world.host.ask = [](const auto&, const auto&) {
                return ShowConfirmDialog(L"Cancel order 1001?");
            };
        }
        // The market as the order's price check reads it, and the checks a trader keeps on.
        const auto last = MakeApi<FakeApiPrice>();
        last->code = L"HSIZ4";
        last->last = 20000;
        world.agent->prices[L"HSIZ4"] = last.Get();
        // An automatic rule's order for the ticket's BUY 2 HSIZ4 at 20000, or at `price`.
        const auto ruleSends = [&](const wchar_t* price) {
            ASSERT_EQ(world.Helper().PlaceQuickOrder(L"HSIZ4", L"ACC1", kOrderTypeLimit, 1, price,
                                                     false, {}, L"2", 0, L"OT", false, nullptr),
                      0);
        };
        std::optional<ApplicationController> controller;
        int status = 0;
        if (c.kind == Kind::OrderConfirmation) {
            world.host.settings.setPromptPrice(true);
            world.host.settings.setWarningPrice(100);
            world.host.settings.setPromptPlaceOrder(true);
            world.host.settings.setPromptDuplicateOrder(true);
            world.host.ask = [](const auto&, const auto&) {
                return ShowConfirmDialog(L"BUY 2 HSIZ4 at 20000?");
            };
            if (c.status != 0) {
                controller.emplace();
                world.host.ask = [&](const auto& placed, const auto& repeated) {
                    return RunOrderConfirmation(*controller, world.executor, placed, repeated);
                };
                runner.look = [&status](QDialog& box) {
                    if (const auto* shown = dynamic_cast<OrderProgressReportFrm*>(&box))
                        status = shown->rules().View(nullptr).statusTextId;
                };
            }
            if (c.meanwhile == Meanwhile::RuleSentAnother) ruleSends(L"20000");
        }
        StopLimitAmendRules amend(host, &stops.all(), [] {});
        if (c.kind == Kind::StopAmendWindowCancel || c.kind == Kind::StopChange)
            amend.Load(stops.Row(0));
        runner.meanwhile = [&] {
            switch (c.meanwhile) {
                case Meanwhile::Nothing:
                case Meanwhile::Decided:
                    break;
                case Meanwhile::PriceMovedPast:
                    books.Price(LibraryBooks::kLocalContract, 19850);
                    last->last = 19850;
                    break;
                case Meanwhile::Filled:
                    ASSERT_TRUE(books.Trade("1001", 2));
                    break;
                case Meanwhile::RuleSentLikeIt:
                    ruleSends(L"20000");
                    break;
                case Meanwhile::RuleSentAnother:
                    ruleSends(L"19990");
                    break;
                case Meanwhile::PlacedElsewhere:
                    world.Helper().PlaceStopOrderValues(0, L"ACC1", L"HSIZ4", 19900, 0, 0, 19900, 1,
                                                        0);
                    break;
                case Meanwhile::Withdrawn:  // from another window
                    if (c.kind == Kind::OrderCancel)
                        world.Helper().CancelOrder(order, false);
                    else
                        world.Helper().WithdrawStopOrder(stops.Row(0));
                    break;
            }
            books.TakeAnswers();
            books.DeliverAll();
            listStops();
        };
        runner.armed = true;
        int sentBefore = 0;
        const auto meanwhile = runner.meanwhile;
        runner.meanwhile = [&] {
            meanwhile();
            sentBefore = world.SentCount();
        };
        TestField trigger2(L"19800"), orderContract(L"HSIZ4"), orderPrice(L"19790"),
            account2(L"ACC1"), quantity2(L"1"), condition(L"HSIZ4");
        switch (c.kind) {
            case Kind::StopCancel:
                stops.Withdraw(world.Helper(), 0);
                break;
            case Kind::StopAmendWindowCancel:
                amend.Withdraw(world.Helper());
                break;
            case Kind::StopChange:
                amend.Amend(world.Helper(), {condition, trigger2, account2, orderContract,
                                             orderPrice, quantity2, 0, 0, 0, false});
                break;
            case Kind::StopAdd:
                stops.Add(world.Helper(), entry);
                break;
            case Kind::OrderCancel:
                world.Helper().CancelOrder(order, true);
                break;
            case Kind::OrderConfirmation: {
                TestField ticketAccount(L"ACC1"), ticketContract(L"HSIZ4"), ticketPrice(L"20000"),
                    ticketQuantity(L"2");
                const TestCombo type;
                const TestCheck ao, tPlusOne;
                world.Helper().PlaceOrderFromTicket(1, ticketAccount, type, ticketContract,
                                                    ticketPrice, ticketQuantity, nullptr, ao,
                                                    tPlusOne, nullptr, {});
                break;
            }
        }
        ASSERT_FALSE(runner.asked.empty()) << "no question was held";
        std::vector<std::wstring> expected = c.afterUnlock;
        for (std::wstring& text : expected)
            if (text.empty()) text = runner.asked;
        EXPECT_EQ(runner.afterUnlock, expected);
        EXPECT_EQ(world.SentCount() > sentBefore, c.sent);
        EXPECT_EQ(window_kit::HeldQuestionCount(), 0u);
        EXPECT_EQ(status, c.status);
    }
}

// The approval's black-record question held by the lock: an order another supervisor decided
// meanwhile no longer awaits approval, and the trader is told so; nothing is decided for it.
TEST_F(HeldQuestions, AnApprovalForAnOrderNoLongerAwaitingItIsTold) {
    for (const Meanwhile m : {Meanwhile::Nothing, Meanwhile::Decided}) {
        SCOPED_TRACE(Name(m));
        OrderWorld world;
        BookHost host(world);
        LibraryBooks books({.approvalAbove = 1, .supervisor = true});
        books.Attach(*world.agent);
        LockDuringQuestion runner;
        ASSERT_EQ(books.PlaceByHand(1, 20000, 2), "1001");
        books.DeliverAll();
        const auto awaiting = books.Details(true, 3);
        ASSERT_EQ(awaiting.size(), 1u);
        world.agent->blackRecords.push_back(L"ACC1");
        ApprovalWizardRules rules(host);
        rules.SetOrder(awaiting.front());
        runner.meanwhile = [&] {
            if (m == Meanwhile::Decided) {
                ASSERT_TRUE(books.Approve("1001", "Approved - ok"));
            }
            books.DeliverAll();
        };
        runner.armed = true;
        EXPECT_EQ(rules.Approve(), ApprovalOutcome::NotSent);
        EXPECT_EQ(runner.asked, approval::kBlackRecordQuestion);
        const std::vector<std::wstring> expected =
            m == Meanwhile::Nothing
                ? std::vector<std::wstring>{approval::kBlackRecordQuestion,
                                            LoadLocalizedString(9595)}  // asked again; no balance
                : std::vector<std::wstring>{
                      L"This order no longer awaits approval: nothing was sent for it."};
        EXPECT_EQ(runner.afterUnlock, expected);
        EXPECT_TRUE(world.agent->Decisions().empty());
    }
}

}  // namespace
}  // namespace vexa_test
