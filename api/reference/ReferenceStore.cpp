/*
 * Fills the session's tables from decoded replies. A typical handler takes the store mutex, gets
 * or creates its record through the helpers, then writes the fields under that record's own lock.
 * Creation cascades from contract to commodity to exchange, so a multiplier can arrive before the
 * first contract of its product. Handlers that just look a record up, such as those for margin,
 * tick size or the tradable mark, ignore an unknown code, so their replies have to follow the ones
 * that create it. Foreign accounts likewise have to be loaded before the local accounts that map
 * to them, or the two stay unlinked.
 */
#include "api/reference/ReferenceStore.h"

#include <atomic>
#include <cstdio>

#include "api/reference/ConstantTables.h"
#include "api/reference/ContractCodes.h"
#include "api/util/LogText.h"
#include "api/util/TextParse.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {

using entity::AccountInfo;
using entity::CommodityInfo;
using entity::ContractInfo;
using entity::ExchangeInfo;

// Inserts and look-ups both build their keys here, so a key that was cut is still found. Two pairs
// whose joined texts agree in the first 127 characters share one table entry.
std::wstring ReferenceStore::JoinKey(std::wstring_view first, wchar_t separator,
                                     std::wstring_view second) {
    std::wstring key(first);
    key += separator;
    key += second;
    if (key.size() > 127) key.resize(127);
    return key;
}

namespace {

// Serves both m_commodities and m_optionInfos: exchange X and commodity Y give "X#Y" in either
// table.
std::wstring CommodityKey(std::wstring_view exchange, std::wstring_view commodity) {
    return ReferenceStore::JoinKey(exchange, L'#', commodity);
}

// The exchange comes first here too. The list shared by the local commodities uses kLocalExchange
// for both halves.
std::wstring DateListKey(std::wstring_view exchange, std::wstring_view commodity) {
    return ReferenceStore::JoinKey(exchange, L'_', commodity);
}

// Failed account mappings since the library was loaded, shown in the mapping line.
std::atomic<std::int32_t> g_failedMappings{0};

// A row whose code field is too short for the code leaves an empty code: it names no account,
// and an account under the empty code would reach the account lists and the subscriptions.
bool DropsAccountWithoutCode(std::wstring_view code, const char* kind) {
    // False lets the handler go on. True means the row has been reported and the handler must
    // return before it creates an account.
    if (!code.empty()) return false;
    ::vexa::platform::OutputDebugStringA((std::string("ReferenceStore: a ") + kind +
                                          " account row without an account code was dropped\n")
                                             .c_str());
    return true;
}

}  // namespace

// One default order type is built per store. getOrCreateContract puts this same object into a
// local exchange that has no order types yet.
ReferenceStore::ReferenceStore() : m_defaultOrderType(std::make_shared<entity::OrderTypeInfo>()) {
    m_defaultOrderType->id = kDefaultOrderType.id;
    m_defaultOrderType->name = kDefaultOrderType.name;
    m_defaultOrderType->nameSimplified = kDefaultOrderType.nameSimplified;
    m_defaultOrderType->nameTraditional = kDefaultOrderType.nameTraditional;
    // The local date list must exist from the start: getOrCreateCommodity hands it to the local
    // commodities, and onLocalTradingDate uses the look-up result without a null test.
    auto shared = std::make_shared<entity::LastTradingDateList>();
    shared->owner = kLocalExchange;
    m_tradingDateLists.emplace(DateListKey(kLocalExchange, kLocalExchange), std::move(shared));
}

// ---- helpers, run under the store lock ----

std::shared_ptr<ExchangeInfo> ReferenceStore::getOrCreateExchange(std::wstring_view code,
                                                                  bool local, bool visible,
                                                                  bool hasFutures,
                                                                  bool hasOptions) {
    // For a known exchange the flags can only be raised, and the local argument is ignored, as it
    // was fixed at creation. An exchange created for futures that later gets a call with visible
    // and hasOptions set ends with all three flags true.
    if (auto found = Find(m_exchanges, code)) {
        // With all three flags false nothing can change, so the record lock is not taken.
        // Otherwise this locks the exchange, so the caller must not hold another record's lock.
        if (visible || hasFutures || hasOptions) {
            RecordWriteLock lock(found->lock);
            found->visible = found->visible || visible;
            found->hasFutures = found->hasFutures || hasFutures;
            found->hasOptions = found->hasOptions || hasOptions;
        }
        return found;
    }
    // No record lock is needed while the fields are filled: nobody else can reach the record
    // before the emplace.
    auto record = std::make_shared<ExchangeInfo>();
    record->code = code;
    record->local = local;
    record->visible = visible;
    record->hasFutures = hasFutures;
    record->hasOptions = hasOptions;
    m_exchanges.emplace(record->code, record);
    return record;
}

std::shared_ptr<CommodityInfo> ReferenceStore::getOrCreateCommodity(std::wstring_view commodityCode,
                                                                    std::wstring_view exchangeCode,
                                                                    bool local, bool visible,
                                                                    bool hasFutures,
                                                                    bool hasOptions) {
    const std::wstring key = CommodityKey(exchangeCode, commodityCode);
    // A known commodity comes back unchanged, and the visible, futures and options flags do not
    // reach its exchange. A caller that must raise them in that case calls getOrCreateExchange
    // itself, as onOptionContract does.
    if (auto found = Find(m_commodities, key)) return found;
    auto record = std::make_shared<CommodityInfo>();
    record->code = commodityCode;
    record->exchange = getOrCreateExchange(exchangeCode, local, visible, hasFutures, hasOptions);
    record->exchangeCode = record->exchange->code;
    record->local = local;
    if (local) {
        // Local commodities all point to the one list made in the constructor, so a date added
        // there shows up for each of them.
        record->tradingDates =
            Find(m_tradingDateLists, DateListKey(kLocalExchange, kLocalExchange));
        // A product missing from the constant table is still stored, with its names left unset
        // until a reply brings them.
        if (const ProductNames* names = FindLocalProductNames(commodityCode)) {
            record->name = names->name;
            record->nameSimplified = names->nameSimplified;
            record->nameTraditional = names->nameTraditional;
        }
    } else {
        // A foreign commodity gets a list of its own. Registering the same object in
        // m_tradingDateLists is what lets the date handlers reach it by key.
        auto dates = std::make_shared<entity::LastTradingDateList>();
        dates->owner = commodityCode;
        // An entry already under the key stays in the table; the commodity keeps its own list.
        m_tradingDateLists.emplace(DateListKey(exchangeCode, commodityCode), dates);
        record->tradingDates = std::move(dates);
    }
    m_commodities.emplace(key, record);
    return record;
}

// The caller picks the local or foreign table, and its choice must agree with the local argument.
// A known code returns the stored record as it is, so its commodity and exchange stay those of the
// first call.
std::shared_ptr<ContractInfo> ReferenceStore::getOrCreateContract(
    Table<ContractInfo>& table, std::wstring_view code, std::wstring_view commodityCode,
    std::wstring_view exchangeCode, bool local, bool visible, bool hasFutures, bool hasOptions) {
    if (auto found = Find(table, code)) return found;
    auto record = std::make_shared<ContractInfo>();
    record->code = code;
    record->commodityCode = commodityCode;
    // Placeholder tick size; onSpread replaces it for a foreign contract.
    record->tickSize = 1.0;
    record->commodity =
        getOrCreateCommodity(commodityCode, exchangeCode, local, visible, hasFutures, hasOptions);
    record->exchangeCode = record->commodity->exchangeCode;
    if (local) {
        const std::shared_ptr<ExchangeInfo>& exchange = record->commodity->exchange;
        // Taken after getOrCreateCommodity has returned, because that call may lock this same
        // exchange. The test for an empty list keeps the default from being added again with each
        // further contract.
        RecordWriteLock lock(exchange->lock);
        if (exchange->orderTypes.empty()) exchange->orderTypes.push_back(m_defaultOrderType);
    }
    table.emplace(record->code, record);
    return record;
}

// The key is appended to the order list only when the account is new, so table and list hold the
// same codes and a repeated row keeps its first position.
std::shared_ptr<AccountInfo> ReferenceStore::getOrCreateAccount(AccountTable& table,
                                                                std::vector<std::wstring>& order,
                                                                bool local, std::wstring_view key) {
    if (auto found = Find(table, key)) return found;
    auto record = std::make_shared<AccountInfo>();
    (local ? record->localCode : record->foreignCode) = key;
    record->local = local;
    table.emplace(std::wstring(key), record);
    order.emplace_back(key);
    return record;
}

// Takes the exchange first, the reverse of getOrCreateCommodity, and creates nothing: an unknown
// pair gives null.
std::shared_ptr<CommodityInfo> ReferenceStore::findCommodity(
    std::wstring_view exchangeCode, std::wstring_view commodityCode) const {
    return Find(m_commodities, CommodityKey(exchangeCode, commodityCode));
}

// Builds "F" plus a number, padded with zeros where the shape of the code allows it, then checks
// whether that foreign account is stored. The mapped code is returned even when it is not, so that
// the caller can report it.
std::pair<std::wstring, bool> ReferenceStore::mapLocalToForeignAccount(
    std::wstring_view localCode) const {
    // The test of the last three characters below needs at least that many.
    if (localCode.size() < 3) return {std::wstring(), false};
    std::wstring_view s = localCode;
    // A trailing mark after two digits is not part of the number.
    if (ParseIntText(s.substr(s.size() - 3, 2)) && !ParseIntText(s.substr(s.size() - 1))) {
        // For "12345A" the "45" parses and the "A" does not, so "12345" remains.
        s.remove_suffix(1);
    }
    // Counts the digits at the end of the code; n is how many are missing to six. "A1234" has four
    // digits, so n is 2.
    std::size_t digits = 0;
    while (digits < s.size() && IsDecimalDigit(s[s.size() - 1 - digits])) ++digits;
    const std::int64_t n = 6 - static_cast<std::int64_t>(digits);
    std::wstring mapped = L"F";
    if (const std::optional<std::int32_t> whole = ParseIntText(s)) {
        wchar_t number[16];
        // Six is a minimum width: 12345 gives "F012345" and 1234567 gives "F1234567". The buffer
        // of 16 holds any 32-bit value with its sign and terminator.
        std::swprintf(number, 16, L"%06d", *whole);
        mapped += number;
    } else if (n <= 0 || n >= 3) {
        // Six or more trailing digits, or three or fewer, are not padded: the code follows the "F"
        // unchanged, prefix included.
        mapped += s;
    } else {
        // Here four or five digits follow a prefix. The loop starts at the index of the first
        // digit, so each further prefix character saves a zero, and the first character is then
        // replaced by the padding. "A1234" gives "F001234", "A12345" gives "F012345" and "AB1234"
        // gives "F0B1234".
        std::int64_t i = 0;
        while (i < static_cast<std::int64_t>(s.size()) && !IsDecimalDigit(s[i])) ++i;
        for (; i <= n; ++i) mapped += L'0';
        mapped += s.substr(1);
    }
    // The text work above needs no lock. onLocalAccount calls this with the mutex already held,
    // which works because the mutex is recursive.
    Lock lock(m_mutex);
    // Evaluated before mapped is moved into the result.
    const bool found = m_foreignAccounts.count(mapped) != 0;
    return {std::move(mapped), found};
}

// ---- handlers ----

void ReferenceStore::onLocation(const entity::VEXALocationResponse& r) {
    Lock lock(m_mutex);
    auto record = std::make_shared<entity::VEXALocationInfo>();
    record->id = r.id;
    record->code = r.code;
    record->name = r.name;
    record->nameSimplified = r.nameSimplified;
    record->nameTraditional = r.nameTraditional;
    record->text5 = r.text5;
    record->text6 = r.text6;
    // Appended without a look-up, so a location sent twice is listed twice.
    m_locations.push_back(std::move(record));
}

void ReferenceStore::onUserType(const entity::UserTypeResponse& r) {
    Lock lock(m_mutex);
    // getProfileBlock hands out the address of m_profile, so its readers rely on this lock and not
    // on the store mutex.
    RecordWriteLock write(m_profile.lock);
    m_profile.userType = r.userType;
    m_profile.userTypeFlag = r.userTypeFlag;
}

void ReferenceStore::onCMESubscription(const entity::CMESubscriptionResponse& r) {
    Lock lock(m_mutex);
    // With all flags false this creates an unknown exchange as not visible and leaves a known
    // one's flags alone.
    auto exchange = getOrCreateExchange(r.exchangeCode, false, false, false, false);
    RecordWriteLock write(exchange->lock);
    exchange->subscription = r.subscription;
}

void ReferenceStore::onPermission(const entity::PermissionResponse& r) {
    Lock lock(m_mutex);
    RecordWriteLock write(m_profile.lock);
    m_profile.permission1 = r.permission1;
    m_profile.permission2 = r.permission2;
    m_profile.permission3 = r.permission3;
    m_profile.permission4 = r.permission4;
    m_profile.permission5 = r.permission5;
    m_profile.permissionLevel = r.permissionLevel;
}

void ReferenceStore::onMessage(const entity::GetMessageResponse& r) {
    Lock lock(m_mutex);
    m_messageLines.push_back(L"[" + r.identifier + L"]:" + r.message + L"\r\n");
}

void ReferenceStore::onLocalContract(const entity::LocalContractSettlementPriceResponse& r) {
    ParsedContractCode parsed;
    // Parsed before the mutex is taken; a code that does not parse is dropped and leaves no record
    // behind.
    if (!parseLocalContractCode(r.contractCode, parsed)) return;
    Lock lock(m_mutex);
    auto contract = getOrCreateContract(m_localContracts, r.contractCode, parsed.commodity,
                                        kLocalExchange, true, true, true, true);
    // Must come after getOrCreateContract, which may lock the exchange record; two record locks
    // are never held together.
    RecordWriteLock write(contract->lock);
    contract->settlementPrice = r.settlementPrice;
    contract->secondPrice = r.secondPrice;
    contract->type = parsed.type;
    contract->month = parsed.month;
    contract->year = parsed.year;
    contract->secondMonth = parsed.secondMonth;
    contract->secondYear = parsed.secondYear;
    contract->weekly = parsed.weekly;
    contract->strike = parsed.strike;
    // A contract first created by onDefaultContract is marked tradable here, once its price reply
    // arrives.
    contract->tradable = true;
    // A second month marks a spread; a single contract has 0 there.
    contract->spread = parsed.secondMonth > 0;
}

void ReferenceStore::onContractMultiplier(const entity::LocalContractMultiplierResponse& r) {
    std::wstring product = r.productCode;
    // These three codes arrive without their final letter: "HS" becomes "HSI", while a code such
    // as "HTI" stays as it is. Without this the multiplier would go to a separate commodity named
    // "HS".
    if (product == L"HS" || product == L"HH" || product == L"MH") product += L'I';
    Lock lock(m_mutex);
    auto commodity = getOrCreateCommodity(product, kLocalExchange, true, true, true, false);
    RecordWriteLock write(commodity->lock);
    commodity->multiplier = r.multiplier;
}

void ReferenceStore::onForeignFuture(const entity::ForeignFuturesResponse& r) {
    ParsedContractCode parsed;
    if (!parseForeignContractCode(r.contractCode, parsed)) return;
    Lock lock(m_mutex);
    // The tradable mark is not set in this handler; for a foreign future it comes from
    // onTradableContract, which needs the contract to be stored already.
    auto contract = getOrCreateContract(m_foreignContracts, r.contractCode, parsed.commodity,
                                        r.exchangeCode, false, true, true, false);
    RecordWriteLock write(contract->lock);
    contract->type = parsed.type;
    contract->month = parsed.month;
    contract->year = parsed.year;
    contract->secondMonth = parsed.secondMonth;
    contract->secondYear = parsed.secondYear;
    contract->spread = parsed.secondMonth > 0;
}

void ReferenceStore::onValuePerPoint(const entity::FFGetValPerPointResponse& r) {
    Lock lock(m_mutex);
    auto commodity =
        getOrCreateCommodity(r.commodityCode, r.exchangeCode, false, false, true, false);
    RecordWriteLock write(commodity->lock);
    commodity->valuePerPoint = r.valuePerPoint;
    commodity->currency = r.currency;
    commodity->exchangeRate = r.exchangeRate;
}

namespace {

// Shared by both contract-info handlers. An infoNumber that is already set is kept, while the
// names are overwritten by each reply. The single Chinese text fills both the simplified and the
// traditional name. Takes the commodity's lock, so the caller must not hold a record lock.
void ApplyContractInfo(CommodityInfo& commodity, const std::wstring& chinese,
                       const std::wstring& english, std::int32_t infoNumber) {
    RecordWriteLock write(commodity.lock);
    if (!commodity.infoNumber) commodity.infoNumber = infoNumber;
    commodity.nameSimplified = chinese;
    commodity.nameTraditional = chinese;
    commodity.name = english;
}

}  // namespace

void ReferenceStore::onForeignContractInfoEx(const entity::FFGetContractInfo_WithExResponse& r) {
    Lock lock(m_mutex);
    auto commodity =
        getOrCreateCommodity(r.commodityCode, r.exchangeCode, false, false, true, false);
    ApplyContractInfo(*commodity, r.nameChinese, r.name, r.infoNumber);
}

// This reply names no exchange, so it applies to each stored commodity with the code, whatever its
// exchange. If none is stored, nothing is created, unlike in onForeignContractInfoEx.
void ReferenceStore::onForeignContractInfo(const entity::FFGetContractInfoResponse& r) {
    Lock lock(m_mutex);
    // Matches are collected first because getOrCreateCommodity can insert into m_commodities, and
    // an insert during the loop could invalidate its iterator.
    std::vector<std::shared_ptr<CommodityInfo>> matching;
    for (const auto& entry : m_commodities) {
        if (entry.second->code == r.commodityCode) matching.push_back(entry.second);
    }
    for (const auto& found : matching) {
        auto commodity =
            getOrCreateCommodity(found->code, found->exchangeCode, false, false, true, false);
        ApplyContractInfo(*commodity, r.nameChinese, r.name, r.infoNumber);
    }
}

void ReferenceStore::onOptionContract(const entity::FFGetOptionContractResponse& r) {
    // Any type other than "C" or "P" is handled as a future.
    const bool isOption = r.type == L"C" || r.type == L"P";
    Lock lock(m_mutex);
    // Called separately because getOrCreateContract leaves the exchange untouched when the
    // contract or its commodity is already known.
    getOrCreateExchange(r.exchangeCode, false, isOption, !isOption, isOption);
    auto contract = getOrCreateContract(m_foreignContracts, r.contractCode, r.commodityCode,
                                        r.exchangeCode, false, isOption, !isOption, isOption);
    std::shared_ptr<entity::ForeignOptionsInfo> info;
    if (isOption) {
        const std::wstring key = CommodityKey(r.exchangeCode, r.commodityCode);
        // The option parameters are shared by all options of one exchange and commodity. The first
        // option reply fills them; later replies for the same key link to that record and their
        // own parameter values are not used.
        info = Find(m_optionInfos, key);
        if (!info) {
            info = std::make_shared<entity::ForeignOptionsInfo>();
            info->seriesName = r.seriesName;
            info->feedFolder = r.feedFolder;
            info->optionValue1 = r.optionValue1;
            info->optionValue2 = r.optionValue2;
            info->optionValue3 = r.optionValue3;
            info->optionValue4 = r.optionValue4;
            info->tickSize = r.tickSize;
            info->optionValue5 = r.optionValue5;
            info->optionText = r.optionText;
            m_optionInfos.emplace(key, info);
        }
    }
    RecordWriteLock write(contract->lock);
    contract->month = r.month;
    contract->year = r.year;
    // A future gets just its month, year and type here; the tradable mark, strike, feed code and
    // option parameters stay as they were.
    if (!isOption) {
        contract->type = 'F';
        return;
    }
    contract->optionInfo = std::move(info);
    contract->type = r.type == L"C" ? 'C' : 'P';
    contract->tradable = true;
    contract->strike = r.strike;
    contract->feedCode = r.feedCode;
}

void ReferenceStore::onOrderType(const entity::FFGetOrderTypeResponse& r) {
    Lock lock(m_mutex);
    auto exchange = getOrCreateExchange(r.exchangeCode, false, false, true, false);
    auto orderType = std::make_shared<entity::OrderTypeInfo>();
    orderType->id = r.orderTypeId;
    orderType->name = r.name;
    orderType->nameSimplified = r.nameSimplified;
    orderType->nameTraditional = r.nameTraditional;
    {
        // The inner block releases this lock before the CME_CBT record is locked below.
        RecordWriteLock write(exchange->lock);
        exchange->orderTypes.push_back(orderType);
    }
    // Order types for CBOT are also given to CME_CBT, as the same shared object. That exchange is
    // not created here, so it must be stored before the reply arrives to receive them.
    if (r.exchangeCode == L"CBOT") {
        if (auto cbt = Find(m_exchanges, L"CME_CBT")) {
            RecordWriteLock write(cbt->lock);
            cbt->orderTypes.push_back(orderType);
        }
    }
}

void ReferenceStore::onSpread(const entity::FFGetSpreadResponse& r) {
    Lock lock(m_mutex);
    // Changes the tick size of a foreign contract that is already stored; an unknown code is
    // ignored.
    if (auto contract = Find(m_foreignContracts, r.contractCode)) {
        RecordWriteLock write(contract->lock);
        contract->tickSize = r.tickSize;
    }
}

void ReferenceStore::onStrikeDecimalsEx(const entity::InitFFStrikePriceDecimal_WithExRepsonse& r) {
    Lock lock(m_mutex);
    // The exchange is known here, so one commodity is addressed and created if need be;
    // onStrikeDecimals has just the code and updates the stored matches.
    auto commodity =
        getOrCreateCommodity(r.commodityCode, r.exchangeCode, false, false, true, false);
    RecordWriteLock write(commodity->lock);
    commodity->strikeDecimals = r.strikeDecimals;
}

void ReferenceStore::onStrikeDecimals(const entity::InitFFStrikePriceDecimalRepsonse& r) {
    Lock lock(m_mutex);
    // Looping over the table directly is fine here, as nothing is inserted. Each lock ends with
    // its iteration, so one record is locked at a time.
    for (const auto& entry : m_commodities) {
        if (entry.second->code != r.commodityCode) continue;
        RecordWriteLock write(entry.second->lock);
        entry.second->strikeDecimals = r.strikeDecimals;
    }
}

void ReferenceStore::onTradableContract(const std::wstring& code) {
    Lock lock(m_mutex);
    if (auto contract = Find(m_foreignContracts, code)) {
        RecordWriteLock write(contract->lock);
        contract->tradable = true;
    }
}

void ReferenceStore::onExchangeRate(const entity::GetExchRateResponse& r) {
    Lock lock(m_mutex);
    // Covers local commodities; foreign ones get their currency and rate from onValuePerPoint.
    if (auto commodity = findCommodity(kLocalExchange, r.productCode)) {
        RecordWriteLock write(commodity->lock);
        commodity->currency = r.currency;
        commodity->exchangeRate = r.exchangeRate;
    }
}

void ReferenceStore::onMarginTable(const entity::GetMarginTableResponse& r) {
    Lock lock(m_mutex);
    if (auto contract = Find(m_localContracts, r.contractCode)) {
        RecordWriteLock write(contract->lock);
        // Stored with the sign reversed: a margin of 5000 in the reply becomes -5000.
        contract->margin = -r.margin;
    }
}

namespace {

std::shared_ptr<entity::LastTradingDate> NewDate(std::int32_t year, std::int32_t month,
                                                 std::int32_t day) {
    auto date = std::make_shared<entity::LastTradingDate>();
    date->year = year;
    date->month = month;
    date->day = day;
    return date;
}

}  // namespace

void ReferenceStore::onLocalTradingDate(const entity::GetLastTradingDateResponse& r) {
    Lock lock(m_mutex);
    // Never null: the constructor registers this list and nothing removes it.
    auto list = Find(m_tradingDateLists, DateListKey(kLocalExchange, kLocalExchange));
    list->dates.push_back(NewDate(r.year, r.month, r.day));
}

void ReferenceStore::onForeignTradingDateEx(const entity::FFGetLastTradingDate_WithExResponse& r) {
    Lock lock(m_mutex);
    // The list appears when the foreign commodity is created, so a date that arrives earlier is
    // dropped.
    if (auto list = Find(m_tradingDateLists, DateListKey(r.exchangeCode, r.commodityCode))) {
        list->dates.push_back(NewDate(r.year, r.month, r.day));
    }
}

void ReferenceStore::onForeignTradingDate(const entity::FFGetLastTradingDateResponse& r) {
    Lock lock(m_mutex);
    // The key arrives already joined and is used as it is; it matches only if it has the form that
    // DateListKey builds.
    if (auto list = Find(m_tradingDateLists, r.listKey)) {
        list->dates.push_back(NewDate(r.year, r.month, r.day));
    }
}

void ReferenceStore::onOpenInterest(const entity::GetOpenInterestResponse& r) {
    auto record = std::make_shared<entity::OpenInterest>();
    record->code = r.contractCode;
    record->openInterest = r.openInterest;
    Lock lock(m_mutex);
    // A repeated code replaces the whole record instead of rewriting it. Anyone still holding the
    // former one keeps its values, and no record lock is needed.
    m_openInterest[r.contractCode] = std::move(record);
}

void ReferenceStore::onIndexPreviousClosing(const entity::GetIndexPreviousClosingResponse&) {
    Lock lock(m_mutex);
}

void ReferenceStore::onLocalAccount(const entity::GetAcctResponse& r) {
    if (DropsAccountWithoutCode(r.localCode, "local")) return;
    Lock lock(m_mutex);
    auto account = getOrCreateAccount(m_localAccounts, m_localAccountOrder, true, r.localCode);
    // The link is made only here, and only if the foreign account is already stored;
    // onForeignAccount does not go back to local accounts loaded earlier.
    const auto [mapped, found] = mapLocalToForeignAccount(r.localCode);
    {
        // The block ends this lock before the linked foreign account is locked.
        RecordWriteLock write(account->lock);
        account->detail1 = r.accountName;
        account->linkedDetail = r.accountName;
        account->detail2 = r.aeCode;
        account->state = r.statusLetter;
        account->accountFlag = r.answerFlag;
        if (found) account->foreignCode = mapped;
    }
    if (found) {
        // Cannot be null: the mutex has been held since the mapping found the account, and nothing
        // is removed.
        auto foreign = Find(m_foreignAccounts, mapped);
        RecordWriteLock write(foreign->lock);
        // The foreign account shows the name of the local account linked to it; onForeignAccount
        // leaves this field alone, so a repeated foreign row does not clear it.
        foreign->linkedDetail = r.accountName;
        return;
    }
    const std::int32_t failed = g_failedMappings.fetch_add(1);
    // The codes come from the gateway: only their heads reach the debug output.
    const std::string line =
        "account mapping Local: " + LogValue(::vexa::platform::WideToUtf8(r.localCode)) +
        " Foreign: " + LogValue(::vexa::platform::WideToUtf8(mapped)) +
        " total: " + std::to_string(failed) + "\n";
    ::vexa::platform::OutputDebugStringA(line.c_str());
}

void ReferenceStore::onForeignAccount(const entity::FFGetAcctResponse& r) {
    if (DropsAccountWithoutCode(r.foreignCode, "foreign")) return;
    Lock lock(m_mutex);
    auto account =
        getOrCreateAccount(m_foreignAccounts, m_foreignAccountOrder, false, r.foreignCode);
    RecordWriteLock write(account->lock);
    account->detail1 = r.accountName;
    account->detail2 = r.aeCode;
    account->foreignState = r.foreignType;
    account->accountFlag = r.answerFlag;
}

void ReferenceStore::onSupervisedLogin(const std::wstring& login) {
    Lock lock(m_mutex);
    // Held in a set, so a repeated login is kept once.
    m_supervisedLogins.insert(login);
}

void ReferenceStore::onBlackListedClient(const std::wstring& account) {
    Lock lock(m_mutex);
    m_blackListedClients.insert(account);
}

void ReferenceStore::onDoneOrderInfo(const entity::GetDoneOrderInfoResponse& r) {
    Lock lock(m_mutex);
    // The local table is searched first: a code present in both tables updates the local account
    // alone. An unknown account is ignored.
    auto account = Find(m_localAccounts, r.account);
    if (!account) account = Find(m_foreignAccounts, r.account);
    if (!account) return;
    RecordWriteLock write(account->lock);
    account->notifyContact = r.notifyContact;
    account->telephone = r.telephone;
}

void ReferenceStore::onStockFutureName(const entity::GetStockFutureNameResponse& r) {
    Lock lock(m_mutex);
    // The commodity must already exist. The reply's names replace those taken from the constant
    // table when it was created.
    if (auto commodity = findCommodity(kLocalExchange, r.productCode)) {
        RecordWriteLock write(commodity->lock);
        commodity->stockFuture = true;
        commodity->name = r.name;
        commodity->nameSimplified = r.nameSimplified;
        commodity->nameTraditional = r.nameTraditional;
    }
}

void ReferenceStore::onStockFutureLotSize(const entity::GetStockFutureLotSizeResponse& r) {
    Lock lock(m_mutex);
    if (auto commodity = findCommodity(kLocalExchange, r.productCode)) {
        RecordWriteLock write(commodity->lock);
        commodity->lotSize = r.lotSize;
    }
}

void ReferenceStore::onDefaultContract(const entity::GetDefaultContractsResponse& r) {
    Lock lock(m_mutex);
    // The subscript creates a null entry for a new group number, which the next lines fill in.
    auto& group = m_defaultContractGroups[r.group];
    if (!group) {
        group = std::make_shared<entity::UserSubsView>();
        group->group = r.group;
    }
    // Added before the checks below, so index entries and codes that do not parse still belong to
    // the group, in order of arrival.
    group->contracts.emplace_back(r.contractCode, r.value);
    const std::wstring& code = r.contractCode;
    if (code == L"HSI_INDEX" || code == L"HHI_INDEX" || code == L"HTI_INDEX") return;
    ParsedContractCode parsed;
    if (!parseLocalContractCode(code, parsed)) return;
    // The result is not needed: the call just makes sure that the contract exists. Settlement
    // price, month and tradable mark are filled in by onLocalContract, which finds this same
    // record.
    getOrCreateContract(m_localContracts, code, parsed.commodity, kLocalExchange, true, false, true,
                        false);
}

// ---- setters ----

void ReferenceStore::setAgreement(std::wstring_view text) {
    Lock lock(m_mutex);
    m_agreement = text;
}

void ReferenceStore::setServerTime(std::wstring_view text) {
    Lock lock(m_mutex);
    m_serverTime = text;
}

void ReferenceStore::setMessagingServer(std::wstring_view text) {
    Lock lock(m_mutex);
    m_messagingServer = text;
}

void ReferenceStore::setSupervisor(bool supervisor) {
    Lock lock(m_mutex);
    RecordWriteLock write(m_profile.lock);
    m_profile.supervisor = supervisor;
}

void ReferenceStore::setInterestRate(std::optional<double> rate) {
    Lock lock(m_mutex);
    // An empty optional clears a rate stored earlier.
    m_interestRate = rate;
}

void ReferenceStore::setMaxOrderQuantity(std::int32_t quantity) {
    Lock lock(m_mutex);
    RecordWriteLock write(m_profile.lock);
    m_profile.maxOrderQuantity = quantity == 0 ? 5 : quantity;
}

// Returns a copy made under the lock, so the caller can walk it while further accounts are loaded.
std::vector<std::wstring> ReferenceStore::getLocalAccountTable() const {
    Lock lock(m_mutex);
    return m_localAccountOrder;
}

std::vector<std::wstring> ReferenceStore::getForeignAccountTable() const {
    Lock lock(m_mutex);
    return m_foreignAccountOrder;
}

std::wstring ReferenceStore::serverTime() const {
    Lock lock(m_mutex);
    return m_serverTime;
}

std::wstring ReferenceStore::messagingServer() const {
    Lock lock(m_mutex);
    return m_messagingServer;
}

}  // namespace dorvane::vexa::api
