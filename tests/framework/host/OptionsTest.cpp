// The command-line option collection.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/IZqString.h"
#include "framework/ZqPlatform.h"
#include "framework/host/IOptionCollection.h"
#include "tests/framework/host/HostTestSupport.h"

// posix_spawn takes the child's environment as an argument, and POSIX leaves the declaration of
// this variable to the program.
extern char** environ;

namespace qmx::tbx {
namespace {

// Parses the arguments as if they followed a program name, which takes index 0. The pointers are
// collected after the insert, since inserting moves the strings. The strings are gone when this
// returns, so the collection must not depend on them.
ZqSharedPtrT<IOptionCollection> Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    ZqSharedPtrT<IOptionCollection> options;
    EXPECT_EQ(
        CreateOptionCollectionFromArguments(static_cast<int>(argv.size()), argv.data(), &options),
        0);
    return options;
}

// Flattens the collection to "name=value" in its own order. A null value is written as "(none)",
// which keeps "-ap" apart from "--key=", whose value is an empty text.
std::vector<std::string> Pairs(IOptionCollection* options) {
    std::vector<std::string> pairs;
    for (int i = 0; i < options->GetCount(); ++i) {
        ZqSharedPtrT<IZqString> name;
        ZqSharedPtrT<IZqString> value;
        EXPECT_EQ(options->GetAt(i, &name, &value), 0);
        pairs.push_back(std::string(name->CStr()) + "=" +
                        (value.IsNull() ? "(none)" : value->CStr()));
    }
    return pairs;
}

// Covers both forms. One dash takes the rest as a name without value, so "v" is not given to "-Ap"
// and is dropped. Two dashes need an equals sign, so "--flag" is dropped as well.
const std::vector<std::string> kExample = {"-Dg", "--D=12", "--name=x", "--flag", "-Ap", "v"};
const std::vector<std::string> kExamplePairs = {"Dg=(none)", "D=12", "name=x", "Ap=(none)"};

TEST(OptionCollectionTest, TheCommandLineExample) {
    auto options = Parse(kExample);
    EXPECT_EQ(Pairs(options.Get()), kExamplePairs);
    EXPECT_TRUE(options->IsDebugBoot());
    EXPECT_TRUE(options->IsProcessMode());
    EXPECT_EQ(options->GetDelay(), 12);
    // Names are found without regard to case.
    for (const char* name : {"D", "d"}) {
        ZqSharedPtrT<IZqString> value;
        ASSERT_EQ(options->Find(name, &value), 0);
        EXPECT_STREQ(value->CStr(), "12");
    }
    ZqSharedPtrT<IZqString> none;
    EXPECT_EQ(options->Find("flag", &none), kZqErrNotFound);
    ZqSharedPtrT<IZqString> value;
    // An option without value is found, with result 0 and a null value. Only the result tells it
    // from one that is absent.
    EXPECT_EQ(options->Find("ap", &value), 0);
    EXPECT_TRUE(value.IsNull());
    ZqSharedPtrT<IZqString> name;
    EXPECT_EQ(options->GetAt(-1, &name, &value), kZqErrPastEnd);
    EXPECT_EQ(options->GetAt(options->GetCount(), &name, &value), kZqErrPastEnd);
}

TEST(OptionCollectionTest, ArgumentForms) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> pairs;
        bool process;
        int delay;
        bool debug;
    };
    // The delay comes from the first D option whose number is not zero. "0" and "x" both give 0,
    // so the search goes on to 7 and -4, while "30s" gives 30 and the later 9 is not used. "--=5"
    // has no name and is dropped. In the last row the equals sign stands at offset 128, behind the
    // cut.
    const Case cases[] = {
        {{"--=5", "--key="}, {"key="}, false, 0, false},
        {{"-ap"}, {"ap=(none)"}, true, 0, false},
        {{"--Ap=anything"}, {"Ap=anything"}, true, 0, false},
        {{"--Ap"}, {}, false, 0, false},
        {{"-D", "ab", "x"}, {}, false, 0, false},  // too short, or no dash
        {{"--D=0", "--D=7"}, {"D=0", "D=7"}, false, 7, false},
        {{"--D=x", "--d=-4"}, {"D=x", "d=-4"}, false, -4, false},
        {{"--D=30s", "--D=9"}, {"D=30s", "D=9"}, false, 30, false},
        {{"-" + std::string(200, 'q')}, {"=(none)"}, false, 0, false},
        {{"--" + std::string(126, 'k') + "=v"}, {}, false, 0, false},  // cut: no '='
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        auto options = Parse(c.args);
        EXPECT_EQ(Pairs(options.Get()), c.pairs);
        EXPECT_EQ(options->IsProcessMode(), c.process);
        EXPECT_EQ(options->GetDelay(), c.delay);
        EXPECT_EQ(options->IsDebugBoot(), c.debug);
    }
}

// The foundation's entry reads the program's own command line.
TEST(OptionCollectionTest, ProgramReadsItsOwnCommandLine) {
    char folder[kZqMaxPath];
    ASSERT_LT(zq_get_module_folder(folder, sizeof folder), sizeof folder);
    const std::string program = std::string(folder) + "/vexa_options_probe";
    std::vector<std::string> args = kExample;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output into the pipe.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the read loop would never see the end of the
    // output.
    close(out[1]);
    std::string output;
    char buffer[512];
    // Reads everything before waiting for the child, which could otherwise block on a full pipe
    // and never exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string expected;
    for (const auto& pair : kExamplePairs) expected += pair + "\n";
    expected += "process=1 delay=12 debug=1\n";
    EXPECT_EQ(output, expected);
}

}  // namespace
}  // namespace qmx::tbx
