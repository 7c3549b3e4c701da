#pragma once
#include <QDialog>

#include "gui/orders/windows/OrderAmendRules.h"
#include "gui/services/windowkit/PopupWindowBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Change Order": one working order with a new price, a new quantity and, for a stop order,
// a new limit price; Change amends it and Cancel cancels it through the order service. The
// controller makes it once and reuses it; closing only hides it. Topmost.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
class OrderActionHelper;

class OrderAmendFrm final : public QDialog, public PopupWindowBase<IOrderAmendFrm> {
public:
    // `helper` null takes OrderActionHelper::Instance() when a button needs it.
    OrderAmendFrm(ApplicationController& controller, AgentExecutor& executor,
                  OrderActionHelper* helper = nullptr, QWidget* parent = nullptr);
    ~OrderAmendFrm() override;

    // Builds the window (hidden), topmost, subscribed to order updates.
    void CreateModeless();
    // Mode 1 opens it to cancel (the focus on Cancel).
    void SetOrderDetail(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                        std::uint8_t mode) override;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    void OnChange();
    void OnCancelOrder();
    void OnHide();

    const OrderAmendRules& rules() const { return rules_; }
    QLineEdit* Edit(int id) const;
    QPushButton* Button(int id) const;

private:
    // The books published again (a recovery): the held order may have finished meanwhile.
    void FollowBooks(bool local);
    OrderActionHelper* Helper() const;

    ApplicationController& controller_;
    AgentExecutor& executor_;
    OrderActionHelper* helper_;
    OrderAmendRules rules_;
    bool built_ = false;
    QWidget* limitRow_[3] = {};  // label, edit, spin
};

}  // namespace dorvane::vexa::frontend
