#pragma once
#include <optional>
#include <string>
#include <vector>

// Filling the per-user settings and order rules after login: load the per-user folder, convert
// the older folder, or start from first-run values.
namespace dorvane::vexa::frontend {

class UserSettings;
class OrderRuleStore;

enum class SettingsSource { Load, ConvertLegacy, FirstRun };

// Load when the per-user folder exists (unless the conversion is forced and an older folder
// exists); convert when an older folder exists; otherwise first-run values. A forced
// conversion without an older folder loads the existing per-user folder instead of
// replacing it with first-run values.
SettingsSource ChooseSettingsSource(bool userFolderExists, bool forceLegacy,
                                    bool legacyFolderExists);

struct SettingsFolders {
    std::wstring user;    // the per-user folder (may not exist yet)
    std::wstring legacy;  // the older folder: program folder and login id
};
// The folders of `loginId`; both empty when the id cannot be a folder name.
SettingsFolders SettingsFoldersFor(const std::wstring& loginId);

// Fills `settings` and `rules` (freshly constructed) from the chosen source. After a conversion
// the rules and settings are written to the per-user folder at once and the user is told of
// entries left out; first-run users get the built-in approval reasons.
// Tells the user, in one message, of the settings files refused since the last call (each
// only once per run): they could not be read, so the program runs on its own values and changes
// to them are not saved. Nothing is shown when there are none.
inline constexpr int kTextSettingsFilesNotRead = 9478;
void TellRefusedSettingsFiles();
// The same message for `files` (UTF-8 paths); nothing for none.
void TellSettingsFilesNotRead(const std::vector<std::string>& files);

SettingsSource ConfigureUserSettings(const SettingsFolders& folders, bool forceLegacy,
                                     UserSettings& settings, OrderRuleStore& rules,
                                     std::optional<int> maxOrderQuantity);

}  // namespace dorvane::vexa::frontend
