/*
 * Brings up the per-user state in two steps and writes it back: loadConfiguration runs before the
 * login, configure once the login id and the agent are known. configure fills settings_ and rules_
 * first, then builds agent_, context_ and windows_ in that order, since each is handed the one
 * before it. saveAll writes the same stores and leaves out the user's files while userFolder_ is
 * empty.
 */
#include "gui/shell/ShellController.h"

#include "gui/common/ApiViews.h"
#include "gui/common/Folders.h"
#include "gui/settings/ApiSettingsAgent.h"
#include "gui/settings/SettingsContext.h"
#include "gui/settings/SettingsStartup.h"
#include "gui/settings/SettingsWindows.h"

namespace dorvane::vexa::frontend {

ShellController::ShellController() = default;

ShellController::~ShellController() {
    // The windows use the context; the context uses the settings and the agent.
    windows_.reset();
    // agent_, settings_ and rules_ are members, so they still live here and go only after this
    // body.
    context_.reset();
}

void ShellController::loadConfiguration() {
    metrics_.DetectDisplayClass();
    config_.load(kConfigFileName);
}

void ShellController::configure(const std::wstring& loginId, qmx::ZqSharedPtrT<api::IAgent> agent,
                                bool forceLegacy, EventBridge& bridge) {
    AccountProfileLimits limits;
    std::optional<int> maxQuantity;
    if (agent) {
        qmx::ZqSharedPtrT<api::IAccountProfile> profile;
        // Without an agent, or when the profile cannot be had, limits keeps its defaults and
        // maxQuantity stays empty.
        if (agent->getAccountProfile(std::addressof(profile)) == 0 && profile) {
            const ProfileRights rights = ReadProfileRights(*profile);
            limits.maxOrderQuantity = rights.maxOrderQuantity;
            limits.localTradingRight = rights.localTrading;
            maxQuantity = rights.maxOrderQuantity;
        }
    }
    const SettingsFolders folders = SettingsFoldersFor(loginId);
    userFolder_ = folders.user;
    loginId_ = loginId;
    if (!folders.user.empty())
        ConfigureUserSettings(folders, forceLegacy, settings_, rules_, maxQuantity);
    agent_ = std::make_unique<ApiSettingsAgent>(agent);
    context_ = std::make_unique<SettingsContext>(settings_, rules_, folders.user, limits,
                                                 agent_.get(), nullptr, nullptr);
    windows_ = std::make_unique<SettingsWindows>(*context_, bridge, metrics_);
}

bool ShellController::saveAll() {
    bool saved = config_.save(kConfigFileName);
    if (!userFolder_.empty()) {
        GetUserDataSubFolder(loginId_, true);
        // The save stands left of && so that it runs even when an earlier file failed; the result
        // is still false then.
        saved = settings_.save(userFolder_) && saved;
        saved = rules_.save(userFolder_) && saved;
    }
    return saved;
}

void ShellController::refreshUserActiveTime() {
    lastInput_ = ::vexa::platform::CurrentClock().SteadyMilliseconds();
}

}  // namespace dorvane::vexa::frontend
