#pragma once
// Python's http.server on a loopback port chosen by the system, started by the test and stopped
// with it. It serves the fixed pages of http_test_server.py, over TLS when given a certificate.

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace dorvane::vexa::api::test {

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(const std::string& certificate = {}) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string script = VEXA_HTTP_TEST_SERVER;
        std::vector<char*> argv = {const_cast<char*>("python3"), script.data()};
        std::string cert = certificate;
        if (!cert.empty()) argv.push_back(cert.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The first line is the port; wait for it at most 60 s (a loaded machine starts Python slowly).
        std::string line;
        pollfd ready{out[0], POLLIN, 0};
        while (m_pid != 0 && line.find('\n') == std::string::npos) {
            const int polled = ::poll(&ready, 1, 60000);
            if (polled < 0 && errno == EINTR) continue;
            if (polled != 1) break;
            char buffer[64];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        if (line.find('\n') != std::string::npos) m_port = std::stoi(line);
    }

    ~LoopbackHttpServer() {
        if (m_pid == 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_port; }

private:
    pid_t m_pid = 0;
    int m_port = 0;
};

}  // namespace dorvane::vexa::api::test
