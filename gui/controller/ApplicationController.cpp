/*
 * Ties together the state of one login: its rights, settings, order rules, popups, settings
 * windows and idle supervision. Configuring a login fills the rights, the user folder, the
 * settings and the rules; the settings windows are built from these, so they come after it.
 * Changes to the rules are written to the user folder as they happen, while settings and the
 * window layout go out in the full save. The idle supervisor calls back into this object as its
 * host to hide windows, log or close the main frame, and its show command is passed on to the
 * popups.
 */
#include "gui/controller/ApplicationController.h"

#include <QWidget>

#include "gui/common/Folders.h"
#include "gui/common/WindowKit.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "gui/services/orders/RequestLedger.h"
#include "gui/settings/SettingsContext.h"
#include "gui/settings/SettingsStartup.h"
#include "gui/settings/SettingsWindows.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {

// The web site in front of the contract-information pages ([Pages] ContractInfoHost).
std::wstring ContractInfoSiteSetting() {
    return ContractInfoHostSetting();
}

}  // namespace

ApplicationController::ApplicationController() : popups_(settings_) {}

// The supervisor was built with this object as its host, so it goes first, while the members its
// callbacks use still exist.
ApplicationController::~ApplicationController() {
    stopIdleSupervision();
}

void ApplicationController::loadConfiguration() {
    config_.load(kConfigFileName);
    metrics_.DetectDisplayClass();
    popups_.setContractInfoSite(ContractInfoSiteSetting());
}

// Without a profile the rights fall back to their defaults. The rights and the user folder set
// here are read by createSettingsWindows and saveOrderRules, so this has to run before either is
// of use.
void ApplicationController::configure(const std::wstring& loginId,
                                      qmx::ZqSharedPtrT<api::IAccountProfile> profile,
                                      bool forceLegacy) {
    profile_ = std::move(profile);
    loginId_ = loginId;
    rights_ = profile_ ? ReadProfileRights(*profile_) : ProfileRights{};
    popups_.setRights(rights_);

    const SettingsFolders folders = SettingsFoldersFor(loginId_);
    userFolder_ = folders.user;
    // Stays empty without a profile, so that "no limit known" is told apart from the default value
    // the rights then hold.
    std::optional<int> maxOrderQuantity;
    if (profile_) maxOrderQuantity = rights_.maxOrderQuantity;
    const SettingsSource source =
        ConfigureUserSettings(folders, forceLegacy, settings_, rules_, maxOrderQuantity);
    // Requests an earlier run never heard the answer of wait there for this login's books.
    Requests().KeepIn(userFolder_);
    log(L"configure", source == SettingsSource::Load            ? L"load"
                      : source == SettingsSource::ConvertLegacy ? L"legacy"
                                                                : L"first run");
}

void ApplicationController::createSettingsWindows(EventBridge& bridge, SettingsAgent* agent) {
    // The old windows hold a reference to the context replaced below, so they are destroyed before
    // it.
    settingsWindows_.reset();
    AccountProfileLimits limits;
    // The limits are copied from the rights as they are now; a later configure reaches the
    // settings windows only when they are created again.
    limits.maxOrderQuantity = rights_.maxOrderQuantity;
    limits.localTradingRight = rights_.localTrading;
    settingsContext_ = std::make_unique<SettingsContext>(settings_, rules_, userFolder_, limits,
                                                         agent, quickOrders_, searchDialogs_);
    settingsContext_->setAutoRulesChanged([this] { ocoRules_.followPrices(); });
    settingsContext_->setOCORuleRemoval(
        [this](const std::shared_ptr<OCOContractEntry>& rule, bool withdrawLegs) {
            ocoRules_.removeRule(rule, withdrawLegs);
        });
    settingsWindows_ = std::make_unique<SettingsWindows>(*settingsContext_, bridge, metrics_);
}

void ApplicationController::setMainView(MainViewAnchor* view, WindowHandle handle) {
    mainView_ = view;
    // The handle is dropped together with the view, so a null view never leaves the handle of an
    // earlier window behind.
    mainViewHandle_ = view ? handle : kNoWindow;
    popups_.setMainView(view);
}

bool ApplicationController::saveAll() {
    bool saved = config_.save(kConfigFileName);
    // Before a login there is no user folder to write to, and the result is that of the program's
    // configuration alone.
    if (loginId_.empty()) return saved;
    const std::wstring folder = GetUserDataSubFolder(loginId_, true);
    if (folder.empty() || !DirectoryExists(folder)) return false;
    // The popups write their layout into the settings object, so this must come before the
    // settings are saved or the file would keep the earlier layout.
    popups_.saveLayout(settings_.getWindowLayout());
    // The save stands left of the && so that it runs even when the configuration could not be
    // saved; the result is true only if both succeeded.
    saved = settings_.save(folder) && saved;
    return saved;
}

ContractListSet& ApplicationController::getContractListSet(bool local) {
    return local ? settings_.getLocalContractListSet() : settings_.getForeignContractListSet();
}

FontSpec ApplicationController::createDialogFont() const {
    return createFont(metrics_.GetDialogFontHeight());
}

FontSpec ApplicationController::createFont(int height) const {
    FontSpec font;
    metrics_.GetFontFace(font.face);
    font.height = height;
    return font;
}

// ---- settings and order rules

void ApplicationController::setOCOSettingEntries(const UserSettings::OCOSettingEntries& entries) {
    settings_.setOCOSettingEntries(entries);
}

// Appends the first entry for the contract to `out`, which is not cleared, and skips null entries.
// False leaves `out` as it was.
bool ApplicationController::findOCOSettingEntry(const std::wstring& contract,
                                                UserSettings::OCOSettingEntries& out) {
    for (const auto& entry : settings_.getOCOSettingEntries()) {
        if (entry && entry->contract == contract) {
            out.push_back(entry);
            return true;
        }
    }
    return false;
}

// False while no user folder is known, as before configure; the rules then change in memory only.
bool ApplicationController::saveOrderRules() {
    return !userFolder_.empty() && rules_.save(userFolder_);
}

int ApplicationController::addOCOContractEntry(std::shared_ptr<OCOContractEntry> entry) {
    if (rules_.addOCOContractEntry(std::move(entry))) saveOrderRules();
    return 0;
}

int ApplicationController::removeOCOContractEntry(int id) {
    if (rules_.removeOCOContractEntry(id)) saveOrderRules();
    return 0;
}

int ApplicationController::addOCOAutoContractEntry(std::shared_ptr<OCOAutoContractEntry> entry) {
    if (rules_.addOCOAutoContractEntry(std::move(entry))) {
        // Automatic rules depend on prices, so the set of followed prices is brought up to date as
        // soon as the rules change. The plain OCO entries above need no such step.
        ocoRules_.followPrices();
        saveOrderRules();
    }
    return 0;
}

int ApplicationController::removeOCOAutoContractEntry(int id) {
    if (rules_.removeOCOAutoContractEntry(id)) {
        ocoRules_.followPrices();
        saveOrderRules();
    }
    return 0;
}

// The list is copied but its entries are shared, so a change made through one of them reaches the
// stored rule.
int ApplicationController::getOCOContractEntries(OrderRuleStore::OCOContractEntries& out) const {
    out = rules_.ocoContractEntries();
    return 0;
}

int ApplicationController::getOCOAutoContractEntries(
    OrderRuleStore::OCOAutoContractEntries& out) const {
    out = rules_.ocoAutoContractEntries();
    return 0;
}

namespace {

// The OCO entry that waits on, or follows, the order; null when none does. An order without a
// reference number waits on no entry; another account's or contract's order with the same
// number is not the one the entry waits on.
OCOContractEntry* RuleEntryOf(const OrderRuleStore::OCOContractEntries& entries,
                              const api::IOrderDetail& order) {
    // A missing field is read as empty text, so the comparison below never meets a null string.
    const std::wstring refNo = TextOrEmpty(order.getReferenceNumber());
    const std::wstring account = TextOrEmpty(order.getText4());
    const std::wstring contract = TextOrEmpty(order.getContractCode());
    for (const auto& entry : entries)
        if (entry && IsRuleOrder(*entry, refNo, account, contract)) return entry.get();
    return nullptr;
}

}  // namespace

bool ApplicationController::isOCORuleOrder(const api::IOrderDetail& order) const {
    return RuleEntryOf(rules_.ocoContractEntries(), order) != nullptr;
}

// True means that the order belongs to a rule, not that the rule changed. The entry is changed in
// place through a borrowed pointer, and saveOrderRules then writes it.
bool ApplicationController::updateOCOEntriesFromOrder(const api::IOrderDetail& order) {
    OCOContractEntry* entry = RuleEntryOf(rules_.ocoContractEntries(), order);
    if (entry == nullptr) return false;
    // Once its pair went out the rule follows its legs: a replayed reply of its order
    // neither revives nor moves it.
    if (entry->LegState != kLegsNone) return true;
    const std::wstring status = TextOrEmpty(order.getStatus());
    // Price and fill are replaced only when the order carries them. Fills reported as 2 and then 5
    // leave FilledQuantity at 5, not 7. A status other than done, withdrawn or rejected leaves the
    // entry unchanged.
    if (status == kBooksDone) {
        entry->Status = kRuleWaiting;
        if (const auto price = ToOptional(order.getNumber2())) entry->Price = *price;
        // The order carries its cumulative fill: a repeated "DN" must not add it again.
        if (const auto filled = ToOptional(order.getInteger4())) entry->FilledQuantity = *filled;
    } else if (status == kBooksWithdrawn || status == kBooksRejected) {
        entry->Status = kRuleEnded;
    }
    saveOrderRules();
    return true;
}

// Kind 0 writes the price alerts and kind 1 the stored orders; any other kind writes neither.
void ApplicationController::saveAlertFile(int kind) {
    if (loginId_.empty()) return;
    const std::wstring folder = GetUserDataSubFolder(loginId_, true);
    if (folder.empty() || !DirectoryExists(folder)) return;
    if (kind == 0)
        settings_.savePriceAlerts(folder);
    else if (kind == 1)
        settings_.saveStoredOrders(folder);
}

// ---- settings windows

void ApplicationController::showLocalMonthCodeFrm() {
    if (settingsWindows_)
        settingsWindows_->showLocalMonthCodeFrm(mainView_ ? mainView_->widget() : nullptr);
}

// Null until createSettingsWindows has run, so the result needs a check.
std::shared_ptr<LocalOCOSettingFrm> ApplicationController::showLocalOCOSettingFrm() {
    return settingsWindows_ ? settingsWindows_->showLocalOCOSettingFrm() : nullptr;
}

// ---- idle supervision

void ApplicationController::startIdleSupervision(IdleWindowFactory& windows) {
    // Converted here, inside a member, because make_unique would convert outside the class, where
    // a base that is not public cannot be reached. When a supervisor already runs, the new one is
    // built before the old one is destroyed.
    IdleHost& host = *this;
    idle_ = std::make_unique<IdleSupervisor>(host, windows);
}

void ApplicationController::stopIdleSupervision() {
    idle_.reset();
}

void ApplicationController::refreshUserActiveTime() {
    if (idle_) idle_->refreshUserActiveTime();
}

void ApplicationController::validateUserActiveTime() {
    if (!idle_) return;
    idle_->validateUserActiveTime();
    // The check may change how popups are to be shown, so the supervisor's command is handed on
    // straight after it; handleIdleMessage does the same for a message it took.
    followPopupShowCommand();
}

// False when no supervisor runs or it did not take the message; the popups are then left alone.
bool ApplicationController::handleIdleMessage(unsigned message, WParam wParam, LParam lParam) {
    if (!idle_ || !idle_->HandleMainViewMessage(message, wParam, lParam)) return false;
    followPopupShowCommand();
    return true;
}

void ApplicationController::followPopupShowCommand() {
    if (idle_) popups_.setPopupShowCommand(idle_->popupShowCommand());
}

void ApplicationController::logLine(const std::wstring& category, const std::wstring& function,
                                    const std::wstring& text) {
    if (logger_) logger_->infoDesc(category.c_str(), function.c_str(), text.c_str());
}

void ApplicationController::showProgramWindows(bool show) {
    if (show)
        hider_.showHidden();
    else
        hider_.hideAll();
}

Rect ApplicationController::mainFrameRect() {
    QWidget* view = mainView_ ? mainView_->widget() : nullptr;
    if (view == nullptr) return {};
    const QRect r = window_kit::SavedFrameRect(*view->window());
    // QRect's right and bottom are the last pixels inside, while the edges returned here lie one
    // past them: a frame at left 100 and 800 wide has right() 899 and gives 900, so right minus
    // left is the width.
    return Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void ApplicationController::closeMainFrame() {
    // Set before the close, because QWidget::close delivers the close event before it returns and
    // a handler reading the flag must already find it true.
    exitWithoutPrompt_ = true;
    QWidget* view = mainView_ ? mainView_->widget() : nullptr;
    if (view != nullptr) view->window()->close();
}

void ApplicationController::log(const wchar_t* action, const std::wstring& text) const {
    if (logger_) logger_->infoDesc(kLogSourceMain, action, text.c_str());
}

}  // namespace dorvane::vexa::frontend
