/*
 * Checks how the IO manager opens, creates sockets and closes, mostly against real loopback
 * connections. A WorkThread plays the dispatcher that handles the manager's events, while the test
 * thread is the owner that calls Open and Close. Close comes back after the closing events are
 * handled and the device list is empty, so state, thread count and endpoint logs can be read right
 * after it. Where no dispatcher runs, the closing thread or the manager's IO thread handles the
 * events instead.
 */
#include "client/io/ZqIOManager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/foundation/DebugCapture.h"
#include "tests/io/IOTestSupport.h"

namespace ZqL::IO {
namespace {

using test::LoopbackPeer;
using test::RecordingEndpoint;
using test::WorkThread;

class ZqIOManagerTest : public testing::Test {
protected:
    ZqIOManagerTest() { work.manager = manager; }

    // Attaches a new endpoint to a raw client socket on the dispatcher thread.
    ZqSharedPtrT<ZqIODevice> Connect(RecordingEndpoint& endpoint, const std::string& address) {
        ZqSharedPtrT<ZqIODevice> socket;
        // Run must not return before the lambda is done, because socket is captured by reference
        // and read right after.
        EXPECT_TRUE(work.Run([&] {
            socket = manager->CreateRawClientSocket(address, false);
            if (socket) endpoint.Attach(socket);
        }));
        return socket;
    }

    WorkThread work;
    ZqSharedPtrT<ZqIOManager> manager{new ZqIOManager()};
};

TEST_F(ZqIOManagerTest, CloseWithoutDevicesRunsTheWholeCascadeAndAllowsAReopen) {
    std::mutex lock;
    std::vector<std::string> steps;
    // Called on the dispatcher before and after an event, while the test thread reads steps; hence
    // the lock.
    work.observer = [&](ZqIOEventID id, bool before) {
        int state = manager->GetState();
        // The last step wakes the owner's Close, which moves the stopped manager on to closed,
        // maybe before this look; closed only ever follows stopped, so it counts as stopped.
        if (id == IOEventClosed && !before && state == ZqIOManager::kClosed) {
            state = ZqIOManager::kStopped;
        }
        std::lock_guard<std::mutex> guard(lock);
        steps.push_back(std::to_string(id) + (before ? " before " : " after ") +
                        std::to_string(state));
    };
    ASSERT_TRUE(work.Start());
    test_support::DebugCapture trace;

    ASSERT_TRUE(manager->Open(&work, 2, false, 0));
    EXPECT_EQ(manager->GetThreadCount(), 2u);
    EXPECT_EQ(manager->GetState(), ZqIOManager::kOpen);
    EXPECT_FALSE(manager->Open(&work, 2, false, 0));
    EXPECT_EQ(manager->GetThreadCount(), 2u);

    manager->Close();
    EXPECT_EQ(manager->GetState(), ZqIOManager::kClosed);
    EXPECT_EQ(manager->GetThreadCount(), 0u);
    // Close returns once the last step is handled; the observer's look after it comes next on
    // the dispatcher.
    ASSERT_TRUE(work.Run([] {}));
    {
        std::lock_guard<std::mutex> guard(lock);
        // Each entry is event id, side and manager state. The first event finds state 2 and leaves
        // 4, the second finds 4 and leaves 5, and neither may be skipped or run twice.
        EXPECT_EQ(steps,
                  (std::vector<std::string>{"6 before 2", "6 after 4", "7 before 4", "7 after 5"}));
    }
    // The owner's lines, then the dispatcher's in their order.
    std::vector<std::string> owner;
    // Two threads print, and how their lines interleave is not fixed, so each thread's lines are
    // checked by themselves.
    std::vector<std::string> dispatcher;
    for (const std::string& line : trace.Lines()) {
        (line == "ZqIOManager::Closing Signal\n" || line == "ZqIOManager::Close Cleanup\n"
             ? owner
             : dispatcher)
            .push_back(line);
    }
    EXPECT_EQ(owner, (std::vector<std::string>{"ZqIOManager::Closing Signal\n",
                                               "ZqIOManager::Close Cleanup\n"}));
    ASSERT_EQ(dispatcher.size(), 3u);
    EXPECT_EQ(dispatcher[0].rfind("ZqIOManager::Closing sockets 1 in 0, created ", 0), 0u)
        << dispatcher[0];
    EXPECT_EQ(dispatcher[1], "ZqIOManager::Closed Signal\n");
    EXPECT_EQ(dispatcher[2], "ZqIOManager::Closed\n");

    ASSERT_TRUE(manager->Open(&work, 1, false, 0));
    EXPECT_EQ(manager->GetThreadCount(), 1u);
    manager->Close();
    EXPECT_EQ(manager->GetState(), ZqIOManager::kClosed);
    manager->Close();  // closed already: nothing
    // The observer holds lock and steps by reference, so the dispatcher must be through with its
    // last call before they go out of scope.
    ASSERT_TRUE(work.Run([] {}));
}

TEST_F(ZqIOManagerTest, FactoriesRefuseOnceClosingHasBegun) {
    ASSERT_TRUE(work.Start());
    EXPECT_FALSE(manager->CreateRawClientSocket("127.0.0.1:1", false));  // never opened
    ASSERT_TRUE(manager->Open(&work, 1, false, 0));
    // Begins the close without completing it. The factories must refuse from here on, or a new
    // device could join a manager that is shutting down. Close then finishes the job.
    manager->CloseSignal();
    EXPECT_FALSE(manager->CreateRawClientSocket("127.0.0.1:1", false));
    EXPECT_FALSE(manager->CreateProtoBufClientSocket("127.0.0.1:1", false));
    EXPECT_FALSE(manager->CreateAsyncFile("/dev/null"));
    EXPECT_FALSE(manager->CreateListener("127.0.0.1:1"));
    manager->Close();
    EXPECT_EQ(manager->GetState(), ZqIOManager::kClosed);
}

TEST_F(ZqIOManagerTest, TlsSocketsNeedATlsContext) {
    ASSERT_TRUE(work.Start());
    ASSERT_TRUE(manager->Open(&work, 1, false, 0));
    EXPECT_FALSE(manager->GetClientTls());
    EXPECT_FALSE(manager->CreateRawClientSocket("127.0.0.1:1", true));
    // A refused socket must not stay in the list, since Close waits for the devices in it.
    EXPECT_EQ(manager->GetDevices().Size(), 0u);
    manager->Close();
}

TEST_F(ZqIOManagerTest, CloseWaitsForEveryLiveSocket) {
    ASSERT_TRUE(work.Start());
    ASSERT_TRUE(manager->Open(&work, 2, false, 0));
    LoopbackPeer peer;
    RecordingEndpoint first;
    RecordingEndpoint second;
    ASSERT_TRUE(Connect(first, peer.Address()));
    ASSERT_TRUE(Connect(second, peer.Address()));
    // The factory lists a socket before any endpoint is attached, so Close has to deal with this
    // one too: three devices, but two logs to check.
    ZqSharedPtrT<ZqIODevice> unattached = manager->CreateRawClientSocket(peer.Address(), false);
    ASSERT_TRUE(unattached);
    // Waiting for both connects keeps their completions from mixing with the close, so close:0 can
    // be expected as the last event.
    ASSERT_TRUE(first.log.WaitFor("open:0:1"));
    ASSERT_TRUE(second.log.WaitFor("open:0:1"));
    EXPECT_EQ(manager->GetDevices().Size(), 3u);

    manager->Close();
    EXPECT_EQ(manager->GetState(), ZqIOManager::kClosed);
    EXPECT_EQ(manager->GetDevices().Size(), 0u);
    for (RecordingEndpoint* e : {&first, &second}) {
        EXPECT_EQ(e->log.Count("close:0"), 1u);
        EXPECT_EQ(e->log.Events().back(), "close:0");
    }
}

TEST_F(ZqIOManagerTest, CloseCompletesWhenTheDispatcherIsNotRunning) {
    // The work thread never starts: every event is refused and the owner's
    // Close handles them itself.
    ASSERT_TRUE(manager->Open(&work, 2, false, 0));
    LoopbackPeer peer;
    RecordingEndpoint endpoint;
    ZqSharedPtrT<ZqIODevice> socket = manager->CreateRawClientSocket(peer.Address(), false);
    ASSERT_TRUE(socket);
    ASSERT_FALSE(endpoint.Attach(socket));
    ASSERT_GE(peer.Accept(), 0);

    manager->Close();
    EXPECT_EQ(manager->GetState(), ZqIOManager::kClosed);
    EXPECT_EQ(manager->GetDevices().Size(), 0u);
    // The connect's own completion may come before or after the close.
    std::size_t closes = 0;
    // Adds 1 for an event that begins with "close:", whatever code follows it.
    for (const std::string& e : endpoint.log.Events()) closes += e.rfind("close:", 0) == 0;
    EXPECT_EQ(closes, 1u);
}

TEST_F(ZqIOManagerTest, WithoutAHandlerTheManagerHandlesEventsOnItsIoThread) {
    ASSERT_TRUE(manager->Open(nullptr, 1, false, 0));
    // Given no handler, the manager takes that role itself, so open and close reach the endpoint
    // without a WorkThread.
    EXPECT_EQ(manager->GetHandler(), manager.Get());
    LoopbackPeer peer;
    RecordingEndpoint endpoint;
    ZqSharedPtrT<ZqIODevice> socket = manager->CreateRawClientSocket(peer.Address(), false);
    ASSERT_TRUE(socket);
    ASSERT_FALSE(endpoint.Attach(socket));
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    manager->Close();
    EXPECT_EQ(manager->GetState(), ZqIOManager::kClosed);
    EXPECT_EQ(endpoint.log.Count("close:0"), 1u);
}

}  // namespace
}  // namespace ZqL::IO
