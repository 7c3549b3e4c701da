#pragma once
// What the messaging benchmarks share: the broker script run to its end, the run's clock in
// nanoseconds, a file's first line, and the price topics and contract codes of the flood.
// VEXA_BROKER_SCRIPT names the broker script.

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace vexa::bench {

inline std::int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline std::string ReadFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The broker script with `args`; its exit code, or -1.
inline int RunBrokerScript(std::vector<std::string> args) {
    args.insert(args.begin(), VEXA_BROKER_SCRIPT);
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string FloodTopic(int i) {
    return "\\RealTime\\HKFEFeed\\HSI" + std::to_string(1000 + i) + "XA";
}
inline std::wstring FloodCode(int i) {
    return L"HSI" + std::to_wstring(1000 + i) + L"XA";
}

}  // namespace vexa::bench
