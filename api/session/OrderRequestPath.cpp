// The order request path: one place-order record becomes one or two order exports and exactly
// one order-placed result.
#include <cstdio>

#include "api/entities/SingleOrderImpl.h"
#include "api/session/SessionManager.h"
#include "api/util/TextParse.h"

namespace dorvane::vexa::api {

namespace {

// After a call that was sent: false, with the code that says so, when no answer came.
bool OrderCallAnswered(const ClientLibraryBinding& binding, std::int32_t& code) {
    // Must directly follow the call it asks about, since the binding remembers only the last one.
    // Callers test it before they look at the code, because it replaces the code when no answer
    // came.
    if (binding.LastCallAnswered()) return true;
    code = kOrderAnswerUnknown;
    return false;
}

}  // namespace

// What the steps read of the order and its contract, converted once.
struct SessionManager::OrderContext {
    frontend::SingleOrderFields fields;
    // Stays false when the contract does not say, so such an order takes the foreign calls.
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

// The steps of each action. A combined action withdraws a stop order first and goes on only when
// that succeeded; an action not listed runs nothing and fails. A step whose call got no answer
// (the link dropped, the call timed out) ends the action with kOrderAnswerUnknown: the request
// may stand at the gateway, so it is neither a refusal nor a reason to go on.
struct SessionManager::ActionRow {
    using Step = bool (SessionManager::*)(const OrderContext&, std::int32_t&);
    frontend::OrderAction action;
    Step first;
    Step second;  // null: none
    // Handed to postOrderPlaced with the result. It is false for the action that withdraws a stop
    // order and then places an ordinary one, although its first step deals with a stop order.
    bool stopOrder;
};

// Null for an action not in the table; otherwise a pointer into static data, which stays valid.
const SessionManager::ActionRow* SessionManager::FindAction(std::int32_t action) {
    using frontend::OrderAction;
    static constexpr ActionRow kActions[] = {
        {OrderAction::kPlace, &SessionManager::PlaceOrder, nullptr, false},
        {OrderAction::kStopOrder, &SessionManager::PlaceStopOrder, nullptr, true},
        {OrderAction::kCancel, &SessionManager::CancelOrder, nullptr, false},
        {OrderAction::kWithdrawStopOrder, &SessionManager::WithdrawStopOrder, nullptr, true},
        {OrderAction::kReInput, &SessionManager::ReinputOrder, nullptr, false},
        {OrderAction::kWithdrawThenStopOrder, &SessionManager::WithdrawStopOrder,
         &SessionManager::PlaceStopOrder, true},
        {OrderAction::kWithdrawThenPlace, &SessionManager::WithdrawStopOrder,
         &SessionManager::PlaceOrder, false},
    };
    const ActionRow* row = nullptr;
    for (const ActionRow& candidate : kActions) {
        // The enum is cast to the number and not the reverse, so any value a request carries can
        // be compared. The loop runs on after a match, which changes nothing while each action has
        // one row.
        if (static_cast<std::int32_t>(candidate.action) == action) row = &candidate;
    }
    return row;
}

// Reads the order into an OrderContext, runs the one or two steps of its action and posts the
// result. A null order and the kNothing action return without a result; every other request gets
// one, whether or not a step ran.
void SessionManager::SubmitOrder(const SessionMessage::UserPlaceOrderRequest& request) {
    using frontend::OrderAction;
    if (!request.order) return;
    const std::int32_t action = request.order->getAction();
    if (action == static_cast<std::int32_t>(OrderAction::kNothing)) return;
    const ActionRow* row = FindAction(action);

    bool success = false;
    bool stopOrder = false;
    std::int32_t code = 0;
    const frontend::SingleOrderImpl* impl = frontend::SingleOrderImpl::Of(request.order.Get());
    // When the action is unlisted, the order is of another implementation or it has no contract,
    // no step runs and the result is a failure with code 0, not marked as a stop order.
    if (row != nullptr && impl != nullptr && impl->contract()) {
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
            // Held only for the copy: the steps call the gateway, and other users of the session
            // state need not wait for its answers.
            std::lock_guard lock(m_stateLock);
            order.user = m_userName;
            order.password = m_password;
        }
        stopOrder = row->stopOrder;
        success = (this->*row->first)(order, code);
        // Both steps write to the same code, so the result carries what the last writing step
        // left. A withdrawal that was answered but refused writes nothing: the second step is
        // skipped and the code stays 0.
        if (success && row->second != nullptr) success = (this->*row->second)(order, code);
        std::fill(order.password.begin(), order.password.end(), '\0');
    }
    postOrderPlaced(request, success, stopOrder, code);
}

// Posts a failure without calling the binding. Its code differs from kOrderAnswerUnknown because
// here nothing was sent, while there the order may stand at the gateway.
void SessionManager::RefuseOrder(const SessionMessage::UserPlaceOrderRequest& request) {
    // The failure goes where a stop order's result goes, so the window that sent it hears why.
    const ActionRow* row = request.order ? FindAction(request.order->getAction()) : nullptr;
    postOrderPlaced(request, false, row != nullptr && row->stopOrder, kOrderNotSentLinkDown);
}

// Derives the values that only the local calls take. delta is 1 for a bought call or future and
// for a sold put, the sides that gain when the underlying rises, and 0 for the opposite ones.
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
        // Any type other than 'C' and 'P' is treated as a future.
        values.classCode = "HKFE_F";
        values.delta = bought ? 1 : 0;
    }
    char sequence[32];
    std::snprintf(sequence, sizeof sequence, "%d", m_orderSequence);
    ++m_orderSequence;
    // At most ten characters of the user name, then the counter: "ABCDEFGHIJKL" with 42 gives
    // "ABCDEFGHIJ42", and "ann" with 7 gives "ann7". The counter moves on even if the order is
    // later refused, so a retry gets a new key.
    values.uniqueKey = order.user.substr(0, 10) + sequence;
    return values;
}

// Shared by PlaceOrder and ReinputOrder. It returns the raw code, so the caller must still ask
// whether the call was answered. The foreign call takes the year but no month, and no class code,
// key or password.
std::int32_t SessionManager::ForeignPlace(const OrderContext& order) {
    const auto& f = order.fields;
    return m_binding.FFInputOrder_NEW(order.account.c_str(), order.contractCode.c_str(), order.year,
                                      static_cast<int>(f.orderType), static_cast<int>(f.side),
                                      f.price, f.stopPrice, static_cast<int>(f.quantity), 1,
                                      order.ae.c_str(), 1, order.user.c_str(),
                                      frontend::AdvisoryText(f.advisory));
}

bool SessionManager::PlaceOrder(const OrderContext& order, std::int32_t& code) {
    if (!order.local) {
        code = ForeignPlace(order);
        // Foreign calls succeed with exactly 1, local ones with any positive code.
        return OrderCallAnswered(m_binding, code) && code == 1;
    }
    // Built after the foreign branch, so foreign orders use up no sequence number.
    const auto values = FillOrderRequest(order);
    const auto& f = order.fields;
    code = m_binding.InputOrder_MultiCurr_AHFT_NEW(
        order.account.c_str(), order.contractCode.c_str(), order.month, order.year,
        values.classCode.c_str(), static_cast<int>(f.side), f.price, static_cast<int>(f.quantity),
        order.ae.c_str(), 1, order.user.c_str(), values.delta, order.password.c_str(),
        static_cast<int>(f.orderType), values.uniqueKey.c_str(), order.inputSource.c_str(),
        static_cast<int>(f.ahft), frontend::AdvisoryText(f.advisory));
    return OrderCallAnswered(m_binding, code) && code > 0;
}

// Follows PlaceOrder step by step, but its local call takes no advisory text.
bool SessionManager::ReinputOrder(const OrderContext& order, std::int32_t& code) {
    if (!order.local) {
        code = ForeignPlace(order);
        return OrderCallAnswered(m_binding, code) && code == 1;
    }
    const auto values = FillOrderRequest(order);
    const auto& f = order.fields;
    code = m_binding.ReInputOrder_MultiCurr_AHFT(
        order.account.c_str(), order.contractCode.c_str(), order.month, order.year,
        values.classCode.c_str(), static_cast<int>(f.side), f.price, static_cast<int>(f.quantity),
        order.ae.c_str(), 1, order.user.c_str(), values.delta, order.password.c_str(),
        static_cast<int>(f.orderType), values.uniqueKey.c_str(), order.inputSource.c_str(),
        static_cast<int>(f.ahft));
    return OrderCallAnswered(m_binding, code) && code > 0;
}

bool SessionManager::CancelOrder(const OrderContext& order, std::int32_t& code) {
    const auto number = ParseIntText(std::wstring_view(order.fields.orderNumber));
    // An order number that does not parse fails before anything is sent, and the code stays as it
    // was.
    if (!number) return false;
    if (order.local) {
        // The local call takes the number first and also the quantity; the foreign one takes the
        // user first and no quantity.
        code = m_binding.ReduceOrder(*number, static_cast<int>(order.fields.quantity),
                                     order.user.c_str());
        return OrderCallAnswered(m_binding, code) && code > 0;
    }
    code = m_binding.FFWithdrawOrder(order.user.c_str(), *number);
    return OrderCallAnswered(m_binding, code) && code == 1;
}

// Works in two calls: the first enters the order, the second sets the trigger that watches for its
// stop price. Foreign orders fail before either.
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
    if (!OrderCallAnswered(m_binding, code) || code <= 0) return false;
    // The positive code of the first call identifies the order to the second.
    const std::string answer = m_binding.MonitorStopOrder(
        code, order.account.c_str(), order.triggerContract.c_str(), f.stopPrice,
        frontend::StopCompareDirectionText(f.stopCompareDirection),
        frontend::StopCompareSideText(f.stopCompareSide), order.contractCode.c_str(), f.price,
        static_cast<int>(f.quantity), static_cast<int>(f.side), order.user.c_str());
    // Any answer but "T" is a failure, yet the code keeps the first call's value: 812 followed by
    // another answer gives false with 812. Success must therefore be read from the return value,
    // not from the code.
    return OrderCallAnswered(m_binding, code) && answer == "T";
}

bool SessionManager::WithdrawStopOrder(const OrderContext& order, std::int32_t& code) {
    if (!order.local) return false;
    const auto number = ParseIntText(std::wstring_view(order.fields.orderNumber));
    if (!number) return false;
    const std::string answer = m_binding.WithdrawMonitorStopOrder(
        *number, order.account.c_str(), order.contractCode.c_str(), order.user.c_str());
    // The answer is text, so the code is written only when none came. That also returns false,
    // which keeps a combined action from placing a new order while the old one may still stand.
    return OrderCallAnswered(m_binding, code) && answer == "T";
}

}  // namespace dorvane::vexa::api
