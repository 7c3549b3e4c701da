#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/include/IAgent.h"

// What the foreign-market pages read of the agent and ask of it, as plain records. The
// program's source goes to the API library; tests give their own. Results are the agent's
// codes: 0, 0x83000006 when there is no agent or it refused, 0x83000010 for an unknown item.
namespace dorvane::vexa::frontend {

inline constexpr int kForeignNotReady = static_cast<int>(0x83000006u);
inline constexpr int kForeignNotFound = static_cast<int>(0x83000010u);

// Type masks of the exchange queries.
inline constexpr std::uint32_t kMaskFutures = 0x1001;
inline constexpr std::uint32_t kMaskCalls = 0x2001;
inline constexpr std::uint32_t kMaskPuts = 0x2002;

// One contract with what the pages use of it and of its commodity.
struct ForeignContract {
    std::optional<std::wstring> code;
    std::wstring exchange;
    std::wstring commodityCode;
    wchar_t type = L'F';  // 'F', 'C' or 'P'
    int year = 0;
    int month = 0;
    std::optional<std::wstring> strikeText;
    std::optional<double> strike;
    std::optional<std::int32_t> optionReference;
    // The commodity's, when the contract has one.
    bool hasCommodity = false;
    std::wstring commodityName;  // in the display language
    std::optional<std::int32_t> strikeScale;
    std::optional<double> valuePerPoint;  // money of one price point
};

// What the contract's strikes are divided by, to be priced and shown: 10 to the power of a
// negative strike scale of its commodity, else 1.
int StrikeDivisorOf(const ForeignContract& contract);

// True when the code carries an expiry day besides month and year: it ends in a day digit,
// "/" and two digits.
bool IsDayContractCode(const std::wstring& code);

struct ForeignTradingDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

struct ForeignAccount {
    std::wstring foreignId;
    std::optional<bool> local;
    std::wstring typeCode;
};

class ForeignMarketSource {
public:
    virtual ~ForeignMarketSource() = default;
    // The foreign markets that carry futures (or options), in the agent's order.
    virtual int getExchanges(bool futures, bool options, std::vector<std::wstring>& codes) = 0;
    virtual int getFuturesOfExchange(const std::wstring& exchange, std::uint32_t mask,
                                     std::vector<ForeignContract>& out) = 0;
    virtual int getContract(const std::wstring& code, ForeignContract& out) = 0;
    // 0 and the exchange's value (1 when it holds none), or 0x83000010 with `out` untouched.
    virtual int getExchangeValue(const std::wstring& exchange, std::int32_t& out) = 0;
    virtual int getOptionSeries(const std::wstring& exchange, std::vector<std::wstring>& codes,
                                std::vector<std::wstring>& names) = 0;
    virtual int getOptionYears(const std::wstring& exchange, const std::wstring& commodity,
                               std::vector<std::uint32_t>& years) = 0;
    virtual int getOptionMonths(const std::wstring& exchange, const std::wstring& commodity,
                                int year, std::vector<std::uint32_t>& months) = 0;
    virtual int getTradingDates(const std::wstring& exchange, const std::wstring& commodity,
                                std::vector<ForeignTradingDate>& out) = 0;
    virtual int queryContractsOfExchange(const std::wstring& exchange,
                                         const std::wstring& commodity, int year, int month,
                                         std::uint32_t mask, std::vector<ForeignContract>& out) = 0;
    virtual int queryOptionContracts(const std::wstring& exchange, const std::wstring& commodity,
                                     int year, int month, std::vector<ForeignContract>& out) = 0;
    virtual std::optional<double> getInterestRate() = 0;
    virtual int getAccount(const std::wstring& text, ForeignAccount& out) = 0;

    // Quote groups: `key` holds exactly the codes of its last subscribe.
    virtual int subscribeContracts(const std::vector<std::wstring>& codes,
                                   const std::wstring& key) = 0;
    virtual int unsubscribeContracts(const std::vector<std::wstring>& codes,
                                     const std::wstring& key) = 0;
    // The foreign assets of an account (equity and both position halves) under `tag`.
    virtual int queryAssets(const std::wstring& account, std::int32_t tag) = 0;
    virtual int queryRollTradeInfo(const std::wstring& orderNo) = 0;
};

// The source over the agent that `agent` hands out for each call.
class ApiForeignMarketSource final : public ForeignMarketSource {
public:
    using AgentGetter = std::function<qmx::ZqSharedPtrT<api::IAgent>()>;
    explicit ApiForeignMarketSource(AgentGetter agent) : agent_(std::move(agent)) {}

    int getExchanges(bool futures, bool options, std::vector<std::wstring>& codes) override;
    int getFuturesOfExchange(const std::wstring& exchange, std::uint32_t mask,
                             std::vector<ForeignContract>& out) override;
    int getContract(const std::wstring& code, ForeignContract& out) override;
    int getExchangeValue(const std::wstring& exchange, std::int32_t& out) override;
    int getOptionSeries(const std::wstring& exchange, std::vector<std::wstring>& codes,
                        std::vector<std::wstring>& names) override;
    int getOptionYears(const std::wstring& exchange, const std::wstring& commodity,
                       std::vector<std::uint32_t>& years) override;
    int getOptionMonths(const std::wstring& exchange, const std::wstring& commodity, int year,
                        std::vector<std::uint32_t>& months) override;
    int getTradingDates(const std::wstring& exchange, const std::wstring& commodity,
                        std::vector<ForeignTradingDate>& out) override;
    int queryContractsOfExchange(const std::wstring& exchange, const std::wstring& commodity,
                                 int year, int month, std::uint32_t mask,
                                 std::vector<ForeignContract>& out) override;
    int queryOptionContracts(const std::wstring& exchange, const std::wstring& commodity, int year,
                             int month, std::vector<ForeignContract>& out) override;
    std::optional<double> getInterestRate() override;
    int getAccount(const std::wstring& text, ForeignAccount& out) override;
    int subscribeContracts(const std::vector<std::wstring>& codes,
                           const std::wstring& key) override;
    int unsubscribeContracts(const std::vector<std::wstring>& codes,
                             const std::wstring& key) override;
    int queryAssets(const std::wstring& account, std::int32_t tag) override;
    int queryRollTradeInfo(const std::wstring& orderNo) override;

    // The record of one API contract (also used for the results' contracts).
    static ForeignContract Read(const api::IContract& contract);

private:
    qmx::ZqSharedPtrT<api::IAgent> agent() const { return agent_ ? agent_() : nullptr; }
    AgentGetter agent_;
};

}  // namespace dorvane::vexa::frontend
