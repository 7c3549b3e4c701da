#include "gui/alerts/AlertWindows.h"

#include "gui/alerts/PriceAlertPage.h"
#include "gui/shell/controller/ApplicationController.h"

namespace dorvane::vexa::frontend {

void InstallAlertWindows(AlertPageMaker& alertTab, PopupWindowMakers& popups,
                         ApplicationController& controller, AgentExecutor& executor) {
    (void)popups;  // the margin windows are not built yet
    if (!alertTab)
        alertTab = [&controller, &executor](const QRect& rect, QWidget* parent) {
            // The pickers are the controller's; the order service is its instance.
            auto* page = new PriceAlertPage(controller, executor, nullptr);
            page->CreatePage(rect, parent);
            return static_cast<QWidget*>(page);
        };
}

}  // namespace dorvane::vexa::frontend
