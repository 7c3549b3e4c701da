#pragma once
#include <string>

#include "gui/common/EventBridge.h"

// The controls of the order-entry panels and the tab pages as the shared window helpers see
// them. The windows hand in their Qt controls through QtEntryControls.h; tests hand in plain
// ones.
namespace dorvane::vexa::frontend {

class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void ShowWindow(bool show) = 0;
    virtual bool IsWindowVisible() const = 0;
    virtual void EnableWindow(bool enable) = 0;
    virtual bool IsWindowEnabled() const = 0;
};

// An edit field or a caption.
class TextWindowControl : public WindowControl {
public:
    virtual std::wstring GetWindowText() const = 0;
    // On an edit field the change notice follows, also for the same text.
    virtual void SetWindowText(const std::wstring& text) = 0;
};

class CheckBoxControl : public WindowControl {
public:
    virtual bool GetCheck() const = 0;
    virtual void SetCheck(bool checked) = 0;
};

// A combo box; its window text is the edit part's text (or the selected item's).
class ComboBoxControl : public TextWindowControl {
public:
    virtual void ResetContent() = 0;
    virtual void AddString(const std::wstring& text) = 0;
    virtual void InsertString(int index, const std::wstring& text) = 0;
    virtual int GetCount() const = 0;
    // -1 when nothing is selected.
    virtual int GetCurSel() const = 0;
    virtual void SetCurSel(int index) = 0;
    virtual std::wstring GetLBText(int index) const = 0;
};

// A tab page: shown or hidden, and told so through its window handle.
class PageWindow : public WindowControl {
public:
    virtual WindowHandle GetSafeHwnd() const = 0;
};

}  // namespace dorvane::vexa::frontend
