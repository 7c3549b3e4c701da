#pragma once
#include <string>

// What the main frame and the main view need of the application's per-user state.
namespace dorvane::vexa::frontend {

class AppConfig;
class SettingsContext;
class SettingsWindows;
class UIMetrics;
class UserSettings;
class WindowLayout;

class ShellHost {
public:
    virtual ~ShellHost() = default;
    virtual const UIMetrics& getUIMetrics() const = 0;
    virtual AppConfig& getAppConfig() = 0;
    virtual UserSettings& getUserSettings() = 0;
    virtual WindowLayout& getWindowLayout() = 0;
    // The settings pages' context and windows; null before the per-user configuration.
    virtual SettingsContext* getSettingsContext() = 0;
    virtual SettingsWindows* getSettingsWindows() = 0;
    // Configuration, user settings, order rules and window layout; false when a file failed.
    virtual bool saveAll() = 0;
    // Set by the idle lock before it closes the frame: no exit question.
    virtual bool isExitWithoutPrompt() const = 0;
    virtual void setExitWithoutPrompt() = 0;
    // Idle supervision: input seen now; the one-second check.
    virtual void refreshUserActiveTime() = 0;
    virtual void validateUserActiveTime() = 0;
    // The contract the order entry shows ("" none).
    virtual void setCurrentContract(const std::wstring& code) = 0;
};

}  // namespace dorvane::vexa::frontend
