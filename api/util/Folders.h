#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// Folders of the host process and of the user.
namespace dorvane::vexa::api {

// The folder of the running program, ending with '/'.
std::wstring GetModuleFolder();

// The user's local application data: $XDG_DATA_HOME/VEXA (default ~/.local/share/VEXA), made
// (0700) when missing; empty when neither variable gives a folder or it cannot be made.
std::wstring LocalAppDataFolder();

// "<local application data>/Dorvane Securities/VEXA/application_settings", made level by level;
// empty (with a debug message naming the level) when a level cannot be made.
std::wstring GetAppSettingsFolder();

// Makes `levels` one below the other under `base` (0700); the path of the last one, or empty
// after writing "VEXAAPP: create folder failed. detail:[<level>]" to the debug output.
std::wstring MakeFolderLevels(const std::wstring& base,
                              std::initializer_list<std::wstring_view> levels);

bool DirectoryExists(const std::wstring& path);

}  // namespace dorvane::vexa::api
