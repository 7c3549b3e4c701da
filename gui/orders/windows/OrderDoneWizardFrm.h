#pragma once
#include <QDialog>

#include "gui/services/orders/OrderDoneRules.h"
#include "gui/services/windowkit/PopupWindowBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Order Done": a filled order over all windows, with an SMS about it for the users who may
// send one and, for a local order when the profile allows, the way to its OCO wizard. The
// persistent notice (made at start-up) only hides; the others report closing and the controller
// destroys them.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;

class OrderDoneWizardFrm final : public QDialog, public PopupWindowBase<IOrderDoneWizardFrm> {
public:
    OrderDoneWizardFrm(ApplicationController& controller, AgentExecutor& executor,
                       QWidget* parent = nullptr);
    ~OrderDoneWizardFrm() override;

    // Builds the window (hidden), topmost.
    void CreateModeless();
    void ShowOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) override;
    void MarkPersistent() override { persistent_ = true; }
    bool IsSameOrder(const std::wstring& orderNo) const override;
    void OnSmsSent(const std::wstring& text, bool success) override;
    bool IsShown() const override { return isVisible(); }

    void OnSend();
    // "OCO": the wizard of the notice's order, shown; then the notice goes as its close box
    // would take it, a persistent one only hidden.
    void OnOco();

    bool holdsOrder() const { return static_cast<bool>(order_); }
    QLabel* Label(int id) const;
    QLineEdit* SmsEdit() const { return sms_; }
    QPushButton* SendButton() const { return send_; }
    QPushButton* OcoButton() const { return oco_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ApplicationController& controller_;
    AgentExecutor& executor_;
    qmx::ZqSharedPtrT<api::IOrderDetail> order_;
    bool persistent_ = false;
    bool built_ = false;
    QPushButton* oco_ = nullptr;
    QPushButton* send_ = nullptr;
    QLineEdit* sms_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
