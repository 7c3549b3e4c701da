#pragma once
// Runs a check in a forked child, for tests that change process-wide limits or
// need a second process. The child leaves with _exit, so nothing of the test
// program's own state runs twice.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ZqL::child_process {

// Exit codes a child body returns.
constexpr int kChildPassed = 0;
constexpr int kChildFailed = 1;
constexpr int kChildSkipped = 77;

// Runs body() in a child and returns its exit code, or -1 when the child could
// not be started or did not exit normally (also after 30 s).
template <typename Body>
int RunInChild(Body&& body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        alarm(30);  // a child that hangs ends as a failure instead of blocking the test
        _exit(std::forward<Body>(body)());
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: makes every further thread creation fail. A root child first
// gives up root, which is exempt from the process limit.
inline bool ForbidNewThreads() {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
    const rlimit none{0, 0};
    return setrlimit(RLIMIT_NPROC, &none) == 0;
}

}  // namespace ZqL::child_process
