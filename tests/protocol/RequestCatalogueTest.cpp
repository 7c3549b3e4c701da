/*
 * Pins the tables that describe the requests, the exported calls and the inbound answers, so that
 * a changed row shows up as a failing test. The first two tests check identity: distinct names,
 * lookups by name and by id that give back the very same row, and exports that point at their
 * request rows. The next two list by name the rows that depart from the usual pattern, so adding
 * such a row means editing a list here. The last two compare the tables with data from outside
 * them: a list of Tags kept as text, and the protocol description loaded through
 * ShippedProtocol().
 */
#include "client/protocol/RequestCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/protocol/KVXFieldType.h"
#include "tests/protocol/ShippedProtocol.h"

namespace ZqL::KVX {
namespace {

using Names = std::set<std::string>;

// Collects the names of the rows that satisfy pred into a set, so the comparisons below ignore
// table order and print the differing names on failure. A name that occurred twice would show
// once, which is why the uniqueness of names is tested separately.
template <typename Row, typename Pred>
Names NamesWhere(std::span<const Row> rows, Pred pred) {
    Names names;
    for (const Row& row : rows) {
        if (pred(row)) names.insert(row.name);
    }
    return names;
}

// The numbers fit together: there are 201 odd indices from 1 to 401, 12 of them are gaps, and the
// remaining 189 plus a single row of kind 16 make the 190 rows. A new request therefore changes
// the row count and, if it is of kind 17, the expected index set as well.
TEST(RequestCatalogueTest, RequestRowsAreCompleteAndDistinct) {
    const auto requests = KVXRequestCatalogue();
    ASSERT_EQ(requests.size(), 190u);

    Names names;
    std::set<std::int32_t> tags;
    std::set<std::uint32_t> protocol17;
    for (const KVXRequestRow& row : requests) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(tags.insert(row.tag).second) << row.name << " Tag " << row.tag;
        // Indices need to be distinct just within kind 17. A row of another kind must be {16, 3},
        // and its index 3 does not clash because 3 is among the gaps of kind 17.
        if (row.kind == 17) {
            EXPECT_TRUE(protocol17.insert(row.index).second) << row.name;
        } else {
            EXPECT_EQ(row.kind, 16u) << row.name;
            EXPECT_EQ(row.index, 3u) << row.name;
        }
        // The offset of a row in the table is its id, so the enum and the table must stay in the
        // same order: the row at offset 5 has to be the one returned for id 5. Comparing addresses
        // rather than contents also rules out a lookup that returns a copy.
        EXPECT_EQ(&KVXGetRequestRow(static_cast<KVXRequestId>(&row - requests.data())), &row);
        EXPECT_EQ(KVXFindRequest(row.name), &row);
    }
    // Every odd index up to 401, but the answer types and the ids the gateway keeps for itself.
    std::set<std::uint32_t> expected;
    const std::set<std::uint32_t> gaps = {3, 5, 7, 9, 11, 13, 15, 17, 41, 219, 223, 231};
    for (std::uint32_t i = 1; i <= 401; i += 2) {
        if (gaps.count(i) == 0) expected.insert(i);
    }
    // Set equality works both ways: it catches an index that no row uses as well as a row that
    // uses a gap or an index beyond 401.
    EXPECT_EQ(protocol17, expected);
    // GetMessage is the answer name that the export GetMessageC waits for, not a request, so the
    // lookup must miss. A null name must give null too.
    EXPECT_EQ(KVXFindRequest("GetMessage"), nullptr);
    EXPECT_EQ(KVXFindRequest(nullptr), nullptr);
}

// Splits the exports in two: session rows, which have no request, and the others, which must point
// at one. The request pointers gathered on the way show which requests no export reaches.
TEST(RequestCatalogueTest, ExportRowsAreCompleteAndCallTheirBuilders) {
    const auto exports = KVXExportCatalogue();
    ASSERT_EQ(exports.size(), 197u);

    Names names;
    Names called;
    for (const KVXExportRow& row : exports) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_EQ(KVXFindExport(row.name), &row);
        EXPECT_EQ(&KVXGetExportRow(static_cast<KVXExportId>(&row - exports.data())), &row);
        // A session row carries no request, so the loop must move on before the checks below,
        // which dereference row.request.
        if (row.session) {
            EXPECT_EQ(row.request, nullptr) << row.name;
            continue;
        }
        ASSERT_NE(row.request, nullptr) << row.name;
        called.insert(row.request->name);
        // Equal data pointers mean that the export uses the argument array of its request itself,
        // so a change to the request's arguments reaches the export without a second edit.
        EXPECT_EQ(row.args.data(), row.request->args.data()) << row.name;
        // An export waits exactly when it names an answer to wait for; neither may be set without
        // the other.
        EXPECT_EQ(row.waits, row.answer != nullptr) << row.name;
        // An export bears the name of its request, except those that call InitConnectSession.
        // CInitConnectSession and CInitConnectSession2 are the two that make use of this.
        if (std::strcmp(row.name, row.request->name) != 0) {
            EXPECT_STREQ(row.request->name, "InitConnectSession") << row.name;
        }
    }
    EXPECT_EQ(NamesWhere(exports, [](const KVXExportRow& r) { return r.session; }),
              (Names{"Init", "InitWithEvent", "CClose", "SetMainFrmHWND", "ConnectToServer",
                     "ReConnectToServer", "CheckNetwork", "GetConnectAddress", "GetWDSIP"}));
    // Of the 197 exports 9 are session rows, which leaves 188 that call a request.
    // InitConnectSession is called by two of them, hence 187 distinct requests, and 190 less 187
    // gives the three uncalled names below. GetWDSIP is in both lists: its export is a session
    // row, so the request of that name stays uncalled.
    EXPECT_EQ(called.size(), 187u);
    EXPECT_EQ(NamesWhere(KVXRequestCatalogue(),
                         [&](const KVXRequestRow& r) { return called.count(r.name) == 0; }),
              (Names{"RequestTag9", "CheckLoginAlt", "GetWDSIP"}));
    EXPECT_EQ(KVXFindExport("GetMessage"), nullptr);
}

// Body field i from argument i+1 and nothing else, but for the rows that say otherwise.
TEST(RequestCatalogueTest, OnlyTheNamedRowsDepartFromTheArgumentRule) {
    Names departing;
    for (const KVXRequestRow& row : KVXRequestCatalogue()) {
        // A row stays plain while it has no extra writes and its argument i goes to body field i.
        // One argument placed elsewhere, or one extra write, puts the row in the departing list.
        bool plain = row.writes.empty();
        // Shared by the arguments and the extra writes of one row, so that no body field is filled
        // twice, whichever of the two fills it.
        std::set<int> bodyFields;
        for (std::size_t i = 0; i < row.args.size(); ++i) {
            const KVXRequestArg& arg = row.args[i];
            // Event sinks and windows are argument kinds that a request row must not have, since
            // its arguments describe what goes into a message.
            EXPECT_NE(arg.kind, KVXArgKind::EventSink) << row.name;
            EXPECT_NE(arg.kind, KVXArgKind::Window) << row.name;
            if (arg.place == KVXFieldPlace::Body) {
                EXPECT_TRUE(bodyFields.insert(arg.field).second) << row.name;
            }
            plain = plain && arg.place == KVXFieldPlace::Body && arg.field == i;
        }
        for (const KVXFieldWrite& write : row.writes) {
            if (write.place == KVXFieldPlace::Head) {
                // Extra head writes may go to fields 2, 5 and 6 alone. These are string fields in
                // ExpectCommonHead, where 2 is AcctNo and 6 is SessionID.
                EXPECT_TRUE(write.field == 2 || write.field == 5 || write.field == 6) << row.name;
            } else {
                EXPECT_TRUE(bodyFields.insert(write.field).second) << row.name;
            }
        }
        if (!plain) departing.insert(row.name);
    }
    EXPECT_EQ(departing, (Names{"CheckLogin", "InitConnectSession", "isB2BAcct", "isFirstLogin",
                                "GetAvgPrice_6838", "GetLauncherInfo", "GetHisData",
                                "GetChartCloseTime", "CCShowFastTrade"}));
}

TEST(RequestCatalogueTest, ExportPropertiesMatchTheirPublishedLists) {
    const auto exports = KVXExportCatalogue();
    // Wraps a predicate so that session rows never match. Without it they could turn up in lists
    // such as "no wait", which are meant for exports that send a request. The cases that use a
    // bare predicate claim more: no session row has that property either.
    auto requestPattern = [](auto pred) {
        return [pred](const KVXExportRow& r) { return !r.session && pred(r); };
    };
    struct Case {
        const char* what;
        Names actual;
        Names expected;
    };
    // Each entry holds the names found and the names wanted, both worked out before the loop below
    // compares them, so one wrong list does not hide the others. The lists may overlap: the seven
    // exports under "no wait" also stand under "no link check". The seven under "waits in vain"
    // wait for names that kPublishedInboundTable does not contain.
    const Case cases[] = {
        {"no link check",
         NamesWhere(exports, requestPattern([](const KVXExportRow& r) {
                        return r.link == KVXLinkCheck::NoCheck;
                    })),
         {"GetLauncherInfo", "GetChartCloseTime", "CCShowFastTrade", "isB2BAcct", "isFirstLogin",
          "SMSNotify_NonCompany", "InsertLoginHist", "GetVEXALocationInfo_QMX",
          "GetCMESubscription", "CInitConnectSession", "WriteApproveLog", "WriteErrorLog", "LogOut",
          "Kurvex_LogOut", "UpdateVersion", "AddStopLimitLog", "AddUserInOutLog"}},
        {"waits for OnOpen",
         NamesWhere(exports, [](const KVXExportRow& r) { return r.link == KVXLinkCheck::OnOpen; }),
         {"CInitConnectSession2"}},
        {"no wait",
         NamesWhere(exports, requestPattern([](const KVXExportRow& r) { return !r.waits; })),
         {"WriteApproveLog", "WriteErrorLog", "LogOut", "Kurvex_LogOut", "UpdateVersion",
          "AddStopLimitLog", "AddUserInOutLog"}},
        {"waits in vain",
         NamesWhere(exports, requestPattern(
                                 [](const KVXExportRow& r) { return r.waits && !r.answerFilled; })),
         {"FFInputOrder_NIMBO", "FFAllOrder", "FFMapContractCode", "FFGetHeartBeat",
          "FFGetDoneOrderInfo", "FFInputOrder_DDE", "FFWithdrawOrder_DDE"}},
        {"UTF-8 text",
         NamesWhere(exports,
                    [](const KVXExportRow& r) { return r.result == KVXResultForm::Utf8Text; }),
         {"GetMessageC", "GetAgreement", "GetStockFutureName", "FFGetContractInfo",
          "FFGetContractInfo_WithEx", "FFGetOrderType"}},
        {"flag with 1",
         NamesWhere(exports,
                    [](const KVXExportRow& r) { return r.result == KVXResultForm::FlagOrOne; }),
         {"ApproveOrder_WIthLimit", "RejectOrder_WithLimit"}},
        {"null text while down",
         NamesWhere(exports,
                    [](const KVXExportRow& r) { return r.result == KVXResultForm::TextOrNull; }),
         {"TwoFA_CheckUserExist", "TwoFA_VerifyPasscode"}},
        {"waits and drops the answer",
         NamesWhere(exports, requestPattern([](const KVXExportRow& r) {
                        return r.waits && r.result == KVXResultForm::NoResult;
                    })),
         {"InsertLoginHist", "LogData"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;

    // Maps an export to the answer it waits for where the two names differ. Rows without an answer
    // are skipped, as strcmp must not be given null.
    std::map<std::string, std::string> renamed;
    for (const KVXExportRow& row : exports) {
        if (row.answer != nullptr && std::strcmp(row.answer, row.name) != 0) {
            renamed[row.name] = row.answer;
        }
    }
    EXPECT_EQ(renamed,
              (std::map<std::string, std::string>{{"GetMessageC", "GetMessage"},
                                                  {"CCShowFastTrade", "ShowFastTrade"},
                                                  {"GetPassword2", "GetPassword"},
                                                  {"CInitConnectSession", "InitConnectSession"},
                                                  {"CInitConnectSession2", "InitConnectSession"}}));
}

// The inbound Tags and the store names they fill, as the gateway protocol publishes them.
const char kPublishedInboundTable[] =
    "0 CheckLogin, 4 RequestOnlineUser, 5 RemoveUser, 7 GetEXEInfo_B2B, 8 "
    "GetLauncherInfo_B2B, 10 GetMarginCallReport, 11 GetAgreement_B2B_New, 12 "
    "GetMessage_B2B_New, 13 InsertLoginHist, 14 GetVEXALocationInfo_QMX, 15 "
    "GetCMESubscription, 100 SendHeartbeatMsg, 101 CheckLogin, 102 CheckLogin, 103 "
    "ShowLoginTChart, 104 InputStopOrder, 105 MonitorStopOrder, 106 RecoverStopOrders, 107 "
    "WithdrawMonitorStopOrder, 108 ReInputStopOrder, 109 AllowServerStop, 120 GetEncryptStr, "
    "121 GetMarginByMarginCalculator, 123 GetDefaultContracts_ZUDO, 124 AllowAccumQuickTrade, "
    "125 SynTime, 126 GetPromotion, 127 Game_CheckDorvaneClient, 128 GetAntennaPassword, 129 "
    "GetStockFutureLotSize, 130 RejectOrder_WithLimit, 131 ApproveOrder_WIthLimit, 132 "
    "GetSupervisorEquity, 133 GetAvgPrice_6838, 134 InsertPosition_6838, 135 "
    "GetAllowance_ClientList, 136 SMSNotify, 138 AllowSMSNotif, 139 CheckDKSurvey, 140 "
    "IsDKSurveyPassed, 141 GetSurveyInfo, 142 GetSurveyDetail, 143 "
    "GetEstablishClient_BlackList, 144 Equity, 145 Equity_LongOptions, 146 "
    "GetSpan_LongOptionsPositions, 147 GetSpan, 148 GetSpan_RollOrder, 149 GetSpan1, 150 "
    "InputOrder, 151 ReInputOrder, 152 GetContractMultiplier, 153 ReduceOrder, 154 "
    "CheckLogin, 155 CheckLogin_Kurvex, 156 ApproveOrder, 157 RejectOrder, 158 GetAcct, 159 "
    "GetAllBalance, 160 SGetAllBalance, 161 SGetAllBalance_Roll, 162 GetMaxDContract, 163 "
    "ChangePwd, 164 GetContracts, 165 GetDefaultContracts, 166 CheckSupervisor, 167 "
    "RecoverOrders, 168 GetAvgPrice, 169 QuoteRequest, 170 RequestList, 174 GetMessage, 175 "
    "GetAgreement, 177 GetDPIP, 178 GetLastTradingDate, 179 GetInterestRate, 180 "
    "GetPriceRange, 181 GetEXEInfo, 182 GetLauncherInfo, 183 GetLatestVersion, 184 "
    "GetSystemMsg, 185 GetPermission, 186 AllowLFAdvChart, 187 CheckWebServer, 188 "
    "GetOpenInterest, 189 CalculatedIndexPermission, 192 getProdVersion, 193 getProdLink, 194 "
    "getProdSize, 195 GetAEDataPumpIP, 196 GetTime, 197 SGetAcct, 198 GetHisData, 199 "
    "GetMinHisData, 200 GetWDSIP, 201 GetHeartBeat, 202 GetIndexPreviousClosing, 203 "
    "GetUserType, 204 GetStockFutureName, 205 AllowRollOrder, 206 RollTradeInfo, 207 "
    "GetDoneOrderInfo, 208 Kurvex_Profile, 209 Kurvex_Modify, 210 GetMarginTable, 211 "
    "GetChartCloseTime, 212 HalfDayMarket, 213 ShowFastTrade, 214 InitConnectSession, 216 "
    "FFGetAcct, 217 FFInputOrder, 219 FFGetOpenPosition, 220 FFGetEquity, 221 "
    "FFWithdrawOrder, 223 FFGetDefaultContract, 224 FFGetTradableContract, 226 FFGetSpread, "
    "228 FFGetContractInfo, 232 FFGetOptionContract, 233 isB2BAcct, 234 GetPassword, 235 "
    "isFirstLogin, 236 RecoverOrders_VEXA, 238 GetPositions, 239 GetQMXIP, 240 "
    "GetAllBalance_MultiCurr, 241 InputStopOrder_MultiCurr_AHFT, 242 "
    "InputOrder_MultiCurr_AHFT, 243 RecoverStopOrders_AHFT, 244 RecoverOrders_VEXA_AHFT, 245 "
    "RecoverOrders_AHFT, 246 GetServerVersion, 247 GetServerTime, 248 FFGetOrderType, 249 "
    "FFGetOpenPosition_WithLME, 250 FFAllOrder2, 251 SMSNotify_NonCompany, 252 GetExchRate, "
    "253 InputStopOrder_MultiCurr, 254 SUV_GetAllLogin_AHFT, 255 GetVEXALocationInfo, 256 "
    "SGetAllBalance_Roll_MultiCurr, 257 AllowTPlus1Session, 258 CheckTPlus1, 259 "
    "ReInputOrder_MultiCurr_AHFT, 260 InputOrder_MultiCurr_AHFT_NonOffice, 261 "
    "SGetAllBalance_MultiCurr, 262 FFGetValPerPoint, 263 FFRequestList, 264 FFGetAcct_B2B, "
    "265 FFGetValPerPoint_WithEx, 266 FFGetAllB2BAcct_SUV, 267 FFGetMarginCallList, 268 "
    "FFGetAllowance, 269 GetPositions_New, 270 initFFStrikePriceDecimal, 271 "
    "initFFGammaMultiple, 272 FFGetLastTradingDate, 273 checkValidPassword, 274 "
    "isFirstLogin_new, 275 getePasswordKey, 276 FFAllOrder_By_UserId, 277 SMSMarginCall, 278 "
    "InputMarginCallRemark, 279 GetMarginCallList_New, 280 GetMarginCallRemark_History, 281 "
    "TwoFA_CheckUserExist, 282 TwoFA_VerifyPasscode, 283 GetMarginCallList_WithNetOptValue, "
    "284 InputOrder_MultiCurr_AHFT_NEW, 285 FFInputOrder_NEW, 388 LogData, 389 "
    "GetCommodityListStockFutures, 390 FFGetContractInfo_WithEx, 391 "
    "initFFStrikePriceDecimal_WithEx, 392 FFGetLastTradingDate_WithEx, 393 "
    "FFGetOptionContractCompact, 394 GetAllowance";

// Parses the text table into a map and compares it with KVXInboundAnswers() in both directions, so
// a Tag that is missing, added or renamed on either side fails.
TEST(RequestCatalogueTest, InboundAnswersAreThePublishedTable) {
    std::map<std::int32_t, std::string> published;
    std::istringstream in(kPublishedInboundTable);
    std::string row;
    // Splits at commas, then reads a number and a word; the extraction skips the leading space.
    // The piece " 4 RequestOnlineUser" gives Tag 4 and that name. Names must therefore contain
    // neither commas nor spaces.
    while (std::getline(in, row, ',')) {
        std::istringstream fields(row);
        // Stays -1 if nothing can be extracted, so an empty piece would end up in the map as an
        // entry of its own and spoil the count.
        std::int32_t tag = -1;
        std::string name;
        fields >> tag >> name;
        ASSERT_TRUE(published.emplace(tag, name).second) << tag;
    }
    ASSERT_EQ(published.size(), 177u);

    std::map<std::int32_t, std::string> derived;
    std::set<std::string> namesInRange;
    std::size_t inRange = 0;
    for (const KVXInboundAnswer& entry : KVXInboundAnswers()) {
        EXPECT_TRUE(derived.emplace(entry.tag, entry.answer).second) << entry.tag;
        EXPECT_EQ(KVXFindInboundAnswer(entry.tag), &entry);
        // Leaves out Tags 0, 101 and 102, which takes the 177 entries down to 174. Those three
        // answer CheckLogin, as Tag 154 does; without them each name occurs once, so the number of
        // distinct names equals the number of Tags.
        if (entry.tag >= 4 && entry.tag <= 394 && entry.tag != 101 && entry.tag != 102) {
            ++inRange;
            namesInRange.insert(entry.answer);
        }
    }
    EXPECT_EQ(derived, published);
    EXPECT_EQ(inRange, 174u);
    EXPECT_EQ(namesInRange.size(), 174u);

    ASSERT_NE(KVXFindInboundAnswer(101), nullptr);
    EXPECT_STREQ(KVXFindInboundAnswer(101)->fixedText, "SF");
    ASSERT_NE(KVXFindInboundAnswer(102), nullptr);
    EXPECT_STREQ(KVXFindInboundAnswer(102)->fixedText, "X");
    // Tag 154 also answers CheckLogin but has no fixed text, unlike 101 and 102. The lookup is
    // dereferenced directly here, which relies on 154 being in the table.
    EXPECT_EQ(KVXFindInboundAnswer(154)->fixedText, nullptr);
    // Tags below, above and in the holes of the table, for example 9 between 8 and 10, must give
    // null and not a neighbouring entry.
    for (std::int32_t tag : {-1, 1, 2, 3, 9, 137, 218, 395, 100000}) {
        EXPECT_EQ(KVXFindInboundAnswer(tag), nullptr) << tag;
    }
}

// Gives -1 for a null type or an absent field, so callers can pass on a lookup that failed and
// have it reported by their comparison.
int FieldTypeIndex(KVXMapFieldType* type, std::uint32_t i) {
    KVXFieldType* field = type != nullptr ? type->GetFieldType(i) : nullptr;
    return field != nullptr ? field->GetTypeIndex() : -1;
}

// Integers and doubles have field types of their own; any other argument kind is expected in a
// string field. A new numeric kind needs its own case here, or the default will take it for a
// string.
int ExpectedTypeIndex(KVXArgKind kind) {
    switch (kind) {
        case KVXArgKind::Int32:
            return kKVXInt;
        case KVXArgKind::Int64:
            return kKVXInt64;
        case KVXArgKind::Double:
            return kKVXDouble;
        default:
            return kKVXString;
    }
}

// The head and body of message type {kind, 0, index}, null when absent or not structs.
struct HeadBody {
    KVXMapFieldType* head = nullptr;
    KVXMapFieldType* body = nullptr;
};

// Checks the type index before the cast to KVXMessageType, and HasStructHeadBody() before the
// casts to KVXMapFieldType, as static_cast verifies nothing itself. If a check fails, both
// pointers stay null.
HeadBody FindMessage(KVXFieldTypeManager* manager, std::uint32_t kind, std::uint32_t index) {
    KVXFieldType* type = manager->FindType(KVXFieldTypeID(kind, 0, index), true);
    if (type == nullptr || type->GetTypeIndex() != kKVXMessage) return {};
    auto* message = static_cast<KVXMessageType*>(type);
    if (!message->HasStructHeadBody()) return {};
    return {static_cast<KVXMapFieldType*>(message->GetHeadType()),
            static_cast<KVXMapFieldType*>(message->GetBodyType())};
}

// Checks the first seven head fields by type and three of them by name. The head must not be null:
// FieldTypeIndex would cope with that, but the name lookups dereference it.
void ExpectCommonHead(KVXMapFieldType* head, const std::string& what) {
    const int expected[] = {kKVXInt, kKVXString, kKVXString, kKVXString,
                            kKVXInt, kKVXString, kKVXString};
    for (std::uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(FieldTypeIndex(head, i), expected[i]) << what << " head field " << i;
    }
    // Starts at 99 so that the first check, which wants 0 for Tag, cannot pass on a value that
    // FindFieldIndex never set.
    std::uint32_t i = 99;
    EXPECT_TRUE(head->FindFieldIndex("Tag", i) && i == 0) << what;
    EXPECT_TRUE(head->FindFieldIndex("AcctNo", i) && i == 2) << what;
    EXPECT_TRUE(head->FindFieldIndex("SessionID", i) && i == 6) << what;
}

// Looks up the message type of each catalogue row in the loaded protocol and checks that each
// field the row fills exists there with the right type. This ties the field numbers in the
// catalogue to the protocol file.
TEST(RequestCatalogueTest, ShippedProtocolHoldsEveryTypeTheCatalogueWrites) {
    KVXFieldTypeManager* manager = testing_support::ShippedProtocol();
    ASSERT_NE(manager, nullptr);

    for (const KVXRequestRow& row : KVXRequestCatalogue()) {
        const HeadBody m = FindMessage(manager, row.kind, row.index);
        ASSERT_NE(m.head, nullptr) << row.name;
        ExpectCommonHead(m.head, row.name);
        for (const KVXRequestArg& arg : row.args) {
            // An argument with no place is not put into the message, so there is no field to
            // check.
            if (arg.place == KVXFieldPlace::None) continue;
            KVXMapFieldType* target = arg.place == KVXFieldPlace::Head ? m.head : m.body;
            EXPECT_EQ(FieldTypeIndex(target, arg.field), ExpectedTypeIndex(arg.kind))
                << row.name << " field " << int(arg.field);
        }
        for (const KVXFieldWrite& write : row.writes) {
            KVXMapFieldType* target = write.place == KVXFieldPlace::Head ? m.head : m.body;
            // Extra writes store text, so their target must be a string field in the head and in
            // the body alike.
            EXPECT_EQ(FieldTypeIndex(target, write.field), kKVXString) << row.name;
        }
    }
    // Types 3 and 219 belong to the gaps in the request indices, so the loop over the catalogue
    // does not reach them in kind 17. They must have the common head and a string as body field 0.
    for (std::uint32_t answer : {3u, 219u}) {
        const HeadBody m = FindMessage(manager, 17, answer);
        ASSERT_NE(m.head, nullptr) << answer;
        ExpectCommonHead(m.head, "answer " + std::to_string(answer));
        EXPECT_EQ(FieldTypeIndex(m.body, 0), kKVXString) << answer;
    }
}

}  // namespace
}  // namespace ZqL::KVX
