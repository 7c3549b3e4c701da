/*
 * Each test drives one work thread through open, send and close against a gateway simulator that
 * the fixture starts in the same process. Effects are read at three places: markers and answers in
 * the response store, notices and log lines in the recording session, and request records from the
 * simulator. Those arrive with a delay, so a test waits for the event before it checks the state
 * that follows from it.
 */
#include "client/session/PServerSideWorkThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/session/PServerSideEndpoint.h"
#include "client/session/ResponseStore.h"
#include "tests/protocol/ShippedProtocol.h"
#include "tests/session/SessionTestSupport.h"
#include "tools/gatewaysim/GatewaySim.h"

namespace {

using namespace vexa::client;

using namespace std::chrono_literals;

// A port nothing listens on.
int ClosedPort() {
    // The probe is started only to be given a port. Its number is read into the return value
    // before the probe is destroyed at the end of the function.
    vexa::gatewaysim::GatewaySim probe;
    vexa::gatewaysim::GatewaySimOptions options;
    options.protocolPath = ZqL::KVX::testing_support::ShippedProtocolPath();
    EXPECT_TRUE(probe.Start(options, nullptr));
    return probe.Port();
}

class WorkThreadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store.LoadProtocolFrom(ZqL::KVX::testing_support::ShippedProtocolPath()));
        store.SetWaitRounds(5000);
        vexa::gatewaysim::GatewaySimOptions options;
        options.protocolPath = ZqL::KVX::testing_support::ShippedProtocolPath();
        std::string error;
        // This scripted text is what GetServerTime has to deliver in OpenSendAnswerAndClose.
        ASSERT_TRUE(options.script.AddLine("247 | 10:00:00", &error)) << error;
        options.record = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(recordLock);
            records.push_back(nlohmann::json::parse(line));
            recorded.notify_all();
        };
        ASSERT_TRUE(sim.Start(std::move(options), &error)) << error;
        address = "127.0.0.1:" + std::to_string(sim.Port());
    }

    // The simulator records a request after it has answered it.
    bool WaitForRecords(std::size_t n) {
        // The predicate is tested before sleeping, so a record that came earlier counts; false
        // means fewer than n after five seconds.
        std::unique_lock<std::mutex> lock(recordLock);
        return recorded.wait_for(lock, 5s, [&] { return records.size() >= n; });
    }

    ResponseStore store;
    session_test::RecordingSession session;
    vexa::gatewaysim::GatewaySim sim;
    std::string address;
    std::mutex recordLock;
    std::condition_variable recorded;
    std::vector<nlohmann::json> records;
    // Last, so that it closes before the session and the store it uses go.
    PServerSideWorkThread work{store, session};
};

TEST_F(WorkThreadTest, SendWithoutAnOpenLinkIsDropped) {
    work.GetServerTime();
    EXPECT_EQ(session.Count("log:send msg err"), 1u);
    EXPECT_EQ(work.GetEndpoint(), nullptr);

    // A close with nothing open does nothing, not even its lines on standard output.
    testing::internal::CaptureStdout();
    work.Close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(WorkThreadTest, OpenSendAnswerAndClose) {
    ASSERT_TRUE(work.Open(false, address.c_str()));
    // The marker and the notice are separate signals, so both are awaited before the enabled state
    // is read.
    EXPECT_EQ(store.WaitForMarker("OnOpen", true), "1");
    ASSERT_TRUE(session.WaitFor("notice:1"));
    EXPECT_TRUE(store.IsEnabled());

    {
        // The call is set up before the request goes out, and its Wait then returns the scripted
        // text.
        ResponseStore::Call call(store, "GetServerTime");
        work.GetServerTime();
        EXPECT_EQ(call.Wait(), "10:00:00");
    }
    EXPECT_TRUE(WaitForRecords(1));

    std::shared_ptr<PServerSideEndpoint> held = work.GetEndpoint();
    work.Close();
    // The host hears of the close once; the store no longer blocks; a holder keeps its endpoint.
    EXPECT_EQ(session.Count("notice:0"), 1u);
    EXPECT_FALSE(store.IsEnabled());
    EXPECT_EQ(work.GetEndpoint(), nullptr);
    EXPECT_FALSE(held->IsOpen());
    std::string onOpen;
    EXPECT_TRUE(store.Find("OnOpen", &onOpen));
    EXPECT_EQ(onOpen, "0");
    EXPECT_EQ(work.GetAddress(), address);

    // After a close a send is dropped just as before any open. The count is 1 because nothing
    // earlier in this test logged that line.
    work.GetServerTime();
    EXPECT_EQ(session.Count("log:send msg err"), 1u);
}

TEST_F(WorkThreadTest, FailedConnectionAttemptGivesNoNotice) {
    const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
    // Open returns true although the connection will fail; the outcome comes later, through the
    // marker and the log line.
    ASSERT_TRUE(work.Open(false, closed.c_str()));
    EXPECT_EQ(store.WaitForMarker("OnOpen", true), "0");
    ASSERT_TRUE(session.WaitFor("log:client::connected failed"));
    work.Close();
    EXPECT_EQ(session.Count("notice:0") + session.Count("notice:1"), 0u);
}

TEST_F(WorkThreadTest, SecondOpenReplacesTheLinkAndKeepsTheAddressOnRequest) {
    ASSERT_TRUE(work.Open(false, address.c_str()));
    ASSERT_TRUE(session.WaitFor("notice:1"));
    std::shared_ptr<PServerSideEndpoint> first = work.GetEndpoint();

    ASSERT_TRUE(work.Open(true, "ignored:1"));
    // The event log keeps the first link's notice, so the second link is up only at a count of
    // two.
    ASSERT_TRUE(session.WaitFor("notice:1", 2));
    EXPECT_EQ(session.Count("notice:0"), 1u);
    EXPECT_NE(work.GetEndpoint(), first);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_TRUE(work.GetEndpoint()->IsOpen());
    EXPECT_EQ(work.GetAddress(), address);
    work.Close();
}

}  // namespace
