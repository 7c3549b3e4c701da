// The login dialog's and its side dialogs' rules, driven without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <tuple>

#include "LoginFakes.h"
#include "gui/common/LocalizedText.h"
#include "gui/shell/login/LoginSettings.h"
#include "gui/shell/login/LoginSideRules.h"
#include "platform/DebugOutput.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

// The window as the rules see it: control texts, states and what was asked of it.
template <class View>
struct FakeView : View {
    std::wstring title;
    std::map<int, std::wstring> texts;
    // An id with no entry counts as enabled, see isControlEnabled. A test that wants to prove the
    // rules enabled a control must therefore write false here first, or the check would pass with
    // nothing done.
    std::map<int, bool> enabled;
    int focused = 0;
    int refreshes = 0;
    // Each call is appended rather than overwriting the last, so a dialog ended twice shows as two
    // entries and fails a comparison with a one-element vector.
    std::vector<int> ended;
    std::vector<std::pair<std::wstring, std::wstring>> secondFactorWindows;

    void setTitle(const std::wstring& t) override { title = t; }
    void setControlText(int id, const std::wstring& text) override { texts[id] = text; }
    // A control nobody has written to reads as an empty text. The lookup uses find because
    // operator[] would insert an entry and cannot be called in a const method.
    std::wstring controlText(int id) const override {
        auto it = texts.find(id);
        return it == texts.end() ? std::wstring() : it->second;
    }
    void enableControl(int id, bool on) override { enabled[id] = on; }
    bool isControlEnabled(int id) const override {
        auto it = enabled.find(id);
        return it == enabled.end() || it->second;
    }
    void focusControl(int id) override { focused = id; }
    void refreshColours() override { ++refreshes; }
    void endDialog(int result) override { ended.push_back(result); }
    // Kept as a list so that a test can check both what the window was given and that a second
    // request for a code opened no further window.
    void showSecondFactorWindow(const std::wstring& code, const std::wstring& address) override {
        secondFactorWindows.emplace_back(code, address);
    }
};

using FakeDialogView = FakeView<DialogView>;

// Adds what the login dialog alone has: check boxes, the location list and the side dialogs. The
// answers default to an accepted agreement and a cancelled password change; a test changes them
// before the event that opens the side dialog.
struct FakeLoginView : FakeView<LoginView> {
    std::map<int, bool> checked;
    std::vector<std::wstring> locations;
    int selected = -1;
    int agreementAnswer = kDialogOk;
    int passwordChangeAnswer = kDialogCancel;
    int agreements = 0, messages = 0, passwordChanges = 0;

    // The default is the opposite of isControlEnabled: an id with no entry is unchecked.
    bool isControlChecked(int id) const override {
        auto it = checked.find(id);
        return it != checked.end() && it->second;
    }
    // Behaves as a radio group. The three language buttons are cleared before one is set, so at
    // most one of them reads as checked whatever was clicked before.
    void checkLanguageButton(int id) override {
        for (int button : {kCtlTraditional, kCtlSimplified, kCtlEnglish}) checked[button] = false;
        checked[id] = true;
    }
    // A refill drops the earlier choice and selects the first entry, also when the list is empty;
    // currentLocation then returns an empty text because index 0 is out of range.
    void setLocations(const std::vector<std::wstring>& names) override {
        locations = names;
        selected = 0;
    }
    int locationCount() const override { return static_cast<int>(locations.size()); }
    // Tests write selected directly, and it is -1 until the first fill, so both ends are checked.
    // The cast comes after the test for a negative value, which would otherwise turn into a huge
    // index.
    std::wstring currentLocation() const override {
        return selected >= 0 && selected < locationCount() ? locations[std::size_t(selected)]
                                                           : std::wstring();
    }
    int runAgreement() override {
        ++agreements;
        return agreementAnswer;
    }
    // The answer is a cancel on purpose of the checks below: a login whose agreement was accepted
    // still ends with kDialogOk after this, so the message's result does not decide the login.
    int runMessage() override {
        ++messages;
        return kDialogCancel;
    }
    int runPasswordChange() override {
        ++passwordChanges;
        return passwordChangeAnswer;
    }
};

// The settings file of the test, with the broker's own values.
struct LoginSettingsFile {
    // Must stay declared before env, whose initialiser asks it for the path. Members are destroyed
    // in reverse order, so env goes while the directory object still exists.
    TempDir dir;
    ScopedEnv env{"VEXA_CONFIG_HOME", dir.path().string()};
    // The stream is a temporary that closes at the end of its statement, so the file is completely
    // written before anything can read the settings. The caller passes whole "key = value" lines,
    // which land in the [Login] section.
    explicit LoginSettingsFile(const std::string& lines) {
        std::ofstream(dir.path() / "VEXA.ini") << "[Login]\n" << lines;
    }
};

// Runs the real LoginRules against fakes for the host, the agent, the view and the page opener.
// Tests steer it by changing the fakes' public fields, calling the rules as the dialog would, and
// reading what the fakes recorded.
struct Login : ::testing::Test {
    // The names are given in the order English, Simplified, Traditional. The locations are added
    // after the rules member was built, so the rules can only learn of them later, through
    // OnInitDialog, FillLocations or a progress event.
    Login() {
        host.config.SetLanguage(kLanguageEnglish);
        central = agent->AddLocation(L"Central", L"中环", L"中環");
        agent->AddLocation(L"Kowloon", L"九龙", L"九龍");
    }
    // The language is set through a free function and outlives the fixture. Some tests leave it on
    // Chinese, and without this reset the English texts expected elsewhere would depend on the
    // order of the tests.
    ~Login() override { SetLanguage(kLanguageEnglish); }

    // The dialog up, the locations in, the gateway up.
    void Ready() {
        // Both steps are needed before "Login" can send: stage 0 brings the locations in and
        // counts as the gateway being up. Tests of the waiting itself call OnInitDialog alone and
        // take the rest step by step.
        rules.OnInitDialog();
        Progress(0);
    }
    // An event as the program delivers it: inside the handler nothing is asked of the user and
    // the dialog goes on (no box, no agreement or message, no end); what it queued comes after.
    void Event(const std::function<void()>& handler) {
        // Counts everything that would stop and ask the user or end the dialog. Second-factor
        // windows and password changes are left out, so a handler may open the second-factor
        // window directly without failing this check.
        const auto asked = [this] {
            return std::make_tuple(shown.texts.size(), view.agreements, view.messages,
                                   view.ended.size());
        };
        // Compared with a snapshot, not with zero, because earlier events of the same test may
        // have left boxes or ends behind. For stage 2 the message count is 0 before and after the
        // handler and becomes 1 only once the queue has run.
        const auto before = asked();
        handler();
        EXPECT_EQ(asked(), before) << "asked inside the event's handler";
        RunQueuedBoxes();
    }
    void Progress(int stage) {
        Event([&] { rules.OnLoginProgress(stage); });
    }
    // The pointer is borrowed. Callers build the answer inside the call's own statement, so it
    // lasts until the handler and the queued boxes are both done.
    void Result(const UserLoginResult* result) {
        Event([&] { rules.OnLoginResult(result); });
    }
    // Types the id and password and presses "Login".
    void LogIn(const std::wstring& id, const std::wstring& password) {
        // Writes the texts straight into the fake, so no edit events reach the rules; they must
        // read the fields when Login is called.
        view.texts[kCtlUserId] = id;
        view.texts[kCtlPassword] = password;
        rules.Login();
    }

    // Stands before the host and the rules so that the file and the variable are in place when
    // those are built. The two numbers come back in the hotline messages that AnswerCodesInAnyCase
    // expects.
    LoginSettingsFile settings{"HotlineDaytime = 2123 4567\nHotlineEvening = 2123 7654\n"};
    Messages shown;
    FakeHost host;
    ZqSharedPtrT<FakeAgent> agent{new FakeAgent};
    ZqSharedPtrT<api::ILocationInfo> central;
    FakeLoginView view;
    FakeOpener opener;
    // Declared last because it is given the host, the agent, the view and the opener: it is built
    // after them and destroyed before them. Moving it up would hand it members that are not
    // constructed yet.
    LoginRules rules{host, ZqSharedPtrT<api::IAgent>(agent.Get()), view, opener, L"", L""};
};

TEST_F(Login, StartsInTheConfiguredLanguageAndAsksForTheGateway) {
    // The fixture has already chosen English, so the saved language is changed first and a second
    // LoginRules is built, this time with an initial id and password. The fixture's own rules stay
    // idle here.
    host.config.SetLanguage(kLanguageTraditionalChinese);
    LoginRules withInitial(host, ZqSharedPtrT<api::IAgent>(agent.Get()), view, opener, L"BOB",
                           L"secret1");
    withInitial.OnInitDialog();
    EXPECT_TRUE(view.isControlChecked(kCtlTraditional));
    EXPECT_EQ(GetLanguage(), kLanguageTraditionalChinese);
    // The agent takes a language as a number: Traditional Chinese arrives as 2 and, after the
    // click below, English as 0. The vector also shows that opening the dialog tells it only once.
    EXPECT_EQ(agent->languages, std::vector<int>{2});
    EXPECT_EQ(agent->connects, std::vector<int>{0});
    EXPECT_EQ(view.texts[kCtlUserId], L"BOB");
    EXPECT_EQ(view.texts[kCtlPassword], L"secret1");
    // The focus goes to the id field even though both fields were filled in beforehand.
    EXPECT_EQ(view.focused, kCtlUserId);
    // The caption keeps the product name and version in every language.
    EXPECT_EQ(view.title.substr(view.title.find(L" ver: ")), L" ver: VEXA 3.2 3.2.0.1");
    EXPECT_EQ(view.locations, (std::vector<std::wstring>{L"中環", L"九龍"}));

    // One click has to retitle the dialog, relabel the fields, refill the locations under their
    // English names, save the choice and tell the agent. The refill puts the selection back on the
    // first entry.
    withInitial.OnLanguageClicked(kCtlEnglish);
    EXPECT_EQ(view.title, L"Login ver: VEXA 3.2 3.2.0.1");
    EXPECT_EQ(view.texts[kCtlPasswordLabel], L"Password");
    EXPECT_EQ(view.locations, (std::vector<std::wstring>{L"Central", L"Kowloon"}));
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(host.config.GetLanguage(), kLanguageEnglish);
    EXPECT_EQ(agent->languages, (std::vector<int>{2, 0}));
}

TEST_F(Login, LoginWaitsForTheGatewayAndTheLocations) {
    rules.OnInitDialog();
    // Written as false because the fake treats an unwritten control as enabled; the first
    // EXPECT_TRUE below then proves that the rules enabled it.
    view.enabled[kCtlLogin] = false;
    // Makes the agent fail its location query, so the gateway can be up while the list is still
    // missing. "Login" needs both, and the later stage 0 supplies the list.
    agent->locationResult = api::kErrNotReady;
    rules.FillLocations();
    rules.OnGatewayState(true);  // no locations yet
    EXPECT_FALSE(view.isControlEnabled(kCtlLogin));
    agent->locationResult = 0;
    Progress(0);
    EXPECT_TRUE(view.isControlEnabled(kCtlLogin));
    // Losing the gateway disables "Login" but does not forget the locations: the next
    // OnGatewayState(true) enables it with no new fill.
    rules.OnGatewayState(false);
    EXPECT_FALSE(view.isControlEnabled(kCtlLogin));
    rules.OnGatewayState(true);
    EXPECT_TRUE(view.isControlEnabled(kCtlLogin));
}

TEST_F(Login, SendsTheTrimmedIdAndKeepsItAfterTheDataLoad) {
    Ready();
    view.checked[kCtlPort80] = true;
    // Blanks and tabs are cut from both ends of both fields: "  ALICE \t" goes out as "ALICE" and
    // " pass1 " as "pass1". The password is kept in the host at this point, before any answer has
    // come.
    LogIn(L"  ALICE \t", L" pass1 ");
    ASSERT_EQ(agent->logins.size(), 1u);
    EXPECT_EQ(agent->logins[0].userId, L"ALICE");
    EXPECT_EQ(agent->logins[0].password, L"pass1");
    // Compared by address: the rules must turn the name shown in the list back into the agent's
    // own location object.
    EXPECT_EQ(agent->logins[0].location, central.Get());
    EXPECT_FALSE(agent->logins[0].securityCode);
    EXPECT_FALSE(view.isControlEnabled(kCtlLogin));
    EXPECT_EQ(host.passwordsKept, 1);
    EXPECT_TRUE(host.keeper.matches(L"pass1"));

    Result(Answer<FakeLoginAnswer>(L"P").Get());
    // The untrimmed text is put back before the load ends, so the id handed to the host at stage 3
    // has to be trimmed even if it is read from the field again.
    view.texts[kCtlUserId] = L"  ALICE \t";
    // Stage 3 is the end of the data load. Only now are the id and the port 80 choice passed to
    // the host and the dialog ended; after that loginDone is true and OnClose answers false.
    Progress(3);
    EXPECT_EQ(host.loginIds, std::vector<std::wstring>{L"ALICE"});
    EXPECT_EQ(host.port80, std::vector<bool>{true});
    EXPECT_EQ(view.ended, std::vector<int>{kDialogOk});
    EXPECT_TRUE(rules.loginDone());
    EXPECT_FALSE(rules.OnClose());
}

TEST_F(Login, RefusesEmptyFieldsAndIdsThatCannotNameAFolder) {
    // Two kinds of refusal. An empty field, which includes one of blanks only, just takes the
    // focus. An id with a slash, a backslash or a leading dot also brings a message, since it
    // could not serve as a folder name.
    struct Case {
        const wchar_t* id;
        const wchar_t* password;
        int focus;
        bool told;  // the folder-name message
    };
    const Case cases[] = {
        {L"   ", L"pass1", kCtlUserId, false},    {L"ALICE", L"  ", kCtlPassword, false},
        {L"../ETC", L"pass1", kCtlUserId, true},  {L"A/B", L"pass1", kCtlUserId, true},
        {L".HIDDEN", L"pass1", kCtlUserId, true}, {L"A\\B", L"pass1", kCtlUserId, true},
    };
    Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id);
        shown.texts.clear();
        LogIn(c.id, c.password);
        EXPECT_TRUE(agent->logins.empty());
        EXPECT_EQ(host.passwordsKept, 0);
        EXPECT_EQ(view.focused, c.focus);
        // The refusal happens before anything is sent, so the button has to stay usable for the
        // next try; the test itself relies on that by pressing it once per case.
        EXPECT_TRUE(view.isControlEnabled(kCtlLogin));
        EXPECT_EQ(shown.texts,
                  c.told
                      ? std::vector<std::wstring>{LoadLocalizedString(kTextLoginIdNotAFolderName)}
                      : std::vector<std::wstring>{});
    }
}

TEST_F(Login, AnUnknownLocationSendsNothingAndLeavesLoginDisabled) {
    Ready();
    // The agent knows two locations, at indexes 0 and 1. This third entry exists in the view
    // alone, so the selected name matches none of the agent's objects and no login can be built
    // from it.
    view.locations.push_back(L"Elsewhere");
    view.selected = 2;
    LogIn(L"ALICE", L"pass1");
    EXPECT_TRUE(agent->logins.empty());
    EXPECT_FALSE(view.isControlEnabled(kCtlLogin));
}

TEST_F(Login, ProgressStages) {
    struct Case {
        int stage;
        const wchar_t* status;  // nullptr: unchanged
    };
    // Stages 100 to 105 each have a status line. 99 and 106 lie just outside that range and must
    // leave the line as it was, which the "before" text makes visible.
    const Case cases[] = {
        {100, L"start download static data"},
        {101, L"start download account info"},
        {102, L"start download local contract info"},
        {103, L"start download foreign contract info"},
        {104, L"start download orders"},
        {105,
         L"Waiting for the server to send the messaging address (prices and order "
         L"replies) ..."},
        {99, nullptr},
        {106, nullptr},
    };
    // The same English lines are expected under Simplified Chinese, so these statuses do not
    // follow the language. The loop leaves the language on Chinese for the rest of the test.
    for (int language : {kLanguageEnglish, kLanguageSimplifiedChinese}) {
        SetLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.stage);
            view.texts[kCtlStatus] = L"before";
            Progress(c.stage);
            EXPECT_EQ(view.texts[kCtlStatus], c.status ? c.status : L"before");
        }
    }
    EXPECT_TRUE(view.ended.empty());

    // The login's answer ends the wait for the messaging address: the line is emptied, or says
    // why the login failed.
    Progress(105);
    Result(Answer<FakeLoginAnswer>(L"P").Get());
    EXPECT_EQ(view.texts[kCtlStatus], L"");
    Progress(105);
    Result(Answer<FakeLoginAnswer>(L"LINK_LOST").Get());
    EXPECT_EQ(view.texts[kCtlStatus],
              L"The link to the server was lost: the login did not complete. Please try again.");
    view.texts[kCtlStatus] = L"before";
    Result(Answer<FakeLoginAnswer>(L"P").Get());
    EXPECT_EQ(view.texts[kCtlStatus], L"before");  // no wait was shown

    // Stage 2 asks for the message and stage 1 for the agreement. Neither ends the dialog when the
    // agreement is accepted; a refused one ends it with kDialogCancel and no login id is handed to
    // the host.
    Progress(2);
    EXPECT_EQ(view.messages, 1);
    EXPECT_TRUE(view.ended.empty());
    Progress(1);
    EXPECT_EQ(view.agreements, 1);
    EXPECT_TRUE(view.ended.empty());
    view.agreementAnswer = kDialogCancel;
    Progress(1);
    EXPECT_EQ(view.ended, std::vector<int>{kDialogCancel});
    EXPECT_TRUE(host.loginIds.empty());
}

// The library raises the agreement, the message and the load's end in a row, without waiting
// on the dialog: each side dialog comes after its event, and the dialog ends only once they were
// answered (at once when the agreement is refused, and nothing follows). Rules that have gone
// meanwhile show nothing.
TEST_F(Login, TheSideDialogsComeAfterTheirEventsAndTheEndWaitsForThem) {
    struct Case {
        int agreementAnswer;
        int messages;
        std::vector<int> ended;
    };
    // Accepted: one agreement, one message, then an end with kDialogOk. Refused: one agreement, an
    // end with kDialogCancel, and the message and the load's end that were already queued are
    // dropped.
    for (const Case& c :
         {Case{kDialogOk, 1, {kDialogOk}}, Case{kDialogCancel, 0, {kDialogCancel}}}) {
        SCOPED_TRACE(c.agreementAnswer);
        FakeLoginView dialog;
        dialog.agreementAnswer = c.agreementAnswer;
        LoginRules login{host, ZqSharedPtrT<api::IAgent>(agent.Get()), dialog, opener, L"", L""};
        // Calls the rules directly instead of through Event, which would empty the queue after
        // each stage. Here all three stages must be waiting before the first side dialog opens.
        for (int stage : {1, 2, 3}) login.OnLoginProgress(stage);
        EXPECT_EQ(dialog.agreements + dialog.messages, 0);
        EXPECT_TRUE(dialog.ended.empty());
        RunQueuedBoxes();
        EXPECT_EQ(dialog.agreements, 1);
        EXPECT_EQ(dialog.messages, c.messages);
        EXPECT_EQ(dialog.ended, c.ended);
        EXPECT_EQ(login.loginDone(), c.agreementAnswer == kDialogOk);
    }
    // Lives outside the block so that it outlasts the rules. The agreement is still queued when
    // they are destroyed, and if it ran anyway the count here would show it.
    FakeLoginView gone;
    {
        LoginRules login{host, ZqSharedPtrT<api::IAgent>(agent.Get()), gone, opener, L"", L""};
        login.OnLoginProgress(1);
    }
    RunQueuedBoxes();
    EXPECT_EQ(gone.agreements, 0);
}

TEST_F(Login, AnswerCodesInAnyCase) {
    const std::wstring suspended =
        L"Invalid Login Name or Password for 3 times, VEXA login account suspended, please "
        L"contact VEXA Hotline at 2123 4567 (daytime) or 2123 7654 (evening).";
    const std::wstring doubleLogin =
        L"VEXA double login not allowed, please contact VEXA Hotline at at 2123 4567 (daytime) "
        L"or 2123 7654 (evening).";
    const std::wstring invalid =
        L"Invalid Login Name or Password, please check whether 'Caps Lock' is on, if so, hit "
        L"'Caps Lock' key before trying again.";
    struct Case {
        // Tells an absent code from an empty one. Both end in the general "Invalid Login Name or
        // Password" text.
        std::optional<std::wstring> code;
        std::wstring message;  // shown and in the status line
    };
    // Codes are compared whole and without regard to case. "FU" is not taken for "F", "Sf" is not
    // taken for "S", and "PP" is not an accepted "P" but falls to the general text like an unknown
    // code.
    const Case cases[] = {
        {L"FU", L"The account number is wrong"},
        {L"fu", L"The account number is wrong"},
        {L"F", L"Password is wrong"},
        {L"f", L"Password is wrong"},
        {L"S", suspended},
        {L"x", doubleLogin},
        {L"Sf", L"The server reach the maximum number of connections"},
        {L"in_office_only", L"Your account can only login at company main office!"},
        {L"Suspend", L"Your account has been frozen"},
        {L"SUSPEND", L"Your account has been frozen"},
        {L"PP", invalid},
        {L"", invalid},
        {std::nullopt, invalid},
    };
    Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.code ? *c.code : L"(none)"));
        shown.texts.clear();
        // Disabled before each case, as it is while a login is under way, so the check below shows
        // that every failure gives the button back.
        view.enabled[kCtlLogin] = false;
        Result(Answer<FakeLoginAnswer>(c.code).Get());
        EXPECT_EQ(shown.texts, std::vector<std::wstring>{c.message});
        EXPECT_EQ(view.texts[kCtlStatus], c.message);
        EXPECT_TRUE(view.isControlEnabled(kCtlLogin));
    }
    // Acceptance does the reverse of a failure: both buttons, enabled here first, must go off, and
    // no box appears because the data load follows.
    for (const wchar_t* accepted : {L"P", L"p"}) {
        view.enabled[kCtlLogin] = true;
        view.enabled[kCtlChangePassword] = true;
        shown.texts.clear();
        Result(Answer<FakeLoginAnswer>(accepted).Get());
        EXPECT_FALSE(view.isControlEnabled(kCtlLogin));
        EXPECT_FALSE(view.isControlEnabled(kCtlChangePassword));
        EXPECT_TRUE(shown.texts.empty());
    }
}

// A gateway that keeps silent or a link that goes ends the login with a word that says so, with
// "Login" and "Change Password" enabled again, also after the password was accepted.
TEST_F(Login, SilenceAndALostLinkAreSaidAndLoginComesBack) {
    const struct {
        const wchar_t* code;
        std::wstring message;
    } cases[] = {
        {L"NO_ANSWER", L"The server did not answer: the login did not complete. Please try again."},
        {L"NO_CHECK_ANSWER",
         L"The server did not answer the password check: the login did not complete. Please try "
         L"again."},
        {L"LINK_LOST",
         L"The link to the server was lost: the login did not complete. Please try again."},
        {L"NO_AGREEMENT",
         L"The server did not send the agreement: the login did not complete. Please try again."},
        {L"NO_ACCOUNTS",
         L"The server did not send the account list: the login did not complete. Please try "
         L"again."},
    };
    Ready();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code);
        shown.texts.clear();
        // The accepted answer disables "Login" and "Change Password" first. The failure after it
        // must enable both again, so a login that breaks off during the load can be repeated.
        Result(Answer<FakeLoginAnswer>(L"P").Get());
        Result(Answer<FakeLoginAnswer>(c.code).Get());
        EXPECT_EQ(shown.texts, std::vector<std::wstring>{c.message});
        EXPECT_EQ(view.texts[kCtlStatus], c.message);
        EXPECT_TRUE(view.isControlEnabled(kCtlLogin));
        EXPECT_TRUE(view.isControlEnabled(kCtlChangePassword));
        EXPECT_FALSE(rules.securityCodeMode());
    }
}

// "Login" without a location (none came) or after the link went asks for the connection again
// rather than doing nothing.
TEST_F(Login, LoginWithoutLocationsOrLinkConnectsAgain) {
    rules.OnInitDialog();
    agent->locationResult = api::kErrNotReady;
    rules.FillLocations();
    // Set by hand, because without locations the rules would not enable it. The press then asks
    // the host to connect and disables the button until the gateway answers.
    view.enabled[kCtlLogin] = true;
    LogIn(L"ALICE", L"pass1");
    EXPECT_TRUE(agent->logins.empty());
    EXPECT_EQ(host.connects, std::vector<int>{0});
    EXPECT_FALSE(view.isControlEnabled(kCtlLogin));

    agent->locationResult = 0;
    Progress(0);
    // The second way in: the locations are present but the link is down. The press again sends no
    // login and adds a second connect to the host's list.
    rules.OnGatewayState(false);
    view.enabled[kCtlLogin] = true;  // as a failure's message leaves it
    LogIn(L"ALICE", L"pass1");
    EXPECT_TRUE(agent->logins.empty());
    EXPECT_EQ(host.connects, (std::vector<int>{0, 0}));

    rules.OnGatewayState(true);
    // The locations from before the loss still serve. One login in the list also shows that the
    // two earlier presses were not stored and sent later.
    LogIn(L"ALICE", L"pass1");
    EXPECT_EQ(agent->logins.size(), 1u);
}

TEST_F(Login, OpenIEOpensOnlyWebAddresses) {
    struct Case {
        const wchar_t* code;
        const wchar_t* address;
        bool opened;
    };
    const Case cases[] = {
        {L"OPENIE", L"https://www.example.com/notice?id=1", true},
        {L"openie", L"http://example.com/", true},
        {L"OPENIE", L"file:///etc/passwd", false},
        {L"OPENIE", L"/usr/bin/xterm", false},
        {L"OPENIE", L"C:\\Windows\\notepad.exe", false},
        {L"OPENIE", L"javascript:alert(1)", false},
        {L"OPENIE", L"http:///etc/passwd", false},
        {L"OPENIE", L"", false},
    };
    Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address);
        opener.opened.clear();
        view.enabled[kCtlLogin] = false;
        Result(Answer<FakeLoginAnswer>(c.code, c.address).Get());
        EXPECT_EQ(opener.opened,
                  c.opened ? std::vector<std::wstring>{c.address} : std::vector<std::wstring>{});
        // Either way the login attempt is over: "Login" comes back, and a refused address is
        // dropped with no message.
        EXPECT_TRUE(view.isControlEnabled(kCtlLogin));
        EXPECT_TRUE(shown.texts.empty());
    }
}

TEST_F(Login, SecondFactorTwice) {
    Ready();
    LogIn(L"ALICE", L"pass1");
    // The first request for a code carries the code text and the picture's address. It opens the
    // window and turns the password field into a code field: new label, emptied text, focus on it
    // and another label colour.
    Result(Answer<FakeLoginAnswer>(L"2fa", L"ABCD-EFGH", L"http://127.0.0.1/qr.png").Get());
    EXPECT_TRUE(rules.securityCodeMode());
    EXPECT_EQ(view.secondFactorWindows, (std::vector<std::pair<std::wstring, std::wstring>>{
                                            {L"ABCD-EFGH", L"http://127.0.0.1/qr.png"}}));
    EXPECT_EQ(view.texts[kCtlPasswordLabel], L"Security code");
    EXPECT_EQ(view.texts[kCtlPassword], L"");
    EXPECT_EQ(view.focused, kCtlPassword);
    EXPECT_TRUE(view.isControlEnabled(kCtlLogin));
    EXPECT_EQ(rules.PasswordLabelColour(), kSecurityCodeLabelColour);

    // The code goes with the flag and is not kept as the password.
    LogIn(L"ALICE", L"123456");
    ASSERT_EQ(agent->logins.size(), 2u);
    EXPECT_EQ(agent->logins[1].password, L"123456");
    EXPECT_TRUE(agent->logins[1].securityCode);
    EXPECT_EQ(host.passwordsKept, 1);
    EXPECT_TRUE(host.keeper.matches(L"pass1"));

    // A refused code: the field is emptied and the server's text shown; no second window.
    Result(Answer<FakeLoginAnswer>(L"2FA", L"", L"Wrong security code").Get());
    EXPECT_EQ(shown.texts, std::vector<std::wstring>{L"Wrong security code"});
    EXPECT_EQ(view.texts[kCtlPassword], L"");
    EXPECT_EQ(view.secondFactorWindows.size(), 1u);
    EXPECT_TRUE(rules.securityCodeMode());

    // A failure leaves the mode.
    Result(Answer<FakeLoginAnswer>(L"F").Get());
    EXPECT_FALSE(rules.securityCodeMode());
    EXPECT_EQ(view.texts[kCtlPasswordLabel], L"Password");
    EXPECT_EQ(rules.PasswordLabelColour(), kLoginNormalBackground);
}

TEST_F(Login, FirstSecondFactorWithoutCodeOpensNoWindow) {
    Ready();
    // Without a code text the login dialog opens no window but still enters code mode. The
    // password change dialog differs: there the window opens all the same.
    Result(Answer<FakeLoginAnswer>(L"2FA", L"", L"http://127.0.0.1/qr.png").Get());
    EXPECT_TRUE(view.secondFactorWindows.empty());
    EXPECT_TRUE(rules.securityCodeMode());
    EXPECT_EQ(view.texts[kCtlPasswordLabel], L"Security code");
}

TEST_F(Login, ChangedPasswordLeavesSecurityCodeMode) {
    Ready();
    Result(Answer<FakeLoginAnswer>(L"2FA", L"CODE", L"").Get());
    rules.OnChangePassword();  // cancelled
    EXPECT_TRUE(rules.securityCodeMode());
    view.passwordChangeAnswer = kDialogOk;
    // Only a password change that ended with kDialogOk leaves code mode; the cancelled one above
    // kept it. The old request for a code belongs to the password that has just been replaced.
    rules.OnChangePassword();
    EXPECT_FALSE(rules.securityCodeMode());
    EXPECT_EQ(view.texts[kCtlPasswordLabel], L"Password");
    EXPECT_EQ(view.passwordChanges, 2);
}

TEST_F(Login, VirtualPlatformSwitchesTheNetworkAndTheColour) {
    Ready();
    EXPECT_EQ(rules.BackgroundColour(), 0x00FFDCDCu);
    // The rules keep the state themselves: no check box in the fake changes between the clicks,
    // yet the first selects network 1 and the second goes back to 0.
    rules.OnVirtualPlatformClicked();
    EXPECT_EQ(rules.BackgroundColour(), 0x00C0E0FFu);
    rules.OnVirtualPlatformClicked();
    EXPECT_EQ(rules.BackgroundColour(), 0x00FFDCDCu);
    // Holds the clicks' connects only. The connect made when the dialog opens goes to the agent
    // directly and is recorded there, as the first test shows.
    EXPECT_EQ(host.connects, (std::vector<int>{1, 0}));
    EXPECT_EQ(view.refreshes, 2);
}

TEST_F(Login, EnterMovesThroughTheFieldsAndLogsIn) {
    Ready();
    view.texts[kCtlUserId] = L"ALICE";
    view.texts[kCtlPassword] = L"pass1";
    // Enter in a field only moves the focus on, and in the location list it sends nothing. A login
    // goes out when Enter is pressed on the button itself.
    rules.OnEnterKey(kCtlUserId);
    EXPECT_EQ(view.focused, kCtlPassword);
    rules.OnEnterKey(kCtlPassword);
    EXPECT_EQ(view.focused, kCtlLogin);
    EXPECT_TRUE(agent->logins.empty());
    rules.OnEnterKey(kCtlLocation);
    EXPECT_TRUE(agent->logins.empty());
    rules.OnEnterKey(kCtlLogin);
    EXPECT_EQ(agent->logins.size(), 1u);
    // Closing is allowed here because the login was sent but its data load has not ended; compare
    // the false after stage 3 in the earlier test.
    EXPECT_TRUE(rules.OnClose());
}

// ---- Secrets ------------------------------------------------------------------------------------

TEST(LoginSecrets, WipeTextOverwritesTheWholeBuffer) {
    std::wstring password(40, L'x');
    // Gives the buffer room beyond the 40 characters, since the wipe has to cover the capacity and
    // not just the length. It must come before data() is taken, because reserve may move the text.
    password.reserve(100);
    const wchar_t* data = password.data();
    const std::size_t capacity = password.capacity();
    WipeText(password);
    EXPECT_TRUE(password.empty());
    // An ASSERT, not an EXPECT: if the string had changed its buffer, the old pointer would be
    // stale and the next line must not read through it.
    ASSERT_EQ(password.data(), data);
    EXPECT_TRUE(std::all_of(data, data + capacity, [](wchar_t c) { return c == 0; }));
}

TEST(LoginSecrets, KeeperMatchesOnlyTheSamePassword) {
    LoginPasswordKeeper keeper;
    EXPECT_TRUE(keeper.isEmpty());
    EXPECT_TRUE(keeper.matches(L""));  // nothing kept: only an empty text
    EXPECT_FALSE(keeper.matches(L"x"));
    keeper.set(L"Pass word1");
    EXPECT_FALSE(keeper.isEmpty());
    struct Case {
        const wchar_t* typed;
        bool matches;
    };
    // Exact comparison: another case, one character less, a trailing space and an empty text are
    // each refused once something is kept.
    for (const Case c :
         {Case{L"Pass word1", true}, Case{L"pass word1", false}, Case{L"Pass word", false},
          Case{L"Pass word1 ", false}, Case{L"", false}}) {
        EXPECT_EQ(keeper.matches(c.typed), c.matches) << c.typed;
    }
    keeper.set(L"");
    EXPECT_TRUE(keeper.isEmpty());
    EXPECT_FALSE(keeper.matches(L"Pass word1"));
}

// Passwords and codes travel to the agent and nowhere else: no trace line carries them.
TEST_F(Login, NoTraceCarriesAPasswordOrACode) {
    std::string traced;
    // The sink holds a reference to the local string, so the earlier sink has to be put back
    // before the test returns. An ASSERT between the two calls would return early and leave it in
    // place.
    auto previous = ::vexa::platform::SetDebugSink([&](std::string_view text) { traced += text; });
    Ready();
    LogIn(L"ALICE", L"Pw-7531");
    // The password is placed inside an address that will be refused, so a trace line quoting the
    // refused address would be caught too.
    Result(Answer<FakeLoginAnswer>(L"OPENIE", L"file:///Pw-7531").Get());
    Result(Answer<FakeLoginAnswer>(L"2FA", L"CODE", L"").Get());
    LogIn(L"ALICE", L"864209");
    ::vexa::platform::SetDebugSink(previous);
    // Shows that both logins really went out; otherwise finding neither secret in the trace would
    // prove nothing.
    EXPECT_EQ(agent->logins.size(), 2u);
    EXPECT_EQ(traced.find("864209"), std::string::npos);
    EXPECT_EQ(traced.find("Pw-7531"), std::string::npos);
}

// ---- Password change ----------------------------------------------------------------------------

struct PasswordChange : ::testing::Test {
    // The dialog is opened here, so every test of this fixture starts with it up and needs no
    // Ready step.
    PasswordChange() { rules.OnInitDialog(); }
    // The gateway's answer as the program delivers it: nothing told and the dialog not ended
    // inside the handler; what it queued comes after.
    void Result(const PasswordChangeResult* result) {
        // The same before-and-after check as in the login fixture, with two counts, as this dialog
        // has no agreement or message to run.
        const auto asked = [this] { return std::make_pair(shown.texts.size(), view.ended.size()); };
        const auto before = asked();
        rules.OnPasswordChangeResult(result);
        EXPECT_EQ(asked(), before) << "asked inside the event's handler";
        RunQueuedBoxes();
    }
    void Fill(const std::wstring& name, const std::wstring& old, const std::wstring& fresh,
              const std::wstring& again) {
        view.texts[kCtlLoginName] = name;
        view.texts[kCtlOldPassword] = old;
        view.texts[kCtlNewPassword] = fresh;
        view.texts[kCtlConfirmPassword] = again;
    }
    Messages shown;
    ZqSharedPtrT<FakeAgent> agent{new FakeAgent};
    FakeDialogView view;
    PasswordChangeRules rules{ZqSharedPtrT<api::IAgent>(agent.Get()), view};
};

TEST_F(PasswordChange, ChecksEveryFieldBeforeSending) {
    struct Case {
        const wchar_t *name, *old, *fresh, *again;
        const wchar_t* message;  // nullptr: sent
        int focus;
    };
    const wchar_t* fill = L"Please input all the infomation";
    const wchar_t* mix = L"The new password must contain letter and number";
    const wchar_t* differ = L"New passwords do not match";
    // The order of the checks shows in the cases: empty fields first, then letter and digit in the
    // new password, then the repeat. Chinese characters do not count as letters, so "密码123" fails
    // the second check, and "abc123" differs from "ABC123" in the third.
    const Case cases[] = {
        {L"", L"old1", L"new1", L"new1", fill, kCtlLoginName},
        {L"ALICE", L"", L"new1", L"new1", fill, kCtlOldPassword},
        {L"ALICE", L"old1", L"", L"new1", fill, kCtlNewPassword},
        {L"ALICE", L"old1", L"new1", L"", fill, kCtlConfirmPassword},
        {L"ALICE", L"old1", L"123456", L"123456", mix, kCtlNewPassword},
        {L"ALICE", L"old1", L"abcdef", L"abcdef", mix, kCtlNewPassword},
        {L"ALICE", L"old1", L"密码123", L"密码123", mix, kCtlNewPassword},
        {L"ALICE", L"old1", L"abc123", L"ABC123", differ, kCtlConfirmPassword},
        {L"ALICE", L"old1", L"abc123", L"abc123", nullptr, 0},
        {L"  ", L" ", L"a1 ", L"a1 ", nullptr, 0},  // spaces are not empty and go unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "|" << c.fresh << "|" << c.again);
        shown.texts.clear();
        agent->changes.clear();
        // Cleared so that the focus seen below was set by this case and not left over from the one
        // before.
        view.focused = 0;
        Fill(c.name, c.old, c.fresh, c.again);
        rules.OnSubmit();
        if (c.message) {
            EXPECT_EQ(shown.texts, std::vector<std::wstring>{c.message});
            EXPECT_EQ(view.focused, c.focus);
            EXPECT_TRUE(agent->changes.empty());
        } else {
            EXPECT_TRUE(shown.texts.empty());
            ASSERT_EQ(agent->changes.size(), 1u);
            const FakeAgent::ChangeCall& call = agent->changes[0];
            EXPECT_EQ(call.userId, c.name);
            // Outside code mode the text of the old password field goes out twice, as the code and
            // as the old password, and the flag below tells the agent that it is not a code.
            EXPECT_EQ(call.securityCode, c.old);
            EXPECT_EQ(call.oldPassword, c.old);
            EXPECT_EQ(call.newPassword, c.fresh);
            EXPECT_FALSE(call.securityCodeMode);
        }
    }
}

TEST_F(PasswordChange, AnswersInAnyCase) {
    struct Case {
        const wchar_t* code;
        const wchar_t* message;  // nullptr: none
        bool ends;
    };
    // Only "Changed" ends the dialog; after the others it stays open for another try. An unknown
    // code changes nothing and says nothing.
    const Case cases[] = {
        {L"SECURITY_CODE_MISMATCH", L"Security code error", false},
        {L"passwd_wrong", L"The old password is not correct", false},
        {L"FAIL_CHANGED", L"Change password failed", false},
        {L"NOT_CONFIRMED",
         L"Not confirmed: the trading server did not answer the password change. Log in with the "
         L"new password; if it is refused, the old one still holds.",
         false},
        {L"NO_ANSWER", L"The trading server did not answer: the password was not changed.", false},
        {L"SOMETHING", nullptr, false},
        {L"Changed", L"Change password successfully", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code);
        shown.texts.clear();
        view.ended.clear();
        Result(Answer<FakePasswordAnswer>(c.code).Get());
        EXPECT_EQ(shown.texts,
                  c.message ? std::vector<std::wstring>{c.message} : std::vector<std::wstring>{});
        EXPECT_EQ(view.ended, c.ends ? std::vector<int>{kDialogOk} : std::vector<int>{});
    }
}

TEST_F(PasswordChange, SecondFactorTwice) {
    Fill(L"ALICE", L"old1", L"new1", L"new1");
    Result(Answer<FakePasswordAnswer>(L"2FA", L"", L"http://h/qr").Get());
    EXPECT_TRUE(rules.securityCodeMode());
    // The window opens even without a code text.
    EXPECT_EQ(view.secondFactorWindows.size(), 1u);
    EXPECT_EQ(view.texts[kCtlOldPasswordLabel], L"Security code");
    EXPECT_EQ(view.texts[kCtlOldPassword], L"");
    EXPECT_EQ(view.focused, kCtlOldPassword);
    EXPECT_TRUE(shown.texts.empty());

    // Only this field is typed again. The name and both new passwords are still there from Fill,
    // so the submit passes the empty-field check and goes out with the code mode flag.
    view.texts[kCtlOldPassword] = L"654321";
    rules.OnSubmit();
    ASSERT_EQ(agent->changes.size(), 1u);
    EXPECT_EQ(agent->changes[0].securityCode, L"654321");
    EXPECT_TRUE(agent->changes[0].securityCodeMode);

    // The second request is a refusal: the field is emptied and the third value is shown as text,
    // with the window count still at 1.
    Result(Answer<FakePasswordAnswer>(L"2fa", L"", L"Code refused").Get());
    EXPECT_EQ(view.secondFactorWindows.size(), 1u);
    EXPECT_EQ(view.texts[kCtlOldPassword], L"");
    EXPECT_EQ(shown.texts, std::vector<std::wstring>{L"Code refused"});
}

TEST_F(PasswordChange, EnterMovesThroughTheFieldsAndConfirmFollowsTheGateway) {
    const std::pair<int, int> moves[] = {{kCtlLoginName, kCtlOldPassword},
                                         {kCtlOldPassword, kCtlNewPassword},
                                         {kCtlNewPassword, kCtlConfirmPassword},
                                         {kCtlConfirmPassword, kCtlConfirm}};
    // Each Enter moves one step, from the name down to the confirm button. Enter on that button
    // then submits, as the single recorded change shows.
    for (const auto& [from, to] : moves) {
        rules.OnEnterKey(from);
        EXPECT_EQ(view.focused, to);
    }
    Fill(L"ALICE", L"old1", L"new1", L"new1");
    rules.OnEnterKey(kCtlConfirm);
    EXPECT_EQ(agent->changes.size(), 1u);
    rules.OnGatewayState(false);
    EXPECT_FALSE(view.isControlEnabled(kCtlConfirm));
    rules.OnGatewayState(true);
    EXPECT_TRUE(view.isControlEnabled(kCtlConfirm));
}

// ---- Agreement, message, second-factor window ---------------------------------------------------

TEST(LoginSideTexts, TheMessageIsCopiedBeforeTheAgentReusesItsText) {
    ZqSharedPtrT<FakeAgent> agent(new FakeAgent);
    agent->messageList = L"Market closes early today.";
    agent->agreement = L"Terms";
    const std::wstring message = LoginMessageText(*agent);
    agent->getTextList(true);  // the agent's scratch text now holds another list
    EXPECT_EQ(message, L"Market closes early today.");
    EXPECT_EQ(LoginAgreementText(*agent), L"Terms");
    // With no agreement at all the text is empty, so the caller gets a string in either case.
    agent->agreement.reset();
    EXPECT_EQ(LoginAgreementText(*agent), L"");
}

TEST(LoginSideTexts, QrPictureIsFetchedUnderASizeCap) {
    ZqSharedPtrT<FakeAgent> agent(new FakeAgent);
    agent->pages[L"http://h/small"] = "PNGDATA";
    // The cap is inclusive: a picture of exactly kMaxQrPictureBytes is returned whole, and one
    // byte more gives an empty result, not a shortened picture.
    agent->pages[L"http://h/limit"] = std::string(kMaxQrPictureBytes, 'x');
    agent->pages[L"http://h/large"] = std::string(kMaxQrPictureBytes + 1, 'x');
    EXPECT_EQ(FetchQrPicture(*agent, L"http://h/small").size(), 7u);
    EXPECT_EQ(FetchQrPicture(*agent, L"http://h/limit").size(), kMaxQrPictureBytes);
    EXPECT_TRUE(FetchQrPicture(*agent, L"http://h/large").empty());
    EXPECT_TRUE(FetchQrPicture(*agent, L"http://h/missing").empty());
    // One fetch for each address, with no second try. The two empty results also came after the
    // agent had been asked.
    EXPECT_EQ(agent->fetched.size(), 4u);
}

TEST(LoginSideTexts, AuthenticatorPageAndCaptionComeFromTheSettings) {
    FakeOpener opener;
    {
        LoginSettingsFile file(
            "AuthenticatorPage = https://broker.example/2fa\n"
            "AuthenticatorCaption = Get the app\n");
        EXPECT_TRUE(OpenAuthenticatorPage(opener));
        EXPECT_EQ(LoadQRCodeTexts().openAuthenticator, L"Get the app");
    }
    EXPECT_EQ(opener.opened, std::vector<std::wstring>{L"https://broker.example/2fa"});
    {
        // An address that is not a web page is refused without reaching the opener, and the
        // missing caption falls back to the built-in localized text.
        LoginSettingsFile file("AuthenticatorPage = file:///tmp/x.html\n");
        EXPECT_FALSE(OpenAuthenticatorPage(opener));
        EXPECT_EQ(LoadQRCodeTexts().openAuthenticator, LoadLocalizedString(kTextOpenAuthenticator));
    }
    {
        LoginSettingsFile none("");
        EXPECT_FALSE(OpenAuthenticatorPage(opener));
        EXPECT_TRUE(ReadLoginSettings().hotlineDaytime.empty());
    }
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST(LoginWebAddresses, OnlyAbsoluteHttpAndHttps) {
    struct Case {
        const wchar_t* address;
        bool accepted;
    };
    const Case cases[] = {
        {L"http://example.com", true},      {L"HTTPS://Example.com:8443/a?b=c#d", true},
        {L"http://127.0.0.1/qr.png", true}, {L"https://", false},
        {L"http:///etc/passwd", false},     {L"file:///etc/passwd", false},
        {L"ftp://example.com/", false},     {L"javascript:alert(1)", false},
        {L"mailto:a@b.c", false},           {L"example.com", false},
        {L"http://exa mple.com", false},    {L"http://example.com/\npath", false},
        {L"http:\\\\server\\share", false}, {L" http://example.com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.accepted) << c.address;
    // The prefix has 9 characters, so this address is 2057 long. It is well formed, which leaves
    // its length as the reason for the refusal.
    EXPECT_FALSE(IsWebAddress(L"http://h/" + std::wstring(2048, L'a')));
    // The desktop opener refuses what is not a web address before any browser is asked.
    EXPECT_FALSE(DesktopWebPageOpener().openWebPage(L"file:///etc/passwd"));
    EXPECT_FALSE(DesktopWebPageOpener().openWebPage(L"/usr/bin/xterm"));
}

TEST(LoginCodes, CompareIgnoresAsciiCaseOnly) {
    // The second value says whether a code is present and is not a length: with 1 the whole
    // 14-character code is compared, and with 0 even "P" matches nothing.
    EXPECT_TRUE(SameCode({L"in_office_only", 1}, L"IN_OFFICE_ONLY"));
    EXPECT_FALSE(SameCode({L"P ", 1}, L"P"));
    EXPECT_FALSE(SameCode({L"", 1}, L"P"));
    EXPECT_FALSE(SameCode({nullptr, 0}, L"P"));
    EXPECT_FALSE(SameCode({L"P", 0}, L"P"));  // absent
    // Trimming works on both ends and includes the wide space U+3000, while the blank between A
    // and B stays. SameCode does no trimming, which is why "P " above is not "P".
    EXPECT_EQ(TrimWhiteSpace(L" \t\x3000 A B \r\n"), L"A B");
}

}  // namespace
}  // namespace vexa_test
