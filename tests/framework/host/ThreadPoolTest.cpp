// The thread pool: growth, queueing, hand-over, idle retirement and stop.
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/ZqPlatform.h"
#include "framework/host/ZqHostObjects.h"
#include "tests/framework/host/HostTestSupport.h"

namespace qmx::tbx {
namespace {

using test::Gate;
using test::Journal;

// Tasks named by number; a task may hold its worker until its gate opens.
class Task : public ZqSharedObjectImplT<IZqThreadPoolTask> {
public:
    // Journal and gate are borrowed and must outlive the task. Without a gate the task runs
    // straight through.
    Task(Journal* journal, int number, Gate* hold = nullptr)
        : m_journal(journal), m_number(number), m_hold(hold) {}
    int Execute(void*) override {
        // Written before the wait, so a test that has seen "run 1" knows that a worker is inside
        // task 1 and stays there until the gate opens.
        m_journal->Add("run " + std::to_string(m_number));
        if (m_hold != nullptr) m_hold->Wait();
        return m_number < 0 ? 1 : 0;  // a negative task fails
    }
    void OnComplete(bool executed) override {
        // "dropped" covers two cases: a pending task discarded by Stop, which has no "run" line,
        // and a task whose execution failed. Task -1 returns 1 from Execute and so gives "run -1",
        // then "done -1 dropped".
        m_journal->Add("done " + std::to_string(m_number) + (executed ? " ok" : " dropped"));
    }

private:
    Journal* m_journal;
    int m_number;
    Gate* m_hold;
};

// One handler serves all workers of a pool at the same time, which is why the counters are atomic.
class Handler : public IZqThreadPoolHandler {
public:
    virtual ~Handler() = default;
    explicit Handler(Journal* journal) : m_journal(journal) {}
    // Stores the handler itself as the worker's context, which lets OnExecute check that the pool
    // hands back what was stored here.
    int OnThreadStart(void** context) override {
        *context = this;
        ++started;
        return 0;
    }
    int OnExecute(IZqThreadPoolTask* task, bool isStarted, void* context) override {
        // A worker that was not started properly, or a foreign context, becomes a failed
        // execution. The task then ends as "dropped", so a test waiting for "ok" notices.
        if (!isStarted || context != this) return 1;
        return task->Execute(context);
    }
    void OnThreadStop(bool, void*) override {
        // Counted before the journal line is added, so a test that has seen "thread stop" also
        // finds it in the counter.
        ++stopped;
        m_journal->Add("thread stop");
    }
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};

private:
    Journal* m_journal;
};

struct Stat {
    std::uint32_t busy = 0;
    std::uint32_t all = 0;
    std::uint32_t pending = 0;
};

// Needs a started pool: before Start and after Stop, GetStat answers kZqErrWrongKind and the
// expectation here fails.
Stat StatOf(IZqThreadPool* pool) {
    IZqThreadPoolStat* stat = nullptr;
    EXPECT_EQ(pool->GetStatInterface(&stat), 0);
    Stat s;
    EXPECT_EQ(stat->GetStat(&s.busy, &s.all, &s.pending), 0);
    return s;
}

// Waits until the statistics satisfy `ok`. The pool tells nothing when a worker is listed idle
// or retires, so its statistics are polled for a bounded time.
template <typename Ok>
bool WaitForStat(IZqThreadPool* pool, Ok ok) {
    // Each pass takes a new snapshot, so ok judges three numbers from one GetStat call. After
    // 10,000 misses the answer is false, so a pool that does not settle fails the test instead of
    // hanging it.
    for (int i = 0; i < 10'000; ++i) {
        if (ok(StatOf(pool))) return true;
        zq_sleep(1);
    }
    return false;
}

class ThreadPoolTest : public ::testing::Test {
protected:
    ZqSharedPtrT<IZqThreadPool> NewPool() {
        ZqSharedPtrT<IZqThreadPool> pool;
        EXPECT_EQ(CreateThreadPoolObject(&pool), 0);
        return pool;
    }
    // The local pointer drops its reference on return, so a waiting task lives on the reference
    // held by the pool. With the default timeout of 0 a full pool refuses at once; a nonzero
    // timeout waits for a place.
    int Post(IZqThreadPool* pool, int number, Gate* hold = nullptr, std::uint32_t timeout = 0) {
        ZqSharedPtrT<IZqThreadPoolTask> task(new Task(&journal, number, hold));
        return pool->Post(task.Get(), timeout);
    }
    // Declared before the handler, which keeps its address. Both outlive the pools, since those
    // are locals of the test bodies and are released first.
    Journal journal;
    Handler handler{&journal};
};

TEST_F(ThreadPoolTest, StartSettingsAreCheckedAndBounded) {
    int logical = 0;
    int cores = 0;
    zq_get_system_info(&logical, &cores);
    struct Case {
        const char* name;
        std::uint32_t initial, minimum, maximum;
        int expected;
        std::uint32_t workers;
    };
    // In the first row, maximum 0 becomes the minimum of 2, so an initial count of 2 is in range
    // and two workers start. In the third row, initial 3 exceeds maximum 2 and Start is refused.
    const Case cases[] = {
        {"maximum 0 is the minimum", 2, 2, 0, 0, 2},
        {"maximum above 1024 is 1024", 1, 1, 5000, 0, 1},
        {"initial above maximum", 3, 1, 2, kZqErrInvalidArg, 0},
        {"minimum above maximum", 1, 3, 2, kZqErrInvalidArg, 0},
        {"minimum 0 is the processor count", 1, 0, 0, 0, 1},
        {"initial 0 starts no worker", 0, 1, 1, kZqErrNoWorker, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pool = NewPool();
        EXPECT_EQ(pool->Start(&handler, 0, c.initial, c.minimum, c.maximum, 0, 0), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(StatOf(pool.Get()).all, c.workers);
        } else {
            std::uint32_t busy = 0;
            IZqThreadPoolStat* stat = nullptr;
            pool->GetStatInterface(&stat);
            // A refused Start leaves the pool in the not-started state. One variable can take all
            // three outputs because the values are not looked at.
            EXPECT_EQ(stat->GetStat(&busy, &busy, &busy), kZqErrWrongKind);
        }
        EXPECT_EQ(pool->Stop(false), 0);
    }
    EXPECT_EQ(NewPool()->GetStatInterface(nullptr), kZqErrInvalidArg);
    EXPECT_EQ(Post(NewPool().Get(), 1), kZqErrWrongKind);  // never started
}

TEST_F(ThreadPoolTest, GrowsToItsMaximumThenQueuesAndHandsOver) {
    auto pool = NewPool();
    // Starts with one worker and may grow to three. The idle time of 600 keeps workers from
    // retiring while they are counted; IdleWorkersRetireDownToTheMinimum uses 1 to get the
    // opposite.
    ASSERT_EQ(pool->Start(&handler, 0, 1, 1, 3, 0, 600), 0);
    Gate hold[3];
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(Post(pool.Get(), n, &hold[n - 1]), 0);
    // Post may return before a worker has picked the task up. Only when all three "run" lines are
    // there are the counts below settled.
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(journal.WaitFor("run " + std::to_string(n)));
    Stat s = StatOf(pool.Get());
    EXPECT_EQ(s.all, 3u);
    EXPECT_EQ(s.busy, 3u);
    // At the maximum: the next tasks wait.
    ASSERT_EQ(Post(pool.Get(), 4), 0);
    ASSERT_EQ(Post(pool.Get(), 5), 0);
    s = StatOf(pool.Get());
    EXPECT_EQ(s.all, 3u);
    EXPECT_EQ(s.pending, 2u);
    EXPECT_EQ(journal.Count("run 4"), 0u);
    // The one worker let go takes the waiting tasks, oldest first.
    hold[0].Open();
    ASSERT_TRUE(journal.WaitFor("done 5 ok"));
    const auto lines = journal.Lines();
    // Just the last five lines are compared, because the first three, "run 1" to "run 3", come
    // from different workers in no fixed order. After them a single worker is free, so the rest
    // has one possible order.
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail,
              std::vector<std::string>({"done 1 ok", "run 4", "done 4 ok", "run 5", "done 5 ok"}));
    hold[1].Open();
    hold[2].Open();
    // The "done" line is written by OnComplete, before the worker is listed idle, so the busy
    // count has to be polled rather than read once.
    ASSERT_TRUE(WaitForStat(pool.Get(), [](const Stat& st) { return st.busy == 0; }));
    s = StatOf(pool.Get());
    EXPECT_EQ(s.all, 3u);
    EXPECT_EQ(s.pending, 0u);
    EXPECT_EQ(pool->Stop(false), 0);
    EXPECT_EQ(handler.started.load(), 3);
    EXPECT_EQ(handler.stopped.load(), 3);
}

TEST_F(ThreadPoolTest, PendingLimitRefusesAndATimedPostTimesOutOnTheClock) {
    test::ManualClock clock;
    auto pool = NewPool();
    ASSERT_EQ(pool->Start(&handler, 0, 1, 1, 1, 1, 600), 0);
    Gate hold;
    ASSERT_EQ(Post(pool.Get(), 1, &hold), 0);
    // Task 1 must have left the queue first. Otherwise it would still hold the one pending place
    // and task 2 would be refused.
    ASSERT_TRUE(journal.WaitFor("run 1"));
    ASSERT_EQ(Post(pool.Get(), 2), 0);  // the one pending place
    EXPECT_EQ(Post(pool.Get(), 3), kZqErrPoolFull);

    std::atomic<int> result{-1};
    // Posted from a second thread because the call blocks until this thread moves the clock. The
    // value -1 means "has not returned yet".
    std::thread poster([&] { result = Post(pool.Get(), 4, nullptr, 2000); });
    // One millisecond short of the timeout, so the post cannot have expired, however far the
    // poster has got.
    clock.Advance(1999);
    EXPECT_EQ(result.load(), -1);
    while (result.load() == -1) clock.Advance(1);
    poster.join();
    EXPECT_EQ(result.load(), kZqErrPostTimeout);
    // A lower bound, since the poster may read the clock before or after the first advance.
    // Starting at 1,000,000 it expires at 1,002,000; starting at 1,001,999 it expires at
    // 1,003,999.
    EXPECT_GE(clock.ms.load(), 1'000'000u + 2000);

    hold.Open();
    ASSERT_TRUE(journal.WaitFor("done 2 ok"));
    EXPECT_EQ(journal.Count("run 3"), 0u);
    EXPECT_EQ(journal.Count("run 4"), 0u);
    EXPECT_EQ(pool->Stop(false), 0);
}

TEST_F(ThreadPoolTest, StopDropsPendingTasksAndEndsEveryWorker) {
    auto pool = NewPool();
    ASSERT_EQ(pool->Start(&handler, 0, 1, 1, 1, 0, 600), 0);
    Gate hold;
    ASSERT_EQ(Post(pool.Get(), 1, &hold), 0);
    ASSERT_TRUE(journal.WaitFor("run 1"));
    ASSERT_EQ(Post(pool.Get(), 2), 0);
    ASSERT_EQ(Post(pool.Get(), -3), 0);
    // Stop waits for the running task, so the gate has to be opened from another thread. Opening
    // it only after the last pending task was dropped proves that Stop empties the queue before it
    // waits for its workers.
    std::thread opener([&] {
        journal.WaitFor("done -3 dropped");
        hold.Open();
    });
    EXPECT_EQ(pool->Stop(false), 0);
    opener.join();
    // With a single worker held at its gate the whole order is fixed: pending tasks are dropped in
    // posting order and have no "run" line, then task 1 finishes and its worker ends.
    EXPECT_EQ(journal.Lines(),
              std::vector<std::string>(
                  {"run 1", "done 2 dropped", "done -3 dropped", "done 1 ok", "thread stop"}));
    IZqThreadPoolStat* stat = nullptr;
    pool->GetStatInterface(&stat);
    std::uint32_t n = 0;
    EXPECT_EQ(stat->GetStat(&n, &n, &n), kZqErrWrongKind);
    EXPECT_EQ(Post(pool.Get(), 9), kZqErrWrongKind);
}

TEST_F(ThreadPoolTest, AFailedExecutionIsReportedToItsTask) {
    auto pool = NewPool();
    ASSERT_EQ(pool->Start(&handler, 0, 1, 1, 2, 0, 600), 0);
    ASSERT_EQ(Post(pool.Get(), -1), 0);
    ASSERT_TRUE(journal.WaitFor("done -1 dropped"));
    // The pool must go on taking work after a failed task.
    ASSERT_EQ(Post(pool.Get(), 2), 0);
    ASSERT_TRUE(journal.WaitFor("done 2 ok"));
    EXPECT_EQ(pool->Stop(false), 0);
}

// Workers above the minimum retire after their idle time; the minimum stays.
TEST_F(ThreadPoolTest, IdleWorkersRetireDownToTheMinimum) {
    auto pool = NewPool();
    ASSERT_EQ(pool->Start(&handler, 0, 1, 1, 3, 0, 1), 0);
    Gate hold;
    // One gate is shared by the three tasks, so a single Open frees all the workers and leaves
    // them idle together.
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(Post(pool.Get(), n, &hold), 0);
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(journal.WaitFor("run " + std::to_string(n)));
    EXPECT_EQ(StatOf(pool.Get()).all, 3u);
    hold.Open();
    // Two lines, because two of the three workers are above the minimum of 1.
    ASSERT_TRUE(journal.WaitFor("thread stop", 2));
    ASSERT_TRUE(WaitForStat(pool.Get(), [](const Stat& s) { return s.all == 1; }));
    Stat s = StatOf(pool.Get());
    EXPECT_EQ(s.busy, 0u);
    // The pool still takes work (a worker answering its own idle report is
    // left to it, so the task may start a new one).
    ASSERT_EQ(Post(pool.Get(), 4), 0);
    ASSERT_TRUE(journal.WaitFor("done 4 ok"));
    EXPECT_EQ(pool->Stop(false), 0);
    // Compared with each other and not with a fixed number, because task 4 may have started one
    // more worker.
    EXPECT_EQ(handler.stopped.load(), handler.started.load());
}

TEST_F(ThreadPoolTest, ManyPostersEveryTaskRunsOnce) {
    auto pool = NewPool();
    ASSERT_EQ(pool->Start(&handler, 0, 2, 2, 4, 0, 1), 0);
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p) {
        // The poster number p is captured by value because the loop changes it while the threads
        // run. Numbers do not overlap: poster 0 uses 0 to 49, poster 3 uses 300 to 349.
        posters.emplace_back([&, p] {
            for (int i = 0; i < 50; ++i) EXPECT_EQ(Post(pool.Get(), p * 100 + i), 0);
        });
    }
    for (auto& t : posters) t.join();
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 50; ++i) {
            // Each task must be finished before Stop, which would drop those still pending.
            ASSERT_TRUE(journal.WaitFor("done " + std::to_string(p * 100 + i) + " ok"));
        }
    }
    EXPECT_EQ(pool->Stop(false), 0);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(journal.Count("run " + std::to_string(p * 100 + i)), 1u);
        }
    }
}

// There is no killing a worker: a terminating stop waits its grace time on
// the clock, reports one that went on, and the pool joins it when released.
TEST_F(ThreadPoolTest, TerminatingStopReportsAWorkerThatDoesNotEnd) {
    test::ManualClock clock;
    auto pool = NewPool();
    ASSERT_EQ(pool->Start(&handler, 0, 1, 1, 1, 0, 600), 0);
    Gate hold;
    ASSERT_EQ(Post(pool.Get(), 1, &hold), 0);
    ASSERT_TRUE(journal.WaitFor("run 1"));
    std::atomic<int> result{-1};
    // The stop blocks on the manual clock, so it needs its own thread while this one advances the
    // time.
    std::thread stopper([&] { result = pool->Stop(true); });
    while (result.load() == -1) clock.Advance(kZqStopGraceMs);
    stopper.join();
    EXPECT_EQ(result.load(), kZqErrNoWorker);
    hold.Open();
    // Releasing the pool waits for the worker, which is why the counts below are read without
    // WaitFor. The gate must be open by now, or this line would not return.
    pool = ZqSharedPtrT<IZqThreadPool>();
    EXPECT_EQ(journal.Count("done 1 ok"), 1u);
    EXPECT_EQ(journal.Count("thread stop"), 1u);
}

}  // namespace
}  // namespace qmx::tbx
