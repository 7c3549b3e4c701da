// The price store and the subscription processor against an in-process client library.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "api/include/ApiTypes.h"
#include "api/include/IMarketDataPriceDetail.h"
#include "api/include/IResults.h"
#include "api/reference/messaging/MarketDataStore.h"
#include "api/reference/messaging/SubsProcessor.h"
#include "platform/Clock.h"
#include "tests/api/reference/messaging/MessagingFakes.h"

namespace {

using namespace dorvane::vexa::api;
using namespace vexa::testing;
using ::testing::ElementsAre;

TopicUpdate Update(const std::wstring& code, std::int64_t sequence,
                   std::vector<std::pair<std::string, std::string>> fields) {
    TopicUpdate u;
    u.code = code;
    u.sequence = sequence;
    for (auto& [n, v] : fields) {
        u.names.push_back(n);
        u.values.push_back(v);
    }
    return u;
}

TEST(MarketDataStore, RecordTakesTheSettlementPriceThenMergesUpdates) {
    FakeContracts contracts;
    contracts.Add(L"HSIZ4", L"HKFE", true)->settlementPrice = 20000.0;
    MarketDataStore store(&contracts);
    std::shared_ptr<entity::MarketDataPrice> price;
    EXPECT_EQ(store.get(L"HSIZ4", price), kErrNotFound);
    EXPECT_EQ(price, nullptr);

    EXPECT_EQ(store.update(Update(L"HSIZ4", 2, {{"F003", "19000"}, {"F011", "20150"}})), 0);
    ASSERT_EQ(store.get(L"HSIZ4", price), 0);
    EXPECT_EQ(price->code, L"HSIZ4");
    EXPECT_EQ(price->updateCount, 2);
    EXPECT_EQ(price->previousClose, 20000.0);  // the contract's, not the feed's F003
    EXPECT_EQ(price->change, 150.0);
    const auto snapshot = price;

    store.update(Update(L"HSIZ4", 1, {{"F011", ""}}));
    ASSERT_EQ(store.get(L"HSIZ4", price), 0);
    EXPECT_EQ(price->updateCount, 1);  // whatever the sequence
    EXPECT_FALSE(price->lastPrice.has_value());
    EXPECT_EQ(price->change, 150.0);          // kept
    EXPECT_EQ(snapshot->lastPrice, 20150.0);  // a copy never changes

    store.update(Update(L"NEW", 5, {{"F011", "10"}}));  // unknown to the reference store
    ASSERT_EQ(store.get(L"NEW", price), 0);
    EXPECT_FALSE(price->previousClose.has_value());
    store.update(Update(L"NEW", 6, {{"F003", "8"}, {"F011", "10"}}));
    store.update(Update(L"NEW", 7, {{"F003", "9"}}));
    ASSERT_EQ(store.get(L"NEW", price), 0);
    EXPECT_EQ(price->previousClose, 8.0);
    EXPECT_EQ(price->change, 2.0);
}

class Processor : public ::testing::Test {
protected:
    void SetUp() override {
        contracts.Add(L"ALBZ4", L"HKFE", true)->settlementPrice = 55.5;
        MessagingEnvironment env;
        env.createClient = &CreateFakeClient;
        env.pause = [](std::chrono::milliseconds) {};
        processor = std::make_unique<SubsProcessor>(&contracts, &store, queues, queues, &log, env);
    }
    void TearDown() override {
        processor.reset();
        if (CurrentFake() != nullptr) CurrentFake()->Release();
        CurrentFake() = nullptr;
    }
    void Init(int interval = 60000) {
        ASSERT_EQ(processor->initialize("127.0.0.1:1883", "alice~x~y", "\\RealTime\\FUTADVNET\\",
                                        false, interval),
                  0);
        fake = CurrentFake();
    }
    std::vector<std::wstring> Codes(std::size_t notification) {
        std::lock_guard<std::mutex> lock(queues->mutex);
        std::vector<std::wstring> out;
        const auto& result = queues->prices.at(notification);
        for (std::uint32_t i = 0; i < result->count(); ++i) {
            qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
            result->item(i, std::addressof(detail));
            out.push_back(detail->getCode().value);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::size_t PriceCount() {
        std::lock_guard<std::mutex> lock(queues->mutex);
        return queues->prices.size();
    }

    FakeContracts contracts;
    MarketDataStore store{&contracts};
    std::shared_ptr<RecordingQueues> queues = std::make_shared<RecordingQueues>();
    RecordingLog log;
    std::unique_ptr<SubsProcessor> processor;
    FakeClient* fake = nullptr;
};

TEST_F(Processor, OperationsBeforeInitializeAreRefusedAndASecondInitializeToo) {
    EXPECT_EQ(processor->subscribeAccount(L"ACC1", true), kErrNotReady);
    EXPECT_EQ(processor->subscribeContract(L"HSIZ4", L"o", false, false), kErrNotReady);
    EXPECT_EQ(processor->subscribeContracts({L"HSIZ4"}, L"o", false), kErrNotReady);
    EXPECT_EQ(processor->unsubscribeContract(L"HSIZ4", L"o", false), kErrNotReady);
    EXPECT_EQ(processor->unsubscribeContracts({L"HSIZ4"}, L"o", false), kErrNotReady);
    EXPECT_EQ(processor->unsubscribeAccount(L"ACC1", true), kErrNotReady);
    Init();
    EXPECT_EQ(fake->config->instance, "alice");
    EXPECT_THAT(
        fake->Requests(),
        ElementsAre(FakeRequest{"\\RealTime\\FFADVNET\\TIME", true, "{\"fids\":[\"T\"]}"},
                    FakeRequest{"\\RealTime\\FUTADVNET\\TIME", true, "{\"fids\":[\"T\"]}"}));
    EXPECT_EQ(processor->initialize("a:1", "b", "", false, 250), kErrAlreadyInitialized);
    EXPECT_EQ(processor->close(), 0);
    EXPECT_EQ(processor->close(), 0);
    EXPECT_EQ(processor->subscribeAccount(L"ACC1", true), kErrNotReady);  // the delegate is gone
    EXPECT_EQ(processor->initialize("a:1", "b", "", false, 250), kErrAlreadyInitialized);
}

TEST_F(Processor, AClosedProcessorStaysClosed) {
    EXPECT_EQ(processor->close(), 0);
    EXPECT_EQ(processor->initialize("a:1", "b", "", false, 250), kErrNotReady);
    EXPECT_EQ(CurrentFake(), nullptr) << "no messaging client was made";
    EXPECT_EQ(processor->subscribeAccount(L"ACC1", true), kErrNotReady);
}

// No server address (the gateway never named one): the messaging client cannot open, and the
// host hears so from initialize; the processor still runs and takes subscriptions.
TEST(ProcessorStart, AMessagingClientThatDidNotOpenIsAFailedStart) {
    FakeContracts contracts;
    MarketDataStore store{&contracts};
    auto queues = std::make_shared<RecordingQueues>();
    RecordingLog log;
    MessagingEnvironment env;
    env.createClient = CreateFailingOpenClient;
    env.pause = [](std::chrono::milliseconds) {};
    {
        SubsProcessor processor(&contracts, &store, queues, queues, &log, env);
        EXPECT_EQ(processor.initialize("", "alice", "\\RealTime\\FUTADVNET\\", false, 250),
                  kErrNotReady);
        EXPECT_EQ(processor.subscribeAccount(L"ACC1", true), 0);
        EXPECT_EQ(processor.initialize("a:1", "b", "", false, 250), kErrAlreadyInitialized);
    }
    CurrentFake()->Release();
    CurrentFake() = nullptr;
    EXPECT_THAT(log.Lines(), ::testing::Contains(::testing::HasSubstr("did not start")));
}

TEST_F(Processor, AnIntervalOfZeroOrLessBecomesTheSmallestAndIsLogged) {
    Init(0);
    EXPECT_EQ(processor->interval(), SubsProcessor::kMinimumIntervalMs);
    EXPECT_THAT(log.Lines(),
                ::testing::Contains("plain subscription interval 0 ms raised to 1 ms"));
}

TEST_F(Processor, OneNotificationPerFlushWithTheMergedChanges) {
    Init();
    processor->flush();
    EXPECT_EQ(PriceCount(), 0u);
    processor->onData(1, 5, "t", Update(L"HSIZ4", 2, {{"F011", "1"}}));
    processor->onData(1, 5, "t", Update(L"HSIZ4", 3, {{"F011", "2"}}));
    processor->onData(1, 5, "t", Update(L"HHIZ4", 2, {{"F011", "3"}}));
    processor->flush();
    ASSERT_EQ(PriceCount(), 1u);
    EXPECT_THAT(Codes(0), ElementsAre(L"HHIZ4", L"HSIZ4"));
    qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
    {
        std::lock_guard<std::mutex> lock(queues->mutex);
        ASSERT_EQ(queues->prices[0]->find(L"HSIZ4", std::addressof(detail)), 0);
    }
    EXPECT_EQ(detail->getLastPrice().value, 2.0);
    EXPECT_EQ(detail->getUpdateCount(), 3u);
    processor->flush();
    EXPECT_EQ(PriceCount(), 1u);
}

TEST_F(Processor, TheWorkerFlushesEachInterval) {
    Init(5);
    processor->onData(1, 5, "t", Update(L"HSIZ4", 2, {{"F011", "1"}}));
    ASSERT_TRUE(queues->Wait([&] { return queues->prices.size() == 1; }));
    processor->onData(1, 5, "t", Update(L"HSIZ4", 3, {{"F011", "2"}}));
    ASSERT_TRUE(queues->Wait([&] { return queues->prices.size() == 2; }));
}

TEST_F(Processor, SubscribingAnnouncesTheCurrentPrice) {
    Init();
    fake->Forget();
    // Known to the reference store only: an empty record (sequence 1) with its settlement.
    ASSERT_EQ(processor->subscribeContract(L"ALBZ4", L"page", false, false), 0);
    ASSERT_EQ(PriceCount(), 1u);
    EXPECT_THAT(Codes(0), ElementsAre(L"ALBZ4"));
    std::shared_ptr<entity::MarketDataPrice> price;
    ASSERT_EQ(store.get(L"ALBZ4", price), 0);
    EXPECT_EQ(price->updateCount, 1);
    EXPECT_EQ(price->previousClose, 55.5);
    EXPECT_FALSE(price->lastPrice.has_value());
    // Known to neither: no announcement, still requested.
    ASSERT_EQ(processor->subscribeContract(L"HSIZ4", L"other page", false, false), 0);
    EXPECT_EQ(PriceCount(), 1u);
    EXPECT_EQ(fake->Requests().size(), 2u);
    // Forced: nothing announced.
    ASSERT_EQ(processor->subscribeContract(L"ALBZ4", L"other", true, false), 0);
    EXPECT_EQ(PriceCount(), 1u);
    // Several codes: only those with a record, in one notification; none when none has one.
    ASSERT_EQ(processor->subscribeContracts({L"XXXZ4", L"YYYZ4"}, L"list", false), 0);
    EXPECT_EQ(PriceCount(), 1u);
    ASSERT_EQ(processor->subscribeContracts({L"XXXZ4", L"ALBZ4"}, L"list", false), 0);
    ASSERT_EQ(PriceCount(), 2u);
    EXPECT_THAT(Codes(1), ElementsAre(L"ALBZ4"));
}

// The snapshot a subscription announces and the flushed changes reach the queue in the order
// they were read: a window never gets a record older than one it already had.
TEST_F(Processor, AnnouncedAndFlushedRecordsQueueInTheOrderTheyWereRead) {
    Init();
    processor->onData(1, 5, "t", Update(L"HSIZ4", 2, {{"F011", "1"}}));
    std::atomic<bool> done{false};
    std::thread feed([&] {
        for (std::int64_t sequence = 3; sequence < 20000; ++sequence) {
            processor->onData(1, 5, "t", Update(L"HSIZ4", sequence, {{"F011", "1"}}));
            processor->flush();
        }
        done = true;
    });
    while (!done) ASSERT_EQ(processor->subscribeContract(L"HSIZ4", L"page", false, false), 0);
    feed.join();
    std::lock_guard<std::mutex> lock(queues->mutex);
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < queues->prices.size(); ++i) {
        qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
        ASSERT_EQ(queues->prices[i]->find(L"HSIZ4", std::addressof(detail)), 0);
        ASSERT_GE(detail->getUpdateCount(), last) << "notification " << i;
        last = detail->getUpdateCount();
    }
}

TEST_F(Processor, AccountItemsWithP1FirstBecomeOneOrderReply) {
    Init();
    processor->onData(1, 3, "a", Update(L"", 0, {{"P1", "DN|ACC1|\xe4\xb8\xad"}, {"P2", "x"}}));
    processor->onData(1, 4, "a", Update(L"", 0, {{"P2", "x"}, {"P1", "y"}}));
    processor->onData(1, 4, "a", Update(L"", 0, {}));
    processor->onData(1, 4, "a", Update(L"", 0, {{"P1", "OS|FACC1"}}));
    std::lock_guard<std::mutex> lock(queues->mutex);
    EXPECT_THAT(queues->assets, ElementsAre(std::make_pair(3, std::wstring(L"DN|ACC1|\u4e2d")),
                                            std::make_pair(4, std::wstring(L"OS|FACC1"))));
    EXPECT_TRUE(queues->prices.empty());
}

// The last part of an account topic is the account (or AE code, or "ALL") whose replies it
// carries: the trading data manager checks each reply against it.
TEST_F(Processor, AnOrderReplyCarriesItsTopicsAccount) {
    Init();
    processor->onData(1, 3, "\\RealTime\\FUTADVNET\\ACC1", Update(L"", 0, {{"P1", "1|ACC1"}}));
    processor->onData(1, 4, "\\RealTime\\FFADVNET\\ALL", Update(L"", 0, {{"P1", "2|FACC1"}}));
    std::lock_guard<std::mutex> lock(queues->mutex);
    EXPECT_THAT(queues->topicAccounts, ElementsAre(L"ACC1", L"ALL"));
}

// A broker that restarted has lost what it held for this client: after every reopen but the
// first, the order books are recovered from the gateway.
TEST_F(Processor, EveryReopenAfterTheFirstAsksForTheOrderBooksAgain) {
    std::atomic<int> recoveries{0};
    processor->setReopenHandler([&] { ++recoveries; });
    Init();
    fake->RaiseOpen();
    EXPECT_EQ(recoveries.load(), 0);
    fake->RaiseClose();
    fake->RaiseOpen();
    EXPECT_EQ(recoveries.load(), 1);
    fake->RaiseClose();
    fake->RaiseOpen();
    EXPECT_EQ(recoveries.load(), 2);
}

TEST_F(Processor, ImmediateCodesAlsoReachTheTradingDataManager) {
    Init();
    ASSERT_EQ(processor->subscribeContract(L"HSIZ4", L"o", true, true), 0);
    processor->onData(1, 5, "t", Update(L"HSIZ4", 2, {{"F011", "1"}}));
    processor->onData(1, 5, "t", Update(L"HHIZ4", 2, {{"F011", "1"}}));
    ASSERT_EQ(processor->unsubscribeContract(L"HSIZ4", L"o", true), 0);
    processor->onData(1, 5, "t", Update(L"HSIZ4", 3, {{"F011", "2"}}));
    std::lock_guard<std::mutex> lock(queues->mutex);
    EXPECT_THAT(queues->assets, ElementsAre(std::make_pair(5, std::wstring(L"HSIZ4"))));
}

TEST_F(Processor, ConnectionChangesAreAnnouncedAtOnce) {
    Init();
    fake->RaiseOpen();
    fake->RaiseClose();
    processor->onConnectionState(2, true);  // not the delegate's context
    std::lock_guard<std::mutex> lock(queues->mutex);
    EXPECT_THAT(queues->states, ElementsAre(true, false));
}

// Steady and wall time that move only when the test moves them, from a Wednesday at 10:00:00
// local time.
class SteppedClock final : public vexa::platform::Clock {
public:
    SteppedClock() {
        std::tm local{};
        local.tm_year = 2026 - 1900;
        local.tm_mon = 5;
        local.tm_mday = 17;
        local.tm_hour = 10;
        local.tm_isdst = -1;
        m_wall = std::chrono::system_clock::from_time_t(std::mktime(&local));
        m_previous = vexa::platform::SetClock(this);
    }
    ~SteppedClock() override { vexa::platform::SetClock(m_previous); }
    std::uint64_t SteadyMilliseconds() override { return kStartMs + m_ms.load(); }
    std::chrono::system_clock::time_point Now() override {
        return m_wall + std::chrono::milliseconds(m_ms.load());
    }
    std::uint64_t ElapsedMs() const { return m_ms.load(); }
    void Advance(std::uint64_t ms) {
        m_ms += ms;
        vexa::platform::NotifyClockMoved();
    }

private:
    static constexpr std::uint64_t kStartMs = 5'000'000;
    std::atomic<std::uint64_t> m_ms{0};
    std::chrono::system_clock::time_point m_wall;
    vexa::platform::Clock* m_previous = nullptr;
};

// The worker's ticks and its rebooking run on the injectable clock: one flush per interval, and
// a rebooking every 5 s at 250 ms and every 6 s at 3,000 ms. A rebooking asks again for an account
// topic that has had no data once 10 s have passed since it was last asked, so the times of
// those requests show the rebooking's own times.
TEST_F(Processor, TicksAndRebookingRunOnTheClock) {
    struct Case {
        int intervalMs;
        int askAfterTicks;  // the account is asked for after this tick
        int ticks;
        std::vector<std::uint64_t> askedAgainMs;
    };
    const Case cases[] = {
        // Asked at 2.5 s; rebookings at 5, 10, 15, 20, 25 s.
        {250, 10, 100, {15000, 25000}},
        // Asked at 3 s; rebookings at 6, 12, 18, 24, 30 s.
        {3000, 1, 10, {18000, 30000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intervalMs);
        SteppedClock clock;
        TearDown();
        queues = std::make_shared<RecordingQueues>();
        SetUp();
        Init(c.intervalMs);
        std::vector<std::uint64_t> askedAgain;
        for (int tick = 1; tick <= c.ticks; ++tick) {
            processor->onData(1, 5, "t", Update(L"HSIZ4", tick, {{"F011", std::to_string(tick)}}));
            clock.Advance(static_cast<std::uint64_t>(c.intervalMs));
            // A tick follows its clock move at once (it never waits for real time to pass);
            // its flush comes after its rebooking.
            ASSERT_TRUE(queues->Wait([&] { return queues->prices.size() == std::size_t(tick); },
                                     std::chrono::seconds(2)))
                << "tick " << tick << " notifications " << PriceCount();
            if (tick == c.askAfterTicks) {
                ASSERT_EQ(processor->subscribeAccount(L"ACC1", true), 0);
                fake->RaiseOpen();
                fake->Forget();
                continue;
            }
            for (const FakeRequest& request : fake->Requests()) {
                if (request.topic.find("ACC1") != std::string::npos && request.subscribe)
                    askedAgain.push_back(clock.ElapsedMs());
            }
            fake->Forget();
        }
        EXPECT_EQ(askedAgain, c.askedAgainMs);
        EXPECT_EQ(PriceCount(), std::size_t(c.ticks)) << "one flush per tick";
        TearDown();  // the worker ends before its clock does
    }
}

}  // namespace
