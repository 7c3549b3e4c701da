#pragma once
// Stub windows for the bridge: each registers with a MessageRouter for a handle and records the
// messages it handles (on the GUI thread), copying what a borrowed argument says so a test can
// read it after the handler. A pump helper runs the router's queue on the test's thread.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"

namespace vexa_test {

using dorvane::vexa::frontend::EventWindow;
using dorvane::vexa::frontend::LParam;
using dorvane::vexa::frontend::LResult;
using dorvane::vexa::frontend::MessageRouter;
using dorvane::vexa::frontend::WindowHandle;
using dorvane::vexa::frontend::WParam;

struct ReceivedMessage {
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    // What the borrowed wParam said: a text message's text, an order's number and status,
    // the codes of a price update, a result's code.
    std::wstring text;
};

class StubWindow : public EventWindow {
public:
    explicit StubWindow(MessageRouter& router);
    ~StubWindow() override;
    StubWindow(const StubWindow&) = delete;
    StubWindow& operator=(const StubWindow&) = delete;

    WindowHandle handle() const { return handle_; }
    // Destroys the handle early (later messages to it return 0).
    void Destroy();

    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    // Runs inside OnEventMessage, after the message was recorded.
    std::function<LResult(unsigned message, WParam wParam, LParam lParam)> onMessage;
    LResult answer = 1;

    std::vector<ReceivedMessage> Received() const;
    std::vector<unsigned> Messages() const;
    std::size_t Count(unsigned message) const;
    void Clear();

    // How a handler reads the borrowed argument of `message`, for the record's text.
    static std::wstring Describe(unsigned message, WParam wParam, LParam lParam);

private:
    MessageRouter& router_;
    WindowHandle handle_;
    mutable std::mutex mutex_;
    std::vector<ReceivedMessage> received_;
};

// Runs the router's queue on this thread until `done` holds or `timeout` passes; false on
// time-out.
bool PumpUntil(MessageRouter& router, const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace vexa_test
