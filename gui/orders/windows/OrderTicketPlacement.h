#pragma once
#include <unordered_map>

class QCheckBox;
class QComboBox;
class QLineEdit;

// BUY and SELL of an order-entry window handed to the order service (kept apart from the
// shared order-entry helpers, whose order-type constants differ in type).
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
};

// OrderActionHelper::PlaceOrderFromTicket over the widgets (no advisory box); `helper` null
// takes the instance. 0x83000001 when there is no order service.
int PlaceTicketOrder(OrderActionHelper* helper, int side, const TicketWidgets& widgets,
                     const std::unordered_map<int, int>& orderTypes);

}  // namespace dorvane::vexa::frontend
