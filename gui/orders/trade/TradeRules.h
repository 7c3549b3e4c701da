#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "gui/controls/UIMetrics.h"

// What the quick-trade, fast-trade and accumulate-trade windows share: their texts, the
// window keys, the whole-tick arithmetic of prices and the one-click order they send.
namespace dorvane::vexa::frontend {

class QuickOrderPlacer;

namespace trade_text {
inline constexpr int kContract = 5260;
inline constexpr int kSearch = 5472;
inline constexpr int kAccount = 5476;
inline constexpr int kQuantity = 5506;
inline constexpr int kOnTop = 5481;
inline constexpr int kDisableTrading = 5865;
inline constexpr int kOutstandingOrders = 5866;
inline constexpr int kNet = 5263;
inline constexpr int kEquity = 5150;
// Which balance line the ladder's Equity is: not the first currency "Data,P/L" shows.
inline constexpr int kEquityLineTip = 9535;
// Beside Net and Equity while either may be out of date, and its tip.
inline constexpr int kFiguresOutOfDate = 9571, kFiguresOutOfDateTip = 9572;
inline constexpr int kBuyMkt = 5863;
inline constexpr int kBid = 5261;
inline constexpr int kPrice = 5346;
inline constexpr int kAsk = 5262;
inline constexpr int kSellMkt = 5864;
inline constexpr int kQuickTrade = 5860;
inline constexpr int kFastTrade = 5871;
inline constexpr int kKeepWindow = 5872;
inline constexpr int kHotkey = 5873;
inline constexpr int kFastBidAsk = 5874;
inline constexpr int kMarkupPoint = 5875;
inline constexpr int kButtonBid = 5868;
inline constexpr int kButtonAsk = 5869;
inline constexpr int kUntil = 5870;
inline constexpr int kAccumTrade = 5876;
inline constexpr int kAccum = 5877;
inline constexpr int kBuy = 5139;
inline constexpr int kSell = 5140;
}  // namespace trade_text

// The cell colours of the buy ("Bid") and sell ("Ask") sides.
inline constexpr ColorRef kBuySideCellColour = 0xC0C2FC;   // light red
inline constexpr ColorRef kSellSideCellColour = 0xBDFDFF;  // light yellow

// "QT1", "QT2", ...: one counter per window class, starting at 1, never reused in a run.
class SubscriberKeyCounter {
public:
    explicit SubscriberKeyCounter(const wchar_t* prefix) : prefix_(prefix) {}
    std::wstring Next() { return prefix_ + std::to_wstring(next_++); }

private:
    std::wstring prefix_;
    int next_ = 1;
};

// Prices as whole ticks of a step from a base price. A price lies `k` ticks from the base when
// (price - base) / step is k within rounding noise; prices off that grid lie nowhere. Without
// a usable step only the base itself (k = 0) is found.
std::optional<long> TicksFrom(double base, double price, std::optional<double> step);
// base + ticks * step, one multiplication (never a running sum).
double PriceAtTicks(double base, long ticks, double step);
// A usable step: set and above zero.
std::optional<double> UsableStep(std::optional<double> step);

// The one-click order of a trade window: a limit order of class "NC", confirmed as the user's
// settings ask; `tPlusOne` sends the T+1 session flag.
struct QuickOrder {
    std::wstring contract;
    std::wstring account;
    int side = 1;  // 1 buy, 0 sell
    std::wstring price;
    std::wstring quantity;
    bool tPlusOne = false;
};
// The order service's result; `fieldError` takes its field code (4 account, 5 contract).
int SendQuickOrder(QuickOrderPlacer& placer, const QuickOrder& order, int& fieldError);

}  // namespace dorvane::vexa::frontend
