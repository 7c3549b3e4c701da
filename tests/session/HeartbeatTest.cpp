#include "client/session/HeartbeatThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/session/PServerSideWorkThread.h"
#include "client/session/ResponseStore.h"
#include "platform/Clock.h"
#include "tests/protocol/ShippedProtocol.h"
#include "tests/session/SessionTestSupport.h"
#include "tools/gatewaysim/GatewaySim.h"

namespace {

using namespace vexa::client;
using namespace std::chrono_literals;

// The heartbeat against a gateway that never answers it, on a clock that stands still between
// the test's steps: each step is one period, and the simulator stamps each beat with the same
// clock.
class HeartbeatTest : public testing::Test {
protected:
    static constexpr std::uint64_t kPeriod = HeartbeatThread::kDefaultPeriodMs;

    void SetUp() override {
        ASSERT_TRUE(store.LoadProtocolFrom(ZqL::KVX::testing_support::ShippedProtocolPath()));
        vexa::gatewaysim::GatewaySimOptions options;
        options.protocolPath = ZqL::KVX::testing_support::ShippedProtocolPath();
        std::string error;
        ASSERT_TRUE(options.script.AddLine("100 noanswer |", &error)) << error;
        options.record = [this](const std::string& line) {
            const nlohmann::json record = nlohmann::json::parse(line);
            std::lock_guard<std::mutex> lock(m_lock);
            if (record["tag"] == 100) beatsAt.push_back(record["ms"].get<std::uint64_t>());
            m_changed.notify_all();
        };
        ASSERT_TRUE(sim.Start(std::move(options), &error)) << error;
        const std::string address = "127.0.0.1:" + std::to_string(sim.Port());
        ASSERT_TRUE(work.Open(false, address.c_str()));
        ASSERT_TRUE(session.WaitFor("notice:1"));
    }

    bool WaitForBeats(std::size_t n) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 5s, [&] { return beatsAt.size() >= n; });
    }
    std::vector<std::uint64_t> Beats() {
        std::lock_guard<std::mutex> lock(m_lock);
        return beatsAt;
    }

    // Declared first: it is the clock of everything below until they are gone.
    session_test::StandingClock clock;
    ResponseStore store;
    session_test::RecordingSession session;
    vexa::gatewaysim::GatewaySim sim;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::uint64_t> beatsAt;  // the clock's milliseconds since the simulator started
    PServerSideWorkThread work{store, session};
    HeartbeatThread heartbeat{work, store};
};

TEST_F(HeartbeatTest, ThreeBeatsThenASkippedRound) {
    heartbeat.SetDeadRounds(0);
    heartbeat.Start();
    // The link's first round finds the open link's own traffic mark and sends nothing; then
    // three beats and a pause, again and again.
    const std::size_t beatsAfterRound[] = {0, 1, 2, 3, 3, 4, 5, 6, 6, 7};
    std::size_t before = 0;
    for (std::size_t beats : beatsAfterRound) {
        clock.Advance(kPeriod);
        // A round without a beat shows only in the next beat's time.
        if (beats > before) {
            ASSERT_TRUE(WaitForBeats(beats));
        }
        before = beats;
    }
    const std::vector<std::uint64_t> expected = {2 * kPeriod, 3 * kPeriod, 4 * kPeriod, 6 * kPeriod,
                                                 7 * kPeriod, 8 * kPeriod, 10 * kPeriod};
    heartbeat.Stop();
    EXPECT_EQ(Beats(), expected);
    EXPECT_EQ(session.Count("notice:0"), 0u);
}

TEST_F(HeartbeatTest, ASilentLinkIsClosedAfterItsRounds) {
    heartbeat.SetDeadRounds(3);
    heartbeat.Start();
    clock.Advance(kPeriod);  // the open link's own mark
    clock.Advance(kPeriod);
    ASSERT_TRUE(WaitForBeats(1));
    clock.Advance(kPeriod);
    ASSERT_TRUE(WaitForBeats(2));
    EXPECT_EQ(session.Count("notice:0"), 0u);
    clock.Advance(kPeriod);
    ASSERT_TRUE(session.WaitFor("log:client::no data from the server, link closed"));
    ASSERT_TRUE(session.WaitFor("notice:0"));
    EXPECT_EQ(Beats().size(), 2u);
}

// Nothing moves while the clock stands: a stop ends the wait at once, however long the period.
TEST_F(HeartbeatTest, StopEndsTheWaitOfAStandingClock) {
    heartbeat.Start();
    EXPECT_TRUE(heartbeat.IsRunning());
    heartbeat.Stop();
    EXPECT_FALSE(heartbeat.IsRunning());
    EXPECT_TRUE(Beats().empty());
}

}  // namespace
