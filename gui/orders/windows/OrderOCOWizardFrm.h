#pragma once
#include <QDialog>

#include "gui/orders/windows/OCOWizardRules.h"
#include "gui/services/windowkit/PopupWindowBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Input OCO Order": turns a filled order into an OCO rule of a stop-loss and a limit leg.
// Confirm checks the quantity, asks, stores the rule, announces it and has the OCO rules place
// its pair at once (the order is done); an order that has a rule already is refused. Closing
// reports to the main view, whose controller then destroys it. Topmost.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
class OrderActionHelper;

class OrderOCOWizardFrm final : public QDialog, public PopupWindowBase<IOrderOCOWizardFrm> {
public:
    OrderOCOWizardFrm(ApplicationController& controller, AgentExecutor& executor,
                      OrderActionHelper* helper = nullptr, QWidget* parent = nullptr);
    ~OrderOCOWizardFrm() override;

    // Builds the window (hidden), topmost; T+1 and Confirm follow the user's rights.
    void CreateModeless();
    void SetOrderDetail(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                        std::uint8_t mode) override;
    bool IsSameOrder(const std::wstring& orderNo) const override;

    void OnConfirm();
    void OnOCOClicked();
    void RefreshStopLeg();
    void RefreshLimitLeg();

    const OCOWizardRules& rules() const { return rules_; }
    OCOWizardInput Input() const;
    QCheckBox* Box(int id) const;
    QLineEdit* Edit(int id) const;
    QLabel* Label(int id) const;
    QPushButton* Button(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowPrices();
    bool RefusedAsSecondPair();

    ApplicationController& controller_;
    AgentExecutor& executor_;
    OrderActionHelper* helper_;
    OCOWizardRules rules_;
    bool built_ = false;
};

}  // namespace dorvane::vexa::frontend
