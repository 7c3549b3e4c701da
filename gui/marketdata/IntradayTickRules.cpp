/*
 * Turns price records of one followed contract into ticks. OnPriceUpdate passes an update to the
 * subscription set, which calls OnPriceDetail for a record, and that appends a tick when the day's
 * quantity has grown. Ticks lie in the store oldest first and count_ marks the used part, so
 * emptying them only sets count_ to 0. The row readers count from the other end, which puts the
 * newest tick in row 0.
 */
#include "gui/marketdata/IntradayTickRules.h"

#include <new>

#include "gui/common/ValueFormat.h"
#include "gui/marketdata/QuoteBoardRules.h"

namespace dorvane::vexa::frontend {

IntradayTickRules::IntradayTickRules(MarketDataAgent& agent, std::size_t capacity,
                                     Allocator allocate,
                                     std::function<void(const std::wstring&)> log)
    : agent_(agent),
      capacity_(capacity),
      subscriptions_(
          [this](unsigned, const std::wstring& code, const PriceSubscriptionSet::Price& price) {
              OnPriceDetail(code, price);
          }) {
    // The nothrow form gives nullptr instead of throwing, so both ways of allocating fail alike.
    // An allocator must return memory from new[], since store_ releases it with delete[].
    TickRecord* block = allocate ? allocate(capacity_) : new (std::nothrow) TickRecord[capacity_];
    store_.reset(block);
    if (!store_ && log)
        log(L"IntradayTick: no memory for " + std::to_wstring(capacity_) +
            L" ticks; nothing is recorded");
}

IntradayTickRules::~IntradayTickRules() {
    if (!contract_.empty()) agent_.unsubscribeContract(contract_, kTickKey);
}

bool IntradayTickRules::LoadOfferedCodes() {
    offered_.clear();
    offeredSet_.clear();
    std::vector<std::optional<std::wstring>> entries;
    if (!agent_.getDefaultContracts(1, entries)) return false;
    for (const auto& code : entries) {
        // Entries without a code are skipped. The vector keeps the order for display and the set
        // answers SelectContract.
        if (!code) continue;
        offered_.push_back(*code);
        offeredSet_.insert(*code);
    }
    return !offered_.empty();
}

bool IntradayTickRules::SelectContract(const std::wstring& code) {
    if (offeredSet_.count(code) == 0) return false;
    SetContract(code);
    return true;
}

void IntradayTickRules::SetContract(const std::wstring& code) {
    if (code == contract_) return;
    contract_ = code;
    // From 0, the new contract's first record with a positive day quantity counts as a tick; the
    // old contract's total could hide it.
    lastDayVolume_ = 0;
    count_ = 0;
    // Codes added earlier are not taken out here; OnPriceDetail compares with contract_, so their
    // records make no tick.
    subscriptions_.Add(code, 0);
    // The key holds one code: the earlier contract's subscription is replaced.
    agent_.subscribeContract(code, kTickKey);
    if (onCountChanged) onCountChanged();
}

void IntradayTickRules::Close() {
    lastDayVolume_ = 0;
    if (!contract_.empty()) {
        count_ = 0;
        subscriptions_.Clear();
        // Needs the code, so contract_ is cleared only afterwards.
        agent_.unsubscribeContract(contract_, kTickKey);
    }
    contract_.clear();
    if (onCountChanged) onCountChanged();
}

TickRecord* IntradayTickRules::AppendTick() {
    // A full store takes no more: the ticks already there stay and later ones are dropped.
    if (!store_ || count_ >= capacity_) return nullptr;
    TickRecord* record = &store_[count_];
    record->index = static_cast<std::int32_t>(count_);
    ++count_;
    return record;
}

void IntradayTickRules::OnPriceDetail(const std::wstring& code,
                                      const PriceSubscriptionSet::Price& price) {
    if (!price || contract_.empty() || code != contract_) return;
    const std::int32_t dayVolume = price->getTurnover().value_or(0);
    // Only growth is a trade: after 100, another 100 is passed over and 130 makes a tick.
    if (dayVolume <= lastDayVolume_) return;
    // Moved on before the append, so the total stays current even when the store is full, and
    // after a Reset only new trades are recorded.
    lastDayVolume_ = dayVolume;
    const std::wstring time = TimeOfUpdateText(price->getF201Text());
    TickRecord* record = AppendTick();
    if (record == nullptr) return;
    // At most 15 characters fit, leaving the sixteenth for the terminator, which also cuts off
    // older text in a reused slot.
    const std::size_t n = std::min(time.size(), kTickTimeChars);
    time.copy(record->time, n);
    record->time[n] = L'\0';
    record->last = price->getLastPrice().value_or(0);
    record->bid = price->getBestBid().value_or(0);
    record->ask = price->getBestAsk().value_or(0);
    record->volume = price->getVolume().value_or(0);
    if (onCountChanged) onCountChanged();
}

const TickRecord* IntradayTickRules::RowRecord(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= count_ || !store_) return nullptr;
    // With 5 ticks, row 0 reads slot 4 and row 4 reads slot 0.
    return &store_[count_ - 1 - static_cast<std::size_t>(row)];
}

std::wstring IntradayTickRules::CellText(int row, int col) const {
    const TickRecord* record = RowRecord(row);
    if (record == nullptr) return {};
    switch (col) {
        case 0:
            return record->time;
        case 1:
            return FormatOptionalDouble(record->last, true);
        case 2:
            return FormatOptionalDouble(record->bid, true);
        case 3:
            return FormatOptionalDouble(record->ask, true);
        case 4:
            return FormatOptionalInt(record->volume, true);
        default:
            return {};
    }
}

ColorRef IntradayTickRules::RowBackColor(int row) const {
    const TickRecord* record = RowRecord(row);
    if (record == nullptr) return 0xFFFFFF;
    ColorRef colour = 0xFFFFFF;
    // With bid 20008 and ask 20010, a last price of 20010 takes the first colour, 20008 the
    // second, and 20009 stays white.
    if (record->last >= record->ask)
        colour = 0xFFC8C8;
    else if (record->bid >= record->last)
        colour = 0xC8C8FF;
    // Tested last because a record with zero prices has already matched last >= ask above; this
    // colour must win.
    if (record->ask == 0.0 && record->bid == 0.0 && record->volume == 0) colour = 0x00FF7F;
    return colour;
}

}  // namespace dorvane::vexa::frontend
