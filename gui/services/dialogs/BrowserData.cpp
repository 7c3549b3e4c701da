/*
 * Finds and prepares the embedded browser's private data folder and keeps the time of the last
 * clearing in a stamp file inside it. Checking whether clearing is due and writing the stamp are
 * separate steps, so a caller can stamp after the data is really gone. An unreadable stamp counts
 * as due.
 */
#include "gui/services/dialogs/BrowserData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gui/common/Folders.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

namespace {

using ::vexa::platform::Utf8ToWide;
using ::vexa::platform::WideToUtf8;

std::string CacheHome() {
    // A relative path is passed over, since it would depend on the current working directory.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
        return cache;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache";
    return {};
}

// A folder of ours, private: made when missing, never followed through a link.
bool EnsurePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat() describes a link itself rather than its target, so a link fails the S_ISDIR test
    // below even when it leads to a folder.
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

std::string StampPath(const std::wstring& folder) {
    return WideToUtf8(JoinPath(folder, kBrowsingDataStampName));
}

}  // namespace

std::wstring BrowserDataFolder() {
    const std::string cache = CacheHome();
    if (cache.empty()) return {};
    // The cache folder itself may be shared by other programs; only ours is made private.
    ::mkdir(cache.c_str(), 0700);
    const std::string vexa = cache + "/VEXA";
    const std::string folder = vexa + "/" + WideToUtf8(kBrowserDataFolderName);
    // The parent comes first because mkdir() creates one level at a time. A failure to make the
    // cache folder above also shows up here.
    if (!EnsurePrivateFolder(vexa) || !EnsurePrivateFolder(folder)) return {};
    return Utf8ToWide(folder);
}

bool BrowsingDataClearingDue(const std::wstring& folder,
                             std::chrono::system_clock::time_point now) {
    std::ifstream in(StampPath(folder));
    long long seconds = 0;
    if (!(in >> seconds)) return true;
    const auto stamp = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    if (stamp > now) return true;
    // The limit is strict: 15 days are 360 hours, so a stamp exactly that old is not yet due.
    return now - stamp > std::chrono::hours(24 * kBrowsingDataKeepDays);
}

bool StampBrowsingDataCleared(const std::wstring& folder,
                              std::chrono::system_clock::time_point now) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    std::ofstream out(StampPath(folder), std::ios::trunc);
    out << seconds << '\n';
    // Flushing before the test brings a failed write, such as on a full disk, into the result
    // instead of losing it in the destructor.
    return static_cast<bool>(out.flush());
}

}  // namespace dorvane::vexa::frontend
