#include "client/foundation/ZqWorkDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "tests/foundation/ChildProcess.h"

namespace ZqL {
namespace {

using namespace std::chrono_literals;

// Counts the items that still hold it.
class Tracked : public ZqSharedObjectImplT<ZqSharedObject> {};

struct Item {
    int producer = 0;
    int seq = 0;
    ZqSharedPtrT<Tracked> ref;
};

constexpr int kIdleMark = -1;     // recorded in the log for an OnIdle call
constexpr int kBlockingSeq = -2;  // an item that holds the worker until released

// A dispatcher that records what its worker does.
class Recorder : public ZqSingleThreadWorkDispatcherT<Item> {
    using Base = ZqSingleThreadWorkDispatcherT<Item>;

public:
    explicit Recorder(int idleInterval) : Base(idleInterval) {}
    // Stops while the recording overrides still exist.
    ~Recorder() override { Stop(); }

    void HandleItem(Item& item) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (item.seq == kBlockingSeq) {
            m_blocked = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_released; });
        }
        log.push_back(item.seq);
        items.push_back({item.producer, item.seq});
        m_changed.notify_all();
    }

    void OnIdle() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++idles;
        log.push_back(kIdleMark);
        m_changed.notify_all();
    }

    std::size_t HandleBatch(std::vector<Item>& batch, int idleInterval,
                            std::uint32_t* lastIdleTick) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            batches.push_back(batch.size());
        }
        return Base::HandleBatch(batch, idleInterval, lastIdleTick);
    }

    bool OnStart() override {
        ++starts;
        return startResult;
    }
    void OnStop() override { ++stops; }

    bool Signal(ZqWorkSignalHandler* queue) override {
        ++signals;
        return Base::Signal(queue);
    }

    // Waits up to a generous limit for `done` to hold under the lock.
    template <typename Pred>
    bool WaitFor(Pred done) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 5s, done);
    }
    bool WaitForItems(std::size_t n) {
        return WaitFor([&] { return items.size() >= n; });
    }
    bool WaitUntilBlocked() {
        return WaitFor([&] { return m_blocked; });
    }
    void Unblock() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    template <typename T>
    T Read(const T& field) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return field;
    }

    // Guarded by the lock.
    std::vector<int> log;
    std::vector<std::pair<int, int>> items;  // producer, seq
    std::vector<std::size_t> batches;
    int idles = 0;

    std::atomic<bool> startResult{true};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> signals{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_blocked = false;
    bool m_released = false;
};

Item MakeItem(int seq, const ZqSharedPtrT<Tracked>& ref = {}, int producer = 0) {
    return Item{producer, seq, ref};
}

TEST(ZqWorkDispatcher, PostIsRefusedBeforeStartAndAfterStopAndReleasesTheItem) {
    ZqSharedPtrT<Tracked> tracked(new Tracked);
    Recorder dispatcher(-1);

    EXPECT_FALSE(dispatcher.Post(MakeItem(1, tracked)));
    EXPECT_EQ(tracked->RefCount(), 1);

    ASSERT_TRUE(dispatcher.Start(16, nullptr));
    EXPECT_FALSE(dispatcher.Start(16, nullptr));
    EXPECT_EQ(dispatcher.starts, 1);
    EXPECT_TRUE(dispatcher.Post(MakeItem(2, tracked)));
    ASSERT_TRUE(dispatcher.WaitForItems(1));
    dispatcher.Stop();
    EXPECT_EQ(dispatcher.stops, 1);

    EXPECT_FALSE(dispatcher.Post(MakeItem(3, tracked)));
    EXPECT_EQ(tracked->RefCount(), 1);
    EXPECT_EQ(dispatcher.Read(dispatcher.log), std::vector<int>({2}));
}

TEST(ZqWorkDispatcher, RestartsAfterStop) {
    Recorder dispatcher(-1);
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(dispatcher.Start(0, nullptr));
        EXPECT_TRUE(dispatcher.Post(MakeItem(round)));
        ASSERT_TRUE(dispatcher.WaitForItems(static_cast<std::size_t>(round)));
        dispatcher.Stop();
        dispatcher.Stop();  // a second Stop does nothing
        EXPECT_EQ(dispatcher.starts, round);
        EXPECT_EQ(dispatcher.stops, round);
    }
    EXPECT_EQ(dispatcher.Read(dispatcher.log), std::vector<int>({1, 2, 3}));
}

TEST(ZqWorkDispatcher, ItemsPostedWhileTheWorkerIsBusyFormOneBatchInOrder) {
    Recorder dispatcher(-1);
    ASSERT_TRUE(dispatcher.Start(4, nullptr));
    ASSERT_TRUE(dispatcher.Post(MakeItem(kBlockingSeq)));
    ASSERT_TRUE(dispatcher.WaitUntilBlocked());

    const int signalsBefore = dispatcher.signals;
    EXPECT_TRUE(dispatcher.Post(MakeItem(1)));
    EXPECT_TRUE(dispatcher.Post(MakeItem(2)));
    EXPECT_TRUE(dispatcher.Post(MakeItem(3)));
    EXPECT_EQ(dispatcher.signals - signalsBefore, 1);  // only the empty-to-one edge wakes

    dispatcher.Unblock();
    ASSERT_TRUE(dispatcher.WaitForItems(4));
    EXPECT_EQ(dispatcher.Read(dispatcher.log), std::vector<int>({kBlockingSeq, 1, 2, 3}));
    EXPECT_EQ(dispatcher.Read(dispatcher.batches), std::vector<std::size_t>({1, 3}));
}

// Items still pending when Stop is called are handled before the worker ends.
TEST(ZqWorkDispatcher, StopDrainsPendingItems) {
    ZqSharedPtrT<Tracked> tracked(new Tracked);
    Recorder dispatcher(-1);
    ASSERT_TRUE(dispatcher.Start(0, nullptr));
    ASSERT_TRUE(dispatcher.Post(MakeItem(kBlockingSeq, tracked)));
    ASSERT_TRUE(dispatcher.WaitUntilBlocked());
    for (int seq = 1; seq <= 5; ++seq) ASSERT_TRUE(dispatcher.Post(MakeItem(seq, tracked)));

    // Releases the worker once Stop has begun, which shows as a refused Post: the dispatcher
    // gives no other sign before Stop joins, so the releaser retries for a bounded time.
    std::thread releaser([&] {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (dispatcher.Post(MakeItem(0)) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        dispatcher.Unblock();
    });
    dispatcher.Stop();
    releaser.join();

    std::vector<int> handled;
    for (int seq : dispatcher.Read(dispatcher.log)) {
        if (seq != 0) handled.push_back(seq);  // the releaser's probes
    }
    EXPECT_EQ(handled, std::vector<int>({kBlockingSeq, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dispatcher.stops, 1);
    EXPECT_EQ(tracked->RefCount(), 1);
}

TEST(ZqWorkDispatcher, OnIdleRunsWithoutLoadOnlyForAPositiveInterval) {
    {
        Recorder dispatcher(5);
        ASSERT_TRUE(dispatcher.Start(0, nullptr));
        EXPECT_TRUE(dispatcher.WaitFor([&] { return dispatcher.idles >= 3; }));
    }
    {
        Recorder dispatcher(-1);
        ASSERT_TRUE(dispatcher.Start(0, nullptr));
        for (int seq = 1; seq <= 3; ++seq) {
            ASSERT_TRUE(dispatcher.Post(MakeItem(seq)));
            // A short bound between posts only gives an idle call the chance it must not take.
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(dispatcher.WaitForItems(3));
        dispatcher.Stop();
        EXPECT_EQ(dispatcher.Read(dispatcher.idles), 0);
    }
}

TEST(ZqWorkDispatcher, SetIdleIntervalWakesAWorkerWaitingWithoutLimit) {
    Recorder dispatcher(-1);
    // Start returns once the worker has run OnStart; from there it goes straight into its
    // unlimited wait. The interval reaches it whether it is already waiting or not yet.
    ASSERT_TRUE(dispatcher.Start(0, nullptr));
    ASSERT_EQ(dispatcher.starts, 1);
    dispatcher.SetIdleInterval(5);
    EXPECT_EQ(dispatcher.GetIdleInterval(), 5);
    EXPECT_TRUE(dispatcher.WaitFor([&] { return dispatcher.idles >= 1; }));
}

TEST(ZqWorkDispatcher, FailingOnStartMakesStartFalseAndRefusesPosts) {
    ZqSharedPtrT<Tracked> tracked(new Tracked);
    Recorder dispatcher(-1);
    dispatcher.startResult = false;
    EXPECT_FALSE(dispatcher.Start(0, nullptr));
    EXPECT_EQ(dispatcher.starts, 1);
    EXPECT_EQ(dispatcher.stops, 1);
    EXPECT_FALSE(dispatcher.Post(MakeItem(1, tracked)));
    EXPECT_EQ(tracked->RefCount(), 1);

    dispatcher.startResult = true;
    ASSERT_TRUE(dispatcher.Start(0, nullptr));
    EXPECT_TRUE(dispatcher.Post(MakeItem(2)));
    EXPECT_TRUE(dispatcher.WaitForItems(1));
}

// A handler other than the dispatcher itself receives every call.
TEST(ZqWorkDispatcher, UsesTheHandlerGivenToStart) {
    Recorder handler(-1);
    ZqSingleThreadWorkDispatcherT<Item> dispatcher(-1);
    ASSERT_TRUE(dispatcher.Start(0, &handler));
    EXPECT_TRUE(dispatcher.Post(MakeItem(7)));
    ASSERT_TRUE(handler.WaitForItems(1));
    dispatcher.Stop();
    EXPECT_EQ(handler.starts, 1);
    EXPECT_EQ(handler.stops, 1);
}

TEST(ZqWorkDispatcher, StartFailsWithoutWaitingWhenNoThreadCanStart) {
    const int code = child_process::RunInChild([] {
        if (!child_process::ForbidNewThreads()) return child_process::kChildSkipped;
        Recorder dispatcher(-1);
        const bool started = dispatcher.Start(0, nullptr);
        const bool ok = !started && dispatcher.starts == 0 && !dispatcher.Post(MakeItem(1));
        return ok ? child_process::kChildPassed : child_process::kChildFailed;
    });
    if (code == child_process::kChildSkipped) GTEST_SKIP() << "cannot limit thread creation here";
    EXPECT_EQ(code, child_process::kChildPassed);
}

// Producers race with Stop and restarts: every accepted item is handled once,
// in each producer's order, and every refused item is released.
TEST(ZqWorkDispatcher, ProducersRacingWithStopLoseNothing) {
    constexpr int kProducers = 6;
    constexpr int kMaxPostsEach = 20000;
    constexpr int kRestarts = 40;
    ZqSharedPtrT<Tracked> tracked(new Tracked);
    Recorder dispatcher(-1);
    ASSERT_TRUE(dispatcher.Start(64, nullptr));

    std::atomic<bool> done{false};
    std::atomic<int> accepted{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int seq = 0; seq < kMaxPostsEach && !done; ++seq) {
                if (dispatcher.Post(MakeItem(seq, tracked, p))) {
                    ++accepted;
                } else {
                    ++refused;
                }
            }
        });
    }
    for (int cycle = 0; cycle < kRestarts; ++cycle) {
        // Spacing, not a wait: the restarts race with whatever the producers post meanwhile.
        std::this_thread::sleep_for(100us);
        dispatcher.Stop();
        if (!dispatcher.Start(64, nullptr)) {
            ADD_FAILURE() << "restart failed";
            break;
        }
    }
    done = true;
    for (auto& t : producers) t.join();
    dispatcher.Stop();

    const auto items = dispatcher.Read(dispatcher.items);
    EXPECT_EQ(items.size(), static_cast<std::size_t>(accepted.load()));
    std::vector<int> last(kProducers, -1);
    for (const auto& [producer, seq] : items) {
        ASSERT_GT(seq, last[static_cast<std::size_t>(producer)]) << "producer " << producer;
        last[static_cast<std::size_t>(producer)] = seq;
    }
    EXPECT_EQ(tracked->RefCount(), 1);
}

// A clock the test moves by hand; the worker reads it from its own thread.
class ManualClock : public vexa::platform::Clock {
public:
    std::uint64_t SteadyMilliseconds() override { return ms.load(); }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::now();
    }
    std::atomic<std::uint64_t> ms{0};
};

class ZqWorkDispatcherIdleClock : public ::testing::Test {
protected:
    void SetUp() override { vexa::platform::SetClock(&clock); }
    void TearDown() override { vexa::platform::SetClock(nullptr); }
    ManualClock clock;
};

// Under a steady stream the worker never times out, yet OnIdle still runs
// between items once the interval has passed, also across the 32-bit wrap of
// the tick count. The interval is long enough that no wait times out here.
TEST_F(ZqWorkDispatcherIdleClock, OnIdleRunsBetweenItemsOnceTheIntervalHasPassed) {
    constexpr int kInterval = 1'000'000;
    struct Case {
        std::uint64_t startTick;
        std::uint64_t advance;
        bool idle;
    };
    const Case cases[] = {
        {1'000, 0, false},
        {1'000, kInterval - 1, false},
        {1'000, kInterval, true},
        {1'000, 3 * kInterval, true},
        {0xFFFF'FF00, 0, false},
        {0xFFFF'FF00, kInterval - 1, false},
        {0xFFFF'FF00, kInterval, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.startTick << " advance " << c.advance);
        clock.ms = c.startTick;
        Recorder dispatcher(kInterval);
        ASSERT_TRUE(dispatcher.Start(0, nullptr));
        ASSERT_TRUE(dispatcher.Post(MakeItem(1)));
        ASSERT_TRUE(dispatcher.WaitForItems(1));
        clock.ms += c.advance;
        ASSERT_TRUE(dispatcher.Post(MakeItem(2)));
        ASSERT_TRUE(dispatcher.WaitForItems(2));
        dispatcher.Stop();
        EXPECT_EQ(dispatcher.Read(dispatcher.log),
                  c.idle ? std::vector<int>({1, kIdleMark, 2}) : std::vector<int>({1, 2}));
    }
}

// The dispatcher pumped by its owner's own thread.
class Collect final : public ZqWorkDispatchHandlerT<Item> {
public:
    void HandleItem(Item& item) override { seqs.push_back(item.seq); }
    void OnIdle() override {}
    bool OnStart() override { return true; }
    void OnStop() override {}
    std::vector<int> seqs;
};

TEST(ZqEventWorkDispatcher, OwnerPumpsBatchesAndStopDropsWhatIsLeft) {
    ZqSharedPtrT<Tracked> tracked(new Tracked);
    Collect handler;
    ZqEventWorkDispatcherT<Item> dispatcher(-1);
    EXPECT_FALSE(dispatcher.Start(0, nullptr));

    ASSERT_TRUE(dispatcher.Start(0, &handler));
    EXPECT_FALSE(dispatcher.Start(0, &handler));
    EXPECT_TRUE(dispatcher.Post(MakeItem(1, tracked)));
    EXPECT_TRUE(dispatcher.Post(MakeItem(2, tracked)));
    EXPECT_TRUE(dispatcher.WaitAndProcess());
    EXPECT_EQ(handler.seqs, std::vector<int>({1, 2}));

    EXPECT_TRUE(dispatcher.Post(MakeItem(3, tracked)));
    dispatcher.Stop();
    EXPECT_EQ(tracked->RefCount(), 1);
    EXPECT_FALSE(dispatcher.Post(MakeItem(4, tracked)));
    EXPECT_EQ(handler.seqs, std::vector<int>({1, 2}));
}

}  // namespace
}  // namespace ZqL
