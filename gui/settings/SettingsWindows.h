#pragma once
#include <memory>

class QWidget;

// The settings windows the application keeps one of for the whole run: the OCO setting
// window and the month-code window, made on first use.
namespace dorvane::vexa::frontend {

class EventBridge;
class LocalMonthCodeFrm;
class LocalOCOSettingFrm;
class SettingsContext;
class UIMetrics;

class SettingsWindows {
public:
    // Not owned; all must outlive the windows.
    SettingsWindows(SettingsContext& context, EventBridge& bridge, const UIMetrics& metrics);
    ~SettingsWindows();
    SettingsWindows(const SettingsWindows&) = delete;
    SettingsWindows& operator=(const SettingsWindows&) = delete;

    // Makes and creates the window on the first call; does not show it.
    std::shared_ptr<LocalOCOSettingFrm> showLocalOCOSettingFrm();
    // Makes and creates the window on the first call (with `mainView` as parent); shows it.
    void showLocalMonthCodeFrm(QWidget* mainView);
    std::shared_ptr<LocalMonthCodeFrm> monthCodeFrm() const { return monthCode_; }

private:
    SettingsContext& context_;
    EventBridge& bridge_;
    const UIMetrics& metrics_;
    std::shared_ptr<LocalOCOSettingFrm> ocoSetting_;
    std::shared_ptr<LocalMonthCodeFrm> monthCode_;
};

}  // namespace dorvane::vexa::frontend
