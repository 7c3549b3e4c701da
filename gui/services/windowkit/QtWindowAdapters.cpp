#include "gui/services/windowkit/QtWindowAdapters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <memory>

#include "gui/common/WindowKit.h"
#include "gui/services/windowkit/PopupWindows.h"

namespace dorvane::vexa::frontend {

using window_kit::Q;

QtLineEditControl::QtLineEditControl(QLineEdit& edit) : QtWidgetControl(edit), edit_(edit) {}
std::wstring QtLineEditControl::GetWindowText() const {
    return edit_.text().toStdWString();
}
void QtLineEditControl::SetWindowText(const std::wstring& text) {
    window_kit::SetEditText(edit_, text);
}

QtLabelControl::QtLabelControl(QLabel& label) : QtWidgetControl(label), label_(label) {}
std::wstring QtLabelControl::GetWindowText() const {
    return label_.text().toStdWString();
}
void QtLabelControl::SetWindowText(const std::wstring& text) {
    label_.setText(Q(text));
}

QtCheckBoxControl::QtCheckBoxControl(QCheckBox& box) : QtWidgetControl(box), box_(box) {}
bool QtCheckBoxControl::GetCheck() const {
    return box_.isChecked();
}
void QtCheckBoxControl::SetCheck(bool checked) {
    box_.setChecked(checked);
}

namespace {
constexpr char kSortedComboProperty[] = "vexaSortedCombo";
}  // namespace

void MakeTypedAccountCombo(QComboBox& combo) {
    combo.setEditable(true);
    combo.setInsertPolicy(QComboBox::NoInsert);
    combo.setCompleter(nullptr);
    QObject::disconnect(combo.lineEdit(), &QLineEdit::editingFinished, &combo, nullptr);
}

void MakeSortedCombo(QComboBox& combo) {
    combo.setProperty(kSortedComboProperty, true);
}

QtComboBoxControl::QtComboBoxControl(QComboBox& combo) : QtWidgetControl(combo), combo_(combo) {}
std::wstring QtComboBoxControl::GetWindowText() const {
    return combo_.currentText().toStdWString();
}
void QtComboBoxControl::SetWindowText(const std::wstring& text) {
    if (combo_.isEditable()) combo_.setEditText(Q(text));
}
void QtComboBoxControl::ResetContent() {
    const QSignalBlocker quiet(combo_);
    combo_.clear();
}
void QtComboBoxControl::AddString(const std::wstring& text) {
    const QString entry = Q(text);
    int index = combo_.count();
    if (combo_.property(kSortedComboProperty).toBool()) {
        index = 0;
        while (index < combo_.count() &&
               QString::compare(combo_.itemText(index), entry, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    InsertString(index, text);
}
void QtComboBoxControl::InsertString(int index, const std::wstring& text) {
    // Qt selects the first entry put into an empty box and shows it in the edit; an entry
    // added to the list must not become the account or order type the user sees.
    const bool wasEmpty = combo_.count() == 0;
    const QString shown = combo_.currentText();
    const QSignalBlocker quiet(combo_);
    combo_.insertItem(index, Q(text));
    if (!wasEmpty) return;
    combo_.setCurrentIndex(-1);
    if (combo_.isEditable()) combo_.setEditText(shown);
}
int QtComboBoxControl::GetCount() const {
    return combo_.count();
}
int QtComboBoxControl::GetCurSel() const {
    const int index = combo_.currentIndex();
    if (index >= 0 && combo_.isEditable() && combo_.currentText() != combo_.itemText(index))
        return -1;
    return index;
}
void QtComboBoxControl::SetCurSel(int index) {
    combo_.setCurrentIndex(index);
}
std::wstring QtComboBoxControl::GetLBText(int index) const {
    return combo_.itemText(index).toStdWString();
}

WindowRect PopupScreenRect(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    return WindowRect{frame.left(), frame.top(), frame.left() + frame.width(),
                      frame.top() + frame.height()};
}

void PopupMove(QWidget& window, int left, int top) {
    window.move(left, top);
}

void PopupShow(QWidget& window, int command) {
    switch (command) {
        case kSwHide:
            window.hide();
            break;
        case kSwShowNormal:
            window.showNormal();
            break;
        default:
            window.show();
            break;
    }
}

void PopupBringToTop(QWidget& window) {
    window.raise();
    window.activateWindow();
}

}  // namespace dorvane::vexa::frontend
