#include "gui/common/ListHelpers.h"

#include <cwctype>

#include "api/util/TextParse.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/ProductCodes.h"
#include "gui/controls/ListCtrlEx.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerDay = 86'400LL * 10'000'000;
// A contract code has at least this many characters; shorter texts are still being typed.
constexpr std::size_t kMinContractCode = 5;

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

const std::int64_t kEpochDays1601 = DaysFromCivil(1601, 1, 1);

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(int y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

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

void AddAndSubscribe(ContractAgent& agent, const std::wstring& code,
                     const std::wstring& subscriberTag, std::shared_ptr<const ContractView>& held,
                     PriceSubscriptionSet& prices) {
    held = agent.getContract(code);
    if (!held) return;
    prices.Add(code, 0);
    agent.subscribeContract(held->getCode(), subscriberTag, 0);
}

void DropHeld(ContractAgent& agent, const std::wstring& subscriberTag,
              std::shared_ptr<const ContractView>& held, PriceSubscriptionSet& prices,
              const std::function<void()>& refresh) {
    prices.Clear();
    agent.unsubscribeContract(held->getCode(), subscriberTag);
    held.reset();
    if (refresh) refresh();
}

}  // namespace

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

bool SystemTimeToFileTime(const SystemTime& t, std::uint64_t& fileTime) {
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59 ||
        t.milliseconds > 999)
        return false;
    const std::int64_t days = DaysFromCivil(t.year, t.month, t.day) - kEpochDays1601;
    const std::int64_t ms =
        ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 +
        t.milliseconds;
    fileTime = static_cast<std::uint64_t>(days * kTicksPerDay + ms * 10'000);
    return true;
}

bool FileTimeToSystemTime(std::uint64_t fileTime, SystemTime& t) {
    if (fileTime >= 0x8000000000000000ULL) return false;
    const auto ticks = static_cast<std::int64_t>(fileTime);
    const std::int64_t days = ticks / kTicksPerDay;
    std::int64_t rest = (ticks % kTicksPerDay) / 10'000;  // milliseconds of the day
    int y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days + kEpochDays1601, y, m, d);
    if (y > 30827) return false;
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint16_t>(m);
    t.day = static_cast<std::uint16_t>(d);
    t.dayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
    t.milliseconds = static_cast<std::uint16_t>(rest % 1000);
    rest /= 1000;
    t.second = static_cast<std::uint16_t>(rest % 60);
    rest /= 60;
    t.minute = static_cast<std::uint16_t>(rest % 60);
    t.hour = static_cast<std::uint16_t>(rest / 60);
    return true;
}

std::int64_t SecondsBetween(const SystemTime& a, const SystemTime& b) {
    std::uint64_t fa = 0, fb = 0;
    if (!SystemTimeToFileTime(a, fa) || !SystemTimeToFileTime(b, fb)) return 0;
    // Signed, so an earlier first time gives a negative count rather than a huge one.
    return (static_cast<std::int64_t>(fa) - static_cast<std::int64_t>(fb)) /
           static_cast<std::int64_t>(kTicksPerSecond);
}

bool AddSeconds(const SystemTime& time, int seconds, SystemTime& result) {
    std::uint64_t ft = 0;
    if (!SystemTimeToFileTime(time, ft)) return false;
    const std::int64_t moved =
        static_cast<std::int64_t>(ft) +
        static_cast<std::int64_t>(seconds) * static_cast<std::int64_t>(kTicksPerSecond);
    if (moved < 0) return false;
    return FileTimeToSystemTime(static_cast<std::uint64_t>(moved), result);
}

void FilterOrderList(const OrderListSource& orders, const std::wstring& accountFilter,
                     const std::wstring& inputerFilter, bool doneOnly, OrderList& out) {
    out.clear();
    const int count = orders.getCount();
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<const OrderView> order = orders.getItem(i);
        if (!order) break;
        if (!accountFilter.empty() && order->getAccountId().value_or(L"") != accountFilter)
            continue;
        if (!inputerFilter.empty() && order->getInputer().value_or(L"") != inputerFilter) continue;
        if (doneOnly && order->getStatus().value_or(L"") != L"DN") continue;
        out.push_back(std::move(order));
    }
}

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
        snapshot.firstOrderNo.clear();
    }
    return changed && shownTab != listTab;
}

void SortAndRefreshList(const AccountDirectory& accounts, bool ownerData, OrderList& rows,
                        int column, const std::unordered_map<int, int>& columnKinds,
                        bool& ascending, int& rememberedColumn, CListCtrlEx& list) {
    if (column >= 0) {
        const auto kind = columnKinds.find(column);
        if (kind != columnKinds.end()) {
            SortOrderList(accounts, rows, kind->second, ascending);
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

bool ResolveContractCode(const AppContext& app, AgentExecutor& executor, const TextControl& edit) {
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

bool ResolveContractForControl(AgentExecutor& executor, const TextControl& edit,
                               std::shared_ptr<const ContractView>& held) {
    const std::wstring code = Trimmed(edit);
    held.reset();
    if (code.size() < kMinContractCode) return false;
    std::shared_ptr<ContractAgent> agent = executor.getAgent();
    if (!agent) return false;
    held = agent->getContract(code);
    return held != nullptr;
}

bool SubscribeContractInput(AgentExecutor& executor, bool hasCode, const std::wstring& code,
                            const std::wstring& subscriberTag,
                            std::shared_ptr<const ContractView>& held, PriceSubscriptionSet& prices,
                            std::function<void()> refresh) {
    if (!hasCode && !held) return true;
    std::shared_ptr<ContractAgent> agent = executor.getAgent();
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
    DropHeld(*agent, subscriberTag, held, prices, refresh);
    AddAndSubscribe(*agent, code, subscriberTag, held, prices);
    return false;
}

bool ApplyContractInput(AgentExecutor& executor, const TextControl& edit,
                        const std::wstring& subscriberTag,
                        std::shared_ptr<const ContractView>& held, PriceSubscriptionSet& prices,
                        std::function<void()> refresh) {
    const std::wstring code = Trimmed(edit);
    return SubscribeContractInput(executor, !code.empty(), code, subscriberTag, held, prices,
                                  std::move(refresh));
}

bool OpenContractSearch(SearchDialogs& dialogs, bool keepZOrder, TopmostWindow* raise,
                        TextControl& target, bool showForeignTab,
                        std::shared_ptr<const ContractView>& chosen) {
    if (!keepZOrder && raise) raise->SetTopmost(true);
    std::shared_ptr<const ContractView> contract;
    bool result = false;
    if (dialogs.RunContractSearch(showForeignTab, contract) && contract) {
        chosen = contract;
        target.SetText(contract->getCode());
        result = true;
    }
    if (!keepZOrder && raise) raise->SetTopmost(false);
    return result;
}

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

void GetCurrentAccount(std::wstring& account, AgentExecutor& executor) {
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
