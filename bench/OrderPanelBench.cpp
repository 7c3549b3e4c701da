// The local order panel holding 10,000 orders, in-process over the real libVEXAApi.so and the
// gateway simulator: the time from an order update reaching the panel to its lists repainted
// (offscreen; the panel with its Need Approval tab, so four order lists). The floors, in the same
// run over the same agent and rows: the four bare IAgent::queryOrders calls the update makes,
// and the repaint of the same rows by bare owner-data lists of the same size (as
// list_repaint_bench repaints its rows). The orders come from the simulator's order book through
// the login's recovery. p50/p99 in microseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/AgentBenchHost.h"
#include "bench/BenchApp.h"
#include "bench/BenchKit.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ColumnTables.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/QtMessagePump.h"
#include "gui/common/StartOptions.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/controls/UIMetrics.h"
#include "gui/orderbook/OrderBookPages.h"
#include "gui/settings/UserSettings.h"

namespace {

using namespace vexa::bench;
namespace ui = dorvane::vexa::frontend;

constexpr int kWorking = 8000, kWaiting = 1000, kWithdrawn = 1000;
constexpr int kOrders = kWorking + kWaiting + kWithdrawn;
constexpr const wchar_t* kUser = L"agente2e";
constexpr int kPanelWidth = 600, kPanelHeight = 800;

QApplication& App() {
    return OffscreenApp("order_panel_bench");
}

template <typename Body>
double Micros(Body&& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

bool Until(const std::function<bool()>& done, int seconds = 60) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What the panel asks of the program; nothing it opens is wanted here.
class PanelHost final : public ui::OrderBookHost {
public:
    explicit PanelHost(ui::AgentExecutor& executor) : executor_(executor) {
        rights_.localTrading = rights_.foreignTrading = rights_.canApprove = true;
        rights_.userType = 0;
    }
    qmx::ZqSharedPtrT<IAgent> agent() const override { return executor_.getAgent(); }
    std::wstring loginId() const override { return kUser; }
    ui::UserSettings& settings() override { return settings_; }
    ui::ProfileRights rights() const override { return rights_; }
    std::vector<std::wstring> approvalReasons() const override { return {}; }
    std::wstring productVersion() const override { return L"1.0"; }
    void showOrderAmend(bool, const ui::OrderPtr&, bool) override {}
    void showApproval(const ui::OrderPtr&) override {}
    bool showDoneNotice(const ui::OrderPtr&, bool, bool) override { return false; }
    bool showOpenOCOWizard(const ui::OrderPtr&) override { return false; }
    void showDonePosition(const ui::OrderPtr&) override {}
    void showDoneOrderView() override {}
    void selectMainContract(const std::wstring&) override {}
    bool updateOCOEntries(const IOrderDetail&) override { return false; }
    bool isOCORuleOrder(const IOrderDetail&) const override { return false; }
    void postOrderRulesChanged() override {}
    bool doneNoticeGate(const std::wstring&) override { return false; }
    void playSound(const std::wstring&) override {}
    void exportOrders(bool, const ui::OrderList&) override {}

private:
    ui::AgentExecutor& executor_;
    ui::UserSettings settings_;
    ui::ProfileRights rights_;
};

// A bare owner-data list showing fixed texts: the floor of a list's repaint.
class TextRows final : public ui::CListCtrlEx::CallbackHandler, public ui::ListDisplayInfoSource {
public:
    std::vector<std::vector<std::wstring>> rows;
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        const auto& cells = rows[static_cast<std::size_t>(row)];
        if (static_cast<std::size_t>(col) < cells.size())
            text = cells[static_cast<std::size_t>(col)];
    }
};

class ListColumns final : public ui::ColumnList {
public:
    explicit ListColumns(ui::CListCtrlEx& list) : list_(list) {}
    void setDoubleBufferedWithInfoTips() override {}
    void insertColumn(int index, const std::wstring& caption, int format, int width) override {
        list_.InsertColumn(index, caption, format, width);
    }

private:
    ui::CListCtrlEx& list_;
};

// The simulator's book with 10,000 orders of the user, the program's agent executor logged in
// (the orders recovered into its store), and the local panel over it, shown.
struct World {
    GatewayWithBroker gateway;
    ui::MessageRouter router;
    std::unique_ptr<ui::QtMessagePump> pump;
    std::unique_ptr<ui::AgentExecutor> executor;
    std::unique_ptr<PanelHost> host;
    ui::UIMetrics metrics;
    ui::OrderPanelPage* panel = nullptr;
    qmx::ZqSharedPtrT<IOrderDetail> updated;  // a working order, the update every round repeats
    bool ready = false;
    double recoveryMillis = 0;  // login to all recovered orders in the agent's lists

    World() {
        App();
        if (!gateway.Start("order_panel_bench", {})) return;
        auto& book = *gateway.orders;
        for (int i = 0; i < kOrders; ++i) {
            const bool waiting = i >= kWorking && i < kWorking + kWaiting;
            const std::string number =
                book.PlaceLocal("agente2e", i % 2 ? "A12345" : "B67890", "HSIZ6", i % 2,
                                1 + i % 500, waiting ? 150 : 1 + i % 7);
            if (i >= kWorking + kWaiting) book.Answer(153, {number, "100", "agente2e"});
        }
        pump = std::make_unique<ui::QtMessagePump>(router);
        executor = std::make_unique<ui::AgentExecutor>(router);
        StartOptions options = ui::PresetStartOptions();
        options.skipFFODownload = 1;
        if (executor->startup(options) != 0) return;
        auto agent = executor->getAgent();
        agent->connect(0);
        qmx::ZqSharedPtrT<ObjectList<ILocationInfo>> locations;
        qmx::ZqSharedPtrT<ILocationInfo> location;
        if (!Until([&] {
                return agent->getLocationInfoList(std::addressof(locations)) == 0 && locations &&
                       locations->item(0, std::addressof(location)) == 0;
            }))
            return;
        const auto loginAt = Clock::now();
        agent->login(kUser, L"secret", location, false);
        // Loaded once the recovered orders are all in the agent's lists.
        if (!Until([&] { return Count(*agent) == kOrders; })) return;
        recoveryMillis = std::chrono::duration<double, std::milli>(Clock::now() - loginAt).count();

        host = std::make_unique<PanelHost>(*executor);
        panel = new ui::OrderPanelPage(*host, *executor, metrics, true, true);
        panel->CreatePage(QRect(0, 0, kPanelWidth, kPanelHeight));
        panel->show();
        panel->OnEventMessage(ui::WM_VEXA_ORDER_LIST_READY, 1, 0);
        QApplication::processEvents();
        qmx::ZqSharedPtrT<IOrderDetailView> working;
        if (agent->queryOrders(true, 1, std::addressof(working)) != 0 || !working ||
            working->item(working->count() / 2, std::addressof(updated)) != 0)
            return;
        ready = panel->rules().Page(0).store().Count() == kWorking;
    }

    static std::uint32_t Count(IAgent& agent) {
        std::uint32_t total = 0;
        for (int kind = 0; kind < 4; ++kind) {
            qmx::ZqSharedPtrT<IOrderDetailView> list;
            if (agent.queryOrders(true, kind, std::addressof(list)) == 0 && list)
                total += list->count();
        }
        return total;
    }
};

World& TheWorld() {
    static World* world = [] {
        auto* made = new World();  // lives until the process ends, with its threads
        // Its broker is a process of its own and would outlive this one.
        std::atexit([] {
            if (TheWorld().gateway.broker) TheWorld().gateway.broker->Stop();
        });
        return made;
    }();
    return *world;
}

// An order update to the panel's lists repainted: four queries, sorts, filters, repaint.
void BM_PanelOrderUpdateToRepaint(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.ready) {
        state.SkipWithError("the panel did not fill with the book's orders");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        // Each update a frame after the last refresh, as a lone update comes (a stream of them
        // is refreshed once a frame). The wait runs nothing: what the last update left for the
        // event loop still runs inside the next measurement, as it did back to back.
        const auto resume =
            Clock::now() + std::chrono::milliseconds(ui::OrderPanelPage::kRefreshIntervalMs);
        while (Clock::now() < resume) {
        }
        micros.push_back(Micros([&] {
            w.panel->OnEventMessage(ui::WM_VEXA_ORDER_UPDATE,
                                    reinterpret_cast<ui::WParam>(w.updated.Get()), 0);
            QApplication::processEvents();
        }));
    }
    state.counters["orders"] = kOrders;
    state.counters["recovery_ms"] = w.recoveryMillis;
    ReportPercentiles(state, std::move(micros), "update_to_repaint");
}

// Floor: the four queries alone, on the same agent and book.
void BM_Floor_FourQueryOrders(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.ready) {
        state.SkipWithError("the panel did not fill with the book's orders");
        return;
    }
    auto agent = w.executor->getAgent();
    std::vector<double> micros;
    for (auto _ : state) {
        micros.push_back(Micros([&] {
            for (int kind : {1, 0, 3, 2}) {
                qmx::ZqSharedPtrT<IOrderDetailView> list;
                agent->queryOrders(true, kind, std::addressof(list));
                benchmark::DoNotOptimize(list);
            }
        }));
    }
    ReportPercentiles(state, std::move(micros), "four_queries");
}

// Floor: bare owner-data lists of the panel's visible lists (the Working tab and the done
// list), the same columns, sizes and rows, told their row counts again and repainted.
void BM_Floor_ListRepaintOfTheSameRows(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.ready) {
        state.SkipWithError("the panel did not fill with the book's orders");
        return;
    }
    struct Bare {
        TextRows rows;
        ui::CListCtrlEx* list;
    };
    static std::vector<std::unique_ptr<Bare>> lists = [&] {
        std::vector<std::unique_ptr<Bare>> made;
        const auto copy = [&](ui::OrderRowStore& store, int styleKind, bool marker,
                              ui::CListCtrlEx& shown) {
            auto bare = std::make_unique<Bare>();
            for (int r = 0; r < store.Count(); ++r) {
                std::vector<std::wstring> cells;
                for (int c = 0; c < shown.GetColumnCount(); ++c)
                    cells.push_back(store.CellText(r, c, w.panel->rules().accounts()));
                bare->rows.rows.push_back(std::move(cells));
            }
            bare->list = new ui::CListCtrlEx(ui::MakeListStyle(w.metrics, styleKind), &bare->rows);
            ListColumns columns(*bare->list);
            ui::ColumnKindMap kinds;
            if (marker)
                ui::SetupOrderListColumnsWithMarker(columns, kinds);
            else
                ui::SetupOrderListColumns17(columns, kinds);
            bare->list->SetOwnerData(&bare->rows);
            bare->list->resize(shown.size());
            bare->list->show();
            made.push_back(std::move(bare));
        };
        copy(w.panel->rules().Page(0).store(), 5, true, w.panel->Page(0)->view().list());
        copy(w.panel->rules().doneStore(), 6, false, w.panel->DoneList().list());
        QApplication::processEvents();
        return made;
    }();
    std::vector<double> micros;
    for (auto _ : state) {
        micros.push_back(Micros([&] {
            for (auto& bare : lists) {
                bare->list->SetRowCount(static_cast<int>(bare->rows.rows.size()));
                bare->list->viewport()->update();
            }
            QApplication::processEvents();
        }));
    }
    ReportPercentiles(state, std::move(micros), "list_repaint");
}

BENCHMARK(BM_PanelOrderUpdateToRepaint)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_Floor_FourQueryOrders)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_Floor_ListRepaintOfTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
