#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

// The price scroller without a window: the prices strictly inside the spread, whole ticks
// from the touched best price (at most 21, nearest first), shown five at a time. On the bid
// side the nearest price sits in the bottom cell and the up arrow moves to higher prices; on
// the ask side the nearest sits in the top cell and the down arrow moves to lower prices.
namespace dorvane::vexa::frontend {

inline constexpr int kScrollerCells = 5;
inline constexpr std::size_t kScrollerMaxPrices = 21;

class PriceScrollerRules {
public:
    // Fills the prices from the best bid (bidSide) or the best ask, one step apart; no step
    // (unset or not above zero) offers nothing. The hot cell is cleared.
    void Setup(double bid, double ask, std::optional<double> step, bool bidSide);

    // The arrows: each moves one price and keeps five shown; false when it cannot move.
    bool Up();
    bool Down();

    // The cell texts, top (0) to bottom (4).
    std::array<std::wstring, kScrollerCells> Cells() const;
    const std::vector<std::wstring>& Prices() const { return prices_; }
    std::size_t FirstIndex() const { return first_; }
    bool BidSide() const { return bidSide_; }

    // The cell under the pointer (-1: none, which keeps the highlight); true when it changed.
    bool SetHotCell(int cell);
    int HotCell() const { return hot_; }

    // A click on a cell: the side (1 buy on the bid side, 0 sell) and its price; nothing for
    // an empty cell or no cell.
    struct Pick {
        int side;
        std::wstring price;
    };
    std::optional<Pick> PickAt(int cell) const;

private:
    bool Forward();
    bool Back();

    std::vector<std::wstring> prices_;
    bool bidSide_ = false;
    std::size_t first_ = 0;
    int hot_ = -1;
};

}  // namespace dorvane::vexa::frontend
