#include "client/session/ResponseStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "client/protocol/KVXFieldType.h"
#include "tests/protocol/ShippedProtocol.h"

namespace {

using namespace vexa::client;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ResponseStoreTest : public testing::Test {
protected:
    // Runs `wait` on another thread, `meanwhile` after 30 ms, and gives the result with the
    // time the wait took.
    template <typename Wait, typename Meanwhile>
    std::pair<std::string, Clock::duration> Timed(Wait wait, Meanwhile meanwhile) {
        const auto start = Clock::now();
        auto result = std::async(std::launch::async, wait);
        std::this_thread::sleep_for(30ms);
        meanwhile();
        std::string text = result.get();
        return {text, Clock::now() - start};
    }

    ResponseStore store;
};

TEST_F(ResponseStoreTest, MarkerWaitEndsByItsRules) {
    store.SetWaitRounds(400);
    const struct {
        const char* what;
        bool enabled;
        bool present;
        int action;  // 0 nothing, 1 put, 2 disable
        const char* result;
        bool quick;  // well before the limit
    } cases[] = {
        {"disabled: first look only", false, false, 0, "", true},
        {"disabled but present", false, true, 0, "old", true},
        {"present", true, true, 0, "old", true},
        {"put during the wait", true, false, 1, "new", true},
        {"disabled during the wait", true, false, 2, "", true},
        {"nothing comes", true, false, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.Erase("A");
        if (c.present) store.Put("A", "old");
        store.SetEnabled(c.enabled);
        auto [text, took] = Timed([&] { return store.WaitForMarker("A"); },
                                  [&] {
                                      if (c.action == 1) store.Put("A", "new");
                                      if (c.action == 2) store.SetEnabled(false);
                                  });
        EXPECT_EQ(text, c.result);
        if (c.quick) {
            EXPECT_LT(took, 300ms);
        } else {
            EXPECT_GE(took, 400ms);
        }
        std::string kept;
        EXPECT_EQ(store.Find("A", &kept), c.present || c.action == 1);
    }
}

TEST_F(ResponseStoreTest, MarkerWaitGoesOnWhileDisabledOnRequest) {
    store.SetWaitRounds(2000);
    store.SetEnabled(false);
    auto [text, took] = Timed([&] { return store.WaitForMarker("OnOpen", true); },
                              [&] { store.Put("OnOpen", "1"); });
    EXPECT_EQ(text, "1");
    EXPECT_LT(took, 1s);
}

TEST_F(ResponseStoreTest, EraseRemovesOnlyItsName) {
    store.Put("A", "a");
    store.Put("B", "b");
    store.Erase("A");
    store.Erase("missing");
    EXPECT_FALSE(store.Find("A", nullptr));
    std::string b;
    EXPECT_TRUE(store.Find("B", &b));
    EXPECT_EQ(b, "b");
}

// Every answer reaches exactly one call: the one of its name that waits.
TEST_F(ResponseStoreTest, AnAnswerIsTakenByTheWaitingCallOnly) {
    store.SetEnabled(true);
    store.SetWaitRounds(5000);
    // Nobody waits: dropped, and a later call does not see it.
    store.Deliver("A", "unsolicited");
    {
        ResponseStore::Call call(store, "A");
        ASSERT_TRUE(call.HasTurn());
        store.Deliver("B", "for another name");
        store.Deliver("A", "mine");
        store.Deliver("A", "a second answer");  // nobody waits any more: dropped
        EXPECT_EQ(call.Wait(), "mine");
    }
    store.SetWaitRounds(100);
    ResponseStore::Call next(store, "A");
    EXPECT_EQ(next.Wait(), "");
}

TEST_F(ResponseStoreTest, CallsOfOneNameTakeTurns) {
    store.SetEnabled(true);
    store.SetWaitRounds(5000);
    auto first = std::make_unique<ResponseStore::Call>(store, "A");
    std::promise<bool> secondTurn;
    std::future<bool> secondHasTurn = secondTurn.get_future();
    auto second = std::async(std::launch::async, [&] {
        ResponseStore::Call call(store, "A");
        secondTurn.set_value(call.HasTurn());
        return call.Wait();
    });
    // The second call cannot take the turn (nor an answer) while the first holds it; the bound
    // only shows that it does not happen.
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
    store.Deliver("A", "first");
    EXPECT_EQ(first->Wait(), "first");
    first.reset();
    // The answer is given only once the second call waits.
    ASSERT_EQ(secondHasTurn.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(secondHasTurn.get());
    store.Deliver("A", "second");
    EXPECT_EQ(second.get(), "second");
    // Other names never wait for each other.
    ResponseStore::Call a(store, "A");
    ResponseStore::Call b(store, "B");
    EXPECT_TRUE(a.HasTurn());
    EXPECT_TRUE(b.HasTurn());
}

TEST_F(ResponseStoreTest, ALateAnswerIsNotGivenToTheNextCall) {
    store.SetEnabled(true);
    store.SetWaitRounds(100);
    store.SetGraceMs(3000);
    {
        ResponseStore::Call call(store, "A");
        EXPECT_EQ(call.Wait(), "");  // gave up
    }
    // The next call holds its request back until the late answer has come, which is dropped.
    const auto start = Clock::now();
    auto late = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        store.Deliver("A", "late");
    });
    ResponseStore::Call next(store, "A");
    EXPECT_LT(Clock::now() - start, 2s);  // released by the late answer, not by the grace limit
    late.get();
    store.Deliver("A", "own");
    EXPECT_EQ(next.Wait(), "own");
}

TEST_F(ResponseStoreTest, AnAnswerTheGatewaySkippedHoldsTheNameBackForTheGracePeriodOnly) {
    store.SetEnabled(true);
    store.SetWaitRounds(100);
    store.SetGraceMs(200);
    for (int round = 0; round < 3; ++round) {
        {
            ResponseStore::Call call(store, "A");
            EXPECT_EQ(call.Wait(), "");  // the gateway never answers this one
        }
        const auto start = Clock::now();
        ResponseStore::Call next(store, "A");
        EXPECT_GE(Clock::now() - start, 150ms);
        // Later answers are not counted against the skipped one: the next call gets its own.
        store.Deliver("A", "own");
        EXPECT_EQ(next.Wait(), "own");
    }
}

TEST_F(ResponseStoreTest, ADisabledStoreEndsTheWaitAtOnce) {
    store.SetEnabled(true);
    store.SetWaitRounds(5000);
    store.SetGraceMs(5000);
    auto [text, took] = Timed(
        [&] {
            ResponseStore::Call call(store, "A");
            return call.Wait();
        },
        [&] { store.SetEnabled(false); });
    EXPECT_EQ(text, "");
    EXPECT_LT(took, 2s);
    // A closed link owes no answer: the next call is not held back.
    store.SetEnabled(true);
    const auto start = Clock::now();
    ResponseStore::Call next(store, "A");
    EXPECT_LT(Clock::now() - start, 2s);
}

TEST_F(ResponseStoreTest, FirstGoodDescriptionBecomesTheModelForGood) {
    const std::string good = ZqL::KVX::testing_support::ShippedProtocolPath();
    const std::string missing = good + ".missing";
    const ZqL::KVX::KVXFieldTypeID login(17, 0, 1);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(store.LoadProtocolFrom(missing));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "load protocol faild\n");
    EXPECT_EQ(store.GetFieldTypeManager()->FindType(login, false), nullptr);

    ASSERT_TRUE(store.LoadProtocolFrom(good));
    const auto model = store.GetFieldTypeManager();
    EXPECT_NE(model->FindType(login, false), nullptr);

    // A second load checks the file again but leaves the model the builders read alone.
    EXPECT_TRUE(store.LoadProtocolFrom(good));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(store.LoadProtocolFrom(missing));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(store.GetFieldTypeManager().Get(), model.Get());
}

}  // namespace
