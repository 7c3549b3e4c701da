#pragma once
#include <unordered_map>

class QCheckBox;
class QComboBox;
class QLineEdit;

// BUY and SELL of an order-entry window (the main panel and the order ticket) handed to the
// order service.
namespace dorvane::vexa::frontend {

class OrderActionHelper;

struct TicketWidgets {
    QComboBox& account;
    QComboBox& type;
    QLineEdit& contract;
    QLineEdit& price;
    QLineEdit& quantity;
    QLineEdit* limitPrice;  // only while it is shown
    QCheckBox& auctionOrder;
    QCheckBox& tPlusOne;
    QCheckBox* advisory = nullptr;  // the main panel's only
};

// OrderActionHelper::PlaceOrderFromTicket over the widgets; `helper` null takes the instance.
// 0x83000001 when there is no order service.
int PlaceTicketOrder(OrderActionHelper* helper, int side, const TicketWidgets& widgets,
                     const std::unordered_map<int, int>& orderTypes);

}  // namespace dorvane::vexa::frontend
