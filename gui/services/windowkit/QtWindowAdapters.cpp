/*
 * Carries the plain control interfaces over to Qt widgets and performs the show, move and raise
 * steps of popup windows. The controls hold a reference to their widget and no text or selection
 * of their own, so a read gives what the widget has at that moment.
 */
#include "gui/services/windowkit/QtWindowAdapters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <memory>

#include "gui/common/WindowKit.h"
#include "gui/services/windowkit/PopupWindows.h"
#include "gui/services/windowkit/WindowHelpers.h"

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

QtComboBoxControl::QtComboBoxControl(QComboBox& combo) : QtWidgetControl(combo), combo_(combo) {}
std::wstring QtComboBoxControl::GetWindowText() const {
    return combo_.currentText().toStdWString();
}
void QtComboBoxControl::SetWindowText(const std::wstring& text) {
    // Only an editable box has a text apart from its entries; for a fixed list the call does
    // nothing.
    if (combo_.isEditable()) combo_.setEditText(Q(text));
}
void QtComboBoxControl::ResetContent() {
    // Without the blocker, clear() would emit the index and text change signals, and handlers
    // would run on an emptied box.
    const QSignalBlocker quiet(combo_);
    combo_.clear();
}
void QtComboBoxControl::AddString(const std::wstring& text) {
    window_kit::AddComboString(combo_, Q(text));
}
void QtComboBoxControl::InsertString(int index, const std::wstring& text) {
    window_kit::InsertComboString(combo_, index, Q(text));
}
int QtComboBoxControl::GetCount() const {
    return combo_.count();
}
int QtComboBoxControl::GetCurSel() const {
    return window_kit::ComboCurSel(combo_);
}
void QtComboBoxControl::SetCurSel(int index) {
    // -1 leaves nothing selected. The call can emit currentIndexChanged but never activated, which
    // Qt keeps for the user's own choice.
    combo_.setCurrentIndex(index);
}
std::wstring QtComboBoxControl::GetLBText(int index) const {
    // Qt gives an empty text for an index outside the list.
    return combo_.itemText(index).toStdWString();
}

void FillAccountCombo(QComboBox& combo, const AccountQuickSearchTable& table) {
    QtComboBoxControl control(combo);
    FillAccountCombo(control, table);
}

WindowRect PopupScreenRect(const QWidget& window) {
    const QRect frame = window_kit::SavedFrameRect(window);
    // Right and bottom lie one past the last pixel: left 100 and width 300 give 400, where
    // QRect::right() would say 399.
    return WindowRect{frame.left(), frame.top(), frame.left() + frame.width(),
                      frame.top() + frame.height()};
}

void PopupMove(QWidget& window, int left, int top) {
    window.move(left, top);
}

void PopupShow(QWidget& window, int command) {
    // A window moved before its native window exists is framed at that place (the place is the
    // frame's) unless it is resized between then and its framing, which makes it the client's:
    // the frame would land higher and to the left. Its layout and size settle now, before the
    // first showing, rather than while it is being shown.
    if (command != kSwHide && window.windowHandle() == nullptr &&
        window.testAttribute(Qt::WA_Moved)) {
        // Polishing comes first because the style and font can change the size hints that the
        // layout then uses. A size set explicitly, such as a restored one, is kept; only a window
        // without one is fitted to its content.
        window.ensurePolished();
        if (QLayout* layout = window.layout()) layout->activate();
        if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
    }
    switch (command) {
        case kSwHide:
            window.hide();
            break;
        case kSwShowNormal:
            window.showNormal();
            break;
        // kSwShow and any other value: show() keeps a minimized or maximized state, which
        // showNormal() would clear.
        default:
            window.show();
            break;
    }
}

void PopupBringToTop(QWidget& window) {
    // Raising changes only the stacking order; activation asks for the keyboard focus, which the
    // platform may refuse.
    window.raise();
    window.activateWindow();
}

}  // namespace dorvane::vexa::frontend
