// The order request path: one place-order record becomes one or two order exports and exactly
// one order-placed result.
#include <cstdio>

#include "api/entities/SingleOrderImpl.h"
#include "api/session/SessionManager.h"
#include "api/util/TextParse.h"

namespace dorvane::vexa::api {

// What the steps read of the order and its contract, converted once.
struct SessionManager::OrderContext {
    frontend::SingleOrderFields fields;
    bool local = false;
    char type = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    std::string contractCode;
    std::string account;
    std::string ae;
    std::string inputSource;
    std::string triggerContract;
    std::string user;
    std::string password;
};

void SessionManager::SubmitOrder(const SessionMessage::UserPlaceOrderRequest& request) {
    if (!request.order) return;
    const std::int32_t action = request.order->getAction();
    if (action == 0) return;

    bool success = false;
    bool stopOrder = false;
    std::int32_t code = 0;
    const frontend::SingleOrderImpl* impl = frontend::SingleOrderImpl::Of(request.order.Get());
    if (impl != nullptr && impl->contract()) {
        OrderContext order;
        order.fields = impl->fields();
        const IContract& contract = *impl->contract();
        const OptionalValue<bool> local = contract.getIsLocal();
        order.local = local.HasValue() && local.value;
        order.type = contract.getType();
        order.month = contract.getMonth().value;
        order.year = contract.getYear().value;
        const OptionalText contractCode = contract.getCode();
        if (contractCode.HasValue() && contractCode.value != nullptr) {
            order.contractCode = ToUtf8String(contractCode.value);
        }
        order.account = ToUtf8String(order.fields.account);
        order.ae = ToUtf8String(order.fields.ae);
        order.inputSource = ToUtf8String(order.fields.inputSource);
        order.triggerContract = ToUtf8String(order.fields.triggerContract);
        {
            std::lock_guard lock(m_stateLock);
            order.user = m_userName;
            order.password = m_password;
        }
        switch (action) {
            case 1:
                success = PlaceOrder(order, code);
                break;
            case 2:
                stopOrder = true;
                success = PlaceStopOrder(order, code);
                break;
            case 3:
                success = CancelOrder(order, code);
                break;
            case 4:
                stopOrder = true;
                success = WithdrawStopOrder(order, code);
                break;
            case 5:
                success = ReinputOrder(order, code);
                break;
            case 6:
                stopOrder = true;
                success = WithdrawStopOrder(order, code) && PlaceStopOrder(order, code);
                break;
            case 7:
                success = WithdrawStopOrder(order, code) && PlaceOrder(order, code);
                break;
            default:
                break;
        }
        std::fill(order.password.begin(), order.password.end(), '\0');
    }
    postOrderPlaced(request, success, stopOrder, code);
}

SessionManager::OrderRequestValues SessionManager::FillOrderRequest(const OrderContext& order) {
    OrderRequestValues values;
    const bool bought = order.fields.side == 1;
    if (order.type == 'C') {
        values.classCode = "HKFE_C";
        values.delta = bought ? 1 : 0;
    } else if (order.type == 'P') {
        values.classCode = "HKFE_P";
        values.delta = bought ? 0 : 1;
    } else {
        values.classCode = "HKFE_F";
        values.delta = bought ? 1 : 0;
    }
    char sequence[32];
    std::snprintf(sequence, sizeof sequence, "%d", m_orderSequence);
    ++m_orderSequence;
    values.uniqueKey = order.user.substr(0, 10) + sequence;
    return values;
}

std::int32_t SessionManager::ForeignPlace(const OrderContext& order) {
    const auto& f = order.fields;
    return m_binding.FFInputOrder_NEW(
        order.account.c_str(), order.contractCode.c_str(), order.year,
        static_cast<int>(f.orderType), static_cast<int>(f.side), f.price, f.stopPrice,
        static_cast<int>(f.quantity), 1, order.ae.c_str(), 1, order.user.c_str(),
        f.advisory ? "T" : "F");
}

bool SessionManager::PlaceOrder(const OrderContext& order, std::int32_t& code) {
    if (!order.local) {
        code = ForeignPlace(order);
        return code == 1;
    }
    const auto values = FillOrderRequest(order);
    const auto& f = order.fields;
    code = m_binding.InputOrder_MultiCurr_AHFT_NEW(
        order.account.c_str(), order.contractCode.c_str(), order.month, order.year,
        values.classCode.c_str(), static_cast<int>(f.side), f.price, static_cast<int>(f.quantity),
        order.ae.c_str(), 1, order.user.c_str(), values.delta, order.password.c_str(),
        static_cast<int>(f.orderType), values.uniqueKey.c_str(), order.inputSource.c_str(),
        static_cast<int>(f.ahft), f.advisory ? "T" : "F");
    return code > 0;
}

bool SessionManager::ReinputOrder(const OrderContext& order, std::int32_t& code) {
    if (!order.local) {
        code = ForeignPlace(order);
        return code == 1;
    }
    const auto values = FillOrderRequest(order);
    const auto& f = order.fields;
    code = m_binding.ReInputOrder_MultiCurr_AHFT(
        order.account.c_str(), order.contractCode.c_str(), order.month, order.year,
        values.classCode.c_str(), static_cast<int>(f.side), f.price, static_cast<int>(f.quantity),
        order.ae.c_str(), 1, order.user.c_str(), values.delta, order.password.c_str(),
        static_cast<int>(f.orderType), values.uniqueKey.c_str(), order.inputSource.c_str(),
        static_cast<int>(f.ahft));
    return code > 0;
}

bool SessionManager::CancelOrder(const OrderContext& order, std::int32_t& code) {
    const auto number = ParseIntText(std::wstring_view(order.fields.orderNumber));
    if (!number) return false;
    if (order.local) {
        code = m_binding.ReduceOrder(*number, static_cast<int>(order.fields.quantity),
                                     order.user.c_str());
        return code > 0;
    }
    code = m_binding.FFWithdrawOrder(order.user.c_str(), *number);
    return code == 1;
}

bool SessionManager::PlaceStopOrder(const OrderContext& order, std::int32_t& code) {
    if (!order.local) return false;
    const auto values = FillOrderRequest(order);
    const auto& f = order.fields;
    code = m_binding.InputStopOrder_MultiCurr_AHFT(
        order.account.c_str(), order.contractCode.c_str(), order.month, order.year,
        values.classCode.c_str(), static_cast<int>(f.side), f.price, static_cast<int>(f.quantity),
        order.ae.c_str(), 1, order.user.c_str(), values.delta, order.password.c_str(),
        static_cast<int>(f.orderType), values.uniqueKey.c_str(), order.inputSource.c_str(),
        static_cast<int>(f.ahft));
    if (code <= 0) return false;
    const std::string answer = m_binding.MonitorStopOrder(
        code, order.account.c_str(), order.triggerContract.c_str(), f.stopPrice,
        frontend::StopCompareDirectionText(f.stopCompareDirection),
        frontend::StopCompareSideText(f.stopCompareSide), order.contractCode.c_str(), f.price,
        static_cast<int>(f.quantity), static_cast<int>(f.side), order.user.c_str());
    return answer == "T";
}

bool SessionManager::WithdrawStopOrder(const OrderContext& order, std::int32_t& /*code*/) {
    if (!order.local) return false;
    const auto number = ParseIntText(std::wstring_view(order.fields.orderNumber));
    if (!number) return false;
    return m_binding.WithdrawMonitorStopOrder(*number, order.account.c_str(),
                                              order.contractCode.c_str(),
                                              order.user.c_str()) == "T";
}

}  // namespace dorvane::vexa::api
