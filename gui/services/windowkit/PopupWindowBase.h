#pragma once
#include <QWidget>
#include <memory>

#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/services/windowkit/PopupWindows.h"
#include "gui/services/windowkit/QtWindowAdapters.h"

// The popup-window steps every popup window shares: a handle from the router (its closed
// notices carry it, events reach it), the screen rectangle, show and move, and an end that
// drops the subscription and the handle. The window object itself is deleted by its owner.
namespace dorvane::vexa::frontend {

template <typename Interface>
class PopupWindowBase : public Interface, public EventWindow {
public:
    PopupWindowBase(QWidget& window, EventBridge& bridge) : window_(window), bridge_(bridge) {
        registration_ = std::make_unique<WindowRegistration>(bridge.windows(), *this);
    }
    ~PopupWindowBase() override { End(); }

    WindowHandle GetSafeHwnd() const override {
        return registration_ ? registration_->handle() : kNoWindow;
    }
    void ShowWindow(int command) override { PopupShow(window_, command); }
    void BringWindowToTop() override { PopupBringToTop(window_); }
    WindowRect GetWindowRect() const override { return PopupScreenRect(window_); }
    void MoveWindow(int left, int top) override { PopupMove(window_, left, top); }
    void DestroyWindow() override {
        End();
        window_.hide();
    }
    LResult OnEventMessage(unsigned, WParam, LParam) override { return 0; }

protected:
    void Subscribe(unsigned mask) {
        if (registration_) bridge_.subscribe(registration_->handle(), mask);
    }
    bool IsDestroyed() const { return !registration_; }
    EventBridge& bridge() { return bridge_; }
    // For a window whose members must not outlive its subscription.
    void End() {
        if (!registration_) return;
        bridge_.unsubscribe(registration_->handle());
        registration_.reset();
    }

private:
    QWidget& window_;
    EventBridge& bridge_;
    std::unique_ptr<WindowRegistration> registration_;
};

}  // namespace dorvane::vexa::frontend
