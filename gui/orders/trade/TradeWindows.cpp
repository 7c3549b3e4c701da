#include "gui/orders/trade/TradeWindows.h"

#include "gui/common/AgentExecutor.h"
#include "gui/info/NavigatorFrm.h"
#include "gui/orders/windows/OrderPopupWindow.h"
#include "gui/shell/controller/ApplicationController.h"
#include "gui/shell/controller/QtWindowAdapters.h"

namespace dorvane::vexa::frontend {

namespace {

// The navigator as the controller holds it; its buttons open the controller's popups.
class NavigatorWindow final : public NavigatorFrm,
                              public OrderPopupWindow<INavigatorFrm>,
                              private NavigatorActions {
public:
    NavigatorWindow(ApplicationController& controller, AgentExecutor& executor, QWidget* parent)
        : NavigatorFrm(static_cast<NavigatorActions&>(*this), executor, parent),
          OrderPopupWindow<INavigatorFrm>(*this, executor),
          popups_(controller.popups()) {}

private:
    void ShowMarginTable() override { popups_.showMarginTableFrm(); }
    void ShowFastTrade() override { popups_.showFastTradeFrm(); }
    void ShowQuickTrade() override { popups_.showQuickTradeFrm(); }
    void ShowMarginCalculator() override { popups_.showMarginCalculatorFrm(); }

    PopupWindowManager& popups_;
};

}  // namespace

void InstallTradeWindows(PopupWindowMakers& makers, ApplicationController& controller,
                         AgentExecutor& executor, OrderActionHelper* helper) {
    (void)helper;
    makers.navigator = [&controller, &executor]() -> std::shared_ptr<INavigatorFrm> {
        MainViewAnchor* view = controller.popups().mainView();
        auto window = MakePopupWindow<NavigatorWindow>(controller, executor,
                                                       view != nullptr ? view->widget() : nullptr);
        window->CreateModeless();
        return window;
    };
}

}  // namespace dorvane::vexa::frontend
