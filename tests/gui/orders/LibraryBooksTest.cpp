// The library-books kit against what the gateway's rules and the library's books say: orders the
// program sends through the agent reach the simulator's order engine with the fate the test
// chose, and the books the agent lists are the library's own, fed by the replies and recoveries.
#include "LibraryBooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeAgent.h"
#include "platform/TextCodec.h"

namespace {

using namespace vexa_test;

constexpr int kWorking = 1;  // local lists: 0 pending, 1 working, 2 done, 3 approval
constexpr int kDone = 2;
constexpr int kOutstanding = 1;  // foreign lists: 0 pending, 1 outstanding, 2 done

// "number status quantity/traded" of each row, in list order.
std::string Rows(const std::vector<ListedOrder>& rows) {
    std::string text;
    for (const ListedOrder& r : rows) {
        if (!text.empty()) text += ", ";
        text += r.number + " " + r.status + " " + std::to_string(r.quantity) + "/" +
                std::to_string(r.traded);
    }
    return text.empty() ? "-" : text;
}

class LibraryBooksTest : public ::testing::Test {
protected:
    void SetUp() override { books.Attach(*agent); }

    // An order the program sends as the order service builds it.
    void Send(int action, const std::string& contract, int side, double price, long long lots,
              const std::string& number = "") {
        auto order = MakeApi<FakeSingleOrder>();
        order->action = action;
        order->contractCode = Text(::vexa::platform::Utf8ToWide(contract));
        const bool local = contract == LibraryBooks::kLocalContract;
        order->account = Text(local ? L"ACC1" : L"F-ACC1");
        order->ae = Text(L"AE7");
        order->side = static_cast<std::uint32_t>(side);
        order->price = price;
        order->quantity = static_cast<std::uint32_t>(lots);
        if (!number.empty()) order->orderNumber = Text(::vexa::platform::Utf8ToWide(number));
        ASSERT_EQ(agent->placeOrder(qmx::ZqSharedPtrT<api::ISingleOrder>(order.Get()), 1), 0);
    }
    // A stop-limit order: when the price reaches `trigger` ("<": at or below it, ">": at or
    // above), an order of `lots` at `limit` is placed.
    void SendStop(int side, double limit, double trigger, bool above, long long lots) {
        auto order = MakeApi<FakeSingleOrder>();
        order->action = 2;
        order->contractCode = Text(L"HSIZ4");
        order->triggerContract = Text(L"HSIZ4");
        order->account = Text(L"ACC1");
        order->ae = Text(L"AE7");
        order->side = static_cast<std::uint32_t>(side);
        order->price = limit;
        order->stopPrice = trigger;
        order->stopCompareDirection = above ? 1 : 0;
        order->quantity = static_cast<std::uint32_t>(lots);
        ASSERT_EQ(agent->placeOrder(qmx::ZqSharedPtrT<api::ISingleOrder>(order.Get()), 1), 0);
    }
    // "number status" of each row of a stop-order result.
    static std::string StopRows(const qmx::ZqSharedPtrT<fe::StopOrderQueryResult>& result) {
        if (!result) return "no result";
        std::string text;
        for (std::uint32_t i = 0; i < result->count(); ++i) {
            qmx::ZqSharedPtrT<api::IStopOrderDetail> stop;
            result->item(i, std::addressof(stop));
            text += (text.empty() ? "" : ", ") +
                    ::vexa::platform::WideToUtf8(stop->getOrderNumber().value) + " " +
                    ::vexa::platform::WideToUtf8(stop->getStatus().value);
        }
        return text.empty() ? "-" : text;
    }
    // The local working list as the agent hands it out to the program.
    std::string AgentWorking() {
        qmx::ZqSharedPtrT<api::IOrderDetailView> view;
        if (agent->queryOrders(true, kWorking, std::addressof(view)) != 0 || !view) return "failed";
        std::string text;
        for (std::uint32_t i = 0; i < view->count(); ++i) {
            qmx::ZqSharedPtrT<api::IOrderDetail> o;
            view->item(i, std::addressof(o));
            text += (text.empty() ? "" : ", ") +
                    ::vexa::platform::WideToUtf8(o->getOrderNumber().value);
        }
        return text.empty() ? "-" : text;
    }

    qmx::ZqSharedPtrT<FakeAgent> agent = MakeApi<FakeAgent>();
    LibraryBooks books;
};

// The engine numbers from 1001, one counter for orders and trades; an order rests while no price
// reaches it, and fills whole when the price does.
TEST_F(LibraryBooksTest, PlacedAnsweredFilledAndRecovered) {
    Send(1, "HSIZ4", 1, 20000, 2);
    const auto answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(*answers[0]->success);
    EXPECT_EQ(*answers[0]->code, 1001);
    EXPECT_EQ(books.Pending(), 1u);
    EXPECT_EQ(Rows(books.List(true, kWorking)), "-") << "nothing arrives until delivered";

    const auto placed = books.DeliverAll();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].Number(), "1001");
    EXPECT_EQ(placed[0].Status(), "OS");
    EXPECT_EQ(placed[0].PreviousNumber(), "");
    EXPECT_EQ(Rows(books.List(true, kWorking)), "1001 OS 2/0");
    EXPECT_EQ(AgentWorking(), "1001");

    // The price reaches the buy: it fills whole, told by a trade record of its own.
    books.Price("HSIZ4", 19990);
    const auto filled = books.DeliverAll();
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].Number(), "1002");
    EXPECT_EQ(filled[0].Status(), "DN");
    // Listed only by its fill: working empty, the done list holds the trade record.
    EXPECT_EQ(Rows(books.List(true, kWorking)), "-");
    EXPECT_EQ(Rows(books.List(true, kDone)), "1002 DN 2/2");
    EXPECT_EQ(books.List(true, kDone).at(0).reference, "1001");

    books.RecoverLocal();
    EXPECT_EQ(Rows(books.List(true, kWorking)), "-");
    EXPECT_EQ(Rows(books.List(true, kDone)), "1002 DN 2/2") << "the order's own DN is dropped";
    EXPECT_EQ(AgentWorking(), "-");
}

// What the books list after each fate of a place, before any reply is delivered and after the
// recovery that follows.
TEST_F(LibraryBooksTest, FatesOfAPlace) {
    struct Case {
        const char* what;
        Fate fate;
        bool success;
        std::int32_t code;
        std::size_t replies;  // waiting in the broker's queue
        const char* recovered;
    };
    const Case cases[] = {
        {"answered", Fate::Answered, true, 1001, 1, "1001 OS 1/0"},
        {"refused", Fate::Refused, false, 0, 0, "-"},
        {"answer lost", Fate::AnswerLost, false, api::kOrderAnswerUnknown, 1, "1001 OS 1/0"},
        {"never arrived", Fate::NeverArrived, false, api::kOrderAnswerUnknown, 0, "-"},
        {"late", Fate::Late, false, api::kOrderAnswerUnknown, 0, "-"},
        {"not sent", Fate::NotSent, false, api::kOrderNotSentLinkDown, 0, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryBooks fresh;
        fresh.Attach(*agent);
        fresh.SetFate(c.fate);
        Send(1, "HSIZ4", 1, 20000, 1);
        const auto answers = fresh.TakeAnswers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(*answers[0]->success, c.success);
        EXPECT_EQ(*answers[0]->code, c.code);
        EXPECT_EQ(fresh.Pending(), c.replies);
        fresh.DropPending();  // the link went with the answer
        fresh.RecoverLocal();
        EXPECT_EQ(Rows(fresh.List(true, kWorking)), c.recovered);
    }
}

// A late request is booked only when the test says: a recovery before it lists nothing, its
// replies come after.
TEST_F(LibraryBooksTest, LateRequestBookedAfterTheRecovery) {
    books.SetFate(Fate::Late);
    Send(1, "HSIZ4", 1, 20000, 1);
    books.RecoverLocal();
    EXPECT_EQ(Rows(books.List(true, kWorking)), "-");
    EXPECT_EQ(books.Numbers(), std::vector<std::string>{""});
    EXPECT_EQ(books.BookLate(), "1001");
    EXPECT_EQ(books.Numbers(), std::vector<std::string>{"1001"});
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(true, kWorking)), "1001 OS 1/0");
}

// Held requests wait on their way until each meets the fate the test decides, oldest first.
TEST_F(LibraryBooksTest, HeldRequestsMeetTheirFateWhenReleased) {
    LibraryBooks held(LibraryBooksOptions{.otherwise = Fate::Held});
    held.Attach(*agent);
    Send(1, "HSIZ4", 1, 20000, 1);
    Send(1, "HSIZ4", 1, 20010, 1);
    EXPECT_EQ(held.Held(), 2u);
    EXPECT_TRUE(held.TakeAnswers().empty());
    EXPECT_EQ(held.Pending(), 0u) << "nothing reached the gateway";
    EXPECT_EQ(held.Release(Fate::NeverArrived), "0");
    EXPECT_EQ(held.Release(Fate::Answered), "1001");
    EXPECT_EQ(held.Held(), 0u);
    const auto answers = held.TakeAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(*answers[0]->code, api::kOrderAnswerUnknown);
    EXPECT_EQ(*answers[1]->code, 1001);
    EXPECT_THROW(held.Release(Fate::Answered), std::logic_error);
}

// A resting order traded in part and then whole: each trade its own record,
// its quantity the lots open before it.
TEST_F(LibraryBooksTest, LocalOrderTradedInPartsIsListedByItsFillsOnceDone) {
    Send(1, "HSIZ4", 1, 20000, 3);
    books.DeliverAll();
    ASSERT_TRUE(books.Trade("1001", 1));
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(true, kDone)), "1002 DN 3/1");
    ASSERT_TRUE(books.Trade("1001", 5));  // at most what is left
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(true, kWorking)), "-");
    EXPECT_EQ(Rows(books.List(true, kDone)), "1002 DN 3/1, 1003 DN 2/2");
    books.RecoverLocal();
    EXPECT_EQ(Rows(books.List(true, kWorking)), "-");
    EXPECT_EQ(Rows(books.List(true, kDone)), "1002 DN 3/1, 1003 DN 2/2");
}

// An order above the approval limit waits ("PA"); the supervisor's remark replaces its message.
TEST_F(LibraryBooksTest, ApprovalRemarkReplacesTheMessage) {
    for (const bool approve : {true, false}) {
        SCOPED_TRACE(approve ? "approved" : "rejected");
        LibraryBooks fresh({.approvalAbove = 1});
        fresh.Attach(*agent);
        Send(1, "HSIZ4", 1, 20000, 2);
        fresh.DeliverAll();
        // Pending approval: the trader's own login lists it pending (kind 0).
        ASSERT_EQ(Rows(fresh.List(true, 0)), "1001 PA 2/0");
        const std::string remark = approve ? "Approved by SUP01 - ok" : "Rejected by SUP01 - no";
        ASSERT_TRUE(approve ? fresh.Approve("1001", remark) : fresh.Reject("1001", remark));
        const auto posted = fresh.DeliverAll();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].Status(), approve ? "OS" : "RJ");
        const auto list = fresh.List(true, approve ? kWorking : kDone);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].message, remark);
        fresh.RecoverLocal();
        EXPECT_EQ(fresh.List(true, approve ? kWorking : kDone).at(0).message, remark);
    }
}

// A foreign order traded in part stays outstanding with its open lots only.
TEST_F(LibraryBooksTest, PartlyFilledForeignOrderIsCutToItsOpenLots) {
    Send(1, "CLF25", 1, 70, 3);
    const auto answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(*answers[0]->success);
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(false, kOutstanding)), "1001 OS 3/0");
    ASSERT_TRUE(books.Trade("1001", 1));
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(false, kOutstanding)), "1001 OS 2/0");
    books.RecoverForeign();
    EXPECT_EQ(Rows(books.List(false, kOutstanding)), "1001 OS 2/1");
}

// A reply delivered again changes nothing while the books hold its state.
TEST_F(LibraryBooksTest, RedeliveredReplyOfTheSameStatePostsNothing) {
    Send(1, "HSIZ4", 1, 20000, 1);
    books.DeliverAll();
    ASSERT_EQ(books.Delivered(), 1u);
    EXPECT_FALSE(books.Redeliver(0).has_value());
    EXPECT_EQ(Rows(books.List(true, kWorking)), "1001 OS 1/0");
}

}  // namespace

namespace {

// A stop order is answered with its number; it stands (the stop recovery lists it "SO") until
// the price reaches its trigger, then it is listed fired ("SP") and its order, whose message
// names the stop, is placed. A withdrawn stop leaves the recovery.
TEST_F(LibraryBooksTest, StopOrderStandsFiresAndIsWithdrawn) {
    SendStop(0, 19960, 19950, false, 1);
    SendStop(0, 19860, 19850, false, 1);
    auto answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(*answers[0]->success);
    EXPECT_TRUE(*answers[0]->stopOrder);
    EXPECT_EQ(*answers[0]->code, 1001);
    EXPECT_EQ(*answers[1]->code, 1002);
    const auto standing = books.DeliverAll();
    ASSERT_EQ(standing.size(), 2u);
    EXPECT_EQ(standing[0].Status(), "SO");
    EXPECT_EQ(StopRows(books.RecoverStops()), "1001 SO, 1002 SO");

    books.Price("HSIZ4", 19950);
    const auto fired = books.DeliverAll();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].Number() + " " + fired[0].Status(), "1001 SP");
    EXPECT_EQ(fired[1].Number() + " " + fired[1].Status(), "1003 OS");
    const auto working = books.List(true, kWorking);
    ASSERT_EQ(Rows(working), "1003 OS 1/0");
    EXPECT_EQ(working[0].message, "Stop 1001");
    EXPECT_EQ(working[0].side, 0);
    EXPECT_EQ(working[0].price, 19960);

    // The standing one withdrawn through the agent.
    auto withdraw = MakeApi<FakeSingleOrder>();
    withdraw->action = 4;
    withdraw->contractCode = Text(L"HSIZ4");
    withdraw->account = Text(L"ACC1");
    withdraw->orderNumber = Text(L"1002");
    ASSERT_EQ(agent->placeOrder(qmx::ZqSharedPtrT<api::ISingleOrder>(withdraw.Get()), 1), 0);
    answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(*answers[0]->success);
    EXPECT_EQ(books.DeliverAll().at(0).Status(), "SW");
    EXPECT_EQ(StopRows(books.RecoverStops()), "1001 SP");

    // The program's stop query waits for the test to answer it.
    ASSERT_EQ(agent->queryStopOrders(true, false, L"ACC1", 77), 0);
    const auto queries = books.TakeStopQueries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].cookie, 77);
    const auto held = books.TakeStopRecovery("ACC1", queries[0].cookie);
    books.Price("HSIZ4", 19000);  // nothing stands any more: the held answer is still right
    const auto result = books.Deliver(held);
    EXPECT_EQ(StopRows(result), "1001 SP");
    EXPECT_EQ(result->getCookie(), 77);
    EXPECT_TRUE(result->getSuccess().value);
    const auto unanswered = books.StopRecoveryUnanswered("ACC1", 78);
    ASSERT_TRUE(unanswered);
    EXPECT_FALSE(unanswered->getSuccess().value);
    EXPECT_EQ(StopRows(unanswered), "-");
}

// The program as the supervisor (SUP01 over DEMO01): another login's order awaiting approval is
// in its approval list; its decision goes with the remark the session writes.
TEST_F(LibraryBooksTest, SupervisorDecidesThroughTheAgent) {
    struct Case {
        const char* what;
        bool approve;
        Fate fate;
        const char* status;
        const char* message;
    };
    const Case cases[] = {
        {"approved", true, Fate::Answered, "OS", "Approved by SUP01 - ok"},
        {"rejected", false, Fate::Answered, "RJ", "Rejected by SUP01 - ok"},
        {"approval's answer lost", true, Fate::AnswerLost, "OS", "Approved by SUP01 - ok"},
        {"approval never arrived", true, Fate::NeverArrived, "PA", ""},
        {"approval not sent", true, Fate::NotSent, "PA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryBooks supervisor({.approvalAbove = 1, .supervisor = true});
        supervisor.Attach(*agent);
        ASSERT_EQ(supervisor.PlaceByHand(1, 20000, 2), "1001");
        supervisor.DeliverAll();
        const auto awaiting = supervisor.Details(true, 3);
        ASSERT_EQ(awaiting.size(), 1u);
        supervisor.SetFate(c.fate);
        const int rc = c.approve ? agent->approveOrder(L"", L"ok", L"", awaiting[0], L"")
                                 : agent->rejectOrder(L"", L"ok", L"", awaiting[0], L"");
        ASSERT_EQ(rc, c.fate == Fate::NotSent ? api::kErrLinkDown : 0);
        EXPECT_TRUE(supervisor.TakeAnswers().empty()) << "a decision has no placed result";
        supervisor.DropPending();
        supervisor.RecoverLocal();
        std::vector<ListedOrder> rows;
        for (int kind : {0, 1, 2, 3})
            for (const ListedOrder& r : supervisor.List(true, kind)) rows.push_back(r);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].status, c.status);
        EXPECT_EQ(rows[0].message, c.message);
    }
}

// A local order withdrawn through the agent, and a foreign order filled whole: the foreign done
// list shows its fill, the outstanding list nothing.
TEST_F(LibraryBooksTest, CancelledLocalAndFilledForeign) {
    Send(1, "HSIZ4", 1, 20000, 2);
    books.DeliverAll();
    Send(3, "HSIZ4", 1, 20000, 2, "1001");
    auto answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(*answers[1]->success);
    const auto withdrawn = books.DeliverAll();
    ASSERT_EQ(withdrawn.size(), 1u);
    EXPECT_EQ(withdrawn[0].Status(), "WD");
    EXPECT_EQ(withdrawn[0].PreviousNumber(), "1001");
    EXPECT_EQ(Rows(books.List(true, kWorking)), "-");
    EXPECT_EQ(Rows(books.List(true, kDone)), "1001 WD 2/0");

    Send(1, "CLF25", 0, 70, 3);
    answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(*answers[0]->success);
    EXPECT_EQ(*answers[0]->code, 1) << "a foreign place is answered 1, not with its number";
    EXPECT_EQ(books.Numbers().back(), "1002");
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(false, kOutstanding)), "1002 OS 3/0");
    books.Price("CLF25", 71);
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(false, kOutstanding)), "-");
    EXPECT_EQ(Rows(books.List(false, 2)), "1003 DN 3/0");
    books.RecoverForeign();
    EXPECT_EQ(Rows(books.List(false, kOutstanding)), "-");
    EXPECT_EQ(Rows(books.List(false, 2)), "1003 DN 3/0");
}

// A recovery answer taken before a place and delivered after it: the books are what the gateway
// listed when it answered, until the next recovery.
TEST_F(LibraryBooksTest, HeldRecoveryIsOvertakenByAPlace) {
    Send(1, "HSIZ4", 1, 20000, 1);
    books.DeliverAll();
    const HeldAnswer held = books.TakeLocalRecovery();
    Send(1, "HSIZ4", 1, 19990, 1);
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(true, kWorking)), "1001 OS 1/0, 1002 OS 1/0");
    books.Deliver(held);
    EXPECT_EQ(Rows(books.List(true, kWorking)), "1001 OS 1/0");
    books.RecoverLocal();
    EXPECT_EQ(Rows(books.List(true, kWorking)), "1001 OS 1/0, 1002 OS 1/0");
}

}  // namespace

namespace {

// The program started again: empty books until its recovery; its first request's unique key is
// the one its first run used, which a fresh login no longer takes for a resend.
TEST_F(LibraryBooksTest, RestartStartsWithEmptyBooksAndAFreshLogin) {
    Send(1, "HSIZ4", 1, 20000, 1);
    books.DeliverAll();
    books.Price("HSIZ4", 20100);  // nothing reaches the buy
    Send(1, "HSIZ4", 1, 20000, 1);
    ASSERT_EQ(books.Pending(), 1u);
    books.Restart();
    EXPECT_EQ(books.Pending(), 0u) << "the old client's replies are gone";
    EXPECT_EQ(Rows(books.List(true, kWorking)), "-");
    books.RecoverLocal();
    EXPECT_EQ(Rows(books.List(true, kWorking)), "1001 OS 1/0, 1002 OS 1/0");
    books.TakeAnswers();
    Send(1, "HSIZ4", 1, 20000, 1);
    const auto answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(*answers[0]->code, 1003);
}

}  // namespace

namespace {

// The other requests as the gateway takes them: a re-input places anew, a foreign cancel
// withdraws, a stop replaced or turned into an order withdraws the stop first.
TEST_F(LibraryBooksTest, ReinputForeignCancelAndStopReplacements) {
    Send(1, "HSIZ4", 1, 20000, 1);
    Send(5, "HSIZ4", 1, 19990, 1);
    auto answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(*answers[1]->code, 1002);
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(true, kWorking)), "1001 OS 1/0, 1002 OS 1/0");

    Send(1, "CLF25", 1, 70, 2);
    books.DeliverAll();
    Send(3, "CLF25", 1, 70, 2, "1003");
    answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(*answers[1]->success);
    EXPECT_EQ(*answers[1]->code, 1);
    books.DeliverAll();
    EXPECT_EQ(Rows(books.List(false, kOutstanding)), "-");
    EXPECT_EQ(Rows(books.List(false, 2)), "1003 WD 2/0");

    SendStop(0, 19860, 19850, false, 1);
    books.TakeAnswers();
    books.DeliverAll();
    ASSERT_EQ(StopRows(books.RecoverStops()), "1004 SO");
    // Replaced by a stop of another trigger, then turned into an order.
    const auto replace = [&](int action, const std::string& number) {
        auto order = MakeApi<FakeSingleOrder>();
        order->action = action;
        order->contractCode = Text(L"HSIZ4");
        order->triggerContract = Text(L"HSIZ4");
        order->account = Text(L"ACC1");
        order->orderNumber = Text(::vexa::platform::Utf8ToWide(number));
        order->side = 0;
        order->price = 19840;
        order->stopPrice = 19845;
        order->quantity = 1;
        ASSERT_EQ(agent->placeOrder(qmx::ZqSharedPtrT<api::ISingleOrder>(order.Get()), 1), 0);
    };
    replace(6, "1004");
    answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(*answers[0]->success);
    EXPECT_EQ(*answers[0]->code, 1005);
    books.DeliverAll();
    EXPECT_EQ(StopRows(books.RecoverStops()), "1005 SO");
    replace(7, "1005");
    answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(*answers[0]->success);
    EXPECT_EQ(*answers[0]->code, 1006);
    books.DeliverAll();
    EXPECT_EQ(StopRows(books.RecoverStops()), "-");
    EXPECT_EQ(Rows(books.List(true, kWorking)), "1001 OS 1/0, 1002 OS 1/0, 1006 OS 1/0");
    // A stop that is gone cannot be replaced: nothing is placed.
    replace(7, "1005");
    answers = books.TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(*answers[0]->success);
    EXPECT_EQ(books.Pending(), 0u);
}

}  // namespace
