/*
 * Fills four makers with lambdas that build a window each time they are called, so the install
 * itself creates none. The three trade windows are handed back as they are. The navigator comes in
 * two parts: a Qt panel in the main view, whose buttons go back to the controller's popups, and a
 * holder returned to the caller. Either part may go first, and a QPointer lets the holder notice a
 * panel that is gone.
 */
#include "gui/orders/trade/TradeWindows.h"

#include <QPointer>

#include "gui/common/AgentExecutor.h"
#include "gui/controller/ApplicationController.h"
#include "gui/orders/trade/AccumTradeFrm.h"
#include "gui/orders/trade/FastTradeFrm.h"
#include "gui/orders/trade/QuickTradeFrm.h"
#include "gui/services/dialogs/NavigatorFrm.h"
#include "gui/services/windowkit/PopupWindowBase.h"
#include "gui/services/windowkit/QtWindowAdapters.h"

namespace dorvane::vexa::frontend {

namespace {

// The navigator's panel; its buttons open the controller's popups.
class NavigatorPanel final : public NavigatorFrm, private NavigatorActions {
public:
    // NavigatorFrm is built before the NavigatorActions base, so its constructor may keep this
    // reference but not call through it.
    NavigatorPanel(ApplicationController& controller, AgentExecutor& executor, QWidget* parent)
        : NavigatorFrm(static_cast<NavigatorActions&>(*this), executor, parent),
          popups_(controller.popups()) {}

private:
    void ShowMarginTable() override { popups_.showMarginTableFrm(); }
    void ShowFastTrade() override { popups_.showFastTradeFrm(); }
    void ShowQuickTrade() override { popups_.showQuickTradeFrm(); }
    void ShowMarginCalculator() override { popups_.showMarginCalculatorFrm(); }

    PopupWindowManager& popups_;
};

// The navigator as the controller holds it. The panel is a child of the main view, which
// deletes it with itself while the controller may still hold this object (the main frame
// goes before the controller at exit): every step checks that the panel is still there.
class NavigatorWindow final : public INavigatorFrm {
public:
    explicit NavigatorWindow(NavigatorPanel* panel) : panel_(panel) {}
    // deleteLater leaves the deletion to the event loop, so the panel is not destroyed in the
    // middle of one of its own events. If the main view has deleted it already, the pointer is
    // null and nothing is deleted twice.
    ~NavigatorWindow() override {
        if (panel_) panel_->deleteLater();
    }

    WindowHandle GetSafeHwnd() const override { return kNoWindow; }
    void ShowWindow(int command) override {
        if (panel_) PopupShow(*panel_, command);
    }
    void BringWindowToTop() override {
        if (panel_) PopupBringToTop(*panel_);
    }
    WindowRect GetWindowRect() const override {
        return panel_ ? PopupScreenRect(*panel_) : WindowRect{};
    }
    void MoveWindow(int left, int top) override {
        if (panel_) PopupMove(*panel_, left, top);
    }
    // Only hides: the panel survives, and a later ShowWindow can bring it back. Its deletion waits
    // for this object's destructor.
    void DestroyWindow() override {
        if (panel_) panel_->hide();
    }

private:
    QPointer<NavigatorPanel> panel_;
};

}  // namespace

void InstallTradeWindows(PopupWindowMakers& makers, ApplicationController& controller,
                         AgentExecutor& executor, OrderActionHelper* helper) {
    makers.quickTrade = [&controller, &executor, helper]() -> std::shared_ptr<IQuickTradeFrm> {
        auto window = MakePopupWindow<QuickTradeFrm>(controller, executor, helper);
        window->CreateModeless();
        return window;
    };
    makers.fastTrade = [&controller, &executor, helper]() -> std::shared_ptr<IFastTradeFrm> {
        auto window = MakePopupWindow<FastTradeFrm>(controller, executor, helper);
        window->CreateModeless();
        return window;
    };
    makers.accumTrade = [&controller, &executor, helper]() -> std::shared_ptr<IAccumTradeFrm> {
        auto window = MakePopupWindow<AccumTradeFrm>(controller, executor, helper);
        window->CreateModeless();
        return window;
    };
    makers.navigator = [&controller, &executor]() -> std::shared_ptr<INavigatorFrm> {
        // The main view is looked up at each call, so one set after the install is still found.
        // Without a view the panel has no parent, and its holder is what deletes it.
        MainViewAnchor* view = controller.popups().mainView();
        auto* panel =
            new NavigatorPanel(controller, executor, view != nullptr ? view->widget() : nullptr);
        panel->CreateModeless();
        return std::make_shared<NavigatorWindow>(panel);
    };
}

}  // namespace dorvane::vexa::frontend
