// The order books and lists: recoveries, then scripted replies that move orders through the
// lists, checked after every step through the lists and the events the host receives.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "api/entities/OrderDetailImpl.h"
#include "tests/api/trading/TradingTestSupport.h"

namespace {

using namespace vexa_test;
using dorvane::vexa::api::AssetsSubscriptMessage;
using dorvane::vexa::api::kErrOrderListKind;

// Compares the complete line, so the expected text must have the "source|action|desc" form in
// which RecordingLogger stores it. The log is not emptied between steps, so a line written earlier
// in the same test matches as well.
bool HasLine(const RecordingLogger& logger, const std::string& line) {
    for (const auto& l : logger.Lines()) {
        if (l == line) return true;
    }
    return false;
}

// One row of a scripted sequence. The expected lists are the result of the recovery and all the
// rows above as well as this reply, so moving or removing a row changes what the later ones must
// expect.
struct ReplyStep {
    const char* what;
    OrderFields order;
    const char* events;  // what the host receives
    const char* lists;   // the lists afterwards
};

// Handles the message on the calling thread, without an AssetsQueue. The lists are therefore up to
// date on return, while the events still travel through the notification queue and have to be
// fetched with Drain.
void HandleText(api::AssetsManager& manager, std::int32_t type, const std::wstring& text) {
    auto message = std::make_shared<AssetsSubscriptMessage>(type, text);
    manager.Handle(&message);
}

// GoogleTest builds a new fixture object for each TEST_F, so books, log and event position start
// empty in every test and nothing carries over.
class OrderBookTest : public ::testing::Test, public TradingFixture {};

TEST_F(OrderBookTest, LocalRecoveryThenRepliesMoveOrdersThroughTheLists) {
    // Each record tries another route: PA goes to list 1, OS to list 2 and WD to list 3. A root
    // order is one whose reference is its own number, as with 13.
    manager.recoverLocalOrders({
        LocalRecord({L"11", L"11", L"OS", 5, 0, L"HSIZ6"}),
        LocalRecord({L"12", L"12", L"PA", 2, 0, L"HSIZ6"}),
        LocalRecord({L"13", L"13", L"DN", 1, 1, L"HSIZ6"}),  // a done root order: skipped
        LocalRecord({L"14", L"14", L"WD", 3, 0, L"MHIH7"}),
        LocalRecord({L"15", L"15", L"OS", 1, 0, L"XXXZ9"}),  // unknown contract
        LocalRecord({L"16", L"16", L"PR", 1, 0, L"HSIZ6"}),  // routes to no list
    });
    // The whole recovery raises a single event instead of one per order. The number after the name
    // is 1 for the local book and 0 for the foreign one.
    EXPECT_EQ(Ops(Drain()), "onOrderListReady 1");
    // Orders 13, 15 and 16 appear in none of the lists, each for its own reason, and list 4 stays
    // empty because the user is not a supervisor here.
    EXPECT_EQ(Lists({1, 2, 3, 4}), "1[12] 2[11] 3[14] 4[]");
    EXPECT_TRUE(HasLine(logger, "query Contract|query contract not found|order:15 contract:XXXZ9"));
    EXPECT_TRUE(HasLine(logger, "query status|status not match|order:[16] status:[PR]"));

    // In the event text, the part after "<-" is the record the book held before under the same
    // order number, or "none". Order 17 shows the life of a root order: fill 18 trades 4 of 10 and
    // leaves it in list 2, then fill 19 trades 10 of 10 and takes it out. Both fills stay in list
    // 3 under their own numbers.
    const ReplyStep steps[] = {
        {"repeated status", {L"11", L"11", L"OS", 5, 0, L"HSIZ6"}, "none", "1[12] 2[11] 3[14] 4[]"},
        {"new",
         {L"17", L"17", L"OS", 10, 0, L"HSIZ6"},
         "17 OS 10/0 <- none",
         "1[12] 2[11,17] 3[14] 4[]"},
        {"partly filled",
         {L"18", L"17", L"DN", 10, 4, L"HSIZ6"},
         "18 DN 10/4 <- none",
         "1[12] 2[11,17] 3[14,18] 4[]"},
        {"filled",
         {L"19", L"17", L"DN", 10, 10, L"HSIZ6"},
         "19 DN 10/10 <- none",
         "1[12] 2[11] 3[14,18,19] 4[]"},
        {"cancelled",
         {L"11", L"11", L"WD", 5, 0, L"HSIZ6"},
         "11 WD 5/0 <- 11 OS 5/0",
         "1[12] 2[] 3[11,14,18,19] 4[]"},
        {"rejected",
         {L"110", L"110", L"RJ", 1, 0, L"MHIH7"},
         "110 RJ 1/0 <- none",
         "1[12] 2[] 3[11,110,14,18,19] 4[]"},
        {"approved and amended",
         {L"12", L"12", L"OS", 3, 0, L"HSIZ6"},
         "12 OS 3/0 <- 12 PA 2/0",
         "1[] 2[12] 3[11,110,14,18,19] 4[]"},
        {"stop order",
         {L"111", L"111", L"SW", 1, 0, L"HSIZ6"},
         "111 SW 1/0 <- none",
         "1[] 2[12] 3[11,110,14,18,19] 4[]"},
        {"done root order",
         {L"112", L"112", L"DN", 1, 1, L"HSIZ6"},
         "none",
         "1[] 2[12] 3[11,110,14,18,19] 4[]"},
        {"done root order again",
         {L"112", L"112", L"DN", 1, 1, L"HSIZ6"},
         "none",
         "1[] 2[12] 3[11,110,14,18,19] 4[]"},
        {"status without list",
         {L"113", L"113", L"RD", 1, 0, L"HSIZ6"},
         "none",
         "1[] 2[12] 3[11,110,14,18,19] 4[]"},
    };
    // The rows run against one manager and build on each other. A first failing row can therefore
    // make later ones fail too, and the trace names the row.
    for (const ReplyStep& step : steps) {
        SCOPED_TRACE(step.what);
        HandleText(manager, dorvane::vexa::api::kLocalOrderReplyMessage,
                   LocalReplyText(step.order));
        // Draining in every round also uses up the events of this step, so the next comparison
        // sees only its own.
        EXPECT_EQ(Ops(Drain()), step.events);
        EXPECT_EQ(Lists({1, 2, 3, 4}), step.lists);
    }
    // Order 113 raised no event and changed no list, so the log line is the only trace that its
    // reply was processed.
    EXPECT_TRUE(HasLine(logger, "query status|status not match|order:[113] status:[RD]"));
}

// An order placed in a working list takes out of the other working lists the order whose number
// it names as reference, but only from a list that holds an order carrying that reference.
// The orders that carried it may since have been replaced, moved on or cleared.
TEST_F(OrderBookTest, RecoveredOrdersTakeTheirReferencedOrderOutOfTheOtherWorkingLists) {
    using Records = std::vector<OrderFields>;
    // The inner vector is one recovery with its records in order. The order matters, because each
    // record is placed against the lists its predecessors left.
    struct Case {
        const char* what;
        std::vector<Records> recoveries;  // one after the other; the lists after the last
        const char* lists;
    };
    // In the first row P1 carries its own number as reference, so W1 naming P1 removes it from
    // list 1. In the second row X carries Q, nothing in list 1 carries X, and X stays although Y
    // names it. The replaced-order rows show that the carriers are counted as they are now: once W
    // refers to itself, X stays unless another order such as V still carries X. In the moved-on
    // row U removes W first, so Y finds no carrier of X left.
    const Case cases[] = {
        {"moved by an order naming it",
         {{{L"P1", L"P1", L"PA", 1, 0, L"HSIZ6"}, {L"W1", L"P1", L"OS", 1, 0, L"HSIZ6"}}},
         "1[] 2[W1] 4[]"},
        {"the list holds the number but no order carries it as reference",
         {{{L"X", L"Q", L"PA", 1, 0, L"HSIZ6"}, {L"Y", L"X", L"OS", 1, 0, L"HSIZ6"}}},
         "1[X] 2[Y] 4[]"},
        {"the list carries the reference but holds no such number",
         {{{L"Z", L"X", L"PA", 1, 0, L"HSIZ6"}, {L"Y", L"X", L"OS", 1, 0, L"HSIZ6"}}},
         "1[Z] 2[Y] 4[]"},
        {"the order that carried the reference was replaced",
         {{{L"X", L"Q", L"PA", 1, 0, L"HSIZ6"},
           {L"W", L"X", L"PA", 1, 0, L"HSIZ6"},
           {L"W", L"W", L"PA", 2, 0, L"HSIZ6"},
           {L"Y", L"X", L"OS", 1, 0, L"HSIZ6"}}},
         "1[W,X] 2[Y] 4[]"},
        {"one of two orders carrying the reference was replaced",
         {{{L"X", L"Q", L"PA", 1, 0, L"HSIZ6"},
           {L"W", L"X", L"PA", 1, 0, L"HSIZ6"},
           {L"V", L"X", L"PA", 1, 0, L"HSIZ6"},
           {L"W", L"W", L"PA", 2, 0, L"HSIZ6"},
           {L"Y", L"X", L"OS", 1, 0, L"HSIZ6"}}},
         "1[V,W] 2[Y] 4[]"},
        {"the order that carried the reference moved on",
         {{{L"X", L"Q", L"PA", 1, 0, L"HSIZ6"},
           {L"W", L"X", L"PA", 1, 0, L"HSIZ6"},
           {L"V", L"W", L"PA", 1, 0, L"HSIZ6"},
           {L"U", L"W", L"OS", 1, 0, L"HSIZ6"},
           {L"Y", L"X", L"OS", 1, 0, L"HSIZ6"}}},
         "1[V,X] 2[U,Y] 4[]"},
        {"the order that carried the reference was filled",
         {{{L"X", L"Q", L"OS", 1, 0, L"HSIZ6"},
           {L"W", L"X", L"OS", 1, 0, L"HSIZ6"},
           {L"D", L"W", L"DN", 1, 1, L"HSIZ6"},
           {L"P", L"X", L"PA", 1, 0, L"HSIZ6"}}},
         "1[P] 2[X] 4[]"},
        {"the order that carried the reference went with the last recovery",
         {{{L"W", L"X", L"PA", 1, 0, L"HSIZ6"}},
          {{L"X", L"Q", L"PA", 1, 0, L"HSIZ6"}, {L"Y", L"X", L"OS", 1, 0, L"HSIZ6"}}},
         "1[X] 2[Y] 4[]"},
    };
    // All cases share one manager. This works because a recovery empties the working lists, which
    // the last case checks by using two recoveries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Records& recovery : c.recoveries) {
            std::list<entity::RecoverOrders_VEXA_AHFTRespsonse> records;
            for (const OrderFields& order : recovery) records.push_back(LocalRecord(order));
            manager.recoverLocalOrders(records);
        }
        // The events are not checked here; draining just discards them before the next case.
        Drain();
        EXPECT_EQ(Lists({1, 2, 4}), c.lists);  // a recovery keeps the done list: left out
    }
}

TEST_F(OrderBookTest, ForeignRecoveryThenRepliesMoveOrdersThroughTheLists) {
    // Kinds 5, 6 and 7 are the foreign lists: PE goes to 5, OS to 6 and DN to 7. Unlike the local
    // book, a done root order such as 24 is kept here.
    manager.recoverForeignOrders({
        ForeignRecord({L"21", L"0", L"OS", 5, 0, L"CLZ26"}),
        ForeignRecord({L"22", L"22", L"PE", 4, 0, L"CLZ26"}),
        ForeignRecord({L"23", L"21", L"WD", 5, 0, L"CLZ26"}),  // withdrawal of another order
        ForeignRecord({L"24", L"24", L"DN", 2, 2, L"CLZ26"}),
    });
    EXPECT_EQ(Ops(Drain()), "onOrderListReady 0");
    EXPECT_EQ(Lists({5, 6, 7}), "5[22] 6[21] 7[24]");
    // Order 21 arrived with reference "0" and is stored with its own number instead, which makes
    // it a root order that the fills below can name as 21.
    EXPECT_EQ(manager.bookSnapshot(false).at(L"21")->referenceNo, L"21");

    // The GUI holds F1 while a partial fill reduces its open quantity.
    qmx::ZqSharedPtrT<api::IOrderDetailView> before;
    // The kind passed to queryOrders counts from 0 within a book, while listSnapshot numbers the
    // lists of both books in one row. Foreign kind 1 is therefore list 6, and local kind 2 is list
    // 3.
    ASSERT_EQ(manager.queryOrders(false, 1, std::addressof(before)), 0);
    ASSERT_EQ(before->count(), 1u);
    qmx::ZqSharedPtrT<api::IOrderDetail> heldF1;
    ASSERT_EQ(before->item(0, std::addressof(heldF1)), 0);

    // Order 21 starts with 5 open. Fill 26 takes 2 and leaves 3, and fill 27 takes the remaining
    // 3, so 21 leaves list 6. Fill 26 has status PD and stays in list 6, while 27 has DN and goes
    // to list 7.
    const ReplyStep steps[] = {
        {"new", {L"25", L"0", L"OR", 6, 0, L"CLZ26"}, "25 OR 6/0 <- none", "5[22] 6[21,25] 7[24]"},
        {"partly filled",
         {L"26", L"21", L"PD", 2, 2, L"CLZ26"},
         "26 PD 2/2 <- none",
         "5[22] 6[21,25,26] 7[24]"},
        {"filled",
         {L"27", L"21", L"DN", 3, 3, L"CLZ26"},
         "27 DN 3/3 <- none",
         "5[22] 6[25,26] 7[24,27]"},
        {"cancelled (WP stored as WD)",
         {L"25", L"25", L"WP", 6, 0, L"CLZ26"},
         "25 WD 6/0 <- 25 OR 6/0",
         "5[22] 6[26] 7[24,25,27]"},
        {"rejected",
         {L"28", L"28", L"RJ", 1, 0, L"CLZ26"},
         "28 RJ 1/0 <- none",
         "5[22] 6[26] 7[24,25,27,28]"},
        {"amended",
         {L"22", L"22", L"RP", 4, 0, L"CLZ26"},
         "22 RP 4/0 <- 22 PE 4/0",
         "5[] 6[22,26] 7[24,25,27,28]"},
        {"PA is no foreign status",
         {L"29", L"29", L"PA", 1, 0, L"CLZ26"},
         "none",
         "5[] 6[22,26] 7[24,25,27,28]"},
        {"withdrawal of another order",
         {L"210", L"21", L"WD", 1, 0, L"CLZ26"},
         "none",
         "5[] 6[22,26] 7[24,25,27,28]"},
        {"repeated status",
         {L"26", L"21", L"PD", 2, 2, L"CLZ26"},
         "none",
         "5[] 6[22,26] 7[24,25,27,28]"},
        {"done without trade",
         {L"211", L"211", L"DN", 2, 0, L"CLZ26"},
         "211 DN 2/0 <- none",
         "5[] 6[22,26] 7[211,24,25,27,28]"},
    };
    for (const ReplyStep& step : steps) {
        SCOPED_TRACE(step.what);
        HandleText(manager, dorvane::vexa::api::kForeignOrderReplyMessage,
                   ForeignReplyText(step.order));
        EXPECT_EQ(Ops(Drain()), step.events);
        EXPECT_EQ(Lists({5, 6, 7}), step.lists);
        // This can be checked only after this row, since the next one fills the rest of order 21
        // and removes it from list 6. The conversion to std::string makes the comparison one of
        // text, not of pointers.
        if (std::string(step.what) == "partly filled") {
            // The root order keeps 5 - 2 = 3 open, published as a new record; the detail the
            // GUI already holds still reads the whole state it had.
            EXPECT_EQ(manager.listSnapshot(6).at(L"21")->quantity, 3u);
            // The list and the book must both give the new remainder; a change to just one of them
            // would leave the two disagreeing about the same order.
            EXPECT_EQ(manager.bookSnapshot(false).at(L"21")->quantity, 3u);
            EXPECT_EQ(heldF1->getInteger3().value, 5);
            // A new query reads the new record, not the one the earlier query was made over.
            qmx::ZqSharedPtrT<api::IOrderDetailView> after;
            ASSERT_EQ(manager.queryOrders(false, 1, std::addressof(after)), 0);
            // Sorting by column 0 puts 21 ahead of 25 and 26. The reads of item 0 below depend on
            // that position.
            after->sort(0);
            ASSERT_EQ(after->count(), 3u);
            qmx::ZqSharedPtrT<api::IOrderDetail> nowF1;
            ASSERT_EQ(after->item(0, std::addressof(nowF1)), 0);
            EXPECT_EQ(Narrow(nowF1->getOrderNumber()), "21");
            EXPECT_EQ(nowF1->getInteger3().value, 3);
        }
    }
    EXPECT_TRUE(HasLine(logger, "query status|status not match|order:[29] status:[PA]"));

    // Done foreign orders that traded are not listed; the rest of the done list is.
    qmx::ZqSharedPtrT<api::IOrderDetailView> done;
    // List 7 now holds 211, 24, 25, 27 and 28. Orders 24 (2 of 2) and 27 (3 of 3) are done with a
    // traded quantity, so the query leaves them out although listSnapshot still shows them.
    ASSERT_EQ(manager.queryOrders(false, 2, std::addressof(done)), 0);
    std::vector<std::string> shown;
    for (std::uint32_t i = 0; i < done->count(); ++i) {
        qmx::ZqSharedPtrT<api::IOrderDetail> order;
        ASSERT_EQ(done->item(i, std::addressof(order)), 0);
        shown.push_back(Narrow(order->getOrderNumber()));
        EXPECT_FALSE(order->getIsLocal().value);
    }
    // The numbers are sorted as text, which is why 211 comes before 25 in the expected vector.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"211", "25", "28"}));
}

TEST_F(OrderBookTest, LocalDoneOrdersAreListedWhateverTheyTraded) {
    // Both records name 10 as reference, because a done order that refers to itself would be
    // skipped by the local recovery and never reach the list.
    manager.recoverLocalOrders({LocalRecord({L"11", L"10", L"DN", 4, 4, L"HSIZ6"}),
                                LocalRecord({L"12", L"10", L"DN", 4, 0, L"HSIZ6"})});
    qmx::ZqSharedPtrT<api::IOrderDetailView> done;
    ASSERT_EQ(manager.queryOrders(true, 2, std::addressof(done)), 0);
    EXPECT_EQ(done->count(), 2u);
}

TEST_F(OrderBookTest, QueryKindsOutsideTheBookAreRefusedAndLeaveOutAlone) {
    // The refused kinds lie just outside the ranges on both sides: local kinds run from 0 to 3 and
    // foreign ones from 0 to 2.
    for (auto [local, kind] : {std::pair{true, 4}, {false, 3}, {true, -1}, {false, -1}}) {
        SCOPED_TRACE(std::to_string(local) + " " + std::to_string(kind));
        // The out pointer starts with a real view so that a refused query which cleared or
        // replaced it would be noticed. With an empty pointer, clearing it would go unseen.
        qmx::ZqSharedPtrT<api::IOrderDetailView> out =
            dorvane::vexa::frontend::OrderDetailViewImpl::Create().Get();
        auto* const kept = out.Get();
        EXPECT_EQ(manager.queryOrders(local, kind, std::addressof(out)), kErrOrderListKind);
        EXPECT_EQ(out.Get(), kept);
    }
    // The first and last kind of each book are accepted. An empty list is no error: the caller
    // gets a view with a count of 0, not a null pointer.
    for (auto [local, kind] : {std::pair{true, 0}, {true, 3}, {false, 0}, {false, 2}}) {
        qmx::ZqSharedPtrT<api::IOrderDetailView> out;
        ASSERT_EQ(manager.queryOrders(local, kind, std::addressof(out)), 0);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->count(), 0u);
    }
}

// The supervisor flag is read when an order is placed. Switching it off afterwards sends the new
// order 12 to list 1 but does not move 11 out of list 4.
TEST_F(OrderBookTest, PendingApprovalGoesToTheSupervisorsList) {
    store.setSupervisor(true);
    manager.recoverLocalOrders({LocalRecord({L"11", L"11", L"PA", 1, 0, L"HSIZ6"})});
    EXPECT_EQ(Lists({1, 4}), "1[] 4[11]");
    store.setSupervisor(false);
    HandleText(manager, dorvane::vexa::api::kLocalOrderReplyMessage,
               LocalReplyText({L"12", L"12", L"PA", 1, 0, L"HSIZ6"}));
    EXPECT_EQ(Lists({1, 4}), "1[12] 4[11]");
}

TEST_F(OrderBookTest, RecoveryClearsItsBookButKeepsTheLocalDoneList) {
    manager.recoverLocalOrders({LocalRecord({L"11", L"11", L"OS", 1, 0, L"HSIZ6"}),
                                LocalRecord({L"12", L"12", L"PA", 1, 0, L"HSIZ6"}),
                                LocalRecord({L"13", L"13", L"WD", 1, 0, L"HSIZ6"})});
    // Order 21 shows the difference between the books: the foreign done list is emptied by the
    // next foreign recovery, whereas 13 survives in local list 3.
    manager.recoverForeignOrders({ForeignRecord({L"21", L"21", L"DN", 1, 1, L"CLZ26"})});
    manager.recoverLocalOrders({LocalRecord({L"14", L"14", L"OS", 1, 0, L"HSIZ6"})});
    manager.recoverForeignOrders({ForeignRecord({L"22", L"22", L"PE", 1, 0, L"CLZ26"})});
    EXPECT_EQ(Lists({1, 2, 3, 4, 5, 6, 7}), "1[] 2[14] 3[13] 4[] 5[22] 6[] 7[]");
    // Only 14 is left in the local book. Order 13 is still in list 3 but no longer in the book, so
    // the two need not hold the same orders after a recovery.
    EXPECT_EQ(manager.bookSnapshot(true).size(), 1u);
    // The status map was cleared with the book: L1's old status does not filter it.
    HandleText(manager, dorvane::vexa::api::kLocalOrderReplyMessage,
               LocalReplyText({L"11", L"11", L"OS", 1, 0, L"HSIZ6"}));
    // Removes the events of the first reply, so the check below concerns just the second,
    // identical one, which is dropped as a repeated status.
    Drain();
    HandleText(manager, dorvane::vexa::api::kLocalOrderReplyMessage,
               LocalReplyText({L"11", L"11", L"OS", 1, 0, L"HSIZ6"}));
    EXPECT_EQ(Ops(Drain()), "none");
}

// Before any recovery the call returns false and raises nothing. After the recoveries it returns
// true and announces both books, the local one first.
TEST_F(OrderBookTest, PublishingTheListsFollowsTheRecoveryTime) {
    EXPECT_FALSE(manager.publishOrderLists());
    EXPECT_EQ(Ops(Drain()), "none");
    manager.recoverLocalOrders({LocalRecord({L"11", L"11", L"OS", 1, 0, L"HSIZ6"})});
    manager.recoverForeignOrders({ForeignRecord({L"21", L"21", L"OS", 1, 0, L"CLZ26"})});
    Drain();
    EXPECT_NE(manager.lastRecoveryYear(), 0);
    EXPECT_TRUE(manager.publishOrderLists());
    EXPECT_EQ(Ops(Drain()), "onOrderListReady 1; onOrderListReady 0");
    manager.resetRecoveryTime();
    EXPECT_FALSE(manager.publishOrderLists());
    // The result is false again after the reset, yet both events still arrive. A caller cannot
    // conclude from false that the host was not notified.
    EXPECT_EQ(Ops(Drain()), "onOrderListReady 1; onOrderListReady 0");
}

TEST_F(OrderBookTest, QueueIgnoresPriceKindsAndSplitsWholeForeignReplies) {
    // Message type 5 carries a price subject, not an order, and must pass through Handle without
    // an event.
    HandleText(manager, 5, L"HSIZ6");
    EXPECT_EQ(Ops(Drain()), "none");
    const std::wstring text = ForeignReplyText({L"21", L"21", L"OS", 2, 0, L"CLZ26"});
    // 22 separators mean 23 fields, numbered 0 to 22. The checks below read fields near the end,
    // so they would fail if the text were split short.
    ASSERT_EQ(std::count(text.begin(), text.end(), L'|'), 22);
    HandleText(manager, dorvane::vexa::api::kForeignOrderReplyMessage, text);
    const auto events = Drain();
    // Stops the test here if the count is wrong, since the next line reads element 0.
    ASSERT_EQ(events.size(), 1u);
    const auto& order = events[0].updated;
    EXPECT_EQ(Narrow(order->getText4()), "FACC1");  // account, field 18
    EXPECT_EQ(Narrow(order->getText8()), "AE2");    // AE code, field 21
    EXPECT_EQ(order->getNumber3().value, 70.0);     // condition price, field 22
    EXPECT_EQ(order->getInteger7().value, 24);      // number24, field 5
    qmx::ZqSharedPtrT<api::IContract> contract;
    ASSERT_EQ(order->getContract(std::addressof(contract)), 0);
    // The reply carries just the code CLZ26; the contract object is available because the
    // fixture's store knows that future.
    EXPECT_TRUE(contract);
}

TEST_F(OrderBookTest, RepliesQueuedToTheManagersThreadReachTheHost) {
    dorvane::vexa::api::AssetsQueue queue(&manager);
    ASSERT_TRUE(queue.Start(0, false));
    for (int i = 1; i <= 50; ++i) {
        // Yields the numbers 51 to 550, all different, so none of the replies is filtered as a
        // repeated status. The quantity equals the index, which ties each event to its reply.
        const std::wstring number = L"5" + std::to_wstring(i);
        ASSERT_TRUE(queue.Push(std::make_shared<AssetsSubscriptMessage>(
            dorvane::vexa::api::kLocalOrderReplyMessage,
            LocalReplyText({number.c_str(), number.c_str(), L"OS", i, 0, L"HSIZ6"}))));
    }
    queue.Stop(false);  // handles what is queued, then ends
    // Drain must come after Stop. Its marker is then queued behind the events of all 50 replies;
    // drained earlier, the marker could overtake replies still waiting in the other queue.
    const auto events = Drain();
    ASSERT_EQ(events.size(), 50u);
    // Also proves the order: event 0 must read "51 OS 1/0 <- none" and event 49 "550 OS 50/0 <-
    // none".
    for (int i = 1; i <= 50; ++i) {
        EXPECT_EQ(events[static_cast<std::size_t>(i - 1)].text,
                  "5" + std::to_string(i) + " OS " + std::to_string(i) + "/0 <- none");
    }
}

// An order reply text with field `index` replaced by `value`.
std::wstring WithField(const std::wstring& text, std::size_t index, const std::wstring& value) {
    // Starts with one empty field, so that a text ending in a separator keeps its empty last field
    // and the field count does not change.
    std::vector<std::wstring> fields(1);
    for (const wchar_t c : text) {
        if (c == L'|') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // Uses at() so that an index past the last field throws instead of writing outside the vector.
    fields.at(index) = value;
    std::wstring out;
    // Puts a separator before every field but the first: "a|b|c" with index 1 and value "x"
    // becomes "a|x|c".
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? L"|" : L"") + fields[i];
    return out;
}

// An order reply reaches the books only when it belongs on the topic it came on (its account,
// the topic of every account, the topic of its AE code, or one of the user's own accounts), its
// order number is a whole number and every number it carries is one; any other is dropped with
// a log line.
TEST_F(OrderBookTest, RepliesOfAnotherAccountOrWithoutNumbersAreDroppedAndLogged) {
    using dorvane::vexa::api::kForeignOrderReplyMessage;
    using dorvane::vexa::api::kLocalOrderReplyMessage;
    // These two accounts make ACC7 and FACC7 the user's own, which the two cases with a foreign
    // topic account rely on. Z99999 is deliberately registered nowhere.
    store.onLocalAccount({L"ACC7", L"Seven", L"AE7", L"A", false});
    store.onForeignAccount({L"FACC7", L"Seven", L"AE7", L"F", false});
    // The base texts are valid, and a case replaces at most one field, so a drop can be traced to
    // that field or to the topic.
    const std::wstring local = LocalReplyText({L"11", L"11", L"OS", 1, 0, L"HSIZ6"});
    const std::wstring foreign = ForeignReplyText({L"21", L"21", L"OS", 1, 0, L"CLZ26"});
    struct Case {
        const char* what;
        std::int32_t type;
        std::wstring text;
        const wchar_t* topicAccount;
        bool delivered;
    };
    // Field positions in the local text: 0 order number, 1 account, 4 side, 5 price, 6 quantity,
    // 12 executed price. In the foreign text 10 is the traded quantity, 18 the account and 22 the
    // condition price. An empty executed price is accepted, while an empty order number is not.
    // 1e309 is beyond the range of a double, and 2147483647 is the largest 32-bit signed value.
    const Case cases[] = {
        {"its own account", kLocalOrderReplyMessage, local, L"ACC1", true},
        {"no topic given", kLocalOrderReplyMessage, local, L"", true},
        {"another account", kLocalOrderReplyMessage, WithField(local, 1, L"Z99999"), L"ACC1",
         false},
        {"every account's topic", kLocalOrderReplyMessage, WithField(local, 1, L"Z99999"), L"ALL",
         true},
        {"its AE code's topic", kLocalOrderReplyMessage, local, L"AE1", true},
        {"one of the user's accounts", kLocalOrderReplyMessage, WithField(local, 1, L"ACC7"),
         L"ACC1", true},
        {"price nan", kLocalOrderReplyMessage, WithField(local, 5, L"nan"), L"ACC1", false},
        {"price 1e309", kLocalOrderReplyMessage, WithField(local, 5, L"1e309"), L"ACC1", false},
        {"executed price inf", kLocalOrderReplyMessage, WithField(local, 12, L"inf"), L"ACC1",
         false},
        {"no executed price", kLocalOrderReplyMessage, WithField(local, 12, L""), L"ACC1", true},
        {"20-digit quantity", kLocalOrderReplyMessage, WithField(local, 6, L"12345678901234567890"),
         L"ACC1", false},
        {"side not a number", kLocalOrderReplyMessage, WithField(local, 4, L"B"), L"ACC1", false},
        {"order number abc", kLocalOrderReplyMessage, WithField(local, 0, L"abc"), L"ACC1", false},
        {"order number empty", kLocalOrderReplyMessage, WithField(local, 0, L""), L"ACC1", false},
        {"order number 12x", kLocalOrderReplyMessage, WithField(local, 0, L"12x"), L"ACC1", false},
        {"order number -12", kLocalOrderReplyMessage, WithField(local, 0, L"-12"), L"ACC1", false},
        {"largest quantity", kLocalOrderReplyMessage, WithField(local, 6, L"2147483647"), L"ACC1",
         true},
        {"foreign, its own account", kForeignOrderReplyMessage, foreign, L"FACC1", true},
        {"foreign, another account", kForeignOrderReplyMessage, foreign, L"FACC2", false},
        {"foreign, the user's account", kForeignOrderReplyMessage, WithField(foreign, 18, L"FACC7"),
         L"FACC2", true},
        {"foreign, order number abc", kForeignOrderReplyMessage, WithField(foreign, 0, L"abc"),
         L"FACC1", false},
        {"foreign, condition price nan", kForeignOrderReplyMessage, WithField(foreign, 22, L"nan"),
         L"FACC1", false},
        {"foreign, traded 20 digits", kForeignOrderReplyMessage,
         WithField(foreign, 10, L"99999999999999999999"), L"FACC1", false},
    };
    // A running total over the cases, because the log keeps the lines of the earlier ones.
    int dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh book each time, so that a repeated status does not hide the reply.
        manager.recoverLocalOrders({});
        manager.recoverForeignOrders({});
        Drain();
        // The third argument is the account of the topic the reply came on; HandleText has no
        // parameter for it.
        auto message = std::make_shared<AssetsSubscriptMessage>(c.type, c.text, c.topicAccount);
        manager.Handle(&message);
        const auto events = Drain();
        EXPECT_EQ(events.size(), c.delivered ? 1u : 0u) << Ops(events);
        if (!c.delivered) ++dropped;
        int logged = 0;
        for (const auto& line : logger.Lines())
            if (line.rfind("AssetsManager|order reply dropped|", 0) == 0) ++logged;
        // Checked after delivered replies too, so a log line written for an accepted reply also
        // fails the test.
        EXPECT_EQ(logged, dropped);
    }
}

}  // namespace

namespace {

// The GUI thread reads order details while the manager's thread applies fills that reduce the
// root order's open quantity: every read sees one whole record (run under ThreadSanitizer too).
TEST_F(OrderBookTest, ReadersSeeWholeRecordsWhileFillsArrive) {
    // The root has 1000 lots and the loop below trades 200, so 800 stay open and it is not removed
    // during the test.
    manager.recoverForeignOrders({ForeignRecord({L"41", L"41", L"OS", 1000, 0, L"CLZ26"})});
    dorvane::vexa::api::AssetsQueue queue(&manager);
    ASSERT_TRUE(queue.Start(0, false));
    // Every fill takes one of the root's 1000 lots, so the root stays listed and is republished
    // with a new remainder each time.
    for (int i = 1; i <= 200; ++i) {
        const std::wstring number = L"3" + std::to_wstring(i);
        // A PD fill is listed under its own number, so list 6 grows by one order with each message
        // while the loop below reads it.
        queue.Push(std::make_shared<AssetsSubscriptMessage>(
            dorvane::vexa::api::kForeignOrderReplyMessage,
            ForeignReplyText({number.c_str(), L"41", L"PD", 1, 1, L"CLZ26"})));
    }
    // Every round makes a new query, so the reads are spread over many states of the list. How
    // many fills are visible in a given round depends on timing, so no count is checked here.
    for (int round = 0; round < 200; ++round) {
        qmx::ZqSharedPtrT<api::IOrderDetailView> view;
        ASSERT_EQ(manager.queryOrders(false, 1, std::addressof(view)), 0);
        for (std::uint32_t i = 0; i < view->count(); ++i) {
            qmx::ZqSharedPtrT<api::IOrderDetail> order;
            ASSERT_EQ(view->item(i, std::addressof(order)), 0);
            // The checks hold for the root and the fills alike: an open quantity must be present
            // and the status must have its two letters.
            EXPECT_TRUE(order->getInteger3().HasValue());
            EXPECT_EQ(Narrow(order->getStatus()).size(), 2u);
        }
    }
    queue.Stop(false);
    // Checked after Stop, when all queued fills have been handled: the root order plus 200 fills.
    EXPECT_EQ(manager.listSnapshot(6).size(), 201u);
}

}  // namespace
