/*
 * Finds a dialog's controls by their numeric id and reads, writes and wipes their text, so that
 * rules knowing nothing of Qt can drive a window through ids. Control does the lookup for the
 * other text helpers, which then pick the widget's kind with casts. The rest picks the dialog
 * fonts and opens the second-factor window beside its owner.
 */
#include "gui/shell/login/LoginDialogBase.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "gui/controls/QtDrawing.h"
#include "gui/controls/UIMetrics.h"

namespace dorvane::vexa::frontend::login_kit {

QWidget* Control(const QWidget& root, int controlId) {
    return root.findChild<QWidget*>(QString::number(controlId));
}

int ControlId(const QWidget* widget) {
    if (widget == nullptr) return 0;
    bool ok = false;
    const int id = widget->objectName().toInt(&ok);
    return ok ? id : 0;
}

void SetControlText(QWidget& root, int controlId, const std::wstring& text) {
    QWidget* widget = Control(root, controlId);
    const QString value = QString::fromStdWString(text);
    // An id with no control, or one of a kind not listed here such as a combo box, is passed over
    // without notice.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // An empty text goes through WipeEdit, so clearing the password field and wiping it take
        // one path.
        if (value.isEmpty()) {
            WipeEdit(root, controlId);
        } else {
            edit->setText(value);
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setPlainText(value);
    }
}

std::wstring ControlText(const QWidget& root, int controlId) {
    QWidget* widget = Control(root, controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdWString();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdWString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdWString();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText().toStdWString();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->toPlainText().toStdWString();
    return {};
}

QFont DialogFont(const UIMetrics& metrics) {
    std::wstring face;
    metrics.GetFontFace(face);
    return ToQFont(face, metrics.GetDialogFontHeight(), 0);
}

QFont DialogFaceFont() {
    return ToQFont(L"MS Shell Dlg", -11, 0);
}

void WipeEdit(QWidget& root, int controlId) {
    auto* edit = qobject_cast<QLineEdit*>(Control(root, controlId));
    if (edit == nullptr) return;
    // The edit keeps its own copy; overwrite it with as many characters before emptying it.
    const qsizetype length = edit->text().size();
    if (length > 0) edit->setText(QString(length, QChar(u' ')));
    edit->clear();
}

void ShowSecondFactorWindow(QWidget& owner, std::unique_ptr<QRCodeFrm>& window,
                            const qmx::ZqSharedPtrT<api::IAgent>& agent, WebPageOpener& opener,
                            const std::wstring& codeText, const std::wstring& pictureAddress) {
    // A window made earlier is neither filled again nor raised.
    if (window) return;
    window = std::make_unique<QRCodeFrm>(agent, opener, &owner);
    window->Create(codeText, pictureAddress);
    // QRect's right edge is left plus width minus one: a frame at x 100 that is 380 wide puts the
    // new window at x 479.
    window->move(owner.frameGeometry().topRight());
    window->show();
}

}  // namespace dorvane::vexa::frontend::login_kit
