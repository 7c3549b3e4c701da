// A price event to the main view's repainted depth list, offscreen: a notification thread hands
// the agent executor a price update of the loaded contract (the bridge sends it to the view on
// the GUI thread, the view fills its two quote lists), and the time runs until the depth list's
// viewport has painted. Beside it, in the same run, the floor: a blocking cross-thread call that
// asks a bare widget of the same size to repaint, to its paint. p50/p99 in microseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "FakeAgent.h"
#include "bench/BenchKit.h"
#include "bench/FakeExecutorWorld.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/QtMessagePump.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "platform/DebugOutput.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace vexa_test;
using namespace ::vexa::bench;
using Clock = std::chrono::steady_clock;

constexpr int kEvents = 1000;
constexpr double kEventsPerSecond = 200;

// Destroyed at exit, unlike the shared offscreen application: this bench's run ends clean that way.
QApplication& App() {
    static int argc = 1;
    static char name[] = "main_view_repaint_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void Report(benchmark::State& state, const std::vector<double>& micros) {
    ReportPercentiles(state, micros, nullptr, "events");
}

// Tells when `widget` has painted: at a paint event it queues a call that runs once the paint
// is over, and that call wakes the waiting thread.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    // Called off the GUI thread: the paints seen so far.
    std::uint64_t painted() {
        std::lock_guard lock(mutex_);
        return paints_;
    }
    // Waits until more than `seen` paints are over; false after 2 s.
    bool waitPast(std::uint64_t seen) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(2), [&] { return paints_ > seen; });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::lock_guard lock(mutex_);
                    ++paints_;
                    changed_.notify_all();
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t paints_ = 0;
};

// Runs `once` kEvents times at kEventsPerSecond on a thread of its own while this thread runs
// the event loop; `once` returns when its paint is over. Each call's duration in microseconds.
template <typename F>
std::vector<double> PacedFromAnotherThread(F once) {
    std::vector<double> micros;
    micros.reserve(kEvents);
    QEventLoop loop;
    std::thread notifier([&] {
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / kEventsPerSecond));
        auto next = Clock::now();
        for (int i = 0; i < kEvents; ++i) {
            next += period;
            std::this_thread::sleep_until(next);
            const auto start = Clock::now();
            if (!once(i)) break;
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    notifier.join();
    return micros;
}

void BM_PriceEventToMainViewRepaint(benchmark::State& state) {
    App();
    ::vexa::platform::SetDebugSink([](std::string_view) {});
    for (auto _ : state) {
        ApplicationController controller;
        FakeExecutorWorld world;
        if (!world.started) {
            state.SkipWithError("the executor did not start");
            return;
        }
        AgentExecutor& executor = world.executor;
        auto agent = world.agents->agent;
        auto contract = MakeApi<FakeApiContract>();
        contract->code = L"HSIZ6";
        contract->local = true;
        contract->tradable = true;
        agent->contracts[L"HSIZ6"] = contract.Get();
        auto price = MakeApi<FakeApiPrice>();
        price->code = L"HSIZ6";
        price->last = 25630;
        for (std::size_t level = 0; level < 5; ++level) {
            price->bidPrices[level] = 25629.0 - static_cast<double>(level);
            price->askPrices[level] = 25631.0 + static_cast<double>(level);
            price->bidQuantities[level] = price->askQuantities[level] = 10;
        }
        agent->prices[L"HSIZ6"] = price.Get();

        {
            CMainFrame frame(controller, executor);
            auto* view = new CVEXAView(controller, executor, {});
            frame.setView(view);
            view->OnInitialUpdate();
            frame.show();
            view->LoadContract(L"HSIZ6");
            QCoreApplication::processEvents();
            PaintWatch watch(view->depthList()->viewport());

            std::vector<double> micros = PacedFromAnotherThread([&](int i) {
                // A new best bid every event, so every event changes what the list shows.
                price->updateCount = static_cast<std::uint64_t>(i) + 2;
                price->bidPrices[0] = 25629.0 - (i % 2);
                const qmx::ZqSharedPtrT<MarketDataPriceUpdateResult> update(
                    new FakePriceUpdate(std::vector<std::wstring>{}));
                static_cast<FakePriceUpdate*>(update.Get())->prices.push_back(price.Get());
                const std::uint64_t seen = watch.painted();
                executor.onPriceUpdate(update);
                return watch.waitPast(seen);
            });
            if (micros.size() != static_cast<std::size_t>(kEvents))
                state.SkipWithError("a price event was never painted");
            else
                Report(state, micros);
        }
    }
}

// A widget that fills itself, as cheap a repaint as a widget of that size can have.
class BareWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), (++paints_ % 2) ? Qt::white : Qt::lightGray);
    }

private:
    int paints_ = 0;
};

void BM_BareCrossThreadRepaint(benchmark::State& state) {
    App();
    for (auto _ : state) {
        // The size of the main view's depth list.
        BareWidget widget;
        widget.resize(650, 48);
        widget.show();
        QCoreApplication::processEvents();
        PaintWatch watch(&widget);
        std::vector<double> micros = PacedFromAnotherThread([&](int) {
            const std::uint64_t seen = watch.painted();
            QMetaObject::invokeMethod(
                &widget, [&widget] { widget.update(); }, Qt::BlockingQueuedConnection);
            return watch.waitPast(seen);
        });
        if (micros.size() != static_cast<std::size_t>(kEvents))
            state.SkipWithError("a repaint never came");
        else
            Report(state, micros);
    }
}

BENCHMARK(BM_BareCrossThreadRepaint)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PriceEventToMainViewRepaint)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
