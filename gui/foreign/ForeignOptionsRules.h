#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/OptionPriceRule.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/foreign/ForeignSource.h"
#include "gui/services/market/OptionChainRules.h"

// The "Foreign Options" page's rules: the selection chain (market, series, year, month, strike)
// that builds the strikes of one expiry with their calls and puts and the underlying futures,
// and the chain display that Show cuts out of it: up to 18 strikes around the chosen one with
// live quotes, implied volatility and delta.
namespace dorvane::vexa::frontend {

inline constexpr wchar_t kUnderlyingQuoteGroup[] = L"FFP";
inline constexpr wchar_t kOptionQuoteGroup[] = L"FFO";
// The grid's columns and ids are the local chain's (kChainColumns, CallId...); the header row
// has its own nine.
inline constexpr int kChainHeaderColumns = 9;

// A quote group of one window: each window subscribes under a key of its own, so that one
// window's subscribe or unsubscribe never silences another's quotes.
std::wstring WindowQuoteKey(const wchar_t* group, int windowNumber);
// The next window number (process-wide, from 1).
int NextQuoteWindowNumber();

// The strikes Show displays of `count`, around `chosen`: [first, last). Unlike the local
// chain's window it holds 18 (9 below, the chosen one, 8 above), and 17 when exactly 8 lie
// above the chosen one.
std::pair<int, int> ForeignChainWindow(int count, int chosen);

// One strike of an expiry with its call and put.
struct OptionStrike {
    std::wstring strikeText;
    double strike = 0;
    std::optional<ForeignContract> call;
    std::optional<ForeignContract> put;
};

class ForeignOptionsRules {
public:
    using GridRow = std::array<std::wstring, kChainColumns>;
    using HeaderRow = std::array<std::wstring, kChainHeaderColumns>;

    // `windowNumber` names the window's quote groups. Source and bridge outlive the rules.
    ForeignOptionsRules(ForeignMarketSource& source, EventBridge& bridge, int windowNumber);
    // Releases both quote groups.
    ~ForeignOptionsRules();
    ForeignOptionsRules(const ForeignOptionsRules&) = delete;
    ForeignOptionsRules& operator=(const ForeignOptionsRules&) = delete;

    // Fills the markets and runs the selection chain from the first one.
    void Create();

    // The selectors; each runs the steps below it.
    void OnExchangeChosen(int index);
    void OnSeriesChosen(int index);
    void OnYearChosen(int index);
    void OnMonthChosen(int index);
    // The Ex Price choice takes effect at the next Show.
    void OnStrikeChosen(int index);
    void OnViewChosen(int mode);

    void OnShow();
    void OnClear();

    void OnPriceUpdate(const PriceUpdateView& update);
    void SetShown(bool shown) { priceSet_.SetEnabled(shown); }

    void OnGridCellSelected(int row, int col, const std::wstring& text);
    void OnHeaderCellSelected(int col);

    // Selector contents and choices (-1: none).
    const std::vector<std::wstring>& Exchanges() const { return exchanges_; }
    const std::vector<std::wstring>& SeriesNames() const { return seriesNames_; }
    const std::vector<std::wstring>& YearTexts() const { return yearTexts_; }
    const std::vector<std::wstring>& MonthTexts() const { return monthTexts_; }
    const std::vector<std::wstring>& StrikeTexts() const { return strikeTexts_; }
    int SelectedExchange() const { return exchange_; }
    int SelectedSeries() const { return series_; }
    int SelectedYear() const { return year_; }
    int SelectedMonth() const { return month_; }
    int SelectedStrike() const { return strike_; }
    int ViewMode() const { return viewMode_; }

    const std::vector<OptionStrike>& PendingChain() const { return pending_; }
    const std::vector<OptionStrike>& ChainRows() const { return chainRows_; }
    const std::optional<ForeignContract>& Underlying() const { return underlying_; }
    const std::vector<GridRow>& Grid() const { return grid_; }
    const HeaderRow& Header() const { return header_; }
    // Text ids of the captions of columns 0, 1, 11 and 12 in the current view.
    std::array<int, 4> OuterCaptionIds() const;
    int StrikeDivisor() const { return strikeDivisor_; }
    bool UsesSmallFont() const { return useSmallFont_; }
    OptionPriceRule& PriceRule() { return priceRule_; }
    const std::wstring& UnderlyingKey() const { return futuresKey_; }
    const std::wstring& OptionKey() const { return optionKey_; }
    const std::vector<std::wstring>& UnderlyingCodes() const { return futuresCodes_; }
    const std::vector<std::wstring>& OptionCodes() const { return optionCodes_; }

    // The selectors' contents changed (every combo is refilled from the getters).
    std::function<void()> onSelectorsChanged;
    // The grid's rows were replaced (row count and every cell).
    std::function<void()> onGridReset;
    // One grid row's cells changed.
    std::function<void(int row)> onGridRowChanged;
    // The header row changed.
    std::function<void()> onHeaderChanged;
    // The captions of the outer columns changed.
    std::function<void()> onCaptionsChanged;

private:
    void Notify(const std::function<void()>& f) {
        if (f) f();
    }
    void ClearSelectorsFrom(int level);
    void SetRuleExpiry(const ForeignContract& contract);
    void OnPriceChanged(unsigned id, const std::wstring& code,
                        const PriceSubscriptionSet::Price& price);
    void UpdatePriceCells(unsigned id, const std::wstring& code, const PriceDetailView& quote,
                          bool full);
    void ClearHeader();
    const ForeignContract* HalfOf(int row, bool call) const;

    ForeignMarketSource& source_;
    EventBridge& bridge_;
    std::wstring futuresKey_, optionKey_;
    PriceSubscriptionSet priceSet_;
    OptionPriceRule priceRule_;

    std::vector<std::wstring> exchanges_;
    std::vector<std::wstring> seriesNames_;
    std::map<std::wstring, std::wstring> seriesMap_;  // display name -> commodity code
    std::vector<std::wstring> yearTexts_;
    std::map<std::wstring, int> yearMap_;
    std::vector<std::wstring> monthTexts_;
    std::vector<std::wstring> strikeTexts_;
    std::map<std::wstring, double> strikeMap_;
    int exchange_ = -1, series_ = -1, year_ = -1, month_ = -1, strike_ = -1;
    int viewMode_ = 0;

    std::vector<ForeignTradingDate> tradingDates_;
    std::vector<OptionStrike> pending_;
    std::vector<OptionStrike> chainRows_;
    std::optional<ForeignContract> underlying_;
    std::unordered_map<unsigned, PriceSubscriptionSet::Price> lastQuotes_;
    std::vector<std::wstring> futuresCodes_, optionCodes_;
    std::vector<GridRow> grid_;
    HeaderRow header_;
    int strikeDivisor_ = 1;  // the chain shown
    int seriesDivisor_ = 1;  // the strike list
    bool useSmallFont_ = false;
};

}  // namespace dorvane::vexa::frontend
