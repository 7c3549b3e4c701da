#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "api/include/IOrderDetail.h"
#include "gui/controls/UIMetrics.h"

// The rules of the "Change Order" window: what it shows of the held order, when the order has
// changed under it (filled, rejected or withdrawn) and what Change and Cancel may do then.
namespace dorvane::vexa::frontend {

inline constexpr int kTextAmendTitle = 5405;
inline constexpr int kTextAmendContract = 5406;
inline constexpr int kTextAmendPrice = 5407;
inline constexpr int kTextAmendType = 5408;
inline constexpr int kTextAmendSide = 5409;
inline constexpr int kTextAmendOldQuantity = 5410;
inline constexpr int kTextAmendNewQuantity = 5411;
inline constexpr int kTextAmendAccount = 5412;
inline constexpr int kTextAmendOrderNo = 5413;
inline constexpr int kTextAmendLimitPrice = 5414;
inline constexpr int kTextAmendChange = 5415;
inline constexpr int kTextAmendCancel = 5416;
inline constexpr int kTextAmendBuy = 5418;
inline constexpr int kTextAmendSell = 5419;
inline constexpr int kTextOrderHasChanged = 5421;

// The field texts of one order.
struct AmendView {
    ColorRef background = 0;
    bool showLimitPrice = false;  // stop order types 16 and 50
    std::wstring limitPrice;      // the order's stop price
    std::wstring contract;
    std::wstring price;
    std::wstring type;  // in the display language
    int sideTextId = kTextAmendSell;
    std::wstring currentQuantity;
    std::wstring newQuantity;
    std::wstring account;
    std::wstring orderNo;
    bool focusCancel = false;  // opened to cancel: Cancel takes the focus, else the price
};

class OrderAmendRules {
public:
    // The window takes `order`; `cancelMode` only moves the focus. A different order (by
    // reference number) clears the changed state; the same order keeps it.
    AmendView SetOrder(const qmx::ZqSharedPtrT<api::IOrderDetail>& order, bool cancelMode,
                       int language);
    // An order update: for the held order (same reference number, exact case) the changed
    // state follows whether its status is final ("DN", "RJ", "WD").
    void OnOrderUpdate(const api::IOrderDetail& update);
    // The books were published again (as after a recovery), with the order numbers of their
    // standing orders: the held order no longer among them has finished, as its reply would have
    // said. The finished list is no sign: it keeps the fills of an order that still works.
    void OnBooksPublished(const std::vector<std::wstring>& standingOrderNumbers);

    const qmx::ZqSharedPtrT<api::IOrderDetail>& order() const { return order_; }
    bool changed() const { return changed_; }
    // Change and Cancel refuse (text 5421) while the order has changed.
    bool refuses() const { return changed_; }
    // True when the typed price, limit price (only while its row shows: `limitPrice` null
    // otherwise) and new quantity are all the held order's own: Change then sends nothing, as
    // a cancel and re-input of the same order would only lose its place in the queue. A text
    // that is not a number is a change (the order service's checks speak to it).
    bool Unchanged(const std::wstring& price, const std::wstring* limitPrice,
                   const std::wstring& newQuantity) const;

private:
    qmx::ZqSharedPtrT<api::IOrderDetail> order_;
    bool changed_ = false;
    std::wstring heldRefNo_;
};

}  // namespace dorvane::vexa::frontend
