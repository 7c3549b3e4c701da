/*
 * Holds the rules that windows share for order lists, contract boxes and search dialogs. A typed
 * contract code is trimmed, looked up through the agent and kept in the caller's held pointer, and
 * the price set and the agent's subscription change together with it. Nothing is stored here: the
 * held contract, the list snapshot and the sort direction belong to the caller, who passes the
 * same ones back on the next call. A missing agent is an ordinary case, answered with a plain
 * result and no message.
 */
#include "gui/common/ListHelpers.h"

#include <cwctype>

#include "api/util/TextParse.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/ProductCodes.h"
#include "gui/controls/ListCtrlEx.h"

namespace dorvane::vexa::frontend {

namespace {

// File times count in units of 100 ns, so ten million of them make one second.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// A contract code has at least this many characters; shorter texts are still being typed.
constexpr std::size_t kMinContractCode = 5;

bool SameCodeIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

std::wstring Trimmed(const TextControl& control) {
    return api::TrimText(control.GetText());
}

// An unknown code leaves held null and subscribes nothing, so a non-null held tells that a
// subscription was made.
void AddAndSubscribe(ContractAgent& agent, const std::wstring& code,
                     const std::wstring& subscriberTag, std::shared_ptr<const ContractView>& held,
                     PriceSubscriptionSet& prices) {
    held = agent.getContract(code);
    if (!held) return;
    prices.Add(code, 0);
    agent.subscribeContract(held->getCode(), subscriberTag, 0);
}

// Needs a non-null held, whose code is read for the unsubscribe before the pointer is reset. The
// refresh comes last, so it already finds no contract and an emptied price set.
void DropHeld(ContractAgent& agent, const std::wstring& subscriberTag,
              std::shared_ptr<const ContractView>& held, PriceSubscriptionSet& prices,
              const std::function<void()>& refresh) {
    prices.Clear();
    agent.unsubscribeContract(held->getCode(), subscriberTag);
    held.reset();
    if (refresh) refresh();
}

}  // namespace

// The row is both the starting point and the result, so a loop can pass it straight back in. When
// no further row is selected it keeps its value.
bool FindNextSelectedRow(const CListCtrlEx& list, int& row) {
    const int next = list.GetNextSelectedRow(row);
    if (next < 0) return false;
    row = next;
    return true;
}

void SetListColumnCaption(CListCtrlEx& list, int col, const std::wstring& text) {
    list.SetColumnCaption(col, text);
}

void SetDlgItemLocalizedText(TextControl& control, int textId) {
    control.SetText(LoadLocalizedString(textId));
}

void SetContractCaption(TextControl& window, int textId,
                        std::shared_ptr<const ContractView> contract) {
    window.SetText(LoadLocalizedString(textId) + L" - " +
                   (contract ? BuildContractDisplayName(*contract) : std::wstring()));
}

// The time a less the time b, in whole seconds with the fraction cut off towards zero: 10:00:05
// against 10:00:00 is 50,000,000 ticks, so 5. A time that cannot be converted gives 0, the same as
// two equal times.
std::int64_t SecondsBetween(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    const auto fa = SystemTimeToFileTime(a);
    const auto fb = SystemTimeToFileTime(b);
    if (!fa || !fb) return 0;
    // Signed, so an earlier first time gives a negative count rather than a huge one.
    return (static_cast<std::int64_t>(*fa) - static_cast<std::int64_t>(*fb)) / kTicksPerSecond;
}

// An empty filter lets every order pass. With a filter set, an order that lacks the field reads as
// empty text and is left out.
void FilterOrderList(const OrderListSource& orders, const std::wstring& accountFilter,
                     const std::wstring& inputerFilter, bool doneOnly, OrderList& out) {
    out.clear();
    const int count = orders.getCount();
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<const OrderView> order = orders.getItem(i);
        // A null item ends the scan; later positions are not tried.
        if (!order) break;
        if (!accountFilter.empty() && order->getAccountId().value_or(L"") != accountFilter)
            continue;
        if (!inputerFilter.empty() && order->getInputer().value_or(L"") != inputerFilter) continue;
        if (doneOnly && order->getStatus().value_or(L"") != L"DN") continue;
        out.push_back(std::move(order));
    }
}

// Compares just the count and the first order number, so a change inside a later row goes
// unnoticed. The snapshot is updated even when the list's own tab is showing and the answer is
// false, so that change is not reported again after a switch to another tab.
bool OrderListChanged(const OrderListSource& orders, OrderListSnapshot& snapshot, int shownTab,
                      int listTab) {
    bool changed = false;
    const int count = orders.getCount();
    if (count != snapshot.count) {
        snapshot.count = count;
        changed = true;
    }
    if (count > 0) {
        std::shared_ptr<const OrderView> first = orders.getItem(0);
        const std::wstring orderNo = first ? first->getOrderNo().value_or(L"") : std::wstring();
        if (orderNo != snapshot.firstOrderNo) {
            snapshot.firstOrderNo = orderNo;
            changed = true;
        }
    } else {
        // Forgetting the number here keeps the snapshot in step with an empty list; the change
        // itself was already seen through the count.
        snapshot.firstOrderNo.clear();
    }
    return changed && shownTab != listTab;
}

// A column that is negative or has no sort kind leaves the order alone, and the list is just
// refreshed.
void SortAndRefreshList(const AccountDirectory& accounts, bool ownerData, OrderList& rows,
                        int column, const std::unordered_map<int, int>& columnKinds,
                        bool& ascending, int& rememberedColumn, CListCtrlEx& list) {
    if (column >= 0) {
        const auto kind = columnKinds.find(column);
        if (kind != columnKinds.end()) {
            SortOrderList(accounts, rows, kind->second, ascending);
            // Flipped after the sort, so ascending holds the direction for the next sort: two
            // calls on one column sort it one way and then the other.
            ascending = !ascending;
            rememberedColumn = column;
        }
    }
    if (ownerData) {
        list.SetRowCount(static_cast<int>(rows.size()));
    } else {
        list.viewport()->update();
    }
}

// Tells whether the text is acceptable so far, not whether it names a contract: 4 characters give
// true, while 5 are looked up and must name a contract the user has the right to trade.
bool ResolveContractCode(const AppContext& app, ContractAgentSource& executor,
                         const TextControl& edit) {
    const std::wstring code = Trimmed(edit);
    if (code.size() < kMinContractCode) return true;
    std::shared_ptr<ContractAgent> agent = executor.getAgent();
    if (!agent) return false;
    std::shared_ptr<const ContractView> contract = agent->getContract(code);
    if (!contract) return false;
    std::shared_ptr<const AccountProfile> profile = app.getAccountProfile();
    if (!profile) return false;  // no rights are known before login
    return agent->isLocal(*contract) ? profile->hasLocalTradingRight()
                                     : profile->hasForeignTradingRight();
}

bool ResolveContractForControl(ContractAgentSource& executor, const TextControl& edit,
                               std::shared_ptr<const ContractView>& held) {
    const std::wstring code = Trimmed(edit);
    // Reset before any check, so a failed look-up cannot leave the previous contract behind.
    // Unlike in ResolveContractCode, a short text is a failure here.
    held.reset();
    if (code.size() < kMinContractCode) return false;
    std::shared_ptr<ContractAgent> agent = executor.getAgent();
    if (!agent) return false;
    held = agent->getContract(code);
    return held != nullptr;
}

// Returns false only when a held contract gave way to a different code, even if the new code turns
// out to be unknown. With "ABCF5" held, "abcf5" changes nothing and gives true; "ABCG5" drops the
// old contract, tries the new one and gives false.
bool SubscribeContractInput(ContractAgentSource& executor, bool hasCode, const std::wstring& code,
                            const std::wstring& subscriberTag,
                            std::shared_ptr<const ContractView>& held, PriceSubscriptionSet& prices,
                            std::function<void()> refresh) {
    if (!hasCode && !held) return true;
    std::shared_ptr<ContractAgent> agent = executor.getAgent();
    // Without an agent nothing can be unsubscribed, so held and the price set stay as they are.
    if (!agent) return true;
    if (!hasCode) {
        DropHeld(*agent, subscriberTag, held, prices, refresh);
        return true;
    }
    if (!held) {
        AddAndSubscribe(*agent, code, subscriberTag, held, prices);
        return true;
    }
    if (SameCodeIgnoringCase(held->getCode(), code)) return true;
    // The old contract goes first because DropHeld clears the whole price set, which would also
    // remove a code added before it.
    DropHeld(*agent, subscriberTag, held, prices, refresh);
    AddAndSubscribe(*agent, code, subscriberTag, held, prices);
    return false;
}

// No minimum length applies here: a blank box drops the held contract, and any other text is
// looked up as it stands.
bool ApplyContractInput(ContractAgentSource& executor, const TextControl& edit,
                        const std::wstring& subscriberTag,
                        std::shared_ptr<const ContractView>& held, PriceSubscriptionSet& prices,
                        std::function<void()> refresh) {
    const std::wstring code = Trimmed(edit);
    return SubscribeContractInput(executor, !code.empty(), code, subscriberTag, held, prices,
                                  std::move(refresh));
}

// The chosen contract and the target text change only when the dialog succeeds and also yields a
// contract; otherwise both keep their values. The raise window is topmost just while the dialog
// runs.
bool OpenContractSearch(SearchDialogs& dialogs, bool keepZOrder, TopmostWindow* raise,
                        TextControl& target, bool showForeignTab,
                        std::shared_ptr<const ContractView>& chosen) {
    if (!keepZOrder && raise) raise->SetTopmost(true);
    std::shared_ptr<const ContractView> contract;
    bool result = false;
    if (dialogs.RunContractSearch(showForeignTab, contract) && contract) {
        // Set before the text, so code that runs on the text change already finds the new
        // contract.
        chosen = contract;
        target.SetText(contract->getCode());
        result = true;
    }
    if (!keepZOrder && raise) raise->SetTopmost(false);
    return result;
}

// Follows the same steps as OpenContractSearch. An account without an id still counts as chosen
// and leaves the target empty.
bool OpenAccountSearch(SearchDialogs& dialogs, bool keepZOrder, TopmostWindow* raise,
                       TextControl& target, std::shared_ptr<const AccountView>& chosen) {
    if (!keepZOrder && raise) raise->SetTopmost(true);
    std::shared_ptr<const AccountView> account;
    bool result = false;
    if (dialogs.RunAccountSearch(account) && account) {
        chosen = account;
        target.SetText(account->getId().value_or(L""));
        result = true;
    }
    if (!keepZOrder && raise) raise->SetTopmost(false);
    return result;
}

// Fills in an account only when there is exactly one local account, since with several there is no
// single one to pick. The foreign count has no say. Because the text is cleared first, each early
// return leaves it empty.
void GetCurrentAccount(std::wstring& account, ContractAgentSource& executor) {
    account.clear();
    std::shared_ptr<ContractAgent> agent = executor.getAgent();
    if (!agent) return;
    int local = 0, foreign = 0;
    if (!agent->getAccountCounts(local, foreign) || local != 1) return;
    std::vector<std::shared_ptr<const AccountView>> accounts;
    if (!agent->getAccounts(false, accounts) || accounts.empty() || !accounts.front()) return;
    account = accounts.front()->getId().value_or(L"");
}

}  // namespace dorvane::vexa::frontend
