// Thread and timer objects; timers run on a clock the test moves.
#include <atomic>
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
using test::ManualClock;

// Records each callback with the context it received and holds the thread inside Run until the
// release gate opens.
class Worker : public IZqThreadHandler {
public:
    virtual ~Worker() = default;
    explicit Worker(int startResult, void* storedContext)
        : m_startResult(startResult), m_stored(storedContext) {}
    int OnThreadStart(void** context) override {
        // With nothing stored the slot is left as the thread object passed it in, and the later
        // callbacks must then receive null.
        if (m_stored != nullptr) *context = m_stored;
        journal.Add("start");
        return m_startResult;
    }
    int Run(bool started, void* context) override {
        // Written before the wait, so the test can see the line while the thread is still held. A
        // start result of 0 with a stored marker gives "run started context".
        journal.Add(std::string("run ") + (started ? "started " : "not-started ") +
                    (context == m_stored ? "context" : "other"));
        release.Wait();
        return 0;
    }
    void OnThreadStop(bool started, void* context) override {
        journal.Add(std::string("stop ") + (context == m_stored ? "context" : "other"));
    }
    Journal journal;
    Gate release;

private:
    int m_startResult;
    void* m_stored;
};

TEST(ZqThreadTest, RunsTheHandlerWithItsContextAndStopWaitsForIt) {
    int marker = 0;
    struct Case {
        const char* name;
        int startResult;
        void* context;
        const char* runLine;
    };
    // In the last row the start result 5 does not end the thread: Run is still called, with
    // started false, and OnThreadStop still follows.
    const Case cases[] = {
        {"context stored", 0, &marker, "run started context"},
        {"nothing stored", 0, nullptr, "run started context"},
        {"set-up failed", 5, nullptr, "run not-started context"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the thread object, so the handler is destroyed after it.
        Worker worker(c.startResult, c.context);
        ZqSharedPtrT<IZqThread> thread;
        ASSERT_EQ(CreateThreadObject(&thread), 0);
        ASSERT_EQ(thread->Start(0, kZqPriorityNormal, &worker), 0);
        EXPECT_NE(thread->ThreadId(), 0u);
        ASSERT_TRUE(worker.journal.WaitFor(c.runLine));
        // Must come before Stop(false), which waits until Run has returned.
        worker.release.Open();
        EXPECT_EQ(thread->Stop(false), 0);
        EXPECT_EQ(worker.journal.Lines(),
                  std::vector<std::string>({"start", c.runLine, "stop context"}));
        EXPECT_EQ(thread->Stop(false), 0);  // nothing left to stop
    }
}

// There is no killing a thread: a terminating stop waits its grace time on
// the clock and reports a thread that did not end.
TEST(ZqThreadTest, TerminatingStopReportsAThreadThatDoesNotEnd) {
    ManualClock clock;
    Worker worker(0, nullptr);
    ZqSharedPtrT<IZqThread> thread;
    ASSERT_EQ(CreateThreadObject(&thread), 0);
    ASSERT_EQ(thread->Start(0, kZqPriorityNormal, &worker), 0);
    ASSERT_TRUE(worker.journal.WaitFor("run started context"));
    std::atomic<int> result{-1};
    // Stop blocks until the clock has moved through the grace time, so it runs on its own thread;
    // -1 means it has not returned yet.
    std::thread stopper([&] { result = thread->Stop(true); });
    while (result.load() == -1) clock.Advance(kZqStopGraceMs);
    stopper.join();
    EXPECT_EQ(result.load(), kZqErrSystem);
    worker.release.Open();
    // The failed stop did not give the thread up, so a second one can still finish the job. The
    // clock stands still here, so the grace time cannot run out before the thread ends.
    EXPECT_EQ(thread->Stop(true), 0);  // it ends once let go
}

class Ticks : public IZqTimerHandler {
public:
    virtual ~Ticks() = default;
    explicit Ticks(ManualClock* clock) : m_clock(clock) {}
    int OnTimer(int) override {
        // Logs the clock reading at the moment of the call, not a running number, so the journal
        // shows when each expiry was handled. A test must therefore see the line before it moves
        // the clock again.
        journal.Add(std::to_string(m_clock->ms.load()));
        return 0;
    }
    Journal journal;

private:
    ManualClock* m_clock;
};

constexpr std::uint64_t kStart = 1'000'000;

TEST(ZqTimerTest, FirstExpiryAfterTheDelayThenOneEveryPeriod) {
    ManualClock clock(kStart);
    Ticks ticks(&clock);
    ZqSharedPtrT<IZqTimer> timer;
    ASSERT_EQ(CreateTimerObject(&timer), 0);
    // delay 10 tenths of a millisecond = 1 ms, then every second
    ASSERT_EQ(timer->Start(10, 1000, true, &ticks), 0);
    EXPECT_TRUE(timer->IsActive());
    // Refused although the arguments are the same; the schedule of the first Start goes on
    // unchanged, as the due times below show.
    EXPECT_EQ(timer->Start(10, 1000, true, &ticks), kZqErrTimerStarted);
    // The first expiry is 10 / 10 = 1 ms after the start, and each later one is 1000 ms after the
    // one before: 1,000,001, then 1,001,001 and so on.
    const std::uint64_t due[] = {kStart + 1, kStart + 1001, kStart + 2001, kStart + 3001};
    for (const std::uint64_t at : due) {
        // Stops one millisecond short first. An expiry handled there would log a time that is not
        // in the expected list.
        clock.ms = at - 1;
        clock.ms = at;
        ASSERT_TRUE(ticks.journal.WaitFor(std::to_string(at)));
    }
    EXPECT_EQ(timer->Stop(), 0);
    EXPECT_FALSE(timer->IsActive());
    std::vector<std::string> expected;
    for (const std::uint64_t at : due) expected.push_back(std::to_string(at));
    EXPECT_EQ(ticks.journal.Lines(), expected);
}

TEST(ZqTimerTest, PeriodZeroExpiresOnce) {
    ManualClock clock(kStart);
    Ticks ticks(&clock);
    ZqSharedPtrT<IZqTimer> timer;
    ASSERT_EQ(CreateTimerObject(&timer), 0);
    ASSERT_EQ(timer->Start(50'000, 0, true, &ticks), 0);  // 5 s, once
    clock.ms = kStart + 5000;
    ASSERT_TRUE(ticks.journal.WaitFor(std::to_string(kStart + 5000)));
    // Moves on to 30 s after the start in steps of the old delay, giving a timer that wrongly
    // repeats several chances to add a line.
    for (int i = 0; i < 5; ++i) clock.Advance(5000);
    // A one-shot timer counts as active after its expiry until Stop is called.
    EXPECT_TRUE(timer->IsActive());
    EXPECT_EQ(timer->Stop(), 0);
    EXPECT_EQ(ticks.journal.Lines().size(), 1u);
}

TEST(ZqTimerTest, StopHaltsAndResumeStartsAgainFromANewFirstDelay) {
    ManualClock clock(kStart);
    Ticks ticks(&clock);
    ZqSharedPtrT<IZqTimer> timer;
    ASSERT_EQ(CreateTimerObject(&timer), 0);
    EXPECT_EQ(timer->Stop(), 0);                           // not active: nothing to do
    // The false argument sets the timer up without running it; the first delay of 1000 / 10 = 100
    // ms begins with Resume.
    ASSERT_EQ(timer->Start(1000, 200, false, &ticks), 0);  // 100 ms, then every 200 ms
    EXPECT_FALSE(timer->IsActive());
    EXPECT_EQ(timer->Resume(), 0);
    EXPECT_TRUE(timer->IsActive());
    EXPECT_EQ(timer->Resume(), 0);  // already running
    clock.ms = kStart + 100;
    ASSERT_TRUE(ticks.journal.WaitFor(std::to_string(kStart + 100)));

    EXPECT_EQ(timer->Stop(), 0);
    EXPECT_FALSE(timer->IsActive());
    clock.ms = kStart + 10'000;  // paused: nothing expires

    // The new first delay counts from the clock at this moment: 10,000 + 100 = 10,100, then 200
    // more for 10,300. The old schedule, which would have gone on at 300 and 500, is forgotten.
    EXPECT_EQ(timer->Resume(), 0);
    clock.ms = kStart + 10'100;
    ASSERT_TRUE(ticks.journal.WaitFor(std::to_string(kStart + 10'100)));
    clock.ms = kStart + 10'300;
    ASSERT_TRUE(ticks.journal.WaitFor(std::to_string(kStart + 10'300)));
    EXPECT_EQ(timer->Stop(), 0);
    // The exact list also shows that the periods passed while paused are not made up for later.
    EXPECT_EQ(ticks.journal.Lines(), std::vector<std::string>({std::to_string(kStart + 100),
                                                               std::to_string(kStart + 10'100),
                                                               std::to_string(kStart + 10'300)}));
}

TEST(ZqTimerTest, RefusesNegativeTimesAndAMissingHandler) {
    ManualClock clock;
    Ticks ticks(&clock);
    struct Case {
        int delay;
        int period;
        bool handler;
    };
    // Each row has one bad argument. A delay of 0 and a period of 0 are both accepted in other
    // tests, so the last row is refused for its null handler.
    const Case cases[] = {{-1, 0, true}, {0, -1, true}, {0, 0, false}};
    for (const Case& c : cases) {
        ZqSharedPtrT<IZqTimer> timer;
        ASSERT_EQ(CreateTimerObject(&timer), 0);
        EXPECT_EQ(timer->Start(c.delay, c.period, true, c.handler ? &ticks : nullptr),
                  kZqErrInvalidArg);
        EXPECT_FALSE(timer->IsActive());
        EXPECT_EQ(timer->Resume(), kZqErrInvalidArg);  // never set up
    }
}

// Releasing a running timer stops its thread first.
TEST(ZqTimerTest, ReleasingARunningTimerStopsItsThread) {
    ManualClock clock(kStart);
    Ticks ticks(&clock);
    {
        ZqSharedPtrT<IZqTimer> timer;
        ASSERT_EQ(CreateTimerObject(&timer), 0);
        // A delay of 0 is due at the current clock reading, so the first expiry comes without
        // moving the clock.
        ASSERT_EQ(timer->Start(0, 10, true, &ticks), 0);
        ASSERT_TRUE(ticks.journal.WaitFor(std::to_string(kStart)));
    }
    // Covers 100 periods of 10 ms, so a timer thread that was still running would add lines. Clock
    // and handler are declared outside the inner block and so outlive the timer.
    clock.Advance(1000);
    EXPECT_EQ(ticks.journal.Lines().size(), 1u);
}

}  // namespace
}  // namespace qmx::tbx
