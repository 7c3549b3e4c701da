// Prices and order replies along the whole path: a publisher as the gateway,
// mosquitto, the client library, the delegate, the subscription processor and
// the price store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "api/include/IMarketDataPriceDetail.h"
#include "api/include/IResults.h"
#include "api/reference/messaging/MarketDataStore.h"
#include "api/reference/messaging/SubsProcessor.h"
#include "tests/api/reference/messaging/MessagingFakes.h"
#include "tests/qmx/TestBroker.h"

namespace {

using namespace dorvane::vexa::api;
using namespace vexa::testing;

// Fixture that wires a real client library entry point to a SubsProcessor, while contracts, queues
// and log stay in process so that each result can be read back.
class MessagingPath : public ::testing::Test {
protected:
    void Start(const BrokerInfo& broker, const std::string& user) {
        MessagingEnvironment env;
        env.createClient = &QMXDllCreateClient;
        const std::string password = broker.Password(user);
        env.password = [password] { return password; };
        // The same queues object fills both queue parameters, so states, prices and replies share
        // one mutex and one wait.
        processor = std::make_unique<SubsProcessor>(&contracts, &store, queues, queues, &log, env);
        ASSERT_EQ(processor->initialize(broker.address, user + "~session", "\\RealTime\\FUTADVNET\\",
                                        false, 20),
                  0);
        // This waits for the first state of either value; the test checks afterwards that it was
        // an open one.
        ASSERT_TRUE(queues->Wait([&] { return !queues->states.empty(); }));
    }
    // Called inside a wait on the queues, whose lock is held.
    std::optional<double> LastPriceIn(std::size_t from, const wchar_t* code) {
        // The scan has no early exit, so the newest update carrying a price for the code wins.
        // With 19999 and then 20001 queued it returns 20001. With none it stays empty, which
        // compares unequal to any number and keeps the wait going.
        std::optional<double> found;
        for (std::size_t i = from; i < queues->prices.size(); ++i) {
            qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
            if (queues->prices[i]->find(code, std::addressof(detail)) == 0 && detail->getLastPrice().present)
                found = detail->getLastPrice().value;
        }
        return found;
    }

    FakeContracts contracts;
    MarketDataStore store{&contracts};
    std::shared_ptr<RecordingQueues> queues = std::make_shared<RecordingQueues>();
    RecordingLog log;
    // Declared last so that it is destroyed first, while the contracts, store and log it was given
    // pointers to still exist.
    std::unique_ptr<SubsProcessor> processor;
};

// The fields text is pasted in as raw JSON pairs without escaping: ["P11","20001"] becomes the
// single entry of the fields array of one type 2 item.
std::string Item(const std::string& fields) {
    return "{\"status\":2,\"items\":[{\"type\":2,\"fields\":[" + fields + "]}]}";
}

TEST_F(MessagingPath, RetainedPriceOnSubscribeThenLivePricesAndAnOrderReply) {
    const BrokerInfo broker = SharedBroker();
    RawMqtt gateway(broker, "gwsim", broker.Password("gwsim"));
    ASSERT_EQ(gateway.Connack(), 0);
    const std::string topic = "\\RealTime\\HKFEFeed\\MCHZ4";
    // Published before the processor subscribes, so the wait for 19999 can only be met by the copy
    // the broker retained.
    ASSERT_TRUE(gateway.Publish(topic, Item("[\"P11\",\"19999\"],[\"P3\",\"MHI\"]"), true));
    Start(broker, "alice");
    {
        // The scope ends the lock before the next Wait, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(queues->mutex);
        EXPECT_EQ(queues->states.front(), true);
    }
    ASSERT_EQ(processor->subscribeAccount(L"FACC1", true), 0);
    ASSERT_EQ(processor->subscribeContract(L"MCHZ4", L"page", false, false), 0);
    ASSERT_TRUE(queues->Wait([&] { return LastPriceIn(0, L"MCHZ4") == 19999.0; }));

    ASSERT_TRUE(gateway.Publish(topic, Item("[\"P11\",\"20001\"]"), true));
    ASSERT_TRUE(queues->Wait([&] { return LastPriceIn(0, L"MCHZ4") == 20001.0; }));

    // The account subscription is acknowledged before the reply is sent: wait until the
    // broker has the subscription by retrying the publish of a marker reply.
    ASSERT_TRUE(gateway.Publish("\\RealTime\\FUTADVNET\\FACC1", Item("[\"P1\",\"OS|FACC1|1\"]")));
    // The result is kept, not asserted, because this reply is not retained and is lost if it
    // overtakes the subscription.
    const bool got = queues->Wait(
        [&] { return !queues->assets.empty(); }, std::chrono::seconds(2));
    if (!got) {
        ASSERT_TRUE(gateway.Publish("\\RealTime\\FUTADVNET\\FACC1", Item("[\"P1\",\"OS|FACC1|1\"]")));
    }
    ASSERT_TRUE(queues->Wait([&] { return !queues->assets.empty(); }));
    std::lock_guard<std::mutex> lock(queues->mutex);
    // Only the front entry is compared, since a late first reply plus the retry can leave two.
    EXPECT_EQ(queues->assets.front(), std::make_pair(3, std::wstring(L"OS|FACC1|1")));
}

}  // namespace
