/*
 * Hands the contents of an order-entry window to the order service. The widgets are wrapped in
 * edit, combo and check box adapters, which is the form the service takes them in. The adapters
 * live on the stack for the one call, and the service's result is passed back unchanged.
 */
#include "gui/orders/windows/OrderTicketPlacement.h"

#include <QComboBox>
#include <QLineEdit>
#include <optional>

#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/orders/OrderFields.h"

namespace dorvane::vexa::frontend {

namespace {

// The editable account combo as an edit field of the order service.
class ComboEditField final : public EditField {
public:
    explicit ComboEditField(QComboBox& combo) : combo_(combo) {}
    std::wstring text() const override { return combo_.currentText().toStdWString(); }
    void setText(const std::wstring& text) override {
        combo_.setEditText(QString::fromStdWString(text));
    }
    // Calling end(false) puts the caret behind the last character without selecting anything. A
    // combo has a line edit only while it is editable, hence the null check.
    void placeCaretAtEndAndFocus() override {
        combo_.setFocus();
        if (combo_.lineEdit() != nullptr) combo_.lineEdit()->end(false);
    }

private:
    QComboBox& combo_;
};

}  // namespace

int PlaceTicketOrder(OrderActionHelper* helper, int side, const TicketWidgets& widgets,
                     const std::unordered_map<int, int>& orderTypes) {
    if (helper == nullptr) helper = OrderActionHelper::Instance();
    if (helper == nullptr) return kOrderNotSent;
    ComboEditField account(widgets.account);
    ComboBoxField type(widgets.type);
    window_kit::LineEditField contract(widgets.contract);
    window_kit::LineEditField price(widgets.price);
    window_kit::LineEditField quantity(widgets.quantity);
    // An absent widget leaves its optional empty and reaches the service as a null pointer. The
    // address taken from a filled one points into this frame, so it is valid only until the
    // function returns.
    std::optional<window_kit::LineEditField> limit;
    if (widgets.limitPrice != nullptr) limit.emplace(*widgets.limitPrice);
    CheckBoxField auction(widgets.auctionOrder);
    CheckBoxField tPlusOne(widgets.tPlusOne);
    std::optional<CheckBoxField> advisory;
    if (widgets.advisory != nullptr) advisory.emplace(*widgets.advisory);
    return helper->PlaceOrderFromTicket(side, account, type, contract, price, quantity,
                                        limit ? &*limit : nullptr, auction, tPlusOne,
                                        advisory ? &*advisory : nullptr, orderTypes);
}

}  // namespace dorvane::vexa::frontend
