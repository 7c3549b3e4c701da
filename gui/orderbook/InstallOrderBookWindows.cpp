/*
 * Connects the order book's windows to the application controller and the agent executor. A host
 * object forwards the windows' requests to those two and holds nothing but references to them. The
 * install step captures one shared host in factory lambdas and puts them into the maker slots that
 * are still empty, so a page or window is built only when its maker is called. Controller,
 * executor and metrics are captured by reference and must outlive the makers and what they build.
 */
#include "gui/orderbook/InstallOrderBookWindows.h"

#include "gui/common/AgentExecutor.h"
#include "gui/common/CsvExport.h"
#include "gui/common/TabPageMakers.h"
#include "gui/common/UserMessages.h"
#include "gui/controller/ApplicationController.h"
#include "gui/orderbook/OrderBookPages.h"
#include "gui/orderbook/OrderBookWindows.h"
#include "gui/orderbook/StopLimitPage.h"
#include "gui/services/orders/OrderActionHelper.h"

namespace dorvane::vexa::frontend {

namespace {

class ControllerHost final : public OrderBookHost {
public:
    ControllerHost(ApplicationController& controller, AgentExecutor& executor)
        : controller_(controller), executor_(executor) {}

    qmx::ZqSharedPtrT<api::IAgent> agent() const override { return executor_.getAgent(); }
    std::wstring loginId() const override { return executor_.getLoginId(); }
    UserSettings& settings() override { return controller_.getUserSettings(); }
    ProfileRights rights() const override { return controller_.getProfileRights(); }
    std::vector<std::wstring> approvalReasons() const override {
        return controller_.getApprovalReasons();
    }
    std::wstring productVersion() const override { return GetProductVersion(); }
    bool gatewayUp() const override { return executor_.gatewayUp(); }
    void showOrderAmend(bool local, const OrderPtr& order, bool cancel) override {
        controller_.popups().showOrderAmendFrm(local, order, cancel ? 1 : 0);
    }
    void showApproval(const OrderPtr& order) override {
        controller_.popups().showLocalOrderApprovalWizardFrm(order, 0);
    }
    bool showDoneNotice(const OrderPtr& order, bool perOrder, bool sameOrderOnly) override {
        return controller_.popups().showOrderDoneWizardFrm(order, perOrder, sameOrderOnly);
    }
    // The popup call hands the dialog back through `window`. A pointer still null afterwards means
    // there is no dialog to show, and the false result tells the caller so.
    bool showOpenOCOWizard(const OrderPtr& order) override {
        std::shared_ptr<IOrderOCOWizardFrm> window;
        controller_.popups().showOrderOCOWizardFrm(window, order, true);
        if (!window) return false;
        window->ShowWindow(kSwShowNormal);
        return true;
    }
    // Works like the OCO lookup above, but a null window is passed over silently because there is
    // no result to report it with.
    void showDonePosition(const OrderPtr& order) override {
        std::shared_ptr<IOrderDonePositionFrm> window;
        controller_.popups().showOrderDonePositionFrm(window, order);
        if (window) window->ShowWindow(kSwShowNormal);
    }
    void showDoneOrderView() override { controller_.popups().showLocalDoneOrderViewFrm(); }
    void selectMainContract(const std::wstring& code) override {
        executor_.notifyMainContractSelected(code);
    }
    bool updateOCOEntries(const api::IOrderDetail& order) override {
        return controller_.updateOCOEntriesFromOrder(order);
    }
    void postOrderRulesChanged() override { executor_.postOrderRulesChanged(0); }
    bool isOCORuleOrder(const api::IOrderDetail& order) const override {
        return controller_.isOCORuleOrder(order);
    }
    bool doneNoticeGate(const std::wstring& inputer) override {
        return OrderActionHelper::IsOutsideCheckedHours(executor_, controller_.getAccountProfile(),
                                                        inputer);
    }
    void playSound(const std::wstring& fileName) override { PlayAlertSound(fileName); }
    // The account lookup is built from the agent current at this export and lives only for the
    // call, so no agent is kept between exports.
    void exportOrders(bool local, const OrderList& rows) override {
        ApiContractAgent accounts(executor_.getAgent());
        ExportOrdersToCsv(controller_.getCsvSaveDialog(), accounts, local, rows);
    }

private:
    ApplicationController& controller_;
    AgentExecutor& executor_;
};

}  // namespace

std::unique_ptr<OrderBookHost> MakeOrderBookHost(ApplicationController& controller,
                                                 AgentExecutor& executor) {
    return std::make_unique<ControllerHost>(controller, executor);
}

void InstallOrderBookWindows(TabPageMakers& pages, PopupWindowMakers& popups,
                             ApplicationController& controller, AgentExecutor& executor,
                             std::shared_ptr<OrderBookHost> shared) {
    // Must run before the lambdas below copy `shared`: each copy then refers to the same host,
    // whether passed in or made here.
    if (!shared) shared = MakeOrderBookHost(controller, executor);
    const UIMetrics& metrics = controller.getUIMetrics();
    // Common builder for both panel makers, which copy it because this local is gone when they
    // run. Pages receive the host as a plain reference, so the `shared` captured here is what
    // keeps it alive for them.
    auto panel = [shared, &executor, &metrics](const QRect& rect, QWidget* parent, bool local,
                                               bool approval) -> QWidget* {
        auto* page = new OrderPanelPage(*shared, executor, metrics, local, approval, parent);
        page->CreatePage(rect);
        // The handle is read from the page after CreatePage has run; keep this order.
        SetPageHandle(*page, page->handle());
        return page;
    };
    // A slot that is already filled keeps its maker, so a caller can install its own beforehand,
    // and a second call replaces nothing.
    if (!pages.localPanel)
        pages.localPanel = [panel](const QRect& rect, QWidget* parent, bool approval) {
            return panel(rect, parent, true, approval);
        };
    if (!pages.foreignPanel)
        pages.foreignPanel = [panel](const QRect& rect, QWidget* parent) {
            // Foreign panels have no approval variant: both flags are fixed to false, whereas the
            // local maker passes on its caller's `approval`.
            return panel(rect, parent, false, false);
        };
    if (!pages.pages[kStopLimitTab])
        pages.pages[kStopLimitTab] = [shared, &executor, &metrics, &controller](
                                         const QRect& rect, QWidget* parent) -> QWidget* {
            // The search dialogs are fetched when the page is built, not at install time, which is
            // why this maker also captures the controller.
            auto* page = new StopLimitPage(*shared, executor, metrics, parent,
                                           controller.getSearchDialogs());
            page->CreatePage(rect);
            SetPageHandle(*page, page->handle());
            return page;
        };
    if (!popups.localDoneOrderView)
        popups.localDoneOrderView = [shared, &executor, &metrics]() {
            // Each call makes a new window owned by the returned pointer; the maker keeps no copy.
            return std::make_shared<LocalDoneOrderViewFrm>(*shared, executor, metrics);
        };
    if (!popups.approvalWizard)
        popups.approvalWizard = [shared, &executor, &metrics]() {
            return std::make_shared<LocalOrderApprovalWizardFrm>(*shared, executor, metrics);
        };
}

}  // namespace dorvane::vexa::frontend
