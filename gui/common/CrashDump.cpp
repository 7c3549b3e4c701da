#include "gui/common/CrashDump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "gui/common/Folders.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {

// Everything the handler needs is prepared before any crash: no allocation, no locale, no
// lock at signal time. The dump folder is held open, so the report's name never has to be
// joined to a path of unknown length.
int g_dumpFolder = -1;
std::wstring g_folderPath = L".";
long g_utcOffsetSeconds = 0;  // local time's offset when the handler was installed
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kAltStackSize = 64 * 1024;
alignas(16) char g_altStack[kAltStackSize];
volatile sig_atomic_t g_handling = 0;

// Small async-signal-safe text builder.
struct Text {
    char buf[512];
    std::size_t len = 0;
    void add(const char* s) {
        while (*s && len + 1 < sizeof buf) buf[len++] = *s++;
        buf[len] = '\0';
    }
    void addNumber(unsigned long value, int width = 0) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && n < 24);
        while (n < width && n < 24) digits[n++] = '0';
        while (n > 0 && len + 1 < sizeof buf) buf[len++] = digits[--n];
        buf[len] = '\0';
    }
};

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        case SIGBUS:
            return "SIGBUS (bus error)";
        case SIGFPE:
            return "SIGFPE (arithmetic fault)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGABRT:
            return "SIGABRT (abort)";
        default:
            return "fatal signal";
    }
}

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm); pure arithmetic.
void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

// A debugger (any tracer) is attached when /proc/self/status names a non-zero TracerPid.
bool DebuggerAttached() {
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    const char* p = std::strstr(buf, "TracerPid:");
    if (!p) return false;
    p += 10;
    while (*p == ' ' || *p == '\t') ++p;
    return *p != '0';
}

void Handler(int signal, siginfo_t*, void*) {
    if (!g_handling) {
        g_handling = 1;
        CrashDumpFilter(signal);
    }
    // End the process with the signal's own default action; never resume the faulting code.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    // The signal is blocked while its handler runs: unblock it so the re-raise takes effect.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Opens the folder level by level from the root (or the current directory), creating
// missing levels 0700, so no limit on the length of a whole path applies; -1 on failure.
int OpenFolderCreating(const std::string& path) {
    int fd =
        ::open(!path.empty() && path[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t at = 0; fd >= 0 && at < path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string level = path.substr(at, end - at);
        at = end + 1;
        if (level.empty() || level == ".") continue;
        if (::mkdirat(fd, level.c_str(), 0700) != 0 && errno != EEXIST) {
            ::close(fd);
            return -1;
        }
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

}  // namespace

void InstallCrashHandler() {
    const std::wstring folder = GetUserDataSubFolder(L"Dump_Files", false);
    int fd = folder.empty() ? -1 : OpenFolderCreating(::vexa::platform::WideToUtf8(folder));
    g_folderPath = folder;
    if (fd < 0) {
        fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        g_folderPath = L".";
    }
    if (g_dumpFolder >= 0) ::close(g_dumpFolder);
    g_dumpFolder = fd;

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    g_utcOffsetSeconds = local.tm_gmtoff;

    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* frames[4];
    ::backtrace(frames, 4);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = kAltStackSize;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = Handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

std::wstring CrashDumpFolder() {
    return g_folderPath;
}

int CrashDumpFilter(int signal) {
    if (DebuggerAttached()) return 0;
    return WriteCrashDump(signal);
}

int WriteCrashDump(int signal) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    long local = static_cast<long>(ts.tv_sec) + g_utcOffsetSeconds;
    long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    long secs = local - days * 86400;
    long year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);

    Text name;
    name.add("VEXA-");
    name.addNumber(static_cast<unsigned long>(year), 4);
    name.addNumber(month, 2);
    name.addNumber(day, 2);
    name.add("-");
    name.addNumber(static_cast<unsigned long>(secs / 3600), 2);
    name.addNumber(static_cast<unsigned long>(secs / 60 % 60), 2);
    name.addNumber(static_cast<unsigned long>(secs % 60), 2);
    const std::size_t stem = name.len;
    name.add(".dmp");

    // Always a new file: never one that exists, never through a link. When another report
    // took this second's name, the process id tells the two apart.
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    if (g_dumpFolder < 0) return -1;
    int fd = ::openat(g_dumpFolder, name.buf, kCreate, 0600);
    if (fd < 0 && errno == EEXIST) {
        name.len = stem;
        name.add("-");
        name.addNumber(static_cast<unsigned long>(::getpid()));
        name.add(".dmp");
        fd = ::openat(g_dumpFolder, name.buf, kCreate, 0600);
    }
    if (fd < 0) return -1;

    Text head;
    head.add("VEXA crash report\nsignal: ");
    head.addNumber(static_cast<unsigned long>(signal));
    head.add(" ");
    head.add(SignalName(signal));
    head.add("\nprocess: ");
    head.addNumber(static_cast<unsigned long>(::getpid()));
    head.add("\nbacktrace:\n");
    WriteAll(fd, head.buf, head.len);

    void* frames[64];
    int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    return 1;
}

}  // namespace dorvane::vexa::frontend
