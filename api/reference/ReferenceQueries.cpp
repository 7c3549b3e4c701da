// The reference store's queries: lists of entity objects over the shared records, and the
// contract look-ups by code. Contract and account objects are cached per code so that the GUI
// always receives the same object for the same code.

#include <algorithm>
#include <map>
#include <unordered_set>

#include "api/entities/AccountImpl.h"
#include "api/entities/ContractImpl.h"
#include "api/entities/ObjectListImpl.h"
#include "api/entities/ReferenceInfoImpl.h"
#include "api/entities/ValueListsImpl.h"
#include "api/reference/ConstantTables.h"
#include "api/reference/ContractCodes.h"
#include "api/reference/ReferenceStore.h"

namespace dorvane::vexa::api {

using entity::ContractInfo;

namespace {

// Both bits of a type's pair must be set in the mask. For example, 0x3001 lets futures and calls
// through but not puts, 0x3003 lets all three through, and 0x1002 none. A record with another type
// never passes.
bool PassesMask(char type, std::uint32_t mask) {
    switch (type) {
        case 'F':
            return (mask & 0x1001u) == 0x1001u;
        case 'C':
            return (mask & 0x2001u) == 0x2001u;
        case 'P':
            return (mask & 0x2002u) == 0x2002u;
        default:
            return false;
    }
}

bool IsOption(const ContractInfo& c) {
    return c.type == 'C' || c.type == 'P';
}

template <typename T>
qmx::ZqSharedPtrT<ObjectList<T>> NewList() {
    return CreateObjectList<T>();
}

}  // namespace

// ---- look-ups by code ----

int ReferenceStore::findContract(std::wstring_view code, std::shared_ptr<ContractInfo>* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const std::wstring key(code);
    auto found = m_foreignContracts.find(key);
    if (found == m_foreignContracts.end()) {
        found = m_localContracts.find(key);
        if (found == m_localContracts.end()) return kErrNotFound;
    }
    *out = found->second;
    return 0;
}

// Takes no lock itself: getContract and deliverContracts call it with m_mutex held. The slot is
// keyed by the record's code, and an object already there is returned even if the record passed in
// is a different one. The record must not be null.
qmx::ZqSharedPtrT<IContract> ReferenceStore::contractObject(
    const std::shared_ptr<ContractInfo>& record) {
    auto& slot = m_contractObjects[record->code];
    if (!slot) slot = frontend::ContractImpl::Create(record);
    return slot;
}

// The cache is asked before the tables, so a code keeps its object once one has been made. A
// failed look-up stores nothing, which lets the same code succeed later when its record has
// arrived.
int ReferenceStore::getContract(std::wstring_view code, qmx::ZqSharedPtrT<IContract>* out) {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const auto cached = m_contractObjects.find(std::wstring(code));
    if (cached != m_contractObjects.end()) {
        *out = cached->second;
        return 0;
    }
    std::shared_ptr<ContractInfo> record;
    const int result = findContract(code, &record);
    if (result != 0) return result;
    *out = contractObject(record);
    return 0;
}

// Reads through the cached object when there is one and otherwise from the record, without
// creating an object just to answer. The three outputs are written only on success.
int ReferenceStore::getContractTypeInfo(std::wstring_view code, std::uint8_t* local,
                                        std::uint8_t* tradable, std::uint8_t* type) const {
    if (local == nullptr || tradable == nullptr || type == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const auto cached = m_contractObjects.find(std::wstring(code));
    if (cached != m_contractObjects.end()) {
        const IContract& contract = *cached->second;
        // These getters can return no value, which is reported as 0, the same as false.
        const OptionalValue<bool> isLocal = contract.getIsLocal();
        const OptionalValue<bool> isTradable = contract.getIsTradable();
        *local = isLocal.HasValue() && isLocal.value ? 1 : 0;
        *tradable = isTradable.HasValue() && isTradable.value ? 1 : 0;
        *type = static_cast<std::uint8_t>(contract.getType());
        return 0;
    }
    // Without a cached object the record answers directly. A record that has no commodity attached
    // counts as not local.
    std::shared_ptr<ContractInfo> record;
    const int result = findContract(code, &record);
    if (result != 0) return result;
    *local = record->commodity && record->commodity->local ? 1 : 0;
    *tradable = record->tradable ? 1 : 0;
    *type = static_cast<std::uint8_t>(record->type);
    return 0;
}

// ---- contract lists ----

void ReferenceStore::deliverContracts(ContractRecords records,
                                      qmx::ZqSharedPtrT<ContractList>* out) {
    // Only the pointers in this method's own vector are sorted; the store's tables keep their
    // order. contractOrder reads the records without locking them, so every caller must still hold
    // m_mutex here.
    std::sort(records.begin(), records.end(),
              [](const std::shared_ptr<ContractInfo>& a, const std::shared_ptr<ContractInfo>& b) {
                  return contractOrder(*a, *b);
              });
    // contractObject reuses cached objects and creates the missing ones, so two queries that
    // return the same contract hand out the same object. The list is filled completely before it
    // replaces the caller's pointer.
    auto list = NewList<IContract>();
    for (const auto& record : records) list->append(contractObject(record));
    *out = std::move(list);
}

// All local exchanges share one contract table and all foreign ones the other, so callers still
// have to filter by exchange code. An unknown exchange gives null. The result points into the
// store and is to be used only while m_mutex is held.
const ReferenceStore::Table<ContractInfo>* ReferenceStore::tableOfExchange(
    std::wstring_view exchange) const {
    const auto found = Find(m_exchanges, exchange);
    if (!found) return nullptr;
    return found->local ? &m_localContracts : &m_foreignContracts;
}

int ReferenceStore::queryLocalContracts(std::int32_t year, std::int32_t month, char type,
                                        std::wstring_view commodity, std::wstring_view weekly,
                                        qmx::ZqSharedPtrT<ContractList>* out) {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    ContractRecords taken;
    for (const auto& [code, c] : m_localContracts) {
        // Type 'U' ignores year, month and commodity and takes every local contract. If a weekly
        // suffix is given as well, nothing is taken and the list comes back empty.
        if (type == 'U') {
            if (weekly.empty()) taken.push_back(c);
            continue;
        }
        if (c->year != year || c->month != month || c->type != type) continue;
        // Without a commodity the index products are left out, so they appear only when asked for
        // by name. A weekly suffix without a commodity matches nothing.
        if (commodity.empty()) {
            if (!isLocalIndexProduct(c->commodityCode) && weekly.empty()) taken.push_back(c);
            continue;
        }
        if (c->commodityCode != commodity) continue;
        // The suffix is compared with the letter included: for "HSI20000F5W12" the last three
        // characters are "W12", so weekly must be "W12" and not "12". The length test also keeps
        // size() - 3 from wrapping around. With weekly empty, weekly and other series of the
        // commodity are both taken.
        if (weekly.empty() || (code.size() > 6 && code[code.size() - 3] == L'W' &&
                               std::wstring_view(code).substr(code.size() - 3) == weekly)) {
            taken.push_back(c);
        }
    }
    deliverContracts(std::move(taken), out);
    return 0;
}

int ReferenceStore::getContractsOfExchange(std::wstring_view exchange, std::uint32_t mask,
                                           qmx::ZqSharedPtrT<ContractList>* out) {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const Table<ContractInfo>* table = tableOfExchange(exchange);
    if (table == nullptr) return kErrNotFound;
    ContractRecords taken;
    for (const auto& entry : *table) {
        const ContractInfo& c = *entry.second;
        // The mask decides between futures, calls and puts; the exchange code has to be tested
        // too, because the table holds the contracts of other exchanges on the same side.
        if (c.exchangeCode == exchange && PassesMask(c.type, mask)) taken.push_back(entry.second);
    }
    deliverContracts(std::move(taken), out);
    return 0;
}

// For local contracts the exchange argument is ignored and kLocalExchange used in its place. The
// exchange is not looked up, so an unknown foreign one gives an empty list and 0, where
// getContractsOfExchange would give kErrNotFound.
int ReferenceStore::queryContracts(std::wstring_view exchange, std::wstring_view commodity,
                                   bool local, std::uint32_t mask,
                                   qmx::ZqSharedPtrT<ContractList>* out) {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const Table<ContractInfo>& table = local ? m_localContracts : m_foreignContracts;
    const std::wstring_view exchangeCode = local ? kLocalExchange : exchange;
    ContractRecords taken;
    for (const auto& entry : table) {
        const ContractInfo& c = *entry.second;
        if (c.exchangeCode == exchangeCode && c.commodityCode == commodity &&
            PassesMask(c.type, mask)) {
            taken.push_back(entry.second);
        }
    }
    deliverContracts(std::move(taken), out);
    return 0;
}

int ReferenceStore::queryContractsOfExchange(std::wstring_view exchange,
                                             std::wstring_view commodity, std::int32_t year,
                                             std::int32_t month, std::uint32_t mask,
                                             qmx::ZqSharedPtrT<ContractList>* out) {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const Table<ContractInfo>* table = tableOfExchange(exchange);
    if (table == nullptr) return kErrNotFound;
    // Any exchange marked local is replaced by kLocalExchange for the comparison, since that is
    // the code local contracts carry.
    const std::wstring_view exchangeCode = table == &m_localContracts ? kLocalExchange : exchange;
    ContractRecords taken;
    for (const auto& entry : *table) {
        const ContractInfo& c = *entry.second;
        if (c.exchangeCode != exchangeCode || c.commodityCode != commodity) continue;
        if (!PassesMask(c.type, mask)) continue;
        // Year and month do not apply to contracts whose exchange code is exactly "LME".
        // parseForeignContractCode gives the three-month codes a fixed date of January 2000, which
        // the year and month of a real request would not match.
        if (c.exchangeCode == L"LME" || (c.year == year && c.month == month)) {
            taken.push_back(entry.second);
        }
    }
    deliverContracts(std::move(taken), out);
    return 0;
}

// Expects m_mutex to be held. An unknown exchange and one without options both give an empty
// result, which is why the callers test tableOfExchange first to report kErrNotFound. The records
// come in table order, unsorted.
ReferenceStore::ContractRecords ReferenceStore::optionsOf(std::wstring_view exchange,
                                                          std::wstring_view commodity) const {
    ContractRecords options;
    const Table<ContractInfo>* table = tableOfExchange(exchange);
    if (table == nullptr) return options;
    for (const auto& entry : *table) {
        const ContractInfo& c = *entry.second;
        if (IsOption(c) && c.exchangeCode == exchange && c.commodityCode == commodity) {
            options.push_back(entry.second);
        }
    }
    return options;
}

int ReferenceStore::queryOptionContracts(std::wstring_view exchange, std::wstring_view commodity,
                                         std::int32_t year, std::int32_t month,
                                         qmx::ZqSharedPtrT<ContractList>* out) {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    if (tableOfExchange(exchange) == nullptr) return kErrNotFound;
    ContractRecords taken;
    // The vector from optionsOf is a temporary that lives until the loop ends, so moving pointers
    // out of it leaves the store's table untouched.
    for (auto& c : optionsOf(exchange, commodity)) {
        if (c->year == year && c->month == month) taken.push_back(std::move(c));
    }
    deliverContracts(std::move(taken), out);
    return 0;
}

// Lists each year once, in the order in which it first turns up in the table, so the caller must
// sort if it needs ascending years. A known exchange without matching options gives an empty list
// and 0.
int ReferenceStore::getOptionYears(std::wstring_view exchange, std::wstring_view commodity,
                                   qmx::ZqSharedPtrT<IUnsignedIntList>* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    if (tableOfExchange(exchange) == nullptr) return kErrNotFound;
    auto list = frontend::UnsignedIntListImpl::Create();
    std::vector<std::int32_t> seen;
    for (const auto& c : optionsOf(exchange, commodity)) {
        if (std::find(seen.begin(), seen.end(), c->year) != seen.end()) continue;
        seen.push_back(c->year);
        list->append(static_cast<std::uint32_t>(c->year));
    }
    *out = std::move(list);
    return 0;
}

// Works like getOptionYears within a single year. Calls and puts of the same month count as one,
// and the months are likewise not sorted.
int ReferenceStore::getOptionMonths(std::wstring_view exchange, std::wstring_view commodity,
                                    std::int32_t year,
                                    qmx::ZqSharedPtrT<IUnsignedIntList>* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    if (tableOfExchange(exchange) == nullptr) return kErrNotFound;
    auto list = frontend::UnsignedIntListImpl::Create();
    std::vector<std::int32_t> seen;
    for (const auto& c : optionsOf(exchange, commodity)) {
        if (c->year != year) continue;
        if (std::find(seen.begin(), seen.end(), c->month) != seen.end()) continue;
        seen.push_back(c->month);
        list->append(static_cast<std::uint32_t>(c->month));
    }
    *out = std::move(list);
    return 0;
}

// The two lists run in parallel: entry i of series is the name belonging to entry i of
// commodities. Both have to be appended to in the same pass of the loop.
int ReferenceStore::getOptionSeries(std::wstring_view exchange,
                                    qmx::ZqSharedPtrT<IUnicodeStringList>* commodities,
                                    qmx::ZqSharedPtrT<IUnicodeStringList>* series) const {
    if (commodities == nullptr || series == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const Table<ContractInfo>* table = tableOfExchange(exchange);
    if (table == nullptr) return kErrNotFound;
    auto codes = frontend::UnicodeStringListImpl::Create();
    auto names = frontend::UnicodeStringListImpl::Create();
    std::unordered_set<std::wstring> seen;
    for (const auto& entry : *table) {
        const ContractInfo& c = *entry.second;
        if (!IsOption(c) || c.exchangeCode != exchange) continue;
        // insert reports false for a commodity already seen, so the first option met for a
        // commodity supplies its series name and later ones are skipped.
        if (!seen.insert(c.commodityCode).second) continue;
        codes->append(c.commodityCode.c_str());
        // Local options carry no option parameters: an empty name keeps both lists aligned.
        names->append(c.optionInfo ? c.optionInfo->seriesName.c_str() : L"");
    }
    *commodities = std::move(codes);
    *series = std::move(names);
    return 0;
}

// ---- exchanges, accounts and the rest ----

int ReferenceStore::getExchanges(bool local, bool wantFutures, bool wantOptions,
                                 qmx::ZqSharedPtrT<ObjectList<IExchange>>* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    std::vector<std::shared_ptr<entity::ExchangeInfo>> taken;
    for (const auto& entry : m_exchanges) {
        const entity::ExchangeInfo& e = *entry.second;
        // An exchange needs to be visible, on the requested side, and to offer at least one of the
        // wanted kinds. One with both futures and options is listed if either is wanted; with both
        // flags false the list is empty.
        if (e.visible && e.local == local &&
            ((e.hasFutures && wantFutures) || (e.hasOptions && wantOptions))) {
            taken.push_back(entry.second);
        }
    }
    std::sort(taken.begin(), taken.end(),
              [](const auto& a, const auto& b) { return exchangeOrder(*a, *b); });
    auto list = NewList<IExchange>();
    // Unlike contracts, exchange objects are not cached: each call wraps the shared records in new
    // ones.
    for (const auto& e : taken) list->append(frontend::ExchangeImpl::Create(e));
    *out = std::move(list);
    return 0;
}

// An exchange with no subscription value stored reads as 1 and still succeeds; only an unknown
// exchange is an error.
int ReferenceStore::getExchangeSubscription(std::wstring_view exchange, std::int32_t* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const auto found = Find(m_exchanges, exchange);
    if (!found) return kErrNotFound;
    *out = found->subscription.value_or(1);
    return 0;
}

// Appends to the caller's list without clearing it, in the order of m_localAccountOrder. Every
// code in that order must have an entry in m_localAccounts, because at() throws for a missing key;
// the two have to be changed together. The objects are new on each call and do not go through the
// cache of getAccount.
int ReferenceStore::getLocalAccounts(ObjectList<IAccount>* list) const {
    if (list == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    for (const std::wstring& code : m_localAccountOrder) {
        list->append(frontend::AccountImpl::Create(m_localAccounts.at(code), true));
    }
    return 0;
}

// The foreign counterpart of getLocalAccounts, with the same need for m_foreignAccountOrder and
// m_foreignAccounts to agree. The false passed to Create marks the account as not local.
int ReferenceStore::getForeignAccounts(ObjectList<IAccount>* list) const {
    if (list == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    for (const std::wstring& code : m_foreignAccountOrder) {
        list->append(frontend::AccountImpl::Create(m_foreignAccounts.at(code), false));
    }
    return 0;
}

int ReferenceStore::getAccount(std::wstring_view code, qmx::ZqSharedPtrT<IAccount>* out) {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const std::wstring key(code);
    const auto cached = m_accountObjects.find(key);
    if (cached != m_accountObjects.end()) {
        *out = cached->second;
        return 0;
    }
    qmx::ZqSharedPtrT<IAccount> account;
    // Local accounts take precedence if a code exists on both sides, and the cached object then
    // keeps that choice for later calls.
    if (auto local = Find(m_localAccounts, key)) {
        account = frontend::AccountImpl::Create(local, true);
    } else if (auto foreign = Find(m_foreignAccounts, key)) {
        account = frontend::AccountImpl::Create(foreign, false);
    } else {
        return kErrNotFound;
    }
    // Only accounts that were found are cached, so an unknown code is looked up afresh each time
    // and can succeed once its account is loaded.
    m_accountObjects.emplace(key, account);
    *out = std::move(account);
    return 0;
}

// Counts the order list, so the number equals what getLocalAccounts appends.
std::int32_t ReferenceStore::localAccountCount() const {
    Lock lock(m_mutex);
    return static_cast<std::int32_t>(m_localAccountOrder.size());
}

std::int32_t ReferenceStore::foreignAccountCount() const {
    Lock lock(m_mutex);
    return static_cast<std::int32_t>(m_foreignAccountOrder.size());
}

// One profile object is made on first use and then shared by all callers. Create is given the
// address of the store's own m_profile rather than a copy.
int ReferenceStore::getAccountProfile(qmx::ZqSharedPtrT<IAccountProfile>* out) {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    if (!m_profileObject) m_profileObject = frontend::AccountProfileImpl::Create(&m_profile);
    *out = m_profileObject;
    return 0;
}

// The return value carries the answer. For a listed login *out is set to 0, for any other it is
// left as it was, and a null out is allowed.
bool ReferenceStore::isSupervisedLogin(std::wstring_view login, std::int32_t* out) const {
    Lock lock(m_mutex);
    if (m_supervisedLogins.count(std::wstring(login)) == 0) return false;
    if (out != nullptr) *out = 0;
    return true;
}

// A client that is not listed gives kErrNotFound together with *out = 0, so callers should read
// that result as "no" and not as a failed query.
int ReferenceStore::isBlackListedClient(std::wstring_view account, std::uint8_t* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    *out = 0;
    if (m_blackListedClients.count(std::wstring(account)) == 0) return kErrNotFound;
    *out = 1;
    return 0;
}

// Returns a copy made under the lock, so the caller's text is unaffected by later changes to the
// store.
std::wstring ReferenceStore::agreementText() const {
    Lock lock(m_mutex);
    return m_agreement;
}

// Adds to whatever text already holds and puts nothing between the lines, so any line break has to
// be part of the stored line. With "a" stored before "b", newestFirst appends "ba", otherwise
// "ab".
void ReferenceStore::appendMessageLines(bool newestFirst, std::wstring& text) const {
    Lock lock(m_mutex);
    if (newestFirst) {
        for (auto line = m_messageLines.rbegin(); line != m_messageLines.rend(); ++line) {
            text += *line;
        }
    } else {
        for (const std::wstring& line : m_messageLines) text += line;
    }
}

int ReferenceStore::getLocationInfoList(qmx::ZqSharedPtrT<ObjectList<ILocationInfo>>* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    auto list = NewList<ILocationInfo>();
    for (const auto& location : m_locations) {
        list->append(frontend::LocationInfoImpl::Create(location));
    }
    *out = std::move(list);
    return 0;
}

// An unknown group is reported as kErrIndexOutOfRange, not kErrNotFound as in the look-ups by
// code. A group that exists but is empty gives an empty list and 0.
int ReferenceStore::getDefaultContractInfoList(
    std::int32_t group, qmx::ZqSharedPtrT<ObjectList<IDefaultContractInfo>>* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    const auto found = m_defaultContractGroups.find(group);
    if (found == m_defaultContractGroups.end()) return kErrIndexOutOfRange;
    auto list = NewList<IDefaultContractInfo>();
    for (const auto& pair : found->second->contracts) {
        list->append(frontend::DefaultContractInfoImpl::Create(pair.first));
    }
    *out = std::move(list);
    return 0;
}

int ReferenceStore::getOpenInterestList(
    qmx::ZqSharedPtrT<ObjectList<IOpenInterestInfo>>* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    auto list = NewList<IOpenInterestInfo>();
    for (const auto& entry : m_openInterest) {
        list->append(frontend::OpenInterestInfoImpl::Create(entry.second));
    }
    *out = std::move(list);
    return 0;
}

// The optional is passed on as stored, so a caller can tell a missing rate from a rate of 0.
std::optional<double> ReferenceStore::getInterestRate() const {
    Lock lock(m_mutex);
    return m_interestRate;
}

int ReferenceStore::getTradingDates(std::wstring_view exchange, std::wstring_view commodity,
                                    qmx::ZqSharedPtrT<ObjectList<ITradingDate>>* out) const {
    if (out == nullptr) return kErrNotReady;
    Lock lock(m_mutex);
    // The key is used exactly as given, with no fallback from a commodity to a shared list. To
    // reach the local list "HKFE_HKFE" the caller passes kLocalExchange as both exchange and
    // commodity.
    const auto found = Find(m_tradingDateLists, JoinKey(exchange, L'_', commodity));
    if (!found) return kErrNotFound;
    *out = frontend::CreateTradingDateList(found->dates);
    return 0;
}

}  // namespace dorvane::vexa::api
