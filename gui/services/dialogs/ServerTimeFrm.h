#pragma once
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "api/include/IAgent.h"
#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/services/dialogs/ServerClockRules.h"

// The modeless "Server-time" window: the trading server's clock in large digits. Each "T"
// press asks the server once; the window then moves the time on by itself, one second per
// tick. Closing only hides it and blanks the clock.
namespace dorvane::vexa::frontend {

class ServerTimeFrm : public QWidget, private EventWindow {
public:
    using AgentGetter = std::function<qmx::ZqSharedPtrT<api::IAgent>()>;

    ServerTimeFrm(EventBridge& bridge, AgentGetter agent, QWidget* parent = nullptr);
    ~ServerTimeFrm() override;

    // Sets the title and subscribes the window for query results.
    void CreateModeless();
    // Starts the one-second timer unless the clock runs, then asks the server (tag 396).
    void StartClock();

    WindowHandle handle() const { return registration_.handle(); }
    const ServerClockRules& Rules() const { return rules_; }
    bool TimerRunning() const { return timer_.isActive(); }
    // One tick of the timer (the timer calls it; tests too).
    void OnTimer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    EventBridge& bridge_;
    AgentGetter agent_;
    WindowRegistration registration_;
    ServerClockRules rules_;
    QTimer timer_;
};

// The main view's "T" button: the first press makes the window; every press shows it, brings
// it to the top and starts the clock. The window lives until the launcher goes.
class ServerClockLauncher {
public:
    ServerClockLauncher(EventBridge& bridge, ServerTimeFrm::AgentGetter agent)
        : bridge_(bridge), agent_(std::move(agent)) {}
    void OnServerTimeButton();
    ServerTimeFrm* Window() const { return window_.get(); }

private:
    EventBridge& bridge_;
    ServerTimeFrm::AgentGetter agent_;
    std::unique_ptr<ServerTimeFrm> window_;
};

}  // namespace dorvane::vexa::frontend
