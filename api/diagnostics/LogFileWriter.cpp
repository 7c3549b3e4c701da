/*
 * Writes time-stamped lines to a log file of this process and removes old logs. Enable first
 * clears out old files and, when switched on, lets WriteLine through; the file itself is made by
 * Open on the first line that has text. The descriptor and path are shared state under m_lock, and
 * a failed write resets both so that a later line opens a new file.
 */
#include "api/diagnostics/LogFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <regex>

#include "api/util/Folders.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {
namespace {

// The same levels are listed in Open; if they differ, the clean-up looks in another folder than
// the one written to.
constexpr const wchar_t* kLevels[] = {L"Dorvane Securities", L"VEXA", L"logs"};
constexpr std::string_view kSeparator = "--------------------------------------------\r\n";

struct LocalStamp {
    std::tm calendar{};
    int milliseconds = 0;
};

LocalStamp Now() {
    const auto now = ::vexa::platform::CurrentClock().Now();
    const auto since = now.time_since_epoch();
    const std::time_t seconds =
        static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(since).count());
    LocalStamp stamp;
    localtime_r(&seconds, &stamp.calendar);
    // Whole seconds are subtracted from whole milliseconds, leaving 0 to 999: 12.345 s gives 12345
    // - 12000 = 345.
    stamp.milliseconds = static_cast<int>(
        (std::chrono::floor<std::chrono::milliseconds>(since) -
         std::chrono::floor<std::chrono::seconds>(since))
            .count());
    return stamp;
}

// write may take only part of the text, so the rest is sent again. An interrupted call is
// repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void Debug(const std::string& text) { ::vexa::platform::OutputDebugStringA(text.c_str()); }

// The logs folder when it and its parents exist; empty (with the message for the missing level)
// otherwise. Nothing is made.
std::string ExistingLogsFolder() {
    const std::wstring base = LocalAppDataFolder();
    if (base.empty()) return {};
    std::wstring path = base;
    for (const wchar_t* level : kLevels) {
        path += L'/';
        path += level;
        if (!DirectoryExists(path)) {
            Debug("VEXAAPP: create folder failed. detail:[" + ::vexa::platform::WideToUtf8(level) +
                  "]");
            return {};
        }
    }
    return ::vexa::platform::WideToUtf8(path);
}

// Matches the names Open makes: 14 digits of time, the process id and an optional counter. Change
// both together, or old logs are no longer recognised and pile up.
bool IsLogName(const char* name) {
    static const std::regex pattern(R"(VEXAAPP_\d{14}_\d+(_\d+)?\.log)");
    return std::regex_match(name, pattern);
}

// Seconds since the epoch the file was made, or last changed where that is unknown.
std::optional<std::int64_t> FileBirth(int folder, const char* name) {
    // A symbolic link is examined itself, not its target, and is then turned down as not being a
    // regular file.
    struct statx info {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_BTIME | STATX_MTIME, &info) !=
            0 ||
        !S_ISREG(info.stx_mode)) {
        return std::nullopt;
    }
    // The mask tells whether the file system supplied a birth time; without that bit the field
    // means nothing.
    if ((info.stx_mask & STATX_BTIME) != 0) return info.stx_btime.tv_sec;
    return info.stx_mtime.tv_sec;
}

}  // namespace

LogFileWriter::~LogFileWriter() { Close(); }

void LogFileWriter::Enable(bool on) {
    // Runs for either setting, so old logs also disappear while logging is off.
    DeleteOldFiles(kKeepDays);
    if (on) {
        m_enabled = true;
    } else {
        Debug("VEXAAPP: Log is disabled");
    }
}

// Returns how many files were removed; 0 also when the folder is missing or cannot be listed.
int LogFileWriter::DeleteOldFiles(int days) {
    const std::string folder = ExistingLogsFolder();
    if (folder.empty()) return 0;
    const std::int64_t now = std::chrono::floor<std::chrono::seconds>(
                                 ::vexa::platform::CurrentClock().Now().time_since_epoch())
                                 .count();
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return 0;
    int deleted = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsLogName(entry->d_name)) continue;
        const std::optional<std::int64_t> birth = FileBirth(::dirfd(listing), entry->d_name);
        if (!birth) continue;
        // Division drops the part day: with days = 7, a file aged 7 days and 23 hours counts as 7
        // and stays, and it goes once 8 full days have passed.
        const std::int64_t ageDays = (now - *birth) / 86400;
        if (ageDays > days && ::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++deleted;
    }
    ::closedir(listing);
    return deleted;
}

// Called by WriteLine with m_lock held. The members are set only after the heading is written, so
// on failure m_file stays negative and the next line tries again.
bool LogFileWriter::Open() {
    const std::wstring base = LocalAppDataFolder();
    if (base.empty()) return false;
    const std::wstring folder =
        MakeFolderLevels(base, {L"Dorvane Securities", L"VEXA", L"logs"});
    if (folder.empty()) return false;
    const LocalStamp stamp = Now();
    char name[128] = {};
    std::snprintf(name, sizeof name, "VEXAAPP_%04d%02d%02d%02d%02d%02d_%d",
                  stamp.calendar.tm_year + 1900, stamp.calendar.tm_mon + 1, stamp.calendar.tm_mday,
                  stamp.calendar.tm_hour, stamp.calendar.tm_min, stamp.calendar.tm_sec,
                  static_cast<int>(::getpid()));
    const std::string stem = ::vexa::platform::WideToUtf8(folder) + "/" + name;
    // A file of the same second is never overwritten: the next free counter is taken.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string path =
            attempt == 1 ? stem + ".log" : stem + "_" + std::to_string(attempt) + ".log";
        // O_EXCL makes the existence test and the creation one step, so two writers cannot get the
        // same file. If the plain name is taken, the next try ends in "_2.log".
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            Debug("VEXAAPP: create log file failed.detail: [" + std::to_string(errno) + "]");
            return false;
        }
        std::string head(kSeparator);
        head += kSeparator;
        if (!WriteAll(fd, head)) {
            ::close(fd);
            return false;
        }
        m_file = fd;
        m_path = path;
        return true;
    }
    // Reached only when all 100 names were taken.
    Debug("VEXAAPP: create log file failed.detail: [" + std::to_string(EEXIST) + "]");
    return false;
}

void LogFileWriter::WriteLine(const char* text) {
    if (!Enabled() || text == nullptr) return;
    std::lock_guard lock(m_lock);
    if (text[0] == '\0') return;
    // Opening this late means that a run which logs nothing leaves no file behind.
    if (m_file < 0 && !Open()) return;
    // Taken under the lock, so stamps are read in the same order as the lines are written.
    const LocalStamp stamp = Now();
    char head[128] = {};
    std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%03d ",
                  stamp.calendar.tm_year + 1900, stamp.calendar.tm_mon + 1, stamp.calendar.tm_mday,
                  stamp.calendar.tm_hour, stamp.calendar.tm_min, stamp.calendar.tm_sec,
                  stamp.milliseconds);
    std::string line(head);
    line += text;
    line += "\r\n";
    // The failed line is not repeated, and part of it may already be in the old file.
    if (!WriteAll(m_file, line)) {
        // The next line starts a new file.
        ::close(m_file);
        m_file = -1;
        m_path.clear();
    }
}

// Goes through the C string, so text after an embedded NUL is not written.
void LogFileWriter::WriteLine(const std::string& text) { WriteLine(text.c_str()); }

// May be called repeatedly. It does not switch logging off: a later line opens a new file.
void LogFileWriter::Close() {
    std::lock_guard lock(m_lock);
    if (m_file >= 0) ::close(m_file);
    m_file = -1;
    m_path.clear();
}

// Empty until the first line has opened a file, and again after Close or a failed write.
std::string LogFileWriter::FilePath() const {
    std::lock_guard lock(m_lock);
    return m_path;
}

}  // namespace dorvane::vexa::api
