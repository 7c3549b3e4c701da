#pragma once
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/orderbook/OrderBookRules.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;

// The order book's tab pages: the order list control over a row store, the sub-pages, and the
// local and foreign order panels of the main view.
namespace dorvane::vexa::frontend {

class UIMetrics;

// One order list: a list control asking its row store for texts, colours and alignment, and
// handing clicks on. Owned by its parent widget.
class OrderListView final : public ListCallbackHandler, public ListDisplayInfoSource {
public:
    OrderListView(OrderRowStore& store, const AccountDirectory& accounts, const UIMetrics& metrics,
                  int styleKind, QWidget* parent);
    CListCtrlEx& list() { return *list_; }
    // After the store changed: the row count (clears the current row).
    void Reset();
    // After a sort: repaint only.
    void Repaint();

    std::function<void(int row, int column)> onClicked;
    std::function<void(int row, int column)> onActivated;
    std::function<void(int column)> onHeaderClicked;

    // ListCallbackHandler.
    ColorRef GetRowBkColor(int row, ItemData) override { return store_.RowColour(row); }
    ColorRef GetSelectedRowBkColor(int row, ItemData) override { return store_.RowColour(row); }
    int GetHeaderTextFormat(int col, int offered) override;
    int GetCellTextFormat(int row, int col, ItemData, int offered) override;
    void OnCellSelected(int row, int col, ItemData, const std::wstring&) override;
    void OnHeaderClicked(int col) override;
    void OnCellActivated(int row, int col, ItemData, const std::wstring&) override;
    // ListDisplayInfoSource.
    void OnGetDispInfo(int row, int col, std::wstring& text) override;

private:
    OrderRowStore& store_;
    const AccountDirectory& accounts_;
    CListCtrlEx* list_;
};

// A tab of a panel. Need Approval runs its one-second reminder from creation to destruction.
class OrderSubPage final : public QWidget {
public:
    OrderSubPage(OrderSubPageRules& rules, const UIMetrics& metrics, QWidget* parent);
    OrderListView& view() { return *view_; }
    // The panel refreshed the rules.
    void Refreshed() { view_->Reset(); }
    // WM_VEXA_ORDER_CANCEL_REQUEST from the panel.
    void OnCancelRequest();
    QTimer* reminder() const { return timer_; }

private:
    OrderSubPageRules& rules_;
    std::unique_ptr<OrderListView> view_;
    QTimer* timer_ = nullptr;
};

// The local or foreign order panel: its tabs with their indicators, Cancel, the filter row and
// the done list. Subscribed to order lists, order updates and account changes while it lives.
class OrderPanelPage final : public QWidget, public EventWindow {
public:
    // The least time between two refreshes for order updates (a display frame).
    static constexpr int kRefreshIntervalMs = 16;

    OrderPanelPage(OrderBookHost& host, EventBridge& bridge, const UIMetrics& metrics, bool local,
                   bool withApproval, QWidget* parent = nullptr);
    ~OrderPanelPage() override;
    void CreatePage(const QRect& rect);

    OrderPanelRules& rules() { return rules_; }
    WindowHandle handle() const { return registration_.handle(); }
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    // Controls by their ids (tests).
    QTabBar* tabs() const { return tabs_; }
    QWidget* Indicator(int tab) const { return indicators_.at(static_cast<std::size_t>(tab)); }
    QPushButton* Button(int id) const;
    QCheckBox* Check(int id) const;
    QLineEdit* AccountEdit() const { return account_; }
    OrderSubPage* Page(int tab) const { return pages_.at(static_cast<std::size_t>(tab)); }
    OrderListView& DoneList() { return *done_; }

protected:
    bool event(QEvent* event) override;

private:
    // Order updates wait for one refresh, after the messages queued behind them and at most
    // once a frame.
    void QueueOrderUpdate(const OrderPtr& order);
    void PostRefresh();
    void RunOrderUpdates();
    void Sync();
    void ApplyFiltersFromControls();
    void PlaceIndicators();
    void LayOutFilterRow(int top, int height);
    void resizeEvent(QResizeEvent* event) override;

    OrderPanelRules rules_;
    EventBridge& bridge_;
    WindowRegistration registration_;
    QTabBar* tabs_ = nullptr;
    QWidget* pageArea_ = nullptr;
    std::vector<OrderSubPage*> pages_;
    std::array<QWidget*, 3> indicators_{};
    QLineEdit* account_ = nullptr;
    QCheckBox *accountCheck_ = nullptr, *myOrder_ = nullptr, *doneOnly_ = nullptr;
    QPushButton *cancel_ = nullptr, *doneButton_ = nullptr, *print_ = nullptr;
    std::unique_ptr<OrderListView> done_;
    bool syncing_ = false;
    std::vector<OrderPtr> pendingUpdates_;
    bool refreshPosted_ = false;  // a refresh is posted, or waits on the timer to be
    QTimer* refreshTimer_ = nullptr;
    std::optional<std::uint64_t> lastRefreshMs_;
};

}  // namespace dorvane::vexa::frontend
