#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <utility>

#include "gui/settings/UserSettings.h"
#include "gui/shell/controller/EntryControls.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The Qt side of the shell's plain rules: the order-entry controls and tab pages over their
// widgets, and the window steps every Qt popup window shares.
namespace dorvane::vexa::frontend {

// Show and enable over any widget; the widget must outlive the adapter.
class QtWindowControl final : public WindowControl {
public:
    explicit QtWindowControl(QWidget& widget) : widget_(widget) {}
    void ShowWindow(bool show) override { widget_.setVisible(show); }
    bool IsWindowVisible() const override { return !widget_.isHidden(); }
    void EnableWindow(bool enable) override { widget_.setEnabled(enable); }
    bool IsWindowEnabled() const override { return widget_.isEnabled(); }

private:
    QWidget& widget_;
};

class QtLineEditControl final : public TextWindowControl {
public:
    explicit QtLineEditControl(QLineEdit& edit);
    void ShowWindow(bool show) override;
    bool IsWindowVisible() const override;
    void EnableWindow(bool enable) override;
    bool IsWindowEnabled() const override;
    std::wstring GetWindowText() const override;
    // The edit's change notice follows, also for the same text.
    void SetWindowText(const std::wstring& text) override;

private:
    QLineEdit& edit_;
};

class QtLabelControl final : public TextWindowControl {
public:
    explicit QtLabelControl(QLabel& label);
    void ShowWindow(bool show) override;
    bool IsWindowVisible() const override;
    void EnableWindow(bool enable) override;
    bool IsWindowEnabled() const override;
    std::wstring GetWindowText() const override;
    void SetWindowText(const std::wstring& text) override;

private:
    QLabel& label_;
};

class QtCheckBoxControl final : public CheckBoxControl {
public:
    explicit QtCheckBoxControl(QCheckBox& box);
    void ShowWindow(bool show) override;
    bool IsWindowVisible() const override;
    void EnableWindow(bool enable) override;
    bool IsWindowEnabled() const override;
    bool GetCheck() const override;
    void SetCheck(bool checked) override;

private:
    QCheckBox& box_;
};

// A program's selection never raises the user's selection notice.
class QtComboBoxControl final : public ComboBoxControl {
public:
    explicit QtComboBoxControl(QComboBox& combo);
    void ShowWindow(bool show) override;
    bool IsWindowVisible() const override;
    void EnableWindow(bool enable) override;
    bool IsWindowEnabled() const override;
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

class QtPageWindow final : public PageWindow {
public:
    QtPageWindow(QWidget& page, WindowHandle handle) : page_(page), handle_(handle) {}
    void ShowWindow(bool show) override { page_.setVisible(show); }
    bool IsWindowVisible() const override { return !page_.isHidden(); }
    void EnableWindow(bool enable) override { page_.setEnabled(enable); }
    bool IsWindowEnabled() const override { return page_.isEnabled(); }
    WindowHandle GetSafeHwnd() const override { return handle_; }

private:
    QWidget& page_;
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
