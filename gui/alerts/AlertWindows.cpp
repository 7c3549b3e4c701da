#include "gui/alerts/AlertWindows.h"

#include <memory>

#include "gui/alerts/PriceAlertPage.h"
#include "gui/common/AgentExecutor.h"
#include "gui/info/PickerDialogs.h"
#include "gui/info/PickerSource.h"
#include "gui/shell/controller/ApplicationController.h"

namespace dorvane::vexa::frontend {

namespace {

// The pickers the page's "S" buttons open, over the executor's agent of each call.
struct Pickers {
    Pickers(ApplicationController& controller, AgentExecutor& executor)
        : source([&executor] { return executor.getAgent(); }),
          dialogs(controller.getUIMetrics(), source) {}
    ApiPickerSource source;
    PickerDialogs dialogs;
};

}  // namespace

void InstallAlertWindows(AlertPageMaker& alertTab, PopupWindowMakers& popups,
                         ApplicationController& controller, AgentExecutor& executor) {
    (void)popups;
    auto pickers = std::make_shared<Pickers>(controller, executor);
    if (!alertTab)
        alertTab = [&controller, &executor, pickers](const QRect& rect, QWidget* parent) {
            auto* page = new PriceAlertPage(controller, executor, &pickers->dialogs);
            page->CreatePage(rect, parent);
            return static_cast<QWidget*>(page);
        };
}

}  // namespace dorvane::vexa::frontend
