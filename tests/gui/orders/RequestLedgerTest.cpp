// Orders whose request was never answered, settled from the books an answered recovery brought:
// held, never reached the server, or ambiguous (told, not guessed).
#include <gtest/gtest.h>

#include <fstream>

#include "gui/services/orders/RequestLedger.h"
#include "tests/gui/kit/ApiFakes.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

using dorvane::vexa::frontend::FollowedRequests;
using dorvane::vexa::frontend::RequestLedger;
using dorvane::vexa::frontend::SentRequest;
using dorvane::vexa::frontend::Settled;
using Records = std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>;

qmx::ZqSharedPtrT<api::ISingleOrder> Request() {
    return qmx::ZqSharedPtrT<api::ISingleOrder>(MakeApi<FakeSingleOrder>().Get());
}

// A record of the books; by default the order BUY 1 HSIZ6 @25300 of account A1 itself.
struct Rec {
    const wchar_t* number;
    const wchar_t* ref = nullptr;  // a fill: the order it refers to
    const wchar_t* account = L"A1";
    const wchar_t* contract = L"HSIZ6";
    std::int32_t side = 1;
    double price = 25300;
    std::int32_t quantity = 1;
};

qmx::ZqSharedPtrT<api::IOrderDetail> Make(const Rec& r) {
    auto order = MakeApi<FakeApiOrder>();
    order->orderNumber = r.number;
    order->referenceNumber = r.ref != nullptr ? r.ref : r.number;
    order->account = r.account;
    order->contractCode = r.contract;
    order->side = r.side;
    order->price = r.price;
    order->quantity = r.quantity;
    order->status = L"OS";
    return qmx::ZqSharedPtrT<api::IOrderDetail>(order.Get());
}

Records Make(const std::vector<Rec>& recs) {
    Records out;
    for (const Rec& r : recs) out.push_back(Make(r));
    return out;
}

SentRequest Sent(std::set<std::wstring> listedBefore = {}, std::int64_t quantity = 1) {
    SentRequest sent;
    sent.account = L"A1";
    sent.contract = L"HSIZ6";
    sent.side = 1;
    sent.price = 25300;
    sent.quantity = quantity;
    sent.listedBefore = std::move(listedBefore);
    return sent;
}

TEST(UnconfirmedOrders, TheBooksSettleAnOrderByItsValuesAmongThoseEnteredSinceItWasSent) {
    struct Case {
        const char* books;
        std::vector<Rec> local;
        std::set<std::wstring> listedBefore;
        Settled outcome;
        const wchar_t* held = nullptr;  // the order number it is settled with
        std::vector<Rec> foreign = {};
        std::set<std::wstring> taken = {};
        bool listedKnown = true;
        std::int64_t quantity = 1;
    };
    const Case cases[] = {
        {"hold nothing", {}, {}, Settled::kNotReached},
        {"hold it working", {{L"900"}}, {}, Settled::kHeld, L"900"},
        {"hold it and its fill", {{L"901", L"900"}, {L"900"}}, {}, Settled::kHeld, L"900"},
        {"hold only its fills (a filled foreign order is left out)",
         {{L"902", L"900"}},
         {},
         Settled::kHeld,
         L"902"},
        {"hold a part fill of it",
         {{L"903", L"900", L"A1", L"HSIZ6", 1, 25300, 2},
          {L"900", nullptr, L"A1", L"HSIZ6", 1, 25300, 5}},
         {},
         Settled::kHeld,
         L"900",
         {},
         {},
         true,
         5},
        {"hold only a look-alike listed before the send",
         {{L"800"}},
         {L"800"},
         Settled::kNotReached},
        {"hold a new fill of an order listed before",
         {{L"950", L"800"}},
         {L"800"},
         Settled::kNotReached},
        {"hold a look-alike listed before and a new one",
         {{L"800"}, {L"900"}},
         {L"800"},
         Settled::kHeld,
         L"900"},
        {"hold two new look-alikes", {{L"900"}, {L"901"}}, {}, Settled::kAmbiguous},
        {"hold one look-alike, nothing known of the books at the send",
         {{L"900"}},
         {},
         Settled::kAmbiguous,
         nullptr,
         {},
         {},
         false},
        {"hold nothing, nothing known of the books at the send",
         {},
         {},
         Settled::kNotReached,
         nullptr,
         {},
         {},
         false},
        {"hold a new order that answers another request",
         {{L"900"}},
         {},
         Settled::kNotReached,
         nullptr,
         {},
         {L"900"}},
        {"hold other accounts', contracts', sides', prices' and quantities' orders",
         {{L"900", nullptr, L"A2"},
          {L"901", nullptr, L"A1", L"HSIH7"},
          {L"902", nullptr, L"A1", L"HSIZ6", 0},
          {L"903", nullptr, L"A1", L"HSIZ6", 1, 25301},
          {L"904", nullptr, L"A1", L"HSIZ6", 1, 25300, 2}},
         {},
         Settled::kNotReached},
        {"hold it only in the other market's books",
         {},
         {},
         Settled::kNotReached,
         nullptr,
         {{L"900"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.books);
        FollowedRequests waiting;
        int key = 0;
        SentRequest sent = Sent(c.listedBefore, c.quantity);
        sent.listedKnown = c.listedKnown;
        waiting.Add(&key, sent, true);
        std::set<std::wstring> taken = c.taken;
        const auto settled = waiting.Settle(Make(c.local), Make(c.foreign), taken, 0);
        ASSERT_EQ(settled.size(), 1u);
        EXPECT_EQ(settled[0].key, &key);
        EXPECT_EQ(settled[0].settlement.outcome, c.outcome);
        if (c.held != nullptr) {
            ASSERT_TRUE(settled[0].settlement.order);
            EXPECT_EQ(settled[0].settlement.order->getOrderNumber().value, std::wstring(c.held));
            EXPECT_EQ(taken.count(L"900"), 1u);
        } else {
            EXPECT_FALSE(settled[0].settlement.order);
        }
        // Settled ones are done with; an ambiguous one waits for the next recovery.
        EXPECT_EQ(waiting.Contains(&key), c.outcome == Settled::kAmbiguous);
    }
}

// Requests alike in every value cannot be told apart: as many as the books hold new orders
// take one each, in the order they were sent, and the rest did not reach the server.
TEST(UnconfirmedOrders, RequestsAlikeTakeOneOrderEach) {
    struct Case {
        const char* books;
        std::vector<Rec> local;
        std::vector<Settled> outcomes;
    };
    const Case cases[] = {
        {"two orders for two requests", {{L"900"}, {L"901"}}, {Settled::kHeld, Settled::kHeld}},
        {"one order for two requests", {{L"900"}}, {Settled::kHeld, Settled::kNotReached}},
        {"three orders for two requests",
         {{L"900"}, {L"901"}, {L"902"}},
         {Settled::kAmbiguous, Settled::kAmbiguous}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.books);
        FollowedRequests waiting;
        int first = 0, second = 0;
        waiting.Add(&first, Sent(), true);
        waiting.Add(&second, Sent(), true);
        std::set<std::wstring> taken;
        const auto settled = waiting.Settle(Make(c.local), {}, taken, 0);
        ASSERT_EQ(settled.size(), 2u);
        EXPECT_EQ(settled[0].key, &first);
        std::vector<Settled> outcomes{settled[0].settlement.outcome, settled[1].settlement.outcome};
        EXPECT_EQ(outcomes, c.outcomes);
        if (c.outcomes[1] == Settled::kHeld) {
            EXPECT_NE(settled[0].settlement.order->getOrderNumber().value,
                      std::wstring(settled[1].settlement.order->getOrderNumber().value));
        }
    }
}

// The ledger keeps what was noted at the send with its answer; requests whose answer never came
// are kept until the books settle them, the others are forgotten after a while.
TEST(RequestLedger, KeepsWhatWasNotedAtTheSendAndUnknownOutcomesUntilSettled) {
    using dorvane::vexa::frontend::RequestAnswer;
    RequestLedger ledger;
    const auto order = Request();
    ledger.Note(order, Sent({L"800"}));
    const auto other = Request();
    EXPECT_EQ(ledger.Find(other.Get()), nullptr);
    ASSERT_NE(ledger.Find(order.Get()), nullptr);
    EXPECT_EQ(ledger.Find(order.Get())->sent.listedBefore, std::set<std::wstring>{L"800"});
    ledger.Answer(order.Get(), RequestAnswer::kUnknown);
    EXPECT_EQ(ledger.Unknown().size(), 1u);
    for (int i = 0; i < 1000; ++i) ledger.Note(Request(), {});
    EXPECT_LE(ledger.size(), 256u);
    ASSERT_NE(ledger.Find(order.Get()), nullptr);
    ledger.Answer(order.Get(), RequestAnswer::kSettled);
    EXPECT_TRUE(ledger.Unknown().empty());
    ledger.Drop(order.Get());
    EXPECT_EQ(ledger.Find(order.Get()), nullptr);
}

// A run whose requests' answers never came, keeping them in a per-user folder for the next run.
class UnansweredRequests : public ::testing::Test {
protected:
    // A BUY 1 @25300 sent (order 1001 listed then) whose answer never came; `journaled`: an OCO
    // rule's, kept by the rules' own journal.
    void LeaveUnknown(RequestLedger& run, bool journaled = false) {
        const auto request = Request();
        SentRequest sent = Sent({L"1001"});
        sent.action = 1;
        run.Note(request, sent);
        if (journaled) run.MarkJournaled(request.Get());
        run.Answer(request.Get(), dorvane::vexa::frontend::RequestAnswer::kUnknown);
        EXPECT_EQ(run.Unknown().size(), 1u);
    }
    // What a later run reads back from the folder.
    bool NextRunCarries() {
        RequestLedger next;
        next.KeepIn(folder);
        return next.AnyCarried();
    }
    TempDir dir;
    const std::wstring folder = dir.path().wstring();
};

// The requests whose answer never came are in the per-user file as soon as they are unknown (a
// crash keeps them); a later run reads them back once, settles them from its books (never by an
// order its own requests were answered with) and forgets them.
TEST_F(UnansweredRequests, AreKeptForTheNextRunWhichSettlesThemOnce) {
    {
        RequestLedger run;
        run.KeepIn(folder);
        LeaveUnknown(run);
        run.KeepIn(folder);  // the folder kept again: this run's request is not read back
        EXPECT_EQ(run.Unknown().size(), 1u);
    }
    RequestLedger next;
    next.KeepIn(folder);
    ASSERT_EQ(next.Unknown().size(), 1u);
    // This run sent one like it again, answered as order 1003: that order is not the earlier's.
    const auto again = Request();
    next.Note(again, Sent({L"1001", L"1002"}));
    next.Answer(again.Get(), dorvane::vexa::frontend::RequestAnswer::kAccepted, L"1003");
    const auto told =
        next.SettleCarried(Make(std::vector<Rec>{{L"1001"}, {L"1002"}, {L"1003"}}), {}, 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].settlement.outcome, Settled::kHeld);
    EXPECT_EQ(told[0].settlement.identity, L"1002");
    EXPECT_EQ(told[0].line, L"BUY 1 @ 25300 HSIZ6 A1");
    EXPECT_FALSE(next.AnyCarried());
    EXPECT_FALSE(NextRunCarries());
}

// A line that does not read whole settles nothing: no order could match it, and it would be told
// not sent (a place), or it names no order to tell of (a cancel).
TEST_F(UnansweredRequests, ADamagedLineIsNotCarried) {
    for (const char* line :
         {"1.Action=1\n1.Local=1\n1.Account=A1\n1.Contract=HSIZ6\n1.Side=1\n1.Price=nan\n"
          "1.Quantity=1\n1.SentAt=0\n",
          "1.Action=3\n1.Local=1\n1.Account=A1\n1.Contract=HSIZ6\n1.Side=1\n1.Price=25300\n"
          "1.Quantity=1\n1.Target=\n1.SentAt=0\n"}) {
        SCOPED_TRACE(line);
        std::ofstream(dir.path() / "Unanswered.ini") << "[Unanswered]\n" << line;
        EXPECT_FALSE(NextRunCarries());
    }
}

// A lost OCO leg is carried by the rules' own journal, which settles it at their catch-up and
// tells it: the ledger names it at exit but keeps nothing for the next run to tell again.
TEST_F(UnansweredRequests, AnOCOLegIsLeftToTheRulesJournal) {
    {
        RequestLedger run;
        run.KeepIn(folder);
        LeaveUnknown(run, true);
        EXPECT_TRUE(run.Save());
    }
    EXPECT_FALSE(NextRunCarries());
}

}  // namespace
}  // namespace vexa_test
