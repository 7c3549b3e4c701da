/*
 * Exercises process starting, waiting and self-inspection against real children such as /bin/sh
 * and /bin/cat. A command line is built as one string, split into arguments again, and the tests
 * check both the split and what a child receives. The waiting tests use fork, pipes and waitpid
 * directly, to set up processes in a known state: already reaped, or owned by another parent. Some
 * checks count descriptors or look for leftover children, so a test that leaks either can make a
 * later one fail.
 */
#include "client/foundation/ZqProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

namespace ZqL {
namespace {

namespace stdfs = std::filesystem;
using Args = std::vector<std::string>;

// Owns a fresh directory for one test and removes it with its contents at the end. If mkdtemp
// fails, m_path stays empty and the destructor removes nothing.
class ProcessTempDir {
public:
    ProcessTempDir() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and holds the real name afterwards.
        std::string pattern = (stdfs::temp_directory_path() / "zqproc-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~ProcessTempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!m_path.empty()) stdfs::remove_all(m_path, ignored);
    }
    std::string At(const char* name) const { return (m_path / name).string(); }

private:
    stdfs::path m_path;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Listing /proc/self/fd opens a descriptor of its own, which is counted too. That adds the same
// amount to each reading, so two counts can be compared, but one alone is not the exact number.
std::size_t OpenDescriptorCount() {
    return static_cast<std::size_t>(
        std::distance(stdfs::directory_iterator("/proc/self/fd"), stdfs::directory_iterator()));
}

// Starts a program, waits for it and returns its exit code (or -2 when it
// could not be started, -3 when the wait failed).
int RunAndWait(const char* program, const char* arguments) {
    // Process id 0 stands for a failed start, and no started child can have it.
    const std::uint32_t pid = ZqStartProcess(program, arguments);
    if (pid == 0) return -2;
    int code = -1;
    if (!ZqWaitProcess(pid, &code)) return -3;
    return code;
}

TEST(ZqProcess, CommandLineQuotesTheProgramOnly) {
    EXPECT_EQ(ZqBuildCommandLine("/opt/tools/app", "-x 1"), "\"/opt/tools/app\" -x 1");
    EXPECT_EQ(ZqBuildCommandLine("/opt/tools/app", nullptr), "\"/opt/tools/app\" ");
    EXPECT_EQ(ZqBuildCommandLine("app", "\"a b\""), "\"app\" \"a b\"");
    EXPECT_EQ(ZqBuildCommandLine(nullptr, nullptr), "\"\" ");
}

TEST(ZqProcess, SplitsLikeTheWindowsCommandLine) {
    struct Case {
        const char* line;
        Args expected;
    };
    // Backslashes matter only in front of a quote: each pair becomes one backslash, and an odd one
    // left over makes the quote literal. So a\\\"b gives a\"b, while \\" inside quotes gives one
    // backslash and closes them. The first word, the program, follows simpler rules and ends at
    // the next quote whatever precedes it.
    const Case cases[] = {
        {"\"/bin/prog\" -x 1", {"/bin/prog", "-x", "1"}},
        {"\"/bin/prog\" ", {"/bin/prog"}},
        {"\"/my dir/prog\"  a\t b  ", {"/my dir/prog", "a", "b"}},
        {"prog a", {"prog", "a"}},
        {"\"p\" \"a b\" c", {"p", "a b", "c"}},
        {"\"p\" \"\" x", {"p", "", "x"}},
        {"\"p\" a\"b c\"d", {"p", "ab cd"}},
        {"\"p\" a\\b\\\\c", {"p", "a\\b\\\\c"}},   // backslashes alone stay
        {"\"p\" a\\\"b", {"p", "a\"b"}},           // \" is a quote
        {"\"p\" a\\\\\\\"b", {"p", "a\\\"b"}},     // \\\" is \ and a quote
        {"\"p\" \"a\\\\\" b", {"p", "a\\", "b"}},  // \\" is \ and a closing quote
        {"\"p\" \"unterminated x", {"p", "unterminated x"}},
        {"\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},  // no escapes in the program
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ZqSplitCommandLine(c.line), c.expected);
    }
}

TEST(ZqProcess, StartAndWaitReportExitStatus) {
    EXPECT_EQ(RunAndWait("/bin/true", nullptr), 0);
    EXPECT_EQ(RunAndWait("/bin/false", ""), 1);
    EXPECT_EQ(RunAndWait("true", ""), 0);  // a bare name is looked up on the PATH
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"exit 7\""), 7);
    // The shell expands $$ to its own id and kills itself. Death by a signal is reported as 128
    // plus the signal number, 143 for SIGTERM, which is 15.
    EXPECT_EQ(RunAndWait("/bin/sh", "-c \"kill -TERM $$\""), 128 + SIGTERM);
}

TEST(ZqProcess, ProgramsThatCannotStartGiveZero) {
    ProcessTempDir dir;
    // The unnamed stream is closed at the end of the statement, so the file is complete and no
    // descriptor of it remains when the count is taken.
    std::ofstream(dir.At("plain")) << "#!/bin/sh\n";  // not executable
    std::ofstream(dir.At("garbage")) << "\x01\x02 not a program";
    // The execute bit is set here so that the start fails on the content of the file, not on its
    // permissions as with "plain".
    stdfs::permissions(dir.At("garbage"), stdfs::perms::owner_all);
    const std::size_t descriptors = OpenDescriptorCount();
    for (const std::string& program :
         {std::string("/nonexistent/vexa-program"), std::string("vexa-no-such-program"),
          dir.At("plain"), dir.At("garbage"), std::string(""), std::string("/bin/tr\"ue")}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(ZqStartProcess(program.c_str(), "x"), 0u);
    }
    // Nothing is left behind: no child to reap, no descriptor open.
    errno = 0;
    // With -1 and WNOHANG, waitpid reports ECHILD only if this process has no children at all. A
    // failed start that left a zombie would return its id instead, and so would an unreaped child
    // of an earlier test.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST(ZqProcess, ArgumentsArriveAsSplit) {
    ProcessTempDir dir;
    const std::string out = dir.At("args");
    // The script prints every argument it receives between bars.
    const std::string arguments =
        "-c \"printf '|%s' \\\"$@\\\" > " + out + "\" sh \"a b\" c\\\"d \"\" e";
    // After splitting, the shell gets the script printf '|%s' "$@" > file, and "sh" becomes $0, so
    // it is not printed. The remaining four arguments are a b, c"d, an empty one and e. printf
    // repeats its format for each, and the empty one shows up as two bars in a row.
    EXPECT_EQ(RunAndWait("/bin/sh", arguments.c_str()), 0);
    EXPECT_EQ(ReadFile(out), "|a b|c\"d||e");
}

TEST(ZqProcess, ChildInheritsOnlyStandardDescriptors) {
    ProcessTempDir dir;
    const int devNull = open("/dev/null", O_RDONLY);  // no close-on-exec
    ASSERT_GE(devNull, 0);
    // dup2 leaves close-on-exec off on the new descriptor, so 37 would survive into the child
    // unless the starting code closes it. A fixed number lets the script test for it by name.
    const int inheritable = dup2(devNull, 37);
    ASSERT_EQ(inheritable, 37);
    const std::string out = dir.At("fds");
    const std::string script =
        "-c \"if [ -e /proc/self/fd/37 ]; then echo open; else echo closed; "
        "fi > " +
        out + "\"";
    EXPECT_EQ(RunAndWait("/bin/sh", script.c_str()), 0);
    close(inheritable);
    close(devNull);
    EXPECT_EQ(ReadFile(out), "closed\n");
}

TEST(ZqProcess, WaitForNoProcessFailsAtOnce) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    // Reaping frees the id. A zombie would still exist as a process, and the wait below could
    // succeed.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);  // gone and reaped

    // The starting value 5 is one the call does not report here, so finding -1 afterwards proves
    // that the failed wait wrote to it.
    int code = 5;
    EXPECT_FALSE(ZqWaitProcess(static_cast<std::uint32_t>(child), &code));
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(ZqWaitProcess(0));
    EXPECT_FALSE(ZqWaitProcess(0x7FFFFFF0u));
    // Ids above INT_MAX turn negative when converted to pid_t. 0xFFFFFFFF would become -1, which
    // waitpid takes as any child, so such values have to be refused beforehand.
    EXPECT_FALSE(ZqWaitProcess(static_cast<std::uint32_t>(INT_MAX) + 1u));
    EXPECT_FALSE(ZqWaitProcess(0xFFFFFFFFu));
}

TEST(ZqProcess, WaitsForAProcessThatIsNotItsChild) {
    // The input pipe keeps cat running for as long as its write end is open, and the report pipe
    // carries cat's process id back to the test.
    int input[2];
    int report[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(report), 0);
    // An intermediate child starts cat reading our pipe and exits, so cat
    // belongs to another parent from then on.
    const pid_t middle = fork();
    ASSERT_GE(middle, 0);
    if (middle == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        // Runs after the dup2, as file actions are carried out in the order they were added. It
        // closes cat's copy of the write end input[1]; if cat held that itself, it would never see
        // the end of its input.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        char cat[] = "/bin/cat";
        char* argv[] = {cat, nullptr};
        pid_t grandchild = 0;
        const int error = posix_spawn(&grandchild, cat, &actions, nullptr, argv, nullptr);
        // A failed start is reported as 0, so the test stops at the check of catPid below instead
        // of waiting on an unset id.
        if (error != 0) grandchild = 0;
        (void)!write(report[1], &grandchild, sizeof grandchild);
        _exit(0);
    }
    close(input[0]);
    // With this copy closed, the read below returns 0 if the intermediate child dies without
    // writing; otherwise it would block forever.
    close(report[1]);
    pid_t catPid = 0;
    ASSERT_EQ(read(report[0], &catPid, sizeof catPid), static_cast<ssize_t>(sizeof catPid));
    close(report[0]);
    ASSERT_EQ(waitpid(middle, nullptr, 0), middle);
    ASSERT_GT(catPid, 0);

    int code = 5;
    // The wait blocks, so it runs on its own thread. That thread writes code by reference, and the
    // test reads it only after get(), which orders the two accesses.
    auto waiter = std::async(std::launch::async, [&] {
        return ZqWaitProcess(static_cast<std::uint32_t>(catPid), &code);
    });
    // A short bound: shows that the wait does not end while cat still runs.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    close(input[1]);  // cat sees the end of its input and ends
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(code, -1);  // the exit status belongs to its parent
}

TEST(ZqProcess, CommandLineArgsOfThisProcess) {
    // Both containers start with old content, to show that the call replaces it instead of adding
    // to it.
    std::vector<char> store{'o', 'l', 'd'};
    std::vector<char*> argv{nullptr};
    ZqGetCommandLineArgs(store, argv);
    const std::vector<std::string> expected = testing::internal::GetArgvs();
    ASSERT_EQ(argv.size(), expected.size());
    for (std::size_t i = 0; i < argv.size(); ++i) {
        // The argv entries point into store, so store must outlive argv and must not be resized
        // while the pointers are in use.
        EXPECT_GE(argv[i], store.data());
        EXPECT_LT(argv[i], store.data() + store.size());
        EXPECT_EQ(std::string(argv[i]), expected[i]);
    }
    EXPECT_EQ(store.back(), '\0');
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(stdfs::path(argv[0]).filename(), "foundation_tests");
}

TEST(ZqProcess, ProgramPathIsTheRunningBinary) {
    const std::string path = ZqGetProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(stdfs::path(path).filename(), "foundation_tests");
    // Compares the files themselves, not their names, so it holds even if the path text differs
    // from the link target.
    EXPECT_TRUE(stdfs::equivalent(path, "/proc/self/exe"));
}

TEST(ZqProcess, DebuggerCheckSeesATracer) {
    EXPECT_FALSE(ZqIsDebuggerPresent());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The parent becomes the tracer; the child reports what it sees.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
        // The exit code carries the answer: 1 if the tracer was seen, 0 if not, and 2 above if
        // ptrace was refused. _exit leaves without running the exit handlers of the copied test
        // program.
        _exit(ZqIsDebuggerPresent() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "tracing is not allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(ZqProcess, ProcessorCountAndSleep) {
    const int count = ZqGetProcessorCount();
    EXPECT_GE(count, 1);
    // Only an upper bound can be checked, because fewer processors may be online or allowed to
    // this process than are configured.
    EXPECT_LE(count, sysconf(_SC_NPROCESSORS_CONF));
    const auto before = std::chrono::steady_clock::now();
    ZqSleep(20);
    ZqSleep(-5);  // counts as no time
    // A lower bound alone is tested, as a loaded machine may stretch a sleep by any amount.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace ZqL
