/*
 * Answers the foreign pages' questions by calling the API agent and copying what it returns into
 * plain records. Each call fetches the agent anew through agent() and holds it in a local pointer
 * until it returns; without one it gives kForeignNotReady, or an empty value for the interest
 * rate. A failure code of the agent is passed on unchanged. List results go through the small
 * helpers at the top, which append to the caller's vector, while the subscribe pair first packs
 * its codes into a list made by the agent.
 */
#include "gui/foreign/ForeignSource.h"

#include <cwctype>
#include <memory>

#include "api/include/IReferenceInfo.h"
#include "api/include/IValueLists.h"
#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"

namespace dorvane::vexa::frontend {

namespace {

using ApiContractList = qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>;

// Appends without clearing, so a caller that reuses a vector must empty it first. A null list adds
// nothing and an unreadable item is skipped, so indexes in out need not match those of the list.
void ReadContracts(const ApiContractList& list, std::vector<ForeignContract>& out) {
    if (!list) return;
    const std::uint32_t count = list->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        qmx::ZqSharedPtrT<api::IContract> contract;
        if (list->item(i, std::addressof(contract)) != 0 || !contract) continue;
        out.push_back(ApiForeignMarketSource::Read(*contract));
    }
}

// An absent text is pushed as an empty string, not skipped, so out grows by exactly count(). This
// keeps the codes and names of getOptionSeries in step by index when the agent's two lists run
// parallel.
void ReadTexts(const qmx::ZqSharedPtrT<api::IUnicodeStringList>& list,
               std::vector<std::wstring>& out) {
    if (!list) return;
    for (std::uint32_t i = 0; i < list->count(); ++i) out.push_back(TextOrEmpty(list->item(i)));
}

void ReadNumbers(const qmx::ZqSharedPtrT<api::IUnsignedIntList>& list,
                 std::vector<std::uint32_t>& out) {
    if (!list) return;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        const api::OptionalValue<std::uint32_t> value = list->item(i);
        // An entry without a value is dropped, because a 0 in its place would look like a year or
        // month to the caller.
        if (value.HasValue()) out.push_back(value.value);
    }
}

// A fresh string list of the agent holding `codes`; null when none could be made.
qmx::ZqSharedPtrT<api::IUnicodeStringList> MakeCodeList(api::IAgent& agent,
                                                        const std::vector<std::wstring>& codes) {
    qmx::ZqSharedPtrT<api::IUnicodeStringList> list;
    if (agent.createUnicodeStringList(std::addressof(list)) != 0 || !list) return nullptr;
    // An empty codes vector gives an empty list and not null, so the subscribe calls still reach
    // the agent with it.
    for (const std::wstring& code : codes) list->append(code.c_str());
    return list;
}

}  // namespace

// A scale of -2 makes two passes, 1 to 10 to 100, so a strike of 12550 stands for 125.5. A
// missing, zero or positive scale leaves 1, so the result is never 0 and can be divided by.
int StrikeDivisorOf(const ForeignContract& contract) {
    int divisor = 1;
    // The bound on divisor prevents overflow: the last multiplication it lets through takes
    // 100000000 to 1000000000, which still fits a 32-bit int. A scale of -12 therefore also ends
    // at 1000000000.
    if (contract.hasCommodity && contract.strikeScale && *contract.strikeScale < 0)
        for (int i = 0; i < -*contract.strikeScale && divisor <= 100000000; ++i) divisor *= 10;
    return divisor;
}

bool IsDayContractCode(const std::wstring& code) {
    const std::size_t n = code.size();
    // The length test has to come first: n is unsigned, so on a shorter code n - 3 or n - 4 would
    // wrap round to a huge index.
    if (n < 4 || code[n - 3] != L'/') return false;
    // "ABC15/25" passes, with 2 and 5 after the slash and 5 before it; "ABCH/25" fails, since H
    // stands before the slash. Just one digit before the slash is tested, so a one-digit day
    // passes too.
    return std::iswdigit(code[n - 1]) && std::iswdigit(code[n - 2]) && std::iswdigit(code[n - 4]);
}

ForeignContract ApiForeignMarketSource::Read(const api::IContract& contract) {
    ForeignContract out;
    out.code = ToOptionalText(contract.getCode());
    out.exchange = TextOrEmpty(contract.getExchangeCode());
    out.commodityCode = TextOrEmpty(contract.getProductCode());
    out.type = static_cast<wchar_t>(contract.getType());
    // A missing year or month becomes 0, so callers have to treat 0 as unknown. The strike stays
    // optional instead, which keeps a missing strike apart from a strike of 0.
    out.year = ToOptional(contract.getYear()).value_or(0);
    out.month = ToOptional(contract.getMonth()).value_or(0);
    out.strikeText = ToOptionalText(contract.getStrikeText());
    out.strike = ToOptional(contract.getStrike());
    out.optionReference = ToOptional(contract.getOptionNumber());
    qmx::ZqSharedPtrT<api::ICommodity> commodity;
    // When the commodity can't be had the contract is still returned, with hasCommodity false and
    // the scale and point value empty; StrikeDivisorOf then gives 1.
    if (contract.getCommodity(std::addressof(commodity)) == 0 && commodity) {
        out.hasCommodity = true;
        // The name is copied in the language set at this moment, so a record kept across a
        // language change still shows the old one.
        out.commodityName = TextOrEmpty(commodity->getName(GetLanguage()));
        out.strikeScale = ToOptional(commodity->getStrikeDecimals());
        out.valuePerPoint = ToOptional(commodity->getValuePerPoint());
    }
    return out;
}

int ApiForeignMarketSource::getExchanges(bool futures, bool options,
                                         std::vector<std::wstring>& codes) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    qmx::ZqSharedPtrT<api::ObjectList<api::IExchange>> list;
    // false: the foreign markets.
    const int result = agent->getExchanges(false, futures, options, std::addressof(list));
    if (result != 0) return result;
    // A null list counts as not ready even though the code was 0, so a return of 0 here means that
    // a list was read. getTradingDates differs: it returns 0 and adds nothing.
    if (!list) return kForeignNotReady;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::IExchange> exchange;
        if (list->item(i, std::addressof(exchange)) != 0 || !exchange) continue;
        const api::OptionalText code = exchange->getCode();
        // Exchanges without a code are left out, because the other queries name an exchange by its
        // code.
        if (code.HasValue()) codes.push_back(TextOrEmpty(code));
    }
    return 0;
}

int ApiForeignMarketSource::getFuturesOfExchange(const std::wstring& exchange, std::uint32_t mask,
                                                 std::vector<ForeignContract>& out) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    ApiContractList list;
    const int result = agent->getFuturesOfExchange(exchange.c_str(), mask, std::addressof(list));
    // The list is read on code 0 alone, so a failure leaves out as the caller passed it. Code 0
    // with nothing added is possible too, when the list is null or empty.
    if (result == 0) ReadContracts(list, out);
    return result;
}

int ApiForeignMarketSource::getContract(const std::wstring& code, ForeignContract& out) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    qmx::ZqSharedPtrT<api::IContract> contract;
    const int result = agent->getContract(code.c_str(), std::addressof(contract));
    if (result != 0) return result;
    if (!contract) return kForeignNotFound;
    // The whole record is replaced, and only once the contract is in hand; on each earlier return
    // out keeps its old content.
    out = Read(*contract);
    return 0;
}

int ApiForeignMarketSource::getExchangeValue(const std::wstring& exchange, std::int32_t& out) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    // The agent writes straight into out, with no local copy in between. Without an agent, out
    // keeps the caller's value.
    return agent->getExchangeValue(exchange.c_str(), std::addressof(out));
}

int ApiForeignMarketSource::getOptionSeries(const std::wstring& exchange,
                                            std::vector<std::wstring>& codes,
                                            std::vector<std::wstring>& names) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    qmx::ZqSharedPtrT<api::IUnicodeStringList> codeList, nameList;
    const int result = agent->getOptionSeries(exchange.c_str(), std::addressof(codeList),
                                              std::addressof(nameList));
    if (result != 0) return result;
    // Both lists are read after the code has been checked, so a failure adds to neither vector and
    // can't leave one longer than the other.
    ReadTexts(codeList, codes);
    ReadTexts(nameList, names);
    return 0;
}

int ApiForeignMarketSource::getOptionYears(const std::wstring& exchange,
                                           const std::wstring& commodity,
                                           std::vector<std::uint32_t>& years) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    qmx::ZqSharedPtrT<api::IUnsignedIntList> list;
    // The numbers from getStrikeValues are handed on as the option years. They keep the list's
    // order, with no sorting and no removal of duplicates.
    const int result =
        agent->getStrikeValues(exchange.c_str(), commodity.c_str(), std::addressof(list));
    if (result == 0) ReadNumbers(list, years);
    return result;
}

int ApiForeignMarketSource::getOptionMonths(const std::wstring& exchange,
                                            const std::wstring& commodity, int year,
                                            std::vector<std::uint32_t>& months) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    qmx::ZqSharedPtrT<api::IUnsignedIntList> list;
    // The months are asked for one year, so a caller picks a year, for instance from
    // getOptionYears, before calling this.
    const int result = agent->getStrikeValuesOfMonth(exchange.c_str(), commodity.c_str(), year,
                                                     std::addressof(list));
    if (result == 0) ReadNumbers(list, months);
    return result;
}

int ApiForeignMarketSource::getTradingDates(const std::wstring& exchange,
                                            const std::wstring& commodity,
                                            std::vector<ForeignTradingDate>& out) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    qmx::ZqSharedPtrT<api::ObjectList<api::ITradingDate>> list;
    const int result =
        agent->getTradingDates(exchange.c_str(), commodity.c_str(), std::addressof(list));
    if (result != 0 || !list) return result;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::ITradingDate> date;
        if (list->item(i, std::addressof(date)) != 0 || !date) continue;
        // A missing part becomes 0 and the date is still added: year 2030 and month 6 without a
        // day give {2030, 6, 0}.
        out.push_back({ToOptional(date->getYear()).value_or(0),
                       ToOptional(date->getMonth()).value_or(0),
                       ToOptional(date->getDay()).value_or(0)});
    }
    return 0;
}

int ApiForeignMarketSource::queryContractsOfExchange(const std::wstring& exchange,
                                                     const std::wstring& commodity, int year,
                                                     int month, std::uint32_t mask,
                                                     std::vector<ForeignContract>& out) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    ApiContractList list;
    const int result = agent->queryContractsOfExchange(exchange.c_str(), commodity.c_str(), year,
                                                       month, mask, std::addressof(list));
    if (result == 0) ReadContracts(list, out);
    return result;
}

int ApiForeignMarketSource::queryOptionContracts(const std::wstring& exchange,
                                                 const std::wstring& commodity, int year, int month,
                                                 std::vector<ForeignContract>& out) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    ApiContractList list;
    // Unlike queryContractsOfExchange this takes no type mask, so callers tell calls from puts by
    // the type field of each record.
    const int result = agent->queryOptionContracts(exchange.c_str(), commodity.c_str(), year, month,
                                                   std::addressof(list));
    if (result == 0) ReadContracts(list, out);
    return result;
}

std::optional<double> ApiForeignMarketSource::getInterestRate() {
    const auto agent = this->agent();
    if (!agent) return std::nullopt;
    // No agent and no value both come out as an empty optional, so the caller can't tell which it
    // was.
    return ToOptional(agent->getReferenceValues());
}

int ApiForeignMarketSource::getAccount(const std::wstring& text, ForeignAccount& out) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    qmx::ZqSharedPtrT<api::IAccount> account;
    const int result = agent->getAccount(text.c_str(), std::addressof(account));
    if (result != 0) return result;
    if (!account) return kForeignNotFound;
    // The fields are set after both checks, so a failed lookup leaves out untouched.
    out.foreignId = TextOrEmpty(account->getForeignCode());
    const api::OptionalValue<std::uint8_t> local = account->isLocal();
    // Three states are kept: no value stays empty, 0 is false and any other number is true. An
    // empty value must not be read as a foreign account.
    out.local = local.HasValue() ? std::optional<bool>(local.value != 0) : std::nullopt;
    out.typeCode = TextOrEmpty(account->getForeignType());
    return 0;
}

int ApiForeignMarketSource::subscribeContracts(const std::vector<std::wstring>& codes,
                                               const std::wstring& key) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    const auto list = MakeCodeList(*agent, codes);
    // The agent gets a raw pointer, so the local list has to live until the call returns. If no
    // list could be made the agent is not called and the subscription of key stays as it was.
    return list ? agent->subscribeContracts(list.Get(), key.c_str()) : kForeignNotReady;
}

int ApiForeignMarketSource::unsubscribeContracts(const std::vector<std::wstring>& codes,
                                                 const std::wstring& key) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    // Builds its list in the same way as subscribeContracts, so the codes to drop must be passed
    // again along with the key.
    const auto list = MakeCodeList(*agent, codes);
    return list ? agent->unsubscribeContracts(list.Get(), key.c_str()) : kForeignNotReady;
}

int ApiForeignMarketSource::queryAssets(const std::wstring& account, std::int32_t tag) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    // The result is just the code of the request; no assets come back here. The tag goes along so
    // that an answer can be matched by its own tag field.
    return agent->queryAssets(account.c_str(), false, true, true, true, tag);
}

int ApiForeignMarketSource::queryRollTradeInfo(const std::wstring& orderNo) {
    const auto agent = this->agent();
    if (!agent) return kForeignNotReady;
    // As with queryAssets, the legs are not returned here; RollTradeAnswer carries the order
    // number in key for matching.
    return agent->queryRollTradeInfo(orderNo.c_str());
}

}  // namespace dorvane::vexa::frontend
