// The order side of the trade windows' shared parts, apart from the window helpers (whose
// order-type names differ from the order service's).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "gui/orders/trade/TradeFormParts.h"
#include "gui/services/orders/OrderActionHelper.h"

namespace dorvane::vexa::frontend {

int TradeFormParts::Send(int side, const std::wstring& price, const std::wstring& quantity,
                         const std::wstring& contractText) {
    OrderActionHelper* helper = Helper();
    if (helper == nullptr) return kOrderNotSent;
    // The order's contract check refuses a contract the user may not trade without a word.
    if (helper->TellMissingTradingRight(contractText)) {
        if (contract) contract->setFocus();
        return kOrderNotSent;
    }
    QuickOrder order;
    order.contract = contractText;
    order.account = account ? account->currentText().toStdWString() : std::wstring();
    order.side = side;
    order.price = price;
    order.quantity = quantity;
    order.tPlusOne = tPlusOne != nullptr && tPlusOne->isChecked();
    int fieldError = 0;
    const int result = SendQuickOrder(*helper, order, fieldError);
    if (result != 0) {
        if (fieldError == kFieldErrorContract && contract) contract->setFocus();
        if (fieldError == kFieldErrorAccount && account) account->setFocus();
    }
    return result;
}

OrderActionHelper* TradeFormParts::Helper() const {
    return helper_ != nullptr ? helper_ : OrderActionHelper::Instance();
}

}  // namespace dorvane::vexa::frontend
