// The window-message stand-in: handles, direct and queued sends, posts, one wait for many
// windows, and the shutdown that releases a blocked sender.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "StubWindows.h"
#include "gui/common/MessageRouter.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::PumpUntil;
using vexa_test::StubWindow;
using namespace std::chrono_literals;

constexpr unsigned kMessage = kWmUser + 7;

// The dead handle outlives its window's scope. Three more windows are made and destroyed in turn,
// and each must get a handle unlike every one before it, so a late message for a closed window
// cannot land in a newer one.
TEST(MessageRouter, HandlesAreNeverReusedAndADeadOneGivesZero) {
    MessageRouter router;
    std::vector<WindowHandle> seen;
    WindowHandle dead = kNoWindow;
    {
        StubWindow first(router);
        dead = first.handle();
        seen.push_back(dead);
    }
    for (int i = 0; i < 3; ++i) {
        StubWindow next(router);
        for (WindowHandle h : seen) EXPECT_NE(next.handle(), h);
        seen.push_back(next.handle());
    }
    // One live window stays open while the dead handle and kNoWindow are tried, so their zeros
    // come from the handle and not from a router without windows.
    StubWindow alive(router);
    EXPECT_FALSE(router.isWindow(dead));
    EXPECT_EQ(router.sendMessage(dead, kMessage, 1, 2), 0);
    EXPECT_FALSE(router.postMessage(dead, kMessage, 1, 2));
    EXPECT_EQ(router.sendMessage(kNoWindow, kMessage, 1, 2), 0);
    alive.answer = 42;
    EXPECT_EQ(router.sendMessage(alive.handle(), kMessage, 1, 2), 42);
}

TEST(MessageRouter, ASendOnTheGuiThreadIsADirectCallAndAPostWaitsForTheLoop) {
    MessageRouter router;
    StubWindow window(router);
    window.answer = 7;
    // Nothing pumps between this call and the checks, so the 7 can only come from a handler that
    // ran inside the call.
    EXPECT_EQ(router.sendMessage(window.handle(), kMessage, 3, 4), 7);
    ASSERT_EQ(window.Count(kMessage), 1u);
    EXPECT_EQ(window.Received()[0].wParam, 3u);
    EXPECT_EQ(window.Received()[0].lParam, 4);

    EXPECT_TRUE(router.postMessage(window.handle(), kMessage + 1, 5, 6));
    EXPECT_EQ(window.Count(kMessage + 1), 0u);
    EXPECT_EQ(router.processPending(), 1u);
    EXPECT_EQ(window.Count(kMessage + 1), 1u);
}

TEST(MessageRouter, ASendFromAnotherThreadBlocksUntilTheGuiThreadHandledIt) {
    MessageRouter router;
    StubWindow window(router);
    std::thread::id handledOn;
    // The handler notes the thread it runs on. The test reads that value after sender.get(), when
    // the message is over.
    window.onMessage = [&](unsigned, WParam, LParam) -> LResult {
        handledOn = std::this_thread::get_id();
        return 99;
    };
    std::atomic<bool> returned{false};
    // The async policy forces a second thread. A deferred task would run inside get() on this
    // thread and become a direct call.
    auto sender = std::async(std::launch::async, [&] {
        const LResult r = router.sendMessage(window.handle(), kMessage, 1, 0);
        returned = true;
        return r;
    });
    ASSERT_TRUE(router.waitForWork(10s));  // queued, not yet handled
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(window.Count(kMessage), 0u);
    // This has to come before sender.get(): the sender is blocked until this thread handles its
    // message, so getting first would wait forever.
    EXPECT_EQ(router.processPending(), 1u);
    EXPECT_EQ(sender.get(), 99);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST(MessageRouter, OneDeliveryReachesEveryLiveWindowWithOneWait) {
    MessageRouter router;
    StubWindow a(router), b(router), c(router);
    b.onMessage = [&](unsigned, WParam, LParam) -> LResult {
        c.Destroy();  // a window closed by an earlier receiver is skipped
        return 0;
    };
    auto sender = std::async(std::launch::async, [&] {
        router.sendToWindows({a.handle(), b.handle(), c.handle()}, kMessage, 5, 0);
    });
    // The condition names only a, and nothing pumps after it holds. sender.get() can therefore
    // return only if the same queued delivery also covered b and c.
    ASSERT_TRUE(PumpUntil(router, [&] { return a.Count(kMessage) == 1; }));
    sender.get();
    EXPECT_EQ(b.Count(kMessage), 1u);
    EXPECT_EQ(c.Count(kMessage), 0u);
}

TEST(MessageRouter, ShutdownReleasesABlockedSenderAndLaterSendsReturnAtOnce) {
    MessageRouter router;
    StubWindow window(router);
    auto sender = std::async(std::launch::async,
                             [&] { return router.sendMessage(window.handle(), kMessage, 1, 0); });
    // Waiting here makes sure the send is already queued when shutdown() runs; otherwise the test
    // could exercise a late send instead of a blocked one.
    ASSERT_TRUE(router.waitForWork(10s));
    router.shutdown();
    EXPECT_EQ(sender.get(), 0);
    EXPECT_EQ(router.processPending(), 0u);  // the cancelled send never runs
    EXPECT_EQ(window.Count(kMessage), 0u);
    // This thread never pumps for the late send, so get() returns only because the send itself
    // gives up at once.
    auto late = std::async(std::launch::async,
                           [&] { return router.sendMessage(window.handle(), kMessage, 2, 0); });
    EXPECT_EQ(late.get(), 0);
    EXPECT_EQ(router.sendMessage(window.handle(), kMessage, 3, 0), 0);
    // Either outcome is accepted: the post is refused, or it is taken and processPending() runs
    // nothing. A refusal short-circuits the second call.
    EXPECT_FALSE(router.postMessage(window.handle(), kMessage, 4, 0) && router.processPending());
    EXPECT_EQ(window.Count(kMessage), 0u);
}

TEST(MessageRouter, AHandlerMayRunANestedLoop) {
    MessageRouter router;
    StubWindow outer(router), inner(router);
    outer.onMessage = [&](unsigned message, WParam, LParam) -> LResult {
        if (message == kMessage) PumpUntil(router, [&] { return inner.Count(kMessage) == 1; });
        return 0;
    };
    auto first =
        std::async(std::launch::async, [&] { router.sendMessage(outer.handle(), kMessage, 0, 0); });
    // The first send must be in the queue before the second thread starts. It cannot finish early
    // either, because the handler of outer returns only after inner got its message, which the
    // second thread sends.
    ASSERT_TRUE(router.waitForWork(10s));
    std::thread second([&] {
        // Queued while the first is being handled: the nested loop runs it.
        ASSERT_TRUE(first.wait_for(0s) != std::future_status::ready);
        router.sendMessage(inner.handle(), kMessage, 0, 0);
    });
    ASSERT_TRUE(PumpUntil(router, [&] { return inner.Count(kMessage) == 1; }));
    second.join();
    first.get();
    EXPECT_EQ(outer.Count(kMessage), 1u);
}

}  // namespace
