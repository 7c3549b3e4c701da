#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Records decoded from the gateway's answers about orders, stop orders, positions, balances,
// allowances, margin calls and roll-trade legs, and the two order replies of the broker's
// "|" broadcasts. Plain values: every member starts at its default and a missing or
// unconvertible field leaves it there. The comment after a member names the reply field
// that fills it.
namespace dorvane::vexa::api::entity {

// One foreign order of the user (FFAllOrder_By_UserId).
struct FFAllOrder_By_UserIdResponse {
    std::wstring orderNo;                 // 0
    std::wstring referenceNo;             // 1
    std::wstring inputBy;                 // 19
    std::wstring text19;                  // 3
    std::wstring text20;                  // 4
    std::int32_t number23 = 0;            // 5
    std::int32_t number24 = 0;            // 6
    std::wstring contractCode;            // 7
    std::wstring status;                  // 8
    std::int32_t side = 0;                // 9
    std::int32_t quantity = 0;            // 10
    std::int32_t tradedQuantity = 0;      // 11
    double price = 0.0;                   // 12
    std::optional<double> executedPrice;  // 13
    std::int32_t orderType = 0;           // 14
    std::wstring executedTime;            // 15
    std::wstring text21;                  // 16
    std::wstring orderTime;               // 17
    std::wstring message;                 // 18
    std::wstring account;                 // 2
    std::wstring withdrawnBy;             // 20
    std::wstring aeCode;                  // 21
    double conditionPrice = 0.0;          // 22

    bool operator==(const FFAllOrder_By_UserIdResponse&) const = default;
};

// One local order fetched again after login (RecoverOrders_VEXA_AHFT).
struct RecoverOrders_VEXA_AHFTRespsonse {
    std::wstring orderNo;                 // 0
    std::wstring account;                 // 1
    std::wstring contractCode;            // 2
    std::wstring orderTime;               // 3
    std::int32_t side = 0;                // 4
    double price = 0.0;                   // 5
    std::int32_t quantity = 0;            // 6
    std::int32_t tradedQuantity = 0;      // 7
    std::wstring executedTime;            // 8
    std::wstring status;                  // 9
    std::wstring aeCode;                  // 10
    std::wstring referenceNo;             // 11
    std::optional<double> executedPrice;  // 12
    std::wstring text13;                  // 13
    std::wstring inputBy;                 // 14
    std::wstring withdrawnBy;             // 15
    std::int32_t orderType = 0;           // 16
    std::wstring message;                 // 17
    std::int32_t session = 0;             // 18

    bool operator==(const RecoverOrders_VEXA_AHFTRespsonse&) const = default;
};

// One local order reply of the "|" broadcast: the members and fields of a recovered local
// order; fields the text lacks leave their members at the defaults.
struct LocalOrderReply {
    std::wstring orderNo;                 // 0
    std::wstring account;                 // 1
    std::wstring contractCode;            // 2
    std::wstring orderTime;               // 3
    std::int32_t side = 0;                // 4
    double price = 0.0;                   // 5
    std::int32_t quantity = 0;            // 6
    std::int32_t tradedQuantity = 0;      // 7
    std::wstring executedTime;            // 8
    std::wstring status;                  // 9
    std::wstring aeCode;                  // 10
    std::wstring referenceNo;             // 11
    std::optional<double> executedPrice;  // 12
    std::wstring text13;                  // 13
    std::wstring inputBy;                 // 14
    std::wstring withdrawnBy;             // 15
    std::int32_t orderType = 0;           // 16
    std::wstring message;                 // 17
    std::int32_t session = 0;             // 18

    bool operator==(const LocalOrderReply&) const = default;
};

// One foreign order reply of the "|" broadcast.
struct ForeignOrderReply {
    std::wstring orderNo;             // 0
    std::wstring referenceNo;         // 1
    std::wstring text19;              // 2
    std::wstring text20;              // 3
    std::int32_t number23 = 0;        // 4
    std::int32_t number24 = 0;        // 5
    std::wstring contractCode;        // 6
    std::wstring status;              // 7
    std::int32_t side = 0;            // 8
    std::int32_t quantity = 0;        // 9
    std::int32_t tradedQuantity = 0;  // 10
    double price = 0.0;               // 11
    double executedPrice = 0.0;       // 12
    std::int32_t orderType = 0;       // 13
    std::wstring executedTime;        // 14
    std::wstring text21;              // 15
    std::wstring orderTime;           // 16
    std::wstring message;             // 17
    std::wstring account;             // 18
    std::wstring inputBy;             // 19
    std::wstring withdrawnBy;         // 20
    std::wstring aeCode;              // 21
    double conditionPrice = 0.0;      // 22

    bool operator==(const ForeignOrderReply&) const = default;
};

// One stop order (RecoverStopOrders_AHFT). Records with another comparison, side letter or
// state than those below are not delivered.
struct RecoverStopOrders_AHFTResponse {
    std::wstring orderNumber;           // 0
    std::wstring account;               // 1
    std::wstring triggerContract;       // 2
    double triggerPrice = 0.0;          // 3
    std::int32_t compareDirection = 0;  // 4: ">" 1, "<" 0
    std::int32_t compareSide = 0;       // 5: "L" 0, "B" 1, "A" 2
    std::wstring status;                // 6: "SO", "SP" or "SW"
    std::wstring orderContract;         // 7
    double orderPrice = 0.0;            // 8
    std::int32_t quantity = 0;          // 9
    std::int32_t side = 0;              // 10
    std::wstring inputBy;               // 11
    std::int32_t lastInteger = 0;       // 12

    bool operator==(const RecoverStopOrders_AHFTResponse&) const = default;
};

// One local position line (GetAvgPrice).
struct GetAvgPriceResponse {
    std::wstring contractCode;        // 0
    std::int32_t boughtQuantity = 0;  // 1
    std::int32_t soldQuantity = 0;    // 2
    std::int32_t netQuantity = 0;     // 3
    double boughtPrice = 0.0;         // 4
    double soldPrice = 0.0;           // 5
    double netPrice = 0.0;            // 6
    double profitLoss = 0.0;          // 7

    bool operator==(const GetAvgPriceResponse&) const = default;
};

// One foreign futures position (FFGetOpenPosition_WithLME, futures form).
struct FFGetOpenPosition_WithLME_FFResponse {
    std::wstring exchange;            // 0
    std::wstring commodity;           // 1
    std::wstring year;                // 2
    std::wstring month;               // 3
    std::int32_t boughtQuantity = 0;  // 4
    std::int32_t soldQuantity = 0;    // 5
    std::int32_t integer6 = 0;        // 6
    double boughtPrice = 0.0;         // 7
    double soldPrice = 0.0;           // 8
    double netPrice = 0.0;            // 9
    double profitLoss = 0.0;          // 10
    std::wstring text11;              // 11

    bool operator==(const FFGetOpenPosition_WithLME_FFResponse&) const = default;
};

// One foreign futures-options position (FFGetOpenPosition_WithLME, options form).
struct FFGetOpenPosition_WithLME_FFOResponse {
    std::wstring exchange;            // 0
    std::wstring commodity;           // 1
    std::wstring type;                // 2
    std::wstring strike;              // 3
    std::wstring year;                // 4
    std::wstring month;               // 5
    std::int32_t boughtQuantity = 0;  // 6
    std::int32_t soldQuantity = 0;    // 7
    double boughtPrice = 0.0;         // 8
    double soldPrice = 0.0;           // 9
    double profitLoss = 0.0;          // 10

    bool operator==(const FFGetOpenPosition_WithLME_FFOResponse&) const = default;
};

// One local balance line per currency (GetAllBalance_MultiCurr). Field 8 is not read and
// emptyText always stays empty.
struct GetAllBalance_MultiCurrResponse {
    std::wstring key;           // 0
    double cheque = 0.0;        // 1
    double cashTransfer = 0.0;  // 2
    double baseBalance = 0.0;   // 3
    double floatingPL = 0.0;    // 4
    double allowance = 0.0;     // 5
    double marginLimit = 0.0;   // 6
    double margin = 0.0;        // 7
    std::wstring emptyText;

    bool operator==(const GetAllBalance_MultiCurrResponse&) const = default;
};

// The local allowance: no answer fills it; handed on zero-valued with the local balances.
struct GetAllowanceResponse {
    double allowance = 0.0;
    std::int32_t multiple = 0;

    bool operator==(const GetAllowanceResponse&) const = default;
};

// One foreign balance line (FFGetEquity).
struct FFGetEquityResponse {
    std::wstring text0;         // 0
    std::wstring key;           // 1
    double baseBalance = 0.0;   // 2
    double floatingPL = 0.0;    // 3
    double cashTransfer = 0.0;  // 4
    double balance8 = 0.0;      // 5
    double balance9 = 0.0;      // 6
    double balance10 = 0.0;     // 7

    bool operator==(const FFGetEquityResponse&) const = default;
};

// The foreign allowance (FFGetAllowance); the multiple is shown after the allowance.
struct FFGetAllowanceResponse {
    double allowance = 0.0;     // 0
    std::int32_t multiple = 0;  // 1

    bool operator==(const FFGetAllowanceResponse&) const = default;
};

// One supervisor balance line (SGetAllBalance_MultiCurr, SGetAllBalance_Roll_MultiCurr).
struct SGetAllBalance_MultiCurrResponse {
    double cheque = 0.0;                 // 0
    double cashTransfer = 0.0;           // 1
    double balance = 0.0;                // 2
    double floatingPL = 0.0;             // 3
    double allowance = 0.0;              // 4
    double marginLimit = 0.0;            // 5
    double margin = 0.0;                 // 6
    double marginWithOutstanding = 0.0;  // 7

    bool operator==(const SGetAllBalance_MultiCurrResponse&) const = default;
};

// The supervisor's approval figures of an account (GetSupervisorEquity).
struct GetSupervisorEquityResponse {
    double singleTradeLimit = 0.0;  // 0
    double approvalEquity = 0.0;    // 1
    double totalApproved = 0.0;     // 2

    bool operator==(const GetSupervisorEquityResponse&) const = default;
};

// One margin-call line (GetMarginCallList_WithNetOptValue).
struct GetMarginCallList_WithNetOptValueResponse {
    std::wstring text1;             // 0
    std::wstring text2;             // 1
    std::wstring text3;             // 2
    std::wstring text4;             // 9
    std::wstring text5;             // 12
    std::wstring text6;             // 13
    std::wstring text7;             // 15
    std::optional<double> figure1;  // 3
    double figure2 = 0.0;           // 4
    double figure3 = 0.0;           // 5
    double figure4 = 0.0;           // 6
    double figure5 = 0.0;           // 7
    double figure6 = 0.0;           // 8
    double figure7 = 0.0;           // 14
    // Present with 0.0 until field 16 is read; absent when that field is not a number.
    std::optional<double> figure8 = 0.0;  // 16
    bool flag1 = false;                   // 10
    bool flag2 = false;                   // 11

    bool operator==(const GetMarginCallList_WithNetOptValueResponse&) const = default;
};

// One roll-trade leg (RollTradeInfo).
struct TradePositionInfo {
    std::wstring contractCode;  // 0
    double price = 0.0;         // 1
    std::int32_t number1 = 0;   // 2
    std::int32_t number2 = 0;   // 3

    bool operator==(const TradePositionInfo&) const = default;
};

}  // namespace dorvane::vexa::api::entity
