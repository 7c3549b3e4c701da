#pragma once
#include <QDialog>
#include <QWidget>
#include <memory>

#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/orderbook/StopLimitRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Stop Limit" tab: the entry form of server-side stop-limit orders, the list of the user's
// stop orders with an account filter, and the amend dialog of one stop order.
namespace dorvane::vexa::frontend {

class OrderActionHelper;
class SearchDialogs;
class UIMetrics;

class StopLimitAmendFrm final : public QDialog {
public:
    StopLimitAmendFrm(OrderBookHost& host, const StopOrders* all, std::function<void()> refresh,
                      OrderActionHelper* helper, QWidget* parent = nullptr);
    void LoadStopOrder(const StopOrderPtr& order);
    StopLimitAmendRules& rules() { return rules_; }
    QLineEdit* Edit(int id) const;
    QComboBox* Combo(int id) const;
    QPushButton* Button(int id) const;
    void OnPlace();
    void OnAmend();
    void OnWithdraw();

private:
    OrderActionHelper* Helper() const;
    void Act(StopAction (StopLimitAmendRules::*action)(OrderActionHelper&,
                                                       StopLimitAmendRules::Fields));

    StopLimitAmendRules rules_;
    OrderActionHelper* helper_;
    QLineEdit *condition_, *trigger_, *account_, *orderContract_, *orderPrice_, *quantity_;
    QComboBox *kind_, *compare_, *side_;
    QCheckBox* tPlusOne_;
};

class StopLimitPage final : public QWidget, public EventWindow {
public:
    // `helper` null takes OrderActionHelper::Instance() when a button needs it; `search` (may
    // be null) opens the pickers.
    StopLimitPage(OrderBookHost& host, EventBridge& bridge, const UIMetrics& metrics,
                  QWidget* parent = nullptr, SearchDialogs* search = nullptr,
                  OrderActionHelper* helper = nullptr);
    ~StopLimitPage() override;
    void CreatePage(const QRect& rect);
    WindowHandle handle() const { return registration_.handle(); }
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    StopLimitPageRules& rules() { return rules_; }
    CListCtrlEx& list() { return *list_; }
    StopLimitAmendFrm* amendDialog() const { return amend_.get(); }
    QLineEdit* Edit(int id) const;
    QComboBox* Combo(int id) const;
    QPushButton* Button(int id) const;
    void OnAdd();
    void OnChange();
    void OnWithdraw();
    void OpenAmendDialog(int row);

private:
    class Rows;
    OrderActionHelper* Helper() const;
    void Refresh();
    // The held contract follows the contract field (every change, and Enter in it).
    void OnContractChanged();

    OrderBookHost& host_;
    EventBridge& bridge_;
    StopLimitPageRules rules_;
    OrderActionHelper* helper_;
    SearchDialogs* search_;
    WindowRegistration registration_;
    std::unique_ptr<Rows> rows_;
    CListCtrlEx* list_ = nullptr;
    int contractWidth_ = 0;  // the first column's own width, before any state widens it
    std::unique_ptr<StopLimitAmendFrm> amend_;
    QLineEdit *contract_, *trigger_, *quantity_, *markup_;
    QComboBox *stopType_, *account_, *filter_;
    QCheckBox* tPlusOne_;
    QLabel* conditionHeading_ = nullptr;
    window_kit::OutOfDateLine* outOfDate_ = nullptr;  // a child of the list
    QWidget* form_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
