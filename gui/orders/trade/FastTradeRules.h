#pragma once
#include <optional>
#include <string>
#include <utility>

// The fast-trade window without a window: the buy button starts from the best ask, the sell
// button from the best bid, and the markup moves both away from the market (up for a buy,
// down for a sell).
namespace dorvane::vexa::frontend {

class FastTradeRules {
public:
    // A quote of the contract; unset prices stay unset.
    void OnPrice(std::optional<double> bestAsk, std::optional<double> bestBid) {
        buyBase_ = bestAsk;
        sellBase_ = bestBid;
    }
    // The contract changed.
    void Reset() {
        buyBase_.reset();
        sellBase_.reset();
    }
    std::optional<double> BuyBase() const { return buyBase_; }
    std::optional<double> SellBase() const { return sellBase_; }

    // The markup edit's number; 0 when it is not a number.
    static double Markup(const std::wstring& markupText);
    // What the markup edit keeps of a typed text: the text itself when it is a number, else "0".
    static std::optional<std::wstring> CorrectedMarkup(const std::wstring& markupText);

    // The price text of side 1 (buy: base + markup) or 0 (sell: base - markup); nothing
    // without that side's base.
    std::optional<std::wstring> OrderPrice(int side, const std::wstring& markupText) const;
    // The button's two lines ("Bid 21500", "(Until 21502)"); nothing without the base, so the
    // button keeps its lines.
    std::optional<std::pair<std::wstring, std::wstring>> Captions(
        int side, const std::wstring& markupText) const;

private:
    std::optional<double> buyBase_;
    std::optional<double> sellBase_;
};

}  // namespace dorvane::vexa::frontend
