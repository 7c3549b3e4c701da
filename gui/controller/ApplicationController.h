#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/include/IAccount.h"
#include "api/include/IAppLogger.h"
#include "api/include/IOrderDetail.h"
#include "gui/common/ApiViews.h"
#include "gui/controller/PopupWindowManager.h"
#include "gui/controls/ListCallbackHandler.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/dialogs/IdleSupervisor.h"
#include "gui/services/dialogs/IdleWindows.h"
#include "gui/services/dialogs/LoginPassword.h"
#include "gui/services/dialogs/OutputWizardFrm.h"
#include "gui/services/orders/OCORuleExecutor.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/settings/AppConfig.h"
#include "gui/settings/OrderRuleStore.h"
#include "gui/settings/UserSettings.h"

class QWidget;

// The application's state for the whole run: display metrics, Config.ini, the logged-in user's
// settings, order rules, profile and per-user folder, the contract of the main order panel, the
// logger, and every popup window (popups()). Built with the application object, before
// anything is read; every window reads settings through it. GUI thread only.
namespace dorvane::vexa::frontend {

class EventBridge;
class LocalOCOSettingFrm;
class SettingsAgent;
class SearchDialogs;
class SettingsContext;
class SettingsWindows;

// The sources of the API library's log lines.
inline constexpr wchar_t kLogSourceMain[] = L"MAIN";

class ApplicationController final : private IdleHost, public OrderServiceHost {
public:
    ApplicationController();
    ~ApplicationController() override;
    ApplicationController(const ApplicationController&) = delete;
    ApplicationController& operator=(const ApplicationController&) = delete;

    // ---- start and exit
    // Config.ini, then the display class.
    void loadConfiguration();
    void setLogger(api::IAppLogger* logger) { logger_ = logger; }
    void clearLogger() { logger_ = nullptr; }
    // After the login: keeps the profile and the id, and fills the user's settings and order
    // rules from the per-user folder, the older folder or first-run values. An id that cannot
    // name a folder keeps the defaults and no per-user file is ever written for it.
    void configure(const std::wstring& loginId, qmx::ZqSharedPtrT<api::IAccountProfile> profile,
                   bool forceLegacy);
    // The pickers the settings pages and the main view's "S" buttons open (not owned; set
    // before createSettingsWindows; null: none).
    void setSearchDialogs(SearchDialogs* dialogs) { searchDialogs_ = dialogs; }
    SearchDialogs* getSearchDialogs() const { return searchDialogs_; }
    // The function-key page's one-click orders (not owned; set before createSettingsWindows;
    // null: F1 and F5 send nothing).
    void setQuickOrderPlacer(QuickOrderPlacer* placer) { quickOrders_ = placer; }
    // How the order service's confirmation is shown (the order windows install the progress
    // window's confirmation role); without one nothing that needs a confirmation is sent.
    using OrderConfirmation = std::function<bool(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                                                 const std::function<bool()>& duplicate)>;
    void setOrderConfirmation(OrderConfirmation confirm) { confirmOrder_ = std::move(confirm); }
    // After configure: the context and windows of the settings pages ("Settings" and "F.Keys"
    // tabs) over `agent` (not owned; may be null).
    void createSettingsWindows(EventBridge& bridge, SettingsAgent* agent);
    // The main view once it initialised (null when it goes); `handle` is its window handle.
    void setMainView(MainViewAnchor* view, WindowHandle handle = kNoWindow);
    // Config.ini; then, for a logged-in user, every popup's record into the window layout
    // (the popups are shut down and destroyed) and the user's settings. False when a file
    // could not be written.
    bool saveAll();

    // ---- getters
    UIMetrics& getUIMetrics() { return metrics_; }
    AppConfig& getAppConfig() { return config_; }
    UserSettings& getUserSettings() override { return settings_; }
    ContractListSet& getContractListSet(bool local);
    AccountQuickSearchTable& getAccountQuickSearchTable() {
        return settings_.getAccountQuickSearchTable();
    }
    const qmx::ZqSharedPtrT<api::IAccountProfile>& getAccountProfile() const { return profile_; }
    // OrderServiceHost.
    qmx::ZqSharedPtrT<api::IAccountProfile> getAccountProfile() override { return profile_; }
    bool confirmOrder(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                      const std::function<bool()>& duplicate) override {
        return confirmOrder_ ? confirmOrder_(order, duplicate) : false;
    }
    // The rights read from the profile at configure (none before).
    const ProfileRights& getProfileRights() const { return rights_; }
    api::IAppLogger* getLogger() const { return logger_; }
    const std::wstring& getCurrentContract() const { return currentContract_; }
    void setCurrentContract(const std::wstring& code) { currentContract_ = code; }
    WindowLayout& getWindowLayout() { return settings_.getWindowLayout(); }
    UserSettings::OCOSettingEntries& getOCOSettingEntries() {
        return settings_.getOCOSettingEntries();
    }
    std::vector<std::wstring>& getApprovalReasons() { return settings_.getApprovalReasons(); }
    UserSettings::PriceAlerts& getPriceAlerts() { return settings_.getPriceAlerts(); }
    UserSettings::StoredOrders& getStoredOrders() { return settings_.getStoredOrders(); }
    // The buy-side rule for side 1, the sell-side rule for any other side.
    HotKeyRule& getHotKeyRule(int side) { return rules_.getHotKeyRule(side); }
    const std::wstring& getLoginId() const { return loginId_; }
    // The per-user folder (may not exist yet); empty before configure.
    const std::wstring& getUserFolder() const { return userFolder_; }
    // Null before createSettingsWindows.
    SettingsContext* getSettingsContext() const { return settingsContext_.get(); }
    SettingsWindows* getSettingsWindows() const { return settingsWindows_.get(); }
    // The main frame closes without the exit question (the idle lock sets it).
    bool isExitWithoutPrompt() const { return exitWithoutPrompt_; }
    void setExitWithoutPrompt(bool value = true) { exitWithoutPrompt_ = value; }
    // Closes the main frame as every exit does, without the question: the lock's exit, a session
    // the server ended, the desktop's session ending.
    void closeMainFrame() override;

    // ---- login password and idle supervision
    // Keeps a salted hash of the login password (the clear text is not kept).
    void setLoginPassword(std::wstring_view password) { password_.set(password); }
    bool verifyLoginPassword(std::wstring_view typed) override { return password_.matches(typed); }
    // Supervision starts with the prompt and lock that `windows` makes (not owned; tests give
    // their own); until then input and the idle check do nothing.
    void startIdleSupervision(IdleWindowFactory& windows);
    void stopIdleSupervision();
    // Input seen now (the input filter; the main view once at start).
    void refreshUserActiveTime();
    // The main view's one-second check.
    void validateUserActiveTime();
    // The main view's handlers of WM_VEXA_USER_ACTIVE_PROMPT and WM_VEXA_USER_BLOCK: true when
    // `message` was one of them.
    bool handleIdleMessage(unsigned message, WParam wParam, LParam lParam);
    IdleSupervisor* idleSupervisor() const { return idle_.get(); }

    // ---- the list exports' save dialog ("Printf and Save")
    CsvSaveDialog& getCsvSaveDialog() { return csvSaveDialog_; }

    // ---- fonts: "Tahoma" at the dialog height, or at `height`
    FontSpec createDialogFont() const;
    FontSpec createFont(int height) const;

    // ---- settings and order rules
    void setOCOSettingEntries(const UserSettings::OCOSettingEntries& entries);
    // Appends the first entry of exactly that contract; false (out unchanged) when none.
    bool findOCOSettingEntry(const std::wstring& contract, UserSettings::OCOSettingEntries& out);
    bool saveOrderRules();
    // Each add and each remove that removed something writes "OrderRule.ini"; 0.
    int addOCOContractEntry(std::shared_ptr<OCOContractEntry> entry);
    int removeOCOContractEntry(int id);
    int addOCOAutoContractEntry(std::shared_ptr<OCOAutoContractEntry> entry);
    int removeOCOAutoContractEntry(int id);
    // New vectors sharing the stored entries; 0.
    int getOCOContractEntries(OrderRuleStore::OCOContractEntries& out) const;
    int getOCOAutoContractEntries(OrderRuleStore::OCOAutoContractEntries& out) const;
    // The OCO entry waiting on the order (its reference number, account and contract all the
    // reply's) takes its fill ("DN": status
    // filled, the executed price and the order's cumulative filled quantity) or its end
    // ("WD", "RJ": cancelled); the rules are written. True when an entry matched.
    bool updateOCOEntriesFromOrder(const api::IOrderDetail& order);
    // True when an OCO entry waits on, or follows, the order; nothing changes.
    bool isOCORuleOrder(const api::IOrderDetail& order) const;
    // What makes the OCO rules act: it places and withdraws their legs from the order replies,
    // the answers to sent orders and the prices the main view hands it.
    OCORuleExecutor& ocoRules() { return ocoRules_; }
    // Kind 0 the price alerts, 1 the stored orders, into the per-user folder.
    void saveAlertFile(int kind);

    // ---- popups
    PopupWindowManager& popups() { return popups_; }
    void setContractOnTickets(const std::wstring& code) { popups_.setContractOnTickets(code); }
    void setPriceOnTickets(std::optional<double> price) { popups_.setPriceOnTickets(price); }
    // The settings windows kept for the run (made on first use).
    void showLocalMonthCodeFrm();
    // The caller shows the OCO setting window.
    std::shared_ptr<LocalOCOSettingFrm> showLocalOCOSettingFrm();

private:
    void log(const wchar_t* action, const std::wstring& text) const;
    // The supervision's done-notice show command reaches the popups.
    void followPopupShowCommand();

    // IdleHost.
    void logLine(const std::wstring& category, const std::wstring& function,
                 const std::wstring& text) override;
    int activeTimeoutSeconds() override { return settings_.getActiveTimeoutSeconds(); }
    void showProgramWindows(bool show) override;
    WindowHandle mainFrameHandle() override { return mainViewHandle_; }
    Rect mainFrameRect() override;

    UIMetrics metrics_;
    AppConfig config_;
    UserSettings settings_;
    OrderRuleStore rules_;
    OCORuleExecutor ocoRules_{rules_, [this] { return saveOrderRules(); }};
    qmx::ZqSharedPtrT<api::IAccountProfile> profile_;
    ProfileRights rights_;
    MainViewAnchor* mainView_ = nullptr;
    WindowHandle mainViewHandle_ = kNoWindow;
    SearchDialogs* searchDialogs_ = nullptr;
    QuickOrderPlacer* quickOrders_ = nullptr;
    OrderConfirmation confirmOrder_;
    LoginPasswordKeeper password_;
    ProgramWindowHider hider_;
    OutputWizardSaveDialog csvSaveDialog_;
    std::wstring currentContract_;
    std::wstring userFolder_;
    api::IAppLogger* logger_ = nullptr;
    bool exitWithoutPrompt_ = false;
    std::wstring loginId_;
    std::unique_ptr<SettingsContext> settingsContext_;
    std::unique_ptr<SettingsWindows> settingsWindows_;
    PopupWindowManager popups_;
    // Last: its destructor releases the prompt and the lock through this controller.
    std::unique_ptr<IdleSupervisor> idle_;
};

}  // namespace dorvane::vexa::frontend
