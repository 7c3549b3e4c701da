#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "gui/common/PriceSubscriptionSet.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/market/MarketDataAgent.h"

// The intraday tick window's recording: the contracts it offers (default set 1), the contract
// it follows under "IDT", one record per trade (a growth of the day's traded quantity) in a
// store allocated once, and the texts and colours of its rows, newest first.
namespace dorvane::vexa::frontend {

inline constexpr wchar_t kTickKey[] = L"IDT";
inline constexpr std::size_t kTickCapacity = 345600;
inline constexpr int kTickColumns = 5;
inline constexpr std::size_t kTickTimeChars = 15;

struct TickRecord {
    std::int32_t index = 0;
    std::int32_t volume = 0;
    double last = 0;
    double bid = 0;
    double ask = 0;
    wchar_t time[kTickTimeChars + 1] = {};
};

class IntradayTickRules {
public:
    // Gives the store of `count` records, or nullptr when it cannot.
    using Allocator = std::function<TickRecord*(std::size_t count)>;
    // The store is allocated here, once; a failed allocation leaves a window that records
    // nothing (logged through `log`).
    IntradayTickRules(MarketDataAgent& agent, std::size_t capacity = kTickCapacity,
                      Allocator allocate = {}, std::function<void(const std::wstring&)> log = {});
    ~IntradayTickRules();
    IntradayTickRules(const IntradayTickRules&) = delete;
    IntradayTickRules& operator=(const IntradayTickRules&) = delete;

    // Offers the codes of default set 1; false when there are none (the window then never
    // subscribes to prices).
    bool LoadOfferedCodes();
    const std::vector<std::wstring>& OfferedCodes() const { return offered_; }
    // False for a code not offered; else follows it.
    bool SelectContract(const std::wstring& code);
    // Another contract empties the ticks; the same keeps them.
    void SetContract(const std::wstring& code);
    void Reset() { count_ = 0; }
    // Closing: no contract, no subscription, no ticks.
    void Close();
    void OnPriceUpdate(const PriceUpdateView& update) { subscriptions_.DispatchChanged(update); }

    const std::wstring& Contract() const { return contract_; }
    std::size_t Count() const { return count_; }
    bool HasStore() const { return store_ != nullptr; }
    // Row 0 is the newest tick; nullptr past the ticks.
    const TickRecord* RowRecord(int row) const;
    std::wstring CellText(int row, int col) const;
    ColorRef RowBackColor(int row) const;
    // Runs after the number of ticks changed.
    std::function<void()> onCountChanged;

private:
    void OnPriceDetail(const std::wstring& code, const PriceSubscriptionSet::Price& price);
    TickRecord* AppendTick();

    MarketDataAgent& agent_;
    std::size_t capacity_;
    std::unique_ptr<TickRecord[]> store_;
    PriceSubscriptionSet subscriptions_;
    std::vector<std::wstring> offered_;
    std::unordered_set<std::wstring> offeredSet_;
    std::wstring contract_;
    std::int32_t lastDayVolume_ = 0;
    std::size_t count_ = 0;
};

}  // namespace dorvane::vexa::frontend
