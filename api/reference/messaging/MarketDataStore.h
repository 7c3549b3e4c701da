#pragma once
// The latest price record of every contract the agent has heard of.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "api/records/MarketDataPrice.h"
#include "api/reference/messaging/MessagingTypes.h"

namespace dorvane::vexa::api {

class MarketDataStore {
public:
    explicit MarketDataStore(IContractLookup* contracts) : m_contracts(contracts) {}

    // Applies one update (field names already common ids); always 0.
    int update(const TopicUpdate& update);
    // 0 and a snapshot of the code's record; kErrNotFound (out untouched) when none.
    int get(const std::wstring& code, std::shared_ptr<entity::MarketDataPrice>& out) const;

private:
    IContractLookup* m_contracts;
    mutable std::mutex m_mutex;
    std::unordered_map<std::wstring, std::shared_ptr<entity::MarketDataPrice>> m_prices;
};

}  // namespace dorvane::vexa::api
