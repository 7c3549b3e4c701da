#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "api/include/IAgent.h"
#include "gui/controls/UIMetrics.h"
#include "gui/settings/AppConfig.h"
#include "gui/settings/OrderRuleStore.h"
#include "gui/settings/UserSettings.h"
#include "gui/shell/ShellHost.h"
#include "gui/shell/login/LoginPassword.h"
#include "platform/Clock.h"

// The application's per-user state for the shell: Config.ini, the display metrics, the user's
// settings, order rules and window layout with their per-user folder, the settings pages'
// context, the login password kept for the idle lock, and the last-input time.
namespace dorvane::vexa::frontend {

class ApiSettingsAgent;
class SettingsContext;
class SettingsWindows;
class EventBridge;

class ShellController final : public ShellHost {
public:
    ShellController();
    ~ShellController() override;
    ShellController(const ShellController&) = delete;
    ShellController& operator=(const ShellController&) = delete;

    // Before the login: the display class and Config.ini.
    void loadConfiguration();
    // After the login: the per-user folder of `loginId`, the user's settings and order rules
    // (loaded, converted from the older folder, or first-run values) and the settings pages'
    // context over `agent`. An id that cannot name a folder keeps defaults and saves nothing.
    void configure(const std::wstring& loginId, qmx::ZqSharedPtrT<api::IAgent> agent,
                   bool forceLegacy, EventBridge& bridge);

    void setLoginPassword(std::wstring_view password) { password_.set(password); }
    const LoginPasswordKeeper& loginPassword() const { return password_; }
    const std::wstring& userFolder() const { return userFolder_; }
    // Steady milliseconds of the last input (platform/Clock.h).
    std::uint64_t lastInput() const { return lastInput_; }

    // ShellHost.
    const UIMetrics& getUIMetrics() const override { return metrics_; }
    UIMetrics& metrics() { return metrics_; }
    AppConfig& getAppConfig() override { return config_; }
    UserSettings& getUserSettings() override { return settings_; }
    WindowLayout& getWindowLayout() override { return settings_.getWindowLayout(); }
    SettingsContext* getSettingsContext() override { return context_.get(); }
    SettingsWindows* getSettingsWindows() override { return windows_.get(); }
    bool saveAll() override;
    bool isExitWithoutPrompt() const override { return exitWithoutPrompt_; }
    void setExitWithoutPrompt() override { exitWithoutPrompt_ = true; }
    void refreshUserActiveTime() override;
    void validateUserActiveTime() override {}
    void setCurrentContract(const std::wstring& code) override { currentContract_ = code; }
    const std::wstring& currentContract() const { return currentContract_; }

private:
    UIMetrics metrics_;
    AppConfig config_;
    UserSettings settings_;
    OrderRuleStore rules_;
    std::unique_ptr<ApiSettingsAgent> agent_;
    std::unique_ptr<SettingsContext> context_;
    std::unique_ptr<SettingsWindows> windows_;
    LoginPasswordKeeper password_;
    std::wstring userFolder_;
    std::wstring loginId_;
    std::wstring currentContract_;
    std::uint64_t lastInput_ = 0;
    bool exitWithoutPrompt_ = false;
};

}  // namespace dorvane::vexa::frontend
