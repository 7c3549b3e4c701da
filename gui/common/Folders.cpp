/*
 * Works out where the program, the machine-wide data and the per-user data live, and creates the
 * data folders on request. For the data folders an environment variable decides first, and a
 * default fills in when it is unset or empty. Paths are wide text here and become UTF-8 at the
 * system calls. A failed creation is not reported: the path is returned all the same, so a caller
 * that needs the folder asks DirectoryExists.
 */
#include "gui/common/Folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "platform/ProgramPath.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr const wchar_t* kProductFolder = L"VEXA";

std::wstring FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? ::vexa::platform::Utf8ToWide(value) : std::wstring();
}

// The per-user data root: $XDG_DATA_HOME, else $HOME/.local/share.
std::wstring UserDataRoot() {
    std::wstring root = FromEnv("XDG_DATA_HOME");
    if (!root.empty()) return root;
    std::wstring home = FromEnv("HOME");
    return home.empty() ? std::wstring() : JoinPath(home, L".local/share");
}

// Makes one level, open to its owner alone; the parent must exist already. A directory that is
// already there keeps its mode.
void MakeDirectory(const std::wstring& path) {
    if (!DirectoryExists(path)) ::mkdir(::vexa::platform::WideToUtf8(path).c_str(), 0700);
}

// Creates every missing level of `path`; failures are left for the caller's DirectoryExists.
void MakeDirectories(const std::wstring& path) {
    // The search starts at 1 so that a leading '/' is not taken as an empty level: "/a/b" makes
    // "/a" here and "/a/b" after the loop.
    for (std::size_t slash = path.find(L'/', 1); slash != std::wstring::npos;
         slash = path.find(L'/', slash + 1))
        MakeDirectory(path.substr(0, slash));
    MakeDirectory(path);
}

// stat follows symbolic links, so a link to a directory counts as a directory.
bool Stat(const std::wstring& path, struct stat& st) {
    return !path.empty() && ::stat(::vexa::platform::WideToUtf8(path).c_str(), &st) == 0;
}

}  // namespace

std::wstring GetProgramPath() {
    return ::vexa::platform::Utf8ToWide(::vexa::platform::ProgramPath());
}

std::wstring GetProgramFolder() {
    std::wstring path = GetProgramPath();
    std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring GetCommonDataFolder(bool create) {
    std::wstring folder = FromEnv("VEXA_COMMON_DATA");
    if (folder.empty()) {
        folder = GetProgramFolder();
        // The size test keeps a bare "/" whole instead of turning it into an empty path.
        if (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
    }
    if (create && !folder.empty()) MakeDirectories(folder);
    return folder;
}

bool IsSafeFolderName(std::wstring_view name) {
    // The leading-dot test refuses "." as well as hidden names.
    if (name.empty() || name.front() == L'.') return false;
    if (name.find(L"..") != std::wstring_view::npos) return false;
    for (wchar_t c : name)
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            return false;
    return true;
}

bool AcceptLoginIdAsFolderName(std::wstring_view loginId) {
    if (IsSafeFolderName(loginId)) return true;
    ShowInfoDialog(LoadLocalizedString(kTextLoginIdNotAFolderName));
    return false;
}

// With HOME=/home/u and XDG_DATA_HOME unset, "id1" gives /home/u/.local/share/VEXA/id1.
std::wstring GetUserDataSubFolder(std::wstring_view name, bool create) {
    if (!IsSafeFolderName(name)) return {};
    std::wstring root = UserDataRoot();
    if (root.empty()) return {};
    std::wstring folder = JoinPath(JoinPath(root, kProductFolder), name);
    if (create) MakeDirectories(folder);
    return folder;
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    std::wstring out(folder);
    if (!out.empty() && out.back() != L'/') out += L'/';
    out += name;
    return out;
}

bool PathExists(const std::wstring& path) {
    struct stat st {};
    return Stat(path, st);
}

bool DirectoryExists(const std::wstring& path) {
    struct stat st {};
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

}  // namespace dorvane::vexa::frontend
