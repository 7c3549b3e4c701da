#pragma once
#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/include/IContract.h"
#include "gui/alerts/AlertRules.h"
#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/controls/ListCtrlEx.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Alert + SO" tab page: price alerts on the left, stored orders on the right, with the
// alert notice and the two amend dialogs it opens.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
class OrderActionHelper;
class SearchDialogs;

// The notice of one fired alert: modeless, owned by no window, deleted when closed.
class PriceAlertNotifyFrm final : public QDialog {
public:
    PriceAlertNotifyFrm();
    ~PriceAlertNotifyFrm() override;
    // Fills the texts; the caller shows it.
    void CreateNotice(const PriceAlertEntry& alert, double price, const std::wstring& telephone);
    QLabel* Label(int id) const;
    // The notices open now (tests, the benchmark).
    static int OpenCount();
};

// "Change Alert" and "Change Stored Order": modal; the entry is changed in place by Change.
// The run's outcome: QDialog::Rejected (the close box: nothing to do), Accepted with
// GetResult() 1 (changed) or 0 (to be removed).
class PriceAlertAmendFrm final : public QDialog {
public:
    PriceAlertAmendFrm(ApplicationController& controller, AgentExecutor& executor,
                       OrderActionHelper* helper, const PriceAlertBook::Alerts& alerts,
                       std::shared_ptr<PriceAlertEntry> alert);
    int GetResult() const { return result_; }
    void OnAmend();
    void OnRemove();

private:
    ApplicationController& controller_;
    AgentExecutor& executor_;
    OrderActionHelper* helper_;
    const PriceAlertBook::Alerts& alerts_;
    std::shared_ptr<PriceAlertEntry> alert_;
    qmx::ZqSharedPtrT<api::IContract> contract_;
    int result_ = 0;
};

class StoredOrderAmendFrm final : public QDialog {
public:
    using Orders = std::vector<std::shared_ptr<StoredOrderEntry>>;
    StoredOrderAmendFrm(ApplicationController& controller, AgentExecutor& executor,
                        OrderActionHelper* helper, const Orders& orders,
                        std::shared_ptr<StoredOrderEntry> order);
    int GetResult() const { return result_; }
    void OnAmend();
    void OnRemove();

private:
    ApplicationController& controller_;
    AgentExecutor& executor_;
    OrderActionHelper* helper_;
    const Orders& orders_;
    std::shared_ptr<StoredOrderEntry> order_;
    qmx::ZqSharedPtrT<api::IContract> contract_;
    int result_ = 0;
};

class PriceAlertPage final : public QWidget, public EventWindow, private AlertHost {
public:
    // `search` (null: the controller's pickers) and `helper` (null: the order service's
    // instance when a check needs it) are not owned.
    PriceAlertPage(ApplicationController& controller, AgentExecutor& executor,
                   SearchDialogs* search, OrderActionHelper* helper = nullptr,
                   QWidget* parent = nullptr);
    ~PriceAlertPage() override;

    // Builds the page hidden inside `rect` of `parent`, files the alerts (one subscription)
    // and subscribes to prices, account and settings changes.
    void CreatePage(const QRect& rect, QWidget* parent);
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    WindowHandle handle() const { return registration_ ? registration_->handle() : kNoWindow; }

    void OnAddAlert();
    void OnAmendAlert();
    void OnRemoveAlert();
    void AmendAlert(int row);
    void OnAddStoredOrder();
    void OnAmendStoredOrder();
    void OnRemoveStoredOrder();
    void SendStoredOrder(int row);

    // How a fired alert is announced (tests replace it); the default opens a notice and plays
    // "Ding.wav".
    std::function<void(const PriceAlertEntry&, double, const std::wstring&)> announce;

    const PriceAlertBook& book() const { return *book_; }
    CListCtrlEx* AlertList() const { return alertList_; }
    CListCtrlEx* StoredOrderList() const { return orderList_; }
    QLineEdit* Edit(int id) const;
    QComboBox* Combo(int id) const;
    QPushButton* Button(int id) const;

private:
    struct AlertRows final : CListCtrlEx::CallbackHandler, ListDisplayInfoSource {
        explicit AlertRows(PriceAlertPage& page) : page_(page) {}
        ColorRef GetRowBkColor(int row, ItemData) override;
        int GetHeaderTextFormat(int, int) override { return 8; }
        int GetCellTextFormat(int, int, ItemData, int) override { return 8; }
        void OnCellActivated(int row, int, ItemData, const std::wstring&) override;
        void OnGetDispInfo(int row, int col, std::wstring& text) override;
        PriceAlertPage& page_;
    };
    struct OrderRows final : CListCtrlEx::CallbackHandler, ListDisplayInfoSource {
        explicit OrderRows(PriceAlertPage& page) : page_(page) {}
        ColorRef GetRowBkColor(int row, ItemData) override;
        int GetHeaderTextFormat(int, int) override { return 8; }
        int GetCellTextFormat(int, int, ItemData, int) override { return 8; }
        void OnCellActivated(int row, int, ItemData, const std::wstring&) override;
        void OnGetDispInfo(int row, int col, std::wstring& text) override;
        PriceAlertPage& page_;
    };

    // AlertHost
    void subscribeAlertContracts(const std::vector<std::wstring>& codes) override;
    void unsubscribeAlertContract(const std::wstring& code) override;
    std::wstring telephoneOf(const std::wstring& account) override;
    void announceAlert(const std::shared_ptr<PriceAlertEntry>& alert, double price,
                       const std::wstring& telephone) override;
    void saveAlertFile(int kind) override;

    void Build();
    void SaveAlerts();
    void SaveStoredOrders();
    void RefreshAlertList();
    void RefreshStoredOrderList();
    void ResolveFormContract(int editId, qmx::ZqSharedPtrT<api::IContract>& held);
    void SearchContract(int editId, qmx::ZqSharedPtrT<api::IContract>& held);
    void SearchAccount(int comboId);
    void FillAccountCombos();
    OrderActionHelper* Helper() const;

    ApplicationController& controller_;
    AgentExecutor& executor_;
    SearchDialogs* search_;
    OrderActionHelper* helper_;
    std::unique_ptr<WindowRegistration> registration_;
    std::unique_ptr<PriceAlertBook> book_;
    AlertRows alertRows_{*this};
    OrderRows orderRows_{*this};
    CListCtrlEx* alertList_ = nullptr;
    CListCtrlEx* orderList_ = nullptr;
    qmx::ZqSharedPtrT<api::IContract> alertContract_;
    qmx::ZqSharedPtrT<api::IContract> orderContract_;
    // The contract edits' focus watches; they end with the page, before its controls do.
    std::vector<QObject*> contractWatches_;
};

}  // namespace dorvane::vexa::frontend
