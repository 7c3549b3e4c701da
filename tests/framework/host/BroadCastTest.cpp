// Counter, broadcaster and keyed lock.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/host/ZqHostObjects.h"
#include "tests/framework/host/HostTestSupport.h"

namespace qmx::tbx {
namespace {

using test::Gate;
using test::Journal;

TEST(ZqIncIntegerTest, CountsSetsAndQueriesAsMinusOne) {
    ZqSharedPtrT<IZqIncInteger> counter;
    ASSERT_EQ(CreateIncIntegerObject(&counter), 0);
    EXPECT_EQ(counter->Increment(), 1);
    // Set returns the value just stored and Increment the value after adding, so the results run
    // 1, 5, 6.
    EXPECT_EQ(counter->Set(5), 5);
    EXPECT_EQ(counter->Increment(), 6);
    EXPECT_EQ(counter->Query(), -1);
}

// Carries one number to the handlers. The value is const, so other threads can read it without a
// lock. Listener casts back to this type unchecked, so a test that uses Listener has to post
// arguments from MakeArg.
class Arg : public ZqSharedObjectImplT<IZqBroadCastArg> {
public:
    explicit Arg(int v) : value(v) {}
    const int value;
};

ZqSharedPtrT<IZqBroadCastArg> MakeArg(int value) {
    return ZqSharedPtrT<IZqBroadCastArg>(new Arg(value));
}

// Writes "<name>:<value>" for each delivery and "<name>:stop" for OnStop;
// can hold a delivery until a gate opens, and can stop the chain.
class Listener : public ZqSharedObjectImplT<IZqBroadCastHandler> {
public:
    // The journal is borrowed and must outlive the listener, because OnStop still writes to it.
    // The tests declare the journal first for that reason.
    Listener(Journal* journal, std::string name, bool passOn = true)
        : m_journal(journal), m_name(std::move(name)), m_passOn(passOn) {}
    bool OnBroadCast(IZqBroadCastArg* arg) override {
        const int value = static_cast<Arg*>(arg)->value;
        // Written before the wait, so a test that sees the line knows the handler has been
        // entered.
        m_journal->Add(m_name + ":" + std::to_string(value));
        if (value == holdOn) hold.Wait();
        return m_passOn;
    }
    void OnStop() override { m_journal->Add(m_name + ":stop"); }
    int holdOn = -1;
    Gate hold;

private:
    Journal* m_journal;
    std::string m_name;
    bool m_passOn;
};

// The last entry of delivered is also the line the threaded cases wait for before they stop, so it
// has to be the last one to arrive.
struct ModeCase {
    const char* name;
    bool threaded;
    bool latestOnly;
    std::vector<std::string> delivered;  // of posts 0 (held), 1, 2, 3
};

// Post 0 is held in its handler; posts 1 to 3 arrive meanwhile.
TEST(ZqBroadCastTest, ModesDeliverAtOnceTheLatestOrEverything) {
    // While post 0 is held, the latest-only mode lets 1, 2 and 3 replace one another, so just 3 is
    // left when the gate opens. The queued mode keeps all three.
    const ModeCase cases[] = {
        {"synchronous", false, false, {"a:0", "a:1", "a:2", "a:3"}},
        {"latest only", true, true, {"a:0", "a:3"}},
        {"queued", true, false, {"a:0", "a:1", "a:2", "a:3"}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        ZqSharedPtrT<IZqBroadCast> broadcast;
        ASSERT_EQ(CreateBroadCastObject(&broadcast), 0);
        ZqSharedPtrT<Listener> listener(new Listener(&journal, "a"));
        std::uint32_t id = 0;
        ASSERT_EQ(broadcast->Register(listener.Get(), &id), 0);
        ASSERT_EQ(broadcast->Start(c.threaded, c.latestOnly), 0);
        EXPECT_EQ(broadcast->Start(c.threaded, c.latestOnly), kZqErrBroadcastStarted);
        if (c.threaded) {
            // Set before post 0, because holdOn is a plain int that the handler reads on another
            // thread.
            listener->holdOn = 0;
            EXPECT_EQ(broadcast->Post(MakeArg(0).Get()), 0);
            // Makes sure post 0 is already in its handler. Without this wait, latest-only could
            // drop 0 in favour of a later post and the expected lines would not hold.
            ASSERT_TRUE(journal.WaitFor("a:0"));
            for (int v = 1; v <= 3; ++v) EXPECT_EQ(broadcast->Post(MakeArg(v).Get()), 0);
            listener->hold.Open();
            // Waiting for the last delivery before Stop keeps the result independent of what Stop
            // does with arguments still pending.
            ASSERT_TRUE(journal.WaitFor(c.delivered.back()));
        } else {
            for (int v = 0; v <= 3; ++v) EXPECT_EQ(broadcast->Post(MakeArg(v).Get()), 0);
        }
        broadcast->Stop();
        std::vector<std::string> expected = c.delivered;
        expected.push_back("a:stop");
        EXPECT_EQ(journal.Lines(), expected);
    }
}

TEST(ZqBroadCastTest, AHandlerThatDeclinesStopsTheChainForThatArgument) {
    Journal journal;
    ZqSharedPtrT<IZqBroadCast> broadcast;
    ASSERT_EQ(CreateBroadCastObject(&broadcast), 0);
    EXPECT_EQ(broadcast->Post(MakeArg(9).Get()), 0);  // no handler yet: nothing
    // This listener returns false, so argument 1 ends with it and second does not see it. After
    // Unregister, argument 2 goes straight to second.
    ZqSharedPtrT<Listener> first(new Listener(&journal, "first", false));
    ZqSharedPtrT<Listener> second(new Listener(&journal, "second"));
    std::uint32_t id1 = 0;
    std::uint32_t id2 = 0;
    ASSERT_EQ(broadcast->Register(first.Get(), &id1), 0);
    ASSERT_EQ(broadcast->Register(second.Get(), &id2), 0);
    EXPECT_EQ(id1, 1u);
    EXPECT_EQ(id2, 2u);
    broadcast->Post(MakeArg(1).Get());
    broadcast->Unregister(id1);
    broadcast->Post(MakeArg(2).Get());
    broadcast->Stop();
    // There is no "first:stop" line, since that handler was unregistered before Stop.
    EXPECT_EQ(journal.Lines(), std::vector<std::string>({"first:1", "second:2", "second:stop"}));
    // Ids keep growing after a stop.
    std::uint32_t id3 = 0;
    ASSERT_EQ(broadcast->Register(first.Get(), &id3), 0);
    EXPECT_GT(id3, id2);
    EXPECT_EQ(test::RefCount(second.Get()), 1);  // the broadcaster let it go
}

TEST(ZqBroadCastTest, ManyPostersEachArgumentDeliveredOnceInPostingOrderPerPoster) {
    Journal journal;
    ZqSharedPtrT<IZqBroadCast> broadcast;
    ASSERT_EQ(CreateBroadCastObject(&broadcast), 0);
    ZqSharedPtrT<Listener> listener(new Listener(&journal, "x"));
    std::uint32_t id = 0;
    broadcast->Register(listener.Get(), &id);
    ASSERT_EQ(broadcast->Start(true, false), 0);
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p) {
        posters.emplace_back([&, p] {
            // The number encodes poster and position: item 37 of poster 2 is 2037, taken apart
            // below with / 1000 and % 1000. This works while each poster sends fewer than 1000
            // items.
            for (int i = 0; i < 100; ++i) broadcast->Post(MakeArg(p * 1000 + i).Get());
        });
    }
    for (auto& t : posters) t.join();
    // Joining the posters is not enough, since deliveries may still be running after the last Post
    // has returned.
    ASSERT_TRUE(journal.WaitForCount(400));
    broadcast->Stop();
    const auto lines = journal.Lines();
    ASSERT_EQ(lines.size(), 401u);
    // Starts at -1 so that item 0 passes. Posters may interleave freely, but each one's items must
    // rise. With 400 lines, four posters and items 0 to 99, strictly rising numbers also rule out
    // a lost or repeated item.
    std::vector<int> last(4, -1);
    for (std::size_t i = 0; i < 400; ++i) {
        const int value = std::stoi(lines[i].substr(2));
        const int poster = value / 1000;
        EXPECT_GT(value % 1000, last[static_cast<std::size_t>(poster)]);
        last[static_cast<std::size_t>(poster)] = value % 1000;
    }
}

TEST(SychronizedObjectTest, KeysAreTakenAndGivenBackIndependently) {
    ZqSharedPtrT<IZqSychronizedObject> keys;
    ASSERT_EQ(CreateSychronizedObject(&keys), 0);
    EXPECT_EQ(keys->Wait(7), 0);
    EXPECT_EQ(keys->Wait(-7), 0);  // another key: at once
    keys->Notify(42);              // not taken: nothing changes

    std::atomic<bool> taken{false};
    std::thread second([&] {
        if (keys->Wait(7) == 0) taken = true;
    });
    // The second waiter stays blocked while key 7 is held ...
    EXPECT_EQ(keys->Wait(8), 0);
    keys->Notify(8);
    // Key 7 is still held by this thread, so the flag must be false however the threads are
    // scheduled.
    EXPECT_FALSE(taken.load());
    // ... and takes it once it is given back, from this thread.
    keys->Notify(7);
    second.join();
    EXPECT_TRUE(taken.load());
    // The second thread ended without giving key 7 back, so this thread does it. A key is not
    // bound to the thread that took it.
    keys->Notify(7);
    keys->Notify(-7);
}

TEST(SychronizedObjectTest, OneHolderPerKeyUnderContention) {
    ZqSharedPtrT<IZqSychronizedObject> keys;
    ASSERT_EQ(CreateSychronizedObject(&keys), 0);
    std::atomic<int> inside[2] = {0, 0};
    std::atomic<bool> violated{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            // Six threads share two keys, three on each. fetch_add returns the count before the
            // addition, so anything but 0 means two holders of one key at once. Each key has its
            // own counter because holders of different keys may overlap.
            const int key = t % 2;
            for (int i = 0; i < 200; ++i) {
                keys->Wait(key);
                if (inside[key].fetch_add(1) != 0) violated = true;
                inside[key].fetch_sub(1);
                keys->Notify(key);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(violated.load());
}

}  // namespace
}  // namespace qmx::tbx
