// Every export of libVEXAClient.so against the gateway simulator on loopback, checked against a
// list of the exports written down in this file on its own (not read from the library's
// catalogue), so that a wrong row in the library shows up here: the message type and Tag each
// export sends, where each argument lands in the request, the result form, the link check and
// the wait. The library is loaded at run time and bound by name, as its host does.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/exports/ClientExports.h"
#include "client/protocol/KVXFieldType.h"
#include "tests/e2e/ClientLibraryHost.h"

namespace {

using e2e::Clock;
using e2e::Gateway;
using e2e::json;
using e2e::kLimit;
using e2e::Library;
using namespace std::chrono_literals;
using vexa::platform::BSTR;

// ---- the list ------------------------------------------------------------------------------

enum class Form : std::uint8_t {
    // Text and Utf8 are decoded by different rules in the library, but because the narrow code
    // page is UTF-8 here, Expected asks for the same wide string from both.
    Text,        // text through the narrow code page (UTF-8 here)
    Utf8,        // text decoded as UTF-8
    TextOrNull,  // text, but a null string while the link is down
    // Expected builds this text from the export's own name, so the one row with this form,
    // GetWDSIP, must return "GetWDSIP" whether the link is up or down.
    Fixed,       // the export's own fixed text
    Integer,
    Number,
    Flag,       // true for "true" and "TRUE"
    // The two flag forms differ only on the answer "1". The empty-answer case sends "1" to both
    // and expects false from Flag and true from this one.
    FlagOrOne,  // also for "1"
    // Appears on CONNECTION rows only. Those have no caller, so their results are not compared
    // with the list here.
    Bool,       // a connection result
    None,
};

// What an export does about the link before it sends. ExpectLinkDownEverywhere tells Check and
// NoCheck apart by the refused sends in the client log: a NoCheck export that sends leaves one
// there, a Check export none.
enum class Link : std::uint8_t {
    Check,    // the link-down value at once while the link is down, nothing sent
    NoCheck,  // builds and sends whatever the link state
    OnOpen,   // waits for the outcome of the connection attempt instead
    Connection,
};

// Decides three things in the answered case: the script line the simulator gets for the Tag, the
// wait limit during the call, and the timing check afterwards. A row with the wrong value here
// therefore fails even if its result is right.
enum class Wait : std::uint8_t {
    Answer,   // erases, sends, waits for the answer to its Tag
    NoWait,   // sends and returns at once
    InVain,   // no inbound Tag fills what it waits for: the wait always runs out
    Nothing,  // sends nothing
};

// One argument value of a call.
using ArgValue = std::variant<std::monostate, const char*, int, double>;

// What a call returned.
struct Outcome {
    enum class Kind : std::uint8_t { Void, Text, Integer, Number, Bool };
    Kind kind = Kind::Void;
    // Tells a null BSTR from an empty one, since `text` is empty for both. TextOrNull rows depend
    // on the difference when the link is down.
    bool null = false;
    std::wstring text;
    int integer = 0;
    double number = 0.0;
    bool flag = false;
    // Empty when the call was made. Run also sets it when the library has no such symbol, and
    // ExpectOutcome checks it before anything else.
    std::string error;  // the export's C signature differs from the list
};

using Caller = Outcome (*)(void* symbol, const std::vector<ArgValue>& args);

// The arguments column: one blank-separated token per argument, in call order.
//   sN   a text into body field N          pN   a password or passcode: a text into body field N
//   iN   an int into int32 body field N    lN   an int into int64 body field N, sign-extended
//   dN   a double into body field N        hN   a text into head field N, over the common value
//   u    an int that reaches no field      r    an int; exactly 1 writes "RELOGIN" into head 5
//   x+y  both places
struct ExportCase {
    const char* name;
    // An Invoker built for the export's declared type, which takes the untyped symbol and the
    // argument values. The cases that call exports skip rows where this is null.
    Caller call;  // null for the connection exports, which the fixture drives
    // Together with `index` this names the message type, both in the protocol description and in
    // the simulator's record of a request.
    std::uint32_t kind;
    std::uint32_t index;
    // The Tag in head field 0, by which an answer is matched to its request. Rows that send
    // nothing hold -1, because 0 is a real Tag, that of CheckLogin.
    std::int32_t tag;
    const char* args;
    Form form;
    Link link;
    Wait wait;
};

// Gives the position of T in ArgValue, so that it can be compared with `index()` of a held value:
// 1 for a text, 2 for an int, 3 for a double. The numbers must follow the order of the variant's
// alternatives. Any other type gives 0, the empty alternative, which Call does not put into its
// arguments.
template <typename T>
constexpr int ParamType() {
    if constexpr (std::is_same_v<T, const char*>) return 1;
    if constexpr (std::is_same_v<T, int>) return 2;
    if constexpr (std::is_same_v<T, double>) return 3;
    return 0;
}

// Invoker compares the types before it gets here, so the fallback T{} is not used for a listed
// argument. T has to be one of the variant's alternatives, otherwise std::get_if does not compile.
template <typename T>
T ArgOf(const ArgValue& value) {
    const T* held = std::get_if<T>(&value);
    return held != nullptr ? *held : T{};
}

// Takes ownership of the returned string: it is copied by its stored length, not up to the first
// null character, and then freed. The overload chosen by the export's return type also sets the
// kind, which ExpectOutcome compares with the form in the list, so an int result on a row listed
// as Flag is reported.
void Keep(Outcome& out, BSTR text) {
    out.kind = Outcome::Kind::Text;
    out.null = text == nullptr;
    if (text != nullptr) {
        out.text.assign(text, vexa::platform::SysStringLen(text));
        vexa::platform::SysFreeString(text);
    }
}
void Keep(Outcome& out, int value) {
    out.kind = Outcome::Kind::Integer;
    out.integer = value;
}
void Keep(Outcome& out, double value) {
    out.kind = Outcome::Kind::Number;
    out.number = value;
}
void Keep(Outcome& out, bool value) {
    out.kind = Outcome::Kind::Bool;
    out.flag = value;
}

// Calls an export through its declared C type once the list's argument types have been found to
// be that type's parameters.
template <typename F>
struct Invoker;

// Takes the function pointer type apart into result R and parameters P. Call checks the listed
// arguments against P at run time, and Run then unpacks them into a real call.
template <typename R, typename... P>
struct Invoker<R (*)(P...)> {
    static Outcome Call(void* symbol, const std::vector<ArgValue>& args) {
        Outcome out;
        // The trailing -1 keeps the array from having zero length for an export without
        // parameters. It is not compared with anything, because the loop below ends at the number
        // of parameters.
        constexpr int kDeclared[] = {ParamType<P>()..., -1};
        // This check has to come first: it keeps both kDeclared[i] in the loop and args[I] in Run
        // within bounds.
        if (args.size() != sizeof...(P)) {
            out.error = "declared with " + std::to_string(sizeof...(P)) +
                        " parameters, listed with " + std::to_string(args.size());
            return out;
        }
        for (std::size_t i = 0; i < args.size(); ++i) {
            // For example, a row "s0 i1" for an export declared (const char*, double) compares 3
            // with 2 at i = 1 and reports "parameter 2 is of another type".
            if (kDeclared[i] != static_cast<int>(args[i].index())) {
                out.error = "parameter " + std::to_string(i + 1) + " is of another type";
                return out;
            }
        }
        // A symbol looked up by name has no type, so the declared one is put back here. Both
        // checks have passed by now; calling with a list that disagrees with the signature would
        // be undefined behaviour.
        auto* fn = reinterpret_cast<R (*)(P...)>(symbol);
        Run(fn, args, out, std::index_sequence_for<P...>{});
        return out;
    }

    template <std::size_t... I>
    static void Run(R (*fn)(P...), const std::vector<ArgValue>& args, Outcome& out,
                    std::index_sequence<I...>) {
        // A void call cannot be passed to Keep, so it is made on its own and the Outcome stays at
        // its default kind, Void.
        if constexpr (std::is_void_v<R>) {
            fn(ArgOf<P>(args[I])...);
        } else {
            Keep(out, fn(ArgOf<P>(args[I])...));
        }
    }
};

// clang-format off
#define EXPORT(name, kind, index, tag, args, form, link, wait)                                   \
    {#name, &Invoker<decltype(&::name)>::Call, kind, index, tag, args, Form::form, Link::link,    \
     Wait::wait}
// Connection rows have no caller and Wait::Nothing, which is how the cases leave them out of
// calls, scripts and protocol lookups. They still count in the check that every name is exported.
#define CONNECTION(name, form) \
    {#name, nullptr, 0, 0, -1, "", Form::form, Link::Connection, Wait::Nothing}
// clang-format on

const ExportCase kExports[] = {
    // Connection, session and time.
    CONNECTION(Init, Bool),
    CONNECTION(InitWithEvent, Bool),
    CONNECTION(CClose, None),
    CONNECTION(SetMainFrmHWND, None),
    CONNECTION(ConnectToServer, Text),
    CONNECTION(ReConnectToServer, Bool),
    CONNECTION(CheckNetwork, Bool),
    CONNECTION(GetConnectAddress, Text),
    EXPORT(CInitConnectSession2, 17, 221, 214, "", Text, OnOpen, Answer),
    EXPORT(CInitConnectSession, 17, 221, 214, "", Text, NoCheck, Answer),
    EXPORT(SynTime, 17, 43, 125, "", Text, Check, Answer),
    EXPORT(GetTime, 17, 187, 196, "", Text, Check, Answer),
    EXPORT(GetServerTime, 17, 295, 247, "", Text, Check, Answer),
    EXPORT(GetServerVersion, 17, 293, 246, "", Text, Check, Answer),
    EXPORT(GetHeartBeat, 17, 193, 201, "", Text, Check, Answer),
    EXPORT(FFGetHeartBeat, 17, 257, 227, "", Text, Check, InVain),
    EXPORT(SendHeartbeatMsg, 16, 3, 100, "", Text, Check, Answer),
    // Login, password and user.
    EXPORT(CheckLogin, 17, 1, 0, "s0+h2 p1 s4 r", Text, Check, Answer),
    EXPORT(CheckLogin_Kurvex, 17, 101, 155, "s0 s1 s2 s3 s4", Text, Check, Answer),
    EXPORT(Kurvex_Profile, 17, 207, 208, "s0", Text, Check, Answer),
    EXPORT(Kurvex_Modify, 17, 209, 209, "s0 s1", Text, Check, Answer),
    EXPORT(LogOut, 17, 137, 172, "s0", None, NoCheck, NoWait),
    EXPORT(Kurvex_LogOut, 17, 139, 173, "s0", None, NoCheck, NoWait),
    EXPORT(ShowLoginTChart, 17, 19, 103, "", Text, Check, Answer),
    EXPORT(isFirstLogin, 17, 269, 235, "s0 h6", Text, NoCheck, Answer),
    EXPORT(isFirstLogin_new, 17, 347, 274, "s0", Text, Check, Answer),
    EXPORT(TwoFA_CheckUserExist, 17, 383, 281, "s0", TextOrNull, Check, Answer),
    EXPORT(TwoFA_VerifyPasscode, 17, 385, 282, "s0 p1", TextOrNull, Check, Answer),
    EXPORT(ChangePwd, 17, 119, 163, "s0 p1 p2", Text, Check, Answer),
    EXPORT(checkValidPassword, 17, 345, 273, "s0 s1", Text, Check, Answer),
    EXPORT(GetPassword2, 17, 273, 234, "s0 s1 s2", Text, Check, Answer),
    EXPORT(getePasswordKey, 17, 349, 275, "s0", Text, Check, Answer),
    EXPORT(GetEncryptStr, 17, 33, 120, "s0", Text, Check, Answer),
    EXPORT(GetAntennaPassword, 17, 49, 128, "s0", Text, Check, Answer),
    EXPORT(GetUserType, 17, 197, 203, "s0", Text, Check, Answer),
    EXPORT(UpdateVersion, 17, 145, 176, "s0 s1", None, NoCheck, NoWait),
    EXPORT(Game_CheckDorvaneClient, 17, 47, 127, "s0", Text, Check, Answer),
    EXPORT(InsertLoginHist, 17, 369, 13, "s0 i1", None, NoCheck, Answer),
    EXPORT(AddUserInOutLog, 17, 177, 191, "s0 s1 s2", None, NoCheck, NoWait),
    EXPORT(RequestOnlineUser, 17, 353, 4, "i0", Text, Check, Answer),
    EXPORT(RemoveUser, 17, 355, 5, "s0", Text, Check, Answer),
    // Orders and stop orders.
    EXPORT(InputOrder, 17, 91, 150, "s0 s1 i2 i3 s4 i5 d6 l7 s8 i9 s10 i11 p12 i13 s14 s15",
           Integer, Check, Answer),
    EXPORT(ReInputOrder, 17, 93, 151, "s0 s1 i2 i3 s4 i5 d6 l7 s8 i9 s10 i11 p12 i13 s14 s15",
           Integer, Check, Answer),
    EXPORT(InputOrder_MultiCurr_AHFT, 17, 283, 242,
           "s0 s1 i2 i3 s4 i5 d6 l7 s8 i9 s10 i11 p12 i13 s14 s15 i16", Integer, Check, Answer),
    EXPORT(InputOrder_MultiCurr_AHFT_NEW, 17, 285, 284,
           "s0 s1 i2 i3 s4 i5 d6 l7 s8 i9 s10 i11 p12 i13 s14 s15 i16 s17", Integer, Check, Answer),
    EXPORT(InputOrder_MultiCurr_AHFT_NonOffice, 17, 321, 260,
           "s0 s1 i2 i3 s4 i5 d6 l7 s8 i9 s10 i11 p12 i13 s14 s15 i16 s17 s18 s19", Integer, Check,
           Answer),
    EXPORT(ReInputOrder_MultiCurr_AHFT, 17, 319, 259,
           "s0 s1 i2 i3 s4 i5 d6 l7 s8 i9 s10 i11 p12 i13 s14 s15 i16", Integer, Check, Answer),
    EXPORT(ReduceOrder, 17, 97, 153, "l0 i1 s2", Integer, Check, Answer),
    EXPORT(FFInputOrder, 17, 235, 217, "s0 s1 i2 i3 i4 d5 d6 l7 i8 s9 i10 s11", Integer, Check,
           Answer),
    EXPORT(FFInputOrder_NEW, 17, 237, 285, "s0 s1 i2 i3 i4 d5 d6 l7 i8 s9 i10 s11 s12", Integer,
           Check, Answer),
    EXPORT(FFInputOrder_NIMBO, 17, 239, 218, "s0 s1 s2 i3 i4 i5 d6 d7 l8 i9 s10 i11 s12", Integer,
           Check, InVain),
    EXPORT(FFInputOrder_DDE, 17, 263, 230, "s0 s1 i2 i3 i4 d5 d6 l7 i8 s9 i10 s11", Integer, Check,
           InVain),
    EXPORT(FFWithdrawOrder, 17, 245, 221, "s0 i1", Integer, Check, Answer),
    EXPORT(FFWithdrawOrder_DDE, 17, 265, 231, "s0 i1", Integer, Check, InVain),
    EXPORT(InputStopOrder, 17, 21, 104, "s0 s1 i2 i3 s4 i5 d6 l7 s8 i9 s10 i11 p12 i13 s14 s15",
           Integer, Check, Answer),
    EXPORT(InputStopOrder_MultiCurr, 17, 307, 253,
           "s0 s1 i2 i3 s4 i5 d6 l7 s8 i9 s10 i11 p12 i13 s14 s15", Integer, Check, Answer),
    EXPORT(InputStopOrder_MultiCurr_AHFT, 17, 281, 241,
           "s0 s1 i2 i3 s4 i5 d6 l7 s8 i9 s10 i11 p12 i13 s14 s15 i16", Integer, Check, Answer),
    EXPORT(ReInputStopOrder, 17, 29, 108,
           "l0 s1 s2 i3 i4 s5 i6 d7 l8 s9 i10 s11 i12 p13 i14 s15 s16", Integer, Check, Answer),
    EXPORT(MonitorStopOrder, 17, 23, 105, "l0 s1 s2 d3 s4 s5 s6 d7 i8 i9 s10", Text, Check, Answer),
    EXPORT(WithdrawMonitorStopOrder, 17, 27, 107, "l0 s1 s2 s3", Text, Check, Answer),
    EXPORT(AddStopLimitLog, 17, 175, 190, "s0 s1 s2 s3 s4 d5 s6 s7 d8 l9 s10 l11 s12", None,
           NoCheck, NoWait),
    // Order recovery, order lists and approvals.
    EXPORT(RecoverOrders, 17, 127, 167, "s0", Text, Check, Answer),
    EXPORT(RecoverOrders_VEXA, 17, 275, 236, "s0", Text, Check, Answer),
    EXPORT(RecoverOrders_AHFT, 17, 291, 245, "s0", Text, Check, Answer),
    EXPORT(RecoverOrders_VEXA_AHFT, 17, 289, 244, "s0", Text, Check, Answer),
    EXPORT(RecoverStopOrders, 17, 25, 106, "s0", Text, Check, Answer),
    EXPORT(RecoverStopOrders_AHFT, 17, 287, 243, "s0", Text, Check, Answer),
    EXPORT(FFAllOrder, 17, 247, 222, "s0", Text, Check, InVain),
    EXPORT(FFAllOrder2, 17, 301, 250, "s0", Text, Check, Answer),
    EXPORT(FFAllOrder_By_UserId, 17, 351, 276, "s0 i1", Text, Check, Answer),
    EXPORT(GetDoneOrderInfo, 17, 205, 207, "s0", Text, Check, Answer),
    EXPORT(FFGetDoneOrderInfo, 17, 261, 229, "s0 i1", Text, Check, InVain),
    EXPORT(RequestList, 17, 133, 170, "s0", Text, Check, Answer),
    EXPORT(FFRequestList, 17, 327, 263, "s0 i1", Text, Check, Answer),
    EXPORT(CheckSupervisor, 17, 125, 166, "s0", Text, Check, Answer),
    EXPORT(ApproveOrder, 17, 103, 156, "l0 s1", Flag, Check, Answer),
    EXPORT(ApproveOrder_WIthLimit, 17, 55, 131, "l0 s1 s2", FlagOrOne, Check, Answer),
    EXPORT(RejectOrder, 17, 105, 157, "l0 s1 s2", Flag, Check, Answer),
    EXPORT(RejectOrder_WithLimit, 17, 53, 130, "l0 s1 s2", FlagOrOne, Check, Answer),
    EXPORT(WriteApproveLog, 17, 225, 137, "s0 s1 i2 s3 i4 i5 s6 s7 s8 s9 s10", None, NoCheck,
           NoWait),
    // Messages, permissions, versions and addresses.
    EXPORT(GetMessageC, 17, 141, 174, "i0 s1", Utf8, Check, Answer),
    EXPORT(GetMessage_B2B_New, 17, 367, 12, "i0 s1 i2", Text, Check, Answer),
    EXPORT(GetSystemMsg, 17, 163, 184, "l0", Text, Check, Answer),
    EXPORT(GetPromotion, 17, 45, 126, "s0", Text, Check, Answer),
    EXPORT(GetAgreement, 17, 143, 175, "s0", Utf8, Check, Answer),
    EXPORT(GetAgreement_B2B_New, 17, 365, 11, "s0 i1", Text, Check, Answer),
    EXPORT(GetPermission, 17, 165, 185, "s0", Text, Check, Answer),
    EXPORT(AllowServerStop, 17, 31, 109, "s0", Text, Check, Answer),
    EXPORT(AllowAccumQuickTrade, 17, 39, 124, "s0", Text, Check, Answer),
    EXPORT(AllowLFAdvChart, 17, 167, 186, "s0", Text, Check, Answer),
    EXPORT(CalculatedIndexPermission, 17, 173, 189, "s0", Text, Check, Answer),
    EXPORT(CCShowFastTrade, 17, 217, 213, "u", Text, NoCheck, Answer),
    EXPORT(GetLatestVersion, 17, 161, 183, "s0", Text, Check, Answer),
    EXPORT(getProdVersion, 17, 179, 192, "s0", Text, Check, Answer),
    EXPORT(getProdLink, 17, 181, 193, "s0", Text, Check, Answer),
    EXPORT(getProdSize, 17, 183, 194, "s0", Integer, Check, Answer),
    EXPORT(GetEXEInfo, 17, 157, 181, "", Text, Check, Answer),
    EXPORT(GetEXEInfo_B2B, 17, 357, 7, "s0", Text, Check, Answer),
    EXPORT(GetLauncherInfo, 17, 159, 182, "u", Text, NoCheck, Answer),
    EXPORT(GetLauncherInfo_B2B, 17, 359, 8, "s0", Text, Check, Answer),
    EXPORT(GetDPIP, 17, 147, 177, "", Text, Check, Answer),
    EXPORT(GetAEDataPumpIP, 17, 185, 195, "", Text, Check, Answer),
    EXPORT(GetWDSIP, 0, 0, -1, "u u", Fixed, NoCheck, Nothing),
    EXPORT(GetQMXIP, 17, 279, 239, "s0 s1", Text, Check, Answer),
    EXPORT(GetVEXALocationInfo, 17, 311, 255, "", Text, Check, Answer),
    EXPORT(GetVEXALocationInfo_QMX, 17, 371, 14, "", Text, NoCheck, Answer),
    EXPORT(CheckWebServer, 17, 169, 187, "", Text, Check, Answer),
    // Surveys, SMS and logs.
    EXPORT(CheckDKSurvey, 17, 69, 139, "s0", Text, Check, Answer),
    EXPORT(IsDKSurveyPassed, 17, 71, 140, "s0 s1", Text, Check, Answer),
    EXPORT(GetSurveyInfo, 17, 73, 141, "s0", Text, Check, Answer),
    EXPORT(GetSurveyDetail, 17, 75, 142, "i0", Text, Check, Answer),
    EXPORT(SMSNotify, 17, 65, 136, "s0 s1 s2 d3 l4 s5 s6 s7", Flag, Check, Answer),
    EXPORT(SMSNotify_NonCompany, 17, 303, 251, "s0 s1 s2 d3 l4 s5 s6 s7 s8", Flag, NoCheck, Answer),
    EXPORT(AllowSMSNotif, 17, 67, 138, "s0", Text, Check, Answer),
    EXPORT(WriteErrorLog, 17, 135, 171, "s0 s1 s2 s3", None, NoCheck, NoWait),
    EXPORT(LogData, 17, 389, 388, "s0 s1 s2 s3", None, Check, Answer),
    // Accounts, balances and positions.
    EXPORT(GetAcct, 17, 107, 158, "s0", Text, Check, Answer),
    EXPORT(SGetAcct, 17, 189, 197, "", Text, Check, Answer),
    EXPORT(FFGetAcct, 17, 233, 216, "s0 i1", Text, Check, Answer),
    EXPORT(FFGetAcct_B2B, 17, 329, 264, "s0 i1", Text, Check, Answer),
    EXPORT(FFGetAllB2BAcct_SUV, 17, 333, 266, "s0", Text, Check, Answer),
    EXPORT(SUV_GetAllLogin_AHFT, 17, 309, 254, "", Text, Check, Answer),
    EXPORT(isB2BAcct, 17, 271, 233, "s0 h6", Text, NoCheck, Answer),
    EXPORT(GetAllBalance, 17, 109, 159, "s0", Text, Check, Answer),
    EXPORT(GetAllBalance_MultiCurr, 17, 111, 240, "s0", Text, Check, Answer),
    EXPORT(SGetAllBalance, 17, 113, 160, "s0 i1", Text, Check, Answer),
    EXPORT(SGetAllBalance_Roll, 17, 115, 161, "s0 i1 s2", Text, Check, Answer),
    EXPORT(SGetAllBalance_MultiCurr, 17, 323, 261, "s0 i1", Text, Check, Answer),
    EXPORT(SGetAllBalance_Roll_MultiCurr, 17, 313, 256, "s0 i1 s2", Text, Check, Answer),
    EXPORT(GetPositions, 17, 277, 238, "s0", Text, Check, Answer),
    EXPORT(GetPositions_New, 17, 339, 269, "s0", Text, Check, Answer),
    EXPORT(FFGetOpenPosition, 17, 241, 219, "s0 i1", Text, Check, Answer),
    EXPORT(FFGetOpenPosition_WithLME, 17, 299, 249, "s0 i1", Text, Check, Answer),
    EXPORT(GetAvgPrice, 17, 129, 168, "s0 s1", Text, Check, Answer),
    EXPORT(GetAvgPrice_6838, 17, 59, 133, "u u", Text, Check, Answer),
    EXPORT(InsertPosition_6838, 17, 61, 134, "s0 s1 s2 i3 i4", Text, Check, Answer),
    EXPORT(GetMaxDContract, 17, 117, 162, "s0", Integer, Check, Answer),
    // Equity, span, allowances and margin calls.
    EXPORT(Equity, 17, 79, 144, "s0", Number, Check, Answer),
    EXPORT(Equity_LongOptions, 17, 81, 145, "s0", Number, Check, Answer),
    EXPORT(FFGetEquity, 17, 243, 220, "s0", Text, Check, Answer),
    EXPORT(GetSupervisorEquity, 17, 57, 132, "s0", Text, Check, Answer),
    EXPORT(GetSpan, 17, 85, 147, "s0 i1", Number, Check, Answer),
    EXPORT(GetSpan1, 17, 89, 149, "s0", Number, Check, Answer),
    EXPORT(GetSpan_RollOrder, 17, 87, 148, "s0 i1", Number, Check, Answer),
    EXPORT(GetSpan_LongOptionsPositions, 17, 83, 146, "s0 s1 d2 i3 i4", Number, Check, Answer),
    EXPORT(GetMarginByMarginCalculator, 17, 35, 121, "s0 s1", Number, Check, Answer),
    EXPORT(GetMarginTable, 17, 211, 210, "", Text, Check, Answer),
    EXPORT(GetAllowance, 17, 401, 394, "s0", Text, Check, Answer),
    EXPORT(GetAllowance_ClientList, 17, 63, 135, "", Text, Check, Answer),
    EXPORT(FFGetAllowance, 17, 337, 268, "s0", Text, Check, Answer),
    EXPORT(GetMarginCallList_New, 17, 379, 279, "s0 i1 s2 s3", Text, Check, Answer),
    EXPORT(GetMarginCallList_WithNetOptValue, 17, 387, 283, "s0 i1 s2 s3", Text, Check, Answer),
    EXPORT(FFGetMarginCallList, 17, 335, 267, "s0 i1 i2", Text, Check, Answer),
    EXPORT(GetMarginCallReport, 17, 363, 10, "s0 i1", Text, Check, Answer),
    EXPORT(GetMarginCallRemark_History, 17, 381, 280, "s0", Text, Check, Answer),
    EXPORT(InputMarginCallRemark, 17, 377, 278, "s0 s1 s2 s3 s4 d5 s6", Integer, Check, Answer),
    EXPORT(SMSMarginCall, 17, 375, 277, "s0 s1 s2 s3", Flag, Check, Answer),
    EXPORT(GetExchRate, 17, 305, 252, "", Text, Check, Answer),
    EXPORT(GetInterestRate, 17, 153, 179, "", Number, Check, Answer),
    EXPORT(GetEstablishClient_BlackList, 17, 77, 143, "", Text, Check, Answer),
    // Contracts and local reference data.
    EXPORT(GetContracts, 17, 121, 164, "", Text, Check, Answer),
    EXPORT(GetDefaultContracts, 17, 123, 165, "", Text, Check, Answer),
    EXPORT(GetDefaultContracts_ZUDO, 17, 37, 123, "", Text, Check, Answer),
    EXPORT(GetContractMultiplier, 17, 95, 152, "", Text, Check, Answer),
    EXPORT(GetStockFutureLotSize, 17, 51, 129, "", Text, Check, Answer),
    EXPORT(GetStockFutureName, 17, 199, 204, "", Utf8, Check, Answer),
    EXPORT(GetCommodityListStockFutures, 17, 391, 389, "", Text, Check, Answer),
    EXPORT(GetLastTradingDate, 17, 149, 178, "", Text, Check, Answer),
    EXPORT(GetOpenInterest, 17, 171, 188, "", Text, Check, Answer),
    EXPORT(GetIndexPreviousClosing, 17, 195, 202, "", Text, Check, Answer),
    EXPORT(GetPriceRange, 17, 155, 180, "", Number, Check, Answer),
    // Foreign contracts and reference data.
    EXPORT(FFGetDefaultContract, 17, 249, 223, "", Text, Check, Answer),
    EXPORT(FFGetTradableContract, 17, 251, 224, "", Text, Check, Answer),
    EXPORT(FFMapContractCode, 17, 253, 225, "s0 s1", Text, Check, InVain),
    EXPORT(FFGetContractInfo, 17, 259, 228, "i0", Utf8, Check, Answer),
    EXPORT(FFGetContractInfo_WithEx, 17, 393, 390, "i0", Utf8, Check, Answer),
    EXPORT(FFGetOptionContract, 17, 267, 232, "", Text, Check, Answer),
    EXPORT(FFGetOptionContractCompact, 17, 399, 393, "s0", Text, Check, Answer),
    EXPORT(FFGetOrderType, 17, 297, 248, "", Utf8, Check, Answer),
    EXPORT(FFGetSpread, 17, 255, 226, "", Text, Check, Answer),
    EXPORT(FFGetValPerPoint, 17, 325, 262, "", Text, Check, Answer),
    EXPORT(FFGetValPerPoint_WithEx, 17, 331, 265, "", Text, Check, Answer),
    EXPORT(initFFStrikePriceDecimal, 17, 341, 270, "", Text, Check, Answer),
    EXPORT(initFFStrikePriceDecimal_WithEx, 17, 395, 391, "", Text, Check, Answer),
    EXPORT(initFFGammaMultiple, 17, 343, 271, "", Text, Check, Answer),
    EXPORT(FFGetLastTradingDate, 17, 151, 272, "", Text, Check, Answer),
    EXPORT(FFGetLastTradingDate_WithEx, 17, 397, 392, "", Text, Check, Answer),
    // Quotes, history and market calendar.
    EXPORT(QuoteRequest, 17, 131, 169, "s0 s1", Text, Check, Answer),
    EXPORT(GetHisData, 17, 227, 198, "u s1 s2 s3 l4", Text, Check, Answer),
    EXPORT(GetMinHisData, 17, 229, 199, "s0 s1 s2 l3", Text, Check, Answer),
    EXPORT(GetChartCloseTime, 17, 213, 211, "u", Text, NoCheck, Answer),
    EXPORT(HalfDayMarket, 17, 215, 212, "", Text, Check, Answer),
    EXPORT(CheckTPlus1, 17, 317, 258, "", Text, Check, Answer),
    EXPORT(AllowTPlus1Session, 17, 315, 257, "", Text, Check, Answer),
    EXPORT(GetCMESubscription, 17, 373, 15, "s0", Text, NoCheck, Answer),
    EXPORT(RollTradeInfo, 17, 203, 206, "s0", Text, Check, Answer),
    EXPORT(AllowRollOrder, 17, 201, 205, "", Text, Check, Answer),
};

#undef EXPORT
#undef CONNECTION

// ---- calls and their expectations ----------------------------------------------------------

struct ArgToken {
    char kind = 'u';
    int body = -1;  // body field, or -1
    int head = -1;  // head field, or -1
};

// Turns the arguments column into one token per argument, in call order. "s0+h2" gives kind 's',
// body 0, head 2; "h6" gives kind 'h' with head 6 and no body field; "u" and "r" give neither.
std::vector<ArgToken> ParseArgs(const char* column) {
    std::vector<ArgToken> tokens;
    std::istringstream words(column);
    std::string token;
    while (words >> token) {
        ArgToken parsed;
        // The first letter is only provisional. A part that is not a head field sets the kind
        // again below, so an argument going to both places takes the kind of its body field,
        // whichever part comes first.
        parsed.kind = token[0];
        std::istringstream parts(token);
        std::string part;
        while (std::getline(parts, part, '+')) {
            // A bare letter has no number, and std::stoi would throw on the empty rest, so it
            // becomes -1, meaning no field.
            const int field = part.size() > 1 ? std::stoi(part.substr(1)) : -1;
            if (part[0] == 'h') {
                parsed.head = field;
            } else {
                parsed.kind = part[0];
                parsed.body = field;
            }
        }
        tokens.push_back(parsed);
    }
    return tokens;
}

// The fixture gives this to the simulator as the account number, and HeadState expects it in
// request heads after the login, so both sides have to use the same constant.
constexpr const char* kAccount = "ACC-9";
constexpr std::int32_t kLoginTag = 0;
constexpr std::int32_t kSessionInitTag = 214;

// One call of one export: its arguments, each with a value of its own, and what its request must
// carry. With `nullTexts` every text argument is a null pointer.
struct Call {
    Call(const ExportCase& c, bool nullTexts) : tokens(ParseArgs(c.args)) {
        // Needed for correctness, not speed: `args` keeps c_str() pointers into these strings, and
        // if the vector grew it would move them, leaving the pointers to short strings dangling.
        // Each token adds at most one text, so this capacity is enough.
        texts.reserve(tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const ArgToken& s = tokens[i];
            const std::string k = std::to_string(i + 1);
            switch (s.kind) {
                case 's':
                case 'p':
                case 'h':
                    // The position in the text, counted from 1, shows up two swapped arguments.
                    // Plain texts carry non-ASCII characters to exercise the code page conversion,
                    // and password texts end in "-secret", which the answered case later looks for
                    // in the client log.
                    texts.push_back(s.kind == 'p'   ? "pw" + k + "-secret"
                                    : s.kind == 'h' ? "h" + k + "-head"
                                                    : "t" + k + "-ä€");
                    // Both branches have type const char*, so a null text is still held as the
                    // text alternative and passes Invoker's type check.
                    args.emplace_back(nullTexts ? nullptr : texts.back().c_str());
                    break;
                case 'i':
                    // Negative and different at each position: the third argument is -3007, the
                    // tenth -10007.
                    args.emplace_back(-(1000 * static_cast<int>(i + 1) + 7));
                    break;
                case 'l':
                    // Close to the lowest int so that a wrong widening shows. The eighth argument
                    // is -2147483640; extended with zeros instead of its sign, it would arrive as
                    // 2147483656.
                    args.emplace_back(INT_MIN + static_cast<int>(i + 1));
                    break;
                case 'd':
                    // The tenth has no exact binary form, so a value such as -7.1 that passed
                    // through a float on its way would no longer match bit for bit in SameValue.
                    args.emplace_back(-(static_cast<double>(i + 1) + 0.1));
                    break;
                case 'r':
                    // The one value that makes the export write "RELOGIN"; ExpectRequest looks for
                    // that text in head field 5.
                    args.emplace_back(1);
                    break;
                default:  // 'u'
                    // Not zero, so that if this argument did reach a body field, the rule that
                    // unlisted fields are zero would report it.
                    args.emplace_back(0x5A5A0000 + static_cast<int>(i + 1));
                    break;
            }
        }
    }

    // The value a field written from argument i must hold on the wire.
    json WireValue(std::size_t i) const {
        // A null text is expected as the empty string, and this is tested before the password
        // rule, so a null password is expected as "" and not as stars.
        if (const auto* text = std::get_if<const char*>(&args[i])) {
            if (*text == nullptr) return "";
            // The record is expected to show a password as "***", so the comparison proves that
            // the right field was filled but not what it was filled with.
            return tokens[i].kind == 'p' ? "***" : *text;
        }
        if (const auto* number = std::get_if<int>(&args[i])) {
            return tokens[i].kind == 'l' ? json(std::int64_t{*number}) : json(*number);
        }
        // Only doubles are left here. Callers ask only for arguments that have a head or body
        // field, which leaves out the 'u' and 'r' kinds.
        return std::get<double>(args[i]);
    }

    std::vector<ArgToken> tokens;
    // Owns the characters that `args` points to. A copy of a Call would still point into the
    // original's texts, so the cases build each Call in place and pass it by reference.
    std::vector<std::string> texts;
    std::vector<ArgValue> args;
};

// What a body field holds when no argument was written to it: an empty text or a numeric zero,
// depending on its type. A JSON null or any other kind of value does not pass.
bool IsZero(const json& value) {
    return value == "" || (value.is_number() && value == 0);
}

bool SameValue(const json& actual, const json& expected) {
    if (expected.is_number_float()) {
        // Bit for bit: the simulator writes a double so that it reads back exactly.
        if (!actual.is_number()) return false;
        // The conversion also accepts a number that was read back as an integer. Comparing bytes
        // is stricter than ==, which would take 0.0 and -0.0 for the same value.
        const double a = actual.get<double>();
        const double e = expected.get<double>();
        return std::memcmp(&a, &e, sizeof a) == 0;
    }
    return actual == expected;
}

// The values every request head carries at the time of a call.
struct HeadState {
    // Empty until the login has been answered, so the rows listed before CheckLogin, and
    // CheckLogin itself, are measured against an empty common value.
    std::string account;
    std::string session;
    int sessions = 0;

    // After an answer with `tag`: the login gives the account number, the session
    // initialisation a new session id (the simulator counts them).
    void Answered(std::int32_t tag) {
        if (tag == kLoginTag) account = kAccount;
        // The two session rows come first in the list. The first goes out with an empty session id
        // and brings "SID-1"; the second carries "SID-1" and brings "SID-2", which later rows
        // carry unless an argument replaces it. Moving these rows changes what the rows after them
        // must send.
        if (tag == kSessionInitTag) session = "SID-" + std::to_string(++sessions);
    }
};

// Builds the expected head and body from the list and compares them with the simulator's record of
// the request. A failed ASSERT leaves only this function; the calling case goes on with its next
// row.
void ExpectRequest(const ExportCase& c, const Call& call, const HeadState& state,
                   const json& record) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(record["kind"], c.kind);
    EXPECT_EQ(record["id"], c.index);
    EXPECT_EQ(record["tag"], c.tag);

    // The common values: Tag in field 0, account in 2, session id in 6, the rest empty or zero.
    // They are laid down first because arguments may replace them.
    json head = {c.tag, "", state.account, "", 0, "", state.session};
    if (c.tag == kSessionInitTag) head[5] = "20130819";
    std::map<int, json> body;
    for (std::size_t i = 0; i < call.tokens.size(); ++i) {
        const ArgToken& s = call.tokens[i];
        // CheckLogin's "s0+h2", for example, puts its first text into body field 0 and also over
        // the account in head field 2. The "h6" of isFirstLogin replaces the session id in the
        // same way.
        if (s.head >= 0) head[s.head] = call.WireValue(i);
        if (s.body >= 0) body[s.body] = call.WireValue(i);
        if (s.kind == 'r' && std::get<int>(call.args[i]) == 1) head[5] = "RELOGIN";
    }
    const json& sentHead = record["head"];
    // The sent head may be longer than the seven fields known here. A shorter one stops the
    // comparison, as the loop below would read past its end.
    ASSERT_GE(sentHead.size(), head.size());
    for (std::size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(sentHead[i], head[i]) << "head field " << i;
    }
    // Every listed field holds its argument; every other one is zero.
    const json& sentBody = record["body"];
    // The map is ordered, so its last key is the highest listed field. Without this check a body
    // that is too short would pass, because the loop below only visits fields that were sent.
    if (!body.empty()) {
        ASSERT_GT(sentBody.size(), static_cast<std::size_t>(body.rbegin()->first));
    }
    // Goes over the fields that were sent, not the ones listed, so that an argument that also
    // landed in a second field is found too.
    for (std::size_t i = 0; i < sentBody.size(); ++i) {
        auto listed = body.find(static_cast<int>(i));
        if (listed != body.end()) {
            EXPECT_TRUE(SameValue(sentBody[i], listed->second))
                << "body field " << i << ": " << sentBody[i] << " for " << listed->second;
        } else {
            EXPECT_TRUE(IsZero(sentBody[i])) << "body field " << i << ": " << sentBody[i];
        }
    }
}

// What the simulator answers to a Tag in the answered pass, by the form of the export sending it.
std::string AnswerText(const ExportCase& c) {
    const std::string tag = std::to_string(c.tag);
    switch (c.form) {
        case Form::Integer:
            // The blank in front and the text behind make the export pick the number out of the
            // answer. Tag 150 gives " -1507~:~x", for which Expected computes -(150 * 10 + 7) =
            // -1507.
            return " -" + tag + "7~:~x";
        case Form::Number:
            // Tag 144 gives "-144.25~:~x". A quarter is exact in binary, so ExpectOutcome can
            // compare the doubles with plain equality.
            return "-" + tag + ".25~:~x";
        case Form::Flag:
        case Form::FlagOrOne:
            // Upper case on purpose, since both flag forms accept it besides "true".
            return "TRUE";
        case Form::None:
            return "dropped";
        default:
            // Mixes characters of two, three and four UTF-8 bytes, the last one outside the 16-bit
            // range, and keeps a blank before the separator, so wrong decoding, trimming or
            // cutting changes the result.
            return "A" + tag + " ~:~ é€中𝄞";
    }
}

enum class Situation : std::uint8_t {
    Answered,  // the simulator answers with AnswerText
    Empty,     // it answers with the empty text, "1" for the flags
    LinkDown,
};

// The result type that a form implies. The four text forms share the default, so ExpectOutcome can
// catch an export whose C result type does not fit its listed form.
Outcome::Kind KindOf(Form form) {
    switch (form) {
        case Form::Integer:
            return Outcome::Kind::Integer;
        case Form::Number:
            return Outcome::Kind::Number;
        case Form::Flag:
        case Form::FlagOrOne:
        case Form::Bool:
            return Outcome::Kind::Bool;
        case Form::None:
            return Outcome::Kind::Void;
        default:
            return Outcome::Kind::Text;
    }
}

// Starts from an empty Outcome, whose zero, false and empty text already are the link-down and
// empty-answer values, and then changes only what differs. The order of the tests matters: fixed
// text ignores the situation, so it is settled first.
Outcome Expected(const ExportCase& c, Situation situation) {
    Outcome out;
    out.kind = KindOf(c.form);
    if (c.form == Form::Fixed) {
        out.text = std::wstring(c.name, c.name + std::strlen(c.name));
        return out;
    }
    if (situation == Situation::LinkDown) {
        out.null = c.form == Form::TextOrNull;
        return out;
    }
    if (situation == Situation::Empty) {
        // The script answers both flag forms with "1" here. For the other forms this member stays
        // false and is not compared.
        out.flag = c.form == Form::FlagOrOne;
        return out;
    }
    // An answer is sent for these Tags as well, but the export does not receive it and has to
    // return its empty value: zero for an order, an empty text for a query.
    if (c.wait == Wait::InVain) return out;
    const std::wstring tag = std::to_wstring(c.tag);
    // All result members are filled in whatever the form, because ExpectOutcome reads only the one
    // that belongs to the expected kind.
    out.text = L"A" + tag + L" ~:~ é€中𝄞";
    out.integer = -(c.tag * 10 + 7);
    out.number = -(c.tag + 0.25);
    out.flag = true;
    return out;
}

void ExpectOutcome(const ExportCase& c, const Outcome& actual, const Outcome& expected) {
    SCOPED_TRACE(c.name);
    // Checked before the kind, because a call that was not made leaves the kind at Void, which
    // would otherwise look like an export without a result.
    ASSERT_EQ(actual.error, "");
    ASSERT_EQ(actual.kind, expected.kind);
    switch (expected.kind) {
        case Outcome::Kind::Text:
            EXPECT_EQ(actual.null, expected.null);
            EXPECT_TRUE(actual.text == expected.text);
            break;
        case Outcome::Kind::Integer:
            EXPECT_EQ(actual.integer, expected.integer);
            break;
        case Outcome::Kind::Number:
            EXPECT_EQ(actual.number, expected.number);
            break;
        case Outcome::Kind::Bool:
            EXPECT_EQ(actual.flag, expected.flag);
            break;
        case Outcome::Kind::Void:
            break;
    }
}

// ---- the library, the simulator and the host's side ------------------------------------------

// The wait limit of the cases, in rounds of 1 ms: long enough for any loopback answer, far
// longer than a call that must not wait takes.
constexpr int kRounds = 3000;
// Has to stay well below kRounds, which is three seconds: a call that wrongly waits until its
// limit then fails the time check instead of slipping under it.
constexpr auto kAtOnce = 1s;
// The limit while an export that waits in vain runs, and the delay of the answers that the
// exports without a result wait for.
constexpr int kShortRounds = 60;
// An export with no result shows only by its duration that it waited. With its answer held back
// this long, one that returned at once would come in under the bound. It must stay far below
// kRounds, the limit in force for those calls.
constexpr int kAnswerDelayMs = 40;
// No heartbeat while a case runs.
constexpr int kHeartbeatMs = 600000;

struct Host {
    VEXA_BIND(InitWithEvent);
    VEXA_BIND(CClose);
    VEXA_BIND(CheckNetwork);
    VEXA_BIND(VEXAClientSetTestLimits);

    bool AllBound() const {
        return InitWithEvent && CClose && CheckNetwork && VEXAClientSetTestLimits;
    }
};

// The host's side of the connection events. Notices are counted, not flagged, and the counters
// change under a lock, so that the test thread can wait for callbacks made on another thread.
class Notices final : public dorvane::vexa::network::NetworkEvent {
public:
    void OnConnected() override { Add(m_connected); }
    void OnDisconnected() override { Add(m_disconnected); }
    void OnForcedLogout() override {}

    // `n` is the total since the fixture was made, not the number of new notices, so a notice that
    // arrived before the wait began is not missed.
    bool WaitConnected(int n) { return WaitFor(m_connected, n); }
    bool WaitDisconnected(int n) { return WaitFor(m_disconnected, n); }

private:
    void Add(int& counter) {
        std::lock_guard<std::mutex> guard(m_lock);
        ++counter;
        m_changed.notify_all();
    }
    // The counter is taken by reference so that the predicate reads its current value under the
    // lock each time; a copy would stay at its first value. Returns false if the count is not
    // reached within kLimit.
    bool WaitFor(const int& counter, int n) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kLimit, [&] { return counter >= n; });
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_connected = 0;
    int m_disconnected = 0;
};

class ExportListTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Library::Get().IsLoaded());
        ASSERT_TRUE(host.AllBound());
        host.VEXAClientSetTestLimits(kRounds, kHeartbeatMs);
        // From here on NewLog and RefusedSends cover this case only and not what earlier cases
        // wrote.
        m_log.Mark();
    }

    void TearDown() override {
        // Closes the connection while `notices` and `gateway` still exist: the library was given a
        // pointer to the one and is connected to the other, and both are destroyed after this
        // method.
        host.CClose();
        host.VEXAClientSetTestLimits(0, 0);
    }

    // Opens the link and waits until it is really up. A true result from InitWithEvent is not
    // enough, so this also waits for the connected notice whose number matches the count of
    // attempts.
    bool Connect() {
        const int opened = ++m_opened;
        return host.InitWithEvent(gateway.Address().c_str(), &notices) &&
               notices.WaitConnected(opened);
    }

    // Calls export `c`; the time it took goes to `took`.
    static Outcome Run(const ExportCase& c, const Call& call, Clock::duration* took) {
        // Looked up by name, so a missing export becomes an error in the Outcome of its own row
        // instead of a link failure of the whole test program. `took` is left untouched then.
        void* symbol = Library::Get().Symbol(c.name);
        Outcome out;
        if (symbol == nullptr) {
            out.error = "not exported";
            return out;
        }
        const auto start = Clock::now();
        // Must not be reached with a connection row, whose caller is null. The time measured also
        // includes the argument checks and the copying of the result.
        out = c.call(symbol, call.args);
        *took = Clock::now() - start;
        return out;
    }

    // What the library wrote into its log since the case began.
    std::string NewLog() const { return m_log.Text(); }

    std::size_t RefusedSends() const {
        const std::string log = NewLog();
        std::size_t n = 0;
        // Counts each place where the text occurs. Stepping one character on after a match keeps
        // find from returning the same place again.
        for (std::size_t at = 0; (at = log.find("send msg err", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }

    // Every export, called with the link down: each returns its link-down value at once and
    // nothing reaches the simulator. With an endpoint whose link is down, the exports without a
    // link check build their request and have it refused; the others build nothing.
    void ExpectLinkDownEverywhere(bool endpoint) {
        const std::size_t before = gateway.Count();
        for (const ExportCase& c : kExports) {
            if (c.call == nullptr) continue;
            SCOPED_TRACE(c.name);
            const Call call(c, false);
            // Taken again for each row, so that the difference below belongs to this one call.
            const std::size_t refused = RefusedSends();
            Clock::duration took{};
            ExpectOutcome(c, Run(c, call, &took), Expected(c, Situation::LinkDown));
            // Also holds for exports without a link check: after the refused send they must return
            // rather than wait for an answer that cannot come.
            EXPECT_LT(took, kAtOnce);
            if (endpoint) {
                // GetWDSIP has no link check either but sends nothing, so it counts as 0.
                // CInitConnectSession2, which waits for the connection attempt, must also leave no
                // refused send.
                EXPECT_EQ(RefusedSends() - refused,
                          c.link == Link::NoCheck && c.wait != Wait::Nothing ? 1u : 0u);
            }
        }
        EXPECT_EQ(gateway.Count(), before);
    }

    Host host;
    Notices notices;
    Gateway gateway{kAccount};

private:
    e2e::ClientLogTail m_log;
    int m_opened = 0;
};

// ---- the cases -----------------------------------------------------------------------------

TEST_F(ExportListTest, EveryListedExportIsExportedUnderItsName) {
    std::set<std::string> names;
    for (const ExportCase& c : kExports) {
        // An insert that fails means that the list holds the same name twice.
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_NE(Library::Get().Symbol(c.name), nullptr) << c.name;
    }
    // Counts the connection rows as well. It notices a row lost from the list, which the loop
    // above cannot see, and has to be changed whenever a row is added or removed.
    EXPECT_EQ(names.size(), 197u);
}

TEST_F(ExportListTest, ProtocolDescriptionDeclaresEveryListedFieldWithItsType) {
    using namespace ZqL::KVX;
    ZqL::ZqSharedPtrT<KVXFieldTypeManager> model(new KVXFieldTypeManager());
    ASSERT_TRUE(
        model->LoadProtocolFile((Library::Get().Dir() / "VEXAServerProtocol.mdl").string()));
    // Gives -1 for a missing type, for one that is not a struct and for a field that is not there,
    // so a gap in the description shows as a failed comparison and not as a bad cast or a null
    // dereference.
    auto typeAt = [](KVXFieldType* type, int i) {
        if (type == nullptr || type->GetTypeIndex() != kKVXStruct) return -1;
        KVXFieldType* field = static_cast<KVXMapFieldType*>(type)->GetFieldType(i);
        return field != nullptr ? field->GetTypeIndex() : -1;
    };
    for (const ExportCase& c : kExports) {
        if (c.wait == Wait::Nothing) continue;
        SCOPED_TRACE(c.name);
        KVXFieldType* type = model->FindType(KVXFieldTypeID(c.kind, 0, c.index), false);
        ASSERT_NE(type, nullptr);
        // The cast on the next line is valid only for a message type, so this has to stop the case
        // if it fails.
        ASSERT_EQ(type->GetTypeIndex(), kKVXMessage);
        auto* message = static_cast<KVXMessageType*>(type);
        EXPECT_EQ(typeAt(message->GetHeadType(), 0), kKVXInt);
        for (const ArgToken& s : ParseArgs(c.args)) {
            if (s.head >= 0) {
                EXPECT_EQ(typeAt(message->GetHeadType(), s.head), kKVXString);
            }
            // Arguments that go only into the head or reach no field have no body type to compare.
            if (s.body < 0) continue;
            // Texts and passwords both fall through to the string type. Keeping 'i' apart from 'l'
            // matters because both are an int in the C signature and differ only on the wire.
            const int expected = s.kind == 'i'   ? kKVXInt
                                 : s.kind == 'l' ? kKVXInt64
                                 : s.kind == 'd' ? kKVXDouble
                                                 : kKVXString;
            EXPECT_EQ(typeAt(message->GetBodyType(), s.body), expected) << "body field " << s.body;
        }
    }
}

TEST_F(ExportListTest, EachExportSendsItsRequestAndReturnsTheAnswerInItsForm) {
    std::vector<std::string> script;
    std::set<std::int32_t> scripted;
    for (const ExportCase& c : kExports) {
        // Rows may share a Tag, as the two session exports do with 214, and the script gets one
        // line per Tag, taken from the first such row. Rows that share a Tag therefore need the
        // same form and wait.
        if (c.wait == Wait::Nothing || !scripted.insert(c.tag).second) continue;
        const std::string tag = std::to_string(c.tag);
        switch (c.wait) {
            case Wait::NoWait:
                script.push_back(tag + " noanswer |");
                break;
            case Wait::InVain:
                script.push_back(tag + " | late");  // answered, but nothing files it
                break;
            default:
                // GetAcct gives "158 | " followed by its answer text. LogData, which has no
                // result, gives "388 delay=40 | dropped".
                script.push_back(
                    tag + (c.form == Form::None ? " delay=" + std::to_string(kAnswerDelayMs) : "") +
                    " | " + AnswerText(c));
                break;
        }
    }
    ASSERT_TRUE(gateway.Start(script));
    ASSERT_TRUE(Connect());

    HeadState state;
    for (const ExportCase& c : kExports) {
        if (c.call == nullptr) continue;
        SCOPED_TRACE(c.name);
        const Call call(c, false);
        // The number of requests so far is also the position of the next one, which is how the
        // record of this call is fetched below.
        const std::size_t sent = gateway.Count();
        // Only exports that wait in vain get the short limit, which they use up in full. For the
        // others it could end a slow but correct wait too early, so the long one is put back after
        // the call.
        host.VEXAClientSetTestLimits(c.wait == Wait::InVain ? kShortRounds : kRounds, kHeartbeatMs);
        Clock::duration took{};
        const Outcome out = Run(c, call, &took);
        host.VEXAClientSetTestLimits(kRounds, kHeartbeatMs);
        ExpectOutcome(c, out, Expected(c, Situation::Answered));

        switch (c.wait) {
            case Wait::NoWait:
                EXPECT_LT(took, kAtOnce);
                break;
            case Wait::InVain:
                // The library's clock counts whole milliseconds, so its wait may end up to one
                // millisecond before this measurement's.
                EXPECT_GE(took + std::chrono::milliseconds(1),
                          std::chrono::milliseconds(kShortRounds));
                break;
            case Wait::Answer:
                if (c.form == Form::None) {
                    EXPECT_GE(took, std::chrono::milliseconds(kAnswerDelayMs));
                }
                break;
            case Wait::Nothing:
                EXPECT_EQ(gateway.Count(), sent);
                // Continues the loop over the rows, since there is no request to look at.
                continue;
        }
        // An export that does not wait can return before its request has arrived, so the record is
        // awaited and not read at once.
        const json record = gateway.Await(sent);
        ASSERT_FALSE(record.is_null());
        ExpectRequest(c, call, state, record);
        // One call must send exactly one request. An extra one would also shift the position at
        // which the next row looks for its record.
        EXPECT_EQ(gateway.Count(), sent + 1);
        // The heads of the following requests depend on this, so the rows have to run in list
        // order over one connection.
        if (c.wait == Wait::Answer) state.Answered(c.tag);
    }
    // Passwords and passcodes reach the gateway but never the client log.
    EXPECT_EQ(NewLog().find("-secret"), std::string::npos);
}

TEST_F(ExportListTest, EmptyAnswersGiveEmptyResultsAndNullTextsGoOutEmpty) {
    // Only the flag Tags have a script line, "1"; every other Tag gets the simulator's empty
    // answer at once, so no wait runs to its limit.
    std::vector<std::string> script;
    for (const ExportCase& c : kExports) {
        if (c.form == Form::Flag || c.form == Form::FlagOrOne) {
            script.push_back(std::to_string(c.tag) + " | 1");
        }
    }
    ASSERT_TRUE(gateway.Start(script));
    ASSERT_TRUE(Connect());

    HeadState state;
    for (const ExportCase& c : kExports) {
        // These would use up their whole limit whatever the simulator answers, which would break
        // the time check below.
        if (c.call == nullptr || c.wait == Wait::InVain) continue;
        SCOPED_TRACE(c.name);
        // All texts are null pointers here, so ExpectRequest asks for empty strings, even in head
        // field 6, where isFirstLogin then sends an empty text in place of the session id.
        const Call call(c, true);
        const std::size_t sent = gateway.Count();
        Clock::duration took{};
        ExpectOutcome(c, Run(c, call, &took), Expected(c, Situation::Empty));
        EXPECT_LT(took, kAtOnce);
        if (c.wait == Wait::Nothing) continue;
        const json record = gateway.Await(sent);
        ASSERT_FALSE(record.is_null());
        ExpectRequest(c, call, state, record);
        // An empty answer still counts: the login and the session initialisation change the later
        // heads just as they do in the answered case.
        if (c.wait == Wait::Answer) state.Answered(c.tag);
    }
}

TEST_F(ExportListTest, WithTheLinkDownEveryExportReturnsItsLinkDownValueAtOnce) {
    // The simulator is already listening, so a request that did get out would be counted. An
    // unreachable address could not show that.
    ASSERT_TRUE(gateway.Start({}));
    {
        SCOPED_TRACE("no link yet");
        // InitWithEvent has not been called in this case yet, so refused sends are not counted
        // here; only the results, the times and the simulator's request count are checked.
        ExpectLinkDownEverywhere(false);
    }
    ASSERT_TRUE(Connect());
    EXPECT_EQ(gateway.DropLinks(), 1);
    // The library learns of the drop on its own time. Without this wait the first rows could still
    // find the link up and send.
    ASSERT_TRUE(notices.WaitDisconnected(1));
    ASSERT_FALSE(host.CheckNetwork());
    {
        SCOPED_TRACE("link dropped");
        ExpectLinkDownEverywhere(true);
    }
}

}  // namespace
