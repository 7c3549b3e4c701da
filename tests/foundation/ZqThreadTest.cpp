#include "client/foundation/ZqThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "tests/foundation/ChildProcess.h"

namespace ZqL {
namespace {

using child_process::kChildFailed;
using child_process::kChildPassed;
using child_process::kChildSkipped;

class Recording final : public ZqThreadHandler {
public:
    void Run() override {
        threadId = static_cast<std::uint32_t>(gettid());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ran = true;
    }

    int delayMs = 0;
    std::atomic<bool> ran{false};
    std::atomic<std::uint32_t> threadId{0};
};

TEST(ZqThread, StartWithoutHandlerEndsAtOnceAndWaitReturns) {
    ZqThread thread(0);
    ASSERT_TRUE(thread.Start(nullptr));
    thread.Wait();
    EXPECT_FALSE(thread.IsStarted());
}

TEST(ZqThread, WaitWithoutStartReturnsAtOnce) {
    ZqThread thread(0);
    thread.Wait();
    EXPECT_FALSE(thread.IsStarted());
    EXPECT_EQ(thread.ThreadId(), 0u);
}

TEST(ZqThread, RunsTheHandlerOnItsOwnThread) {
    Recording handler;
    ZqThread thread(0);
    ASSERT_TRUE(thread.Start(&handler));
    thread.Wait();
    EXPECT_TRUE(handler.ran);
    EXPECT_NE(handler.threadId, static_cast<std::uint32_t>(gettid()));
    EXPECT_EQ(thread.ThreadId(), handler.threadId);
}

TEST(ZqThread, StartIsRefusedWhileAThreadIsHeldAndAllowedAfterWait) {
    Recording handler;
    ZqThread thread(0);
    ASSERT_TRUE(thread.Start(&handler));
    EXPECT_FALSE(thread.Start(&handler));
    thread.Wait();
    handler.ran = false;
    ASSERT_TRUE(thread.Start(&handler));
    thread.Wait();
    EXPECT_TRUE(handler.ran);
}

TEST(ZqThread, DestructorJoinsARunningThread) {
    Recording handler;
    // Keeps the thread running as the destructor starts, so only a join explains `ran`; nothing
    // marks the moment the destructor begins to wait.
    handler.delayMs = 20;
    {
        ZqThread thread(0);
        ASSERT_TRUE(thread.Start(&handler));
    }
    EXPECT_TRUE(handler.ran);
}

// A handler that waits for its own thread must not hang; the owner still
// joins the thread afterwards.
TEST(ZqThread, WaitOnItsOwnThreadReturns) {
    struct SelfWaiter final : ZqThreadHandler {
        void Run() override {
            thread->Wait();
            returned = true;
        }
        ZqThread* thread = nullptr;
        std::atomic<bool> returned{false};
    } handler;
    ZqThread thread(0);
    handler.thread = &thread;
    ASSERT_TRUE(thread.Start(&handler));
    thread.Wait();
    EXPECT_TRUE(handler.returned);
    EXPECT_FALSE(thread.IsStarted());
}

// A detached thread runs to its end and goes away without anyone joining it.
TEST(ZqThread, DetachedThreadRunsAndEndsOnItsOwn) {
    struct Reporting final : ZqThreadHandler {
        void Run() override { ran.set_value(static_cast<std::uint32_t>(gettid())); }
        std::promise<std::uint32_t> ran;
    } handler;
    std::future<std::uint32_t> ran = handler.ran.get_future();
    ZqThread thread(0);
    ASSERT_TRUE(thread.Start(&handler));
    thread.Detach();
    EXPECT_FALSE(thread.IsStarted());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ASSERT_EQ(ran.wait_until(deadline), std::future_status::ready);
    const std::string task = "/proc/self/task/" + std::to_string(ran.get());
    // The kernel gives no notice when an unjoined thread's entry goes: polled for a bounded time.
    while (access(task.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(access(task.c_str(), F_OK), 0);
}

TEST(ZqThread, FailedStartHoldsNoThread) {
    const int code = child_process::RunInChild([] {
        if (!child_process::ForbidNewThreads()) return kChildSkipped;
        ZqThread thread(0);
        if (thread.Start(nullptr)) return kChildFailed;
        thread.Wait();
        return thread.IsStarted() ? kChildFailed : kChildPassed;
    });
    if (code == kChildSkipped) GTEST_SKIP() << "cannot limit thread creation here";
    EXPECT_EQ(code, kChildPassed);
}

}  // namespace
}  // namespace ZqL
