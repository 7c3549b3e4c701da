#pragma once
#include <QDialog>

#include "gui/shell/login/LoginDialogBase.h"
#include "gui/shell/login/LoginSideRules.h"

// The agreement, message and password-change dialogs of the login. Each is run modally with
// DoModal; Escape closes none of them.
namespace dorvane::vexa::frontend {

class UIMetrics;

// The agreement the server sent: kDialogOk when the user agrees; "I Don't Agree" and the close
// box give kDialogCancel.
class LoginAgreementFrm : public QDialog {
public:
    LoginAgreementFrm(qmx::ZqSharedPtrT<api::IAgent> agent, const UIMetrics& metrics,
                      QWidget* parent = nullptr);
    int DoModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The server's login message; always kDialogOk.
class LoginMessageFrm : public QDialog {
public:
    LoginMessageFrm(qmx::ZqSharedPtrT<api::IAgent> agent, const UIMetrics& metrics,
                    QWidget* parent = nullptr);
    int DoModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Changes a user's password, with the login's second-factor step: kDialogOk only when the
// server answered that the password was changed.
class PasswordChangeFrm : public LoginDialogBase<DialogView> {
public:
    // Not owned: the opener outlives the dialog.
    PasswordChangeFrm(qmx::ZqSharedPtrT<api::IAgent> agent, const UIMetrics& metrics,
                      WebPageOpener& opener, QWidget* parent = nullptr);
    ~PasswordChangeFrm() override;
    int DoModal();

    // Events, on the GUI thread; the answer is borrowed for the call.
    void OnGatewayState(bool connected) { rules_.OnGatewayState(connected); }
    void OnPasswordChangeResult(const frontend::PasswordChangeResult* result) {
        rules_.OnPasswordChangeResult(result);
    }
    const PasswordChangeRules& Rules() const { return rules_; }

    void refreshColours() override;

protected:
    void OnEnterKey(int focusedControlId) override { rules_.OnEnterKey(focusedControlId); }
    void done(int result) override;

private:
    PasswordChangeRules rules_;
};

}  // namespace dorvane::vexa::frontend
