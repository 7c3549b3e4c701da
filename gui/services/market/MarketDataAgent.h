#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/include/IAgent.h"
#include "api/include/IResults.h"
#include "gui/common/EntityViews.h"

// What the market-data windows read of the agent, as plain records: the reference data they
// list (default sets, open interest, contracts, trading dates, the interest rate), the account
// queries and their answers, the latest prices and the feed subscriptions under a window's key.
// ApiMarketDataAgent reads them from the API library; tests fill them directly.
namespace dorvane::vexa::frontend {

struct ContractRecord {
    std::wstring code;
    std::wstring productCode;
    std::wstring exchangeCode;
    wchar_t type = L'F';  // 'F' futures, 'C' call, 'P' put
    int year = 0;
    int month = 0;
    std::optional<bool> weekly;
    std::optional<bool> local;
    bool spread = false;
    std::optional<std::wstring> strikeText;
    std::optional<double> strike;
    std::optional<double> referencePrice;
    std::wstring displayName;
};

struct PositionRecord {
    std::wstring code;
    std::wstring productCode;
    std::wstring currency;
    std::optional<std::int32_t> bought, sold, net;
    std::optional<double> boughtPrice, soldPrice, netPrice;
    // As the gateway delivered it, in the position's currency.
    std::optional<double> profitLoss;
    std::optional<double> delta;
    // Converts an amount in the position's currency into the base currency.
    std::optional<double> exchangeRate;
    // Money of one price point of one contract: the multiplier, else the lot size.
    std::optional<std::int32_t> multiplier;
};

struct PositionResultRecord {
    std::int32_t requesterId = 0;
    std::wstring account;
    bool local = false;
    bool success = true;
    bool dayTradeOnly = false;
    std::vector<PositionRecord> positions;
};

struct BalanceRecord {
    std::wstring currency;
    std::optional<double> cheque, cashTransfer, cashBalance, floatingPL, allowance, marginLimit,
        margin;
};

struct BalanceResultRecord {
    std::int32_t requesterId = 0;
    std::wstring account;
    bool local = false;
    bool success = true;
    std::optional<std::int32_t> allowanceMultiple;
    std::vector<BalanceRecord> balances;
};

struct OpenInterestRecord {
    std::wstring code;
    std::int32_t value = 0;
};

struct TradingDateRecord {
    int year = 0;
    int month = 0;
    int day = 0;
};

class MarketDataAgent {
public:
    virtual ~MarketDataAgent() = default;
    // False when the reference data has no such set; entries without a code stay empty.
    virtual bool getDefaultContracts(int kind, std::vector<std::optional<std::wstring>>& out) = 0;
    virtual bool getOpenInterestList(std::vector<OpenInterestRecord>& out) = 0;
    virtual std::optional<double> getInterestRate() = 0;
    virtual bool getContract(const std::wstring& code, ContractRecord& out) = 0;
    // The exchange's feed number; 0 for an unknown exchange, 1 when it names none.
    virtual int getExchangeValue(const std::wstring& exchange) = 0;
    // Every futures, call and put of the local exchange whose product is `product`.
    virtual bool queryProductContracts(const std::wstring& product,
                                       std::vector<ContractRecord>& out) = 0;
    // The local exchange's last trading dates.
    virtual bool getTradingDates(std::vector<TradingDateRecord>& out) = 0;
    // The account's code when the agent knows it.
    virtual bool getAccountCode(const std::wstring& text, std::wstring& code) = 0;
    virtual void queryAssets(const std::wstring& account, bool balances, bool allPositions,
                             bool dayTradePositions, int requesterId) = 0;
    virtual std::shared_ptr<const PriceDetailView> getPriceDetail(const std::wstring& code) = 0;
    // A key holds one code set: each subscribe replaces it, an unsubscribe releases it.
    virtual void subscribeContracts(const std::vector<std::wstring>& codes,
                                    const std::wstring& key) = 0;
    virtual void unsubscribeContracts(const std::vector<std::wstring>& codes,
                                      const std::wstring& key) = 0;
    virtual void subscribeContract(const std::wstring& code, const std::wstring& key) = 0;
    virtual void unsubscribeContract(const std::wstring& code, const std::wstring& key) = 0;
};

class ApiMarketDataAgent final : public MarketDataAgent {
public:
    explicit ApiMarketDataAgent(qmx::ZqSharedPtrT<api::IAgent> agent);
    bool getDefaultContracts(int kind, std::vector<std::optional<std::wstring>>& out) override;
    bool getOpenInterestList(std::vector<OpenInterestRecord>& out) override;
    std::optional<double> getInterestRate() override;
    bool getContract(const std::wstring& code, ContractRecord& out) override;
    int getExchangeValue(const std::wstring& exchange) override;
    bool queryProductContracts(const std::wstring& product,
                               std::vector<ContractRecord>& out) override;
    bool getTradingDates(std::vector<TradingDateRecord>& out) override;
    bool getAccountCode(const std::wstring& text, std::wstring& code) override;
    void queryAssets(const std::wstring& account, bool balances, bool allPositions,
                     bool dayTradePositions, int requesterId) override;
    std::shared_ptr<const PriceDetailView> getPriceDetail(const std::wstring& code) override;
    void subscribeContracts(const std::vector<std::wstring>& codes,
                            const std::wstring& key) override;
    void unsubscribeContracts(const std::vector<std::wstring>& codes,
                              const std::wstring& key) override;
    void subscribeContract(const std::wstring& code, const std::wstring& key) override;
    void unsubscribeContract(const std::wstring& code, const std::wstring& key) override;
    const qmx::ZqSharedPtrT<api::IAgent>& api() const { return agent_; }

private:
    qmx::ZqSharedPtrT<api::IUnicodeStringList> MakeList(const std::vector<std::wstring>& codes);
    qmx::ZqSharedPtrT<api::IAgent> agent_;
};

// The records of one contract and of the answers the bridge carries.
ContractRecord ReadContract(const api::IContract& contract);
PositionResultRecord ReadPositionResult(const PositionQueryResult& result);
BalanceResultRecord ReadBalanceResult(const BalanceQueryResult& result);

}  // namespace dorvane::vexa::frontend
