#pragma once
#include <optional>
#include <string>

#include "api/include/IAccount.h"
#include "gui/controls/UIMetrics.h"
#include "gui/settings/UserSettings.h"

// The rules of the order ticket that need no window: the account line, when the main panel's
// contract and price reach the ticket, and its saved layout record.
namespace dorvane::vexa::frontend {

inline constexpr int kTextNewOrder = 5489;
inline constexpr int kTextTicketId = 5381;
inline constexpr int kTextTicketSearch = 5242;
inline constexpr int kTextTicketAccount = 5255;
inline constexpr int kTextTicketLocked = 5488;
inline constexpr int kTextTicketName = 5248;
inline constexpr int kTextTicketPrice = 5244;
inline constexpr int kTextTicketMarkupBy = 5250;
inline constexpr int kTextTicketQuantity = 5249;
inline constexpr int kTextTicketAuction = 5251;
inline constexpr int kTextTicketType = 5247;
inline constexpr int kTextTicketLimitPrice = 5245;
inline constexpr int kTextTicketBuy = 5252;
inline constexpr int kTextTicketSell = 5253;

// Colours of the "A/C" label for foreign accounts with a state ("P": the second).
inline constexpr ColorRef kForeignAccountColour = 0xFFFFE0;
inline constexpr ColorRef kForeignPAccountColour = 0xEE82EE;

struct AccountLine {
    std::wstring text;  // "(AE),name"; empty without an account
    int colour = 0;     // 0 default, 1 kForeignAccountColour, 2 kForeignPAccountColour
};
AccountLine MakeAccountLine(const api::IAccount* account);

// The main panel's contract reaches a ticket unless it is Locked; its price also not while
// Auction Order is ticked.
inline bool TicketTakesContract(bool locked) {
    return !locked;
}
inline bool TicketTakesPrice(bool locked, bool auctionOrder) {
    return !locked && !auctionOrder;
}

// The ticket's contents as its controls hold them.
struct TicketFields {
    std::wstring contract;
    std::wstring account;
    std::wstring accountName;
    std::wstring price;
    std::wstring quantity;
    std::wstring limitPrice;
    bool markupBy = false;
    bool auctionOrder = false;
    bool tPlusOne = false;
    bool locked = false;
};
// The layout record of a ticket at `rect`; numbers that do not parse whole stay absent.
SavedWindowRecord MakeTicketRecord(const WindowRect& rect, const TicketFields& fields);

}  // namespace dorvane::vexa::frontend
