/*
 * Builds contracts in one call and answers market questions straight from public containers, so a
 * test fills the containers first and then drives a page. Lookups by key return kForeignNotFound
 * on a miss; the option queries copy preset vectors without looking at their arguments. Requests
 * that change something return 0 and append a line to one ordered log, but bring no answer, so the
 * test hands the answer to the page itself. The log and the held codes are shared by the pages on
 * one source, which shows one page's effect on another's group.
 */
#pragma once
// A scripted foreign-market source for the foreign pages' tests: markets, contracts, option
// expiries and accounts the test fills, and a log of the calls that change something.
#include <map>
#include <string>
#include <vector>

#include "gui/foreign/ForeignSource.h"
#include "gui/services/dialogs/ForeignWatchListRules.h"

namespace vexa_test {

namespace fe = dorvane::vexa::frontend;

// The result has its commodity name and value per point filled in. A test that needs a contract
// without them clears the field afterwards, as the positions fixture does with valuePerPoint.
inline fe::ForeignContract Futures(const std::wstring& exchange, const std::wstring& code,
                                   const std::wstring& commodity = L"ES", int year = 2027,
                                   int month = 3) {
    fe::ForeignContract c;
    c.code = code;
    c.exchange = exchange;
    c.commodityCode = commodity;
    c.type = L'F';
    c.year = year;
    c.month = month;
    c.hasCommodity = true;
    c.commodityName = commodity + L" name";
    c.valuePerPoint = 1;
    return c;
}

// Takes exchange, commodity and the March 2027 expiry from Futures. The number and the text of the
// strike are given separately and not compared, so the caller keeps them in step.
inline fe::ForeignContract Option(const std::wstring& code, wchar_t type, double strike,
                                  const std::wstring& strikeText) {
    fe::ForeignContract c = Futures(L"CME", code, L"LO");
    c.type = type;
    c.strike = strike;
    c.strikeText = strikeText;
    return c;
}

class FakeForeignSource : public fe::ForeignMarketSource {
public:
    std::vector<std::wstring> futuresExchanges, optionExchanges;
    std::map<std::wstring, std::vector<fe::ForeignContract>> futuresByExchange;
    std::map<std::wstring, fe::ForeignContract> contracts;
    std::map<std::wstring, std::int32_t> exchangeValues;
    std::vector<std::wstring> seriesCodes, seriesNames;
    std::vector<std::uint32_t> years, months;
    std::vector<fe::ForeignTradingDate> tradingDates;
    std::vector<fe::ForeignContract> underlyings, options;
    std::optional<double> interestRate;
    std::map<std::wstring, fe::ForeignAccount> accounts;
    std::vector<std::wstring> calls;
    // What each key holds now (a subscribe replaces, an unsubscribe releases).
    std::map<std::wstring, std::vector<std::wstring>> held;

    // Stores two separate copies, one for the exchange's list and one for the lookup by code, so a
    // later change by a test has to be made in both. The code must be set, since it is
    // dereferenced here. Adding the same code twice lists it twice but keeps only the later copy
    // in the lookup.
    void AddContract(const fe::ForeignContract& c) {
        futuresByExchange[c.exchange].push_back(c);
        contracts[*c.code] = c;
    }

    int getExchanges(bool futures, bool, std::vector<std::wstring>& codes) override {
        codes = futures ? futuresExchanges : optionExchanges;
        return 0;
    }
    int getFuturesOfExchange(const std::wstring& exchange, std::uint32_t,
                             std::vector<fe::ForeignContract>& out) override {
        auto it = futuresByExchange.find(exchange);
        // A miss returns before the output is touched, so the caller still has whatever it passed
        // in.
        if (it == futuresByExchange.end()) return fe::kForeignNotFound;
        out = it->second;
        return 0;
    }
    int getContract(const std::wstring& code, fe::ForeignContract& out) override {
        auto it = contracts.find(code);
        if (it == contracts.end()) return fe::kForeignNotFound;
        out = it->second;
        return 0;
    }
    int getExchangeValue(const std::wstring& exchange, std::int32_t& out) override {
        auto it = exchangeValues.find(exchange);
        if (it == exchangeValues.end()) return fe::kForeignNotFound;
        out = it->second;
        return 0;
    }
    int getOptionSeries(const std::wstring&, std::vector<std::wstring>& codes,
                        std::vector<std::wstring>& names) override {
        codes = seriesCodes;
        names = seriesNames;
        return 0;
    }
    int getOptionYears(const std::wstring&, const std::wstring&,
                       std::vector<std::uint32_t>& out) override {
        out = years;
        return 0;
    }
    int getOptionMonths(const std::wstring&, const std::wstring&, int,
                        std::vector<std::uint32_t>& out) override {
        out = months;
        return 0;
    }
    int getTradingDates(const std::wstring&, const std::wstring&,
                        std::vector<fe::ForeignTradingDate>& out) override {
        out = tradingDates;
        return 0;
    }
    int queryContractsOfExchange(const std::wstring&, const std::wstring&, int, int, std::uint32_t,
                                 std::vector<fe::ForeignContract>& out) override {
        out = underlyings;
        return 0;
    }
    int queryOptionContracts(const std::wstring&, const std::wstring&, int, int,
                             std::vector<fe::ForeignContract>& out) override {
        out = options;
        return 0;
    }
    std::optional<double> getInterestRate() override { return interestRate; }
    // The account found need not carry the text it was found by: a test can file F012345 under
    // A12345 to model a second name for one account.
    int getAccount(const std::wstring& text, fe::ForeignAccount& out) override {
        auto it = accounts.find(text);
        if (it == accounts.end()) return fe::kForeignNotFound;
        out = it->second;
        return 0;
    }
    int subscribeContracts(const std::vector<std::wstring>& codes,
                           const std::wstring& key) override {
        // The log line keeps the codes in the order given, duplicates included, for example
        // "subscribe FFM ESH27 NQH27".
        std::wstring line = L"subscribe " + key;
        for (const auto& c : codes) line += L" " + c;
        calls.push_back(line);
        held[key] = codes;
        return 0;
    }
    int unsubscribeContracts(const std::vector<std::wstring>& codes,
                             const std::wstring& key) override {
        // Only the number of codes is logged, as in "unsubscribe FFM 2", and the whole key is
        // released whichever codes are passed.
        calls.push_back(L"unsubscribe " + key + L" " + std::to_wstring(codes.size()));
        held.erase(key);
        return 0;
    }
    int queryAssets(const std::wstring& account, std::int32_t tag) override {
        calls.push_back(L"queryAssets " + account + L" " + std::to_wstring(tag));
        return 0;
    }
    int queryRollTradeInfo(const std::wstring& orderNo) override {
        calls.push_back(L"queryRollTradeInfo " + orderNo);
        return 0;
    }
    // The prefix has to match at position 0, so "subscribe" does not count the "unsubscribe"
    // lines. A shorter prefix counts more widely: "queryAssets" takes in all accounts,
    // "queryAssets F012345 339" one account and tag.
    int Count(const std::wstring& prefix) const {
        int n = 0;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

// The watch-list editor's markets: the futures codes of each market.
struct FakeWatchMarkets : fe::WatchListMarketSource {
    std::vector<std::wstring> markets;
    std::map<std::wstring, std::vector<std::wstring>> futures;
    int getMarkets(std::vector<std::wstring>& codes) override {
        codes = markets;
        return 0;
    }
    int getFuturesOfMarket(const std::wstring& market,
                           std::vector<std::pair<std::wstring, std::wstring>>& out) override {
        auto it = futures.find(market);
        if (it == futures.end()) return fe::kForeignNotFound;
        // Adds to the output without clearing it, unlike getMarkets, so a caller that wants this
        // market alone passes an empty vector.
        for (const auto& code : it->second) out.emplace_back(market, code);
        return 0;
    }
};

}  // namespace vexa_test
