#include "client/session/ResponseStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "client/protocol/KVXFieldType.h"
#include "tests/protocol/ShippedProtocol.h"

namespace {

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

TEST_F(ResponseStoreTest, WaitEndsByItsRules) {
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
        auto [text, took] = Timed([&] { return store.WaitForAnswer("A"); },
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

TEST_F(ResponseStoreTest, EntryWaitGoesOnWhileDisabled) {
    store.SetWaitRounds(2000);
    store.SetEnabled(false);
    auto [text, took] =
        Timed([&] { return store.WaitForEntry("OnOpen"); }, [&] { store.Put("OnOpen", "1"); });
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
