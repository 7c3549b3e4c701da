#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ProgramPath.h"
#include "tests/platform/TempDir.h"

extern char** environ;

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the crashing child with its per-user data under `home`; returns its wait status.
int RunChild(const std::filesystem::path& home, const std::string& argument) {
    std::string child =
        (std::filesystem::path(vexa::platform::ProgramPath()).parent_path() / "gui_crash_child")
            .string();
    std::vector<std::string> env = {"XDG_DATA_HOME=" + home.string(), "HOME=" + home.string(),
                                    "ASAN_OPTIONS=handle_segv=0"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg = argument;
    char* argv[] = {child.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(CrashDump, CrashingChildWritesATextReportWithoutItsSecret) {
    vexa_test::TempDir home;
    int status = RunChild(home.path(), "-setLoginCredential=TopSecretPw9");
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::filesystem::path folder = home.path() / "VEXA" / "Dump_Files";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    std::vector<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        dumps.push_back(entry.path());
    ASSERT_EQ(dumps.size(), 1u);
    std::string name = dumps[0].filename().string();
    // VEXA-YYYYMMDD-hhmmss.dmp
    ASSERT_EQ(name.size(), 24u) << name;
    EXPECT_EQ(name.substr(0, 5), "VEXA-");
    EXPECT_EQ(name.substr(20), ".dmp");

    std::string report = ReadAll(dumps[0]);
    EXPECT_NE(report.find("signal: 11 SIGSEGV"), std::string::npos) << report;
    EXPECT_NE(report.find("backtrace:"), std::string::npos);
    EXPECT_EQ(report.find("TopSecretPw9"), std::string::npos);
    EXPECT_EQ(report.find("T\0o\0p", 0, 5), std::string::npos);  // nor as UTF-16
}

}  // namespace
