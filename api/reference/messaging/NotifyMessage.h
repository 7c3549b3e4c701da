/*
 * Defines the tagged record that carries one notification from its producer to the processor. The
 * chosen constructor sets the type number and fills the member that belongs to it; the other
 * members keep their defaults. The processor then goes by the type alone to decide which members
 * to read. Constructors that take a single payload pointer derive the type from the pointer's
 * class, while those that take a number rely on the caller to pass a fitting one.
 */
#pragma once
// The record that raises one call of the host's event sink. Each message carries the payload
// of its type and nothing else; it is built once by its producer and only read afterwards.

#include <cstdint>
#include <memory>
#include <utility>

#include "api/entities/ResultMessages.h"
#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"

namespace dorvane::vexa::api::entity {

// An order reply as applied to the order books: the new state and the state it replaced (a
// detail without record when nothing was replaced).
struct OrderReplyMessage {
    OrderReplyMessage(qmx::ZqSharedPtrT<IOrderDetail> updated,
                      qmx::ZqSharedPtrT<IOrderDetail> replaced)
        : newOrder(std::move(updated)), previousOrder(std::move(replaced)) {}

    // Passed to the sink's onOrderReply together with previousOrder, new state first.
    qmx::ZqSharedPtrT<IOrderDetail> newOrder;
    qmx::ZqSharedPtrT<IOrderDetail> previousOrder;
};

// The notification types; the numbers are those producers and the processor agree on.
enum NotifyType : std::int32_t {
    // Each value is also the index of its row in the processor's delivery table, so renumbering a
    // type or inserting one means moving the rows with it.
    kNotifyGatewayState = 0,
    // Uses the same state member as kNotifyOrderRecovery; the type decides which sink method
    // receives the flag.
    kNotifyMessagingState = 1,
    kNotifyLoadProgress = 2,
    kNotifyLoginResult = 3,
    kNotifyPasswordChange = 4,
    kNotifyPriceUpdate = 5,
    // Needs no payload, as the type itself tells the processor which list is ready.
    kNotifyLocalOrdersReady = 6,
    kNotifyForeignOrdersReady = 7,
    kNotifyOrderReply = 8,
    kNotifyPositions = 9,
    kNotifyBalances = 10,
    kNotifyOrderPlaced = 11,
    kNotifySMSSent = 12,
    kNotifyRollTradeInfo = 13,
    kNotifyPositionEval = 14,
    kNotifyMultiCurrencyBalance = 15,
    kNotifySupervisorEquity = 16,
    kNotifyServerTime = 17,
    kNotifyMarginCallList = 18,
    kNotifyStopOrders = 19,
    kNotifyOrderRecovery = 20,
};
// One past the highest type, 20 + 1. It sizes the processor's table and bounds its range check, so
// a new type 21 needs 22 here and a row of its own. Raising the count without adding the row still
// compiles, but leaves a null function pointer in the last place.
inline constexpr std::int32_t kNotifyTypeCount = 21;

// Selects the load-progress constructor (its one argument is an int like the list types').
struct LoadProgressTag {};

// Two integer arguments without the tag would pick the messaging constructor, because an int
// converts to bool: a stage of 3 would end up as state 1 with progress still 0.
struct NotifyMessage {
    // Types 6 and 7.
    explicit NotifyMessage(std::int32_t listType) : type(listType) {}
    // Types 1 and 20.
    NotifyMessage(std::int32_t messagingType, bool open)
        : type(messagingType), state(open ? 1 : 0) {}
    // Type 2.
    NotifyMessage(LoadProgressTag, std::int32_t stage)
        : type(kNotifyLoadProgress), progress(stage) {}
    // Type 8.
    NotifyMessage(std::int32_t replyType, std::shared_ptr<OrderReplyMessage> reply)
        : type(replyType), orderReply(std::move(reply)) {}
    // From here on the overload follows from the pointer's class. A bare nullptr fits several of
    // them and does not compile, so an empty payload has to be passed as a typed pointer.
    explicit NotifyMessage(std::shared_ptr<GatewayStateMessage> stateMessage)
        : type(kNotifyGatewayState), gatewayState(std::move(stateMessage)) {}
    explicit NotifyMessage(std::shared_ptr<UserLoginResultMessage> result)
        : type(kNotifyLoginResult), loginResult(std::move(result)) {}
    explicit NotifyMessage(std::shared_ptr<PasswordChangeResultMessage> result)
        : type(kNotifyPasswordChange), passwordChangeResult(std::move(result)) {}
    explicit NotifyMessage(std::shared_ptr<OrderPlacedMessage> placed)
        : type(kNotifyOrderPlaced), orderPlaced(std::move(placed)) {}
    explicit NotifyMessage(std::shared_ptr<SMSSendResultMessage> result)
        : type(kNotifySMSSent), smsResult(std::move(result)) {}
    explicit NotifyMessage(std::shared_ptr<RollTradeInfoQueryResultMessage> info)
        : type(kNotifyRollTradeInfo), rollTradeInfo(std::move(info)) {}
    explicit NotifyMessage(qmx::ZqSharedPtrT<frontend::PositionQueryResult> result)
        : type(kNotifyPositions), positionResult(std::move(result)) {}
    explicit NotifyMessage(qmx::ZqSharedPtrT<frontend::BalanceQueryResult> result)
        : type(kNotifyBalances), balanceResult(std::move(result)) {}
    explicit NotifyMessage(qmx::ZqSharedPtrT<frontend::PositionEvalResult> result)
        : type(kNotifyPositionEval), positionEvalResult(std::move(result)) {}
    explicit NotifyMessage(qmx::ZqSharedPtrT<frontend::SGetAllBalance_MultiCurrResult> result)
        : type(kNotifyMultiCurrencyBalance), multiCurrencyBalanceResult(std::move(result)) {}
    explicit NotifyMessage(qmx::ZqSharedPtrT<frontend::GetSupervisorEquityResult> result)
        : type(kNotifySupervisorEquity), supervisorEquityResult(std::move(result)) {}
    explicit NotifyMessage(qmx::ZqSharedPtrT<frontend::QueryServerTimeResult> result)
        : type(kNotifyServerTime), serverTimeResult(std::move(result)) {}
    explicit NotifyMessage(
        qmx::ZqSharedPtrT<frontend::GetMarginCallList_WithNetOptValueResult> result)
        : type(kNotifyMarginCallList), marginCallListResult(std::move(result)) {}
    explicit NotifyMessage(qmx::ZqSharedPtrT<frontend::StopOrderQueryResult> result)
        : type(kNotifyStopOrders), stopOrderResult(std::move(result)) {}
    explicit NotifyMessage(qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult> result)
        : type(kNotifyPriceUpdate), priceUpdate(std::move(result)) {}

    // Must agree with the filled member. A message of type 0 whose gatewayState is empty, for
    // example, is dropped by the processor whatever else it holds.
    std::int32_t type;
    std::shared_ptr<GatewayStateMessage> gatewayState;
    std::shared_ptr<OrderReplyMessage> orderReply;
    std::shared_ptr<UserLoginResultMessage> loginResult;
    std::shared_ptr<PasswordChangeResultMessage> passwordChangeResult;
    std::shared_ptr<OrderPlacedMessage> orderPlaced;
    std::shared_ptr<SMSSendResultMessage> smsResult;
    std::shared_ptr<RollTradeInfoQueryResultMessage> rollTradeInfo;
    // This and the other ZqSharedPtrT members go to the sink as they are, whereas the processor
    // unpacks or wraps the shared_ptr records above.
    qmx::ZqSharedPtrT<frontend::PositionQueryResult> positionResult;
    qmx::ZqSharedPtrT<frontend::BalanceQueryResult> balanceResult;
    qmx::ZqSharedPtrT<frontend::PositionEvalResult> positionEvalResult;
    qmx::ZqSharedPtrT<frontend::SGetAllBalance_MultiCurrResult> multiCurrencyBalanceResult;
    qmx::ZqSharedPtrT<frontend::GetSupervisorEquityResult> supervisorEquityResult;
    qmx::ZqSharedPtrT<frontend::QueryServerTimeResult> serverTimeResult;
    qmx::ZqSharedPtrT<frontend::GetMarginCallList_WithNetOptValueResult> marginCallListResult;
    qmx::ZqSharedPtrT<frontend::StopOrderQueryResult> stopOrderResult;
    // Read for type 2 alone; in other messages the 0 is a default and not a stage.
    std::int32_t progress = 0;
    // Holds 1 or 0 made from the constructor's bool; the processor turns it back with a comparison
    // against zero.
    std::int32_t state = 0;
    qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult> priceUpdate;
};

}  // namespace dorvane::vexa::api::entity
