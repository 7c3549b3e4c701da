/*
 * Compares the request lines of the trace with a table written out by hand, one row for each bound
 * export. For a row the test finds the export's index by name, lets TraceRequestLine write the
 * line from one set of arguments shared by all rows, parses it and builds the expected parameters
 * from the row's fields. Both sides are ordered_json, whose objects compare in order, so a field
 * in the wrong place fails just as a missing or extra one does. A change to a traced name, key,
 * order or mask therefore has to be made here too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/diagnostics/ApiTrace.h"

namespace dorvane::vexa::api {
namespace {

using nlohmann::ordered_json;

// Says which member of the argument is traced and how it looks in the line. Text, Int, Long and
// Float all end up as JSON strings; Raw is put in without quotes, so whatever JSON the text holds
// becomes part of the line.
enum class Kind { Text, Int, Long, Float, Raw };

// One expected entry of "params". For example, order_no of kind Long in the ReduceOrder row stands
// for "order_no":"7" with the arguments used below.
struct Field {
    // Compared exactly, case included: GetEncryptStr writes "userid" where most user rows have
    // "UserID".
    const char* key;
    Kind kind;
    const char* mask;  // written in place of the value; null when the value is written
};

// What one export should trace. ReduceOrder, for instance, expects
// {"order_no":"7","reduceQty":"7","withdrawBy":"1"}, and ChangePwd expects
// {"UserID":"1","Opwd":"*","Npwd":"*"}.
struct Row {
    // The export's name exactly as in kBoundExportNames, odd spellings such as
    // ApproveOrder_WIthLimit included; RequestName gives the one written in the line.
    const char* name;
    // Holds only what is traced, which can be less than the export takes: the password given to
    // CheckLogin has no entry at all. An empty list expects an empty object.
    std::vector<Field> fields;
};

// The request line's fields of every bound export, in argument order.
const Row kRows[] = {
    {"Init", {{"ip", Kind::Text, nullptr}}},
    {"InitWithEvent", {{"ip", Kind::Text, nullptr}}},
    {"CheckLogin", {{"UserID", Kind::Text, nullptr}, {"computerName", Kind::Text, nullptr}, {"relogin", Kind::Int, nullptr}}},
    {"MonitorStopOrder", {{"OrderNo", Kind::Long, nullptr}, {"Acct", Kind::Text, nullptr}, {"Contract", Kind::Text, nullptr}, {"price", Kind::Float, nullptr}, {"Comp_Side", Kind::Text, nullptr}, {"Comp_Target", Kind::Text, nullptr}, {"o_contract", Kind::Text, nullptr}, {"o_price", Kind::Float, nullptr}, {"o_qty", Kind::Int, nullptr}, {"o_buy", Kind::Int, nullptr}, {"InputBy", Kind::Text, nullptr}}},
    {"WithdrawMonitorStopOrder", {{"OrderNo", Kind::Long, nullptr}, {"Acct", Kind::Text, nullptr}, {"Contract", Kind::Text, nullptr}, {"WithdrawBy", Kind::Text, nullptr}}},
    {"GetEncryptStr", {{"userid", Kind::Text, nullptr}}},
    {"GetMarginByMarginCalculator", {{"accode", Kind::Text, nullptr}, {"contractString", Kind::Text, nullptr}}},
    {"RejectOrder_WithLimit", {{"OrderNo", Kind::Long, nullptr}, {"msg", Kind::Text, nullptr}, {"withdrawBy", Kind::Text, nullptr}}},
    {"ApproveOrder_WIthLimit", {{"OrderNo", Kind::Long, nullptr}, {"msg", Kind::Text, nullptr}, {"InputBy", Kind::Text, nullptr}}},
    {"GetSupervisorEquity", {{"UserID", Kind::Text, nullptr}}},
    {"GetAcct", {{"UserID", Kind::Text, nullptr}}},
    {"GetMaxDContract", {{"UserID", Kind::Text, nullptr}}},
    {"CheckSupervisor", {{"UserID", Kind::Text, nullptr}}},
    {"LogOut", {{"UserID", Kind::Text, nullptr}}},
    {"GetPermission", {{"UserID", Kind::Text, nullptr}}},
    {"AllowLFAdvChart", {{"UserID", Kind::Text, nullptr}}},
    {"GetUserType", {{"UserID", Kind::Text, nullptr}}},
    {"GetDoneOrderInfo", {{"UserID", Kind::Text, nullptr}}},
    {"RecoverOrders_VEXA", {{"UserID", Kind::Text, nullptr}}},
    {"isFirstLogin_new", {{"UserID", Kind::Text, nullptr}}},
    {"getePasswordKey", {{"UserID", Kind::Text, nullptr}}},
    {"SMSNotify", {{"OrderRef", Kind::Text, nullptr}, {"OrderSide", Kind::Text, nullptr}, {"Contract", Kind::Text, nullptr}, {"donePrice", Kind::Float, nullptr}, {"doneQty", Kind::Long, nullptr}, {"ACCode", Kind::Text, nullptr}, {"Inputer", Kind::Text, nullptr}, {"Mobile", Kind::Text, nullptr}}},
    {"WriteApproveLog", {{"action", Kind::Text, nullptr}, {"status", Kind::Text, nullptr}, {"orderno", Kind::Int, nullptr}, {"contract", Kind::Text, nullptr}, {"buy", Kind::Int, nullptr}, {"qty", Kind::Int, nullptr}, {"acct", Kind::Text, nullptr}, {"inputby", Kind::Text, nullptr}, {"MarginDeficit", Kind::Text, nullptr}, {"ApprovedBy", Kind::Text, nullptr}, {"reason", Kind::Text, nullptr}}},
    {"Equity", {{"accode", Kind::Text, nullptr}}},
    {"GetAllBalance", {{"accode", Kind::Text, nullptr}}},
    {"GetAllBalance_MultiCurr", {{"accode", Kind::Text, nullptr}}},
    {"RecoverOrders", {{"accode", Kind::Text, nullptr}}},
    {"GetPositions_New", {{"accode", Kind::Text, nullptr}}},
    {"RecoverStopOrders_AHFT", {{"accode", Kind::Text, nullptr}}},
    {"RecoverOrders_VEXA_AHFT", {{"accode", Kind::Text, nullptr}}},
    {"RecoverOrders_AHFT", {{"accode", Kind::Text, nullptr}}},
    {"FFAllOrder2", {{"accode", Kind::Text, nullptr}}},
    {"InputOrder", {{"accode", Kind::Text, nullptr}, {"contract", Kind::Text, nullptr}, {"m", Kind::Int, nullptr}, {"y", Kind::Int, nullptr}, {"exchange", Kind::Text, nullptr}, {"buy", Kind::Int, nullptr}, {"price", Kind::Float, nullptr}, {"qty", Kind::Long, nullptr}, {"ae", Kind::Text, nullptr}, {"dealer", Kind::Int, nullptr}, {"inputby", Kind::Text, nullptr}, {"delta", Kind::Int, nullptr}, {"pwd", Kind::Text, "******"}, {"ordertype", Kind::Int, nullptr}, {"uniquekey", Kind::Text, nullptr}, {"inputsource", Kind::Text, nullptr}}},
    {"ReduceOrder", {{"order_no", Kind::Long, nullptr}, {"reduceQty", Kind::Int, nullptr}, {"withdrawBy", Kind::Text, nullptr}}},
    {"ApproveOrder", {{"order_no", Kind::Long, nullptr}, {"msg", Kind::Text, nullptr}}},
    {"ChangePwd", {{"UserID", Kind::Text, nullptr}, {"Opwd", Kind::Text, "*"}, {"Npwd", Kind::Text, "*"}}},
    {"GetAvgPrice", {{"accode", Kind::Text, nullptr}, {"dayTrade", Kind::Text, nullptr}}},
    {"QuoteRequest", {{"contract", Kind::Text, nullptr}, {"UserID", Kind::Text, nullptr}}},
    {"GetMessageC", {{"MsgNo", Kind::Int, nullptr}, {"version", Kind::Text, nullptr}}},
    {"GetAgreement", {{"version", Kind::Text, nullptr}}},
    {"UpdateVersion", {{"UserID", Kind::Text, nullptr}, {"version", Kind::Text, nullptr}}},
    {"GetQMXIP", {{"Source", Kind::Text, nullptr}, {"Location", Kind::Text, nullptr}}},
    {"RollTradeInfo", {{"RefNum", Kind::Text, nullptr}}},
    {"isFirstLogin", {{"UserID", Kind::Text, nullptr}, {"SessionID", Kind::Text, nullptr}}},
    {"isB2BAcct", {{"SessionID", Kind::Text, nullptr}}},
    {"FFGetAcct", {{"UserID", Kind::Text, nullptr}, {"UserType", Kind::Int, nullptr}}},
    {"FFAllOrder_By_UserId", {{"UserID", Kind::Text, nullptr}, {"UserType", Kind::Int, nullptr}}},
    {"FFInputOrder_NEW", {{"accode", Kind::Text, nullptr}, {"raw_contract_code", Kind::Text, nullptr}, {"y", Kind::Int, nullptr}, {"order_type", Kind::Int, nullptr}, {"buy", Kind::Int, nullptr}, {"price", Kind::Float, nullptr}, {"stopprice", Kind::Float, nullptr}, {"qty", Kind::Long, nullptr}, {"pc", Kind::Int, nullptr}, {"ae", Kind::Text, nullptr}, {"dealer", Kind::Int, nullptr}, {"Submitted_by", Kind::Text, nullptr}, {"Advisory", Kind::Text, nullptr}}},
    {"FFGetEquity", {{"client_no", Kind::Text, nullptr}}},
    {"GetMarginCallRemark_History", {{"client_no", Kind::Text, nullptr}}},
    {"FFWithdrawOrder", {{"accode", Kind::Text, nullptr}, {"order_no", Kind::Int, nullptr}}},
    {"FFGetContractInfo", {{"version", Kind::Int, nullptr}}},
    {"FFGetContractInfo_WithEx", {{"version", Kind::Int, nullptr}}},
    {"FFGetOptionContractCompact", {{"params", Kind::Text, nullptr}}},
    {"InputStopOrder_MultiCurr_AHFT", {{"accode", Kind::Text, nullptr}, {"contract", Kind::Text, nullptr}, {"m", Kind::Int, nullptr}, {"y", Kind::Int, nullptr}, {"exchange", Kind::Text, nullptr}, {"buy", Kind::Int, nullptr}, {"price", Kind::Float, nullptr}, {"qty", Kind::Long, nullptr}, {"ae", Kind::Text, nullptr}, {"dealer", Kind::Int, nullptr}, {"inputby", Kind::Text, nullptr}, {"delta", Kind::Int, nullptr}, {"pwd", Kind::Text, "******"}, {"ordertype", Kind::Int, nullptr}, {"uniquekey", Kind::Text, nullptr}, {"inputsource", Kind::Text, nullptr}, {"AHFT", Kind::Int, nullptr}}},
    {"ReInputOrder_MultiCurr_AHFT", {{"accode", Kind::Text, nullptr}, {"contract", Kind::Text, nullptr}, {"m", Kind::Int, nullptr}, {"y", Kind::Int, nullptr}, {"exchange", Kind::Text, nullptr}, {"buy", Kind::Int, nullptr}, {"price", Kind::Float, nullptr}, {"qty", Kind::Long, nullptr}, {"ae", Kind::Text, nullptr}, {"dealer", Kind::Int, nullptr}, {"inputby", Kind::Text, nullptr}, {"delta", Kind::Int, nullptr}, {"pwd", Kind::Text, "******"}, {"ordertype", Kind::Int, nullptr}, {"uniquekey", Kind::Text, nullptr}, {"inputsource", Kind::Text, nullptr}, {"AHFT", Kind::Int, nullptr}}},
    {"InputOrder_MultiCurr_AHFT_NEW", {{"accode", Kind::Text, nullptr}, {"contract", Kind::Text, nullptr}, {"m", Kind::Int, nullptr}, {"y", Kind::Int, nullptr}, {"exchange", Kind::Text, nullptr}, {"buy", Kind::Int, nullptr}, {"price", Kind::Float, nullptr}, {"qty", Kind::Long, nullptr}, {"ae", Kind::Text, nullptr}, {"dealer", Kind::Int, nullptr}, {"inputby", Kind::Text, nullptr}, {"delta", Kind::Int, nullptr}, {"pwd", Kind::Text, "******"}, {"ordertype", Kind::Int, nullptr}, {"uniquekey", Kind::Text, nullptr}, {"inputsource", Kind::Text, nullptr}, {"AHFT", Kind::Int, nullptr}, {"Advisory", Kind::Text, nullptr}}},
    {"FFGetOpenPosition_WithLME", {{"FFAcountNo", Kind::Text, nullptr}, {"type", Kind::Int, nullptr}}},
    {"SGetAllBalance_Roll_MultiCurr", {{"accode", Kind::Text, nullptr}, {"delta", Kind::Int, nullptr}, {"Ref", Kind::Text, nullptr}}},
    {"SGetAllBalance_MultiCurr", {{"accode", Kind::Text, nullptr}, {"delta", Kind::Int, nullptr}}},
    {"SetMainFrmHWND", {{"hwnd", Kind::Int, nullptr}}},
    {"ConnectToServer", {{"addr", Kind::Text, nullptr}}},
    {"FFGetMarginCallList", {{"client_no", Kind::Text, nullptr}, {"UserType", Kind::Int, nullptr}, {"isB2BLogin", Kind::Int, nullptr}}},
    {"FFGetAllowance", {{"ffacct", Kind::Text, nullptr}}},
    {"GetAllowance", {{"acct", Kind::Text, nullptr}}},
    {"GetCMESubscription", {{"TargetLogin", Kind::Text, nullptr}}},
    {"GetMarginCallList_New", {{"client_no", Kind::Text, nullptr}, {"UserType", Kind::Int, nullptr}, {"isFutOnly", Kind::Text, nullptr}, {"Other", Kind::Text, nullptr}}},
    {"GetMarginCallList_WithNetOptValue", {{"client_no", Kind::Text, nullptr}, {"UserType", Kind::Int, nullptr}, {"isFutOnly", Kind::Text, nullptr}, {"Other", Kind::Text, nullptr}}},
    {"InputMarginCallRemark", {{"accode", Kind::Text, nullptr}, {"isFutPosition", Kind::Text, nullptr}, {"isShowEveryday", Kind::Text, nullptr}, {"Method", Kind::Text, nullptr}, {"Remark", Kind::Text, nullptr}, {"EMRatio", Kind::Float, nullptr}, {"LoginID", Kind::Text, nullptr}}},
    {"SMSMarginCall", {{"Acct", Kind::Text, nullptr}, {"MarginCallValue", Kind::Text, nullptr}, {"Mobile", Kind::Text, nullptr}, {"Inputter", Kind::Text, nullptr}}},
    {"TwoFA_CheckUserExist", {{"VEXA_Login", Kind::Text, nullptr}}},
    {"TwoFA_VerifyPasscode", {{"VEXA_Login", Kind::Text, nullptr}, {"EnteredCode", Kind::Text, nullptr}}},
    {"LogData", {{"Func", Kind::Text, nullptr}, {"UserID", Kind::Text, nullptr}, {"Version", Kind::Text, nullptr}, {"Data", Kind::Raw, nullptr}}},
    {"CInitConnectSession2", {}},
    {"CClose", {}},
    {"GetServerTime", {}},
    {"GetStockFutureLotSize", {}},
    {"GetEstablishClient_BlackList", {}},
    {"GetContractMultiplier", {}},
    {"GetContracts", {}},
    {"GetDefaultContracts", {}},
    {"GetLastTradingDate", {}},
    {"GetInterestRate", {}},
    {"GetOpenInterest", {}},
    {"GetTime", {}},
    {"GetIndexPreviousClosing", {}},
    {"GetStockFutureName", {}},
    {"GetMarginTable", {}},
    {"FFGetDefaultContract", {}},
    {"FFGetTradableContract", {}},
    {"FFGetSpread", {}},
    {"FFGetOptionContract", {}},
    {"FFGetOrderType", {}},
    {"CheckNetwork", {}},
    {"GetConnectAddress", {}},
    {"FFGetValPerPoint", {}},
    {"initFFStrikePriceDecimal", {}},
    {"initFFStrikePriceDecimal_WithEx", {}},
    {"initFFGammaMultiple", {}},
    {"FFGetLastTradingDate", {}},
    {"FFGetLastTradingDate_WithEx", {}},
    {"GetExchRate", {}},
    {"GetVEXALocationInfo_QMX", {}},
    {"FFGetValPerPoint_WithEx", {}},
    {"ReConnectToServer", {}},
    {"SUV_GetAllLogin_AHFT", {}},
    {"CheckTPlus1", {}},
    {"GetCommodityListStockFutures", {}},
};

// Secrets the table above shows in the clear and the trace masks all the same.
const std::pair<const char*, const char*> kAlsoMasked[] = {
    {"isFirstLogin", "SessionID"}, {"isB2BAcct", "SessionID"}, {"TwoFA_VerifyPasscode", "EnteredCode"}};

// Maps an export's name to the one its request line carries. Three exports are traced under
// another name, and the rest pass through unchanged. The names are compared by content, since
// equal literals need not share an address.
const char* RequestName(const char* name) {
    if (std::strcmp(name, "InitWithEvent") == 0) return "Init_With_Event";
    if (std::strcmp(name, "CInitConnectSession2") == 0) return "CInitConnectSession";
    if (std::strcmp(name, "ApproveOrder_WIthLimit") == 0) return "ApproveOrder_WithLimit";
    return name;
}

// Walks the table once. A row whose name is unknown or whose line does not parse ends the test,
// while a wrong name or wrong parameters are reported and the walk goes on to the next row.
TEST(ApiTraceTableTest, EveryBoundExportTracesItsFieldsInOrder) {
    // An export added to the binding without a row here fails at once, before any row is tried.
    ASSERT_EQ(std::size(kRows), kBoundExportCount);
    // Every argument of every export: text "1", integer 7, number 1.5.
    std::vector<TraceValue> args(20, TraceValue("1"));
    // Gives each argument a different value in each of its three forms, so the output shows which
    // one was read: "1" for text, "7" for an integer, "1.500000" for a number. With a single value
    // for all three, a field traced with the wrong kind could pass unnoticed. The 20 arguments are
    // enough for the longest row, InputOrder_MultiCurr_AHFT_NEW, which has 18 fields.
    for (TraceValue& value : args) {
        value.integer = 7;
        value.number = 1.5;
    }
    for (const Row& row : kRows) {
        // Starts at the count, one past the last valid index, which here means "not found".
        std::size_t index = kBoundExportCount;
        for (std::size_t i = 0; i < kBoundExportCount; ++i) {
            if (std::strcmp(kBoundExportNames[i], row.name) == 0) index = i;
        }
        // Has to stop the test: the index is cast to BoundExport next, and the count itself is not
        // an export.
        ASSERT_LT(index, kBoundExportCount) << row.name << " is not bound";
        // Calls the trace function directly, so no library is loaded and no logger takes part.
        const std::string line = TraceRequestLine(static_cast<BoundExport>(index), args);
        // Parsed without exceptions: a bad line becomes a discarded value, and the next check can
        // then print the line itself.
        const ordered_json parsed = ordered_json::parse(line, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << line;
        EXPECT_EQ(parsed["src"], "API");
        EXPECT_EQ(parsed["request"], RequestName(row.name));
        // Made an object explicitly, because a default value is null and would not equal the {} of
        // an export without fields.
        ordered_json expected = ordered_json::object();
        // Keys are added in the row's order, which is the order the parsed line must have.
        for (const Field& field : row.fields) {
            // A copy, because the row is constant and the second table may still put a mask in
            // place of a null one.
            const char* mask = field.mask;
            for (const auto& [name, key] : kAlsoMasked) {
                // Both the export and the key must match. In isFirstLogin the SessionID is masked
                // this way, while the UserID beside it is still expected as "1".
                if (std::strcmp(name, row.name) == 0 && std::strcmp(key, field.key) == 0) {
                    mask = "******";
                }
            }
            // The mask is settled before the kind is looked at: a masked field shows the same text
            // whatever the value was. The continue keeps the switch below from writing the value
            // over it.
            if (mask != nullptr) {
                expected[field.key] = mask;
                continue;
            }
            switch (field.kind) {
                // A string, not a number: the line has the 1 in quotes.
                case Kind::Text: expected[field.key] = "1"; break;
                case Kind::Int:
                // Int and Long look the same in the line and read the same member, so a mix-up of
                // the two in the table would not show.
                case Kind::Long: expected[field.key] = "7"; break;
                // Numbers are written with six decimals, so 1.5 becomes "1.500000".
                case Kind::Float: expected[field.key] = "1.500000"; break;
                // The number 1, not a string: the text "1" goes into the line without quotes and
                // is parsed as JSON.
                case Kind::Raw: expected[field.key] = 1; break;
            }
        }
        // Compares keys, values and order in one step and names the export. As an EXPECT it lets
        // one run report each row that differs.
        EXPECT_EQ(parsed["params"], expected) << row.name;
    }
}

}  // namespace
}  // namespace dorvane::vexa::api
