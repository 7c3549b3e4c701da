// The events a messaging client holds for its host: prices of one topic folded while they
// wait, everything else kept in its place.

#include "qmx/PendingEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qmx_impl::Field;
using qmx_impl::ItemData;
using qmx_impl::Items;
using qmx_impl::PendingEvent;
using qmx_impl::PendingEvents;
using Fields = std::vector<Field>;

// Wraps the fields in one shared item, the shape the queue takes; the type can be changed to build
// a price that does not fit a waiting one.
Items One(Fields fields, int type = 2) {
    auto item = std::make_shared<ItemData>();
    item->type = type;
    item->fields = std::move(fields);
    return {item};
}

// The kind stays at its default, which Drain prints as a message, and status 2 is the one Drain
// leaves out of its line.
PendingEvent Reply(const std::string& topic, const std::string& text) {
    PendingEvent event;
    event.topic = topic;
    event.status = 2;
    event.items = One({{"P1", text}});
    return event;
}

// What the host would see, one line per event: "topic: id=value id=value".
std::vector<std::string> Drain(PendingEvents& pending) {
    // Stopping comes first: Pop waits on an empty queue, so on this same thread the loop would
    // otherwise never end. Events already waiting are still handed out.
    pending.Stop();
    std::vector<std::string> seen;
    PendingEvent event;
    while (pending.Pop(event)) {
        std::string line = event.kind == PendingEvent::Kind::Open    ? "open"
                           : event.kind == PendingEvent::Kind::Close ? "close"
                                                                     : event.topic + ":";
        if (event.kind == PendingEvent::Kind::Message && event.status != 2)
            line += " status " + std::to_string(event.status);
        for (const auto& item : event.items)
            for (const auto& [id, value] : item->fields) line += " " + id + "=" + value;
        seen.push_back(line);
    }
    // Lifts the stop, so the queue is handed back ready for further use.
    pending.Restart();
    return seen;
}

TEST(PendingEvents, WaitingPricesOfATopicFoldIntoOneOthersKeepTheirPlace) {
    struct Case {
        const char* what;
        std::vector<std::pair<bool, PendingEvent>> pushed;  // true: a price
        std::vector<std::string> seen;
        std::size_t folded;
    };
    // The event only carries a price's topic, status and items to the loop below, where the flag
    // true sends them through PushPrice rather than Push.
    auto price = [](const std::string& topic, Fields fields, int status = 2, int type = 2) {
        PendingEvent event;
        event.topic = topic;
        event.status = status;
        event.items = One(std::move(fields), type);
        return std::make_pair(true, std::move(event));
    };
    auto other = [](PendingEvent event) { return std::make_pair(false, std::move(event)); };
    PendingEvent open;
    open.kind = PendingEvent::Kind::Open;
    // Folded counts the prices that merged into a waiting one. In the second case five prices of
    // two topics leave two events, so three were folded. In the first, P11 changes from 1 to 2 in
    // its place, P12 keeps 9 and P2 is added at the end.
    const Case cases[] = {
        {"newer values replace older ones where they stand; new fields follow",
         {price("A", {{"P11", "1"}, {"P12", "9"}}), price("A", {{"P2", "5"}, {"P11", "2"}})},
         {"A: P11=2 P12=9 P2=5"},
         1},
        {"each topic folds on its own, in the place of its first waiting price",
         {price("A", {{"P11", "1"}}), price("B", {{"P11", "7"}}), price("A", {{"P11", "2"}}),
          price("B", {{"P11", "8"}}), price("A", {{"P11", "3"}})},
         {"A: P11=3", "B: P11=8"},
         3},
        {"order replies are never folded and keep their order among prices",
         {price("A", {{"P11", "1"}}), other(Reply("R", "1001|OS")), price("A", {{"P11", "2"}}),
          other(Reply("R", "1001|DN")), other(open)},
         {"A: P11=2", "R: P1=1001|OS", "R: P1=1001|DN", "open"},
         1},
        {"a refusal is not folded; a later price keeps its own place",
         {other([] {
              // Has a topic but no items and goes through Push, so the price of the same topic
              // behind it finds nothing to fold into and the count stays 0.
              PendingEvent refused;
              refused.topic = "A";
              refused.status = 128;
              return refused;
          }()),
          price("A", {{"P11", "1"}})},
         {"A: status 128", "A: P11=1"},
         0},
        {"another shape: the newer message whole",
         {price("A", {{"P11", "1"}}), price("A", {{"x", "y"}}, 2, 1)},
         {"A: x=y"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PendingEvents pending;
        for (const auto& [isPrice, event] : c.pushed) {
            if (isPrice) {
                pending.PushPrice(event.topic, event.status, event.items);
            } else {
                pending.Push(event);
            }
        }
        EXPECT_EQ(Drain(pending), c.seen);
        // Read after the drain, so the count has to outlast Stop, the pops and Restart.
        EXPECT_EQ(pending.Folded(), c.folded);
    }
}

// A price taken by the host is never changed afterwards: the next one waits on its own.
TEST(PendingEvents, APriceHandedOutIsNotFoldedInto) {
    PendingEvents pending;
    pending.PushPrice("A", 2, One({{"P11", "1"}}));
    PendingEvent first;
    ASSERT_TRUE(pending.Pop(first));
    pending.PushPrice("A", 2, One({{"P11", "2"}}));
    // Items are held by shared pointers, so a fold into the item already handed out would show
    // here as 2 instead of 1.
    EXPECT_EQ(first.items.at(0)->fields, (Fields{{"P11", "1"}}));
    EXPECT_EQ(Drain(pending), std::vector<std::string>{"A: P11=2"});
}

// The delivery thread waits for events and ends once stopped and drained.
TEST(PendingEvents, PopWaitsAndEndsAfterStop) {
    PendingEvents pending;
    std::vector<std::string> topics;
    // Only this thread writes the topics, and they are read after the join, so they need no lock.
    std::thread host([&] {
        PendingEvent event;
        while (pending.Pop(event)) topics.push_back(event.topic);
    });
    for (int i = 0; i < 100; ++i) pending.Push(Reply("R" + std::to_string(i), "x"));
    // Stop may come while replies still wait. All 100 must arrive all the same, in the order
    // pushed, before Pop returns false and the thread can be joined.
    pending.Stop();
    host.join();
    ASSERT_EQ(topics.size(), 100u);
    EXPECT_EQ(topics.front(), "R0");
    EXPECT_EQ(topics.back(), "R99");
}

}  // namespace
