/*
 * Builds the login's three side dialogs in Qt and turns their modal results into kDialogOk or
 * kDialogCancel. The agreement and message windows share one layout helper and swallow Escape
 * before QDialog can take it as a reject. The password-change window makes no checks of its own:
 * clicks and Enter go to its PasswordChangeRules, which read and change the controls through the
 * window's DialogView side. The controls must therefore exist before the rules' OnInitDialog runs.
 * The password fields are wiped both when the dialog ends and when it is destroyed.
 */
#include "gui/shell/login/LoginSideFrms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/LocalizedText.h"
#include "gui/common/QuestionFocus.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend {
namespace {

using window_kit::Named;

QString Text(int textId) {
    return QString::fromStdWString(LoadLocalizedString(textId));
}

// A read-only text pane with the controller's dialog font, and its buttons below it.
QPlainTextEdit* BuildTextDialog(QDialog& dialog, const UIMetrics& metrics, int textControlId,
                                const std::wstring& text, QHBoxLayout* buttons) {
    dialog.setFont(login_kit::DialogFaceFont());
    auto* pane = Named(new QPlainTextEdit(&dialog), textControlId);
    pane->setReadOnly(true);
    pane->setFont(login_kit::DialogFont(metrics));
    // Set as plain text, so any markup in the server's text shows as characters and is not
    // rendered.
    pane->setPlainText(QString::fromStdWString(text));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(pane, 1);
    // The button row comes in without a parent; adding it here hands its ownership to the dialog's
    // layout.
    layout->addLayout(buttons);
    dialog.resize(520, 380);
    return pane;
}

// QDialog rejects on Escape, so the key is accepted here and kept from it. Other keys return false
// and must still reach QDialog, which presses the default button on Enter.
bool ConsumeEscape(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    event->accept();
    return true;
}

// The login dialog's own boxes: owned by it and above every window, and held while the trader
// is away, as every box.
int ModalResult(QDialog& dialog) {
    // Anything but Accepted, the close box included, counts as a cancel.
    return window_kit::RunModal(dialog) == QDialog::Accepted ? kDialogOk : kDialogCancel;
}

}  // namespace

LoginAgreementFrm::LoginAgreementFrm(qmx::ZqSharedPtrT<api::IAgent> agent, const UIMetrics& metrics,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(Text(kTextAgreementTitle));
    auto* agree = Named(new QPushButton(Text(kTextAgree), this), kCtlAgree);
    auto* disagree = Named(new QPushButton(Text(kTextDisagree), this), kCtlDisagree);
    agree->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(agree);
    buttons->addWidget(disagree);
    buttons->addStretch(1);
    BuildTextDialog(*this, metrics, kCtlAgreementText, agent ? LoginAgreementText(*agent) : L"",
                    buttons);
    connect(agree, &QPushButton::clicked, this, [this] { done(Accepted); });
    connect(disagree, &QPushButton::clicked, this, [this] { done(Rejected); });
}

int LoginAgreementFrm::DoModal() {
    return ModalResult(*this);
}

void LoginAgreementFrm::keyPressEvent(QKeyEvent* event) {
    if (!ConsumeEscape(event)) QDialog::keyPressEvent(event);
}

LoginMessageFrm::LoginMessageFrm(qmx::ZqSharedPtrT<api::IAgent> agent, const UIMetrics& metrics,
                                 QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(Text(kTextMessageTitle));
    auto* ok = Named(new QPushButton(Text(kTextMessageOk), this), kCtlMessageOk);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    BuildTextDialog(*this, metrics, kCtlMessageText, agent ? LoginMessageText(*agent) : L"",
                    buttons);
    connect(ok, &QPushButton::clicked, this, [this] { done(Accepted); });
}

int LoginMessageFrm::DoModal() {
    // The result is dropped on purpose: closing the box counts as having read the message, so the
    // caller goes on either way.
    ModalResult(*this);
    return kDialogOk;
}

void LoginMessageFrm::keyPressEvent(QKeyEvent* event) {
    if (!ConsumeEscape(event)) QDialog::keyPressEvent(event);
}

PasswordChangeFrm::PasswordChangeFrm(qmx::ZqSharedPtrT<api::IAgent> agent, const UIMetrics& metrics,
                                     WebPageOpener& opener, QWidget* parent)
    : LoginDialogBase<DialogView>(agent, opener, parent), rules_(agent, *this) {
    setFont(login_kit::DialogFaceFont());
    const QFont editFont = login_kit::DialogFont(metrics);
    auto* grid = new QGridLayout;
    // Label and field ids each run consecutively in row order, so row 2 is kCtlNewPasswordLabel
    // beside kCtlNewPassword. Renumbering them breaks this loop, the wiping loops and the rules'
    // Enter handling.
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(Named(new QLabel(this), kCtlLoginNameLabel + row), row, 0);
        auto* edit = Named(new QLineEdit(this), kCtlLoginName + row);
        edit->setFont(editFont);
        edit->setMinimumWidth(180);
        if (row > 0) edit->setEchoMode(QLineEdit::Password);
        grid->addWidget(edit, row, 1);
    }
    // The old-password label takes the second-factor colour when it asks for the code.
    Control(kCtlOldPasswordLabel)->setAutoFillBackground(true);
    auto* confirm = Named(new QPushButton(this), kCtlConfirm);
    // A button in a QDialog is auto-default unless told otherwise, and Enter in a field would then
    // press it at once. Enter has to walk through the fields first.
    confirm->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(confirm, 0, Qt::AlignHCenter);
    connect(confirm, &QPushButton::clicked, this, [this] { rules_.OnSubmit(); });
    // Sets captions and focus on the controls, so it comes after all of them are built.
    rules_.OnInitDialog();
    refreshColours();
    FilterKeysOfControls();
}

// Covers a dialog destroyed without passing through done. The edits are child widgets and still
// exist while this body runs.
PasswordChangeFrm::~PasswordChangeFrm() {
    for (int id = kCtlOldPassword; id <= kCtlConfirmPassword; ++id) login_kit::WipeEdit(*this, id);
}

int PasswordChangeFrm::DoModal() {
    return ModalResult(*this);
}

void PasswordChangeFrm::refreshColours() {
    QWidget* label = Control(kCtlOldPasswordLabel);
    QPalette palette = label->palette();
    // Outside security-code mode the label takes the window's own background and so looks
    // unfilled.
    palette.setColor(QPalette::Window, rules_.colourOldPasswordLabel()
                                           ? ToQColor(kSecurityCodeLabelColour)
                                           : this->palette().color(QPalette::Window));
    label->setPalette(palette);
    update();
}

// QDialog's accept and reject both end here, so the three passwords are cleared whichever way the
// dialog closes. The login name is left as it is.
void PasswordChangeFrm::done(int result) {
    for (int id = kCtlOldPassword; id <= kCtlConfirmPassword; ++id) login_kit::WipeEdit(*this, id);
    QDialog::done(result);
}

}  // namespace dorvane::vexa::frontend
