#include "client/foundation/ZqProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/ProgramPath.h"

extern char** environ;

namespace ZqL {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads a whole (small, procfs) file; false when it cannot be read.
bool ReadWholeFile(const char* path, std::vector<char>& content) {
    content.clear();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char chunk[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        content.insert(content.end(), chunk, chunk + n);
    }
    close(fd);
    if (!ok) content.clear();
    return ok;
}

// Spawn attributes that give the child a fresh start, as a newly created
// process has: no blocked signals and default signal actions.
class SpawnAttributes {
public:
    SpawnAttributes() {
        m_ok = posix_spawnattr_init(&m_attr) == 0;
        if (!m_ok) return;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        m_ok =
            posix_spawnattr_setsigmask(&m_attr, &none) == 0 &&
            posix_spawnattr_setsigdefault(&m_attr, &all) == 0 &&
            posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    bool ok() const { return m_ok; }
    const posix_spawnattr_t* get() const { return &m_attr; }

private:
    posix_spawnattr_t m_attr;
    bool m_ok = false;
};

// The child inherits standard input, output and error only; descriptors the
// caller opened without close-on-exec stay here.
class SpawnFileActions {
public:
    SpawnFileActions() {
        m_ok = posix_spawn_file_actions_init(&m_actions) == 0;
        if (m_ok) m_ok = posix_spawn_file_actions_addclosefrom_np(&m_actions, 3) == 0;
    }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    bool ok() const { return m_ok; }
    const posix_spawn_file_actions_t* get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
};

}  // namespace

std::string ZqBuildCommandLine(const char* program, const char* arguments) {
    std::string line = "\"";
    line += program ? program : "";
    line += "\" ";
    line += arguments ? arguments : "";
    return line;
}

std::vector<std::string> ZqSplitCommandLine(const char* commandLine) {
    std::vector<std::string> args;
    const std::string_view line = commandLine ? std::string_view(commandLine) : std::string_view();
    if (line.empty()) return args;
    const std::size_t n = line.size();
    std::size_t i = 0;

    // The program name knows no escapes: a quoted one runs to the next quote.
    std::string program;
    if (line[0] == '"') {
        for (i = 1; i < n && line[i] != '"'; ++i) program += line[i];
        if (i < n) ++i;
    } else {
        for (; i < n && !IsBlank(line[i]); ++i) program += line[i];
    }
    args.push_back(std::move(program));

    for (;;) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (c == '\\') {
                std::size_t backslashes = 0;
                for (; i < n && line[i] == '\\'; ++i) ++backslashes;
                if (i < n && line[i] == '"') {
                    arg.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // An even count leaves the quote to group.
                } else {
                    arg.append(backslashes, '\\');
                }
            } else if (c == '"') {
                quoted = !quoted;
                ++i;
            } else if (!quoted && IsBlank(c)) {
                break;
            } else {
                arg += c;
                ++i;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::uint32_t ZqStartProcess(const char* program, const char* arguments) {
    const std::string_view name = program ? std::string_view(program) : std::string_view();
    // A quote cannot be part of a program name in a command line.
    if (name.find('"') != std::string_view::npos) return 0;

    std::vector<std::string> args =
        ZqSplitCommandLine(ZqBuildCommandLine(program, arguments).c_str());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    SpawnFileActions actions;
    if (!attributes.ok() || !actions.ok()) return 0;

    // glibc reports a failed exec (missing file, no right, bad format) as the
    // result of the spawn call and reaps the failed child itself.
    pid_t pid = 0;
    const std::string path(name);
    const int error = name.find('/') == std::string_view::npos
                          ? posix_spawnp(&pid, path.c_str(), actions.get(), attributes.get(),
                                         argv.data(), environ)
                          : posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(),
                                        argv.data(), environ);
    if (error != 0 || pid <= 0) {
        errno = error;
        return 0;
    }
    return static_cast<std::uint32_t>(pid);
}

bool ZqWaitProcess(std::uint32_t processId, int* exitCode) {
    if (exitCode != nullptr) *exitCode = -1;
    // 0 and negative pids name process groups to waitpid, never one process.
    if (processId == 0 || processId > static_cast<std::uint32_t>(INT_MAX)) return false;
    const pid_t pid = static_cast<pid_t>(processId);

    int status = 0;
    pid_t reaped;
    do {
        reaped = waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == pid) {
        if (exitCode != nullptr) {
            if (WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) *exitCode = 128 + WTERMSIG(status);
        }
        return true;
    }
    if (errno != ECHILD) return false;

    // Not our child: a process descriptor becomes readable when it ends.
    // Called through syscall: glibc's declaration of pidfd_open lacks C linkage.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return false;
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&entry, 1, -1);
    } while (ready < 0 && errno == EINTR);
    close(fd);
    return ready > 0 && (entry.revents & POLLIN) != 0;
}

void ZqGetCommandLineArgs(std::vector<char>& store, std::vector<char*>& argv) {
    argv.clear();
    if (!ReadWholeFile("/proc/self/cmdline", store)) return;
    if (!store.empty() && store.back() != '\0') store.push_back('\0');
    // Pointers are taken only once the store has stopped growing.
    for (std::size_t i = 0; i < store.size(); i += std::strlen(&store[i]) + 1) {
        argv.push_back(&store[i]);
    }
}

std::string ZqGetProgramPath() {
    return vexa::platform::ProgramPath();
}

int ZqGetProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 && online <= INT_MAX ? static_cast<int>(online) : 1;
}

void ZqSleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}

bool ZqIsDebuggerPresent() {
    std::vector<char> status;
    if (!ReadWholeFile("/proc/self/status", status)) return false;
    const std::string_view text(status.data(), status.size());
    static constexpr std::string_view kKey = "\nTracerPid:";
    const std::size_t at = text.find(kKey);
    if (at == std::string_view::npos) return false;
    const std::string line(text.substr(at + kKey.size(), 32));
    return std::strtol(line.c_str(), nullptr, 10) != 0;
}

}  // namespace ZqL
