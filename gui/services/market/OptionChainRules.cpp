/*
 * Prepares an option chain and writes it into cell tables. GroupByMonth sorts contracts under
 * month labels, CollectStrikes pairs the calls and puts of a contract list by strike, and
 * PreselectStrike and LocalChainWindow work out which strikes to show. The two writers share the
 * OptionPriceRule: WriteUnderlyingRow gives it the futures' mid price, and WriteOptionSide then
 * asks it for volatility and Greeks. The underlying therefore has to be set before the option
 * sides are written, and written again after it moves.
 */
#include "gui/services/market/OptionChainRules.h"

#include <cmath>
#include <set>

#include "gui/common/ProductCodes.h"
#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr double kFarAway = 268435455.0;
constexpr double kTwoSided = 0.001;

std::wstring Plain(const std::optional<double>& value) {
    return FormatOptionalDouble(value, false);
}

}  // namespace

std::wstring MonthLabel(const ContractRecord& contract) {
    std::wstring suffix;
    if (contract.weekly.value_or(false) && contract.code.size() >= 3)
        suffix = contract.code.substr(contract.code.size() - 3);
    wchar_t text[32];
    // Zero padding makes the text order of the map the date order: 2024/09 comes before 2024/10.
    std::swprintf(text, std::size(text), L"%04d/%02d %ls", contract.year, contract.month,
                  suffix.c_str());
    return text;
}

std::map<std::wstring, std::vector<ContractRecord>> GroupByMonth(
    const std::vector<ContractRecord>& contracts, int year, int month) {
    std::map<std::wstring, std::vector<ContractRecord>> months;
    for (const ContractRecord& contract : contracts) {
        // The month counts only within the starting year: from 2024/11 on, 2025/01 stays and
        // 2024/10 goes.
        if (contract.year < year || (contract.year == year && contract.month < month)) continue;
        months[MonthLabel(contract)].push_back(contract);
    }
    return months;
}

StrikeList CollectStrikes(const std::vector<ContractRecord>& contracts,
                          std::optional<ContractRecord>& underlying) {
    // Keyed by the number, so a call and a put meet in one entry, and the list comes out in
    // ascending strike order.
    std::map<double, std::shared_ptr<OptionsPriceContracts>> strikes;
    for (const ContractRecord& contract : contracts) {
        if (contract.type == L'F') {
            // The last futures that is not a spread wins. If there is none, the caller's value
            // stays as it was.
            if (!contract.spread) underlying = contract;
            continue;
        }
        if (!contract.strikeText) continue;
        const double value = contract.strike.value_or(0);
        auto& entry = strikes[value];
        if (!entry) {
            entry = std::make_shared<OptionsPriceContracts>();
            // The first contract seen at a strike supplies its text; a later call or put only
            // fills its own side.
            entry->strikeText = *contract.strikeText;
            entry->strike = value;
        }
        if (contract.type == L'C')
            entry->call = contract;
        else if (contract.type == L'P')
            entry->put = contract;
    }
    StrikeList list;
    for (auto& [value, entry] : strikes) list.push_back(entry);
    return list;
}

std::optional<ContractRecord> MonthFutures(
    const std::map<std::wstring, std::vector<ContractRecord>>& months, int year, int month) {
    std::optional<ContractRecord> futures;
    for (const auto& [label, contracts] : months)
        for (const ContractRecord& contract : contracts)
            if (contract.year == year && contract.month == month && contract.type == L'F' &&
                !contract.spread)
                futures = contract;
    return futures;
}

int PreselectStrike(const StrikeList& strikes, std::optional<double> referencePrice) {
    if (strikes.empty()) return -1;
    int nearest = 0;
    double best = kFarAway;
    if (referencePrice) {
        for (std::size_t i = 0; i < strikes.size(); ++i) {
            const double distance = std::fabs(*referencePrice - strikes[i]->strike);
            // The strict comparison keeps the lower strike on a tie, given ascending strikes.
            if (distance < best) {
                best = distance;
                nearest = static_cast<int>(i);
            }
        }
    }
    // Index 0 is also the value when there is no reference price, so it leads to the middle. With
    // strikes 100, 110, 120 and 130, a reference of 118 gives index 2 as the nearest, and one of
    // 90 gives 4 / 2 = 2.
    return nearest >= 1 ? nearest : static_cast<int>(strikes.size() / 2);
}

// Returns a half-open row range around k and moves unused room from one end to the other. If the
// half window were 5 with n = 30, k = 2 would give 0 to 8, widened to 11.
std::pair<int, int> LocalChainWindow(int k, int n) {
    int lo = std::max(k - kChainHalfWindow, 0);
    const int below = k - lo;
    int hi = std::min(k + kChainHalfWindow + 1, n);
    const int above = hi - k;
    if (below < kChainHalfWindow) hi = std::min(hi + kChainHalfWindow - below, n);
    // The count above includes row k itself, hence the extra 1. In the same example k = 28 starts
    // as 23 to 30 with 2 above, and the start moves to 23 + 2 - 5 - 1 = 19.
    if (above < kChainHalfWindow) lo = std::max(lo + above - kChainHalfWindow - 1, 0);
    return {lo, hi};
}

TradingDateRecord ExpiryOf(const ContractRecord& futures,
                           const std::vector<TradingDateRecord>& tradingDates) {
    // A weekly contract carries its day in the last two characters of its code, so 05 gives day 5.
    // Anything but digits there gives 2000/1/1, the same answer as a month without a trading date.
    if (futures.weekly.value_or(false) && futures.code.size() >= 2) {
        const std::wstring digits = futures.code.substr(futures.code.size() - 2);
        int day = 0;
        for (wchar_t c : digits) {
            if (c < L'0' || c > L'9') return {2000, 1, 1};
            day = day * 10 + (c - L'0');
        }
        return {futures.year, futures.month, day};
    }
    for (const TradingDateRecord& date : tradingDates)
        if (date.year == futures.year && date.month == futures.month)
            return {futures.year, futures.month, date.day};
    return {2000, 1, 1};
}

// Captions for columns 0 and 12. They must agree with what WriteOptionSide writes there in each
// mode.
int OuterColumnATextId(int viewMode) {
    switch (viewMode) {
        case view_mode::kRisk:
            return 5341;  // "Delta"
        case view_mode::kRisk2:
            return 5343;  // "Vega"
        case view_mode::kOpenInterest:
            return 5340;  // "Open Int"
        default:
            return 5332;  // "T'over"
    }
}

// Captions for columns 1 and 11, bound to WriteOptionSide in the same way.
int OuterColumnBTextId(int viewMode) {
    switch (viewMode) {
        case view_mode::kRisk:
            return 5342;  // "Im.Vol"
        case view_mode::kRisk2:
            return 5344;  // "Gamma"
        default:
            return 5345;  // "Last"
    }
}

void WriteOptionSide(CellTable& chain, int row, bool call, const std::wstring& code,
                     const PriceDetailView& quote, bool full, int viewMode, double strike,
                     OptionPriceRule& model) {
    const bool indexFamily = !code.empty() && IsIndexFutureCode(code);
    const auto bidPrice = quote.getBidPrice(0);
    const auto askPrice = quote.getAskPrice(0);
    const double bid = bidPrice.value_or(0);
    const double ask = askPrice.value_or(0);
    // A missing side enters the mid as 0, so an ask of 10 alone gives 5. That volatility is never
    // shown, because the two-sided check below returns first.
    const double volatility = model.ImpliedVolatility(strike, call, (bid + ask) / 2);
    double gamma = 0, delta = 0, vega = 0;
    if (bidPrice && askPrice) model.Greeks(call, volatility, gamma, delta, vega);

    const auto price = [&](const std::optional<double>& value, int mode) {
        return indexFamily ? Plain(value) : FormatOptionalPrice(value, mode, false);
    };
    // The outer columns mirror each other, but both quote blocks run bid quantity, bid, ask, ask
    // quantity. Column 6 between them is not written here.
    const int colBQ = call ? 2 : 7, colBid = call ? 3 : 8, colAsk = call ? 4 : 9,
              colAQ = call ? 5 : 10, colA = call ? 0 : 12, colB = call ? 1 : 11;
    const bool twoSided = bid > kTwoSided && ask > kTwoSided;
    // Without full, the quote cells keep their texts and only the model values can change.
    if (full) {
        chain.SetCell(row, colBQ, FormatOptionalInt(quote.getBidQuantity(0), false));
        chain.SetCell(row, colBid, price(bidPrice, 0));
        chain.SetCell(row, colAsk, price(askPrice, 0));
        chain.SetCell(row, colAQ, FormatOptionalInt(quote.getAskQuantity(0), false));
        const auto turnover = quote.getTurnover();
        const bool traded = turnover && *turnover > 0;
        if (viewMode == view_mode::kPrice) {
            // Cells without a trade are not written, so an older text stays until the caller
            // clears it.
            if (traded) chain.SetCell(row, colA, FormatOptionalInt(turnover, false));
            if (quote.getLastPrice()) chain.SetCell(row, colB, price(quote.getLastPrice(), 2));
        } else if (viewMode == view_mode::kOpenInterest) {
            const auto interest = quote.getF002();
            if (interest && *interest > 0)
                chain.SetCell(row, colA, FormatOptionalInt(interest, false));
            if (traded)
                chain.SetCell(row, colB, FormatOptionalPrice(quote.getLastPrice(), 2, false));
        }
    }
    if (!twoSided) return;
    if (viewMode == view_mode::kRisk) {
        chain.SetCell(row, colA, FormatPrice(delta, 2));
        // Scaled for display: a volatility of 0.25 shows as 25, and below, a vega of 12 as 0.12
        // and a gamma of 0.0003 as 3.
        chain.SetCell(row, colB, FormatPrice(volatility * 100, 2));
    } else if (viewMode == view_mode::kRisk2) {
        chain.SetCell(row, colA, FormatPrice(vega / 100, 2));
        chain.SetCell(row, colB, FormatPrice(gamma * 10000, 2));
    }
}

void WriteUnderlyingRow(CellTable& futures, const std::wstring& code, const PriceDetailView& quote,
                        const PriceDetailView* index, OptionPriceRule& model) {
    // Row 0 must already exist, since a table ignores writes outside its rows.
    futures.SetCell(0, 0, code);
    double bid = 0, ask = 0;
    if (quote.getBidIsAo().value_or(false)) {
        futures.SetCell(0, 4, L"AO");
    } else {
        futures.SetCell(0, 4, Plain(quote.getBestBid()));
        bid = quote.getBestBid().value_or(0);
    }
    if (quote.getAskIsAo().value_or(false)) {
        futures.SetCell(0, 5, L"AO");
    } else {
        futures.SetCell(0, 5, Plain(quote.getBestAsk()));
        ask = quote.getBestAsk().value_or(0);
    }
    // Needs both prices; with AO or an unset price on either side the model keeps its previous
    // underlying. Prices of 20000 and 20002 set 20001.
    if (bid != 0 && ask != 0) model.SetUnderlying((bid + ask) / 2);
    if (index == nullptr) {
        // Without the index there is no premium or discount to show.
        futures.SetCell(0, 10, {});
    } else if (quote.getLastPrice() && index->getLastPrice()) {
        // Futures at 20050 against an index at 20000.5 show 49.5. If either last price is missing,
        // the cell keeps its text.
        futures.SetCell(0, 10, FormatFixed(*quote.getLastPrice() - *index->getLastPrice(), 1));
    }
    futures.SetCell(0, 1, Plain(quote.getOpenPrice()));
    futures.SetCell(0, 2, Plain(quote.getHighPrice()));
    futures.SetCell(0, 3, Plain(quote.getLowPrice()));
    futures.SetCell(0, 6, Plain(quote.getLastPrice()));
    futures.SetCell(0, 8, Plain(quote.getPreviousClose()));
    futures.SetCell(0, 9, Plain(quote.getChange()));
    futures.SetCell(0, 7, FormatOptionalInt(quote.getTurnover(), false));
}

}  // namespace dorvane::vexa::frontend
