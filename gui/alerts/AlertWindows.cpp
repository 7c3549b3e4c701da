/*
 * Hooks this folder's windows into the program by storing factory functions in the two maker
 * holders. Nothing is built at install time: a later call to a maker constructs the window, runs
 * its creation step and hands it back. The lambdas keep references to the controller and executor,
 * so both must still exist whenever a maker runs.
 */
#include "gui/alerts/AlertWindows.h"

#include "gui/alerts/MarginWindows.h"
#include "gui/alerts/PriceAlertPage.h"
#include "gui/common/TabPageMakers.h"
#include "gui/controller/ApplicationController.h"
#include "gui/services/windowkit/QtWindowAdapters.h"

namespace dorvane::vexa::frontend {

void InstallAlertWindows(AlertPageMaker& alertTab, PopupWindowMakers& popups,
                         ApplicationController& controller, AgentExecutor& executor) {
    if (!alertTab)
        alertTab = [&controller, &executor](const QRect& rect, QWidget* parent) {
            // The pickers are the controller's; the order service is its instance.
            auto* page = new PriceAlertPage(controller, executor, nullptr);
            // The widgets are built before the page's handle is stored for the main view, so
            // whoever finds the handle finds a finished page.
            page->CreatePage(rect, parent);
            // The main view reaches the page by this handle (the contract it selects).
            SetPageHandle(*page, page->handle());
            return static_cast<QWidget*>(page);
        };
    popups.marginCallList = [&controller, &executor]() -> std::shared_ptr<IMarginCallListFrm> {
        auto window = MakePopupWindow<MarginCallListFrm>(controller, executor);
        window->CreateModeless();
        return window;
    };
    popups.watchDog = [&controller, &executor]() -> std::shared_ptr<IWatchDogFrm> {
        auto window = MakePopupWindow<WatchDogFrm>(controller, executor);
        // The main view is looked up when the window opens, not at install. With none present, the
        // details window is created without a parent.
        MainViewAnchor* view = controller.popups().mainView();
        window->CreateModeless(view != nullptr ? view->widget() : nullptr);
        return window;
    };
    popups.marginTable = [&controller, &executor]() -> std::shared_ptr<IMarginTableFrm> {
        auto window = MakePopupWindow<MarginTableFrm>(controller, executor);
        window->CreateModeless();
        return window;
    };
    popups.marginCalculator = [&controller, &executor]() -> std::shared_ptr<IMarginCalculatorFrm> {
        auto window = MakePopupWindow<MarginCalculatorFrm>(controller, executor);
        window->CreateModeless();
        return window;
    };
}

}  // namespace dorvane::vexa::frontend
