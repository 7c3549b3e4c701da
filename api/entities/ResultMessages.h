#pragma once
// The records with which the session manager reports results and gateway
// state to the host. Each is made once (shared construction), wrapped in a
// notification and read on the notification thread; none changes after it
// is posted.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "api/include/IOrderDetail.h"
#include "api/include/IPosition.h"
#include "api/include/ISingleOrder.h"

namespace dorvane::vexa::api::entity {

struct GatewayStateMessage {
    GatewayStateMessage(bool isOnline, bool isForcedLogout, std::wstring refusal = {})
        : online(isOnline), forcedLogout(isForcedLogout), reloginRefusal(std::move(refusal)) {}

    bool online;
    bool forcedLogout;
    // With forcedLogout: the gateway's answer to the relogin that it refused (empty when the
    // gateway itself ended the session).
    std::wstring reloginRefusal;
};

struct UserLoginResultMessage {
    UserLoginResultMessage(std::wstring resultCode, std::wstring resultMessage,
                           std::wstring extraText = {})
        : code(std::move(resultCode)),
          message(std::move(resultMessage)),
          extra(std::move(extraText)) {}

    std::wstring code;
    std::wstring message;
    std::wstring extra;
};

struct PasswordChangeResultMessage {
    PasswordChangeResultMessage(std::wstring resultCode, std::wstring resultMessage)
        : code(std::move(resultCode)), message(std::move(resultMessage)) {}

    std::wstring code;
    std::wstring message;
    std::wstring extra;  // always empty
};

struct OrderPlacedMessage {
    OrderPlacedMessage(qmx::ZqSharedPtrT<ISingleOrder> placedOrder, bool accepted,
                       std::uint8_t kind, bool isStopOrder, std::int32_t answerCode)
        : order(std::move(placedOrder)),
          success(accepted),
          requestKind(kind),
          stopOrder(isStopOrder),
          code(answerCode) {}

    qmx::ZqSharedPtrT<ISingleOrder> order;
    bool success;
    std::uint8_t requestKind;
    bool stopOrder;
    std::int32_t code;
};

struct SMSSendResultMessage {
    SMSSendResultMessage(std::wstring mobileNumber, qmx::ZqSharedPtrT<IOrderDetail> aboutOrder,
                         bool sent)
        : text(std::move(mobileNumber)), order(std::move(aboutOrder)), success(sent) {}

    std::wstring text;
    qmx::ZqSharedPtrT<IOrderDetail> order;
    bool success;
};

// Filled while its answer is decoded, complete before it is posted.
struct RollTradeInfoQueryResultMessage {
    explicit RollTradeInfoQueryResultMessage(std::wstring text) : queryText(std::move(text)) {}

    std::wstring queryText;
    std::vector<qmx::ZqSharedPtrT<ITradePosition>> positions;
};

}  // namespace dorvane::vexa::api::entity
