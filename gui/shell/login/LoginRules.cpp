/*
 * Decides what the login dialog does, without touching Qt widgets: it reads and writes the window
 * through a view of control ids and talks to the gateway through the agent and the host. Login
 * sends the user id and the password or security code; answers come back through OnLoginResult and
 * the stages through OnLoginProgress, until the dialog ends or "Login" is enabled for another try.
 * A disabled "Login" also keeps a second attempt from starting. The agreement, the message and the
 * successful end are queued with AfterBoxes and dropped once ended_ is set.
 */
#include "gui/shell/login/LoginRules.h"

#include <array>
#include <utility>

#include "gui/common/DebugTrace.h"
#include "gui/common/Folders.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/ServerText.h"
#include "gui/common/UserMessages.h"
#include "gui/services/dialogs/LoginPassword.h"
#include "gui/settings/AppConfig.h"
#include "gui/shell/login/LoginSettings.h"
#include "gui/shell/login/WebPageOpener.h"

namespace dorvane::vexa::frontend {
namespace {

struct FailureDef {
    const wchar_t* code;
    int textId;
    bool withHotlines;
};
// SameCode compares whole codes, so "F" cannot catch "FU" and the order of rows is free. The array
// size must match the row count: a size too large would leave a row with a null code, which
// SameCode reads.
constexpr std::array<FailureDef, 11> kFailures{{
    {L"FU", kTextWrongAccount, false},
    {L"F", kTextWrongPassword, false},
    {L"S", kTextSuspended, true},
    {L"X", kTextDoubleLogin, true},
    {L"SF", kTextServerFull, false},
    {L"IN_OFFICE_ONLY", kTextOfficeOnly, false},
    // The library's own: the gateway kept silent or the link went.
    {L"NO_ANSWER", kTextNoAnswer, false},
    {L"NO_CHECK_ANSWER", kTextNoCheckAnswer, false},
    {L"LINK_LOST", kTextLinkLost, false},
    {L"NO_AGREEMENT", kTextNoAgreement, false},
    {L"NO_ACCOUNTS", kTextNoAccounts, false},
}};

constexpr int kFirstDownloadStage = 100;
constexpr int kLastDownloadStage = 104;

// Besides the ASCII blanks this takes the no-break space (0xA0) and the ideographic space
// (0x3000), which East Asian input methods can type.
bool IsWhiteSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0xA0 || c == 0x3000;
}

wchar_t FoldAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// The hotline numbers go where the text has %1 (daytime) and %2 (evening).
std::wstring WithHotlines(std::wstring text, const LoginSettings& settings) {
    auto replace = [&text](std::wstring_view mark, const std::wstring& value) {
        const std::size_t at = text.find(mark);
        if (at != std::wstring::npos) text.replace(at, mark.size(), value);
    };
    replace(L"%1", settings.hotlineDaytime);
    replace(L"%2", settings.hotlineEvening);
    return text;
}

}  // namespace

bool SameCode(const api::OptionalText& code, const wchar_t* expected) {
    if (!code.HasValue() || code.value == nullptr) return false;
    const wchar_t* a = code.value;
    const wchar_t* b = expected;
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (FoldAscii(*a) != FoldAscii(*b)) return false;
    // The loop stops at the shorter text, so both must have ended: "SF" against "S" stops with F
    // left over and is no match.
    return *a == 0 && *b == 0;
}

std::wstring TrimWhiteSpace(const std::wstring& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsWhiteSpace(text[begin])) ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1])) --end;
    // For two blanks, "ab" and one blank, begin is 2 and end is 4, giving "ab"; a text of blanks
    // alone gives an empty one.
    return text.substr(begin, end - begin);
}

std::wstring CopyText(const api::OptionalText& text) {
    return text.HasValue() && text.value != nullptr ? std::wstring(text.value) : std::wstring();
}

// Touches nothing of the view, which is still being constructed when LoginFrm passes itself in;
// work on it starts in OnInitDialog.
LoginRules::LoginRules(LoginHost& host, qmx::ZqSharedPtrT<api::IAgent> agent, LoginView& view,
                       WebPageOpener& opener, std::wstring initialUserId,
                       std::wstring initialPassword)
    : host_(host),
      agent_(std::move(agent)),
      view_(view),
      opener_(opener),
      initialUserId_(std::move(initialUserId)),
      initialPassword_(std::move(initialPassword)) {}

LoginRules::~LoginRules() {
    WipeText(initialPassword_);
}

void LoginRules::OnInitDialog() {
    const int language = host_.getAppConfig().GetLanguage();
    view_.checkLanguageButton(language == kLanguageSimplifiedChinese    ? kCtlSimplified
                              : language == kLanguageTraditionalChinese ? kCtlTraditional
                                                                        : kCtlEnglish);
    ApplyLanguage(language);
    view_.setControlText(kCtlStatus, L"");
    view_.setControlText(kCtlUserId, initialUserId_);
    view_.setControlText(kCtlPassword, initialPassword_);
    WipeText(initialPassword_);
    // Connects when the agent has its language from ApplyLanguage and the fields are filled.
    if (agent_) agent_->connect(virtualPlatform_);
    view_.focusControl(kCtlUserId);
}

// The new language is stored first because the code below depends on it: LoadLocalizedString for
// the captions, and FillLocations, which reads it back from the configuration.
void LoginRules::ApplyLanguage(int language) {
    host_.getAppConfig().SetLanguage(language);
    SetLanguage(language);
    view_.setTitle(LoadLocalizedString(kTextLogin) + L" ver: " + host_.getProductName() + L" " +
                   host_.getProductVersion());
    view_.setControlText(kCtlUserIdLabel, LoadLocalizedString(kTextUserId));
    view_.setControlText(
        kCtlPasswordLabel,
        LoadLocalizedString(securityCodeMode_ ? kTextSecurityCode : kTextPassword));
    view_.setControlText(kCtlVirtualPlatform, LoadLocalizedString(kTextVirtualPlatform));
    view_.setControlText(kCtlPort80, LoadLocalizedString(kTextPort80));
    view_.setControlText(kCtlLocationLabel, LoadLocalizedString(kTextLocation));
    view_.setControlText(kCtlLogin, LoadLocalizedString(kTextLogin));
    view_.setControlText(kCtlChangePassword, LoadLocalizedString(kTextChangePassword));
    FillLocations();
    if (agent_) agent_->setLanguage(language);
}

void LoginRules::OnLanguageClicked(int controlId) {
    if (controlId == kCtlTraditional) ApplyLanguage(kLanguageTraditionalChinese);
    if (controlId == kCtlSimplified) ApplyLanguage(kLanguageSimplifiedChinese);
    if (controlId == kCtlEnglish) ApplyLanguage(kLanguageEnglish);
}

// Lists the location names in the current language and maps them to their locations, for Login to
// look up by the text shown. With no agent, or a call that does not return 0, the view gets an
// empty list.
void LoginRules::FillLocations() {
    std::vector<std::wstring> names;
    qmx::ZqSharedPtrT<api::ObjectList<api::ILocationInfo>> list;
    if (agent_ && agent_->getLocationInfoList(std::addressof(list)) == 0 && list) {
        const int language = host_.getAppConfig().GetLanguage();
        for (std::uint32_t i = 0; i < list->count(); ++i) {
            qmx::ZqSharedPtrT<api::ILocationInfo> location;
            if (list->item(i, std::addressof(location)) != 0 || !location) continue;
            const api::OptionalText name = location->getName(language);
            if (!name.HasValue() || name.value == nullptr) continue;
            std::wstring text(name.value);
            names.push_back(text);
            locations_.try_emplace(std::move(text), location);  // the first keeps the name
        }
    }
    view_.setLocations(names);
}

// The field checks run before the button is disabled, so an empty or refused field leaves it
// usable and takes the focus.
void LoginRules::Login() {
    // Enter can lead here as well as a click, so a press during a running attempt is dropped here.
    if (!view_.isControlEnabled(kCtlLogin)) return;
    const std::wstring userId = TrimWhiteSpace(view_.controlText(kCtlUserId));
    if (userId.empty()) {
        view_.focusControl(kCtlUserId);
        return;
    }
    SecretText password;
    {
        SecretText typed(view_.controlText(kCtlPassword));
        password.value() = TrimWhiteSpace(typed.value());
    }
    if (password.empty()) {
        view_.focusControl(kCtlPassword);
        return;
    }
    // The id names the user's data folder after the login; one that cannot is refused here,
    // before anything is sent.
    if (!AcceptLoginIdAsFolderName(userId)) {
        view_.focusControl(kCtlUserId);
        return;
    }
    view_.enableControl(kCtlLogin, false);
    failureShown_ = false;
    auto location = locations_.find(view_.currentLocation());
    if (linkLost_ || location == locations_.end()) {
        // The link went or no location came (the gateway kept silent): the connection is
        // tried again, and its locations or its failure enable "Login".
        host_.connect(virtualPlatform_);
        return;
    }
    // In security code mode the field holds the code, so the host keeps the password given in the
    // earlier attempt.
    if (!securityCodeMode_) host_.setLoginPassword(password.value());
    sentUserId_ = userId;
    if (agent_)
        agent_->login(userId.c_str(), password.c_str(), location->second, securityCodeMode_);
}

// Tests the id it was given, not the new focus, so one Enter moves one step: user id to password,
// password to the button, button to Login.
void LoginRules::OnEnterKey(int focusedControlId) {
    if (focusedControlId == kCtlUserId) view_.focusControl(kCtlPassword);
    if (focusedControlId == kCtlPassword) view_.focusControl(kCtlLogin);
    if (focusedControlId == kCtlLogin) Login();
}

void LoginRules::OnVirtualPlatformClicked() {
    virtualPlatform_ = virtualPlatform_ == 0 ? 1 : 0;
    host_.connect(virtualPlatform_);
    view_.refreshColours();
}

void LoginRules::OnChangePassword() {
    if (view_.runPasswordChange() != kDialogOk) return;
    securityCodeMode_ = false;
    view_.setControlText(kCtlPasswordLabel, LoadLocalizedString(kTextPassword));
    view_.refreshColours();
}

// Tells the window whether closing should reject it. After a finished login the answer is no, as
// that step ends the dialog with kDialogOk itself.
bool LoginRules::OnClose() {
    if (loginDone_) return false;
    ended_ = true;  // what is still queued for the dialog is not shown after it
    return true;
}

void LoginRules::OnGatewayState(bool connected) {
    linkLost_ = !connected;
    if (!connected) {
        // After a login ended with a word "Login" stays: pressed, it connects again.
        if (!failureShown_) view_.enableControl(kCtlLogin, false);
    } else if (view_.locationCount() > 0) {
        // With an empty list the button waits for stage 0, which fills the list before enabling
        // it.
        view_.enableControl(kCtlLogin, true);
    }
}

// The stage number steers the dialog: 0 brings the locations, 1 the agreement, 2 the message, 3
// the successful end; an unknown number is ignored.
void LoginRules::OnLoginProgress(int stage) {
    switch (stage) {
        case 0:
            FillLocations();
            view_.enableControl(kCtlLogin, true);
            return;
        // The agreement and the message are shown after their events, and the login's end
        // waits for their answers: a refused agreement ends the dialog first.
        case 1:
            // A refusal sets ended_, so a queued message or successful end is skipped.
            AfterBoxes([this] {
                if (view_.runAgreement() != kDialogOk) End(kDialogCancel);
            });
            return;
        case 2:
            AfterBoxes([this] { view_.runMessage(); });
            return;
        case 3:
            AfterBoxes([this] {
                // The trimmed id that was sent: the data folder, the progress and the title use
                // it, and surrounding spaces would make them differ from the server's user.
                host_.setLoginId(sentUserId_.empty() ? TrimWhiteSpace(view_.controlText(kCtlUserId))
                                                     : sentUserId_);
                host_.setUsePort80(view_.isControlChecked(kCtlPort80));
                view_.setControlText(kCtlStatus, L"");
                // Set before End, so a close event arriving from then on cannot turn the success
                // into a cancel.
                loginDone_ = true;
                End(kDialogOk);
            });
            return;
        case api::kStageMessagingAddress:
            view_.setControlText(kCtlStatus, LoadLocalizedString(kTextWaitingForMessagingAddress));
            waitShown_ = true;
            return;
        default:
            // Five stages map to consecutive texts: 102 shows kTextDownloadStepFirst + 2.
            if (stage >= kFirstDownloadStage && stage <= kLastDownloadStage)
                view_.setControlText(kCtlStatus, LoadLocalizedString(kTextDownloadStepFirst +
                                                                     stage - kFirstDownloadStage));
            return;
    }
}

void LoginRules::OnLoginResult(const frontend::UserLoginResult* result) {
    // The answer ends the wait the status line speaks of.
    if (std::exchange(waitShown_, false)) view_.setControlText(kCtlStatus, L"");
    // A missing answer gives an empty code, which matches none of the cases and ends in
    // ShowFailure. A match therefore proves that result is not null in the branches below.
    const api::OptionalText code = result ? result->getCode() : api::OptionalText{};
    if (SameCode(code, L"P")) {
        view_.enableControl(kCtlLogin, false);
        view_.enableControl(kCtlChangePassword, false);
        return;
    }
    if (SameCode(code, L"OPENIE")) {
        // Only a web address is opened; a file or program address from the server is not.
        const std::wstring address = CopyText(result->getMessage());
        if (IsWebAddress(address)) {
            opener_.openWebPage(address);
        } else {
            DebugTraceW(L"login: OPENIE address refused, not an http or https address\n");
        }
        view_.enableControl(kCtlLogin, true);
        return;
    }
    if (SameCode(code, L"2FA")) {
        securityCodeMode_ = true;
        // The extra text has two uses: the picture's address in the first such answer, a message
        // to show in a later one.
        if (qrShown_) {
            view_.setControlText(kCtlPassword, L"");
            ShowMessageLater(DisplayServerText(CopyText(result->getExtra())));
            view_.enableControl(kCtlLogin, true);
            return;
        }
        qrShown_ = true;
        const std::wstring codeText = CopyText(result->getMessage());
        const std::wstring pictureAddress = CopyText(result->getExtra());
        if (!codeText.empty()) view_.showSecondFactorWindow(codeText, pictureAddress);
        view_.setControlText(kCtlPasswordLabel, LoadLocalizedString(kTextSecurityCode));
        // The field changes from password to security code, so the old content must go.
        view_.setControlText(kCtlPassword, L"");
        view_.refreshColours();
        view_.enableControl(kCtlLogin, true);
        view_.focusControl(kCtlPassword);
        return;
    }
    if (SameCode(code, L"Suspend")) {
        ShowStatusAndMessage(LoadLocalizedString(kTextFrozen));
        view_.enableControl(kCtlLogin, true);
        return;
    }
    ShowFailure(result);
}

// Leaves security code mode, so the next attempt stores and sends a password again, and undoes the
// disabling done for "P".
void LoginRules::ShowFailure(const frontend::UserLoginResult* result) {
    securityCodeMode_ = false;
    view_.enableControl(kCtlLogin, true);
    view_.enableControl(kCtlChangePassword, true);
    view_.setControlText(kCtlPasswordLabel, LoadLocalizedString(kTextPassword));
    view_.refreshColours();
    ShowStatusAndMessage(FailureText(result ? result->getCode() : api::OptionalText{}));
}

std::wstring LoginRules::FailureText(const api::OptionalText& code) const {
    return LoginFailureText(code);
}

// Tries the table row by row; an unset or unlisted code gets the general text. The settings are
// read only for rows with hotlines, here "S" and "X".
std::wstring LoginFailureText(const api::OptionalText& code) {
    for (const FailureDef& failure : kFailures) {
        if (!SameCode(code, failure.code)) continue;
        std::wstring text = LoadLocalizedString(failure.textId);
        return failure.withHotlines ? WithHotlines(std::move(text), ReadLoginSettings()) : text;
    }
    return LoadLocalizedString(kTextInvalidLogin);
}

void LoginRules::ShowStatusAndMessage(const std::wstring& text) {
    failureShown_ = true;
    view_.setControlText(kCtlStatus, text);
    ShowMessageLater(text);
}

void LoginRules::AfterBoxes(std::function<void()> step) {
    RunBoxLater([this, alive = anchor_.alive(), step = std::move(step)] {
        // alive must be tested first: it lives in the closure, while ended_ is read through this,
        // which may be gone by the time the step runs.
        if (!alive.expired() && !ended_) step();
    });
}

void LoginRules::End(int result) {
    ended_ = true;
    view_.endDialog(result);
}

ColorRef LoginRules::BackgroundColour() const {
    return virtualPlatform_ != 0 ? kLoginVirtualBackground : kLoginNormalBackground;
}

// In password mode the label takes the background colour and so does not stand out.
ColorRef LoginRules::PasswordLabelColour() const {
    return securityCodeMode_ ? kSecurityCodeLabelColour : BackgroundColour();
}

}  // namespace dorvane::vexa::frontend
