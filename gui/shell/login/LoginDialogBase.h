#pragma once
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <memory>
#include <string>

#include "api/include/IAgent.h"
#include "gui/shell/login/LoginRules.h"
#include "gui/shell/login/QRCodeFrm.h"

// What the login dialogs' windows share: controls found by their id (the object name), the
// dialog font, one Enter and Escape filter, and the second-factor window beside the dialog.
namespace dorvane::vexa::frontend {

class UIMetrics;
class WebPageOpener;

namespace login_kit {

QWidget* Control(const QWidget& root, int controlId);
// The id a control carries as its object name; 0 for none.
int ControlId(const QWidget* widget);
void SetControlText(QWidget& root, int controlId, const std::wstring& text);
std::wstring ControlText(const QWidget& root, int controlId);
// The dialog face in the dialog font height of the display class (the controller's dialog
// font), for the edit fields.
QFont DialogFont(const UIMetrics& metrics);
// The face of the dialogs' other controls.
QFont DialogFaceFont();
// Empties an edit, overwriting what it held first.
void WipeEdit(QWidget& root, int controlId);
// Creates `window` once with the code and the picture, then puts it with its top-left corner
// at `owner`'s top-right corner and shows it.
void ShowSecondFactorWindow(QWidget& owner, std::unique_ptr<QRCodeFrm>& window,
                            const qmx::ZqSharedPtrT<api::IAgent>& agent, WebPageOpener& opener,
                            const std::wstring& codeText, const std::wstring& pictureAddress);

}  // namespace login_kit

// A dialog of the login that its rules drive through `View` (DialogView or one derived).
// Escape never closes it; Enter goes to OnEnterKey with the focused control's id.
template <class View>
class LoginDialogBase : public QDialog, public View {
public:
    LoginDialogBase(qmx::ZqSharedPtrT<api::IAgent> agent, WebPageOpener& opener, QWidget* parent)
        : QDialog(parent), agent_(std::move(agent)), opener_(opener) {}

    void setTitle(const std::wstring& title) override {
        setWindowTitle(QString::fromStdWString(title));
    }
    void setControlText(int controlId, const std::wstring& text) override {
        login_kit::SetControlText(*this, controlId, text);
    }
    std::wstring controlText(int controlId) const override {
        return login_kit::ControlText(*this, controlId);
    }
    void enableControl(int controlId, bool enabled) override {
        if (QWidget* w = login_kit::Control(*this, controlId)) w->setEnabled(enabled);
    }
    bool isControlEnabled(int controlId) const override {
        QWidget* w = login_kit::Control(*this, controlId);
        return w && w->isEnabled();
    }
    void focusControl(int controlId) override {
        if (QWidget* w = login_kit::Control(*this, controlId)) w->setFocus(Qt::OtherFocusReason);
    }
    void endDialog(int result) override { done(result == kDialogOk ? Accepted : Rejected); }
    void showSecondFactorWindow(const std::wstring& codeText,
                                const std::wstring& pictureAddress) override {
        login_kit::ShowSecondFactorWindow(*this, qrWindow_, agent_, opener_, codeText,
                                          pictureAddress);
    }

    // The second-factor window; nullptr until the first second-factor answer.
    QRCodeFrm* SecondFactorWindow() const { return qrWindow_.get(); }

protected:
    virtual void OnEnterKey(int focusedControlId) = 0;

    QWidget* Control(int controlId) const { return login_kit::Control(*this, controlId); }

    // Sends the keys of every control to the filter; called once the controls exist.
    void FilterKeysOfControls() {
        installEventFilter(this);
        for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) return true;
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                OnEnterKey(login_kit::ControlId(focusWidget()));
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }

    qmx::ZqSharedPtrT<api::IAgent> agent_;
    WebPageOpener& opener_;

private:
    std::unique_ptr<QRCodeFrm> qrWindow_;
};

}  // namespace dorvane::vexa::frontend
