// The foreign pages under 10,000 price updates a second, offscreen: the futures page listing 40
// contracts, and the option chain of 18 strikes (calls, puts and the underlying) showing prices
// or delta and implied volatility. Each update moves one subscribed contract (new bid, ask, last,
// volume and turnover) and reaches the page's price handler through the message router as the
// executor delivers it; the time runs from the update's due time to the end of the paint of the
// rows it changed (the pages mark only those rows dirty). As the event loop does, the updates due
// by then are handled first and then the dirty rows painted once. Beside them, in the same run,
// the floor: the same updates to an empty handler. p50/p99 in microseconds per update, and the
// paints the lists received.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "Fakes.h"
#include "ForeignFakes.h"
#include "bench/BenchApp.h"
#include "bench/BenchKit.h"
#include "bench/EmptyWindow.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/foreign/ForeignFuturesPage.h"
#include "gui/foreign/ForeignOptionsPage.h"
#include "gui/settings/UserSettings.h"
#include "platform/DebugOutput.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace vexa_test;
using namespace ::vexa::bench;
using Clock = std::chrono::steady_clock;

constexpr int kUpdates = 20000;
constexpr double kUpdatesPerSecond = 10000;

QApplication& App() {
    QApplication& app = OffscreenApp("foreign_quote_bench");
    LoadSubstituteFonts();
    return app;
}

void Report(benchmark::State& state, const std::vector<double>& micros) {
    ReportPercentiles(state, micros, nullptr, "updates");
}

// The updates, one contract each, going round the codes: around `base[code]` the prices step
// back and forth and volume and turnover grow, so every update rewrites cells of its row.
std::vector<std::shared_ptr<FakeUpdate>> Updates(const std::map<std::wstring, double>& base) {
    std::vector<std::shared_ptr<FakeUpdate>> updates;
    updates.reserve(kUpdates);
    std::map<std::wstring, std::uint64_t> versions;
    auto code = base.begin();
    for (int i = 0; i < kUpdates; ++i, ++code) {
        if (code == base.end()) code = base.begin();
        auto price = std::make_shared<FakePrice>();
        price->code = code->first;
        price->version = ++versions[code->first] + 1;
        const double step = static_cast<double>(i % 5) * 0.25;
        price->bid = code->second + step - 0.25;
        price->ask = code->second + step + 0.25;
        price->last = code->second + step;
        price->bidPrices[0] = price->bid;
        price->askPrices[0] = price->ask;
        price->bidQuantities[0] = 1 + i % 40;
        price->askQuantities[0] = 1 + (i * 7) % 40;
        price->volume = 100 + i;
        price->turnover = 1000 + i;
        price->open = code->second;
        price->high = code->second + 2;
        price->low = code->second - 2;
        price->change = step;
        price->f201 = L"2024-3-5 9:7:0";
        auto update = std::make_shared<FakeUpdate>();
        update->prices[code->first] = std::move(price);
        updates.push_back(std::move(update));
    }
    return updates;
}

// Sends the updates at kUpdatesPerSecond to `target`; whenever updates are due, all of them are
// handled, then `settle` (the repaint) runs once. Each update's time from due to settled.
template <typename Settle>
std::vector<double> Paced(MessageRouter& router, WindowHandle target,
                          const std::vector<std::shared_ptr<FakeUpdate>>& updates, Settle settle) {
    return PacedBatches(
        static_cast<int>(updates.size()), kUpdatesPerSecond,
        [&](int i) {
            const PriceUpdateView& view = *updates[static_cast<std::size_t>(i)];
            router.sendMessage(target, WM_VEXA_PRICE_UPDATE,
                               reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&view)),
                               0);
        },
        settle);
}

// Counts the paints of the widgets it watches: proof that the updates reached the screen.
struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The event loop's turn after the handlers: the dirty rows are painted.
void PaintDirty() {
    QApplication::processEvents();
}

void Click(QWidget& window, int id) {
    if (auto* button = window.findChild<QPushButton*>(window_kit::IdName(id))) button->click();
    QApplication::processEvents();
}

// The main view's tab area the pages are made in.
struct TabArea {
    QWidget widget;
    TabArea() {
        widget.resize(900, 600);
        widget.show();
    }
    QRect rect() const { return QRect(QPoint(0, 0), widget.size()); }
};

// The codes a page subscribed, each with a price near its kind's market.
std::map<std::wstring, double> Subscribed(const FakeForeignSource& source, double underlying) {
    std::map<std::wstring, double> base;
    for (const auto& [key, codes] : source.held)
        for (const auto& code : codes) {
            auto contract = source.contracts.find(code);
            double price = underlying;
            if (contract != source.contracts.end() && contract->second.type != L'F') {
                const double strike = contract->second.strike.value_or(underlying);
                const double inside =
                    contract->second.type == L'C' ? underlying - strike : strike - underlying;
                price = std::max(inside, 0.0) + 40;
            }
            base[code] = price;
        }
    return base;
}

void BM_FuturesPageUpdatesToRepaint(benchmark::State& state) {
    App();
    ::vexa::platform::SetDebugSink([](std::string_view) {});
    for (auto _ : state) {
        ScratchHome home("foreign");
        TabArea area;
        FakeForeignSource source;
        source.futuresExchanges = {L"CME"};
        source.exchangeValues = {{L"CME", 1}};
        static constexpr const wchar_t* kMonths = L"FGHJKMNQUVXZ";
        for (int i = 0; i < 40; ++i) {
            const std::wstring commodity = L"C" + std::to_wstring(i / 4);
            const std::wstring code = commodity + kMonths[i % 12] + L"27";
            source.AddContract(Futures(L"CME", code, commodity, 2027, 1 + i % 12));
        }
        FakeWatchMarkets markets;
        markets.markets = {L"CME"};
        FakeBridge bridge;
        ContractListSet lists;
        UIMetrics metrics;
        auto* page = new ForeignFuturesPage(source, markets, bridge, lists, metrics, {});
        page->CreatePage(area.rect(), &area.widget);
        page->show();
        Click(*page, ForeignFuturesPage::kPriceSwitch);
        const auto updates = Updates(Subscribed(source, 6000));
        PaintDirty();
        PaintCounter counter;
        page->List().viewport()->installEventFilter(&counter);
        std::vector<double> micros = Paced(bridge.router, page->handle(), updates, PaintDirty);
        if (page->List().GetItemCount() != 40 || page->List().GetItemText(0, 5).empty() ||
            counter.paints == 0) {
            state.SkipWithError("the page never showed its quotes");
        } else {
            Report(state, micros);
            state.counters["paints"] = counter.paints;
        }
        delete page;
    }
}

// view 0: the chain's prices; view 1: delta and implied volatility in the outer columns.
void BM_OptionChainUpdatesToRepaint(benchmark::State& state) {
    App();
    ::vexa::platform::SetDebugSink([](std::string_view) {});
    for (auto _ : state) {
        ScratchHome home("foreign");
        TabArea area;
        FakeForeignSource source;
        source.optionExchanges = {L"CME"};
        source.seriesCodes = {L"LO"};
        source.seriesNames = {L"Crude Oil"};
        source.years = {2027};
        source.months = {3};
        source.tradingDates = {{2027, 3, 19}};
        source.interestRate = 0.04;
        const auto underlying = Futures(L"CME", L"CLH27", L"CL", 2027, 3);
        source.underlyings = {underlying};
        source.contracts[L"CLH27"] = underlying;
        for (int i = 0; i < 40; ++i) {
            const double strike = 2000 + 50 * i;
            const std::wstring text = std::to_wstring(static_cast<int>(strike));
            for (wchar_t type : {L'C', L'P'}) {
                auto option = Option(std::wstring(1, type) + text, type, strike, text);
                source.options.push_back(option);
                source.contracts[*option.code] = option;
            }
        }
        FakeBridge bridge;
        UIMetrics metrics;
        auto* page = new ForeignOptionsPage(source, bridge, metrics);
        page->CreatePage(area.rect(), &area.widget);
        page->show();
        QApplication::processEvents();
        if (auto* strikes =
                page->findChild<QComboBox*>(window_kit::IdName(ForeignOptionsPage::kStrikeCombo))) {
            strikes->setCurrentIndex(strikes->findText(QStringLiteral("2900")));
            Q_EMIT strikes->activated(strikes->currentIndex());
        }
        if (auto* view =
                page->findChild<QComboBox*>(window_kit::IdName(ForeignOptionsPage::kViewCombo))) {
            view->setCurrentIndex(static_cast<int>(state.range(0)));
            Q_EMIT view->activated(view->currentIndex());
        }
        Click(*page, ForeignOptionsPage::kShowButton);
        const auto base = Subscribed(source, 2900);
        const auto updates = Updates(base);
        PaintDirty();
        PaintCounter counter;
        page->Grid().GetList().viewport()->installEventFilter(&counter);
        page->Header().viewport()->installEventFilter(&counter);
        std::vector<double> micros = Paced(bridge.router, page->handle(), updates, PaintDirty);
        CListCtrlEx& list = page->Grid().GetList();
        if (list.GetItemCount() != 18 || base.size() != 37 || list.GetItemText(9, 0).empty() ||
            counter.paints == 0) {
            state.SkipWithError("the chain never showed its quotes");
        } else {
            Report(state, micros);
            state.counters["paints"] = counter.paints;
        }
        delete page;
    }
}

// The floor: the same updates, the same router, a handler that does nothing and no paint.
void BM_PriceUpdatesToEmptyHandler(benchmark::State& state) {
    App();
    std::map<std::wstring, double> base;
    for (int i = 0; i < 40; ++i) base[L"C" + std::to_wstring(i)] = 6000;
    const auto updates = Updates(base);
    for (auto _ : state) {
        MessageRouter router;
        router.bindGuiThread();
        EmptyWindow window;
        WindowRegistration registration(router, window);
        std::vector<double> micros = Paced(router, registration.handle(), updates, [] {});
        Report(state, micros);
    }
}

BENCHMARK(BM_FuturesPageUpdatesToRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptionChainUpdatesToRepaint)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriceUpdatesToEmptyHandler)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
