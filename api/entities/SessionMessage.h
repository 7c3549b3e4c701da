/*
 * Defines the unit of work for the session manager's queue: a type code together with the data for
 * that type. Request classes take ownership of their strings and pointers by move and turn bools
 * into bytes of 0 or 1. SessionMessage then holds the request through a shared pointer, so copying
 * a message copies references and not the request, and a request lives until its last holder lets
 * go. That moment matters for the requests with secrets, as their destructors wipe the text.
 */
#pragma once
// The request records the agent posts to the session manager's queue: one
// SessionMessage per request, carrying exactly one payload. Records are filled
// by their constructors and never changed afterwards.

#include <cstdint>
#include <memory>
#include <string>

#include "api/include/IOrderDetail.h"
#include "api/include/ISingleOrder.h"
#include "api/include/IValueLists.h"

namespace dorvane::vexa::api {

// Wipes a secret text's storage before it is freed.
void WipeSecretText(std::wstring& text);

// A tagged record: each constructor sets type and the field that goes with it, and the rest stay
// null, empty or zero. A reader must therefore go by type before it dereferences one of the
// pointers.
struct SessionMessage {
    // Each value is written out, so inserting a new type does not renumber the others. A new type
    // with its own request class also needs a pointer field and a constructor in SessionMessage.
    enum Type : std::int32_t {
        kConnect = 0,
        kLogin = 1,
        kLogout = 2,
        kChangePassword = 3,
        kRecoverOrders = 4,
        kPlaceOrder = 5,
        kQueryAssets = 6,
        kPriceQuote = 7,
        kSendSMS = 8,
        kRollTradeInfo = 9,
        kPositionEval = 10,
        kSupervisorLimit = 11,
        kApproveOrder = 12,
        kRejectOrder = 13,
        kServerTime = 14,
        kMarginCallList = 15,
        kMarginCallSMS = 16,
        kMarginCallRemark = 17,
        kStopOrderQuery = 18,
    };

    // The constructor accepts any number, negative ones included, so the range has to be checked
    // where the index is used.
    struct ConnectionRequest {
        explicit ConnectionRequest(std::int32_t index) : networkIndex(index) {}
        std::int32_t networkIndex;
    };

    // The strings are taken by value and moved in, so a caller that passes temporaries or moves
    // its own strings avoids a further copy of the text.
    struct UserLoginRequest {
        UserLoginRequest(std::wstring user, std::wstring secret, std::wstring location,
                         std::wstring address, bool verify)
            : userId(std::move(user)),
              password(std::move(secret)),
              locationCode(std::move(location)),
              locationAddress(std::move(address)),
              verifyPasscode(verify ? 1 : 0) {}
        // Without copy operations, copying the record cannot put the password into a second
        // buffer. Declaring them deleted also leaves the class without implicit moves, so the
        // record is passed around by shared_ptr.
        UserLoginRequest(const UserLoginRequest&) = delete;
        UserLoginRequest& operator=(const UserLoginRequest&) = delete;
        // Runs when the last shared_ptr lets go, and before the members are destroyed, so the
        // password's buffer still exists while it is wiped.
        ~UserLoginRequest() { WipeSecretText(password); }

        std::wstring userId;
        std::wstring password;  // or the passcode when verifyPasscode is set
        std::wstring locationCode;
        std::wstring locationAddress;
        // Decides how the password field is to be read, so the two must be passed on together.
        std::uint8_t verifyPasscode;
    };

    // Holds three secrets. The user name is not wiped, and a further secret field would need its
    // own line in the destructor.
    struct UserChangePasswordRequest {
        UserChangePasswordRequest(std::wstring user, std::wstring code, std::wstring oldSecret,
                                  std::wstring newSecret, bool verify)
            : userId(std::move(user)),
              securityCode(std::move(code)),
              oldPassword(std::move(oldSecret)),
              newPassword(std::move(newSecret)),
              verifySecurityCode(verify ? 1 : 0) {}
        // Deleted for the same reason as in UserLoginRequest: one record, one set of buffers.
        UserChangePasswordRequest(const UserChangePasswordRequest&) = delete;
        UserChangePasswordRequest& operator=(const UserChangePasswordRequest&) = delete;
        ~UserChangePasswordRequest() {
            WipeSecretText(securityCode);
            WipeSecretText(oldPassword);
            WipeSecretText(newPassword);
        }

        std::wstring userId;
        std::wstring securityCode;
        std::wstring oldPassword;
        std::wstring newPassword;
        // A byte of 0 or 1, set apart from securityCode itself: the constructor does not check
        // that a code is present when the flag is set.
        std::uint8_t verifySecurityCode;
    };

    struct UserPlaceOrderRequest {
        // Only the low 8 bits of the kind travel; it comes back unchanged in the result.
        UserPlaceOrderRequest(qmx::ZqSharedPtrT<ISingleOrder> placed, std::int32_t kind)
            : order(std::move(placed)), requestKind(static_cast<std::uint8_t>(kind)) {}

        qmx::ZqSharedPtrT<ISingleOrder> order;
        // The cast keeps the value modulo 256, so 5 stays 5 but 258 becomes 2. Kinds that differ
        // only above the low byte cannot be told apart later.
        std::uint8_t requestKind;
    };

    // The three bools for balances, positions and positionsT are independent, and the constructor
    // accepts any combination, including none. With four bools in a row, the order of arguments is
    // all that tells them apart.
    struct AssetsQueryRequest {
        AssetsQueryRequest(std::wstring accountCode, bool isLocal, bool withBalances,
                           bool withPositions, bool withPositionsT, std::int32_t tag)
            : account(std::move(accountCode)),
              local(isLocal ? 1 : 0),
              balances(withBalances ? 1 : 0),
              positions(withPositions ? 1 : 0),
              positionsT(withPositionsT ? 1 : 0),
              cookie(tag) {}

        std::wstring account;
        std::uint8_t local;
        std::uint8_t balances;
        std::uint8_t positions;
        std::uint8_t positionsT;
        std::int32_t cookie;
    };

    struct ContractPriceQuoteRequest {
        explicit ContractPriceQuoteRequest(std::wstring code) : contractCode(std::move(code)) {}
        std::wstring contractCode;
    };

    // The text field receives the mobileNumber argument; the order pointer is the only other thing
    // carried.
    struct SMSSendRequest {
        SMSSendRequest(std::wstring mobileNumber, qmx::ZqSharedPtrT<IOrderDetail> aboutOrder)
            : text(std::move(mobileNumber)), order(std::move(aboutOrder)) {}

        std::wstring text;
        qmx::ZqSharedPtrT<IOrderDetail> order;
    };

    // Holds the caller's parameter list by pointer and does not copy its entries, so the list
    // should not be altered once the request is queued.
    struct PositionEvalRequest {
        PositionEvalRequest(qmx::ZqSharedPtrT<IPositionEvalParamList> list, std::int32_t tag)
            : params(std::move(list)), cookie(tag) {}

        qmx::ZqSharedPtrT<IPositionEvalParamList> params;
        std::int32_t cookie;
    };

    // The flag is the second argument but is stored after the texts. For the arguments A, true, B,
    // C, 5 the fields become text1 = A, text2 = B, text3 = C, flag = 1 and cookie = 5.
    struct SupervisorLimitQueryRequest {
        // Arguments in the agent operation's order: contract, flag, account, reference, cookie.
        SupervisorLimitQueryRequest(std::wstring contractCode, bool deltaFlag,
                                    std::wstring accountCode, std::wstring reference,
                                    std::int32_t tag)
            : text1(std::move(contractCode)),
              text2(std::move(accountCode)),
              text3(std::move(reference)),
              flag(deltaFlag ? 1 : 0),
              cookie(tag) {}

        std::wstring text1;
        std::wstring text2;
        std::wstring text3;
        std::uint8_t flag;
        std::int32_t cookie;
    };

    // Serves both kApproveOrder and kRejectOrder; the record does not say which, so that is known
    // only from the type of the enclosing message.
    struct ApproveOrderRequest {
        ApproveOrderRequest(std::wstring version, std::wstring remark, std::wstring data,
                            qmx::ZqSharedPtrT<IOrderDetail> toApprove, std::wstring marginDeficit)
            : text1(std::move(version)),
              reason(std::move(remark)),
              text3(std::move(data)),
              order(std::move(toApprove)),
              text4(std::move(marginDeficit)) {}

        // Numbered fields by source: text1 is the version, text3 the data and text4 the margin
        // deficit. The remark is stored as reason, which is why there is no text2.
        std::wstring text1;
        std::wstring reason;
        std::wstring text3;
        qmx::ZqSharedPtrT<IOrderDetail> order;
        std::wstring text4;
    };

    // Four bools in a row, stored in argument order as flag1 to flag4. A swapped pair compiles, so
    // check the order at each call.
    struct MarginCallListRequest {
        MarginCallListRequest(bool first, bool second, bool third, bool fourth, std::int32_t tag)
            : flag1(first ? 1 : 0),
              flag2(second ? 1 : 0),
              flag3(third ? 1 : 0),
              flag4(fourth ? 1 : 0),
              cookie(tag) {}

        std::uint8_t flag1;
        std::uint8_t flag2;
        std::uint8_t flag3;
        std::uint8_t flag4;
        std::int32_t cookie;
    };

    // In argument order, text1 is the mobile number, text2 the account and text3 the margin call
    // text. All three are strings, so the compiler will not notice a mix-up.
    struct SMSMargingCallSendRequest {
        SMSMargingCallSendRequest(std::wstring mobileNumber, std::wstring accountCode,
                                  std::wstring marginCall)
            : text1(std::move(mobileNumber)),
              text2(std::move(accountCode)),
              text3(std::move(marginCall)) {}

        std::wstring text1;
        std::wstring text2;
        std::wstring text3;
    };

    // The fields are grouped by type and not by argument order: the second and third arguments
    // become flag1 and flag2, the fourth and fifth become text2 and text3, and the ratio ends up
    // in amount.
    struct InputMarginCallRemarkRequest {
        // Arguments in the agent operation's order: account, futures position,
        // show every day, method, remark, ratio.
        InputMarginCallRemarkRequest(std::wstring accountCode, bool futuresPosition,
                                     bool showEveryDay, std::wstring method, std::wstring remark,
                                     double ratio)
            : text1(std::move(accountCode)),
              text2(std::move(method)),
              text3(std::move(remark)),
              flag1(futuresPosition ? 1 : 0),
              flag2(showEveryDay ? 1 : 0),
              amount(ratio) {}

        std::wstring text1;
        std::wstring text2;
        std::wstring text3;
        std::uint8_t flag1;
        std::uint8_t flag2;
        double amount;
    };

    // withLocal and withForeign are stored separately, so both, either or neither can be set; an
    // empty query text is accepted too.
    struct StopOrderQueryRequest {
        StopOrderQueryRequest(bool withLocal, bool withForeign, std::wstring queryText,
                              std::int32_t tag)
            : local(withLocal ? 1 : 0),
              foreign(withForeign ? 1 : 0),
              text(std::move(queryText)),
              cookie(tag) {}

        std::uint8_t local;
        std::uint8_t foreign;
        std::wstring text;
        std::int32_t cookie;
    };

    // Overload resolution on the request's class picks the type code, so a request cannot be
    // queued under the wrong type. A new request class needs its own overload.
    explicit SessionMessage(std::shared_ptr<ConnectionRequest> request);
    explicit SessionMessage(std::shared_ptr<UserLoginRequest> request);
    explicit SessionMessage(std::shared_ptr<UserChangePasswordRequest> request);
    explicit SessionMessage(std::shared_ptr<UserPlaceOrderRequest> request);
    explicit SessionMessage(std::shared_ptr<AssetsQueryRequest> request);
    explicit SessionMessage(std::shared_ptr<ContractPriceQuoteRequest> request);
    explicit SessionMessage(std::shared_ptr<SMSSendRequest> request);
    explicit SessionMessage(std::shared_ptr<PositionEvalRequest> request);
    explicit SessionMessage(std::shared_ptr<SupervisorLimitQueryRequest> request);
    explicit SessionMessage(std::shared_ptr<MarginCallListRequest> request);
    explicit SessionMessage(std::shared_ptr<SMSMargingCallSendRequest> request);
    explicit SessionMessage(std::shared_ptr<InputMarginCallRemarkRequest> request);
    explicit SessionMessage(std::shared_ptr<StopOrderQueryRequest> request);
    // kApproveOrder or kRejectOrder.
    SessionMessage(std::int32_t code, std::shared_ptr<ApproveOrderRequest> request);
    // kLogout.
    explicit SessionMessage(std::int32_t code);
    // kRollTradeInfo.
    SessionMessage(std::int32_t code, std::wstring queryText);
    // kServerTime: the argument is the value. kRecoverOrders: the argument is
    // the flag, of which only the low 8 bits travel.
    SessionMessage(std::int32_t code, std::int32_t argument);

    // A plain integer and not the enum, because some constructors take the code from the caller. A
    // value outside Type can be stored, so a reader needs a default case.
    std::int32_t type;
    std::shared_ptr<ConnectionRequest> connectionRequest;
    std::shared_ptr<UserLoginRequest> loginRequest;
    std::shared_ptr<UserChangePasswordRequest> changePasswordRequest;
    std::shared_ptr<UserPlaceOrderRequest> placeOrderRequest;
    std::shared_ptr<AssetsQueryRequest> assetsQueryRequest;
    std::shared_ptr<ContractPriceQuoteRequest> priceQuoteRequest;
    std::shared_ptr<SMSSendRequest> smsRequest;
    std::shared_ptr<PositionEvalRequest> positionEvalRequest;
    std::shared_ptr<SupervisorLimitQueryRequest> supervisorLimitRequest;
    // Set for two types, kApproveOrder and kRejectOrder, whereas each of the other request
    // pointers belongs to a single type.
    std::shared_ptr<ApproveOrderRequest> approveOrderRequest;
    std::shared_ptr<MarginCallListRequest> marginCallListRequest;
    std::shared_ptr<SMSMargingCallSendRequest> marginCallSmsRequest;
    std::shared_ptr<InputMarginCallRemarkRequest> marginCallRemarkRequest;
    std::shared_ptr<StopOrderQueryRequest> stopOrderQueryRequest;
    // Filled only by the constructor that takes a code and a string; requests with a class of
    // their own keep their texts inside that class.
    std::wstring text;
    std::int32_t value = 0;  // kServerTime
    std::uint8_t flag = 0;   // kRecoverOrders
};

}  // namespace dorvane::vexa::api
