/*
 * Finds the program's folder and the user's data folders, creating the latter on demand. Paths are
 * handled as UTF-8 for the system calls and handed out as wide strings, with an empty string for
 * failure. GetAppSettingsFolder builds on LocalAppDataFolder, which makes its folder with all
 * parents, and then adds its own levels one at a time.
 */
#include "api/util/Folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/DebugOutput.h"
#include "platform/ProgramPath.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {
namespace {

// A folder from an environment variable, or `fallback` under $HOME; empty when neither is set.
std::string EnvFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A relative value counts as unset, so the result never depends on the current directory.
    if (value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/" + fallback;
}

bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    struct stat info {};
    // An existing folder, or a link to one, counts as made and keeps its mode. errno is read first
    // because stat may overwrite it.
    return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every missing folder of `path`, parents first.
bool MakeFolders(const std::string& path) {
    // Starting at 1 skips the root slash: "/a/b/c" makes "/a" and "/a/b" here, and the whole path
    // after the loop.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (!MakeFolder(path.substr(0, slash))) return false;
    }
    return MakeFolder(path);
}

}  // namespace

std::wstring GetModuleFolder() {
    const std::string program = ::vexa::platform::ProgramPath();
    const std::size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    return ::vexa::platform::Utf8ToWide(program.substr(0, slash + 1));
}

std::wstring LocalAppDataFolder() {
    const std::string base = EnvFolder("XDG_DATA_HOME", ".local/share");
    if (base.empty()) return {};
    const std::string folder = base + "/VEXA";
    if (!MakeFolders(folder)) return {};
    return ::vexa::platform::Utf8ToWide(folder);
}

std::wstring MakeFolderLevels(const std::wstring& base,
                              std::initializer_list<std::wstring_view> levels) {
    std::wstring path = base;
    for (const std::wstring_view level : levels) {
        path += L'/';
        path += level;
        // Makes a single level, so `base` must exist already. Levels made before a failure stay on
        // disk.
        if (!MakeFolder(::vexa::platform::WideToUtf8(path))) {
            const std::string message = "VEXAAPP: create folder failed. detail:[" +
                                        ::vexa::platform::WideToUtf8(level) + "]";
            ::vexa::platform::OutputDebugStringA(message.c_str());
            return {};
        }
    }
    return path;
}

std::wstring GetAppSettingsFolder() {
    const std::wstring base = LocalAppDataFolder();
    if (base.empty()) return {};
    return MakeFolderLevels(base, {L"Dorvane Securities", L"VEXA", L"application_settings"});
}

bool DirectoryExists(const std::wstring& path) {
    struct stat info {};
    return !path.empty() && ::stat(::vexa::platform::WideToUtf8(path).c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

}  // namespace dorvane::vexa::api
