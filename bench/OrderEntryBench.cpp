// An order from the main view's BUY button, in-process over the real libVEXAApi.so, the gateway
// simulator with its order book and a private mosquitto: the click (every prompt off) to the
// simulator's record of the placing request, and the click to the progress window's close on
// the order reply (closed: the event loop's turn that closed it is over; ended: the hub has
// hidden and ended it, before whatever else that turn runs); also the click to the order-placed
// event reaching the hub, and the making of the progress window. The floor, in the same run and
// against the same simulator and broker: the API library's own round trip (IAgent::placeOrder to
// the order reply event), as agent_order_bench measures it. The floor's agent logs out before the
// program starts. p50/p99 in microseconds.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/AgentBenchHost.h"
#include "bench/BenchApp.h"
#include "bench/BenchKit.h"
#include "gui/common/StartOptions.h"
#include "gui/controller/MainUXMessageHub.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"
#include "platform/DebugOutput.h"

namespace {

using namespace vexa::bench;
namespace ui = dorvane::vexa::frontend;

constexpr int kOrders = 500;
constexpr int kPlaceTag = 284;

QApplication& App() {
    return OffscreenApp("order_entry_bench");
}

// The simulator, its broker and the settings folder, shared by both benchmarks; the time each
// placing request was recorded (the simulator records a request once it has answered it).
struct Peers {
    Peers() {
        ready = gateway.Start("vexa-order-entry-bench", [this](const std::string& line) {
            const auto at = Clock::now();
            const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
            if (!request.is_object() || request["tag"] != kPlaceTag) return;
            std::lock_guard lock(mutex);
            ++placed;
            placedAt = at;
        });
        if (!ready) return;
        // The program and the floor both log in as DEMO01: the broker password is its own.
        const std::string ini = gateway.folder + "/VEXA.ini";
        std::string text = ReadFile(ini);
        text = std::regex_replace(text, std::regex("Password=.*"),
                                  "Password=" + gateway.broker->info().Password("DEMO01"));
        std::ofstream(ini) << text;
    }
    int Placed(Clock::time_point* at) {
        std::lock_guard lock(mutex);
        if (at != nullptr) *at = placedAt;
        return placed;
    }
    GatewayWithBroker gateway;
    bool ready = false;
    std::mutex mutex;
    int placed = 0;
    Clock::time_point placedAt;
};

Peers& SharedPeers() {
    static Peers peers;
    return peers;
}

void BM_Floor_ApiOrderRoundTrip(benchmark::State& state) {
    Peers& peers = SharedPeers();
    ApiLibrary api;
    Events events;
    qmx::ZqSharedPtrT<ILocationInfo> location;
    qmx::ZqSharedPtrT<IAgent> agent;
    if (!peers.ready || !api.Load() || !(agent = api.Connected(events, std::addressof(location)))) {
        state.SkipWithError("no API library host");
        return;
    }
    agent->login(L"DEMO01", L"demo-password", location, false);
    if (!events.Wait(&Events::m_loaded, 1) ||
        agent->enableSubscription(L"DEMO01", false, 250) != 0 ||
        !events.Wait(&Events::m_messaging, 1)) {
        agent->shutdown(0);
        state.SkipWithError("no login or no messaging");
        return;
    }
    qmx::ZqSharedPtrT<IContract> contract;
    qmx::ZqSharedPtrT<ISingleOrder> order;
    agent->getContract(L"HSIZ6", std::addressof(contract));
    agent->createSingleOrder(contract, std::addressof(order));
    order->setAction(1);
    order->setAccount(L"A12345");
    order->setQuantity(1);
    order->setSide(1);
    order->setOrderType(2);
    order->setPrice(20001);  // below the market: the order rests, one reply each
    // Until the broker passes the replies on (the subscription may land a moment late).
    bool warm = false;
    for (int i = 0; i < 20 && !warm; ++i) {
        const int before = events.Count(&Events::m_placed);
        agent->placeOrder(order, 1);
        Clock::time_point replied;
        warm = events.WaitForReply(before, &replied);
    }
    std::vector<double> micros;
    for (auto _ : state) {
        if (!warm) break;
        const int before = events.Count(&Events::m_placed);
        const auto start = Clock::now();
        agent->placeOrder(order, 1);
        Clock::time_point replied;
        if (!events.WaitForReply(before, &replied)) {
            state.SkipWithError("no order reply event");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(replied - start).count());
    }
    if (!warm) state.SkipWithError("no order reply ever came");
    agent->shutdown(0);
    ReportPercentiles(state, micros, "reply");
}

// Plays the user at the login: "Login" once enabled, "I Agree" and "OK".
class LoginDriver {
public:
    LoginDriver() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
        timer_.start();
    }

private:
    void Step() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            const QString title = w->windowTitle();
            const auto click = [w](const QString& text) {
                for (auto* b : w->findChildren<QAbstractButton*>())
                    if (b->text() == text && b->isEnabled() && b->isVisible()) {
                        b->click();
                        return true;
                    }
                return false;
            };
            if (title.startsWith(QStringLiteral("Login"))) {
                auto* login = w->findChild<QAbstractButton*>(QString::number(ui::kCtlLogin));
                if (login && login->isEnabled() && !pressed_) {
                    pressed_ = true;
                    login->click();
                }
            } else if (!click(QStringLiteral("I Agree")) && title == QStringLiteral("Message")) {
                click(QStringLiteral("OK"));
            }
        }
    }
    QTimer timer_;
    bool pressed_ = false;
};

// A progress window that notes when the hub ends it.
class TimedProgressWindow final : public ui::IOrderProgressReportFrm {
public:
    TimedProgressWindow(std::shared_ptr<ui::IOrderProgressReportFrm> window,
                        Clock::time_point& endedAt)
        : window_(std::move(window)), endedAt_(endedAt) {}
    bool OnOrderUpdate(const qmx::ZqSharedPtrT<dorvane::vexa::api::IOrderDetail>& order) override {
        return window_->OnOrderUpdate(order);
    }
    ui::WindowHandle GetSafeHwnd() const override { return window_->GetSafeHwnd(); }
    void ShowWindow(int command) override { window_->ShowWindow(command); }
    void BringWindowToTop() override { window_->BringWindowToTop(); }
    ui::WindowRect GetWindowRect() const override { return window_->GetWindowRect(); }
    void MoveWindow(int left, int top) override { window_->MoveWindow(left, top); }
    void DestroyWindow() override {
        window_->DestroyWindow();
        endedAt_ = Clock::now();
    }

private:
    std::shared_ptr<ui::IOrderProgressReportFrm> window_;
    Clock::time_point& endedAt_;
};

template <typename W>
W* Control(QWidget& root, int id) {
    return root.findChild<W*>(QString::number(id));
}

// Spins the event loop (no waiting in it: the figure is the program's, not a sleep's) until
// `done`; false after `timeoutMs`.
template <typename F>
bool SpinUntil(F done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QApplication::processEvents();
    }
    return true;
}

void BM_BuyClickToSimulatorAndProgressClose(benchmark::State& state) {
    Peers& peers = SharedPeers();
    App();
    ::vexa::platform::SetDebugSink([](std::string_view) {});
    if (!peers.ready) {
        state.SkipWithError("no peers");
        return;
    }
    ui::CVEXAApp app;
    ui::StartOptions options = ui::PresetStartOptions();
    ui::ApplyStartArgument(options, L"-noupdate");
    ui::ApplyStartArgument(options, L"-setLoginID=DEMO01");
    ui::ApplyStartArgument(options, L"-setLoginCredential=demo-password");
    {
        LoginDriver driver;
        if (!app.InitInstance(options)) {
            state.SkipWithError("the program did not start");
            return;
        }
    }
    ui::CVEXAView& view = *app.mainView();
    ui::UserSettings& settings = app.controller().getUserSettings();
    settings.setPromptPlaceOrder(false);
    settings.setPromptPrice(false);
    settings.setPromptStockFuturesPrice(false);
    settings.setPromptDuplicateOrder(false);
    settings.setPopupForDoneOrder(false);
    settings.setSoundMode(false);
    int made = 0;
    // The last window's making, its return to the hub and its end.
    Clock::time_point madeAt, shownAt, endedAt;
    view.hub().setProgressWindowMaker(
        [&, maker = app.controller().popups().makers().orderProgress](
            const qmx::ZqSharedPtrT<dorvane::vexa::api::ISingleOrder>& order, bool sent) {
            ++made;
            madeAt = Clock::now();
            auto window = maker(order, sent);
            shownAt = Clock::now();
            return window ? std::make_shared<TimedProgressWindow>(std::move(window), endedAt)
                          : nullptr;
        });
    view.OnEventMessage(ui::WM_VEXA_MAIN_SELECT_CONTRACT, reinterpret_cast<ui::WParam>(L"HSIZ6"),
                        0);
    Control<QComboBox>(view, ui::kCtlAccount)->setEditText(QStringLiteral("A12345"));
    Control<QLineEdit>(view, ui::kCtlPrice)->setText(QStringLiteral("20001"));
    Control<QLineEdit>(view, ui::kCtlQuantity)->setText(QStringLiteral("1"));
    auto* buy = Control<QPushButton>(view, ui::kCtlBuy);
    // One order, and its window closed, before any figure: the broker's subscription is live.
    std::vector<double> toSimulator, toClosed, toEnded, toMade, making;
    bool ok = false;
    for (int warm = 0; warm < 20 && !ok; ++warm) {
        const int before = made;
        buy->click();
        ok = SpinUntil([&] { return made > before; }) &&
             SpinUntil([&] { return view.hub().progressWindows().empty(); });
    }
    // A window whose order reply never matched it within 2 s is counted as stuck, closed by
    // hand and left out of the figures.
    int stuck = 0;
    for (auto _ : state) {
        if (!ok) break;
        const int placedBefore = peers.Placed(nullptr);
        const int madeBefore = made;
        const auto start = Clock::now();
        buy->click();
        Clock::time_point recorded;
        ok = SpinUntil([&] { return made > madeBefore && peers.Placed(&recorded) > placedBefore; });
        if (!ok) break;
        if (!SpinUntil([&] { return view.hub().progressWindows().empty(); }, 2000)) {
            ++stuck;
            while (!view.hub().progressWindows().empty())
                view.hub().closeProgressWindow(view.hub().progressWindows().front()->GetSafeHwnd());
            continue;
        }
        const auto closed = Clock::now();
        toSimulator.push_back(std::chrono::duration<double, std::micro>(recorded - start).count());
        toClosed.push_back(std::chrono::duration<double, std::micro>(closed - start).count());
        toEnded.push_back(std::chrono::duration<double, std::micro>(endedAt - start).count());
        toMade.push_back(std::chrono::duration<double, std::micro>(madeAt - start).count());
        making.push_back(std::chrono::duration<double, std::micro>(shownAt - madeAt).count());
    }
    if (!ok) {
        const std::string why =
            "an order's progress window never closed: made " + std::to_string(made) + ", open " +
            std::to_string(view.hub().progressWindows().size()) + ", placed " +
            std::to_string(peers.Placed(nullptr)) + ", measured " + std::to_string(toClosed.size());
        state.SkipWithError(why.c_str());
    }
    ReportPercentiles(state, toSimulator, "simulator");
    ReportPercentiles(state, toClosed, "closed");
    ReportPercentiles(state, toEnded, "ended");
    ReportPercentiles(state, toMade, "placed_event");
    ReportPercentiles(state, making, "window_made");
    state.counters["stuck_windows"] = stuck;
    app.mainFrame()->close();
    app.ExitInstance();
}

BENCHMARK(BM_Floor_ApiOrderRoundTrip)
    ->Iterations(kOrders)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuyClickToSimulatorAndProgressClose)
    ->Iterations(kOrders)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
