#pragma once
#include <string>
#include <string_view>

// Where the program and its data live. Paths use '/'. The per-user folders sit under
// $XDG_DATA_HOME/VEXA (default ~/.local/share/VEXA); machine-wide data sits in the program's
// folder unless VEXA_COMMON_DATA names another.
namespace dorvane::vexa::frontend {

// The program's folder with a trailing '/'; empty when it cannot be read.
std::wstring GetProgramFolder();
// The program's full file name.
std::wstring GetProgramPath();

// The machine-wide data folder, created (with its parents) when `create` is set.
std::wstring GetCommonDataFolder(bool create);

// Whether `name` may become one folder level: not empty, no '/' or '\\', no "..", no control
// character and no leading dot. Login ids become folder names, so this guards every one.
bool IsSafeFolderName(std::wstring_view name);

// IsSafeFolderName for a login id, telling the user why when it is refused. The shell asks
// this before the per-user folder is formed from the id.
bool AcceptLoginIdAsFolderName(std::wstring_view loginId);

// The per-user data folder followed by `name`, created (with every missing level) when
// `create` is set. Empty when no per-user data folder is known or `name` is refused by
// IsSafeFolderName; nothing is created then. The refusal's message is the text
// kTextLoginIdNotAFolderName.
std::wstring GetUserDataSubFolder(std::wstring_view name, bool create);

// `folder` and `name` joined by exactly one '/'; the name alone when the folder is empty.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

// True when the path names a file or a directory.
bool PathExists(const std::wstring& path);
// True when the path names a directory.
bool DirectoryExists(const std::wstring& path);

}  // namespace dorvane::vexa::frontend
