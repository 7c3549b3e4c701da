// vexa-broker.sh itself: what it hands the tools it runs, and the queue settings it writes.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qmx/TestBroker.h"

namespace {

using vexa::testing::BrokerInfo;
using vexa::testing::RawMqtt;
using vexa::testing::ReadFirstLine;
using vexa::testing::RunBrokerScript;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first executable `name` on PATH, or "".
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// Runs vexa-broker.sh with PATH led by `binFolder`; its exit status.
int RunScriptWithPath(const std::filesystem::path& binFolder,
                      const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("PATH=", 0) != 0) env.emplace_back(*e);
    }
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + binFolder.string() + ":" + (path != nullptr ? path : ""));
    std::vector<char*> rawEnv;
    for (auto& e : env) rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);
    std::vector<std::string> argv{VEXA_BROKER_SCRIPT};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> rawArgv;
    for (auto& a : argv) rawArgv.push_back(a.data());
    rawArgv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, rawArgv[0], nullptr, nullptr, rawArgv.data(), rawEnv.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class BrokerScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("broker-script-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "bin");
    }
    void TearDown() override {
        RunBrokerScript({"stop", (m_folder / "broker").string()});
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::filesystem::path m_folder;
};

// A command line is readable by every local user (/proc/<pid>/cmdline): the script hands each
// generated password to its tools through a pipe. Each tool it may use is wrapped by one that
// notes its arguments and runs the real one.
TEST_F(BrokerScriptTest, PasswordsNeverAppearOnAToolsCommandLine) {
    const auto argvLog = m_folder / "argv.log";
    for (const char* tool : {"openssl", "mosquitto_passwd"}) {
        const std::string real = FindOnPath(tool);
        if (real.empty()) continue;
        const auto wrapper = m_folder / "bin" / tool;
        std::ofstream(wrapper) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" << argvLog.string()
                               << "'\nexec '" << real << "' \"$@\"\n";
        ::chmod(wrapper.c_str(), 0755);
    }
    const auto dir = m_folder / "broker";
    ASSERT_EQ(RunScriptWithPath(m_folder / "bin", {"start", dir.string(), VEXA_BROKER_USERS}), 0);

    const std::string commandLines = ReadAll(argvLog);
    int passwords = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("password.", 0) != 0) continue;
        const std::string password = ReadFirstLine(entry.path());
        ASSERT_GE(password.size(), 16u);
        ++passwords;
        EXPECT_EQ(commandLines.find(password), std::string::npos) << entry.path();
    }
    EXPECT_GT(passwords, 3);

    // The hashes still match: a user logs in with the password the script wrote.
    BrokerInfo info;
    info.dir = dir;
    info.address = ReadFirstLine(dir / "address");
    info.port = std::stoi(ReadFirstLine(dir / "port"));
    RawMqtt alice(info, "alice", info.Password("alice"));
    EXPECT_EQ(alice.Connack(), 0);
    RawMqtt wrong(info, "alice", info.Password("bob"));
    EXPECT_NE(wrong.Connack(), 0);
}

}  // namespace
