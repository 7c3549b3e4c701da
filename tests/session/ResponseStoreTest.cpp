#include "client/session/ResponseStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "client/protocol/KVXFieldType.h"
#include "tests/protocol/ShippedProtocol.h"
#include "tests/session/SessionTestSupport.h"

namespace {

using namespace vexa::client;

using namespace std::chrono_literals;
using std::future_status;

// Every wait of the store runs on a clock that stands still unless the test moves it: a wait that
// ends while the clock stands was ended by what it waits for, never by its limit.
class ResponseStoreTest : public testing::Test {
protected:
    // Runs `wait` on another thread and `meanwhile` once the wait has had 30 ms to begin (an
    // action before that only makes the wait end at its first look), then gives the result.
    // `stepMs` > 0 moves the clock on by that much, again and again, until the wait ends.
    template <typename Wait, typename Meanwhile>
    std::string WhileWaiting(Wait wait, Meanwhile meanwhile, std::uint64_t stepMs = 0) {
        std::future<std::string> result = std::async(std::launch::async, wait);
        std::this_thread::sleep_for(30ms);
        meanwhile();
        return Finish(result, stepMs);
    }
    template <typename T>
    T Finish(std::future<T>& result, std::uint64_t stepMs) {
        for (int i = 0; i < 5000 && result.wait_for(1ms) != future_status::ready; ++i) {
            if (stepMs > 0) clock.Advance(stepMs);
        }
        if (result.wait_for(0s) != future_status::ready) {
            ADD_FAILURE() << "the wait did not end while the clock stood";
            clock.Advance(1'000'000'000);  // lets the thread end
        }
        return result.get();
    }
    // A call of "A" that has given up waiting: the clock moved on past its limit, a millisecond
    // at a time, so that it stands at most a few milliseconds past the moment the call gave up.
    void GiveUpOnce() {
        std::future<std::string> gaveUp = std::async(std::launch::async, [&] {
            ResponseStore::Call call(store, "A");
            return call.Wait();
        });
        EXPECT_EQ(Finish(gaveUp, 1), "");
    }

    session_test::StandingClock clock;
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
        bool byTheLimit;  // ends only once the clock has passed the limit
    } cases[] = {
        {"disabled: first look only", false, false, 0, "", false},
        {"disabled but present", false, true, 0, "old", false},
        {"present", true, true, 0, "old", false},
        {"put during the wait", true, false, 1, "new", false},
        {"disabled during the wait", true, false, 2, "", false},
        {"nothing comes", true, false, 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.Erase("A");
        if (c.present) store.Put("A", "old");
        store.SetEnabled(c.enabled);
        const std::string text = WhileWaiting([&] { return store.WaitForMarker("A"); },
                                              [&] {
                                                  if (c.action == 1) store.Put("A", "new");
                                                  if (c.action == 2) store.SetEnabled(false);
                                              },
                                              c.byTheLimit ? 400 : 0);
        EXPECT_EQ(text, c.result);
        std::string kept;
        EXPECT_EQ(store.Find("A", &kept), c.present || c.action == 1);
    }
}

TEST_F(ResponseStoreTest, MarkerWaitGoesOnWhileDisabledOnRequest) {
    store.SetWaitRounds(2000);
    store.SetEnabled(false);
    EXPECT_EQ(WhileWaiting([&] { return store.WaitForMarker("OnOpen", true); },
                           [&] { store.Put("OnOpen", "1"); }),
              "1");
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
    GiveUpOnce();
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
    EXPECT_EQ(second.wait_for(100ms), future_status::timeout);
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
    GiveUpOnce();
    // The next call holds its request back until the late answer has come, which is dropped;
    // the clock stands, so the grace period cannot be what lets it go.
    auto late = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        store.Deliver("A", "late");
    });
    ResponseStore::Call next(store, "A");
    late.get();
    store.Deliver("A", "own");
    EXPECT_EQ(next.Wait(), "own");
}

TEST_F(ResponseStoreTest, AnAnswerTheGatewaySkippedHoldsTheNameBackForTheGracePeriodOnly) {
    store.SetEnabled(true);
    store.SetWaitRounds(100);
    store.SetGraceMs(200);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        GiveUpOnce();  // the gateway never answers this one
        std::promise<void> hasTurn;
        auto next = std::async(std::launch::async, [&] {
            ResponseStore::Call call(store, "A");
            hasTurn.set_value();
            return call.Wait();
        });
        std::future<void> turn = hasTurn.get_future();
        clock.Advance(100);
        // Still held back half-way through the grace period; the bound only shows that it does
        // not happen.
        EXPECT_EQ(turn.wait_for(50ms), future_status::timeout);
        clock.Advance(100);
        ASSERT_EQ(turn.wait_for(5s), future_status::ready);
        // Later answers are not counted against the skipped one: the next call gets its own.
        store.Deliver("A", "own");
        EXPECT_EQ(Finish(next, 0), "own");
    }
}

TEST_F(ResponseStoreTest, ADisabledStoreEndsTheWaitAtOnce) {
    store.SetEnabled(true);
    store.SetWaitRounds(5000);
    store.SetGraceMs(5000);
    EXPECT_EQ(WhileWaiting(
                  [&] {
                      ResponseStore::Call call(store, "A");
                      return call.Wait();
                  },
                  [&] { store.SetEnabled(false); }),
              "");
    // A closed link owes no answer: the next call is not held back.
    store.SetEnabled(true);
    std::future<bool> next = std::async(std::launch::async, [&] {
        ResponseStore::Call call(store, "A");
        return call.HasTurn();
    });
    EXPECT_TRUE(Finish(next, 0));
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
