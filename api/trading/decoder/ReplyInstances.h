#pragma once
#include <string>

#include "api/records/AccountReplyRecords.h"
#include "api/records/ContractReplyRecords.h"
#include "api/records/TradingReplyRecords.h"

// Every record type the decoder is instantiated for: its delivery form (List: the handler gets
// all accepted records of a text at once; Record: the handler gets each accepted record as it
// is decoded) and the layouts its answers are decoded with. Plain texts (one field per
// record) decode as std::wstring.
#define VEXA_REPLY_DECODE_INSTANCES(X)                              \
    X(entity::FFAllOrder_By_UserIdResponse, List, 276)              \
    X(entity::RecoverOrders_VEXA_AHFTRespsonse, List, 244)          \
    X(entity::RecoverStopOrders_AHFTResponse, List, 243)            \
    X(entity::GetAvgPriceResponse, List, 168)                       \
    X(entity::FFGetOpenPosition_WithLME_FFResponse, List, 10249)    \
    X(entity::FFGetOpenPosition_WithLME_FFOResponse, List, 10250)   \
    X(entity::GetAllBalance_MultiCurrResponse, List, 240)           \
    X(entity::FFGetEquityResponse, List, 220)                       \
    X(entity::GetMarginCallList_WithNetOptValueResponse, List, 283) \
    X(entity::FFGetAllowanceResponse, Record, 268)                  \
    X(entity::SGetAllBalance_MultiCurrResponse, Record, 261, 256)   \
    X(entity::GetSupervisorEquityResponse, Record, 132)             \
    X(entity::TradePositionInfo, Record, 206)                       \
    X(entity::TwoFA_CheckUserExistResponse, Record, 281)            \
    X(entity::UserTypeResponse, Record, 203)                        \
    X(entity::VEXALocationResponse, Record, 14)                     \
    X(entity::GetMessageResponse, Record, 174)                      \
    X(entity::PermissionResponse, Record, 185)                      \
    X(entity::GetAcctResponse, Record, 158)                         \
    X(entity::FFGetAcctResponse, Record, 216)                       \
    X(entity::CMESubscriptionResponse, Record, 15)                  \
    X(std::wstring, Record, 224, 254, 143)                          \
    X(entity::LocalContractSettlementPriceResponse, Record, 164)    \
    X(entity::LocalContractMultiplierResponse, Record, 152)         \
    X(entity::GetDefaultContractsResponse, Record, 165)             \
    X(entity::GetStockFutureNameResponse, Record, 204)              \
    X(entity::GetStockFutureLotSizeResponse, Record, 129)           \
    X(entity::ForeignFuturesResponse, Record, 223)                  \
    X(entity::FFGetContractInfoResponse, Record, 228)               \
    X(entity::FFGetContractInfo_WithExResponse, Record, 390)        \
    X(entity::FFGetOptionContractResponse, Record, 232)             \
    X(entity::FFGetOrderTypeResponse, Record, 248)                  \
    X(entity::FFGetSpreadResponse, Record, 226)                     \
    X(entity::InitFFStrikePriceDecimalRepsonse, Record, 270)        \
    X(entity::InitFFStrikePriceDecimal_WithExRepsonse, Record, 391) \
    X(entity::FFGetValPerPointResponse, Record, 265)                \
    X(entity::GetDoneOrderInfoResponse, Record, 207)                \
    X(entity::GetExchRateResponse, Record, 252)                     \
    X(entity::GetMarginTableResponse, Record, 210)                  \
    X(entity::GetLastTradingDateResponse, Record, 178)              \
    X(entity::FFGetLastTradingDateResponse, Record, 272)            \
    X(entity::FFGetLastTradingDate_WithExResponse, Record, 392)     \
    X(entity::GetOpenInterestResponse, Record, 188)                 \
    X(entity::GetIndexPreviousClosingResponse, Record, 202)
