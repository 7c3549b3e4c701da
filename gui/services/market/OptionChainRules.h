#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/common/EntityViews.h"
#include "gui/common/OptionPriceRule.h"
#include "gui/services/market/CellTable.h"
#include "gui/services/market/MarketDataAgent.h"

// The rules an option chain is built and kept live by, shared by the option pages: contract
// months and their labels, the strikes of a month with their call and put, the strike
// preselected around the underlying's reference price, the window of strikes shown, the
// subscription ids of a chain, the expiry the pricing model takes, and how a quote lands in the
// cells of a chain row or of the underlying's row (with implied volatility and Greeks).
namespace dorvane::vexa::frontend {

// One strike of one month.
struct OptionsPriceContracts {
    std::wstring strikeText;
    double strike = 0;
    std::optional<ContractRecord> call;
    std::optional<ContractRecord> put;
};
using StrikeList = std::vector<std::shared_ptr<OptionsPriceContracts>>;

inline constexpr int kChainColumns = 13;
inline constexpr int kFuturesColumns = 11;
inline constexpr int kChainStrikeColumn = 6;
inline constexpr int kChainHalfWindow = 9;  // strikes on each side of the chosen one
namespace view_mode {
inline constexpr int kPrice = 0, kRisk = 1, kRisk2 = 2, kOpenInterest = 3;
}

// "%04d/%02d %s" of year, month and, for a weekly contract, the last three characters of its
// code (its week code); at most 31 characters.
std::wstring MonthLabel(const ContractRecord& contract);
// The contracts of this month and later grouped under their labels (labels in text order).
std::map<std::wstring, std::vector<ContractRecord>> GroupByMonth(
    const std::vector<ContractRecord>& contracts, int year, int month);
// The strikes of one month's contracts in ascending order, each with its call and put (a later
// contract of the same strike and kind replaces an earlier one; options without a strike text
// are left out); `underlying` becomes the last futures contract that is not a spread.
StrikeList CollectStrikes(const std::vector<ContractRecord>& contracts,
                          std::optional<ContractRecord>& underlying);
// The futures of a year and month in the month table: the last futures that is not a spread
// among the contracts of that month's labels, in label order; none when the month has none.
std::optional<ContractRecord> MonthFutures(
    const std::map<std::wstring, std::vector<ContractRecord>>& months, int year, int month);
// The strike nearest the reference price (the lower on a tie); the middle one when there is no
// reference price or the nearest is the first; -1 for no strikes.
int PreselectStrike(const StrikeList& strikes, std::optional<double> referencePrice);
// The strikes [first, last) shown around index k of n: the chosen one and up to nine on each
// side, moved inward at either end so that up to 19 are shown.
std::pair<int, int> LocalChainWindow(int k, int n);

// Subscription ids: 0 the underlying; row i's call 2i + 1 and put 2i + 2.
inline unsigned CallId(int row) {
    return static_cast<unsigned>(2 * row + 1);
}
inline unsigned PutId(int row) {
    return static_cast<unsigned>(2 * row + 2);
}
inline int RowOfId(unsigned id) {
    return static_cast<int>((id - 1) / 2);
}
inline bool IsCallId(unsigned id) {
    return id % 2 == 1;
}

// The last trading day of the futures' month: from a weekly code's last two digits, else from
// the trading dates; 2000-01-01 when neither gives one (every risk value is then 0).
TradingDateRecord ExpiryOf(const ContractRecord& futures,
                           const std::vector<TradingDateRecord>& tradingDates);
// Caption ids of the outer columns A (0 and 12) and B (1 and 11) in a view mode.
int OuterColumnATextId(int viewMode);
int OuterColumnBTextId(int viewMode);

// Writes one side of chain row `row` from an option quote. `full` writes the quantities and
// prices too; otherwise only the risk modes' columns. `code` picks the price format (the index
// futures family writes plain numbers).
void WriteOptionSide(CellTable& chain, int row, bool call, const std::wstring& code,
                     const PriceDetailView& quote, bool full, int viewMode, double strike,
                     OptionPriceRule& model);
// Writes the underlying's row from its quote and moves the model's underlying to the middle of
// a two-sided quote. `index` is the index quote the futures code is quoted against (nullptr
// when none): "Pre/Dis" is the difference of the two last prices, empty without an index.
void WriteUnderlyingRow(CellTable& futures, const std::wstring& code, const PriceDetailView& quote,
                        const PriceDetailView* index, OptionPriceRule& model);

}  // namespace dorvane::vexa::frontend
