#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// How the client library's reply texts are cut into records. A reply is one text whose
// fields are separated by "~:~"; its first skipFields fields are a header, the rest fall into
// records of fieldsPerRecord consecutive fields, and a trailing incomplete group is dropped.
// Order-reply broadcasts use "|" between the fields of one record and have no layout row.
namespace dorvane::vexa::api {

inline constexpr std::wstring_view kFieldSeparator = L"~:~";
inline constexpr std::int32_t kFieldSeparatorLength = 3;
inline constexpr wchar_t kBarSeparator = L'|';
inline constexpr std::int32_t kBarSeparatorLength = 1;
// Field positions kept per record, for both forms.
inline constexpr std::int32_t kMaxRecordFields = 24;

struct ReplyLayout {
    std::int32_t id;               // the request Tag of the call whose answer this describes
    std::int32_t fieldsPerRecord;  // 1 to 23
    std::int32_t skipFields;       // header fields of the whole text
    std::int32_t flag;             // class value carried with the row; nothing reads it
};

// Looked up by id in row order, the first match winning: 240 stands twice and the second row
// is never reached. 10249 and 10250 are not Tags but the futures and futures-options forms of
// the FFGetOpenPosition_WithLME answer.
inline constexpr std::array<ReplyLayout, 58> kReplyLayouts{{
    {244, 19, 0, 0},    // RecoverOrders_VEXA_AHFT
    {276, 23, 0, 0},    // FFAllOrder_By_UserId
    {249, 12, 0, 0},    // FFGetOpenPosition_WithLME (not decoded under this id)
    {240, 9, 0, 0},     // GetAllBalance_MultiCurr
    {121, 1, 0, 0},     // GetMarginByMarginCalculator (not decoded)
    {243, 13, 0, 0},    // RecoverStopOrders_AHFT
    {261, 8, 0, 0},     // SGetAllBalance_MultiCurr
    {256, 8, 0, 0},     // SGetAllBalance_Roll_MultiCurr
    {132, 3, 0, 0},     // GetSupervisorEquity
    {168, 8, 0, 0},     // GetAvgPrice
    {169, 1, 0, 0},     // QuoteRequest (not decoded)
    {268, 2, 0, 0},     // FFGetAllowance
    {394, 2, 0, 0},     // GetAllowance (not decoded)
    {283, 17, 0, 0},    // GetMarginCallList_WithNetOptValue
    {206, 4, 0, 0},     // RollTradeInfo
    {188, 2, 0, 0},     // GetOpenInterest
    {254, 1, 0, 0},     // SUV_GetAllLogin_AHFT
    {220, 8, 0, 0},     // FFGetEquity
    {240, 9, 0, 0},     // GetAllBalance_MultiCurr (shadowed)
    {10249, 12, 0, 0},  // FFGetOpenPosition_WithLME, futures ("FFGetOpenPosition_WithLME_FF")
    {10250, 11, 0, 0},  // FFGetOpenPosition_WithLME, options ("FFGetOpenPosition_WithLME_FFO")
    {203, 1, 0, 2},     // GetUserType
    {174, 2, 0, 0},     // GetMessageC
    {258, 1, 0, 0},     // CheckTPlus1 (not decoded)
    {143, 1, 0, 0},     // GetEstablishClient_BlackList
    {239, 2, 0, 0},     // GetQMXIP (taken as plain text)
    {14, 7, 0, 0},      // GetVEXALocationInfo_QMX
    {185, 6, 0, 0},     // GetPermission
    {164, 3, 0, 0},     // GetContracts
    {223, 1, 0, 2},     // FFGetDefaultContract
    {262, 4, 0, 0},     // FFGetValPerPoint (not decoded)
    {228, 4, 0, 0},     // FFGetContractInfo
    {390, 5, 0, 0},     // FFGetContractInfo_WithEx
    {152, 2, 0, 0},     // GetContractMultiplier
    {165, 5, 0, 0},     // GetDefaultContracts
    {204, 4, 0, 0},     // GetStockFutureName
    {158, 3, 0, 5},     // GetAcct
    {216, 4, 0, 5},     // FFGetAcct
    {232, 19, 0, 0},    // FFGetOptionContract, also "FFGetOptionContractCompact" expanded
    {248, 5, 0, 0},     // FFGetOrderType
    {207, 3, 0, 0},     // GetDoneOrderInfo
    {226, 2, 0, 0},     // FFGetSpread
    {271, 3, 0, 0},     // initFFGammaMultiple (not decoded)
    {270, 2, 0, 0},     // initFFStrikePriceDecimal
    {391, 3, 0, 0},     // initFFStrikePriceDecimal_WithEx
    {265, 5, 0, 0},     // FFGetValPerPoint_WithEx
    {129, 2, 0, 0},     // GetStockFutureLotSize
    {252, 3, 0, 0},     // GetExchRate
    {224, 1, 0, 0},     // FFGetTradableContract
    {15, 2, 1, 0},      // GetCMESubscription
    {210, 2, 0, 0},     // GetMarginTable
    {131, 1, 0, 0},     // ApproveOrder_WIthLimit (not decoded)
    {130, 1, 0, 0},     // RejectOrder_WithLimit (not decoded)
    {178, 3, 0, 0},     // GetLastTradingDate
    {272, 6, 0, 0},     // FFGetLastTradingDate
    {392, 7, 0, 0},     // FFGetLastTradingDate_WithEx
    {202, 2, 0, 0},     // GetIndexPreviousClosing
    {281, 3, 0, 0},     // TwoFA_CheckUserExist
}};

// The decoder keeps the positions of one record's fields in a fixed table.
static_assert([] {
    for (const ReplyLayout& row : kReplyLayouts) {
        if (row.fieldsPerRecord < 1 || row.fieldsPerRecord >= kMaxRecordFields) return false;
        if (row.skipFields < 0) return false;
    }
    return true;
}());

}  // namespace dorvane::vexa::api
