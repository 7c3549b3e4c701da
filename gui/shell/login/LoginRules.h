#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/include/IAgent.h"
#include "gui/common/UserMessages.h"
#include "gui/controls/UIMetrics.h"

// The rules of the login dialog: texts, checks, state, what is asked of the agent and of the
// application, and what the window shows. The window (LoginFrm) draws and forwards input; the
// rules reach it through LoginView, so they run without a window in tests.
//
// Events: the application's event bridge hands the login dialog the gateway state, the login
// progress stages and the login answers (mask kLoginEventMask), and the password-change
// answers while the password-change dialog is open (kPasswordChangeEventMask), on the GUI
// thread, by calling LoginFrm's On... operations (which call these rules). The answer objects
// are borrowed for the call only.
namespace dorvane::vexa::frontend {

class AppConfig;
class WebPageOpener;

// Event mask bits of the dialogs' subscriptions: gateway state 0x2, login result 0x8, login
// progress 0x10, password-change result 0x20.
inline constexpr unsigned kLoginEventMask = 0x1A;
inline constexpr unsigned kPasswordChangeEventMask = 0x22;

// Answers of the dialogs (the message-box ids).
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

// Control ids of the login dialog.
inline constexpr int kCtlTraditional = 1089;
inline constexpr int kCtlSimplified = 1090;
inline constexpr int kCtlEnglish = 1091;
inline constexpr int kCtlUserId = 1096;
inline constexpr int kCtlPassword = 1097;
inline constexpr int kCtlVirtualPlatform = 1098;
inline constexpr int kCtlPort80 = 1099;
inline constexpr int kCtlLocation = 1100;
inline constexpr int kCtlLogin = 1101;
inline constexpr int kCtlChangePassword = 1103;
inline constexpr int kCtlUserIdLabel = 1104;
inline constexpr int kCtlPasswordLabel = 1105;
inline constexpr int kCtlStatus = 1106;
inline constexpr int kCtlLocationLabel = 1107;

// Texts of the login dialog.
inline constexpr int kTextUserId = 5155;
inline constexpr int kTextPassword = 5156;
inline constexpr int kTextSecurityCode = 5157;
inline constexpr int kTextVirtualPlatform = 5158;
inline constexpr int kTextPort80 = 5159;
inline constexpr int kTextLocation = 5160;
inline constexpr int kTextChangePassword = 5161;
inline constexpr int kTextLogin = 5162;
inline constexpr int kTextWrongAccount = 5166;
inline constexpr int kTextWrongPassword = 5167;
inline constexpr int kTextSuspended = 5168;
inline constexpr int kTextServerFull = 5169;
inline constexpr int kTextDoubleLogin = 5170;
inline constexpr int kTextOfficeOnly = 5171;
inline constexpr int kTextInvalidLogin = 5172;
inline constexpr int kTextFrozen = 5771;
inline constexpr int kTextNoAnswer = 9471;
inline constexpr int kTextLinkLost = 9472;
inline constexpr int kTextNoAgreement = 9473;
inline constexpr int kTextNoAccounts = 9474;
inline constexpr int kTextNoCheckAnswer = 9477;
// The download steps 100 to 104 (English in every language).
inline constexpr int kTextDownloadStepFirst = 9100;
// The login waits for the messaging address (progress stage api::kStageMessagingAddress).
inline constexpr int kTextWaitingForMessagingAddress = 9479;
// The fixed captions of the three language buttons.
inline constexpr int kTextTraditionalButton = 9106;
inline constexpr int kTextSimplifiedButton = 9107;
inline constexpr int kTextEnglishButton = 9108;

// Background colours (0x00BBGGRR): normal network, "24 Hours Virtual Platform", and the
// password label while it asks for the security code.
inline constexpr ColorRef kLoginNormalBackground = 0x00FFDCDC;
inline constexpr ColorRef kLoginVirtualBackground = 0x00C0E0FF;
inline constexpr ColorRef kSecurityCodeLabelColour = 0x0000DCDC;

// What the login dialog needs of the application: the agent executor's and the
// application controller's operations.
class LoginHost {
public:
    virtual ~LoginHost() = default;
    // Reconnects the agent to the network (0 normal, 1 "24 Hours Virtual Platform").
    virtual void connect(int networkIndex) = 0;
    // After the data load: the id the user logged in with, and the "80 Port" choice.
    virtual void setLoginId(const std::wstring& loginId) = 0;
    virtual void setUsePort80(bool usePort80) = 0;
    // "VEXA 3.2" and the program's product version, for the caption.
    virtual std::wstring getProductName() = 0;
    virtual std::wstring getProductVersion() = 0;
    // The password a login is sent with, kept for the idle lock (as a LoginPasswordKeeper
    // does); the caller wipes its own copy after the call.
    virtual void setLoginPassword(std::wstring_view password) = 0;
    // The program's Config.ini values; the dialog reads and sets the language.
    virtual AppConfig& getAppConfig() = 0;
};

// A dialog window as its rules drive it. Controls are named by their ids.
class DialogView {
public:
    virtual ~DialogView() = default;
    virtual void setTitle(const std::wstring& title) = 0;
    virtual void setControlText(int controlId, const std::wstring& text) = 0;
    // A password field's text is the caller's to wipe.
    virtual std::wstring controlText(int controlId) const = 0;
    virtual void enableControl(int controlId, bool enabled) = 0;
    virtual bool isControlEnabled(int controlId) const = 0;
    virtual void focusControl(int controlId) = 0;
    // Colours changed: draw the window again with the rules' colours.
    virtual void refreshColours() = 0;
    // Ends the dialog with kDialogOk or kDialogCancel.
    virtual void endDialog(int result) = 0;
    // Creates the second-factor window once (QRCodeFrm::Create with the code text and the
    // picture address), puts its top-left corner at this window's top-right corner and shows
    // it. Later calls change nothing.
    virtual void showSecondFactorWindow(const std::wstring& codeText,
                                        const std::wstring& pictureAddress) = 0;
};

class LoginView : public DialogView {
public:
    virtual bool isControlChecked(int controlId) const = 0;
    // Checks one of the three language buttons.
    virtual void checkLanguageButton(int controlId) = 0;
    // Replaces the location list's entries and selects the first one.
    virtual void setLocations(const std::vector<std::wstring>& names) = 0;
    virtual int locationCount() const = 0;
    virtual std::wstring currentLocation() const = 0;
    // The side dialogs, run modally: kDialogOk or kDialogCancel.
    virtual int runAgreement() = 0;
    virtual int runMessage() = 0;
    virtual int runPasswordChange() = 0;
};

// Compares an answer code with `expected` without regard to ASCII case; an absent code
// equals nothing.
bool SameCode(const api::OptionalText& code, const wchar_t* expected);
// `text` without leading and trailing white space.
std::wstring TrimWhiteSpace(const std::wstring& text);
// The text of an optional text, empty when absent.
std::wstring CopyText(const api::OptionalText& text);
// What a refused login's answer `code` tells the user (a relogin's too).
std::wstring LoginFailureText(const api::OptionalText& code);

class LoginRules {
public:
    // Nothing is owned; all outlive the rules. `initialPassword` is wiped once it is in the
    // password field and when the rules go.
    LoginRules(LoginHost& host, qmx::ZqSharedPtrT<api::IAgent> agent, LoginView& view,
               WebPageOpener& opener, std::wstring initialUserId, std::wstring initialPassword);
    ~LoginRules();
    LoginRules(const LoginRules&) = delete;
    LoginRules& operator=(const LoginRules&) = delete;

    // The window exists: language, captions, initial texts, then the connection request.
    // Afterwards the focus is on the user id.
    void OnInitDialog();
    // 0 English, 1 simplified, 2 traditional Chinese: the whole program's language.
    void ApplyLanguage(int language);
    // A language button (kCtlTraditional, kCtlSimplified, kCtlEnglish) was clicked.
    void OnLanguageClicked(int controlId);
    void FillLocations();
    // "Login" (and Enter on it).
    void Login();
    // Enter with the focus on `focusedControlId`; the key is consumed whatever it does.
    void OnEnterKey(int focusedControlId);
    void OnVirtualPlatformClicked();
    void OnChangePassword();
    // The close box: true when the dialog ends with kDialogCancel.
    bool OnClose();

    // Events (see above).
    void OnGatewayState(bool connected);
    void OnLoginProgress(int stage);
    void OnLoginResult(const frontend::UserLoginResult* result);

    ColorRef BackgroundColour() const;
    // The colour behind the password label: the second-factor colour in security-code mode.
    ColorRef PasswordLabelColour() const;

    bool securityCodeMode() const { return securityCodeMode_; }
    bool loginDone() const { return loginDone_; }
    int virtualPlatform() const { return virtualPlatform_; }

private:
    void ShowFailure(const frontend::UserLoginResult* result);
    std::wstring FailureText(const api::OptionalText& code) const;
    void ShowStatusAndMessage(const std::wstring& text);
    // After the boxes queued before it (the agreement, the message), unless the dialog has
    // ended or gone meanwhile.
    void AfterBoxes(std::function<void()> step);
    void End(int result);

    bool securityCodeMode_ = false;
    bool loginDone_ = false;
    bool ended_ = false;  // the rules ended the dialog
    bool qrShown_ = false;
    bool linkLost_ = false;      // the gateway link went and has not come back
    bool failureShown_ = false;  // the last login ended with a word to the user
    bool waitShown_ = false;     // the status line says what the login waits for
    LoginHost& host_;
    qmx::ZqSharedPtrT<api::IAgent> agent_;
    LoginView& view_;
    WebPageOpener& opener_;
    std::int32_t virtualPlatform_ = 0;
    std::unordered_map<std::wstring, qmx::ZqSharedPtrT<api::ILocationInfo>> locations_;
    std::wstring initialUserId_;
    std::wstring initialPassword_;
    // The trimmed id of the last login sent: what the program goes on with.
    std::wstring sentUserId_;
    BoxAnchor anchor_;
};

}  // namespace dorvane::vexa::frontend
