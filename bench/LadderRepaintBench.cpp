// The quick-trade ladder under 10,000 depth updates a second, offscreen: each update reaches the
// window's handler through the message router as the executor delivers it (a new best bid or
// ask and new quantities every time), and the time runs from the update's due time to the end
// of the repaint that shows it. As the event loop does, the updates due by then are handled
// first and then painted once. Beside it, in the same run, the floor: the same updates to an
// empty handler. p50/p99 in microseconds per update.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "Fakes.h"
#include "OrderTestSupport.h"
#include "bench/BenchApp.h"
#include "bench/BenchKit.h"
#include "bench/EmptyWindow.h"
#include "gui/common/EntityViews.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/UserMessages.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/orders/trade/QuickTradeFrm.h"
#include "platform/DebugOutput.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace vexa_test;
using namespace ::vexa::bench;
using Clock = std::chrono::steady_clock;

constexpr int kUpdates = 20000;
constexpr double kUpdatesPerSecond = 10000;

QApplication& App() {
    return OffscreenApp("ladder_repaint_bench");
}

void Report(benchmark::State& state, const std::vector<double>& micros) {
    ReportPercentiles(state, micros, nullptr, "updates");
}

// The i-th quote of HSIZ4: the best prices move by one tick back and forth, the quantities
// change every time, so every update rewrites cells.
FakePrice Quote(int i) {
    FakePrice price;
    price.code = L"HSIZ4";
    price.version = static_cast<std::uint64_t>(i) + 2;
    const double bid = 21349 - (i % 3), ask = 21351 + (i % 2);
    price.bid = bid;
    price.ask = ask;
    for (int level = 0; level < 5; ++level) {
        price.bidPrices[level] = bid - level;
        price.askPrices[level] = ask + level;
        price.bidQuantities[level] = 10 + (i + level) % 40;
        price.askQuantities[level] = 20 + (i * 7 + level) % 40;
    }
    price.last = bid;
    price.volume = 3;
    return price;
}

// Sends the updates at kUpdatesPerSecond to `target`; whenever updates are due, all of them are
// handled, then `settle` (the repaint) runs once. Each update's time from due to settled.
template <typename Settle>
std::vector<double> Paced(MessageRouter& router, WindowHandle target, Settle settle) {
    std::vector<std::shared_ptr<FakePrice>> quotes;
    quotes.reserve(kUpdates);
    for (int i = 0; i < kUpdates; ++i) quotes.push_back(std::make_shared<FakePrice>(Quote(i)));
    return PacedBatches(
        kUpdates, kUpdatesPerSecond,
        [&](int i) {
            FakeUpdate update;
            update.prices[L"HSIZ4"] = quotes[static_cast<std::size_t>(i)];
            router.sendMessage(
                target, WM_VEXA_PRICE_UPDATE,
                reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&update)), 0);
        },
        settle);
}

void BM_DepthUpdatesToLadderRepaint(benchmark::State& state) {
    App();
    ::vexa::platform::SetDebugSink([](std::string_view) {});
    for (auto _ : state) {
        ScratchHome home("ladder");
        OrderWorld world;
        world.local->priceStep = 1.0;
        ApplicationController controller;
        controller.configure(L"DEMO01",
                             qmx::ZqSharedPtrT<api::IAccountProfile>(world.profile.Get()), false);
        controller.setCurrentContract(L"HSIZ4");
        {
            QuickTradeFrm quick(controller, world.executor, &world.Helper());
            quick.CreateModeless();
            quick.show();
            QCoreApplication::processEvents();
            QWidget* viewport = quick.List()->viewport();
            std::vector<double> micros =
                Paced(world.router, quick.GetSafeHwnd(), [viewport] { viewport->repaint(); });
            if (quick.List()->GetItemText(kBestAskRow, kColPrice).empty())
                state.SkipWithError("the ladder never filled");
            else
                Report(state, micros);
            quick.close();
        }
    }
}

// The floor: the same updates, the same router, a handler that does nothing and no paint.
void BM_DepthUpdatesToEmptyHandler(benchmark::State& state) {
    App();
    for (auto _ : state) {
        MessageRouter router;
        router.bindGuiThread();
        EmptyWindow window;
        WindowRegistration registration(router, window);
        std::vector<double> micros = Paced(router, registration.handle(), [] {});
        Report(state, micros);
    }
}

BENCHMARK(BM_DepthUpdatesToLadderRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthUpdatesToEmptyHandler)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
