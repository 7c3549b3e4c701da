/*
 * Drives an option chain in three stages: a product gives its months, a month gives its strikes
 * and underlying, and a strike text gives the rows shown around it. Showing the rows subscribes
 * the underlying and the options under separate keys and ties each code to a numeric id, with 0
 * for the underlying. Quotes come back by id and are written into the row that id stands for. The
 * last quote of each id is kept, so a new view mode or a move of the underlying can redraw the
 * options without waiting for the feed.
 */
#include "gui/marketdata/LocalOptionsRules.h"

#include "gui/marketdata/QuoteBoardRules.h"

namespace dorvane::vexa::frontend {

LocalOptionsRules::LocalOptionsRules(MarketDataAgent& agent, EventBridge& bridge, CellTable& chain,
                                     CellTable& futures)
    : agent_(agent),
      bridge_(bridge),
      chain_(chain),
      futures_(futures),
      subscriptions_(
          [this](unsigned id, const std::wstring& code, const PriceSubscriptionSet::Price& quote) {
              OnPriceChanged(id, code, quote);
          }),
      model_(std::make_unique<OptionPriceRule>(OptionPriceRule::MaxVolatility(),
                                               agent.getInterestRate().value_or(0))) {}

// Unsubscribes directly instead of calling Clear, so no table is written and onTitleChanged does
// not run during destruction.
LocalOptionsRules::~LocalOptionsRules() {
    if (!underlyingCodes_.empty()) agent_.unsubscribeContracts(underlyingCodes_, kUnderlyingKey);
    if (!optionCodes_.empty()) agent_.unsubscribeContracts(optionCodes_, kOptionsKey);
}

void LocalOptionsRules::Start(int year, int month) {
    if (futures_.RowCount() == 0) futures_.InsertRow(0, {});
    futures_.ClearRow(0, 1, kFuturesColumns - 1);
    // The dates must be in before LoadMonths, which goes on to LoadChain, where ExpiryOf reads
    // them.
    agent_.getTradingDates(tradingDates_);
    LoadMonths(kOptionProducts[0], year, month);
}

void LocalOptionsRules::LoadMonths(const std::wstring& product, int year, int month) {
    // One product's options are never priced on another product's futures.
    if (product != product_) underlying_.reset();
    product_ = product;
    // Emptied before the query, so a failed or empty answer leaves no months or strikes of the old
    // product. The rows on screen and their subscriptions stay until Show or Clear.
    labels_.clear();
    strikes_.clear();
    preselected_ = -1;
    latest_.clear();
    months_.clear();
    std::vector<ContractRecord> contracts;
    if (!agent_.queryProductContracts(product, contracts) || contracts.empty()) return;
    months_ = GroupByMonth(contracts, year, month);
    for (const auto& [label, list] : months_) labels_.push_back(label);
    if (!labels_.empty()) LoadChain(labels_.front());
}

void LocalOptionsRules::LoadChain(const std::wstring& label) {
    strikes_.clear();
    preselected_ = -1;
    const auto month = months_.find(label);
    if (month == months_.end()) return;
    std::optional<ContractRecord> futures;
    StrikeList strikes = CollectStrikes(month->second, futures);
    // A weekly label lists options only: they are priced on the futures of their own month
    // when the product has one, else on the futures kept from the label chosen before.
    if (!futures && !month->second.empty())
        futures = MonthFutures(months_, month->second.front().year, month->second.front().month);
    if (futures) underlying_ = std::move(futures);
    // strikes_ is filled only past this point, so without an underlying it stays empty and Show
    // has nothing to draw.
    if (!underlying_) return;
    const TradingDateRecord expiry = ExpiryOf(*underlying_, tradingDates_);
    model_->SetExpiry(2000, 1, 1);
    model_->SetExpiry(expiry.year, expiry.month, expiry.day);
    strikes_ = std::move(strikes);
    preselected_ = PreselectStrike(strikes_, underlying_->referencePrice);
}

std::vector<std::wstring> LocalOptionsRules::StrikeTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& strike : strikes_) texts.push_back(strike->strikeText);
    return texts;
}

void LocalOptionsRules::SetTitle(std::wstring title) {
    title_ = std::move(title);
    if (onTitleChanged) onTitleChanged();
}

// Takes the chain off the screen but keeps the months, strikes and underlying, so Show can rebuild
// from them. Each code list is emptied only after the unsubscription, which needs its codes.
void LocalOptionsRules::Clear() {
    if (!underlyingCodes_.empty()) {
        agent_.unsubscribeContracts(underlyingCodes_, kUnderlyingKey);
        underlyingCodes_.clear();
        if (futures_.RowCount() > 0) futures_.ClearRow(0, 0, kFuturesColumns - 1);
    }
    if (!optionCodes_.empty()) {
        agent_.unsubscribeContracts(optionCodes_, kOptionsKey);
        optionCodes_.clear();
    }
    rows_.clear();
    subscriptions_.Clear();
    chain_.DeleteAllRows();
    latest_.clear();
    SetTitle({});
}

// Clears first in every case, so an unknown strike text leaves an empty chain and title. On
// success the title is set twice, first to empty and then to the new text, and onTitleChanged runs
// both times.
void LocalOptionsRules::Show(const std::wstring& strikeText, const std::wstring& title) {
    Clear();
    if (strikes_.empty() || !underlying_) return;
    int k = -1;
    for (std::size_t i = 0; i < strikes_.size(); ++i) {
        if (strikes_[i]->strikeText == strikeText) {
            k = static_cast<int>(i);
            break;
        }
    }
    if (k < 0) return;
    // lo is inclusive and hi exclusive: a window of 2 and 5 copies strikes 2, 3 and 4 into rows 0,
    // 1 and 2.
    const auto [lo, hi] = LocalChainWindow(k, static_cast<int>(strikes_.size()));
    rows_.assign(strikes_.begin() + lo, strikes_.begin() + hi);
    if (rows_.empty()) return;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i);
        chain_.InsertRow(row, {});
        chain_.ClearRow(row, 1, kChainColumns - 1);
        chain_.SetCell(row, kChainStrikeColumn, rows_[i]->strikeText);
    }
    SetTitle(title);

    underlyingCodes_ = {underlying_->code};
    // The id is registered before the feed is asked, so a quote for the code already finds its
    // place.
    subscriptions_.Add(underlying_->code, 0);
    agent_.subscribeContracts(underlyingCodes_, kUnderlyingKey);
    // A strike with one side only subscribes that side; the other's cells stay empty.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i);
        if (rows_[i]->call) {
            optionCodes_.push_back(rows_[i]->call->code);
            subscriptions_.Add(rows_[i]->call->code, CallId(row));
        }
        if (rows_[i]->put) {
            optionCodes_.push_back(rows_[i]->put->code);
            subscriptions_.Add(rows_[i]->put->code, PutId(row));
        }
    }
    agent_.subscribeContracts(optionCodes_, kOptionsKey);
}

void LocalOptionsRules::OnViewModeChanged(int mode) {
    if (mode < view_mode::kPrice || mode > view_mode::kOpenInterest) return;
    viewMode_ = mode;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i);
        // Blanked first, so a side without a stored quote does not keep the figures of the former
        // mode in these outer columns.
        for (int col : {0, 1, 11, 12}) chain_.SetCell(row, col, {});
        for (unsigned id : {CallId(row), PutId(row)}) {
            const auto quote = latest_.find(id);
            if (quote != latest_.end() && quote->second)
                UpdateChainRow(id, {}, *quote->second, true);
        }
    }
}

void LocalOptionsRules::OnPriceUpdate(const PriceUpdateView& update) {
    // indexes_ goes first: dispatching id 0 leads to UpdateChainRow, which looks the index up
    // there.
    indexes_.Update(update);
    subscriptions_.DispatchChanged(update);
}

void LocalOptionsRules::OnPriceChanged(unsigned id, const std::wstring& code,
                                       const PriceSubscriptionSet::Price& quote) {
    if (!quote) return;
    latest_[id] = quote;
    UpdateChainRow(id, code, *quote, true);
}

// Null for the underlying's id, a row outside the chain, or a side the strike lacks. The pointer
// reaches into a strike held by rows_, so use it before the chain changes.
const ContractRecord* LocalOptionsRules::ContractOf(unsigned id) const {
    if (id == 0) return nullptr;
    const int row = RowOfId(id);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    const auto& side = IsCallId(id) ? rows_[static_cast<std::size_t>(row)]->call
                                    : rows_[static_cast<std::size_t>(row)]->put;
    return side ? &*side : nullptr;
}

void LocalOptionsRules::UpdateChainRow(unsigned id, const std::wstring& code,
                                       const PriceDetailView& quote, bool full) {
    if (id == 0) {
        if (futures_.RowCount() == 0) return;
        const auto index = indexes_.Find(code);
        WriteUnderlyingRow(futures_, code, quote, index.get(), *model_);
        // The underlying moved: the risk columns follow at once.
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            for (unsigned optionId : {CallId(static_cast<int>(i)), PutId(static_cast<int>(i))}) {
                // Option ids are not 0, so the nested call takes the other branch and goes no
                // deeper. It passes full as false, as the option's own quote is unchanged.
                const auto held = latest_.find(optionId);
                if (held != latest_.end() && held->second)
                    UpdateChainRow(optionId, {}, *held->second, false);
            }
        }
        return;
    }
    const ContractRecord* contract = ContractOf(id);
    if (contract == nullptr) return;
    const int row = RowOfId(id);
    const double strike = contract->strike.value_or(rows_[static_cast<std::size_t>(row)]->strike);
    WriteOptionSide(chain_, row, IsCallId(id), code, quote, full, viewMode_, strike, *model_);
}

// Columns left of the strike mean the call, those right of it the put. Columns 3 and 8 pass the
// cell text on with 0, 4 and 9 with 1; a click on another column only selects the contract.
void LocalOptionsRules::OnChainCellSelected(int row, int col, const std::wstring& text) {
    if (col == kChainStrikeColumn || row < 0 || row >= static_cast<int>(rows_.size())) return;
    const bool call = col < kChainStrikeColumn;
    const ContractRecord* contract = ContractOf(call ? CallId(row) : PutId(row));
    if (contract == nullptr) return;
    bridge_.notifyMainContractSelected(contract->code);
    if (col == 3 || col == 8) bridge_.notifyMainContractPrice(text, 0);
    if (col == 4 || col == 9) bridge_.notifyMainContractPrice(text, 1);
}

// Works only while a chain is shown. Columns up to 4 choose the best bid and those from 5 on the
// best ask; the code, not the cell text, goes along.
void LocalOptionsRules::OnFuturesCellSelected(int col) {
    if (rows_.empty() || underlyingCodes_.empty()) return;
    const std::wstring& code = underlyingCodes_.front();
    bridge_.notifyMainContractSelected(code);
    bridge_.notifyMainContractPrice(code, col > 4 ? kChoiceBestAsk : kChoiceBestBid);
}

}  // namespace dorvane::vexa::frontend
