#pragma once
#include <string>

#include "gui/shell/login/LoginDialogBase.h"
#include "gui/shell/login/LoginRules.h"

class QCloseEvent;

// The login dialog: language, user id, password or security code, network, location, "Login"
// and "Change Password", and a status line. The start-up runs it once with DoModal and goes on
// only on kDialogOk; by then the host has the login id, the "80 Port" choice and the
// password. The start-up subscribes the dialog to the event bridge before DoModal and
// unsubscribes it after, passing each event to the On... operations below.
namespace dorvane::vexa::frontend {

class PasswordChangeFrm;
class UIMetrics;

class LoginFrm : public LoginDialogBase<LoginView> {
public:
    // Not owned; all outlive the dialog. The initial texts are the command line's login id
    // and credential (empty when absent); the credential is wiped once it is in its field.
    LoginFrm(LoginHost& host, qmx::ZqSharedPtrT<api::IAgent> agent, const UIMetrics& metrics,
             WebPageOpener& opener, std::wstring initialUserId, std::wstring initialPassword,
             QWidget* parent = nullptr);
    ~LoginFrm() override;

    // kDialogOk only after the data load finished; kDialogCancel when the window was closed or
    // the agreement refused.
    int DoModal();

    // Events from the event bridge (mask kLoginEventMask | kPasswordChangeEventMask), on the
    // GUI thread; the answers are borrowed for the call. While the password-change dialog is
    // open, the gateway state and the password-change answers go on to it.
    void OnGatewayState(bool connected);
    void OnLoginProgress(int stage);
    void OnLoginResult(const frontend::UserLoginResult* result);
    void OnPasswordChangeResult(const frontend::PasswordChangeResult* result);

    const LoginRules& Rules() const { return rules_; }
    // The password-change dialog while it runs; nullptr otherwise.
    PasswordChangeFrm* OpenPasswordChange() const { return passwordChange_; }

    // LoginView.
    void setControlText(int controlId, const std::wstring& text) override;
    void refreshColours() override;
    bool isControlChecked(int controlId) const override;
    void checkLanguageButton(int controlId) override;
    void setLocations(const std::vector<std::wstring>& names) override;
    int locationCount() const override;
    std::wstring currentLocation() const override;
    int runAgreement() override;
    int runMessage() override;
    int runPasswordChange() override;

protected:
    void OnEnterKey(int focusedControlId) override { rules_.OnEnterKey(focusedControlId); }
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();

    const UIMetrics& metrics_;
    LoginRules rules_;
    PasswordChangeFrm* passwordChange_ = nullptr;
    bool initialised_ = false;
};

}  // namespace dorvane::vexa::frontend
