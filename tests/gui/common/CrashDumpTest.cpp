/*
 * Starts a separate program that crashes, then inspects the report it left in a temporary data
 * folder. The crash has to happen in a child because it ends the process. One test reads the
 * report's name and text and looks for the credential passed on the command line; the other varies
 * the depth of the data folder and what already lies in the dump folder. Folders are built, listed
 * and removed through descriptors, since some of their paths are too long to be opened whole.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ProgramPath.h"
#include "tests/platform/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// content check.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // child is started.
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the crashing child with its per-user data under `dataHome`, UTC as its local time and
// `workFolder` (when given) as its current folder; returns its wait status.
int RunChild(const fs::path& dataHome, const std::string& argument,
             const fs::path& workFolder = {}) {
    // The child program is expected in the same folder as the test program.
    std::string child =
        (fs::path(vexa::platform::ProgramPath()).parent_path() / "gui_crash_child").string();
    // This is the child's whole environment; nothing is inherited from the test. The sanitizer
    // option leaves SIGSEGV to the child's own handler in a sanitized build.
    std::vector<std::string> env = {"XDG_DATA_HOME=" + dataHome.string(),
                                    "HOME=" + dataHome.string(), "TZ=UTC",
                                    "ASAN_OPTIONS=handle_segv=0"};
    std::vector<char*> envp;
    // The pointers refer to the strings inside env, so env must neither change nor go away before
    // the spawn. The null pointer added next ends the list.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg = argument;
    char* argv[] = {child.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error instead of setting errno. There is no child to wait for in
    // that case.
    if (spawned != 0) return -1;
    int status = 0;
    // Reaps the child and stores the raw status, which callers must take apart with WIFSIGNALED
    // and WTERMSIG.
    waitpid(pid, &status, 0);
    return status;
}

// The report's name for a UTC time: VEXA-YYYYMMDD-hhmmss.dmp.
std::string ReportName(std::time_t when) {
    // UTC is used because the child runs with TZ=UTC; with another zone the names built here would
    // not match its own.
    std::tm utc{};
    gmtime_r(&when, &utc);
    char name[64];
    std::strftime(name, sizeof name, "VEXA-%Y%m%d-%H%M%S.dmp", &utc);
    return name;
}

TEST(CrashDump, CrashingChildWritesATextReportWithoutItsSecret) {
    vexa_test::TempDir home;
    int status = RunChild(home.path(), "-setLoginCredential=TopSecretPw9");
    // The child must die by the signal itself. A handler that wrote the report and then exited
    // normally would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    fs::path folder = home.path() / "VEXA" / "Dump_Files";
    ASSERT_TRUE(fs::is_directory(folder));
    std::vector<fs::path> dumps;
    for (const auto& entry : fs::directory_iterator(folder)) dumps.push_back(entry.path());
    ASSERT_EQ(dumps.size(), 1u);
    std::string name = dumps[0].filename().string();
    // VEXA-YYYYMMDD-hhmmss.dmp
    ASSERT_EQ(name.size(), 24u) << name;
    EXPECT_EQ(name.substr(0, 5), "VEXA-");
    // The name is 5 characters of prefix, 8 of date, a dash and 6 of time, so the ending starts at
    // 20 and fills the 24 characters asserted above.
    EXPECT_EQ(name.substr(20), ".dmp");

    std::string report = ReadAll(dumps[0]);
    EXPECT_NE(report.find("signal: 11 SIGSEGV"), std::string::npos) << report;
    EXPECT_NE(report.find("backtrace:"), std::string::npos);
    EXPECT_EQ(report.find("TopSecretPw9"), std::string::npos);
    // The explicit length of 5 is needed because the pattern contains null bytes; without it the
    // search would stop after "T".
    EXPECT_EQ(report.find("T\0o\0p", 0, 5), std::string::npos);  // nor as UTF-16
}

// The tree below a folder, walked by descriptor so that paths beyond PATH_MAX work too:
// regular files by their path relative to the folder; links are not followed.
void ListFiles(int folder, const std::string& prefix, std::vector<std::string>& files) {
    // Opening "." gives a separate descriptor with its own read position. closedir() closes that
    // one, and the caller's descriptor stays open.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode)) files.push_back(prefix + name);
        // A link is neither a regular file nor a directory here, because fstatat does not follow
        // it, so links are left out of the list.
        if (!S_ISDIR(info.st_mode)) continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        ListFiles(sub, prefix + name + "/", files);
        ::close(sub);
    }
    ::closedir(dir);
}

// Empties the folder but leaves the folder itself. Subfolders are emptied first, since only an
// empty directory can be removed.
void RemoveTree(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Opening as a directory doubles as the type check. It fails for files and, through
        // O_NOFOLLOW, for links, which are then unlinked themselves while their targets stay
        // untouched.
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            RemoveTree(sub);
            ::close(sub);
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

// Wherever the data folder lies and whatever already sits in "Dump_Files", the report is a new
// file inside that folder, and nothing outside it is created or changed.
TEST(CrashDump, ReportIsANewFileInsideTheDumpFolderOnly) {
    const struct {
        const char* label;
        // Each level adds 101 characters with its slash. 38 levels make 3838, just under Linux's
        // PATH_MAX of 4096, and 45 make 4545, beyond it.
        int deepLevels;        // levels of 100-character names above the data folder
        bool plantedSymlinks;  // every report name of the next seconds links to a victim file
    } cases[] = {
        {"long data folder", 6, false},
        {"data folder near PATH_MAX", 38, false},
        {"data folder beyond PATH_MAX", 45, false},
        {"names taken by links", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        vexa_test::TempDir home;
        const int root = ::open(home.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(root, 0);
        std::string data = home.path().string();
        std::string relative;  // the data folder below home
        // A duplicate lets the loop close each level in the same way without closing root, which
        // is needed for the listing and the removal.
        int level = ::dup(root);
        for (int i = 0; i < c.deepLevels; ++i) {
            const std::string name(100, static_cast<char>('a' + i % 26));
            // Each call names a single 100-character component relative to the open parent, so the
            // total length never matters.
            ASSERT_EQ(::mkdirat(level, name.c_str(), 0700), 0);
            const int next = ::openat(level, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(level);
            level = next;
            ASSERT_GE(level, 0);
            // The absolute form goes to the child's environment; the relative one is compared with
            // the listing, which starts at root.
            data += "/" + name;
            relative += name + "/";
        }
        ::close(level);
        const std::string folder = relative + "VEXA/Dump_Files/";
        // Lies outside the dump folder as the target of the planted links. A report written
        // through a link would replace "keep".
        WriteText(home.path() / "victim", "keep");
        if (c.plantedSymlinks) {
            fs::create_directories(home.path() / folder);
            const std::time_t now = std::time(nullptr);
            // Takes 33 names, from two seconds ago to thirty ahead, so that the child's crash time
            // falls on one already in use.
            for (std::time_t t = now - 2; t <= now + 30; ++t)
                fs::create_symlink(home.path() / "victim", home.path() / folder / ReportName(t));
        }

        // Home is also the child's current folder, so a report written to a relative path by
        // mistake would appear in the listing and fail the folder check.
        const int status = RunChild(data, "-x", home.path());
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;

        EXPECT_EQ(ReadAll(home.path() / "victim"), "keep");
        std::vector<std::string> files;
        // Planted links are not listed, so what remains is the victim and whatever the child
        // really created.
        ListFiles(root, "", files);
        std::vector<std::string> reports;
        for (const std::string& file : files) {
            if (file == "victim") continue;
            const std::string name = file.substr(file.rfind('/') + 1);
            // Equality with folder plus the last name part also rules out a report in a subfolder
            // of the dump folder.
            EXPECT_EQ(file, folder + name) << "a file outside the dump folder";
            EXPECT_EQ(name.substr(0, 5), "VEXA-");
            EXPECT_EQ(name.substr(name.size() - 4), ".dmp");
            reports.push_back(file);
        }
        EXPECT_EQ(reports.size(), 1u);
        // The report's content, where its path is short enough to be opened whole.
        if (reports.size() == 1u && (home.path() / reports[0]).string().size() < PATH_MAX) {
            EXPECT_NE(ReadAll(home.path() / reports[0]).find("signal: 11 SIGSEGV"),
                      std::string::npos);
        }
        RemoveTree(root);  // beyond PATH_MAX a path-based removal fails
        ::close(root);
    }
}

}  // namespace
