#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "gui/common/ListSorting.h"
#include "gui/common/NumberText.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/common/WindowServices.h"

// Helpers that many windows share so that they behave alike: list and caption helpers, time
// arithmetic, order-list filtering and change detection, re-sorting after a header click, and
// turning a typed contract or account into agent objects. They keep no state: the calling
// window owns it and passes it in.
namespace dorvane::vexa::frontend {

class CListCtrlEx;

// Moves `row` to the next selected row after it; false (row unchanged) when there is none.
bool FindNextSelectedRow(const CListCtrlEx& list, int& row);
// Replaces one column's caption (cut at 63 characters).
void SetListColumnCaption(CListCtrlEx& list, int col, const std::wstring& text);
void SetDlgItemLocalizedText(TextControl& control, int textId);
// "<text of textId> - <contract display name>".
void SetContractCaption(TextControl& window, int textId,
                        std::shared_ptr<const ContractView> contract);

// Calendar times as 100-ns counts since 1601 (no time zone is applied).
using ::vexa::platform::AddSeconds;
using ::vexa::platform::FileTimeToSystemTime;
using ::vexa::platform::SystemTimeToFileTime;
// (a - b) in whole seconds, truncated toward zero; 0 when either time is invalid.
std::int64_t SecondsBetween(const SYSTEMTIME& a, const SYSTEMTIME& b);

// What an order panel remembers of one order list.
struct OrderListSnapshot {
    int count = 0;
    std::wstring firstOrderNo;
};

// The orders passing every filter given (empty filters pass all), in the list's order; stops
// at the first order the list cannot hand out.
void FilterOrderList(const OrderListSource& orders, const std::wstring& accountFilter,
                     const std::wstring& inputerFilter, bool doneOnly, OrderList& out);
// True when the list changed since the snapshot (which is brought up to date) and its tab is
// not the one shown.
bool OrderListChanged(const OrderListSource& orders, OrderListSnapshot& snapshot, int shownTab,
                      int listTab);

// Sorts `rows` by the column's kind in the direction `ascending` gives, then flips it and
// remembers the column; a negative column (or one without a kind) only refreshes the list.
void SortAndRefreshList(const AccountDirectory& accounts, bool ownerData, OrderList& rows,
                        int column, const std::unordered_map<int, int>& columnKinds,
                        bool& ascending, int& rememberedColumn, CListCtrlEx& list);

// True when the typed contract may be traded, or when the text is too short to be a code.
bool ResolveContractCode(const AppContext& app, ContractAgentSource& executor,
                         const TextControl& edit);
// True when the typed code names a contract, which is then held; otherwise nothing is held.
bool ResolveContractForControl(ContractAgentSource& executor, const TextControl& edit,
                               std::shared_ptr<const ContractView>& held);
// Keeps a trade window's held contract and its price subscription in step with the code
// typed; false when the window switched from one contract to another.
bool SubscribeContractInput(ContractAgentSource& executor, bool hasCode, const std::wstring& code,
                            const std::wstring& subscriberTag,
                            std::shared_ptr<const ContractView>& held, PriceSubscriptionSet& prices,
                            std::function<void()> refresh);
bool ApplyContractInput(ContractAgentSource& executor, const TextControl& edit,
                        const std::wstring& subscriberTag,
                        std::shared_ptr<const ContractView>& held, PriceSubscriptionSet& prices,
                        std::function<void()> refresh);
// The search dialogs; `raise` (may be null) stays on top while the dialog is open unless
// keepZOrder is set. A cancelled search writes nothing.
bool OpenContractSearch(SearchDialogs& dialogs, bool keepZOrder, TopmostWindow* raise,
                        TextControl& target, bool showForeignTab,
                        std::shared_ptr<const ContractView>& chosen);
bool OpenAccountSearch(SearchDialogs& dialogs, bool keepZOrder, TopmostWindow* raise,
                       TextControl& target, std::shared_ptr<const AccountView>& chosen);
// The id of the user's only local account; "" with none or several.
void GetCurrentAccount(std::wstring& account, ContractAgentSource& executor);

}  // namespace dorvane::vexa::frontend
