/*
 * Builds the queue records. Each constructor stores what it is given in the matching field and
 * sets type, by which a reader knows where to look. Where a request class belongs to a single type
 * the constructor fixes that type itself; otherwise the caller passes the code. The wiping
 * function serves the destructors of the requests that hold secrets.
 */
#include "api/entities/SessionMessage.h"

#include <string.h>

#include <utility>

namespace dorvane::vexa::api {

// Growing a string to its own capacity does not reallocate, so the bytes zeroed below are the
// buffer the string already had.
void WipeSecretText(std::wstring& text) {
    // Cover the whole buffer, not only the characters in use.
    text.resize(text.capacity());
    // The length is in bytes: 11 characters of 4 bytes each make 44. Unlike a plain memset on a
    // buffer about to be freed, explicit_bzero is not optimised away.
    explicit_bzero(text.data(), text.size() * sizeof(wchar_t));
    // Only resets the length; the zeroed buffer stays with the string.
    text.clear();
}

SessionMessage::SessionMessage(std::shared_ptr<ConnectionRequest> request)
    : type(kConnect), connectionRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<UserLoginRequest> request)
    : type(kLogin), loginRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<UserChangePasswordRequest> request)
    : type(kChangePassword), changePasswordRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<UserPlaceOrderRequest> request)
    : type(kPlaceOrder), placeOrderRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<AssetsQueryRequest> request)
    : type(kQueryAssets), assetsQueryRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<ContractPriceQuoteRequest> request)
    : type(kPriceQuote), priceQuoteRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<SMSSendRequest> request)
    : type(kSendSMS), smsRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<PositionEvalRequest> request)
    : type(kPositionEval), positionEvalRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<SupervisorLimitQueryRequest> request)
    : type(kSupervisorLimit), supervisorLimitRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<MarginCallListRequest> request)
    : type(kMarginCallList), marginCallListRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<SMSMargingCallSendRequest> request)
    : type(kMarginCallSMS), marginCallSmsRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<InputMarginCallRemarkRequest> request)
    : type(kMarginCallRemark), marginCallRemarkRequest(std::move(request)) {}
SessionMessage::SessionMessage(std::shared_ptr<StopOrderQueryRequest> request)
    : type(kStopOrderQuery), stopOrderQueryRequest(std::move(request)) {}
// One request class serves approval and rejection, so the caller must name the type. The code is
// stored unchecked.
SessionMessage::SessionMessage(std::int32_t code, std::shared_ptr<ApproveOrderRequest> request)
    : type(code), approveOrderRequest(std::move(request)) {}
// Every request pointer stays null, text stays empty, and value and flag stay 0.
SessionMessage::SessionMessage(std::int32_t code) : type(code) {}
SessionMessage::SessionMessage(std::int32_t code, std::wstring queryText)
    : type(code), text(std::move(queryText)) {}
SessionMessage::SessionMessage(std::int32_t code, std::int32_t argument) : type(code) {
    // With kRecoverOrders an argument of 257 gives flag 1 and leaves value at 0. With any other
    // code, 257 goes to value whole and flag stays 0.
    if (code == kRecoverOrders) {
        flag = static_cast<std::uint8_t>(argument);
    } else {
        value = argument;
    }
}

}  // namespace dorvane::vexa::api
