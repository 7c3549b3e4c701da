/*
 * Turns a typed markup and the stored best prices into the texts of the fast-trade buttons. Prices
 * and captions are worked out afresh on each call from the side's base, with side 1 read as buy
 * and other values as sell.
 */
#include "gui/orders/trade/FastTradeRules.h"

#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "gui/common/ValueFormat.h"
#include "gui/orders/trade/TradeRules.h"

namespace dorvane::vexa::frontend {

double FastTradeRules::Markup(const std::wstring& markupText) {
    return ParseOptionalDouble(markupText).value_or(0.0);
}

std::optional<std::wstring> FastTradeRules::CorrectedMarkup(const std::wstring& markupText) {
    // An empty result tells the caller that the typed text can stay.
    if (ParseOptionalDouble(markupText)) return std::nullopt;
    return std::wstring(L"0");
}

std::optional<std::wstring> FastTradeRules::OrderPrice(int side,
                                                       const std::wstring& markupText) const {
    const std::optional<double> base = side == 1 ? buyBase_ : sellBase_;
    if (!base) return std::nullopt;
    const double markup = Markup(markupText);
    // With a base of 100 and a markup of 2, a buy gives 102 and a sell 98; a negative markup turns
    // the direction round.
    return FormatOptionalDouble(side == 1 ? *base + markup : *base - markup, true);
}

std::optional<std::pair<std::wstring, std::wstring>> FastTradeRules::Captions(
    int side, const std::wstring& markupText) const {
    const std::optional<double> base = side == 1 ? buyBase_ : sellBase_;
    if (!base) return std::nullopt;
    const int label = side == 1 ? trade_text::kButtonBid : trade_text::kButtonAsk;
    std::wstring upper = LoadLocalizedString(label) + L" " + FormatOptionalDouble(base, true);
    // OrderPrice is empty only without the base checked above, so it can be dereferenced here.
    std::wstring lower = L"(" + LoadLocalizedString(trade_text::kUntil) + L" " +
                         *OrderPrice(side, markupText) + L")";
    return std::make_pair(std::move(upper), std::move(lower));
}

}  // namespace dorvane::vexa::frontend
