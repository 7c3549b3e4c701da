// Login paths, the data load after it and the password change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/api/agent/PageServer.h"
#include "tests/api/session/SessionTestSupport.h"
#include "tests/foundation/TempDir.h"

namespace dorvane::vexa::api::test {
namespace {

using Strings = std::vector<std::string>;
using Answers = std::vector<std::pair<std::string, std::string>>;

// Compares whole strings, so a bare export name is looked up in CallNames(), while a line with its
// arguments, such as GetAgreement(C), is looked up in Calls().
bool Has(const Strings& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Offers two ways into a login. Login() calls doUserLogin directly, so a test sees the login's own
// events and calls and gets its bool. Handing a LoginRecord() to Dispatch() takes the message
// route, where an accepted login is followed by the data load. Events(), Calls() and CallNames()
// empty their record when read, so each read covers only what happened since the one before, and
// tests discard a read to start from nothing.
class LoginTest : public SessionFixture {
protected:
    std::shared_ptr<SessionMessage> LoginRecord(const std::wstring& user,
                                                const std::wstring& secret, bool passcode,
                                                const std::wstring& location = L"SG") {
        return std::make_shared<SessionMessage>(std::make_shared<SessionMessage::UserLoginRequest>(
            user, secret, location, L"10.0.0.9:1883", passcode));
    }
    bool Login(const std::wstring& user, const std::wstring& secret, bool passcode,
               const std::wstring& location = L"SG") {
        // The record is a temporary that lives until the end of this statement, long enough for
        // the direct call.
        return m_session->doUserLogin(*LoginRecord(user, secret, passcode, location)->loginRequest);
    }
    // Sets the answers of a login that passes at every step. Call it before a test's own Script()
    // lines: a later answer for the same export replaces the one given here.
    void ScriptAccepted() {
        Script("isFirstLogin_new", "F");
        Script("CheckLogin", "P");
        Script("TwoFA_CheckUserExist", "Pass");
        // Passes the office-only rule as well, so tests of other paths are not stopped by it.
        Script("GetUserType", "1;T");
        // Only a login with passcode true asks for this. A password login leaves the answer
        // unused.
        Script("TwoFA_VerifyPasscode", "T");
    }
};

TEST_F(LoginTest, Paths) {
    struct Case {
        const char* name;
        Answers answers;  // over an accepted login's answers
        // True when the secret is the passcode of the second factor, false when it is the
        // password.
        bool passcode;
        // Picks the page of a first login: 0 gives the EN page, 1 the GB page and 2 the ZH page.
        std::int32_t language;
        bool result;
        Strings events;
        // Names that must appear among the calls, in any order and with others allowed between
        // them. An empty list checks nothing, and the same goes for notCalled.
        Strings called;
        Strings notCalled;
    };
    // Each row changes as few answers as its path needs. The first-login key holds characters that
    // would break a query string: the space becomes %20, & becomes %26, = becomes %3D, / becomes
    // %2F, and the last two bytes are encoded one by one as %C3%A9. Left as it is, the & would
    // start a second iFunc parameter. In the second-factor row the answer is cut at each ~:~, and
    // the two texts after the leading 0 become the fields of the 2FA event.
    const Case cases[] = {
        {"accepted",
         {},
         false,
         0,
         true,
         {"login P|Login Success|"},
         {"CheckLogin", "TwoFA_CheckUserExist", "GetUserType", "UpdateVersion"},
         {"LogOut", "GetQMXIP"}},
        {"refused F",
         {{"CheckLogin", "F"}},
         false,
         0,
         false,
         {"login F|Login Failed|"},
         {},
         {"TwoFA_CheckUserExist", "GetUserType"}},
        {"refused FU", {{"CheckLogin", "FU"}}, false, 0, false, {"login FU|Login Failed|"}, {}, {}},
        {"refused S", {{"CheckLogin", "S"}}, false, 0, false, {"login S|Login Failed|"}, {}, {}},
        {"refused X", {{"CheckLogin", "X"}}, false, 0, false, {"login X|Login Failed|"}, {}, {}},
        {"refused SF", {{"CheckLogin", "SF"}}, false, 0, false, {"login SF|Login Failed|"}, {}, {}},
        {"no answer", {{"CheckLogin", ""}}, false, 0, false, {"login |Login Failed|"}, {}, {}},
        {"first login, key encoded",
         {{"isFirstLogin_new", "T"}, {"getePasswordKey", "k y&iFunc=X/\xC3\xA9"}},
         false,
         0,
         false,
         {"login OPENIE|https://trade.dorvane-securities.example/NIMBO2/SMS/"
          "VEXA_SMS_verify_EN.asp?iFunc=SMS&iKey=k%20y%26iFunc%3DX%2F%C3%A9|"},
         {"getePasswordKey", "LogOut"},
         {"CheckLogin"}},
        {"first login in traditional Chinese",
         {{"isFirstLogin_new", "T"}, {"getePasswordKey", "K1"}},
         false,
         2,
         false,
         {"login OPENIE|https://trade.dorvane-securities.example/NIMBO2/SMS/"
          "VEXA_SMS_verify_ZH.asp?iFunc=SMS&iKey=K1|"},
         {},
         {}},
        {"first login in simplified Chinese",
         {{"isFirstLogin_new", "T"}, {"getePasswordKey", "K1"}},
         false,
         1,
         false,
         {"login OPENIE|https://trade.dorvane-securities.example/NIMBO2/SMS/"
          "VEXA_SMS_verify_GB.asp?iFunc=SMS&iKey=K1|"},
         {},
         {}},
        {"second factor asked",
         {{"TwoFA_CheckUserExist", "0~:~QR-TEXT~:~SECRET-TEXT~:~"}},
         false,
         0,
         false,
         {"login 2FA|QR-TEXT|SECRET-TEXT"},
         {},
         {"GetUserType"}},
        {"suspended",
         {{"TwoFA_CheckUserExist", "Suspend"}},
         false,
         0,
         false,
         {"login Suspend|Your account has been frozen|"},
         {},
         {"GetUserType"}},
        {"passcode without a password check",
         {},
         true,
         0,
         false,
         {"login |Login Failed|"},
         {"TwoFA_VerifyPasscode"},
         {"CheckLogin"}},
        {"passcode wrong",
         {{"TwoFA_VerifyPasscode", "F"}},
         true,
         0,
         false,
         {"login 2FA|Security code error|"},
         {},
         {"CheckLogin"}},
        {"passcode suspended",
         {{"TwoFA_VerifyPasscode", "Suspend"}},
         true,
         0,
         false,
         {"login Suspend|Your account has been frozen|"},
         {},
         {}},
    };
    Connect();
    for (const Case& c : cases) {
        // A session of its own for each row, so that a password check left pending or a user name
        // set by one row cannot decide the next.
        Build(false);
        Connect();
        ScriptAccepted();
        // Must follow ScriptAccepted(), since the row's answers are meant to replace the accepted
        // ones.
        for (const auto& [name, answer] : c.answers) Script(name, answer);
        m_session->setLanguage(c.language);
        EXPECT_EQ(Login(L"USER1", L"pw", c.passcode), c.result) << c.name;
        EXPECT_EQ(Events(), c.events) << c.name;
        // Read once and kept, because a second CallNames() would return an empty list and let
        // every notCalled check pass.
        const Strings names = CallNames();
        for (const auto& name : c.called) EXPECT_TRUE(Has(names, name)) << c.name << " " << name;
        for (const auto& name : c.notCalled)
            EXPECT_FALSE(Has(names, name)) << c.name << " " << name;
        // The session takes the user's name only when the login succeeds. After a refusal, or
        // while the second factor is still open, it stays empty.
        EXPECT_EQ(m_session->userName(), c.result ? "USER1" : "") << c.name;
    }
}

// Follows one pending password check through its life: opened by a login that ends in the 2FA
// event, dropped by another user's passcode, opened again, then used up by the right user's
// passcode. TwoFA_VerifyPasscode answers T throughout, so each failure here comes from the missing
// password check and not from a wrong passcode.
TEST_F(LoginTest, PasscodeCompletesOnlyTheSameUsersPasswordCheck) {
    Connect();
    ScriptAccepted();
    Script("TwoFA_CheckUserExist", "0~:~QR~:~KEY~:~");
    // Returns false although the password was accepted: the login is not complete until the
    // passcode arrives.
    EXPECT_FALSE(Login(L"USER1", L"pw", false));
    EXPECT_EQ(Events(), Strings{"login 2FA|QR|KEY"});
    Calls();

    // Another user's passcode does not reuse USER1's accepted password, and the pending check
    // is gone afterwards.
    EXPECT_FALSE(Login(L"USER2", L"123456", true));
    EXPECT_EQ(Events(), Strings{"login |Login Failed|"});
    EXPECT_FALSE(Login(L"USER1", L"pw", false));  // a fresh password check asks the passcode again
    Events();
    Calls();

    EXPECT_TRUE(Login(L"USER1", L"123456", true));
    EXPECT_EQ(Events(), Strings{"login P|Login Success|"});
    const Strings names = CallNames();
    // The passcode step must build on the earlier password check. Calling either export here would
    // start the login over, and the scripted answer would ask for the second factor again.
    EXPECT_FALSE(Has(names, "CheckLogin"));
    EXPECT_FALSE(Has(names, "TwoFA_CheckUserExist"));
    EXPECT_EQ(m_session->userName(), "USER1");

    // Used once: the same passcode again has nothing to complete.
    EXPECT_FALSE(Login(L"USER1", L"123456", true));
    EXPECT_EQ(Events(), Strings{"login |Login Failed|"});
}

// The dialog would otherwise wait for a result that never comes.
TEST_F(LoginTest, LinkDownEndsTheLoginSayingTheLinkWasLost) {
    // Connect() is left out on purpose, so the answers are scripted but there is no link to bring
    // them.
    ScriptAccepted();
    EXPECT_FALSE(Login(L"USER1", L"pw", false));
    EXPECT_EQ(Events(), Strings{"login LINK_LOST|The link to the server was lost|"});
    // The login gives up at its first export. Going on would only collect further calls that
    // cannot be answered.
    EXPECT_EQ(CallNames(), Strings{"isFirstLogin_new"});
}

TEST_F(LoginTest, NetworkOneSkipsTheSecondFactorCheck) {
    Connect();
    ScriptAccepted();
    // Acts as a tripwire: if the check were made, this answer would end the login with the Suspend
    // event, so an accepted login shows that it was skipped.
    Script("TwoFA_CheckUserExist", "Suspend");
    // The answer for the connection request dispatched next, which selects network 1.
    Script("InitWithEvent", "false");
    Dispatch(
        std::make_shared<SessionMessage>(std::make_shared<SessionMessage::ConnectionRequest>(1)));
    EXPECT_TRUE(Login(L"USER1", L"pw", false));
    EXPECT_FALSE(Has(CallNames(), "TwoFA_CheckUserExist"));
}

TEST_F(LoginTest, MessagingAddressIsSettledOnce) {
    Connect();
    ScriptAccepted();
    Script("GetQMXIP", "127.0.0.1:1883");
    // Drops the events of Connect(), so that the exact comparison below holds only the login's.
    Events();
    EXPECT_TRUE(Login(L"USER1", L"pw", false, L"HK"));
    EXPECT_EQ(m_boot.messagingServer(), "127.0.0.1:1883");
    const Strings first = Calls();
    EXPECT_TRUE(Has(first, "GetQMXIP(HKFEFeed|)"));
    // The host is told what the login waits for before it asks.
    EXPECT_EQ(Events(), (Strings{"progress 105", "login P|Login Success|"}));
    // The boot information already holds an address, so neither the question to the server nor the
    // SG record's own address may replace it. The missing progress 105 confirms that the login did
    // not wait for one.
    EXPECT_TRUE(Login(L"USER1", L"pw", false, L"SG"));
    EXPECT_EQ(m_boot.messagingServer(), "127.0.0.1:1883");
    EXPECT_FALSE(Has(CallNames(), "GetQMXIP"));
    EXPECT_EQ(Events(), Strings{"login P|Login Success|"});

    // Another location than HK takes the location's own address.
    BootInfo fresh{BootSettings{}};
    // Only boot information without a messaging address can show the SG rule, since the first one
    // keeps the address settled by the HK login.
    Build(false, &fresh);
    Connect();
    ScriptAccepted();
    EXPECT_TRUE(Login(L"USER1", L"pw", false, L"SG"));
    EXPECT_EQ(fresh.messagingServer(), "10.0.0.9:1883");
    EXPECT_FALSE(Has(CallNames(), "GetQMXIP"));
}

// The office-only rule applies where the first address page says "I" and Network.ini does not.
TEST_F(LoginTest, OfficeOnlyRule) {
    // Holds the per-user settings during the test. The variable must be set before
    // GetAppSettingsFolder() is asked for the folder, or Network.ini would land in the real one.
    ZqL::IO::test::TempDir config;
    ::setenv("VEXA_CONFIG_HOME", config.Path().c_str(), 1);
    PageServer pages;
    pages.Serve("/ATS/VEXAIP_TCP.asp", "127.0.0.1:6010\rI");
    pages.Serve("/ATS/VEXAIP_TCPGame.asp", "127.0.0.1:6011\rGAME");
    BootSettings settings;
    settings.pageHost = "127.0.0.1";
    settings.pagePort = pages.Port();
    BootInfo boot(settings);
    std::string detail;
    ZqL::IO::test::TempDir programFolder;
    const std::string folder = programFolder.Path() + "/";
    // Zero means the boot pages were read. The folder is widened character by character, which is
    // enough for a path of plain ASCII.
    ASSERT_EQ(boot.loadBootInfo(u"1.0", std::wstring(folder.begin(), folder.end()), detail), 0);
    // Without this kind the rule would not apply and the refused rows below would prove nothing.
    ASSERT_EQ(boot.networkKind(), "I");
    Build(false, &boot);
    Connect();

    struct Case {
        const char* userType;
        const char* networkUat;  // null: no per-user Network.ini
        bool allowed;
    };
    const Case cases[] = {
        {"0;F", nullptr, false}, {"0;F", "I", true},     {"0;F", "X", false},
        {"1;F", nullptr, true},  {"2;T", nullptr, true}, {"2;F", nullptr, false},
    };
    const std::wstring settingsFolder = GetAppSettingsFolder();
    ASSERT_FALSE(settingsFolder.empty());
    const std::string ini = ::vexa::platform::WideToUtf8(settingsFolder) + "/Network.ini";
    for (const Case& c : cases) {
        // Removes the file of the row before. Otherwise the X written for the third row would
        // still be there for the fourth, which is meant to run without a file.
        std::remove(ini.c_str());
        if (c.networkUat != nullptr) {
            // The stream is a temporary, closed at the end of this statement, so the text is on
            // disk before the login reads it.
            std::ofstream(ini) << "[NetworkConfig]\nNetworkUAT=" << c.networkUat << "\n";
        }
        ScriptAccepted();
        Script("GetUserType", c.userType);
        // All rows share one session. The expected results change with the file from row to row,
        // so the login has to read Network.ini each time and not keep an earlier value.
        EXPECT_EQ(Login(L"USER1", L"pw", false), c.allowed) << c.userType;
        EXPECT_EQ(Events(), Strings{c.allowed ? "login P|Login Success|"
                                              : "login IN_OFFICE_ONLY|Your account can only login "
                                                "at company main office!|"})
            << c.userType;
        // A refused login must end before the version is reported. Reading the names also clears
        // them for the next row.
        EXPECT_EQ(Has(CallNames(), "UpdateVersion"), c.allowed);
    }
    std::remove(ini.c_str());
    ::unsetenv("VEXA_CONFIG_HOME");
}

// ---- data load ----

const Strings kLoadCalls = {"GetAgreement",
                            "GetMessageC",
                            "GetPermission",
                            "GetMaxDContract",
                            "FFGetDefaultContract",
                            "FFGetAcct",
                            "FFGetOptionContractCompact",
                            "FFGetOrderType",
                            "FFGetSpread",
                            "initFFStrikePriceDecimal_WithEx",
                            "FFGetValPerPoint_WithEx",
                            "FFGetContractInfo_WithEx",
                            "FFAllOrder_By_UserId",
                            "FFGetTradableContract",
                            "FFGetLastTradingDate_WithEx",
                            "CheckSupervisor",
                            "GetContracts",
                            "GetContractMultiplier",
                            "GetDefaultContracts",
                            "GetStockFutureName",
                            "GetAcct",
                            "GetDoneOrderInfo",
                            "GetStockFutureLotSize",
                            "GetExchRate",
                            "RecoverOrders_VEXA_AHFT",
                            "GetInterestRate",
                            "GetCMESubscription",
                            "GetMarginTable",
                            "GetLastTradingDate",
                            "GetOpenInterest",
                            "GetIndexPreviousClosing",
                            "GetServerTime"};

// The gateway-state thread has processed the link's change; false after the time limit.
bool WaitForLink(const SessionManager& session, bool up) {
    // Sleeps one millisecond at a time, up to 5000 times, so the limit is at least about five
    // seconds. It ends early as soon as the state matches.
    for (int i = 0; i < 5000 && session.connected() != up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asks again instead of looking at the counter, so a change during the last sleep still
    // counts.
    return session.connected() == up;
}

// Cuts away the login's calls and keeps the part from the first match on. If there is no match the
// result is empty, which then fails the comparison with the expected list.
Strings After(const Strings& calls, const std::string& first) {
    const auto at = std::find(calls.begin(), calls.end(), first);
    return Strings(at, calls.end());
}

TEST_F(LoginTest, DataLoadRunsInOrderWithItsProgressSteps) {
    Connect();
    ScriptAccepted();
    // Dispatch() and not Login(), because the load follows only on the message route.
    Dispatch(LoginRecord(L"USER1", L"pw", false));
    EXPECT_TRUE(m_session->loggedIn());
    // The order recoveries answer nothing here, so they announce no lists.
    EXPECT_EQ(Events(), (Strings{"login P|Login Success|", "progress 1", "progress 2",
                                 "progress 103", "progress 102", "progress 104", "progress 3"}));
    // Compares the whole sequence, so a load that is added, dropped or moved must be changed in
    // kLoadCalls too.
    EXPECT_EQ(After(CallNames(), "GetAgreement"), kLoadCalls);
}

// Runs the load with the conditions that alter its list: a session built with true leaves out
// FFGetOptionContractCompact, and a supervisor adds two calls. It also checks how the language
// reaches the arguments: 1 gives G and a contract information flag of 1, 2 gives C and 0.
TEST_F(LoginTest, DataLoadSkipsAndArguments) {
    Build(true);
    Connect();
    ScriptAccepted();
    Script("CheckSupervisor", "true");
    // The profile's order limit is expected to be 5 below, so an answer of 0 does not become a
    // limit of 0.
    Script("GetMaxDContract", "0");
    m_session->setLanguage(1);
    Dispatch(LoginRecord(L"USER1", L"pw", false));
    // Keeps the arguments, so the start is matched as a full line. A wrong language letter would
    // leave the list empty.
    const Strings calls = After(Calls(), "GetAgreement(G)");
    Strings names;
    // Cuts each line at its first parenthesis: GetMessageC(0|G) becomes GetMessageC.
    for (const auto& line : calls) names.push_back(line.substr(0, line.find('(')));
    Strings expected = kLoadCalls;
    expected.erase(std::find(expected.begin(), expected.end(), "FFGetOptionContractCompact"));
    // Looked up after the erase, which invalidates iterators behind the removed element. The +1
    // puts the two supervisor loads directly after the check that allows them.
    const auto supervisor = std::find(expected.begin(), expected.end(), "CheckSupervisor") + 1;
    expected.insert(supervisor, {"SUV_GetAllLogin_AHFT", "GetEstablishClient_BlackList"});
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(Has(calls, "GetMessageC(0|G)"));
    EXPECT_TRUE(Has(calls, "FFGetContractInfo_WithEx(1)"));
    EXPECT_TRUE(Has(calls, "FFGetAcct(USER1|1)"));
    EXPECT_EQ(m_store.getProfileBlock()->maxOrderQuantity, 5);

    m_session->setLanguage(2);
    Dispatch(LoginRecord(L"USER1", L"pw", false));
    const Strings again = Calls();
    EXPECT_TRUE(Has(again, "GetAgreement(C)"));
    EXPECT_TRUE(Has(again, "FFGetContractInfo_WithEx(0)"));
}

TEST_F(LoginTest, DataLoadStopsWhenTheLinkIsLost) {
    Connect();
    ScriptAccepted();
    // The direct call logs in without loading, which leaves the load to be started by hand once
    // the link is gone.
    ASSERT_TRUE(Login(L"USER1", L"pw", false));
    Events();
    Calls();
    m_session->onGatewayState(std::make_shared<entity::GatewayStateMessage>(false, false));
    Events();
    // The first load is still tried, and its missing link stops the rest: one progress step, one
    // call.
    m_session->doUserDataLoad();
    EXPECT_EQ(Events(), Strings{"progress 1"});
    EXPECT_EQ(CallNames(), Strings{"GetAgreement"});
}

// The link is lost while load 10 waits for its answer: the client library reports it from a
// thread of its own and the export then returns nothing, as its waits do for a lost link. The load
// stops before load 11, also when the link is back before the export returns (that link has not
// been logged in); the host saw progress 1, 2 and 103, the link states and a login result that
// says the link was lost (the login has ended). Once the link is up again, the next login loads
// everything.
TEST_F(LoginTest, DataLoadStopsWhenTheLinkIsLostDuringALoad) {
    // Passed to the hook as a void pointer, since a plain function pointer cannot carry captures.
    struct Drop {
        SessionManager* session;
        bool backBeforeTheAnswer;
    };
    static const auto dropTheLink = [](void* context) {
        auto* drop = static_cast<Drop*>(context);
        // A thread of its own, as with the client library, but joined at once so that the report
        // is complete before the hook goes on.
        std::thread([drop] { drop->session->stateHandler()->OnDisconnected(); }).join();
        // Holds the export back until the session has taken in the loss. Returning earlier would
        // let the load continue on a link it still believes to be up.
        WaitForLink(*drop->session, false);
        if (drop->backBeforeTheAnswer) {
            std::thread([drop] { drop->session->stateHandler()->OnConnected(); }).join();
            WaitForLink(*drop->session, true);
        }
    };
    // The + 1 includes the hooked export itself, giving the ten loads up to and including it.
    const Strings loadedBefore(
        kLoadCalls.begin(),
        std::find(kLoadCalls.begin(), kLoadCalls.end(), "initFFStrikePriceDecimal_WithEx") + 1);
    for (const bool backBeforeTheAnswer : {false, true}) {
        SCOPED_TRACE(backBeforeTheAnswer ? "down and up again" : "down");
        Connect();
        ScriptAccepted();
        Script("GetVEXALocationInfo_QMX", "");
        Drop drop{m_session.get(), backBeforeTheAnswer};
        // The unary plus turns the lambda into the plain function pointer that the hook takes.
        m_fake->hook("initFFStrikePriceDecimal_WithEx", +dropTheLink, &drop);

        const auto endLines = [this] {
            const Strings lines = m_log.Lines();
            return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("doUserDataLoad") != std::string::npos &&
                       line.find("end") != std::string::npos;
            });
        };
        // The log keeps growing over both passes, so the end lines are compared as a difference:
        // one more for the load that was cut short.
        const auto endsBefore = endLines();
        Dispatch(LoginRecord(L"USER1", L"pw", false));
        EXPECT_FALSE(m_session->loggedIn());
        const std::string lost = "login LINK_LOST|The link to the server was lost|";
        Strings expected = {"login P|Login Success|", "progress 1", "progress 2",
                            "progress 103",           "state 0|0",  lost};
        Strings calls = loadedBefore;
        // A link that returns brings its own state event, progress 0 and two connection calls, but
        // no further loads.
        if (backBeforeTheAnswer) {
            expected.insert(expected.end(), {"state 1|0", "progress 0"});
            calls.insert(calls.end(), {"CInitConnectSession2", "GetVEXALocationInfo_QMX"});
        }
        // Link states arrive from another thread, so the full number is awaited before reading:
        // six events, or eight when the link came back.
        ASSERT_TRUE(m_host.WaitFor(expected.size()));
        // The result comes from the load's thread, the link states from their own: it is in no
        // fixed place among them.
        Strings events = Events();
        const auto at = std::find(events.begin(), events.end(), lost);
        // Must stop the test here, because erasing the end iterator is undefined.
        ASSERT_NE(at, events.end());
        events.erase(at);
        expected.erase(std::find(expected.begin(), expected.end(), lost));
        EXPECT_EQ(events, expected);
        EXPECT_EQ(After(CallNames(), "GetAgreement"), calls);
        EXPECT_EQ(endLines(), endsBefore + 1);

        // The link is back (or still is); a new login loads everything.
        m_session->stateHandler()->OnConnected();
        ASSERT_TRUE(WaitForLink(*m_session, true));
        ASSERT_TRUE(m_host.WaitFor(2));  // its state and the location step
        Events();
        Calls();
        Dispatch(LoginRecord(L"USER1", L"pw", false));
        const Strings again = Events();
        // Guards back(), which must not be called on an empty list.
        ASSERT_FALSE(again.empty());
        EXPECT_EQ(again.back(), "progress 3");
        EXPECT_EQ(After(CallNames(), "GetAgreement"), kLoadCalls);
    }
}

// ---- password change ----

TEST_F(LoginTest, PasswordChangeCodes) {
    struct Case {
        const char* name;
        Answers answers;
        // True sends the security code to TwoFA_VerifyPasscode and skips the check of the old
        // password. False starts with CheckLogin.
        bool verify;
        Strings events;
        Strings calls;
    };
    // The rows separate what is known about the password afterwards. No answer to CheckLogin gives
    // NO_ANSWER, since ChangePwd was not sent. No answer to ChangePwd gives NOT_CONFIRMED, since
    // the gateway may have changed it. An F from ChangePwd is a plain failure. If the second
    // factor is still open, a login event is posted in place of a password result.
    const Case cases[] = {
        {"changed",
         {{"CheckLogin", "P"}, {"TwoFA_CheckUserExist", "Pass"}, {"ChangePwd", "P"}},
         false,
         {"password CHANGED|Change password successfully"},
         {"CheckLogin", "TwoFA_CheckUserExist", "ChangePwd"}},
        {"not changed",
         {{"CheckLogin", "P"}, {"TwoFA_CheckUserExist", "Pass"}, {"ChangePwd", "F"}},
         false,
         {"password FAIL_CHANGED|Change password failed"},
         {"CheckLogin", "TwoFA_CheckUserExist", "ChangePwd"}},
        {"old password wrong",
         {{"CheckLogin", "F"}},
         false,
         {"password PASSWD_WRONG|The old password is not correct"},
         {"CheckLogin"}},
        {"old password check never answered",
         {{"CheckLogin", ""}},
         false,
         {"password NO_ANSWER|No answer: the password was not changed"},
         {"CheckLogin"}},
        {"change never answered",
         {{"CheckLogin", "P"}, {"TwoFA_CheckUserExist", "Pass"}, {"ChangePwd", ""}},
         false,
         {"password NOT_CONFIRMED|Change password not confirmed"},
         {"CheckLogin", "TwoFA_CheckUserExist", "ChangePwd"}},
        {"second factor suspended",
         {{"CheckLogin", "P"}, {"TwoFA_CheckUserExist", "Suspend"}},
         false,
         {"login 2FA|Suspend|"},
         {"CheckLogin", "TwoFA_CheckUserExist"}},
        {"second factor asked",
         {{"CheckLogin", "P"}, {"TwoFA_CheckUserExist", "0~:~Q~:~S~:~"}},
         false,
         {"login 2FA|Q|S"},
         {"CheckLogin", "TwoFA_CheckUserExist"}},
        {"security code accepted",
         {{"TwoFA_VerifyPasscode", "T"}, {"ChangePwd", "P"}},
         true,
         {"password CHANGED|Change password successfully"},
         {"TwoFA_VerifyPasscode", "ChangePwd"}},
        {"security code refused",
         {{"TwoFA_VerifyPasscode", ""}},
         true,
         {"password SECURITY_CODE_MISMATCH|Security code error"},
         {"TwoFA_VerifyPasscode"}},
    };
    for (const Case& c : cases) {
        Build(false);
        Connect();
        // An empty answer stands for none: the call timed out.
        for (const auto& [name, answer] : c.answers) {
            // TwoFA_VerifyPasscode is the exception: its empty text is a real answer and counts as
            // a refused code, not as a call that timed out.
            if (answer.empty() && name != "TwoFA_VerifyPasscode")
                Silent(name);
            else
                Script(name, answer);
        }
        Dispatch(std::make_shared<SessionMessage>(
            std::make_shared<SessionMessage::UserChangePasswordRequest>(L"USER1", L"654321", L"old",
                                                                        L"new", c.verify)));
        EXPECT_EQ(Events(), c.events) << c.name;
        EXPECT_EQ(CallNames(), c.calls) << c.name;
    }
    // The new password goes to the gateway with the old one; neither is logged.
    Script("ChangePwd", "P");
    // Takes the short way with verify set, so only the security code stands before ChangePwd.
    Script("TwoFA_VerifyPasscode", "T");
    Dispatch(std::make_shared<SessionMessage>(
        std::make_shared<SessionMessage::UserChangePasswordRequest>(
            L"USER1", L"654321", L"old-secret", L"new-secret", true)));
    EXPECT_TRUE(Has(Calls(), "ChangePwd(USER1|old-secret|new-secret)"));
    const std::string log = m_log.Raw();
    // Searched in the raw log, so the secrets may not appear in any line, whichever step wrote it.
    EXPECT_EQ(log.find("old-secret"), std::string::npos);
    EXPECT_EQ(log.find("new-secret"), std::string::npos);
}

}  // namespace
}  // namespace dorvane::vexa::api::test
