#include "gui/foreign/InstallForeignWindows.h"

#include <memory>

#include "gui/common/AgentExecutor.h"
#include "gui/foreign/ForeignSource.h"
#include "gui/foreign/OrderDonePositionFrm.h"
#include "gui/shell/TabPages.h"
#include "gui/shell/controller/ApplicationController.h"
#include "gui/shell/controller/QtWindowAdapters.h"

namespace dorvane::vexa::frontend {

void InstallForeignWindows(TabPageMakers& /*pages*/, PopupWindowMakers& popups,
                           ApplicationController& controller, AgentExecutor& executor) {
    // One source for every foreign window; it asks the executor for the agent at each call.
    auto source =
        std::make_shared<ApiForeignMarketSource>([&executor] { return executor.getAgent(); });
    if (!popups.orderDonePosition)
        popups.orderDonePosition = [source, &controller,
                                    &executor]() -> std::shared_ptr<IOrderDonePositionFrm> {
            auto window =
                MakePopupWindow<OrderDonePositionFrm>(*source, executor, controller.getUIMetrics());
            window->CreateModeless();
            return window;
        };
}

}  // namespace dorvane::vexa::frontend
