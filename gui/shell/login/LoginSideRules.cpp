/*
 * Decides what the login's side dialogs say and do, without touching a window directly. For a
 * password change, OnSubmit checks the fields and sends the request through the agent, and the
 * outcome arrives later in OnPasswordChangeResult. An answer asking for a second factor switches
 * the same dialog to security-code mode, where the old-password field holds the code and the user
 * submits again. Only a confirmed change ends the dialog; every other answer leaves it open for
 * another try. The remaining functions prepare server texts, the QR picture and the authenticator
 * page for the windows.
 */
#include "gui/shell/login/LoginSideRules.h"

#include "gui/common/DebugTrace.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/ServerText.h"
#include "gui/common/UserMessages.h"
#include "gui/services/dialogs/LoginPassword.h"
#include "gui/shell/login/LoginSettings.h"
#include "gui/shell/login/WebPageOpener.h"

namespace dorvane::vexa::frontend {

std::wstring LoginAgreementText(api::IAgent& agent) {
    return DisplayServerText(CopyText(agent.getMessageText()));
}

std::wstring LoginMessageText(api::IAgent& agent) {
    return DisplayServerText(CopyText(agent.getTextList(false)));
}

// Only ASCII letters and digits count: "abc1" passes, "abcd" and "1234" fail. Other characters are
// allowed but satisfy neither condition.
bool HasLetterAndDigit(const std::wstring& password) {
    bool letter = false;
    bool digit = false;
    for (wchar_t c : password) {
        letter = letter || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        digit = digit || (c >= L'0' && c <= L'9');
    }
    return letter && digit;
}

PasswordChangeRules::PasswordChangeRules(qmx::ZqSharedPtrT<api::IAgent> agent, DialogView& view)
    : agent_(std::move(agent)), view_(view) {}

void PasswordChangeRules::OnInitDialog() {
    view_.setTitle(LoadLocalizedString(kTextChangePassword));
    view_.setControlText(kCtlLoginNameLabel, LoadLocalizedString(kTextUserId));
    view_.setControlText(kCtlOldPasswordLabel, LoadLocalizedString(kTextOldPassword));
    view_.setControlText(kCtlNewPasswordLabel, LoadLocalizedString(kTextNewPassword));
    view_.setControlText(kCtlConfirmPasswordLabel, LoadLocalizedString(kTextConfirmNewPassword));
    view_.setControlText(kCtlConfirm, LoadLocalizedString(kTextConfirm));
    view_.focusControl(kCtlLoginName);
}

void PasswordChangeRules::OnEnterKey(int focusedControlId) {
    switch (focusedControlId) {
        case kCtlLoginName:
        case kCtlOldPassword:
        case kCtlNewPassword:
            // Relies on the field ids being consecutive. The last field is handled apart because
            // the button's id does not have to follow it.
            view_.focusControl(focusedControlId + 1);
            return;
        case kCtlConfirmPassword:
            view_.focusControl(kCtlConfirm);
            return;
        case kCtlConfirm:
            OnSubmit();
            return;
        default:
            return;
    }
}

// Always returns false; OnSubmit discards the value and uses the call only to show the text and
// move the focus to the field to correct.
bool PasswordChangeRules::Refuse(int textId, int controlId) {
    ShowMessage(LoadLocalizedString(textId));
    view_.focusControl(controlId);
    return false;
}

void PasswordChangeRules::OnSubmit() {
    // As typed: spaces are part of a password here.
    const std::wstring loginName = view_.controlText(kCtlLoginName);
    SecretText oldPassword(view_.controlText(kCtlOldPassword));
    SecretText newPassword(view_.controlText(kCtlNewPassword));
    SecretText confirmation(view_.controlText(kCtlConfirmPassword));
    // Checked from top to bottom, so with several empty fields the focus goes to the first one.
    if (loginName.empty()) return (void)Refuse(kTextFillEverything, kCtlLoginName);
    if (oldPassword.empty()) return (void)Refuse(kTextFillEverything, kCtlOldPassword);
    if (newPassword.empty()) return (void)Refuse(kTextFillEverything, kCtlNewPassword);
    if (confirmation.empty()) return (void)Refuse(kTextFillEverything, kCtlConfirmPassword);
    if (!HasLetterAndDigit(newPassword.value()))
        return (void)Refuse(kTextLetterAndDigit, kCtlNewPassword);
    // An exact comparison: "Abc123" and "abc123" differ. The focus goes to the confirmation, as
    // the new password itself has passed its check.
    if (newPassword.value() != confirmation.value())
        return (void)Refuse(kTextPasswordsDiffer, kCtlConfirmPassword);
    // The old-password text (the security code in second-factor mode) goes as both the
    // security code and the old password; the server picks by the flag.
    if (agent_)
        agent_->changePassword(loginName.c_str(), oldPassword.c_str(), oldPassword.c_str(),
                               newPassword.c_str(), securityCodeMode_);
}

void PasswordChangeRules::OnGatewayState(bool connected) {
    // A change cannot be submitted with the button while the gateway is away; it is enabled again
    // when the link returns.
    view_.enableControl(kCtlConfirm, connected);
}

// An event: what it tells is shown after it, and the dialog ends once the change was told.
void PasswordChangeRules::OnPasswordChangeResult(const frontend::PasswordChangeResult* result) {
    // A null answer is ignored, and a code matching no branch below changes nothing and shows
    // nothing.
    if (result == nullptr) return;
    const api::OptionalText code = result->getCode();
    if (SameCode(code, L"SECURITY_CODE_MISMATCH")) {
        ShowMessageLater(LoadLocalizedString(kTextSecurityCodeError));
    } else if (SameCode(code, L"PASSWD_WRONG")) {
        ShowMessageLater(LoadLocalizedString(kTextOldPasswordWrong));
    } else if (SameCode(code, L"2FA")) {
        // No answer clears this mode, so each later submit sends the field's text flagged as a
        // security code.
        securityCodeMode_ = true;
        // The second-factor window is set up only on the first such answer. On a repeat the extra
        // text is a message for the user, while the first time it is the picture address.
        if (qrShown_) {
            view_.setControlText(kCtlOldPassword, L"");
            ShowMessageLater(CopyText(result->getExtra()));
            return;
        }
        qrShown_ = true;
        view_.setControlText(kCtlOldPasswordLabel, LoadLocalizedString(kTextChangeSecurityCode));
        view_.showSecondFactorWindow(CopyText(result->getMessage()), CopyText(result->getExtra()));
        // The field still holds the old password; it is emptied so that this is not sent as the
        // security code.
        view_.setControlText(kCtlOldPassword, L"");
        view_.refreshColours();
        view_.focusControl(kCtlOldPassword);
    } else if (SameCode(code, L"CHANGED")) {
        // The closing step runs after the message, when the dialog may already be gone. The
        // captured token expires with these rules and is tested before `this` is used.
        ShowMessageLater(LoadLocalizedString(kTextPasswordChanged),
                         [this, alive = anchor_.alive()] {
                             if (!alive.expired()) view_.endDialog(kDialogOk);
                         });
    } else if (SameCode(code, L"FAIL_CHANGED")) {
        ShowMessageLater(LoadLocalizedString(kTextPasswordChangeFailed));
    } else if (SameCode(code, L"NOT_CONFIRMED")) {
        ShowMessageLater(LoadLocalizedString(kTextPasswordChangeNotConfirmed));
    } else if (SameCode(code, L"NO_ANSWER")) {
        ShowMessageLater(LoadLocalizedString(kTextPasswordNotChangedNoAnswer));
    }
}

QRCodeTexts LoadQRCodeTexts() {
    QRCodeTexts texts;
    texts.title = LoadLocalizedString(kTextQrTitle);
    texts.qrCaption = LoadLocalizedString(kTextQrCaption);
    texts.codeCaption = LoadLocalizedString(kTextCodeCaption);
    texts.close = LoadLocalizedString(kTextQrClose);
    texts.openAuthenticator = ReadLoginSettings().authenticatorCaption;
    if (texts.openAuthenticator.empty())
        texts.openAuthenticator = LoadLocalizedString(kTextOpenAuthenticator);
    return texts;
}

// An empty result means there is no usable picture, whatever the reason; callers need no other
// check.
std::vector<std::uint8_t> FetchQrPicture(api::IAgent& agent, const std::wstring& address) {
    qmx::ZqSharedPtrT<qmx::IZqBuffer> buffer;
    agent.fetchUrl(address.c_str(), std::addressof(buffer));
    if (!buffer || buffer->GetData() == nullptr) return {};
    const std::uint32_t size = buffer->GetLength();
    if (size == 0) return {};
    // A length beyond the buffer's capacity would make the copy below read past its end. A picture
    // of exactly kMaxQrPictureBytes is still accepted.
    if (size > kMaxQrPictureBytes || size > buffer->GetCapacity()) {
        DebugTraceW(L"QR picture refused: too large\n");
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer->GetData());
    // Copied because the bytes belong to the buffer, which is released when this function returns.
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

bool OpenAuthenticatorPage(WebPageOpener& opener) {
    const std::wstring address = ReadLoginSettings().authenticatorPage;
    // The address comes from an editable settings file, so it is checked before it is handed to
    // the opener. False thus means either a refused address or the opener's own failure.
    if (!IsWebAddress(address)) {
        DebugTraceW(L"authenticator page not set or not an http or https address\n");
        return false;
    }
    return opener.openWebPage(address);
}

}  // namespace dorvane::vexa::frontend
