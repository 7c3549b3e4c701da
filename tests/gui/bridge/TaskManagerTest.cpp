// The quote keep-alive table: each code under its own key, renewed at ticks 1, 3 and 5 and
// dropped at its sixth, released by its price.
#include "gui/common/TaskManager.h"

#include <gtest/gtest.h>

#include "FakeAgent.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace vexa_test;

// The agent records its calls as text, and the table works through a plain pointer to it. The
// agent is declared first, so it is destroyed after the table. Each test gets a fresh fixture and
// starts with its own table.
class KeepAlive : public ::testing::Test {
protected:
    qmx::ZqSharedPtrT<FakeAgent> agent = MakeApi<FakeAgent>();
    AppTaskManager tasks{agent.Get()};

    // Clears the record before ticking once, so the result holds the calls of that one tick. The
    // number only helps the reader.
    std::vector<std::wstring> CallsAt(int tick) {
        agent->ClearCalls();
        tasks.tick();
        (void)tick;
        return agent->Calls();
    }
};

TEST_F(KeepAlive, TwoCodesAreRenewedAtTheirTicks135AndDroppedAtTheSixthEachUnderItsOwnKey) {
    tasks.keepAlive(L"HSIZ4");
    const std::wstring subA = L"subscribeContract HSIZ4 QRC:HSIZ4 1";
    const std::wstring unsubA = L"unsubscribeContract HSIZ4 QRC:HSIZ4";
    const std::wstring subB = L"subscribeContract MHIZ4 QRC:MHIZ4 1";
    const std::wstring unsubB = L"unsubscribeContract MHIZ4 QRC:MHIZ4";
    // HSIZ4 from tick 1 on; MHIZ4 joins after tick 1, so its own ticks 1-6 are ticks 2-7.
    const std::vector<std::vector<std::wstring>> expected = {
        {subA}, {subB}, {subA}, {subB}, {subA}, {subB, unsubA}, {unsubB}, {}};
    // Index t is tick t + 1. MHIZ4 joins after the check at t = 0, so at t = 5 it is at its own
    // tick 5 and renews while HSIZ4 is at tick 6 and is dropped.
    for (std::size_t t = 0; t < expected.size(); ++t) {
        SCOPED_TRACE(t + 1);
        auto calls = CallsAt(static_cast<int>(t + 1));
        // Both sides are sorted because the order of two codes within a tick is not part of the
        // rule.
        std::sort(calls.begin(), calls.end());
        auto want = expected[t];
        std::sort(want.begin(), want.end());
        EXPECT_EQ(calls, want);
        if (t == 0) tasks.keepAlive(L"MHIZ4");
    }
    EXPECT_TRUE(tasks.isEmpty());
}

TEST_F(KeepAlive, APriceReleasesItsCodeOnceAndOnlyAnExactMatch) {
    tasks.keepAlive(L"HSIZ4");
    tasks.keepAlive(L"MHIZ4");
    agent->ClearCalls();
    tasks.release(L"hsiz4");
    tasks.release(L"XXX");
    EXPECT_TRUE(agent->Calls().empty());
    tasks.release(L"HSIZ4");
    tasks.release(L"MHIZ4");
    // The entry is already gone, so this second release must add no third call.
    tasks.release(L"HSIZ4");
    EXPECT_EQ(agent->Calls(), (std::vector<std::wstring>{L"unsubscribeContract HSIZ4 QRC:HSIZ4",
                                                         L"unsubscribeContract MHIZ4 QRC:MHIZ4"}));
    EXPECT_TRUE(tasks.isEmpty());
}

TEST_F(KeepAlive, AKeepAliveAtCountFiveStartsAgainAndClearUnsubscribesNothing) {
    tasks.keepAlive(L"HSIZ4");
    for (int i = 0; i < 5; ++i) tasks.tick();
    // One more tick would have dropped the code. Keeping it alive again restarts the count, so the
    // next tick subscribes as tick 1 and the one after is silent.
    tasks.keepAlive(L"HSIZ4");
    EXPECT_EQ(CallsAt(1), std::vector<std::wstring>{L"subscribeContract HSIZ4 QRC:HSIZ4 1"});
    EXPECT_TRUE(CallsAt(2).empty());
    EXPECT_FALSE(tasks.isEmpty());
    agent->ClearCalls();
    tasks.clear();
    EXPECT_TRUE(tasks.isEmpty());
    EXPECT_TRUE(agent->Calls().empty());
}

}  // namespace
