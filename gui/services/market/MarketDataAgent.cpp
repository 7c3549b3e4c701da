/*
 * Turns the API library's objects into the plain records the windows use, and passes their queries
 * and subscriptions on to the agent. The fetching methods share one pattern: return early without
 * an agent, call it, accept the answer only when the return code is 0 and the pointer is set, then
 * copy item by item. ReadContract serves both the single lookup and the product query, while
 * ReadPositionResult and ReadBalanceResult convert results handed to them from outside the class.
 * Optional API values mostly stay optional, so a window can tell an unset amount from a zero.
 */
#include "gui/services/market/MarketDataAgent.h"

#include "gui/common/ApiViews.h"
#include "gui/common/ProductCodes.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr wchar_t kLocalExchange[] = L"HKFE";
constexpr std::uint32_t kFuturesCallsAndPuts = 0x3003;

// Prefers the product code of the contract's commodity. The contract's own code is used when the
// commodity cannot be had or its code is empty.
std::wstring ProductOf(const api::IContract& contract) {
    qmx::ZqSharedPtrT<api::ICommodity> commodity;
    if (contract.getCommodity(std::addressof(commodity)) == 0 && commodity) {
        std::wstring code = TextOrEmpty(commodity->getProductCode());
        if (!code.empty()) return code;
    }
    return TextOrEmpty(contract.getProductCode());
}

PositionRecord ReadPosition(const api::IPosition& position) {
    PositionRecord row;
    qmx::ZqSharedPtrT<api::IContract> contract;
    if (position.getContract(std::addressof(contract)) == 0 && contract) {
        row.code = TextOrEmpty(contract->getCode());
        row.productCode = ProductOf(*contract);
    }
    // Each field falls back by itself: a contract that gives a code but no product keeps its code
    // and takes only the product from the position.
    if (row.code.empty()) row.code = TextOrEmpty(position.getContractCode());
    if (row.productCode.empty()) row.productCode = TextOrEmpty(position.getProductCode());
    row.currency = TextOrEmpty(position.getRateLabel());
    row.bought = ToOptional(position.getLongQuantity());
    row.sold = ToOptional(position.getShortQuantity());
    row.net = ToOptional(position.getNetQuantity());
    // The API numbers these getters instead of naming them, so this mapping is what gives each
    // value its meaning. Swapping two of them would still compile.
    row.boughtPrice = ToOptional(position.getNumber1());
    row.soldPrice = ToOptional(position.getNumber2());
    row.netPrice = ToOptional(position.getNumber3());
    row.profitLoss = ToOptional(position.getNumber4());
    row.delta = ToOptional(position.getValueB());
    row.exchangeRate = ToOptional(position.getRate());
    // The money of one point is the multiplier; the lot size stands in when it is missing.
    row.multiplier = ToOptional(position.getMultiplier());
    // A zero multiplier counts as missing, because any amount multiplied by it would vanish.
    // Multiplier 0 with lot size 50 gives 50; if the lot size is unset too, the field ends up
    // unset.
    if (!row.multiplier || *row.multiplier == 0) row.multiplier = ToOptional(position.getLotSize());
    return row;
}

}  // namespace

ContractRecord ReadContract(const api::IContract& contract) {
    ContractRecord record;
    record.code = TextOrEmpty(contract.getCode());
    record.productCode = ProductOf(contract);
    record.exchangeCode = TextOrEmpty(contract.getExchangeCode());
    record.type = static_cast<wchar_t>(contract.getType());
    // An unset year or month becomes 0, which GroupByMonth sorts out as earlier than any real
    // starting month.
    record.year = ToOptional(contract.getYear()).value_or(0);
    record.month = ToOptional(contract.getMonth()).value_or(0);
    // These two stay optional, so readers must choose what unset means; spread below settles it as
    // false.
    record.weekly = ToOptional(contract.getIsWSeries());
    record.local = ToOptional(contract.getIsLocal());
    record.spread = ToOptional(contract.getIsSpread()).value_or(false);
    const api::OptionalText strike = contract.getStrikeText();
    // Left unset when the API has no strike text, which is how CollectStrikes recognises an option
    // it has to skip.
    if (strike.HasValue()) record.strikeText = TextOrEmpty(strike);
    record.strike = ToOptional(contract.getStrike());
    record.referencePrice = ToOptional(contract.getValueA());
    // The view wants a shared pointer to a non-const contract, hence the cast on a reference that
    // is const here.
    record.displayName = BuildContractDisplayName(
        ApiContractView(qmx::ZqSharedPtrT<api::IContract>(const_cast<api::IContract*>(&contract))));
    return record;
}

PositionResultRecord ReadPositionResult(const PositionQueryResult& result) {
    PositionResultRecord record;
    record.requesterId = result.getCookie();
    record.account = TextOrEmpty(result.getAccount());
    record.local = result.getIsLocal();
    const api::OptionalValue<bool> success = result.getSuccess();
    // A result that carries no success flag counts as successful; only an explicit false marks a
    // failure.
    record.success = !success.HasValue() || success.value;
    record.dayTradeOnly = result.getSecondFlag();
    for (std::uint32_t i = 0; i < result.count(); ++i) {
        qmx::ZqSharedPtrT<api::IPosition> position;
        // Unreadable items are dropped, so the record can hold fewer positions than count()
        // reports.
        if (result.item(i, std::addressof(position)) != 0 || !position) continue;
        record.positions.push_back(ReadPosition(*position));
    }
    return record;
}

// Follows the rules of ReadPositionResult: a missing success flag means success, and unreadable
// lines are left out while the others keep their order.
BalanceResultRecord ReadBalanceResult(const BalanceQueryResult& result) {
    BalanceResultRecord record;
    record.requesterId = result.getCookie();
    record.account = TextOrEmpty(result.getAccount());
    record.local = result.getIsLocal();
    const api::OptionalValue<bool> success = result.getSuccess();
    record.success = !success.HasValue() || success.value;
    record.allowanceMultiple = ToOptional(result.getAllowanceNumber());
    for (std::uint32_t i = 0; i < result.count(); ++i) {
        qmx::ZqSharedPtrT<api::IBalance> balance;
        if (result.item(i, std::addressof(balance)) != 0 || !balance) continue;
        BalanceRecord line;
        line.currency = TextOrEmpty(balance->getLabel());
        // Numbered getters again, so the order matters. Unset amounts stay unset here and become 0
        // only when BalanceOf or EquityOf adds them up.
        line.cheque = ToOptional(balance->getAmount1());
        line.cashTransfer = ToOptional(balance->getAmount2());
        line.cashBalance = ToOptional(balance->getAmount3());
        line.floatingPL = ToOptional(balance->getAmount4());
        line.allowance = ToOptional(balance->getAmount5());
        line.marginLimit = ToOptional(balance->getAmount6());
        line.margin = ToOptional(balance->getAmount7());
        record.balances.push_back(std::move(line));
    }
    return record;
}

ApiMarketDataAgent::ApiMarketDataAgent(qmx::ZqSharedPtrT<api::IAgent> agent)
    : agent_(std::move(agent)) {}

bool ApiMarketDataAgent::getDefaultContracts(int kind,
                                             std::vector<std::optional<std::wstring>>& out) {
    // Cleared before the first check, so a false return leaves an empty list and not the entries
    // of an earlier call.
    out.clear();
    if (!agent_) return false;
    qmx::ZqSharedPtrT<api::ObjectList<api::IDefaultContractInfo>> list;
    if (agent_->getDefaultContractInfoList(kind, std::addressof(list)) != 0 || !list) return false;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::IDefaultContractInfo> entry;
        if (list->item(i, std::addressof(entry)) != 0 || !entry) continue;
        const api::OptionalText code = entry->getCode();
        // An entry without a code keeps its place, whereas an unreadable one takes none. The codes
        // A, unset, B give three elements with the second empty; if the second entry could not be
        // read, there would be two.
        out.push_back(code.HasValue() ? std::optional<std::wstring>(TextOrEmpty(code))
                                      : std::nullopt);
    }
    return true;
}

// Like the other list methods, empties the output first and returns true even when the list has no
// entries, so true does not mean there is something to show.
bool ApiMarketDataAgent::getOpenInterestList(std::vector<OpenInterestRecord>& out) {
    out.clear();
    if (!agent_) return false;
    qmx::ZqSharedPtrT<api::ObjectList<api::IOpenInterestInfo>> list;
    if (agent_->getOpenInterestList(std::addressof(list)) != 0 || !list) return false;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::IOpenInterestInfo> entry;
        if (list->item(i, std::addressof(entry)) != 0 || !entry) continue;
        out.push_back({TextOrEmpty(entry->getContractCode()), entry->getOpenInterest().value});
    }
    return true;
}

std::optional<double> ApiMarketDataAgent::getInterestRate() {
    // Without an agent the rate is unset, not 0, so it cannot be mistaken for a real rate of zero.
    return agent_ ? ToOptional(agent_->getReferenceValues()) : std::nullopt;
}

// Unlike the list methods, this leaves the output untouched on failure, so a caller that reuses a
// record must check the return value.
bool ApiMarketDataAgent::getContract(const std::wstring& code, ContractRecord& out) {
    if (!agent_) return false;
    qmx::ZqSharedPtrT<api::IContract> contract;
    if (agent_->getContract(code.c_str(), std::addressof(contract)) != 0 || !contract) return false;
    out = ReadContract(*contract);
    return true;
}

int ApiMarketDataAgent::getExchangeValue(const std::wstring& exchange) {
    std::int32_t value = 0;
    // A missing agent and a failed call both give 0, so callers cannot tell them from an unknown
    // exchange.
    if (!agent_ || agent_->getExchangeValue(exchange.c_str(), &value) != 0) return 0;
    return value;
}

bool ApiMarketDataAgent::queryProductContracts(const std::wstring& product,
                                               std::vector<ContractRecord>& out) {
    out.clear();
    if (!agent_) return false;
    qmx::ZqSharedPtrT<api::ObjectList<api::IContract>> list;
    if (agent_->queryForeignContracts(L"", product.c_str(), true, kFuturesCallsAndPuts,
                                      std::addressof(list)) != 0 ||
        !list)
        return false;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::IContract> contract;
        // Skips single contracts that cannot be read; the query as a whole still succeeds.
        if (list->item(i, std::addressof(contract)) != 0 || !contract) continue;
        out.push_back(ReadContract(*contract));
    }
    return true;
}

bool ApiMarketDataAgent::getTradingDates(std::vector<TradingDateRecord>& out) {
    out.clear();
    if (!agent_) return false;
    qmx::ZqSharedPtrT<api::ObjectList<api::ITradingDate>> list;
    if (agent_->getTradingDates(kLocalExchange, kLocalExchange, std::addressof(list)) != 0 || !list)
        return false;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::ITradingDate> date;
        if (list->item(i, std::addressof(date)) != 0 || !date) continue;
        out.push_back({date->getYear().value, date->getMonth().value, date->getDay().value});
    }
    return true;
}

bool ApiMarketDataAgent::getAccountCode(const std::wstring& text, std::wstring& code) {
    if (!agent_ || text.empty()) return false;
    qmx::ZqSharedPtrT<api::IAccount> account;
    if (agent_->getAccount(text.c_str(), std::addressof(account)) != 0 || !account) return false;
    code = TextOrEmpty(account->getLocalCode());
    // An account without a local code goes by the text it was looked up with. Since empty text is
    // refused above, a true return comes with a non-empty code.
    if (code.empty()) code = text;
    return true;
}

// Returns nothing, and without an agent the request is dropped silently, so a caller must not rely
// on an answer coming.
void ApiMarketDataAgent::queryAssets(const std::wstring& account, bool balances, bool allPositions,
                                     bool dayTradePositions, int requesterId) {
    if (agent_)
        agent_->queryAssets(account.c_str(), true, balances, allPositions, dayTradePositions,
                            requesterId);
}

std::shared_ptr<const PriceDetailView> ApiMarketDataAgent::getPriceDetail(
    const std::wstring& code) {
    if (!agent_) return nullptr;
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price;
    // No agent, a failed call and a missing price all end in null, so callers have to test the
    // pointer before reading a quote.
    if (agent_->getPriceDetail(code.c_str(), std::addressof(price)) != 0 || !price) return nullptr;
    return std::make_shared<ApiPriceDetailView>(price);
}

// Uses the agent without testing it, so each caller checks agent_ first, as the two methods below
// do.
qmx::ZqSharedPtrT<api::IUnicodeStringList> ApiMarketDataAgent::MakeList(
    const std::vector<std::wstring>& codes) {
    qmx::ZqSharedPtrT<api::IUnicodeStringList> list;
    if (agent_->createUnicodeStringList(std::addressof(list)) != 0 || !list) return list;
    // Codes are handed over in the given order, duplicates included.
    for (const std::wstring& code : codes) list->append(code.c_str());
    return list;
}

void ApiMarketDataAgent::subscribeContracts(const std::vector<std::wstring>& codes,
                                            const std::wstring& key) {
    if (!agent_) return;
    // Without a list the agent is not called at all, so this attempt changes nothing under the
    // key.
    if (auto list = MakeList(codes)) agent_->subscribeContracts(list.Get(), key.c_str());
}

void ApiMarketDataAgent::unsubscribeContracts(const std::vector<std::wstring>& codes,
                                              const std::wstring& key) {
    if (!agent_) return;
    if (auto list = MakeList(codes)) agent_->unsubscribeContracts(list.Get(), key.c_str());
}

void ApiMarketDataAgent::subscribeContract(const std::wstring& code, const std::wstring& key) {
    // A single code needs no list object and goes straight to the agent.
    if (agent_) agent_->subscribeContract(code.c_str(), key.c_str(), 0);
}

void ApiMarketDataAgent::unsubscribeContract(const std::wstring& code, const std::wstring& key) {
    if (agent_) agent_->unsubscribeContract(code.c_str(), key.c_str());
}

}  // namespace dorvane::vexa::frontend
