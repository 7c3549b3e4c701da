#pragma once
#include <QDialog>
#include <functional>

#include "gui/controller/MainUXMessageHub.h"
#include "gui/orders/windows/OrderProgressRules.h"
#include "gui/services/windowkit/PopupWindowBase.h"

class QLabel;
class QPushButton;

// "Orders information": one order request in large type. In its confirmation role it runs
// modally with OK and Cancel; in its progress role it shows how the request went and the hub
// destroys it when an update answers it. Topmost in both roles.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;

class OrderProgressReportFrm final : public QDialog,
                                     public PopupWindowBase<IOrderProgressReportFrm> {
public:
    OrderProgressReportFrm(ApplicationController& controller, AgentExecutor& executor,
                           qmx::ZqSharedPtrT<api::ISingleOrder> order, bool confirmMode, bool sent,
                           bool duplicate, QWidget* parent = nullptr);
    ~OrderProgressReportFrm() override;

    // Builds and fills the window (hidden); the caller shows it.
    void CreateModeless();
    // True when `order` answers this window's request (the caller then destroys it).
    bool OnOrderUpdate(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) override;
    void ShowStatusText(const std::wstring& text) override;
    // The confirmation's status line with the duplicate wording or without.
    void MarkDuplicate(bool duplicate);

    const OrderProgressRules& rules() const { return rules_; }
    // The controls by id (tests, screenshots).
    QLabel* Label(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void Fill();

    ApplicationController& controller_;
    AgentExecutor& executor_;
    OrderProgressRules rules_;
    bool built_ = false;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The confirmation of an order action: the window modal in its confirmation role; true on OK,
// false on Cancel or the close box. `duplicate` chooses the duplicate wording, read again when
// the idle lock's hold shows the window again.
bool RunOrderConfirmation(ApplicationController& controller, AgentExecutor& executor,
                          const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                          const std::function<bool()>& duplicate);

}  // namespace dorvane::vexa::frontend
