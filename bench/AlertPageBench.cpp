// The "Alert + SO" page with 32 alerts on 32 contracts under 10,000 price updates a second,
// offscreen: each update (one contract's new last price, the contracts in turn) reaches the
// page's handler through the message router as the executor delivers it, the page decides
// which alerts fire, and the time runs from the update's due time to the end of the alert
// list's repaint. As the event loop does, the updates due by then are handled first and then
// painted once. Half of the alerts fire during the run, spread over it: each firing takes its
// alert off the list and writes AlertOrder.ini at once; their batches are also given on their
// own (fire_max_us). Beside it, in the same run, the floor: the same updates to an empty
// handler. p50/p99 in microseconds per update.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Fakes.h"
#include "OrderTestSupport.h"
#include "bench/BenchApp.h"
#include "bench/BenchKit.h"
#include "bench/EmptyWindow.h"
#include "gui/alerts/PriceAlertPage.h"
#include "gui/common/EntityViews.h"
#include "gui/common/MessageRouter.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ListCtrlEx.h"
#include "platform/DebugOutput.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace vexa_test;
using namespace ::vexa::bench;
using Clock = std::chrono::steady_clock;

constexpr int kUpdates = 20000;
constexpr double kUpdatesPerSecond = 10000;
constexpr int kContracts = 32;
constexpr int kFiring = 16;       // alerts that fire during the run
constexpr double kBase = 20000;   // prices move by a tick around it
constexpr double kLimit = 20050;  // every alert: last >= this

QApplication& App() {
    return OffscreenApp("alert_page_bench");
}

std::wstring Code(int contract) {
    return L"C" + std::to_wstring(100 + contract) + L"Z6";
}

// Update i prices contract i % 32; an alert's contract reaches its limit once, at an update
// spread over the run, for the first kFiring contracts.
bool Fires(int i) {
    const int contract = i % kContracts;
    return contract < kFiring && i / kContracts == 30 + 35 * contract;
}

std::shared_ptr<FakePrice> Quote(int i) {
    auto price = std::make_shared<FakePrice>();
    price->code = Code(i % kContracts);
    price->version = static_cast<std::uint64_t>(i) + 2;
    price->last = Fires(i) ? kLimit : kBase + (i % 3) - 1;
    price->bid = *price->last - 1;
    price->ask = *price->last + 1;
    return price;
}

struct Timings {
    std::vector<double> all, firing;
};

// Sends the updates at kUpdatesPerSecond to `target`; whenever updates are due, all of them are
// handled, then `settle` (the repaint) runs once. Each update's time from due to settled, and
// apart those of the batches in which an alert fired.
template <typename Settle>
Timings Paced(MessageRouter& router, WindowHandle target, Settle settle) {
    std::vector<FakeUpdate> updates(kUpdates);
    for (int i = 0; i < kUpdates; ++i)
        updates[static_cast<std::size_t>(i)].prices[Code(i % kContracts)] = Quote(i);
    std::vector<int> batchOf(kUpdates);
    std::vector<bool> batchFired;
    bool fired = false;
    Timings timings;
    timings.all = PacedBatches(
        kUpdates, kUpdatesPerSecond,
        [&](int i) {
            fired = fired || Fires(i);
            batchOf[static_cast<std::size_t>(i)] = static_cast<int>(batchFired.size());
            router.sendMessage(target, WM_VEXA_PRICE_UPDATE,
                               reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(
                                   &updates[static_cast<std::size_t>(i)])),
                               0);
        },
        [&] {
            settle();
            batchFired.push_back(fired);
            fired = false;
        });
    for (std::size_t i = 0; i < timings.all.size(); ++i)
        if (batchFired[static_cast<std::size_t>(batchOf[i])])
            timings.firing.push_back(timings.all[i]);
    return timings;
}

void Report(benchmark::State& state, const Timings& timings) {
    ReportPercentiles(state, timings.all, nullptr, "updates");
    if (!timings.firing.empty())
        state.counters["fire_max_us"] =
            *std::max_element(timings.firing.begin(), timings.firing.end());
}

void BM_PriceUpdatesToAlertListRepaint(benchmark::State& state) {
    App();
    ::vexa::platform::SetDebugSink([](std::string_view) {});
    for (auto _ : state) {
        ScratchHome home("alert");
        OrderWorld world;
        ApplicationController controller;
        controller.configure(L"DEMO01",
                             qmx::ZqSharedPtrT<api::IAccountProfile>(world.profile.Get()), false);
        const std::wstring& folder = controller.getUserFolder();
        std::filesystem::create_directories(std::string(folder.begin(), folder.end()));
        for (int k = 0; k < kContracts; ++k) {
            auto alert = std::make_shared<PriceAlertEntry>(Code(k), L"ACC1", kLimit);
            alert->object = 0;      // last
            alert->compare = true;  // >=
            controller.getPriceAlerts().push_back(alert);
        }
        {
            PriceAlertPage page(controller, world.executor, nullptr, &world.Helper());
            int notices = 0;
            page.announce = [&notices](const PriceAlertEntry&, double, const std::wstring&) {
                ++notices;
            };
            page.CreatePage(QRect(0, 0, 660, 515), nullptr);
            page.show();
            QCoreApplication::processEvents();
            QWidget* viewport = page.AlertList()->viewport();
            const Timings timings =
                Paced(world.router, page.handle(), [viewport] { viewport->repaint(); });
            if (notices != kFiring || page.AlertList()->GetItemCount() != kContracts - kFiring)
                state.SkipWithError("the alerts did not fire as planned");
            else
                Report(state, timings);
            state.counters["fired"] = notices;
        }
    }
}

// The floor: the same updates, the same router, a handler that does nothing and no paint.
void BM_PriceUpdatesToEmptyHandler(benchmark::State& state) {
    App();
    for (auto _ : state) {
        MessageRouter router;
        router.bindGuiThread();
        EmptyWindow window;
        WindowRegistration registration(router, window);
        Report(state, Paced(router, registration.handle(), [] {}));
    }
}

BENCHMARK(BM_PriceUpdatesToAlertListRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriceUpdatesToEmptyHandler)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
