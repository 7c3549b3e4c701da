#include "gui/orders/trade/TradeWindows.h"

#include "gui/common/AgentExecutor.h"
#include "gui/info/NavigatorFrm.h"
#include "gui/orders/trade/AccumTradeFrm.h"
#include "gui/orders/trade/FastTradeFrm.h"
#include "gui/orders/trade/QuickTradeFrm.h"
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
        MainViewAnchor* view = controller.popups().mainView();
        auto window = MakePopupWindow<NavigatorWindow>(controller, executor,
                                                       view != nullptr ? view->widget() : nullptr);
        window->CreateModeless();
        return window;
    };
}

}  // namespace dorvane::vexa::frontend
