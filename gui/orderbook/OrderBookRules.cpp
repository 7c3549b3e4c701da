/*
 * Decides what the order panels and the done-order view show and what their clicks, messages and
 * commands do, without touching a widget. Lists are queried whole from the host's agent, kept
 * unfiltered, and then put through the account and inputer filters into the row stores that the
 * lists read. Querying and filtering are separate steps, so a changed filter needs no new query.
 * The panels also decide which fills are announced: knownFills_ and recoveredFills_ keep a fill
 * that comes both in an update and in a recovery from being told twice. Windows, sounds and
 * exports go through the host.
 */
#include "gui/orderbook/OrderBookRules.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "gui/common/ApiViews.h"
#include "gui/common/ListHelpers.h"
#include "gui/services/windowkit/WindowHelpers.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

namespace {

// Text of blanks alone gives an empty string, as the two scans meet. For "  A12 " first stops at 2
// and last at 5, which leaves three characters.
std::wstring Trim(const std::wstring& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// An order whose flag has no value counts as not local, so the foreign panel takes it.
bool IsLocalOrder(const api::IOrderDetail& order) {
    const auto local = order.getIsLocal();
    return local.HasValue() && local.value;
}

// The order's contract, or empty when it has none.
qmx::ZqSharedPtrT<api::IContract> ContractOf(const OrderPtr& order) {
    qmx::ZqSharedPtrT<api::IContract> contract;
    if (!order || order->getContract(std::addressof(contract)) != 0) return {};
    return contract;
}

// The sizes are compared first, so the loop's index is valid in both strings. The second argument
// must not be null; OpenDoneOrder checks that before it calls.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
    const std::wstring other(b);
    if (a.size() != other.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(other[i])) return false;
    return true;
}

bool IsFill(const api::IOrderDetail& order) {
    return TextOrEmpty(order.getStatus()) == L"DN";
}

std::wstring FillKey(const api::IOrderDetail& order) {
    return TextOrEmpty(order.getOrderNumber());
}

// The fills of a list, which holds the newest first, oldest first.
std::vector<OrderPtr> FillsOldestFirst(const api::IOrderDetailView& view) {
    std::vector<OrderPtr> fills;
    // The test comes before the decrement, so the unsigned index runs 2, 1, 0 for three items and
    // the loop does not start for none. Items that cannot be read are passed over.
    for (std::uint32_t i = view.count(); i-- > 0;) {
        OrderPtr order;
        if (view.item(i, std::addressof(order)) == 0 && order && IsFill(*order))
            fills.push_back(order);
    }
    return fills;
}

// Tells the main view the order's contract; false when the order has none.
bool SelectContractOf(OrderBookHost& host, const OrderPtr& order) {
    const auto contract = ContractOf(order);
    if (!contract) return false;
    host.selectMainContract(TextOrEmpty(contract->getCode()));
    return true;
}

}  // namespace

// Asks the agent anew on each call and keeps no account. Null stands alike for no agent, a failed
// call and an account that is not found.
std::shared_ptr<const AccountView> HostAccounts::getAccount(const std::wstring& id) const {
    const auto agent = host_.agent();
    qmx::ZqSharedPtrT<api::IAccount> account;
    if (!agent || agent->getAccount(id.c_str(), std::addressof(account)) != 0 || !account)
        return nullptr;
    return std::make_shared<ApiAccountView>(account);
}

// ---- sub-pages

OrderSubPageRules::OrderSubPageRules(OrderBookHost& host, OrderListKind kind)
    : host_(host), accounts_(host), store_(kind) {}

void OrderSubPageRules::Refresh(const OrderListSource* list, const std::wstring& accountFilter,
                                const std::wstring& inputerFilter) {
    // The approval store is not given the account or the inputer, so the filter row does not
    // narrow that tab.
    if (kind() == OrderListKind::Approval)
        store_.Refresh(list, {}, {}, false, accounts_);
    else
        store_.Refresh(list, accountFilter, inputerFilter, false, accounts_);
}

void OrderSubPageRules::OnCellClicked(int row) {
    const auto picked = store_.Row(row);
    // The order number is remembered and not the row, because a refresh can move the order to
    // another row. A click that finds no row clears the pick, so a later Cancel does nothing.
    pickedOrderNo_ = picked ? picked->getOrderNo() : std::nullopt;
    // The pick above is kept for every kind; showing the order's contract in the main view is for
    // these two kinds, and then only if the setting asks for it.
    if (kind() != OrderListKind::Working && kind() != OrderListKind::ForeignOutstanding) return;
    if (!host_.settings().getMouseClickDisplayOutstandingOrderPrice()) return;
    SelectContractOf(host_, store_.Order(row));
}

void OrderSubPageRules::OnCellActivated(int row) {
    const OrderPtr order = store_.Order(row);
    if (!order) return;
    // The last argument of showOrderAmend separates the two ways in: false here for a row that was
    // opened, true from OnCancelRequest.
    if (kind() == OrderListKind::Approval)
        host_.showApproval(order);
    else
        host_.showOrderAmend(IsLocalList(kind()), order, false);
}

// Looks for the picked number among the rows as they are now. If the order has left the list since
// the click, by a reload or a filter, no row matches and nothing opens.
void OrderSubPageRules::OnCancelRequest() {
    if (kind() == OrderListKind::Approval || !pickedOrderNo_) return;
    for (int row = 0; row < store_.Count(); ++row) {
        const auto listed = store_.Row(row);
        if (!listed || listed->getOrderNo() != pickedOrderNo_) continue;
        if (const OrderPtr order = store_.Order(row))
            host_.showOrderAmend(IsLocalList(kind()), order, true);
        return;
    }
}

void OrderSubPageRules::OnTimer() {
    if (kind() == OrderListKind::Approval && store_.Count() > 0) host_.playSound(kApprovalSound);
}

// ---- panels

OrderPanelRules::OrderPanelRules(OrderBookHost& host, bool local, bool withApproval)
    : host_(host),
      accounts_(host),
      local_(local),
      done_(local ? OrderListKind::LocalDone : OrderListKind::ForeignDone) {
    // The order of these pages is the tab order. TabTextIds, ReloadOrderLists and ApplyFilters use
    // 0, 1 and 2 as fixed indexes, and take a third page to be the approval page.
    if (local) {
        pages_.push_back(std::make_unique<OrderSubPageRules>(host, OrderListKind::Working));
        pages_.push_back(std::make_unique<OrderSubPageRules>(host, OrderListKind::Pending));
        if (withApproval)
            pages_.push_back(std::make_unique<OrderSubPageRules>(host, OrderListKind::Approval));
    } else {
        pages_.push_back(
            std::make_unique<OrderSubPageRules>(host, OrderListKind::ForeignOutstanding));
        pages_.push_back(std::make_unique<OrderSubPageRules>(host, OrderListKind::ForeignPending));
    }
}

std::vector<int> OrderPanelRules::TabTextIds() const {
    if (!local_) return {5133, 5134};
    std::vector<int> ids{5130, 5131};
    if (pages_.size() > 2) ids.push_back(5132);
    return ids;
}

bool OrderPanelRules::CancelEnabled() const {
    const ProfileRights rights = host_.rights();
    return local_ ? rights.localTrading : rights.foreignTrading;
}

void OrderPanelRules::OnOrderListReady(WParam which) {
    // The bridge carries 1 for the local lists and 0 for the foreign ones.
    if (which == (local_ ? 1u : 0u)) ReloadOrderLists();
}

// Lists are stored by kind, while markers and indicators go by tab; a negative tab, as for the
// finished orders, has neither. If the query fails, the list from the last success stays in place.
void OrderPanelRules::ReloadList(int kind, int tab) {
    const auto agent = host_.agent();
    qmx::ZqSharedPtrT<api::IOrderDetailView> view;
    if (!agent || agent->queryOrders(local_, kind, std::addressof(view)) != 0 || !view) return;
    // FillsOldestFirst counts on this order when it walks a list from the back.
    view->sort(kSortByOrderNoDescending);
    lists_[static_cast<std::size_t>(kind)] = view;
    if (tab < 0) return;
    // A change switches the indicator on, and no change leaves it as it was. Putting it out is
    // left to OnTabSelected.
    if (OrderListChanged(ApiOrderListSource(view), markers_[static_cast<std::size_t>(tab)],
                         currentTab, tab))
        indicators[static_cast<std::size_t>(tab)] = true;
}

void OrderPanelRules::ReloadOrderLists() {
    ReloadList(kOrderListWorking, 0);
    ReloadList(kOrderListPending, 1);
    if (pages_.size() > 2) ReloadList(kOrderListApproval, 2);
    ReloadList(kOrderListFinished, -1);
    ApplyFilters(true);
    const auto& finished = lists_[kOrderListFinished];
    // The first finished list that arrives is taken as already known, so fills from before the
    // panel had a list are not announced by a recovery. If the recovery itself brings that first
    // list, it announces nothing.
    if (fillsListed_ || !finished) return;
    fillsListed_ = true;
    for (const OrderPtr& order : FillsOldestFirst(*finished)) knownFills_.insert(FillKey(*order));
}

// Works on the lists kept by ReloadList. An unchecked box gives an empty string for its filter,
// and a kind not fetched yet passes a null source to its store.
void OrderPanelRules::ApplyFilters(bool /*refresh*/) {
    const std::wstring account = accountChecked ? Trim(accountText) : std::wstring();
    const std::wstring inputer = myOrder ? host_.loginId() : std::wstring();
    auto refresh = [&](int tab, int kind) {
        const ApiOrderListSource source(lists_[static_cast<std::size_t>(kind)]);
        pages_[static_cast<std::size_t>(tab)]->Refresh(
            lists_[static_cast<std::size_t>(kind)] ? &source : nullptr, account, inputer);
    };
    refresh(1, kOrderListPending);
    refresh(0, kOrderListWorking);
    if (pages_.size() > 2) refresh(2, kOrderListApproval);
    const ApiOrderListSource finished(lists_[kOrderListFinished]);
    done_.Refresh(lists_[kOrderListFinished] ? &finished : nullptr, account, inputer, doneOnly,
                  accounts_);
}

void OrderPanelRules::OnOrderUpdate(const OrderPtr& order) {
    OnOrderUpdates({order});
}

// The foreign panel takes each order that is not local; the local one leaves out these three
// statuses.
bool OrderPanelRules::Concerns(const OrderPtr& order) const {
    if (!order || IsLocalOrder(*order) != local_) return false;
    const std::wstring status = TextOrEmpty(order->getStatus());
    return !local_ || (status != L"SO" && status != L"SP" && status != L"SW");
}

bool OrderPanelRules::OnOrderUpdates(const std::vector<OrderPtr>& orders) {
    if (std::none_of(orders.begin(), orders.end(),
                     [this](const OrderPtr& order) { return Concerns(order); }))
        return false;
    // One reload serves every update: the lists are queried whole, after all of them.
    ReloadOrderLists();
    for (const OrderPtr& order : orders) {
        if (!Concerns(order)) continue;
        // The first order that concerns an empty panel supplies the account. The reload above
        // filtered with the empty account, so a checked filter has to be applied again.
        if (accountText.empty()) {
            accountText = TextOrEmpty(order->getText4());
            if (accountChecked) ApplyFilters(true);
        }
        // A fill a recovery brought first was told then.
        bool told = false;
        if (IsFill(*order)) {
            // Marks the fill for OnOrdersRecovered, which then passes over it. The other way
            // round, a fill told by a recovery is in recoveredFills_, and its late update gives no
            // second notice.
            knownFills_.insert(FillKey(*order));
            told = recoveredFills_.count(FillKey(*order)) > 0;
        }
        // When the host reports that the order changed OCO entries, the rules' change is posted
        // and this panel gives no fill notice for it. Foreign orders do not reach the call.
        if (local_ && host_.updateOCOEntries(*order)) {
            host_.postOrderRulesChanged();
            continue;
        }
        if (!IsFill(*order) || told) continue;
        NoticeFill(order);
    }
    return true;
}

// With the popup setting off there is no sound either. The gate is asked before the sound too, so
// a fill it turns down passes in silence.
void OrderPanelRules::NoticeFill(const OrderPtr& order) {
    if (!host_.settings().getPopupForDoneOrder()) return;
    if (!host_.doneNoticeGate(TextOrEmpty(order->getText9()))) return;
    if (host_.settings().getSoundMode()) host_.playSound(kDoneOrderSound);
    host_.showDoneNotice(order, true, false);
}

void OrderPanelRules::OnOrdersRecovered() {
    ReloadOrderLists();
    const auto& finished = lists_[kOrderListFinished];
    if (!finished) return;
    // A copy of the order pointers, not a walk over lists_: a notice can run its own event loop,
    // and a reload inside it replaces the stored list.
    const std::vector<OrderPtr> fills = FillsOldestFirst(*finished);
    // The foreign books list a filled order done beside its fills, which refer to it: its
    // fills are told, not the order as one more.
    std::set<std::wstring> filledOrders;
    for (const OrderPtr& order : fills) {
        const std::wstring ref = TextOrEmpty(order->getReferenceNumber());
        // This pass has to finish before the next, since a fill may stand before or after the
        // order it refers to. If fills 701 and 702 both refer to 700, then 700 is set aside and
        // the two are told. An order that refers to itself does not count.
        if (!ref.empty() && ref != FillKey(*order)) filledOrders.insert(ref);
    }
    for (const OrderPtr& order : fills) {
        // The number is noted before the checks below, so an order passed over by them is not
        // looked at again in the next recovery.
        if (!Concerns(order) || !knownFills_.insert(FillKey(*order)).second) continue;
        if (filledOrders.count(FillKey(*order)) > 0) continue;
        // The OCO rules catch up with their orders' fills themselves, and tell it.
        if (local_ && host_.isOCORuleOrder(*order)) continue;
        // Noted before the notice is shown, because the update for the same fill can arrive while
        // the notice is open.
        recoveredFills_.insert(FillKey(*order));
        NoticeFill(order);
    }
}

void OrderPanelRules::OnAccountChanged(const std::wstring& code, LParam how) {
    // Half an account typed elsewhere is no account: the filter stays on the one shown.
    if (how == kAccountTyped || code == accountText) return;
    accountText = code;
    // A checked filter lists the orders of the account the box names, never another's.
    if (accountChecked) ApplyFilters();
}

void OrderPanelRules::OnTabSelected(int tab) {
    // QTabBar gives -1 when no tab is current; the tab chosen last then stays chosen.
    if (tab < 0 || tab >= TabCount()) return;
    currentTab = tab;
    indicators[static_cast<std::size_t>(tab)] = false;
}

void OrderPanelRules::OnCancel() {
    if (currentTab >= 0 && currentTab < TabCount()) Page(currentTab).OnCancelRequest();
}

bool OrderPanelRules::OnAccountEnter() {
    std::wstring text = accountText;
    const bool known = ResolveTypedAccount(host_.settings().getAccountQuickSearchTable(),
                                           host_.agent().Get(), text);
    // Takes back whatever text the call leaves, also when the account is not known. A known
    // account switches the account filter on by itself; an unknown one changes neither box nor
    // lists.
    accountText = text;
    if (!known) return false;
    accountChecked = true;
    ApplyFilters(false);
    return true;
}

void OrderPanelRules::OnDone() {
    // The foreign panel's "Done" has nothing to open: the done view lists local orders.
    if (local_) host_.showDoneOrderView();
}

void OrderPanelRules::OnPrint() {
    // Exports the rows of the done store, so the filters in force apply to the export as well.
    host_.exportOrders(local_, done_.rows());
}

void OrderPanelRules::OnDoneCellClicked(int row) {
    if (!host_.settings().getMouseClickDisplayDoneOrderPrice()) return;
    const OrderPtr order = done_.Order(row);
    // This also guards the next line: a row without an order has no contract, so order is not null
    // past this point. The account text changes here without a filter run.
    if (!SelectContractOf(host_, order)) return;
    accountText = TextOrEmpty(order->getText4());
}

void OrderPanelRules::OnDoneCellActivated(int row, int column) {
    OpenDoneOrder(host_, done_.Order(row), local_, column);
}

const qmx::ZqSharedPtrT<api::IOrderDetailView>& OrderPanelRules::List(int kind) const {
    return lists_.at(static_cast<std::size_t>(kind));
}

// Opens a done order by double checks of right and status, then by panel. A foreign order opens
// its notice from the first two columns. A local spread opens its position; another local order is
// offered to the OCO wizard, and the notice is shown if the wizard does not open.
void OpenDoneOrder(OrderBookHost& host, const OrderPtr& order, bool local, int column) {
    const ProfileRights rights = host.rights();
    if (!(local ? rights.localTrading : rights.foreignTrading)) return;
    // Empty for a null order as well, so the order can be used without a check below.
    const auto contract = ContractOf(order);
    if (!contract) return;
    const auto status = order->getStatus();
    if (!status.HasValue() || status.value == nullptr || !EqualsNoCase(L"DN", status.value)) return;
    if (!local) {
        if (column == 0 || column == 1) host.showDoneNotice(order, false, false);
        return;
    }
    const auto spread = contract->getIsSpread();
    if (spread.HasValue() && spread.value) {
        host.showDonePosition(order);
        return;
    }
    if (!host.showOpenOCOWizard(order)) host.showDoneNotice(order, false, false);
}

// ---- done-order view

DoneOrderViewRules::DoneOrderViewRules(OrderBookHost& host)
    : host_(host), accounts_(host), store_(OrderListKind::DoneView) {}

void DoneOrderViewRules::OnOrderListReady(WParam which) {
    if (which == 1) Reload();
}

// A failed query keeps the former list, and the filters are applied to it all the same.
void DoneOrderViewRules::Reload() {
    const auto agent = host_.agent();
    qmx::ZqSharedPtrT<api::IOrderDetailView> view;
    if (agent && agent->queryOrders(true, kOrderListFinished, std::addressof(view)) == 0 && view) {
        view->sort(kSortByOrderNoDescending);
        list_ = view;
    }
    Refilter();
}

void DoneOrderViewRules::Refilter() {
    const std::wstring account = accountChecked ? Trim(accountText) : std::wstring();
    const std::wstring inputer = myOrder ? host_.loginId() : std::wstring();
    const ApiOrderListSource source(list_);
    store_.Refresh(list_ ? &source : nullptr, account, inputer, doneOnly, accounts_);
}

void DoneOrderViewRules::OnOrderUpdate(const OrderPtr& order) {
    if (!order || !IsLocalOrder(*order)) return;
    // Reload filters with the account as it was before this order. If the order then supplies a
    // missing account, a checked filter needs the second run below.
    Reload();
    if (accountText.empty()) accountText = TextOrEmpty(order->getText4());
    if (accountChecked) Refilter();
}

void DoneOrderViewRules::OnAccountChanged(const std::wstring& code, LParam how) {
    if (how == kAccountTyped || code == accountText) return;
    accountText = code;
    if (accountChecked) Refilter();
}

bool DoneOrderViewRules::OnAccountEnter() {
    std::wstring text = accountText;
    // The same steps as on the panels: the text left by the call is kept, and a known account
    // turns its filter on.
    const bool known = ResolveTypedAccount(host_.settings().getAccountQuickSearchTable(),
                                           host_.agent().Get(), text);
    accountText = text;
    if (!known) return false;
    accountChecked = true;
    Refilter();
    return true;
}

void DoneOrderViewRules::OnPrint() {
    host_.exportOrders(true, store_.rows());
}

void DoneOrderViewRules::OnCellClicked(int row) {
    if (!host_.settings().getMouseClickDisplayDoneOrderPrice()) return;
    const OrderPtr order = store_.Order(row);
    if (!SelectContractOf(host_, order)) return;
    accountText = TextOrEmpty(order->getText4());
}

void DoneOrderViewRules::OnCellActivated(int row) {
    // The view passes no column: -1 is enough because OpenDoneOrder looks at the column for
    // foreign orders, and this view opens its rows as local.
    OpenDoneOrder(host_, store_.Order(row), true, -1);
}

}  // namespace dorvane::vexa::frontend
