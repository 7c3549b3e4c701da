/*
 * Holds the state behind the option chain: the five dependent selectors, the chain shown and the
 * quotes that fill it. Choosing a market, series, year or month reloads what lies below and picks
 * the first entry there, down to the month, which loads the contracts into a pending list. OnShow
 * copies a window of that list into the chain, gives each contract a number and subscribes to it.
 * Quotes come back under these numbers and are written into the header row or a grid cell. In the
 * risk view they also run through the price rule to give volatility and delta.
 */
#include "gui/foreign/ForeignOptionsRules.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <set>

#include "gui/common/NumberText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/ValueFormat.h"
#include "gui/foreign/ForeignTexts.h"

namespace dorvane::vexa::frontend {

namespace {

// Bid and ask below this are not priced.
constexpr double kPricedThreshold = 0.001;
// Price choices of the order panel: a bid cell, an ask cell, the contract's bid, its ask.
constexpr int kChoiceBidCell = 0;
constexpr int kChoiceAskCell = 1;
constexpr int kChoiceContractAsk = 16;
constexpr int kChoiceContractBid = 17;

// Shared by all callers in the process and atomic, so two of them cannot draw the same number.
std::atomic<int> g_windowNumber{0};

// Names that differ only in letter case count as equal here, so the order between them is left to
// the sort.
bool LessIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
            return std::towlower(static_cast<wint_t>(x)) < std::towlower(static_cast<wint_t>(y));
        });
}

}  // namespace

// Joins group and number with a colon: group "G" and window 3 give "G:3". Windows with different
// numbers thus subscribe under different keys.
std::wstring WindowQuoteKey(const wchar_t* group, int windowNumber) {
    return std::wstring(group) + L":" + std::to_wstring(windowNumber);
}

// Increments before returning, so the first number is 1.
int NextQuoteWindowNumber() {
    return ++g_windowNumber;
}

// Returns the rows to show as a half-open range around the chosen strike, moved inwards at either
// end of the list. With 40 strikes, choosing 20 gives 11 to 29, 18 rows. Choosing 3 leaves only 3
// rows above, so the end grows from 12 to 18. Choosing 38 leaves 2 from the chosen one on, so the
// start drops from 29 to 22. A list shorter than the window is returned whole.
std::pair<int, int> ForeignChainWindow(int count, int chosen) {
    int first = std::max(chosen - kChainHalfWindow, 0);
    int last = std::min(chosen + kChainHalfWindow, count);
    const int above = chosen - first;
    const int below = last - chosen;
    if (above < kChainHalfWindow) last = std::min(last + kChainHalfWindow - above, count);
    // 8, not 9: exactly 8 strikes from the chosen one upwards keeps the window at 17.
    if (below < kChainHalfWindow - 1) first = std::max(first + below - kChainHalfWindow, 0);
    return {first, last};
}

// The underlying and the options get separate keys, because each group is subscribed and dropped
// by itself. A missing interest rate counts as 0.
ForeignOptionsRules::ForeignOptionsRules(ForeignMarketSource& source, EventBridge& bridge,
                                         int windowNumber)
    : source_(source),
      bridge_(bridge),
      futuresKey_(WindowQuoteKey(kUnderlyingQuoteGroup, windowNumber)),
      optionKey_(WindowQuoteKey(kOptionQuoteGroup, windowNumber)),
      priceSet_(
          [this](unsigned id, const std::wstring& code, const PriceSubscriptionSet::Price& price) {
              OnPriceChanged(id, code, price);
          }),
      priceRule_(OptionPriceRule::MaxVolatility(), source.getInterestRate().value_or(0)) {}

// An empty list means nothing is subscribed under that key, as after OnClear. The source must
// still be alive here.
ForeignOptionsRules::~ForeignOptionsRules() {
    if (!optionCodes_.empty()) source_.unsubscribeContracts(optionCodes_, optionKey_);
    if (!futuresCodes_.empty()) source_.unsubscribeContracts(futuresCodes_, futuresKey_);
}

// The source answers 0 for success; otherwise the market list stays empty. With at least one
// market the first is chosen, and that call reports the selectors itself.
void ForeignOptionsRules::Create() {
    exchanges_.clear();
    std::vector<std::wstring> codes;
    if (source_.getExchanges(false, true, codes) == 0) exchanges_ = std::move(codes);
    exchange_ = -1;
    ClearSelectorsFrom(1);
    if (!exchanges_.empty())
        OnExchangeChosen(0);
    else
        Notify(onSelectorsChanged);
}

// Level 1 empties the series and below, 2 the years and below, 3 the months and below,
// 4 the strikes.
void ForeignOptionsRules::ClearSelectorsFrom(int level) {
    if (level <= 1) {
        seriesNames_.clear();
        seriesMap_.clear();
        series_ = -1;
    }
    if (level <= 2) {
        yearTexts_.clear();
        yearMap_.clear();
        year_ = -1;
    }
    if (level <= 3) {
        monthTexts_.clear();
        month_ = -1;
    }
    // A strike_ of -1 is enough for OnShow to list nothing, whatever pending_ still holds.
    if (level <= 4) {
        strikeTexts_.clear();
        strike_ = -1;
    }
}

// Loads the market's series and goes on to the first one. An index outside the list changes
// nothing.
void ForeignOptionsRules::OnExchangeChosen(int index) {
    if (index < 0 || index >= static_cast<int>(exchanges_.size())) return;
    exchange_ = index;
    seriesNames_.clear();
    seriesMap_.clear();
    series_ = -1;
    lastQuotes_.clear();
    std::vector<std::wstring> codes, names;
    if (source_.getOptionSeries(exchanges_[static_cast<std::size_t>(index)], codes, names) == 0 &&
        !codes.empty()) {
        // The map leads from the name shown back to the code. Two codes with the same name leave
        // one entry, that of the first code; a code without a name is filed under an empty one.
        for (std::size_t i = 0; i < codes.size(); ++i)
            seriesMap_.emplace(i < names.size() ? names[i] : std::wstring(), codes[i]);
        for (const auto& [name, code] : seriesMap_) seriesNames_.push_back(name);
        // The series box lists alphabetically with letter case ignored.
        std::stable_sort(seriesNames_.begin(), seriesNames_.end(), LessIgnoringCase);
    }
    // OnSeriesChosen and the calls it leads to report the selectors at their end, so returning
    // here avoids a second report.
    if (!seriesMap_.empty()) {
        OnSeriesChosen(0);
        return;
    }
    Notify(onSelectorsChanged);
}

void ForeignOptionsRules::OnSeriesChosen(int index) {
    if (exchange_ < 0 || index < 0 || index >= static_cast<int>(seriesNames_.size())) return;
    series_ = index;
    yearTexts_.clear();
    yearMap_.clear();
    year_ = -1;
    lastQuotes_.clear();
    const std::wstring& exchange = exchanges_[static_cast<std::size_t>(exchange_)];
    // The name was taken from the map's own keys, so this lookup adds no entry.
    const std::wstring& commodity = seriesMap_[seriesNames_[static_cast<std::size_t>(index)]];
    std::vector<std::uint32_t> years;
    if (source_.getOptionYears(exchange, commodity, years) == 0 && !years.empty()) {
        // Fetched once per series and kept, because OnShow needs the expiry day of whichever month
        // is chosen later.
        tradingDates_.clear();
        source_.getTradingDates(exchange, commodity, tradingDates_);
        for (std::uint32_t y : years) {
            wchar_t text[16] = {};
            // Two digits with a leading zero: 2031 becomes "31" and 2007 becomes "07". The map
            // keeps the full year, which the source is asked with.
            std::swprintf(text, std::size(text), L"%02u", y % 100);
            yearMap_.emplace(text, static_cast<int>(y));
        }
        for (const auto& [text, year] : yearMap_) yearTexts_.push_back(text);
    }
    if (!yearMap_.empty()) {
        OnYearChosen(0);
        return;
    }
    Notify(onSelectorsChanged);
}

// Loads the months of the chosen year. If there are none or the call fails, the month box is left
// empty and the selectors are reported at once.
void ForeignOptionsRules::OnYearChosen(int index) {
    if (exchange_ < 0 || series_ < 0 || index < 0 || index >= static_cast<int>(yearTexts_.size()))
        return;
    year_ = index;
    monthTexts_.clear();
    month_ = -1;
    lastQuotes_.clear();
    const std::wstring& exchange = exchanges_[static_cast<std::size_t>(exchange_)];
    const std::wstring& commodity = seriesMap_[seriesNames_[static_cast<std::size_t>(series_)]];
    const int year = yearMap_[yearTexts_[static_cast<std::size_t>(index)]];
    std::vector<std::uint32_t> months;
    if (source_.getOptionMonths(exchange, commodity, year, months) != 0 || months.empty()) {
        Notify(onSelectorsChanged);
        return;
    }
    // The set drops duplicates and sorts by number, so 12, 3, 3 is listed as 3, 12; sorted as
    // texts, "12" would come first.
    const std::set<std::uint32_t> ordered(months.begin(), months.end());
    for (std::uint32_t m : ordered) monthTexts_.push_back(std::to_wstring(m));
    OnMonthChosen(0);
}

// Ends the chain of choices: finds the underlying future, gathers the options by strike into
// pending_, fills the strike box and preselects an entry. The grid is not touched until OnShow.
void ForeignOptionsRules::OnMonthChosen(int index) {
    if (exchange_ < 0 || series_ < 0 || year_ < 0 || index < 0 ||
        index >= static_cast<int>(monthTexts_.size()))
        return;
    month_ = index;
    strikeTexts_.clear();
    strikeMap_.clear();
    strike_ = -1;
    underlying_.reset();
    pending_.clear();
    lastQuotes_.clear();
    const std::wstring& exchange = exchanges_[static_cast<std::size_t>(exchange_)];
    const std::wstring& commodity = seriesMap_[seriesNames_[static_cast<std::size_t>(series_)]];
    const int year = yearMap_[yearTexts_[static_cast<std::size_t>(year_)]];
    const int month = ParseOptionalInt(monthTexts_[static_cast<std::size_t>(index)]).value_or(0);

    std::vector<ForeignContract> futures;
    if (source_.queryContractsOfExchange(exchange, commodity, year, month, kMaskFutures, futures) ==
        0) {
        // Takes the first contract that is not a day contract. If there is none or the query
        // failed, underlying_ stays empty, and OnShow then subscribes no future.
        for (const ForeignContract& contract : futures) {
            if (contract.code && IsDayContractCode(*contract.code)) continue;
            underlying_ = contract;
            break;
        }
    }

    std::vector<ForeignContract> options;
    // The strike list was emptied above, so after a failure OnShow has nothing to list.
    if (source_.queryOptionContracts(exchange, commodity, year, month, options) != 0) {
        Notify(onSelectorsChanged);
        return;
    }
    std::optional<double> reference;
    std::map<double, std::wstring> texts;
    std::map<double, OptionStrike> records;
    // Merges the contracts into one record per strike, sorted upwards by the map. A call and a put
    // at 100 and a call at 105 give two records, the second without a put. If a strike has two
    // calls or two puts, the later one stays.
    for (const ForeignContract& contract : options) {
        // Read before the check for a strike text, so a contract skipped there can still supply
        // the reference.
        if (!reference && contract.optionReference)
            reference = static_cast<double>(*contract.optionReference);
        if (!contract.strikeText) continue;
        const double strike = contract.strike.value_or(0);
        texts.emplace(strike, *contract.strikeText);
        auto [it, added] = records.try_emplace(strike);
        // Text and strike are set by the first contract of a strike; later ones add only their
        // call or put.
        if (added) {
            it->second.strikeText = *contract.strikeText;
            it->second.strike = strike;
        }
        if (contract.type == L'C')
            it->second.call = contract;
        else if (contract.type == L'P')
            it->second.put = contract;
    }
    // The series' strike scale, from its first call with a commodity: the strikes are listed as
    // the chain will price them. The chain shown takes it at Show; until then it keeps its own.
    seriesDivisor_ = 1;
    // Must run before the records are moved into pending_ below, since it reads their calls.
    for (const auto& [strike, record] : records) {
        if (!record.call || !record.call->hasCommodity) continue;
        seriesDivisor_ = StrikeDivisorOf(*record.call);
        break;
    }
    StrikeList strikes;
    // The box shows the divided strike while the map keeps the raw one: 4500 with a divisor of 100
    // is listed as 45. OnShow uses the map to get from the text back to the raw strike.
    for (const auto& [strike, text] : texts) {
        strikes.push_back(std::make_shared<OptionsPriceContracts>(
            OptionsPriceContracts{text, strike, std::nullopt, std::nullopt}));
        const std::wstring shown = FormatOptionalDouble(strike / seriesDivisor_, false);
        strikeTexts_.push_back(shown);
        strikeMap_.emplace(shown, strike);
    }
    // Filled in ascending order of strike, which ForeignChainWindow relies on to return
    // neighbouring strikes.
    for (auto& [strike, record] : records) pending_.push_back(std::move(record));
    if (!strikes.empty()) strike_ = PreselectStrike(strikes, reference);
    Notify(onSelectorsChanged);
}

// Only remembers the choice; the chain follows at the next OnShow.
void ForeignOptionsRules::OnStrikeChosen(int index) {
    if (index >= 0 && index < static_cast<int>(strikeTexts_.size())) strike_ = index;
}

// The ids stand in the order of columns 0, 1, 11, 12, so the put side is the mirror image of the
// call side.
std::array<int, 4> ForeignOptionsRules::OuterCaptionIds() const {
    if (viewMode_ == 1)
        return {foreign_text::kDelta, foreign_text::kImpliedVolatility,
                foreign_text::kImpliedVolatility, foreign_text::kDelta};
    return {foreign_text::kChainTurnover, foreign_text::kChainLast, foreign_text::kChainLast,
            foreign_text::kChainTurnover};
}

void ForeignOptionsRules::ClearHeader() {
    header_ = HeaderRow{};
    Notify(onHeaderChanged);
}

// Builds the chain around the chosen strike. The grid, the subscribed ids and the kept quotes go
// first, because the new chain hands out the same ids for other contracts. When no strike can be
// found the grid is reported empty.
void ForeignOptionsRules::OnShow() {
    grid_.clear();
    priceSet_.Clear();
    lastQuotes_.clear();
    const auto stop = [this] { Notify(onGridReset); };
    if (strike_ < 0 || pending_.empty()) return stop();
    const auto key = strikeMap_.find(strikeTexts_[static_cast<std::size_t>(strike_)]);
    if (key == strikeMap_.end()) return stop();
    int idx = -1;
    // Comparing doubles for equality works here, because both values are copies of the same raw
    // strike and no arithmetic was done on either.
    for (std::size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i].strike == key->second) {
            idx = static_cast<int>(i);
            break;
        }
    if (idx < 0) return stop();
    const auto [first, last] = ForeignChainWindow(static_cast<int>(pending_.size()), idx);
    // A copy, so that later choices can refill pending_ without disturbing the chain on show.
    chainRows_.assign(pending_.begin() + first, pending_.begin() + last);

    const ForeignContract* firstCall =
        chainRows_.front().call ? &*chainRows_.front().call : nullptr;
    // One decision for the whole chain, taken from the call of its first row; without that call
    // the normal font is used.
    useSmallFont_ = firstCall != nullptr && IsListedProductCode(firstCall->commodityCode);
    // Shown as priced: divided by the series' strike divisor (taken with the strike list).
    strikeDivisor_ = seriesDivisor_;
    // Only the strike is filled in; the other cells stay empty until quotes arrive.
    for (const OptionStrike& row : chainRows_) {
        GridRow cells{};
        cells[kChainStrikeColumn] = FormatOptionalDouble(row.strike / strikeDivisor_, false);
        grid_.push_back(std::move(cells));
    }

    // Uses the old codes, so it has to come before the list is cleared and refilled.
    if (!futuresCodes_.empty()) {
        source_.unsubscribeContracts(futuresCodes_, futuresKey_);
        ClearHeader();
    }
    futuresCodes_.clear();
    // Stands in until SetRuleExpiry finds the contract's month, and remains if there is no
    // underlying code or no matching trading date.
    priceRule_.SetExpiry(2000, 1, 1);
    if (underlying_ && underlying_->code) {
        SetRuleExpiry(*underlying_);
        futuresCodes_.push_back(*underlying_->code);
        // Id 0 marks the underlying; UpdatePriceCells sends its quotes to the header row.
        priceSet_.Add(*underlying_->code, 0);
        source_.subscribeContracts(futuresCodes_, futuresKey_);
    }

    optionCodes_.clear();
    // Row r gets id 2r + 1 for its call and 2r + 2 for its put. The id advances even when a side
    // is missing, since the row is later worked out from the id alone: row 3 has 7 and 8, and (8 -
    // 1) / 2 leads back to 3.
    unsigned id = 1;
    for (const OptionStrike& row : chainRows_) {
        for (const auto* half : {&row.call, &row.put}) {
            if (*half && (*half)->code) {
                optionCodes_.push_back(*(*half)->code);
                priceSet_.Add(*(*half)->code, id);
            }
            ++id;
        }
    }
    if (!optionCodes_.empty()) source_.subscribeContracts(optionCodes_, optionKey_);
    Notify(onGridReset);
}

// Emptying each code list after its unsubscribe keeps the destructor from doing it again. The
// selectors stay as they are, so OnShow can bring the chain back.
void ForeignOptionsRules::OnClear() {
    if (!optionCodes_.empty()) {
        source_.unsubscribeContracts(optionCodes_, optionKey_);
        optionCodes_.clear();
    }
    if (!futuresCodes_.empty()) {
        source_.unsubscribeContracts(futuresCodes_, futuresKey_);
        futuresCodes_.clear();
        ClearHeader();
    }
    priceSet_.Clear();
    grid_.clear();
    lastQuotes_.clear();
    Notify(onGridReset);
}

// Takes the day from the series' trading dates. Without an entry for the contract's year and month
// the rule keeps the expiry it had.
void ForeignOptionsRules::SetRuleExpiry(const ForeignContract& contract) {
    for (const ForeignTradingDate& date : tradingDates_) {
        if (date.year == contract.year && date.month == contract.month) {
            priceRule_.SetExpiry(date.year, date.month, date.day);
            return;
        }
    }
}

void ForeignOptionsRules::OnViewChosen(int mode) {
    if (mode != 0 && mode != 1) return;
    viewMode_ = mode;
    Notify(onCaptionsChanged);
    for (std::size_t r = 0; r < grid_.size(); ++r) {
        // The outer cells must be blanked first, because a quote without turnover or without a
        // priced bid and ask writes nothing there, and the other view's figures would remain.
        for (int col : {0, 1, 11, 12}) grid_[r][static_cast<std::size_t>(col)].clear();
        for (unsigned id : {static_cast<unsigned>(2 * r + 1), static_cast<unsigned>(2 * r + 2)}) {
            auto it = lastQuotes_.find(id);
            // Refills the cells from the last quote, so the new view need not wait for the next
            // one. The code is left empty since only id 0 uses it.
            if (it != lastQuotes_.end() && it->second)
                UpdatePriceCells(id, std::wstring(), *it->second, true);
        }
        // Also reaches rows without any quote, whose outer cells were only blanked.
        if (onGridRowChanged) onGridRowChanged(static_cast<int>(r));
    }
}

// The set calls OnPriceChanged, through the function given to it in the constructor, with the id
// each code was added under.
void ForeignOptionsRules::OnPriceUpdate(const PriceUpdateView& update) {
    priceSet_.DispatchChanged(update);
}

void ForeignOptionsRules::OnPriceChanged(unsigned id, const std::wstring& code,
                                         const PriceSubscriptionSet::Price& price) {
    if (!price) return;
    // Kept so that a change of view or of the underlying can work the cells out again.
    lastQuotes_[id] = price;
    UpdatePriceCells(id, code, *price, true);
}

// Null when the row is outside the chain or has no contract on that side. The pointer leads into
// chainRows_ and is valid until the next OnShow replaces them.
const ForeignContract* ForeignOptionsRules::HalfOf(int row, bool call) const {
    if (row < 0 || row >= static_cast<int>(chainRows_.size())) return nullptr;
    const auto& half = call ? chainRows_[static_cast<std::size_t>(row)].call
                            : chainRows_[static_cast<std::size_t>(row)].put;
    return half ? &*half : nullptr;
}

// Id 0 fills the header row and moves the underlying's price; other ids fill one half of a grid
// row. With `full` false only volatility and delta are worked out again and nothing is reported,
// so the caller can report the row once for both halves.
void ForeignOptionsRules::UpdatePriceCells(unsigned id, const std::wstring& code,
                                           const PriceDetailView& quote, bool full) {
    if (id == 0) {
        header_[0] = code;
        header_[1] = FormatOptionalDouble(quote.getOpenPrice(), false);
        header_[2] = FormatOptionalDouble(quote.getHighPrice(), false);
        header_[3] = FormatOptionalDouble(quote.getLowPrice(), false);
        header_[4] = FormatOptionalDouble(quote.getBestBid(), false);
        header_[5] = FormatOptionalDouble(quote.getBestAsk(), false);
        header_[6] = FormatOptionalDouble(quote.getLastPrice(), false);
        header_[7] = FormatOptionalInt(quote.getTurnover(), false);
        header_[8] = quote.getF040Text();
        Notify(onHeaderChanged);
        const double bid = quote.getBestBid().value_or(0);
        const double ask = quote.getBestAsk().value_or(0);
        // With neither side quoted, the rule keeps the underlying price it has.
        if (bid == 0 && ask == 0) return;
        // The middle of bid and ask: 99 and 101 give 100.
        priceRule_.SetUnderlying((bid + ask) / 2);
        // Only delta and volatility follow the underlying; the price view has nothing to redo.
        if (viewMode_ != 1) return;
        // Each option's volatility and delta depend on the underlying, so all kept quotes are run
        // again at its new price.
        for (std::size_t r = 0; r < grid_.size(); ++r) {
            bool changed = false;
            for (unsigned i :
                 {static_cast<unsigned>(2 * r + 1), static_cast<unsigned>(2 * r + 2)}) {
                auto it = lastQuotes_.find(i);
                if (it == lastQuotes_.end() || !it->second) continue;
                UpdatePriceCells(i, std::wstring(), *it->second, false);
                changed = true;
            }
            if (changed && onGridRowChanged) onGridRowChanged(static_cast<int>(r));
        }
        return;
    }

    // Undoes the numbering from OnShow: id 7 is row 3 and odd, so a call; id 8 is the same row's
    // put.
    const int row = static_cast<int>((id - 1) / 2);
    const bool call = (id % 2) == 1;
    const ForeignContract* contract = HalfOf(row, call);
    // Both sizes count: OnClear empties the grid but leaves chainRows_, so a contract can be found
    // for a row no longer shown.
    if (contract == nullptr || row >= static_cast<int>(grid_.size())) return;
    GridRow& cells = grid_[static_cast<std::size_t>(row)];
    const std::optional<double> bidPrice = quote.getBidPrice(0);
    const std::optional<double> askPrice = quote.getAskPrice(0);
    const double bid = bidPrice.value_or(0);
    const double ask = askPrice.value_or(0);
    const std::size_t outer = call ? 0 : 12;
    const std::size_t inner = call ? 1 : 11;
    if (full) {
        const std::size_t bq = call ? 2 : 7, bp = call ? 3 : 8, ap = call ? 4 : 9,
                          aq = call ? 5 : 10;
        std::wstring q = FormatOptionalInt(quote.getBidQuantity(0), false);
        std::wstring p = FormatOptionalDouble(bidPrice, false);
        // A side is blank only when quantity and price both read "0"; a quantity of 5 at price 0
        // is still shown.
        const bool bidBlank = q == L"0" && p == L"0";
        cells[bq] = bidBlank ? std::wstring() : q;
        cells[bp] = bidBlank ? std::wstring() : p;
        p = FormatOptionalDouble(askPrice, false);
        q = FormatOptionalInt(quote.getAskQuantity(0), false);
        const bool askBlank = q == L"0" && p == L"0";
        cells[ap] = askBlank ? std::wstring() : p;
        cells[aq] = askBlank ? std::wstring() : q;
        // A turnover or last price that is zero or missing leaves the cell with its earlier text.
        if (viewMode_ == 0) {
            const std::optional<std::int32_t> turnover = quote.getTurnover();
            if (turnover && *turnover > 0) cells[outer] = FormatOptionalInt(turnover, false);
            const std::optional<double> last = quote.getLastPrice();
            if (last && *last != 0) cells[inner] = FormatOptionalDouble(last, false);
        }
    }
    // Solved only where shown: the search prices the option up to fifty times.
    if (viewMode_ == 1 && bid > kPricedThreshold && ask > kPricedThreshold) {
        // Divided like the strike on show, so that the rule gets it on the same scale as the
        // chain.
        const double strike = contract->strike.value_or(0) / strikeDivisor_;
        // The volatility is solved for the middle of the option's own bid and ask and then goes
        // into Greeks. Greeks is given no strike, so it has to follow directly for the same
        // option.
        const double vol = priceRule_.ImpliedVolatility(strike, call, (bid + ask) / 2);
        double delta = 0, gamma = 0, vega = 0;
        priceRule_.Greeks(call, vol, gamma, delta, vega);
        cells[outer] = FormatPrice(delta, 2);
        // Shown in percent: a volatility of 0.25 is written as 25.
        cells[inner] = FormatPrice(vol * 100, 2);
    }
    if (full && onGridRowChanged) onGridRowChanged(row);
}

// The column decides the side: below the strike column the call, above it the put. Any cell of a
// half selects its contract, but only the price cells, 3 and 8 for bid, 4 and 9 for ask, also send
// their text as a price. The contract is named first, so the price follows the contract it belongs
// to.
void ForeignOptionsRules::OnGridCellSelected(int row, int col, const std::wstring& text) {
    if (col == kChainStrikeColumn || col < 0 || col >= kChainColumns) return;
    const ForeignContract* contract = HalfOf(row, col < kChainStrikeColumn);
    if (contract == nullptr || !contract->code) return;
    bridge_.notifyMainContractSelected(*contract->code);
    if (col == 3 || col == 8) bridge_.notifyMainContractPrice(text, kChoiceBidCell);
    if (col == 4 || col == 9) bridge_.notifyMainContractPrice(text, kChoiceAskCell);
}

// Does nothing until a chain has been shown. The second call passes the contract's code instead of
// a price, and the choice tells which side is meant: columns 0 to 4 the bid, 5 and above the ask.
void ForeignOptionsRules::OnHeaderCellSelected(int col) {
    if (!underlying_ || !underlying_->code || chainRows_.empty()) return;
    bridge_.notifyMainContractSelected(*underlying_->code);
    bridge_.notifyMainContractPrice(*underlying_->code,
                                    col <= 4 ? kChoiceContractBid : kChoiceContractAsk);
}

}  // namespace dorvane::vexa::frontend
