#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/QueueThread.h"
#include "platform/DebugOutput.h"

namespace qmx::tbx {
namespace {

using namespace std::chrono_literals;

// Records handled messages; a message can be held inside Handle until released.
class RecordingHandler final : public QueueThreadHandler<int> {
public:
    void Handle(int* message) override {
        std::unique_lock lock(m_mutex);
        m_entered.push_back(*message);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open || m_releasedUpTo >= *message; });
        if (*message < 0) throw std::runtime_error("bad message");
        m_handled.push_back(*message);
        m_changed.notify_all();
    }

    // Handle returns at once for every message from now on.
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    // Lets every message up to `value` return.
    void Release(int value) {
        std::lock_guard lock(m_mutex);
        m_releasedUpTo = value;
        m_changed.notify_all();
    }

    // Waits until Handle has been entered for `value`.
    bool WaitEntered(int value) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] {
            for (int v : m_entered) {
                if (v == value) return true;
            }
            return false;
        });
    }

    bool WaitHandledCount(std::size_t n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] { return m_handled.size() >= n; });
    }

    std::vector<int> Handled() {
        std::lock_guard lock(m_mutex);
        return m_handled;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_entered;
    std::vector<int> m_handled;
    bool m_open = false;
    int m_releasedUpTo = 0;
};

using IntQueueThread = QueueThread<RecordingHandler>;

class QueueThreadFixture : public ::testing::Test {
protected:
    // Pushes `probe` as soon as there is room: on a full queue, proof that a
    // discarding stop has dropped what was pending. The queue gives no other sign of the drop
    // while its worker is busy, so this retries for a bounded time.
    bool PushWhenRoom(int probe) {
        for (int i = 0; i < 2000; ++i) {
            if (m_queue->Push(probe)) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    RecordingHandler m_handler;
    // Destroyed before the handler.
    std::unique_ptr<IntQueueThread> m_queue = std::make_unique<IntQueueThread>(&m_handler);
};

// Every case runs in both modes.
class QueueThreadTest : public QueueThreadFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool Batch() const { return GetParam(); }
};

TEST_P(QueueThreadTest, PushIsRefusedBeforeTheFirstStart) {
    EXPECT_FALSE(m_queue->Push(1));
    ASSERT_TRUE(m_queue->Start(0, Batch()));
    m_handler.Open();
    EXPECT_TRUE(m_queue->Push(1));
    EXPECT_TRUE(m_handler.WaitHandledCount(1));
    m_queue->Stop(false);
}

TEST_P(QueueThreadTest, CapacityCountsAMessageUntilHandleReturns) {
    ASSERT_TRUE(m_queue->Start(2, Batch()));
    EXPECT_TRUE(m_queue->Push(1));
    ASSERT_TRUE(m_handler.WaitEntered(1));  // taken out of the queue, not finished
    EXPECT_TRUE(m_queue->Push(2));
    EXPECT_FALSE(m_queue->Push(3));  // 1 still counts while inside Handle
    m_handler.Release(1);
    // The worker takes 2 only after Handle(1) has returned and 1 was uncounted.
    ASSERT_TRUE(m_handler.WaitEntered(2));
    EXPECT_TRUE(m_queue->Push(3));
    EXPECT_FALSE(m_queue->Push(4));  // 2, inside Handle, and 3 fill it again
    m_handler.Open();
    m_queue->Stop(false);
    EXPECT_EQ(m_handler.Handled(), (std::vector<int>{1, 2, 3}));
}

TEST_P(QueueThreadTest, StopWithoutDiscardHandlesEverythingQueued) {
    ASSERT_TRUE(m_queue->Start(0, Batch()));
    m_queue->Push(1);
    ASSERT_TRUE(m_handler.WaitEntered(1));
    for (int i = 2; i <= 5; ++i) m_queue->Push(i);
    m_handler.Open();
    m_queue->Stop(false);
    EXPECT_EQ(m_handler.Handled(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_P(QueueThreadTest, StopWithDiscardDropsWhatIsStillQueued) {
    ASSERT_TRUE(m_queue->Start(2, Batch()));
    m_queue->Push(1);
    ASSERT_TRUE(m_handler.WaitEntered(1));  // the worker holds 1 (alone or as its batch)
    m_queue->Push(2);
    std::thread stopper([&] { m_queue->Stop(true); });
    // Stop drops 2 at once; the message being handled still completes.
    EXPECT_TRUE(PushWhenRoom(3));
    m_handler.Open();
    stopper.join();
    // 3 came after the stop: the batch worker's last pass takes it, the
    // one-at-a-time worker leaves it for the next start.
    EXPECT_EQ(m_handler.Handled(), (Batch() ? std::vector<int>{1, 3} : std::vector<int>{1}));
    ASSERT_TRUE(m_queue->Start(0, Batch()));
    m_queue->Stop(false);
    EXPECT_EQ(m_handler.Handled(), (std::vector<int>{1, 3}));
}

TEST_F(QueueThreadFixture, BatchTakenBeforeADiscardingStopIsFinished) {
    ASSERT_TRUE(m_queue->Start(3, true));
    m_queue->Push(1);
    ASSERT_TRUE(m_handler.WaitEntered(1));
    m_queue->Push(2);
    m_queue->Push(3);
    m_handler.Release(1);  // the next batch is 2 and 3
    ASSERT_TRUE(m_handler.WaitEntered(2));
    ASSERT_TRUE(m_queue->Push(4));
    std::thread stopper([&] { m_queue->Stop(true); });
    EXPECT_TRUE(PushWhenRoom(5));  // 4 was dropped; 5 arrives after the stop
    m_handler.Open();
    stopper.join();
    EXPECT_EQ(m_handler.Handled(), (std::vector<int>{1, 2, 3, 5}));
}

TEST_P(QueueThreadTest, RestartAfterStopAndStopTwice) {
    m_handler.Open();
    ASSERT_TRUE(m_queue->Start(0, Batch()));
    m_queue->Stop(false);
    m_queue->Stop(true);            // returns at once
    EXPECT_TRUE(m_queue->Push(7));  // kept for the next worker
    ASSERT_TRUE(m_queue->Start(0, Batch()));
    EXPECT_FALSE(m_queue->Start(0, Batch()));  // one worker at a time
    EXPECT_TRUE(m_handler.WaitHandledCount(1));
    m_queue->Push(8);
    m_queue->Stop(false);
    EXPECT_EQ(m_handler.Handled(), (std::vector<int>{7, 8}));
}

TEST_P(QueueThreadTest, AHandlerExceptionIsLoggedAndTheQueueGoesOn) {
    std::string logged;
    std::mutex logMutex;
    const vexa::platform::DebugSink previous =
        vexa::platform::SetDebugSink([&](std::string_view text) {
            std::lock_guard lock(logMutex);
            logged.append(text);
        });
    m_handler.Open();
    ASSERT_TRUE(m_queue->Start(0, Batch()));
    m_queue->Push(-1);
    m_queue->Push(2);
    m_queue->Stop(false);
    vexa::platform::SetDebugSink(previous);
    EXPECT_EQ(m_handler.Handled(), (std::vector<int>{2}));
    EXPECT_NE(logged.find("bad message"), std::string::npos);
}

TEST_P(QueueThreadTest, DestroyingARunningQueueDropsPendingMessages) {
    ASSERT_TRUE(m_queue->Start(2, Batch()));
    m_queue->Push(1);
    ASSERT_TRUE(m_handler.WaitEntered(1));
    m_queue->Push(2);
    IntQueueThread* queue = m_queue.get();
    std::thread destroyer([&] { m_queue.reset(); });
    // The destructor's discarding stop drops 2 before it waits for the worker; room for a
    // Push is the only sign of that, so this retries for a bounded time.
    bool dropped = false;
    for (int i = 0; i < 2000 && !dropped; ++i) {
        dropped = queue->Push(3);
        if (!dropped) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(dropped);
    m_handler.Open();
    destroyer.join();
    EXPECT_EQ(m_handler.Handled(), (Batch() ? std::vector<int>{1, 3} : std::vector<int>{1}));
}

TEST(QueueThreadCapacityTest, ZeroMeansTheDefault) {
    EXPECT_EQ(IntQueueThread::kDefaultCapacity, 16777216);
}

INSTANTIATE_TEST_SUITE_P(Modes, QueueThreadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& mode) {
                             return mode.param ? "Batch" : "OneAtATime";
                         });

}  // namespace
}  // namespace qmx::tbx

namespace qmx::tbx {
namespace {

using namespace std::chrono_literals;

// The API library's queues carry shared records; a handler may push onto its own queue.
struct Record {
    int value;
};
using RecordPtr = std::shared_ptr<Record>;

class SelfPushingHandler final : public QueueThreadHandler<RecordPtr> {
public:
    void Handle(RecordPtr* message) override {
        std::unique_lock lock(m_mutex);
        m_handled.push_back((*message)->value);
        if ((*message)->value == 2 && m_queue != nullptr) {
            // Pushed while handling: handled after this Handle returns.
            m_pushedFromHandler = m_queue->Push(std::make_shared<Record>(Record{99}));
        }
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool WaitHandledCount(std::size_t n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] { return m_handled.size() >= n; });
    }
    std::vector<int> Handled() {
        std::lock_guard lock(m_mutex);
        return m_handled;
    }

    QueueThread<SelfPushingHandler>* m_queue = nullptr;
    bool m_pushedFromHandler = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_handled;
    bool m_open = false;
};

TEST(SharedRecordQueueThreadTest, CapacityThreeRefusesTheFourthWhileThreeAreQueuedOrInHand) {
    SelfPushingHandler handler;
    auto queue = std::make_shared<QueueThread<SelfPushingHandler>>(&handler);
    ASSERT_TRUE(queue->Start(3, false));
    const RecordPtr first = std::make_shared<Record>(Record{10});
    EXPECT_TRUE(queue->Push(first));
    ASSERT_TRUE(handler.WaitHandledCount(1));  // in hand
    EXPECT_TRUE(queue->Push(std::make_shared<Record>(Record{11})));
    EXPECT_TRUE(queue->Push(std::make_shared<Record>(Record{12})));
    EXPECT_FALSE(queue->Push(std::make_shared<Record>(Record{13})));
    handler.Open();
    queue->Stop(false);
    EXPECT_EQ(handler.Handled(), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(first.use_count(), 1);  // the queue kept no copy
    // After a stop a push is accepted and stays unhandled until the queue thread goes.
    const RecordPtr late = std::make_shared<Record>(Record{14});
    EXPECT_TRUE(queue->Push(late));
    EXPECT_EQ(late.use_count(), 2);
    queue.reset();
    EXPECT_EQ(late.use_count(), 1);
    EXPECT_EQ(handler.Handled(), (std::vector<int>{10, 11, 12}));
}

TEST(SharedRecordQueueThreadTest, AHandlerPushingOntoItsOwnQueueSeesItHandledAfterwards) {
    SelfPushingHandler handler;
    handler.Open();
    QueueThread<SelfPushingHandler> queue(&handler);
    handler.m_queue = &queue;
    ASSERT_TRUE(queue.Start(0, false));
    queue.Push(std::make_shared<Record>(Record{1}));
    queue.Push(std::make_shared<Record>(Record{2}));
    ASSERT_TRUE(handler.WaitHandledCount(3));
    queue.Stop(true);
    EXPECT_TRUE(handler.m_pushedFromHandler);
    EXPECT_EQ(handler.Handled(), (std::vector<int>{1, 2, 99}));
}

}  // namespace
}  // namespace qmx::tbx
