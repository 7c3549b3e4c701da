/*
 * Works out where a user's settings come from after login and fills the settings and order rules
 * from there. SettingsFoldersFor turns the login id into two candidate folders;
 * ConfigureUserSettings tests which of them exist, lets ChooseSettingsSource decide, then loads,
 * converts or applies first-run values and returns the choice. Apart from that path, the files
 * that were refused are gathered into one message.
 */
#include "gui/settings/SettingsStartup.h"

#include <string>
#include <vector>

#include "gui/common/Folders.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/settings/OrderRuleStore.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/UserSettings.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

SettingsSource ChooseSettingsSource(bool userFolderExists, bool forceLegacy,
                                    bool legacyFolderExists) {
    // With all three arguments true this test fails and the older folder is converted again; with
    // legacyFolderExists false the force has no effect and the user folder is loaded.
    if (userFolderExists && (!forceLegacy || !legacyFolderExists)) return SettingsSource::Load;
    if (legacyFolderExists) return SettingsSource::ConvertLegacy;
    return SettingsSource::FirstRun;
}

SettingsFolders SettingsFoldersFor(const std::wstring& loginId) {
    // Two empty paths count as missing folders in ConfigureUserSettings, so such a login ends in
    // first-run values.
    if (!IsSafeFolderName(loginId)) return {};
    return {GetUserDataSubFolder(loginId, false), JoinPath(GetProgramFolder(), loginId)};
}

void TellRefusedSettingsFiles() {
    TellSettingsFilesNotRead(::vexa::platform::TakeRefusedSettingsFiles());
}

void TellSettingsFilesNotRead(const std::vector<std::string>& refused) {
    if (refused.empty()) return;
    std::wstring files;
    for (const std::string& path : refused) files += L"\n" + ::vexa::platform::Utf8ToWide(path);
    std::wstring text = LoadLocalizedString(kTextSettingsFilesNotRead);
    // Each path brings its own leading line break. A localized text without "%1" is shown as it
    // stands, without the paths.
    const std::size_t at = text.find(L"%1");
    if (at != std::wstring::npos) text.replace(at, 2, files);
    ShowMessage(text);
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
            // C++ does not fix which operand of + runs first, so neither import may depend on the
            // other.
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
