// The notification thread's wait per price event: the agent executor delivering one price
// update to 20 subscribed windows on the GUI thread (one queued delivery, one wait), at 10,000
// events a second. Beside it, in the same run, the floor: one bare blocking cross-thread call
// (a mutex, two condition variables, an empty handler) at the same rate. p50/p99 in
// microseconds as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/BenchKit.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/EntityViews.h"
#include "gui/common/MessageRouter.h"
#include "platform/DebugOutput.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace ::vexa::bench;
namespace api = dorvane::vexa::api;
using Clock = std::chrono::steady_clock;

// Times a blocking hand-over to a second thread in two ways, both driven by Paced at the same
// fixed rate. The bridge benchmark gives a GUI thread a router and subscribed windows, then calls
// the executor from the benchmark thread; the floor replaces all of that with two counters under a
// mutex. In both, the second thread must be stopped and joined before the objects it uses go out
// of scope.
constexpr int kSubscribers = 20;
constexpr double kEventsPerSecond = 10000;
// At 10,000 events a second, 20,000 events make a run of about 2 seconds.
constexpr int kEvents = 20000;

// A fixed quote: bid 100, ask 101 and last price 100.5 are present, and the other optional values
// are absent. Constant answers keep the cost of producing data out of the measurement.
class Price final : public qmx::ZqSharedObjectImplT<api::IMarketDataPriceDetail> {
public:
    api::OptionalValue<std::int32_t> getF004() const override { return {}; }
    api::OptionalValue<std::int32_t> getF005() const override { return {}; }
    api::OptionalValue<double> getOpenPrice() const override { return {}; }
    api::OptionalValue<double> getHighPrice() const override { return {}; }
    api::OptionalValue<double> getLowPrice() const override { return {}; }
    api::OptionalValue<double> getBestBid() const override { return api::PresentValue(100.0); }
    api::OptionalValue<double> getBestAsk() const override { return api::PresentValue(101.0); }
    api::OptionalValue<std::int32_t> getTurnover() const override { return {}; }
    api::OptionalValue<double> getPreviousClose() const override { return {}; }
    api::OptionalValue<double> getLastPrice() const override { return api::PresentValue(100.5); }
    api::OptionalValue<bool> getBidIsAo() const override { return {}; }
    api::OptionalValue<bool> getAskIsAo() const override { return {}; }
    api::OptionalValue<std::int32_t> getVolume() const override { return {}; }
    api::OptionalValue<double> getChange() const override { return {}; }
    api::OptionalValue<double> getF047() const override { return {}; }
    api::OptionalValue<std::int32_t> getF002() const override { return {}; }
    api::OptionalText getF040Text() const override { return {}; }
    api::OptionalText getF201Text() const override { return {}; }
    api::OptionalValue<std::int32_t> getBidQuantity(std::uint32_t) const override { return {}; }
    api::OptionalValue<double> getBidPrice(std::uint32_t) const override { return {}; }
    api::OptionalValue<std::int32_t> getAskQuantity(std::uint32_t) const override { return {}; }
    api::OptionalValue<double> getAskPrice(std::uint32_t) const override { return {}; }
    api::OptionalText getCode() const override { return {L"HSIZ4", 1}; }
    api::OptionalText getF000Text() const override { return {}; }
    std::uint64_t getUpdateCount() const override { return 1; }
};

class Update final : public qmx::ZqSharedObjectImplT<MarketDataPriceUpdateResult> {
public:
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price{new Price};
    std::uint32_t count() const override { return 1; }
    // Gives the one price whatever code is asked for, so the lookup costs no search.
    int find(const wchar_t*, qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override {
        *out = price;
        return 0;
    }
    int item(std::uint32_t index,
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override {
        // The update holds a single item, so index 0 is the valid one.
        if (index != 0) return api::kErrIndexOutOfRange;
        *out = price;
        return 0;
    }
};

// A price window: reads its contract's best bid from the update, as a quote list would.
class QuoteWindow final : public EventWindow {
public:
    // Written on the GUI thread as messages are delivered.
    double bid = 0;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam) override {
        if (message == WM_VEXA_PRICE_UPDATE && wParam != 0) {
            // The message carries the address of a PriceUpdateView in wParam, so the cast holds
            // for this message alone; the zero test above guards the dereference.
            auto price = reinterpret_cast<const PriceUpdateView*>(wParam)->findPrice(L"HSIZ4");
            if (price) bid = price->getBestBid().value_or(0);
        }
        return 0;
    }
};

void Report(benchmark::State& state, const std::vector<double>& micros) {
    ReportPercentiles(state, micros, nullptr, "events");
}

// Calls `once` kEvents times at kEventsPerSecond and returns each call's duration.
template <typename F>
std::vector<double> Paced(F once) {
    std::vector<double> micros;
    micros.reserve(kEvents);
    // 1 / 10,000 of a second is 100 microseconds, converted to the clock's own ticks.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / kEventsPerSecond));
    auto next = Clock::now();
    for (int i = 0; i < kEvents; ++i) {
        // Deadlines are absolute, so the rate doesn't drift. When a call outlasts its period, the
        // following sleeps return at once until the schedule is caught up.
        next += period;
        std::this_thread::sleep_until(next);
        // Taken after the sleep, so a sample holds the duration of the call and not how late it
        // began.
        const auto start = Clock::now();
        once();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return micros;
}

void BM_PriceEventWaitThroughBridge(benchmark::State& state) {
    ::vexa::platform::SetDebugSink([](std::string_view) {});  // the executor's exit traces
    for (auto _ : state) {
        // Router, executor and windows are declared before the thread, and the join below comes
        // before their destruction, so they outlive its use of them.
        MessageRouter router;
        AgentExecutor executor(router);
        std::vector<QuoteWindow> windows(kSubscribers);
        std::atomic<bool> ready{false}, stop{false};
        std::thread gui([&] {
            // Binding, window creation and subscription all happen on the thread that later
            // processes the messages.
            router.bindGuiThread();
            for (auto& w : windows) executor.subscribe(router.createWindow(w), kEventPriceUpdate);
            // Set after the last of the 20 subscriptions; the benchmark thread holds back its
            // first event until then, so no event goes to a partial set of windows.
            ready = true;
            while (!stop.load()) {
                // The 50 ms limit lets the loop look at `stop` again even when no work arrives.
                router.waitForWork(std::chrono::milliseconds(50));
                router.processPending();
            }
        });
        while (!ready.load()) std::this_thread::yield();
        // One update object serves all events, so its allocation isn't part of any sample.
        const qmx::ZqSharedPtrT<MarketDataPriceUpdateResult> update(new Update);
        std::vector<double> micros = Paced([&] { executor.onPriceUpdate(update); });
        // Set before the shutdown, so the GUI loop finds it true at its next test and ends.
        stop = true;
        router.shutdown();
        gui.join();
        Report(state, micros);
    }
}

void BM_BareBlockingCrossThreadCall(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable request, done;
        // Both counters are guarded by the mutex. A request is outstanding while they differ, so a
        // notification sent before the other side waits isn't lost: the predicate sees the
        // difference.
        std::uint64_t asked = 0, answered = 0;
        bool stop = false;
        std::thread gui([&] {
            std::unique_lock lock(mutex);
            for (;;) {
                request.wait(lock, [&] { return stop || asked != answered; });
                if (stop) return;
                answered = asked;  // the empty handler
                done.notify_all();
            }
        });
        std::vector<double> micros = Paced([&] {
            std::unique_lock lock(mutex);
            // The caller waits for its own number: the fifth request makes `asked` 5 and returns
            // once `answered` has reached 5, so a spurious wake-up can't end the wait early.
            const std::uint64_t mine = ++asked;
            request.notify_one();
            done.wait(lock, [&] { return answered >= mine; });
        });
        {
            std::lock_guard lock(mutex);
            // Changed under the mutex, so the thread can't test the predicate, miss the change and
            // then sleep through the notification.
            stop = true;
        }
        request.notify_one();
        gui.join();
        Report(state, micros);
    }
}

// One iteration already holds all 20,000 paced calls, so the printed time is the length of the
// run, about 2000 ms, and the waits are in the counters.
BENCHMARK(BM_BareBlockingCrossThreadCall)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PriceEventWaitThroughBridge)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
