/*
 * Keeps one price record per contract code, created by the first update and merged into by later
 * ones. One mutex guards the map and its records, and readers get copies.
 */
#include "api/reference/messaging/MarketDataStore.h"

#include <vector>

#include "api/entities/MarketDataPriceDetailImpl.h"
#include "api/include/ApiTypes.h"
#include "api/records/ContractInfo.h"

namespace dorvane::vexa::api {

int MarketDataStore::update(const TopicUpdate& update) {
    std::vector<frontend::PriceField> fields;
    fields.reserve(update.names.size());
    // Stops at the shorter list: three names with two values give two fields.
    for (std::size_t i = 0; i < update.names.size() && i < update.values.size(); ++i)
        fields.emplace_back(update.names[i], update.values[i]);

    std::lock_guard<std::mutex> lock(m_mutex);
    auto& record = m_prices[update.code];
    if (!record) {
        record = std::make_shared<entity::MarketDataPrice>();
        record->code = update.code;
        if (m_contracts != nullptr) {
            // Looked up just when the record is created; an unknown contract leaves previousClose
            // at its default.
            if (const auto contract = m_contracts->findContract(update.code)) {
                // Taken while m_mutex is held, so code holding a contract lock must not call this
                // store.
                RecordReadLock read(contract->lock);
                record->previousClose = contract->settlementPrice;
            }
        }
    }
    record->updateCount = update.sequence;
    frontend::MergePriceFields(*record, fields);
    return 0;
}

int MarketDataStore::get(const std::wstring& code,
                         std::shared_ptr<entity::MarketDataPrice>& out) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_prices.find(code);
    if (it == m_prices.end()) return kErrNotFound;
    out = std::make_shared<entity::MarketDataPrice>(*it->second);
    return 0;
}

}  // namespace dorvane::vexa::api
