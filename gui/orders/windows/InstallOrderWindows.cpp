/*
 * Connects the order windows and the order service to the controller. Five makers each build a new
 * modeless window per call, while the amend sender, the confirmation and the quick-order placer
 * are set once, during the install. The order, amend and OCO windows, the amend sender and the
 * placer all share the one OrderActionHelper passed in. It is held by plain pointer or reference,
 * so it has to stay alive as long as any of them can be used.
 */
#include "gui/orders/windows/InstallOrderWindows.h"

#include <memory>

#include "gui/controller/ApplicationController.h"
#include "gui/controller/MainUXMessageHub.h"
#include "gui/orders/windows/OrderAmendFrm.h"
#include "gui/orders/windows/OrderDoneWizardFrm.h"
#include "gui/orders/windows/OrderOCOWizardFrm.h"
#include "gui/orders/windows/OrderPlaceFrm.h"
#include "gui/orders/windows/OrderProgressReportFrm.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/windowkit/QtWindowAdapters.h"

namespace dorvane::vexa::frontend {

namespace {

// The hub's re-input of an amend, through the order service.
class OrderServiceAmends final : public PendingAmendSender {
public:
    explicit OrderServiceAmends(OrderActionHelper& helper) : helper_(helper) {}
    int SendPendingAmend(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                         std::optional<double> price, std::optional<double> stopPrice,
                         std::int32_t quantity) override {
        // Absent prices go on as empty optionals, and the service's result comes back unchanged.
        return helper_.SendPendingAmend(order, price, stopPrice, quantity);
    }

private:
    OrderActionHelper& helper_;
};

}  // namespace

void InstallOrderWindows(PopupWindowMakers& makers, ApplicationController& controller,
                         AgentExecutor& executor, OrderActionHelper& helper) {
    // The makers copy this pointer, which can not be null because it is taken from a reference.
    OrderActionHelper* service = &helper;
    makers.orderPlace = [&controller, &executor, service]() -> std::shared_ptr<IOrderPlaceFrm> {
        auto window = MakePopupWindow<OrderPlaceFrm>(controller, executor, service);
        window->CreateModeless();
        return window;
    };
    makers.orderAmend = [&controller, &executor, service]() -> std::shared_ptr<IOrderAmendFrm> {
        auto window = MakePopupWindow<OrderAmendFrm>(controller, executor, service);
        window->CreateModeless();
        return window;
    };
    makers.orderDoneWizard = [&controller, &executor]() -> std::shared_ptr<IOrderDoneWizardFrm> {
        auto window = MakePopupWindow<OrderDoneWizardFrm>(controller, executor);
        window->CreateModeless();
        return window;
    };
    makers.orderOCOWizard = [&controller, &executor,
                             service]() -> std::shared_ptr<IOrderOCOWizardFrm> {
        auto window = MakePopupWindow<OrderOCOWizardFrm>(controller, executor, service);
        window->CreateModeless();
        return window;
    };
    // Unlike the other makers this one takes arguments: the order and `sent` are chosen by the
    // caller at each call, while the two flags around `sent` stay false for windows made here.
    makers.orderProgress = [&controller, &executor](
                               const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                               bool sent) -> std::shared_ptr<IOrderProgressReportFrm> {
        auto window = MakePopupWindow<OrderProgressReportFrm>(controller, executor, order, false,
                                                              sent, false);
        window->CreateModeless();
        return window;
    };
    // The makers share ownership of this adapter, but the adapter only refers to the service.
    makers.pendingAmends = std::make_shared<OrderServiceAmends>(helper);
    // The answer is whatever RunOrderConfirmation returns. `duplicate` is not called here, only
    // passed on with the order.
    controller.setOrderConfirmation(
        [&controller, &executor](const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                                 const std::function<bool()>& duplicate) {
            return RunOrderConfirmation(controller, executor, order, duplicate);
        });
    controller.setQuickOrderPlacer(service);
}

}  // namespace dorvane::vexa::frontend
