#include "gui/settings/SettingsStartup.h"

#include "gui/common/Folders.h"
#include "gui/common/UserMessages.h"
#include "gui/settings/OrderRuleStore.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

SettingsSource ChooseSettingsSource(bool userFolderExists, bool forceLegacy,
                                    bool legacyFolderExists) {
    if (userFolderExists && (!forceLegacy || !legacyFolderExists)) return SettingsSource::Load;
    if (legacyFolderExists) return SettingsSource::ConvertLegacy;
    return SettingsSource::FirstRun;
}

SettingsFolders SettingsFoldersFor(const std::wstring& loginId) {
    if (!IsSafeFolderName(loginId)) return {};
    return {GetUserDataSubFolder(loginId, false), JoinPath(GetProgramFolder(), loginId)};
}

SettingsSource ConfigureUserSettings(const SettingsFolders& folders, bool forceLegacy,
                                     UserSettings& settings, OrderRuleStore& rules,
                                     std::optional<int> maxOrderQuantity) {
    const SettingsSource source =
        ChooseSettingsSource(!folders.user.empty() && DirectoryExists(folders.user), forceLegacy,
                             !folders.legacy.empty() && DirectoryExists(folders.legacy));
    switch (source) {
        case SettingsSource::Load:
            settings.load(folders.user, maxOrderQuantity);
            rules.load(folders.user);
            break;
        case SettingsSource::ConvertLegacy: {
            const int leftOut =
                settings.importLegacyFiles(folders.legacy) + rules.importLegacyFile(folders.legacy);
            // Nothing else writes the rules until one changes: write them now so they survive.
            // Writing them creates the per-user folder, which the next start loads instead of
            // converting again, so the converted settings are written with them.
            if (!folders.user.empty()) {
                rules.save(folders.user);
                settings.save(folders.user);
            }
            if (leftOut > 0) ShowInfoDialog(LegacyEntriesLeftOutText(leftOut));
            break;
        }
        case SettingsSource::FirstRun:
            settings.applyFirstRunDefaults();
            settings.seedApprovalReasons();
            break;
    }
    return source;
}

}  // namespace dorvane::vexa::frontend
