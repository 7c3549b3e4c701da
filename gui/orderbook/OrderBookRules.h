#pragma once
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/ListHelpers.h"
#include "gui/orderbook/OrderBookHost.h"
#include "gui/orderbook/OrderListRows.h"

// The rules of the order book's lists without their windows: the sub-pages on the panels'
// tabs, the local and foreign panels with their done lists, and the "Order Done" view.
namespace dorvane::vexa::frontend {

inline constexpr wchar_t kDoneOrderSound[] = L"aetrade.wav";
inline constexpr wchar_t kApprovalSound[] = L"Approval.wav";

// Local list kinds of IAgent::queryOrders; the foreign market has no kind 3.
inline constexpr int kOrderListPending = 0;
inline constexpr int kOrderListWorking = 1;
inline constexpr int kOrderListFinished = 2;
inline constexpr int kOrderListApproval = 3;
// IOrderDetailView::sort kind: order number, descending.
inline constexpr int kSortByOrderNoDescending = 1;

// The agent's accounts for the client-name cells (none without an agent).
class HostAccounts final : public AccountDirectory {
public:
    explicit HostAccounts(const OrderBookHost& host) : host_(host) {}
    std::shared_ptr<const AccountView> getAccount(const std::wstring& id) const override;

private:
    const OrderBookHost& host_;
};

// One tab of a panel: Working, Pending, Need Approval, Outstanding or foreign Pending.
class OrderSubPageRules {
public:
    OrderSubPageRules(OrderBookHost& host, OrderListKind kind);
    OrderListKind kind() const { return store_.kind(); }
    OrderRowStore& store() { return store_; }
    const OrderRowStore& store() const { return store_; }
    const AccountDirectory& accounts() const { return accounts_; }

    // The panel's refresh; Need Approval ignores the filters. The done-only flag is the done
    // list's and never applies here.
    void Refresh(const OrderListSource* list, const std::wstring& accountFilter,
                 const std::wstring& inputerFilter);
    void OnHeaderClicked(int column) { store_.SortByColumn(column, accounts_); }
    // A row picked (click or arrow key): its order is the one Cancel names. Working and
    // Outstanding also hand the row's contract to the main view, when the setting asks.
    void OnCellClicked(int row);
    // A click on the list that hits no row: the list shows nothing selected, and Cancel names
    // nothing until a row is picked again.
    void OnEmptyAreaClicked() { pickedOrderNo_.reset(); }
    // The amend window (price focus), or the approval window on Need Approval.
    void OnCellActivated(int row);
    // The panel's Cancel: the amend window of the order last picked, found again by its number
    // among the rows as they are now, with the focus on Cancel. Need Approval, nothing picked
    // or the picked order no longer listed: nothing.
    void OnCancelRequest();
    // Need Approval's one-second reminder: "Approval.wav" while orders wait.
    void OnTimer();

private:
    OrderBookHost& host_;
    HostAccounts accounts_;
    OrderRowStore store_;
    // The picked order's number: refreshes and sorts move rows, never the order meant.
    std::optional<std::wstring> pickedOrderNo_;
};

// A local (Working, Pending, Need Approval for a supervisor) or foreign (Outstanding, Pending)
// order panel with its done list and filters.
class OrderPanelRules {
public:
    OrderPanelRules(OrderBookHost& host, bool local, bool withApproval);
    bool local() const { return local_; }
    int TabCount() const { return static_cast<int>(pages_.size()); }
    OrderSubPageRules& Page(int tab) { return *pages_.at(static_cast<std::size_t>(tab)); }
    OrderRowStore& doneStore() { return done_; }
    const AccountDirectory& accounts() const { return accounts_; }
    // Text ids of the tab captions, in tab order.
    std::vector<int> TabTextIds() const;
    bool CancelEnabled() const;

    // Filter controls, as the window shows them.
    std::wstring accountText;
    bool accountChecked = false;
    bool myOrder = false;
    bool doneOnly = false;
    int currentTab = 0;
    std::array<bool, 3> indicators{};

    // WM_VEXA_ORDER_LIST_READY: 1 reloads the local panel, 0 the foreign one.
    void OnOrderListReady(WParam which);
    void ReloadOrderLists();
    // `refresh` is handed on and changes nothing here.
    void ApplyFilters(bool refresh = false);
    void OnOrderUpdate(const OrderPtr& order);
    // Several updates over one reload of the lists; then each update's own effects (the
    // account edit, the OCO entries, the done notice) in their order of arrival. False when
    // none concerned this panel: nothing was reloaded.
    bool OnOrderUpdates(const std::vector<OrderPtr>& orders);
    // WM_VEXA_ORDERS_RECOVERED: the lists asked again, and every fill the recovered books hold
    // that the trader was not told of (its reply lost with a link) gets its done notice as a
    // live one would, oldest first.
    void OnOrdersRecovered();
    // WM_VEXA_ACCOUNT_CHANGED: an account another window settled on goes into the edit, and a
    // checked "A/C" filter then applies it; a keystroke there (kAccountTyped) changes nothing.
    void OnAccountChanged(const std::wstring& code, LParam how);
    void OnTabSelected(int tab);
    // Cancel: the current tab's page with the order picked there.
    void OnCancel();
    // Return in the account edit: a known account checks "A/C" and filters.
    bool OnAccountEnter();
    void OnDone();
    void OnPrint();
    void OnDoneHeaderClicked(int column) { done_.SortByColumn(column, accounts_); }
    void OnDoneCellClicked(int row);
    void OnDoneCellActivated(int row, int column);

    // The lists as last received (tests).
    const qmx::ZqSharedPtrT<api::IOrderDetailView>& List(int kind) const;

private:
    void ReloadList(int kind, int tab);
    // A local panel takes local orders but stop statuses, a foreign one foreign orders.
    bool Concerns(const OrderPtr& order) const;
    // A fill's done notice, with its sound, when the settings and the gate allow it.
    void NoticeFill(const OrderPtr& order);

    OrderBookHost& host_;
    HostAccounts accounts_;
    bool local_;
    std::vector<std::unique_ptr<OrderSubPageRules>> pages_;
    OrderRowStore done_;
    std::array<qmx::ZqSharedPtrT<api::IOrderDetailView>, 4> lists_;
    std::array<OrderListSnapshot, 3> markers_;
    // The fills ("DN") the trader was told of or needs no telling of: those listed when the
    // finished list first came (before this panel showed anything) and every one since, by
    // order number. A fill is told once.
    std::set<std::wstring> knownFills_;
    bool fillsListed_ = false;
    // The fills a recovery told of: their live reply, should it come after all, tells nothing.
    std::set<std::wstring> recoveredFills_;
};

// The "Order Done" window: the finished local orders with the panel's filters.
class DoneOrderViewRules {
public:
    explicit DoneOrderViewRules(OrderBookHost& host);
    OrderRowStore& store() { return store_; }
    const AccountDirectory& accounts() const { return accounts_; }

    std::wstring accountText;
    bool accountChecked = false;
    bool myOrder = false;
    bool doneOnly = false;

    void OnOrderListReady(WParam which);
    void Reload();
    void Refilter();
    void OnOrderUpdate(const OrderPtr& order);
    // As the panel's.
    void OnAccountChanged(const std::wstring& code, LParam how);
    bool OnAccountEnter();
    void OnPrint();
    void OnHeaderClicked(int column) { store_.SortByColumn(column, accounts_); }
    void OnCellClicked(int row);
    void OnCellActivated(int row);

private:
    OrderBookHost& host_;
    HostAccounts accounts_;
    OrderRowStore store_;
    qmx::ZqSharedPtrT<api::IOrderDetailView> list_;
};

// The shared double-click of a done row: a "DN" order's notice, OCO dialog or spread position.
void OpenDoneOrder(OrderBookHost& host, const OrderPtr& order, bool local, int column);

}  // namespace dorvane::vexa::frontend
