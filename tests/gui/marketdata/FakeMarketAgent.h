/*
 * Answers market-data queries from containers the test fills beforehand, and appends a line to one
 * shared log for subscriptions, asset queries and product queries. A keyed lookup that misses
 * reports false, zero or null and leaves any output argument as it was. Count then checks the log
 * by prefix. Nothing is locked, so filling, calling and reading must not overlap between threads.
 */
#pragma once
// A MarketDataAgent the test fills: reference data as members, the calls that change
// something logged as text ("subscribeContracts LMF HSIZ4 HHIZ4").
#include <map>
#include <string>
#include <vector>

#include "gui/services/market/MarketDataAgent.h"

namespace vexa_test {

namespace fe = dorvane::vexa::frontend;

struct FakeMarketAgent : fe::MarketDataAgent {
    // A kind without an entry makes the query fail, while an entry with an empty vector succeeds
    // with no contracts.
    std::map<int, std::vector<std::optional<std::wstring>>> defaultSets;
    std::vector<fe::OpenInterestRecord> openInterest;
    // Changes only the returned flag: getOpenInterestList still copies openInterest into its
    // output.
    bool openInterestFails = false;
    std::optional<double> interestRate;
    std::map<std::wstring, fe::ContractRecord> contracts;
    std::map<std::wstring, int> exchangeValues;
    std::map<std::wstring, std::vector<fe::ContractRecord>> productContracts;
    std::vector<fe::TradingDateRecord> tradingDates;
    std::map<std::wstring, std::wstring> accounts;  // typed text -> code
    std::map<std::wstring, std::shared_ptr<const fe::PriceDetailView>> prices;
    // Kept in call order and never cleared here, so a test that looks at one step clears it or
    // compares counts.
    std::vector<std::wstring> calls;

    // Puts a space before each code, so the result can follow a key directly and an empty list
    // adds nothing.
    static std::wstring Join(const std::vector<std::wstring>& codes) {
        std::wstring text;
        for (const auto& code : codes) text += L" " + code;
        return text;
    }
    bool getDefaultContracts(int kind, std::vector<std::optional<std::wstring>>& out) override {
        auto it = defaultSets.find(kind);
        if (it == defaultSets.end()) return false;
        out = it->second;
        return true;
    }
    bool getOpenInterestList(std::vector<fe::OpenInterestRecord>& out) override {
        out = openInterest;
        return !openInterestFails;
    }
    std::optional<double> getInterestRate() override { return interestRate; }
    bool getContract(const std::wstring& code, fe::ContractRecord& out) override {
        auto it = contracts.find(code);
        if (it == contracts.end()) return false;
        out = it->second;
        return true;
    }
    // An unknown exchange and one stored with 0 look the same to the caller.
    int getExchangeValue(const std::wstring& exchange) override {
        auto it = exchangeValues.find(exchange);
        return it == exchangeValues.end() ? 0 : it->second;
    }
    bool queryProductContracts(const std::wstring& product,
                               std::vector<fe::ContractRecord>& out) override {
        // Logged before the lookup, so queries that fail are counted too.
        calls.push_back(L"queryProductContracts " + product);
        auto it = productContracts.find(product);
        if (it == productContracts.end()) return false;
        out = it->second;
        return true;
    }
    bool getTradingDates(std::vector<fe::TradingDateRecord>& out) override {
        out = tradingDates;
        return true;
    }
    // The typed text must match a key exactly; there is no trimming or case folding.
    bool getAccountCode(const std::wstring& text, std::wstring& code) override {
        auto it = accounts.find(text);
        if (it == accounts.end()) return false;
        code = it->second;
        return true;
    }
    void queryAssets(const std::wstring& account, bool balances, bool all, bool dayTrade,
                     int id) override {
        // The three flags are written as adjacent digits: account A1 with true, false, true and id
        // 7 gives "queryAssets A1 101 7".
        calls.push_back(L"queryAssets " + account + L" " + std::to_wstring(balances) +
                        std::to_wstring(all) + std::to_wstring(dayTrade) + L" " +
                        std::to_wstring(id));
    }
    std::shared_ptr<const fe::PriceDetailView> getPriceDetail(const std::wstring& code) override {
        auto it = prices.find(code);
        return it == prices.end() ? nullptr : it->second;
    }
    void subscribeContracts(const std::vector<std::wstring>& codes,
                            const std::wstring& key) override {
        calls.push_back(L"subscribeContracts " + key + Join(codes));
    }
    // The codes are left out of the log, so a test can check only the key.
    void unsubscribeContracts(const std::vector<std::wstring>&, const std::wstring& key) override {
        calls.push_back(L"unsubscribeContracts " + key);
    }
    void subscribeContract(const std::wstring& code, const std::wstring& key) override {
        calls.push_back(L"subscribeContract " + code + L" " + key);
    }
    void unsubscribeContract(const std::wstring& code, const std::wstring& key) override {
        calls.push_back(L"unsubscribeContract " + code + L" " + key);
    }
    // Matches at the start of a line only, so "subscribeContract" skips the unsubscribe lines but
    // also counts "subscribeContracts"; a trailing space in the prefix separates the two.
    int Count(const std::wstring& prefix) const {
        int n = 0;
        for (const auto& call : calls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

}  // namespace vexa_test
