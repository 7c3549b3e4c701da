#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/shell/login/LoginRules.h"

// The rules of the login's side dialogs: the agreement, the server's message, the password
// change and the second-factor (QR code) window.
namespace dorvane::vexa::frontend {

// Agreement dialog.
inline constexpr int kCtlAgreementText = 1109;
inline constexpr int kCtlAgree = 1110;
inline constexpr int kCtlDisagree = 1111;
inline constexpr int kTextAgreementTitle = 5173;
inline constexpr int kTextAgree = 5174;
inline constexpr int kTextDisagree = 5175;

// Message dialog.
inline constexpr int kCtlMessageText = 1108;
inline constexpr int kCtlMessageOk = 1112;
inline constexpr int kTextMessageTitle = 5176;
inline constexpr int kTextMessageOk = 5177;

// Password-change dialog: the edits are 1119 + position, their labels 1125 + position.
inline constexpr int kCtlLoginName = 1119;
inline constexpr int kCtlOldPassword = 1120;
inline constexpr int kCtlNewPassword = 1121;
inline constexpr int kCtlConfirmPassword = 1122;
inline constexpr int kCtlConfirm = 1124;
inline constexpr int kCtlLoginNameLabel = 1125;
inline constexpr int kCtlOldPasswordLabel = 1126;
inline constexpr int kCtlNewPasswordLabel = 1127;
inline constexpr int kCtlConfirmPasswordLabel = 1128;
inline constexpr int kTextOldPassword = 5184;
inline constexpr int kTextNewPassword = 5185;
inline constexpr int kTextConfirmNewPassword = 5186;
inline constexpr int kTextConfirm = 5187;
inline constexpr int kTextChangeSecurityCode = 5188;
inline constexpr int kTextFillEverything = 5189;
inline constexpr int kTextLetterAndDigit = 5190;
inline constexpr int kTextPasswordsDiffer = 5191;
inline constexpr int kTextOldPasswordWrong = 5192;
inline constexpr int kTextPasswordChanged = 5193;
inline constexpr int kTextPasswordChangeFailed = 5194;
// A change the server never answered: not confirmed; a check of the old password never
// answered: nothing changed.
inline constexpr int kTextPasswordChangeNotConfirmed = 9643;
inline constexpr int kTextPasswordNotChangedNoAnswer = 9644;
inline constexpr int kTextSecurityCodeError = 5195;

// Second-factor window.
inline constexpr int kCtlOpenAuthenticator = 1113;
inline constexpr int kCtlQrCaption = 1114;
inline constexpr int kCtlCodeCaption = 1115;
inline constexpr int kCtlQrPicture = 1116;
inline constexpr int kCtlCodeText = 1117;
inline constexpr int kCtlQrClose = 1118;
inline constexpr int kTextQrCaption = 5178;
inline constexpr int kTextCodeCaption = 5179;
inline constexpr int kTextQrClose = 5180;
inline constexpr int kTextOpenAuthenticator = 5181;
inline constexpr int kTextQrTitle = 9105;

// The agreement the server sent during the login, copied out of the agent, as shown
// (DisplayServerText: bounded, long runs breakable).
std::wstring LoginAgreementText(api::IAgent& agent);
// The server's login message (the first text list), copied at once (the agent's text is
// valid only until its next call), as shown.
std::wstring LoginMessageText(api::IAgent& agent);

// True when the new password holds an ASCII letter and an ASCII digit.
bool HasLetterAndDigit(const std::wstring& password);

class PasswordChangeRules {
public:
    // Nothing is owned.
    PasswordChangeRules(qmx::ZqSharedPtrT<api::IAgent> agent, DialogView& view);

    // Captions, then the focus on the login name.
    void OnInitDialog();
    // Enter with the focus on `focusedControlId`; the key is consumed whatever it does.
    void OnEnterKey(int focusedControlId);
    // "Confirm": checks the four fields and sends the change.
    void OnSubmit();

    // Events (the login dialog passes them on while this dialog is open).
    void OnGatewayState(bool connected);
    void OnPasswordChangeResult(const frontend::PasswordChangeResult* result);

    bool securityCodeMode() const { return securityCodeMode_; }
    // The colour behind the old-password label: the login dialog's second-factor colour in
    // security-code mode, else none (the window's own).
    bool colourOldPasswordLabel() const { return securityCodeMode_; }

private:
    bool Refuse(int textId, int controlId);

    bool securityCodeMode_ = false;
    qmx::ZqSharedPtrT<api::IAgent> agent_;
    DialogView& view_;
    bool qrShown_ = false;
    BoxAnchor anchor_;
};

// Pictures larger than these are not decoded.
inline constexpr std::uint32_t kMaxQrPictureBytes = 1u << 20;
inline constexpr int kMaxQrPictureSide = 2048;

// The texts of the second-factor window in the current language.
struct QRCodeTexts {
    std::wstring title;
    std::wstring qrCaption;
    std::wstring codeCaption;
    std::wstring openAuthenticator;
    std::wstring close;
};
QRCodeTexts LoadQRCodeTexts();

// Fetches the QR picture through the agent: the bytes, or nothing when the fetch gave none or
// more than kMaxQrPictureBytes.
std::vector<std::uint8_t> FetchQrPicture(api::IAgent& agent, const std::wstring& address);

// The authenticator button: opens the introduction page of the settings.
bool OpenAuthenticatorPage(WebPageOpener& opener);

}  // namespace dorvane::vexa::frontend
