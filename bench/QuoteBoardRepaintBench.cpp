// The "Data,P/L" page's quote board of 200 contracts under 10,000 price updates a second,
// offscreen: a notification thread hands the agent executor each update (one contract's new
// record) at its due time, the bridge sends it to the page on the GUI thread, the board writes
// the row; the time runs from the update's due time to the end of the first repaint of the
// board's viewport that began after the board wrote the update's row. All 200 rows are on
// screen. Beside it, in the same run, the floor: the same updates through the same executor and
// bridge to an empty handler, to its return. p50/p99 in microseconds per update. The same rate also
// comes as the library delivers prices: one notice per subscription interval with the latest record
// of each of the 200 contracts, timed from the notice's due time to the repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "FakeAgent.h"
#include "FakeMarketAgent.h"
#include "bench/BenchApp.h"
#include "bench/BenchKit.h"
#include "bench/EmptyWindow.h"
#include "bench/FakeExecutorWorld.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/CsvExport.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/QtMessagePump.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/controls/UIMetrics.h"
#include "gui/marketdata/MarketDataPage.h"
#include "gui/settings/UserSettings.h"
#include "platform/DebugOutput.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace vexa_test;
using namespace ::vexa::bench;
using Clock = std::chrono::steady_clock;

constexpr int kContracts = 200;
constexpr int kUpdates = 20000;
constexpr double kUpdatesPerSecond = 10000;

QApplication& App() {
    return OffscreenApp("quote_board_repaint_bench");
}

void Report(benchmark::State& state, const std::vector<double>& micros) {
    ReportPercentiles(state, micros, nullptr, "updates");
}

std::wstring Code(int i) {
    wchar_t text[16];
    std::swprintf(text, 16, L"T%03dF7", i);
    return text;
}

// A notice of one price that looks a code up as the library's notice does (by wcscmp).
class OnePriceUpdate final : public qmx::ZqSharedObjectImplT<MarketDataPriceUpdateResult> {
public:
    std::wstring code;
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price;
    std::uint32_t count() const override { return 1; }
    int find(const wchar_t* wanted,
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override {
        if (wanted == nullptr || out == nullptr || std::wcscmp(wanted, code.c_str()) != 0)
            return api::kErrNotFound;
        *out = price;
        return 0;
    }
    int item(std::uint32_t index,
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override {
        if (index != 0 || out == nullptr) return api::kErrNotFound;
        *out = price;
        return 0;
    }
};

// A fresh record of `contract` for round `round`: its prices and quantities differ from the
// previous round's, so each one rewrites the contract's row.
qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> PriceRecord(int contract, int round) {
    auto price = MakeApi<FakeApiPrice>();
    price->code = Code(contract);
    price->updateCount = static_cast<std::uint64_t>(round) + 2;
    const double last = 1000 + contract + (round % 7);
    price->open = 1000 + contract;
    price->high = last + 5;
    price->low = last - 5;
    price->last = last;
    price->previousClose = 1000 + contract;
    price->bestBid = last - 1;
    price->bestAsk = last + 1;
    for (std::size_t level = 0; level < 5; ++level) {
        price->bidPrices[level] = last - 1 - static_cast<double>(level);
        price->askPrices[level] = last + 1 + static_cast<double>(level);
        price->bidQuantities[level] = 10 + (round + static_cast<int>(level)) % 40;
        price->askQuantities[level] = 20 + (round * 7 + static_cast<int>(level)) % 40;
    }
    price->turnover = 100 + round;
    price->volume = 1 + round % 9;
    return qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>(price.Get());
}

// The updates, made before the run: update i carries a fresh record of contract i % 200.
std::vector<qmx::ZqSharedPtrT<MarketDataPriceUpdateResult>> MakeUpdates() {
    std::vector<qmx::ZqSharedPtrT<MarketDataPriceUpdateResult>> updates;
    updates.reserve(kUpdates);
    for (int i = 0; i < kUpdates; ++i) {
        auto update = MakeApi<OnePriceUpdate>();
        update->code = Code(i % kContracts);
        update->price = PriceRecord(i % kContracts, i / kContracts);
        updates.emplace_back(update.Get());
    }
    return updates;
}

// A notice of many prices, as the library's subscription processor sends one each interval:
// the latest record of every contract that changed since the last one.
class ManyPricesUpdate final : public qmx::ZqSharedObjectImplT<MarketDataPriceUpdateResult> {
public:
    std::vector<std::wstring> codes;
    std::vector<qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>> prices;
    std::uint32_t count() const override { return static_cast<std::uint32_t>(prices.size()); }
    int find(const wchar_t* wanted,
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override {
        if (wanted == nullptr || out == nullptr) return api::kErrNotFound;
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (std::wcscmp(wanted, codes[i].c_str()) == 0) {
                *out = prices[i];
                return 0;
            }
        return api::kErrNotFound;
    }
    int item(std::uint32_t index,
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const override {
        if (index >= prices.size() || out == nullptr) return api::kErrNotFound;
        *out = prices[index];
        return 0;
    }
};

// 10,000 price updates a second over 200 contracts change every contract within any interval
// of 20 ms or more, so each of the library's notices carries all 200 latest records.
std::vector<qmx::ZqSharedPtrT<MarketDataPriceUpdateResult>> MakeIntervalUpdates(int intervals) {
    std::vector<qmx::ZqSharedPtrT<MarketDataPriceUpdateResult>> updates;
    for (int round = 0; round < intervals; ++round) {
        auto update = MakeApi<ManyPricesUpdate>();
        for (int contract = 0; contract < kContracts; ++contract) {
            update->codes.push_back(Code(contract));
            update->prices.push_back(PriceRecord(contract, round));
        }
        updates.emplace_back(update.Get());
    }
    return updates;
}

// Records when each paint of a widget began and ended (GUI thread), by painting it itself.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    struct Paint {
        Clock::time_point begin, end;
        int pixelRows;  // the height the area painted spans
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painting_) return false;
        painting_ = true;
        const QRegion area = static_cast<QPaintEvent*>(event)->region();
        const auto begin = Clock::now();
        QCoreApplication::sendEvent(watched, event);  // past this filter, to the widget
        const auto end = Clock::now();
        // The pixel rows the area spans (a row of several changed cells counts once).
        QRegion rows;
        for (const QRect& rect : area) rows += QRect(0, rect.top(), 1, rect.height());
        int pixelRows = 0;
        for (const QRect& rect : rows) pixelRows += rect.height();
        paints.push_back({begin, end, pixelRows});
        painting_ = false;
        return true;
    }

private:
    bool painting_ = false;
};

// The time the window spends in its repaint passes (the update request that paints every dirty
// widget and flushes the backing store), GUI thread.
class PassLog : public QObject {
public:
    explicit PassLog(QWidget* window) { window->installEventFilter(this); }
    double millis = 0;
    int passes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || inside_) return false;
        inside_ = true;
        const auto begin = Clock::now();
        QCoreApplication::sendEvent(watched, event);
        millis += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        ++passes;
        inside_ = false;
        return true;
    }

private:
    bool inside_ = false;
};

// Stamps, on the GUI thread, each price notice once the board has written its rows: the page
// holds the notices the bridge hands it and writes them when the event loop turns, so every
// notice handed over since the last write is written by the next. The first paint that begins
// after the stamp is the first that shows the notice. (The caller's return on the notification
// thread comes a thread wake-up after the hand-over, sometimes after that paint began.)
class WrittenLog final : public EventWindow {
public:
    explicit WrittenLog(std::size_t notices) { stamps.reserve(notices); }
    std::vector<Clock::time_point> stamps;
    LResult OnEventMessage(unsigned message, WParam, LParam) override {
        if (message == WM_VEXA_PRICE_UPDATE) ++handed_;
        return 0;
    }
    void Written() {
        const auto now = Clock::now();
        while (stamps.size() < handed_) stamps.push_back(now);
    }

private:
    std::size_t handed_ = 0;
};

// Hands the updates to the executor one every `period` from a thread of its own while this
// thread runs the event loop; the time each call returned.
std::vector<Clock::time_point> Paced(
    AgentExecutor& executor,
    const std::vector<qmx::ZqSharedPtrT<MarketDataPriceUpdateResult>>& updates,
    Clock::time_point start, Clock::duration period) {
    std::vector<Clock::time_point> handled(updates.size());
    QEventLoop loop;
    std::thread notifier([&] {
        for (std::size_t i = 0; i < updates.size(); ++i) {
            const auto due = start + period * static_cast<long>(i);
            while (Clock::now() < due) std::this_thread::yield();
            executor.onPriceUpdate(updates[i]);
            handled[i] = Clock::now();
        }
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    notifier.join();
    // The last paints.
    QCoreApplication::processEvents();
    return handled;
}

Clock::duration Period() {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / kUpdatesPerSecond));
}

// The board under `updates`, one every `period`: from each one's due time to the end of the
// first paint of the board that began after its row was written.
void RunBoard(benchmark::State& state,
              const std::vector<qmx::ZqSharedPtrT<MarketDataPriceUpdateResult>>& updates,
              Clock::duration period, bool everyRowOnScreen = true) {
    App();
    ::vexa::platform::SetDebugSink([](std::string_view) {});
    for (auto _ : state) {
        ScratchHome home("board");
        FakeExecutorWorld world;
        if (!world.started) {
            state.SkipWithError("the executor did not start");
            return;
        }
        FakeMarketAgent agent;
        std::vector<std::optional<std::wstring>> codes;
        for (int i = 0; i < kContracts; ++i) codes.emplace_back(Code(i));
        agent.defaultSets[1] = codes;
        UIMetrics metrics;
        UserSettings settings;
        struct NoCsv : CsvSaveDialog {
            bool run(std::wstring&) override { return false; }
        } csv;
        {
            MarketDataPage page(MarketDataPage::Context{
                agent, world.executor, metrics, settings, csv, nullptr, {}, {}});
            page.CreatePage(QRect(0, 0, 661, 520), nullptr);
            // Every row on screen, or the page at the size the program's tab area gives it.
            CListCtrlEx& list = page.QuoteList();
            const Rect row = list.GetCellRect(0, 0);
            if (everyRowOnScreen) {
                const int height = (row.bottom - row.top) * (kContracts + 2) + row.top + 4;
                page.resize(661, height + 400);
                list.resize(list.width(), height);
            }
            page.show();
            QCoreApplication::processEvents();
            if (list.GetItemCount() != kContracts) {
                state.SkipWithError("the board does not list the set");
                return;
            }
            PaintLog log(list.viewport());
            PassLog passes(page.window());
            WrittenLog written(updates.size());
            WindowRegistration handedWindow(world.router, written);
            world.executor.subscribe(handedWindow.handle(), kEventPriceUpdate);
            page.onQuotesWritten = [&written] { written.Written(); };
            const auto start = Clock::now() + std::chrono::milliseconds(20);
            Paced(world.executor, updates, start, period);
            world.executor.unsubscribe(handedWindow.handle());
            page.onQuotesWritten = nullptr;
            const std::vector<Clock::time_point>& handled = written.stamps;
            if (handled.size() != updates.size()) {
                state.SkipWithError("notices were lost");
                return;
            }
            std::vector<double> micros;
            micros.reserve(handled.size());
            for (std::size_t i = 0; i < handled.size(); ++i) {
                const auto paint =
                    std::find_if(log.paints.begin(), log.paints.end(),
                                 [&](const auto& p) { return p.begin > handled[i]; });
                if (paint == log.paints.end()) continue;
                micros.push_back(std::chrono::duration<double, std::micro>(
                                     paint->end - (start + period * static_cast<long>(i)))
                                     .count());
            }
            const std::wstring lastRow = list.GetItemText(kContracts - 1, 6);
            if (micros.size() < handled.size() * 99 / 100 || lastRow.empty())
                state.SkipWithError("updates were not painted");
            else
                Report(state, micros);
            state.counters["paints"] = static_cast<double>(log.paints.size());
            double painting = 0;
            double pixelRows = 0;
            for (const auto& p : log.paints) {
                painting += std::chrono::duration<double, std::milli>(p.end - p.begin).count();
                pixelRows += p.pixelRows;
            }
            state.counters["paint_ms"] = painting;
            // Repaint passes of the whole window, and the board's rows painted per paint.
            state.counters["pass_ms"] = passes.millis;
            state.counters["passes"] = passes.passes;
            if (!log.paints.empty())
                state.counters["rows_per_paint"] = pixelRows /
                                                   static_cast<double>(log.paints.size()) /
                                                   std::max(1, row.bottom - row.top);
        }
    }
}

void BM_PriceUpdatesToQuoteBoardRepaint(benchmark::State& state) {
    RunBoard(state, MakeUpdates(), Period());
}

// The same rate as the library delivers it: one notice each interval (the subscription
// processor's 250 ms, and a tenth of it) carrying every contract's latest record; with every
// row on screen, and with the page at the size it has in the program, where the rows below
// the fold are written but not painted.
void BM_IntervalNoticesToQuoteBoardRepaint(benchmark::State& state) {
    const auto interval = std::chrono::milliseconds(state.range(0));
    const int intervals = static_cast<int>(std::chrono::seconds(10) / interval);
    RunBoard(state, MakeIntervalUpdates(intervals), interval, state.range(1) != 0);
}

// The floor: the same updates through the same executor and bridge to a subscribed window that
// does nothing, to the return of each call.
void BM_PriceUpdatesToEmptyHandler(benchmark::State& state) {
    App();
    for (auto _ : state) {
        FakeExecutorWorld world;
        if (!world.started) {
            state.SkipWithError("the executor did not start");
            return;
        }
        EmptyWindow window;
        WindowRegistration registration(world.router, window);
        world.executor.subscribe(registration.handle(), kEventPriceUpdate);
        const auto updates = MakeUpdates();
        const auto start = Clock::now() + std::chrono::milliseconds(20);
        const std::vector<Clock::time_point> handled =
            Paced(world.executor, updates, start, Period());
        std::vector<double> micros;
        for (std::size_t i = 0; i < handled.size(); ++i)
            micros.push_back(std::chrono::duration<double, std::micro>(
                                 handled[i] - (start + Period() * static_cast<long>(i)))
                                 .count());
        world.executor.unsubscribe(registration.handle());
        Report(state, micros);
    }
}

BENCHMARK(BM_PriceUpdatesToQuoteBoardRepaint)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Arguments: the interval in ms; 1 with all 200 rows on screen, 0 at the program's page size.
BENCHMARK(BM_IntervalNoticesToQuoteBoardRepaint)
    ->Args({250, 1})
    ->Args({25, 1})
    ->Args({250, 0})
    ->Args({25, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PriceUpdatesToEmptyHandler)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
