/*
 * Sends the endpoint one inbound message per Tag and checks which waiting call in the response
 * store gets an answer, and with what text. The fixture owns the store, a recording session and
 * the endpoint that works on both. A test opens calls by answer name first, dispatches messages
 * next, and then looks at the calls, at the recorded session events and at the account and session
 * values the endpoint holds. The expected Tag-to-name pairs are parsed from one text table, so
 * that table is the place to edit when a Tag is added or renamed.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXTypedMessage.h"
#include "client/protocol/RequestCatalogue.h"
#include "client/session/PServerSideEndpoint.h"
#include "client/session/ResponseStore.h"
#include "tests/protocol/ShippedProtocol.h"
#include "tests/session/SessionTestSupport.h"

namespace {

using namespace vexa::client;

using ZqL::ZqSharedPtrT;
using ZqL::KVX::KVXMessage;

// The gateway's vocabulary as the client sees it: inbound Tag and the answer name it fills.
constexpr const char* kAnswerNames =
    "0 CheckLogin, 4 RequestOnlineUser, 5 RemoveUser, 7 GetEXEInfo_B2B, 8 GetLauncherInfo_B2B, "
    "10 GetMarginCallReport, 11 GetAgreement_B2B_New, 12 GetMessage_B2B_New, 13 InsertLoginHist, "
    "14 GetVEXALocationInfo_QMX, 15 GetCMESubscription, 100 SendHeartbeatMsg, 101 CheckLogin, "
    "102 CheckLogin, 103 ShowLoginTChart, 104 InputStopOrder, 105 MonitorStopOrder, "
    "106 RecoverStopOrders, 107 WithdrawMonitorStopOrder, 108 ReInputStopOrder, "
    "109 AllowServerStop, 120 GetEncryptStr, 121 GetMarginByMarginCalculator, "
    "123 GetDefaultContracts_ZUDO, 124 AllowAccumQuickTrade, 125 SynTime, 126 GetPromotion, "
    "127 Game_CheckDorvaneClient, 128 GetAntennaPassword, 129 GetStockFutureLotSize, "
    "130 RejectOrder_WithLimit, 131 ApproveOrder_WIthLimit, 132 GetSupervisorEquity, "
    "133 GetAvgPrice_6838, 134 InsertPosition_6838, 135 GetAllowance_ClientList, 136 SMSNotify, "
    "138 AllowSMSNotif, 139 CheckDKSurvey, 140 IsDKSurveyPassed, 141 GetSurveyInfo, "
    "142 GetSurveyDetail, 143 GetEstablishClient_BlackList, 144 Equity, 145 Equity_LongOptions, "
    "146 GetSpan_LongOptionsPositions, 147 GetSpan, 148 GetSpan_RollOrder, 149 GetSpan1, "
    "150 InputOrder, 151 ReInputOrder, 152 GetContractMultiplier, 153 ReduceOrder, "
    "154 CheckLogin, 155 CheckLogin_Kurvex, 156 ApproveOrder, 157 RejectOrder, 158 GetAcct, "
    "159 GetAllBalance, 160 SGetAllBalance, 161 SGetAllBalance_Roll, 162 GetMaxDContract, "
    "163 ChangePwd, 164 GetContracts, 165 GetDefaultContracts, 166 CheckSupervisor, "
    "167 RecoverOrders, 168 GetAvgPrice, 169 QuoteRequest, 170 RequestList, 174 GetMessage, "
    "175 GetAgreement, 177 GetDPIP, 178 GetLastTradingDate, 179 GetInterestRate, "
    "180 GetPriceRange, 181 GetEXEInfo, 182 GetLauncherInfo, 183 GetLatestVersion, "
    "184 GetSystemMsg, 185 GetPermission, 186 AllowLFAdvChart, 187 CheckWebServer, "
    "188 GetOpenInterest, 189 CalculatedIndexPermission, 192 getProdVersion, 193 getProdLink, "
    "194 getProdSize, 195 GetAEDataPumpIP, 196 GetTime, 197 SGetAcct, 198 GetHisData, "
    "199 GetMinHisData, 200 GetWDSIP, 201 GetHeartBeat, 202 GetIndexPreviousClosing, "
    "203 GetUserType, 204 GetStockFutureName, 205 AllowRollOrder, 206 RollTradeInfo, "
    "207 GetDoneOrderInfo, 208 Kurvex_Profile, 209 Kurvex_Modify, 210 GetMarginTable, "
    "211 GetChartCloseTime, 212 HalfDayMarket, 213 ShowFastTrade, 214 InitConnectSession, "
    "216 FFGetAcct, 217 FFInputOrder, 219 FFGetOpenPosition, 220 FFGetEquity, "
    "221 FFWithdrawOrder, 223 FFGetDefaultContract, 224 FFGetTradableContract, 226 FFGetSpread, "
    "228 FFGetContractInfo, 232 FFGetOptionContract, 233 isB2BAcct, 234 GetPassword, "
    "235 isFirstLogin, 236 RecoverOrders_VEXA, 238 GetPositions, 239 GetQMXIP, "
    "240 GetAllBalance_MultiCurr, 241 InputStopOrder_MultiCurr_AHFT, "
    "242 InputOrder_MultiCurr_AHFT, 243 RecoverStopOrders_AHFT, 244 RecoverOrders_VEXA_AHFT, "
    "245 RecoverOrders_AHFT, 246 GetServerVersion, 247 GetServerTime, 248 FFGetOrderType, "
    "249 FFGetOpenPosition_WithLME, 250 FFAllOrder2, 251 SMSNotify_NonCompany, 252 GetExchRate, "
    "253 InputStopOrder_MultiCurr, 254 SUV_GetAllLogin_AHFT, 255 GetVEXALocationInfo, "
    "256 SGetAllBalance_Roll_MultiCurr, 257 AllowTPlus1Session, 258 CheckTPlus1, "
    "259 ReInputOrder_MultiCurr_AHFT, 260 InputOrder_MultiCurr_AHFT_NonOffice, "
    "261 SGetAllBalance_MultiCurr, 262 FFGetValPerPoint, 263 FFRequestList, 264 FFGetAcct_B2B, "
    "265 FFGetValPerPoint_WithEx, 266 FFGetAllB2BAcct_SUV, 267 FFGetMarginCallList, "
    "268 FFGetAllowance, 269 GetPositions_New, 270 initFFStrikePriceDecimal, "
    "271 initFFGammaMultiple, 272 FFGetLastTradingDate, 273 checkValidPassword, "
    "274 isFirstLogin_new, 275 getePasswordKey, 276 FFAllOrder_By_UserId, 277 SMSMarginCall, "
    "278 InputMarginCallRemark, 279 GetMarginCallList_New, 280 GetMarginCallRemark_History, "
    "281 TwoFA_CheckUserExist, 282 TwoFA_VerifyPasscode, 283 GetMarginCallList_WithNetOptValue, "
    "284 InputOrder_MultiCurr_AHFT_NEW, 285 FFInputOrder_NEW, 388 LogData, "
    "389 GetCommodityListStockFutures, 390 FFGetContractInfo_WithEx, "
    "391 initFFStrikePriceDecimal_WithEx, 392 FFGetLastTradingDate_WithEx, "
    "393 FFGetOptionContractCompact, 394 GetAllowance";

// Reads the table as alternating number and word. The loop ends when no further pair can be read,
// so a malformed number would silently cut the rest off; the size check in the first test catches
// that.
std::map<int, std::string> ExpectedNames() {
    std::map<int, std::string> names;
    std::istringstream in(kAnswerNames);
    int tag;
    std::string name;
    while (in >> tag >> name) {
        // Extraction by word leaves the separating comma on the name: "CheckLogin," becomes
        // "CheckLogin". The last entry has none. A word that was read is never empty, so back() is
        // valid.
        if (name.back() == ',') name.pop_back();
        // A Tag listed twice keeps only its later name and makes the map one smaller, which the
        // size check also reveals.
        names[tag] = name;
    }
    return names;
}

class InboundDispatcherTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so Answer() never dereferences a null
    // model.
    void SetUp() override { ASSERT_NE(model, nullptr); }

    // An answer as the gateway sends it: the login answer type for Tag 0, the text answer type
    // for every other Tag.
    ZqSharedPtrT<KVXMessage> Answer(std::int32_t tag, const std::string& text) {
        ZqSharedPtrT<KVXMessage> m = ZqL::KVX::KVXCreateMessage(*model, 17, tag == 0 ? 3 : 219);
        m->GetHead().SetIntFieldAt(0, tag);
        // The account and session texts carry the Tag, so a value held by the endpoint later tells
        // which message it came from: Tag 214 gives "ACC-214" and "SID-214".
        m->GetHead().SetTextFieldAt(2, ("ACC-" + std::to_string(tag)).c_str());
        m->GetHead().SetTextFieldAt(6, ("SID-" + std::to_string(tag)).c_str());
        m->GetRoot().GetStructAt(1).SetTextFieldAt(0, text.c_str());
        return m;
    }

    ZqL::KVX::KVXFieldTypeManager* model = ZqL::KVX::testing_support::ShippedProtocol();
    // The store and session must stay declared above the endpoint: members are built in
    // declaration order, and the endpoint's initializer uses both.
    ResponseStore store;
    session_test::RecordingSession session;
    PServerSideEndpoint endpoint{store, session};
};

TEST_F(InboundDispatcherTest, EveryTagFillsItsAnswerNameAndNoOther) {
    const std::map<int, std::string> expected = ExpectedNames();
    ASSERT_EQ(expected.size(), 177u);
    // These two Tags store a constant in place of the text in the message body.
    const std::map<int, std::string> fixed = {{101, "SF"}, {102, "X"}};

    // Every name the table or the export catalogue knows, so that a stray write shows.
    std::set<std::string> names = {"OnOpen"};
    // Several Tags share a name (0, 101, 102 and 154 all fill CheckLogin). The set keeps one of
    // each, so one call is opened per name.
    for (const auto& [tag, name] : expected) names.insert(name);
    for (const auto& entry : ZqL::KVX::KVXInboundAnswers()) names.insert(entry.answer);
    for (const auto& row : ZqL::KVX::KVXExportCatalogue()) {
        if (row.answer != nullptr) names.insert(row.answer);
    }

    store.SetEnabled(true);
    // Starts as true so that the final check fails too if the callback never runs. The callback
    // clears it only when RemoveUser is still unanswered at that moment, which means the notice
    // comes before the answer is stored.
    bool removeUserBeforeNotice = true;
    std::map<std::string, std::unique_ptr<ResponseStore::Call>> calls;
    session.onForcedLogout = [&] {
        // The count test comes first because operator[] would insert a null pointer for a missing
        // name, and the call through it would crash.
        removeUserBeforeNotice = calls.count("RemoveUser") != 0 && calls["RemoveUser"]->IsAnswered();
    };

    // The range goes past both ends of the table, which runs from 0 to 394, and takes in its gaps,
    // such as 1 to 3, 6 and 9.
    for (int tag = -3; tag <= 400; ++tag) {
        SCOPED_TRACE(tag);
        // A call waits under every name.
        calls.clear();
        // The calls of the previous Tag are gone by now, so an answer found below can only come
        // from this round's message.
        for (const std::string& name : names) {
            calls[name] = std::make_unique<ResponseStore::Call>(store, name);
        }
        const std::string text = "answer-" + std::to_string(tag);
        endpoint.DispatchServerMessage(Answer(tag, text));

        std::map<std::string, std::string> filled;
        for (auto& [name, call] : calls) {
            if (call->IsAnswered()) filled[name] = call->Wait();
        }
        auto it = expected.find(tag);
        if (it == expected.end()) {
            // The streamed name is evaluated only when the expectation fails, and then the map has
            // a first element; begin() is not dereferenced on an empty map.
            EXPECT_TRUE(filled.empty()) << filled.begin()->first;
            continue;
        }
        auto fixedText = fixed.find(tag);
        // Tag 101 must store "SF" although its body says "answer-101", while Tag 247 must store
        // "answer-247".
        const std::string stored = fixedText != fixed.end() ? fixedText->second : text;
        // Comparing whole maps checks the name, the text and the absence of any other answer in
        // one step.
        EXPECT_EQ(filled, (std::map<std::string, std::string>{{it->second, stored}}));
    }

    // Only the login answer sets the account number, only the session answer the session id.
    EXPECT_EQ(endpoint.GetAccountNumber(), "ACC-0");
    // Tags up to 400 were dispatched after 214, each with a session text of its own, so this also
    // shows that later messages leave the value alone.
    EXPECT_EQ(endpoint.GetSessionId(), "SID-214");
    EXPECT_EQ(session.Count("log:EMsgTypeValues::Login answer-0"), 1u);
    EXPECT_EQ(session.Count("forced"), 1u);
    EXPECT_FALSE(removeUserBeforeNotice);
}

// The inner block ends the first call before another opens under the same name. The new call must
// start unanswered, which shows that "second" was not kept for it.
TEST_F(InboundDispatcherTest, TheWaitingCallTakesTheFirstAnswerAndTheSecondIsDropped) {
    store.SetEnabled(true);
    store.SetWaitRounds(100);
    {
        ResponseStore::Call call(store, "GetServerTime");
        endpoint.DispatchServerMessage(Answer(247, "first"));
        endpoint.DispatchServerMessage(Answer(247, "second"));
        EXPECT_EQ(call.Wait(), "first");
    }
    ResponseStore::Call next(store, "GetServerTime");
    EXPECT_FALSE(next.IsAnswered());
    // Session answer first, login second: the login must not replace the session id with "SID-0",
    // and the account number must not remain "ACC-214".
    endpoint.DispatchServerMessage(Answer(214, "s"));
    endpoint.DispatchServerMessage(Answer(0, "login"));
    EXPECT_EQ(session.Count("login"), 1u);
    EXPECT_EQ(endpoint.GetSessionId(), "SID-214");
    EXPECT_EQ(endpoint.GetAccountNumber(), "ACC-0");
}

TEST_F(InboundDispatcherTest, FixedTextsDoNotReadTheBody) {
    // The heartbeat type has no body field at all.
    for (const auto& [tag, text] : {std::pair{101, "SF"}, std::pair{102, "X"}}) {
        ZqSharedPtrT<KVXMessage> m = ZqL::KVX::KVXCreateMessage(*model, 16, 3);
        ASSERT_TRUE(m);
        m->GetHead().SetIntFieldAt(0, tag);
        store.SetEnabled(true);
        // Both Tags answer the same name, so each pass opens its own call, which ends with the
        // pass.
        ResponseStore::Call call(store, "CheckLogin");
        endpoint.DispatchServerMessage(m);
        EXPECT_TRUE(call.IsAnswered());
        EXPECT_EQ(call.Wait(), text);
    }
}

TEST_F(InboundDispatcherTest, UnreadableMessagesAreDropped) {
    // A head without an int "Tag", and an answer without a text at body 0.
    ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> other(new ZqL::KVX::KVXFieldTypeManager());
    // The hand-built types use protocol number 17, as Answer() does, but belong to a separate
    // manager. It is declared before the messages made from it and so outlives them.
    ZqL::KVX::KVXProtocol* p = other->AddProtocol("P", 17);
    ZqL::KVX::KVXMapFieldType* head = p->CreateStructType(1, "Head", 0);
    // The field has the expected name and position but holds a string, so no integer Tag can be
    // read.
    head->AddStringField(0, "Tag");
    ZqL::KVX::KVXMapFieldType* goodHead = p->CreateStructType(2, "GoodHead", 0);
    goodHead->AddIntField(0, "Tag");
    ZqL::KVX::KVXMapFieldType* body = p->CreateStructType(3, "Body", 0);
    body->AddIntField(0, "Number");
    p->CreateMessageType(10, "NoTag", 0)->SetHeadBody(head, body);
    p->CreateMessageType(11, "NoText", 0)->SetHeadBody(goodHead, body);

    ZqSharedPtrT<KVXMessage> noTag = ZqL::KVX::KVXCreateMessage(*other, 17, 10);
    ZqSharedPtrT<KVXMessage> noText = ZqL::KVX::KVXCreateMessage(*other, 17, 11);
    // A known Tag gets the message past the lookup, leaving the missing body text as the reason no
    // answer is stored.
    noText->GetHead().SetIntFieldAt(0, 247);
    ZqSharedPtrT<KVXMessage> noSession = ZqL::KVX::KVXCreateMessage(*other, 17, 11);
    // Tag 214 also supplies the session id, and this head has no field besides "Tag" to take one
    // from.
    noSession->GetHead().SetIntFieldAt(0, 214);
    store.SetEnabled(true);
    // The calls wait under the names that Tags 247 and 214 would fill, so an answer stored by
    // mistake would show.
    ResponseStore::Call time(store, "GetServerTime");
    ResponseStore::Call init(store, "InitConnectSession");
    EXPECT_NO_THROW(endpoint.DispatchServerMessage(noTag));
    EXPECT_NO_THROW(endpoint.DispatchServerMessage(noText));
    EXPECT_NO_THROW(endpoint.DispatchServerMessage(noSession));
    // An empty message pointer must be dropped as well.
    EXPECT_NO_THROW(endpoint.DispatchServerMessage({}));
    EXPECT_FALSE(time.IsAnswered());
    EXPECT_FALSE(init.IsAnswered());
}

}  // namespace
