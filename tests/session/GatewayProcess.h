#pragma once
// vexa-gatewaysim as a process of its own on a free loopback port, for cases whose own process
// must hold nothing of the gateway: it is ended (SIGTERM) and waited for on destruction.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace session_test {

class GatewayProcess {
public:
    GatewayProcess() = default;
    GatewayProcess(const GatewayProcess&) = delete;
    GatewayProcess& operator=(const GatewayProcess&) = delete;
    ~GatewayProcess() {
        if (m_input >= 0) ::close(m_input);
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

    // Starts `program` with the protocol description, when given a reply script, and `extra`
    // options; true once it has printed the port it listens on.
    bool Start(const std::string& program, const std::string& protocol,
               const std::string& script = {}, const std::vector<std::string>& extra = {}) {
        int out[2];
        if (::pipe(out) != 0) return false;
        int in[2] = {-1, -1};
        if (m_wantInput && ::pipe(in) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (m_wantInput) {
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
            posix_spawn_file_actions_addclose(&actions, in[1]);
        }
        std::vector<std::string> args = {program, "0", protocol};
        // Records go nowhere: nobody reads the pipe after the first line.
        args.insert(args.end(), {"--record", "/dev/null"});
        if (!script.empty()) args.push_back(script);
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (m_wantInput) {
            ::close(in[0]);
            m_input = in[1];
        }
        if (spawned != 0) {
            m_pid = 0;
            ::close(out[0]);
            return false;
        }
        // The first line is "port <n>"; the records that follow go to the closed pipe unread.
        std::string line;
        char c;
        while (line.size() < 64 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        return std::sscanf(line.c_str(), "port %d", &m_port) == 1 && m_port > 0;
    }

    int Port() const { return m_port; }

    // Before Start: keep a pipe to the program's standard input for its control lines.
    void KeepInput() { m_wantInput = true; }
    // Writes one control line ("\n" added); false without the pipe or when the write fails.
    bool Send(const std::string& line) {
        if (m_input < 0) return false;
        const std::string text = line + "\n";
        return ::write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

private:
    pid_t m_pid = 0;
    int m_port = 0;
    bool m_wantInput = false;
    int m_input = -1;
};

}  // namespace session_test
