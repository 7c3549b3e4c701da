#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "api/include/IAgent.h"
#include "api/include/IOrderDetail.h"
#include "api/include/ISingleOrder.h"
#include "gui/controls/UIMetrics.h"

// What the order progress window shows of one order request and when an order update ends it.
// The same window asks for the confirmation of an order action (OK and Cancel) and follows a
// sent request ("Sending...") until the gateway answers.
namespace dorvane::vexa::frontend {

inline constexpr int kTextProgressTitle = 5378;  // "Orders information"
inline constexpr int kTextProgressBuy = 5379;
inline constexpr int kTextProgressSell = 5380;
inline constexpr int kTextProgressId = 5381;
inline constexpr int kTextProgressPrice = 5382;
inline constexpr int kTextProgressQuantity = 5383;
inline constexpr int kTextProgressTime = 5384;
inline constexpr int kTextProgressAccount = 5385;
inline constexpr int kTextProgressAccountName = 5386;
inline constexpr int kTextProgressOk = 5387;
inline constexpr int kTextProgressCancel = 5388;

// Order-window side colours (0x00BBGGRR).
inline constexpr ColorRef kBuyColour = 0xE8CCFF;
inline constexpr ColorRef kSellColour = 0x80FFFF;
// The mini-contract mark's text colours and the status line's.
inline constexpr ColorRef kMiniMarkBuyColour = 0x00C0C0;
inline constexpr ColorRef kMiniMarkSellColour = 0x00FF00;
inline constexpr ColorRef kProgressStatusColour = 0x330080;

// The status line's text id. Kinds 1, 2 and 7 are new orders, 5 an amendment, the rest
// withdrawals; a failed kind 7 reads as a failed withdrawal.
int ProgressStatusTextId(bool confirmMode, bool sent, bool duplicate, std::int32_t requestKind);

// The window's texts for one request.
struct ProgressView {
    int sideTextId = kTextProgressSell;
    ColorRef background = kSellColour;
    bool miniMark = false;
    ColorRef miniMarkColour = kMiniMarkSellColour;
    std::wstring contract;
    std::wstring price;     // empty without a price
    std::wstring quantity;  // empty without a quantity
    std::wstring account;
    std::optional<std::wstring> accountName;  // absent: the account is unknown
    int statusTextId = 0;
    bool buttons = false;  // OK and Cancel (confirmation only)
};

class OrderProgressRules {
public:
    OrderProgressRules(qmx::ZqSharedPtrT<api::ISingleOrder> order, bool confirmMode, bool sent,
                       bool duplicate);

    // The texts; the account name comes from `agent` (may be null).
    ProgressView View(api::IAgent* agent) const;
    // True when `update` answers this request: entered by `loginId` (exactly), an
    // acknowledgement, fill or rejection ("OS", "PA", "PE", "DN", "RJ", "OR", "OP"), and its own
    // order: the number its answer gave, else its values among the orders the books did not list
    // at its send (the ledger's rule). A request the ledger never noted is taken by its values.
    bool Matches(const api::IOrderDetail* update, const std::wstring& loginId) const;

    bool confirmMode() const { return confirmMode_; }
    void setDuplicate(bool duplicate) { duplicate_ = duplicate; }
    const qmx::ZqSharedPtrT<api::ISingleOrder>& order() const { return order_; }

private:
    qmx::ZqSharedPtrT<api::ISingleOrder> order_;
    bool confirmMode_;
    bool sent_;
    bool duplicate_;
};

}  // namespace dorvane::vexa::frontend
