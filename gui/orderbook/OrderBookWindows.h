/*
 * Declares the two popup windows as Qt dialogs that are also targets of the event bridge. Each
 * owns a rules object with its state and keeps plain pointers to child widgets, which Qt deletes
 * with their parent. Callers and messages change the rules first, and the private Sync then
 * carries the result to the screen.
 */
#pragma once
#include <QDialog>
#include <map>
#include <memory>

#include "gui/common/WindowKit.h"
#include "gui/orderbook/ApprovalRules.h"
#include "gui/orderbook/OrderBookPages.h"
#include "gui/services/windowkit/PopupWindowBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The order book's popup windows: "Order Done" (made at start, hidden until the panel's Done)
// and "Order Approval" (made on first use). Closing either only hides it.
namespace dorvane::vexa::frontend {

class LocalDoneOrderViewFrm final : public QDialog, public PopupWindowBase<ILocalDoneOrderViewFrm> {
public:
    LocalDoneOrderViewFrm(OrderBookHost& host, EventBridge& bridge, const UIMetrics& metrics,
                          QWidget* parent = nullptr);
    ~LocalDoneOrderViewFrm() override;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    DoneOrderViewRules& rules() { return rules_; }
    OrderListView& view() { return *view_; }
    QLineEdit* AccountEdit() const { return account_; }
    // Null when no check box has this id.
    QCheckBox* Check(int id) const;
    QPushButton* PrintButton() const { return print_; }

private:
    void Sync();
    void FromControls();
    void resizeEvent(QResizeEvent* event) override;

    // Declared before view_, which is built on its store, so the view is destroyed first.
    DoneOrderViewRules rules_;
    std::unique_ptr<OrderListView> view_;
    QLineEdit* account_ = nullptr;
    QCheckBox *accountCheck_ = nullptr, *myOrder_ = nullptr, *doneOnly_ = nullptr,
              *onTop_ = nullptr;
    QPushButton* print_ = nullptr;
    bool syncing_ = false;
};

class LocalOrderApprovalWizardFrm final : public QDialog,
                                          public PopupWindowBase<ILocalOrderApprovalWizardFrm> {
public:
    LocalOrderApprovalWizardFrm(OrderBookHost& host, EventBridge& bridge, const UIMetrics& metrics,
                                QWidget* parent = nullptr);
    // Defined in the source file, where Positions and Working are complete types, as the
    // unique_ptr members need to delete them.
    ~LocalOrderApprovalWizardFrm() override;
    // Replaces the order on show and sets the focus; `mode` is not used.
    void SetOrderDetail(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                        std::uint8_t mode) override;
    // Shown only while it holds an order.
    void ShowWindow(int command) override;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    ApprovalWizardRules& rules() { return rules_; }
    // Finds value labels only, not captions; null for an unknown id.
    QLabel* Value(int id) const;
    QPushButton* Button(int id) const;
    QComboBox* Combo(int id) const;
    CListCtrlEx& PositionList() { return *positions_; }
    CListCtrlEx& WorkingList() { return *working_; }
    // Hides the window only once the rules report the approval as sent; OnReject does likewise,
    // while OnCancel hides it regardless.
    void OnApprove();
    void OnReject();
    void OnCancel();

private:
    class Positions;
    class Working;
    void Sync();
    void Paint();

    // Must stay above the two row sources: they are constructed with a reference to it, and
    // members are initialised in the order they are declared.
    ApprovalWizardRules rules_;
    // Value labels by control id. Sync asks the rules for the text of each entry, so an id added
    // here must be one that Field can answer.
    std::map<int, QLabel*> values_;
    std::unique_ptr<Positions> positionRows_;
    std::unique_ptr<Working> workingRows_;
    CListCtrlEx* positions_ = nullptr;
    window_kit::OutOfDateLine* positionsOutOfDate_ = nullptr;  // a child of the position list
    CListCtrlEx* working_ = nullptr;
    QLabel* warning_ = nullptr;
    QComboBox *approveReasons_ = nullptr, *rejectReasons_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
