#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <utility>

#include "gui/services/windowkit/EntryControls.h"
#include "gui/settings/UserSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The Qt side of the shell's plain rules: the order-entry controls and tab pages over their
// widgets, and the window steps every Qt popup window shares.
namespace dorvane::vexa::frontend {

// Show and enable over any widget, for each kind of control; the widget must outlive the
// adapter.
template <typename Control>
class QtWidgetControl : public Control {
public:
    void ShowWindow(bool show) override { widget_.setVisible(show); }
    bool IsWindowVisible() const override { return !widget_.isHidden(); }
    void EnableWindow(bool enable) override { widget_.setEnabled(enable); }
    bool IsWindowEnabled() const override { return widget_.isEnabled(); }

protected:
    explicit QtWidgetControl(QWidget& widget) : widget_(widget) {}

private:
    QWidget& widget_;
};

class QtWindowControl final : public QtWidgetControl<WindowControl> {
public:
    explicit QtWindowControl(QWidget& widget) : QtWidgetControl(widget) {}
};

class QtLineEditControl final : public QtWidgetControl<TextWindowControl> {
public:
    explicit QtLineEditControl(QLineEdit& edit);
    std::wstring GetWindowText() const override;
    // The edit's change notice follows, also for the same text.
    void SetWindowText(const std::wstring& text) override;

private:
    QLineEdit& edit_;
};

class QtLabelControl final : public QtWidgetControl<TextWindowControl> {
public:
    explicit QtLabelControl(QLabel& label);
    std::wstring GetWindowText() const override;
    void SetWindowText(const std::wstring& text) override;

private:
    QLabel& label_;
};

class QtCheckBoxControl final : public QtWidgetControl<CheckBoxControl> {
public:
    explicit QtCheckBoxControl(QCheckBox& box);
    bool GetCheck() const override;
    void SetCheck(bool checked) override;

private:
    QCheckBox& box_;
};

// A combo box with the window kit's rules (window_kit::AddComboString and the others): a
// program's selection never raises the user's selection notice, adding an entry selects nothing
// and leaves the edit's text alone, an entry added to a sorted box takes its place, and GetCurSel
// reports -1 once the edit no longer shows the selected entry.
class QtComboBoxControl final : public QtWidgetControl<ComboBoxControl> {
public:
    explicit QtComboBoxControl(QComboBox& combo);
    std::wstring GetWindowText() const override;
    void SetWindowText(const std::wstring& text) override;
    void ResetContent() override;
    void AddString(const std::wstring& text) override;
    void InsertString(int index, const std::wstring& text) override;
    int GetCount() const override;
    int GetCurSel() const override;
    void SetCurSel(int index) override;
    std::wstring GetLBText(int index) const override;

private:
    QComboBox& combo_;
};

// FillAccountCombo over a Qt box: the quick-search accounts listed by the box's own rules
// (sorted, upper case), the text it shows kept.
void FillAccountCombo(QComboBox& combo, const AccountQuickSearchTable& table);

class QtPageWindow final : public QtWidgetControl<PageWindow> {
public:
    QtPageWindow(QWidget& page, WindowHandle handle) : QtWidgetControl(page), handle_(handle) {}
    WindowHandle GetSafeHwnd() const override { return handle_; }

private:
    WindowHandle handle_;
};

// Popup windows are held by shared pointers but may be dropped from inside one of their own
// handlers (a closed notice): the last owner then only schedules the deletion.
template <typename W, typename... Args>
std::shared_ptr<W> MakePopupWindow(Args&&... args) {
    return std::shared_ptr<W>(new W(std::forward<Args>(args)...),
                              [](W* window) { window->deleteLater(); });
}

// The window steps of PopupWindow over a top-level widget.
WindowRect PopupScreenRect(const QWidget& window);
void PopupMove(QWidget& window, int left, int top);
// kSwHide, kSwShowNormal or kSwShow.
void PopupShow(QWidget& window, int command);
void PopupBringToTop(QWidget& window);

}  // namespace dorvane::vexa::frontend
