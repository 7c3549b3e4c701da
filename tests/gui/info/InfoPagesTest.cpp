// The information pages' rules without a window: the browser data folder and its clearing, the
// address settings, and the chart button's look-up, command line and installer.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "InfoPagesSupport.h"
#include "gui/info/ChartRules.h"
#include "gui/services/dialogs/BrowserData.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace vexa_test {
namespace {

using std::chrono::hours;
using Clock = std::chrono::system_clock;
using ::vexa::platform::IniFile;

constexpr auto kDay = hours(24);

// The cache folder itself is left at 0755, as a user's may be; privacy is expected of the two
// folders below it, which the call creates.
TEST(BrowserData, FolderIsPrivateInTheUserCache) {
    InfoEnvironment env;
    ::chmod(env.Cache().c_str(), 0755);
    const std::wstring folder = BrowserDataFolder();
    EXPECT_EQ(std::filesystem::path(folder), env.Cache() / "VEXA" / "VEXA_Network");
    struct stat info {};
    ASSERT_EQ(::stat(env.Cache().c_str(), &info), 0);
    for (const auto& path : {env.Cache() / "VEXA", env.Cache() / "VEXA" / "VEXA_Network"}) {
        // lstat looks at the entry itself, so a link would not pass on the mode of its target. The
        // mask 07777 also covers the set-id and sticky bits, so 0700 must be the whole mode.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << path;
    }
    // A folder that another made readable is made private again.
    ::chmod((env.Cache() / "VEXA" / "VEXA_Network").c_str(), 0777);
    // The second call finds the folder already there with mode 0777; it must return the same path
    // and bring the mode back to 0700.
    EXPECT_EQ(BrowserDataFolder(), folder);
    ASSERT_EQ(::lstat((env.Cache() / "VEXA" / "VEXA_Network").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(BrowserData, FolderPlantedAsALinkIsRefused) {
    InfoEnvironment env;
    // The link's target is a real folder, so code that simply followed the link would succeed. The
    // empty result shows that the link itself is noticed.
    std::filesystem::create_directories(env.Root() / "elsewhere");
    std::filesystem::create_directories(env.Cache() / "VEXA");
    std::filesystem::create_directory_symlink(env.Root() / "elsewhere",
                                              env.Cache() / "VEXA" / "VEXA_Network");
    EXPECT_EQ(BrowserDataFolder(), L"");
}

TEST(BrowserData, ClearingIsDueOnceTheLastIsMoreThanFifteenDaysOld) {
    InfoEnvironment env;
    const std::wstring folder = BrowserDataFolder();
    // A fixed instant is passed in as "now", so the result does not depend on the day the test
    // runs.
    const Clock::time_point cleared = Clock::from_time_t(1'760'000'000);
    // Never cleared: due.
    EXPECT_TRUE(BrowsingDataClearingDue(folder, cleared));
    ASSERT_TRUE(StampBrowsingDataCleared(folder, cleared));
    // The limit is strict: exactly 15 days after the stamp is not yet due, 16 days is.
    struct Case {
        Clock::duration after;
        bool due;
    } cases[] = {
        {kDay * 0, false}, {kDay * 14, false}, {kDay * 15, false},
        {kDay * 16, true}, {-kDay, true},  // a stamp from the future is not trusted
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowsingDataClearingDue(folder, cleared + c.after), c.due)
            << std::chrono::duration_cast<hours>(c.after).count() / 24 << " days";
    // At zero days a readable stamp gives "not due", as in the first case above, so the true
    // result here can only come from the text that does not parse.
    std::ofstream(std::filesystem::path(folder) / "LastCleared") << "garbage";
    EXPECT_TRUE(BrowsingDataClearingDue(folder, cleared));
}

TEST(PageSettings, AddressesAreHttpOrHttpsOrRefusedWithALogLine) {
    // A missing key and an empty value both give the default host. A trailing slash is not doubled
    // before the page path, and the scheme is matched without regard to case but kept as written.
    // Another scheme, or none, gives an empty address.
    struct Case {
        const char* value;  // nullptr: key missing
        std::wstring news;
    } cases[] = {
        {nullptr, L"https://news.dorvane.com/marketnews/index.asp"},
        {"", L"https://news.dorvane.com/marketnews/index.asp"},
        {"https://news.example.com/", L"https://news.example.com/marketnews/index.asp"},
        {"HTTP://127.0.0.1:8080", L"HTTP://127.0.0.1:8080/marketnews/index.asp"},
        {"file:///etc", L""},
        {"javascript:alert(1)", L""},
        {"ftp://news.example.com", L""},
        {"news.example.com", L""},
    };
    for (const Case& c : cases) {
        // A new folder and a new log for each case, so a refusal logged by one case cannot satisfy
        // the check of the next.
        InfoEnvironment env;
        CapturedLog log;
        env.Settings(c.value ? std::string("[Pages]\nNewsHost=") + c.value + "\n" : "");
        EXPECT_EQ(NewsPageAddress(), c.news) << (c.value ? c.value : "(missing)");
        // Checked in both directions: a refused value must be logged with its key, and an accepted
        // or defaulted one must not be.
        EXPECT_EQ(log.Has(L"NewsHost"), c.news.empty()) << (c.value ? c.value : "(missing)");
    }
    InfoEnvironment env;
    CapturedLog log;
    env.Settings("[Pages]\nContractInfoHost=file:///tmp\nChartDownload=data:text/html,x\n");
    EXPECT_EQ(ContractInfoHostSetting(), L"");
    EXPECT_EQ(ChartDownloadAddress(), L"");
    EXPECT_TRUE(log.Has(L"ContractInfoHost"));
    EXPECT_TRUE(log.Has(L"ChartDownload"));
    // The file is rewritten within the same environment, so this also shows that the setting is
    // read anew on each call. The host comes back without its trailing slash, ready for a path to
    // be appended.
    env.Settings("[Pages]\nContractInfoHost=https://info.example.com/\n");
    EXPECT_EQ(ContractInfoHostSetting(), L"https://info.example.com");
}

TEST(ChartLookup, PathValueIsAFolderThatTheProgramNameFollowsDirectly) {
    // One character below the limit. Replacing the first character with a slash keeps that length,
    // the longest value that is read; putting a slash in front makes it one longer, and the value
    // is passed over.
    const std::string limit(kChartPathLimit - 1, 'a');
    struct Case {
        const char* name;
        std::string user, machine;
        std::wstring located;
    } cases[] = {
        {"user value with a trailing slash", "/opt/Chart/", "", L"/opt/Chart/Kurvex"},
        {"glued to the last folder", "/opt/Chart", "", L"/opt/ChartKurvex"},
        {"machine value when the user has none", "", "/srv/Chart/", L"/srv/Chart/Kurvex"},
        {"user before machine", "/u/", "/m/", L"/u/Kurvex"},
        {"neither: the default", "", "", L"/default/Kurvex"},
        {"259 characters are read", "/" + limit.substr(1), "",
         ::vexa::platform::Utf8ToWide("/" + limit.substr(1)) + L"Kurvex"},
        {"260 characters are not", "/" + limit, "", L"/default/Kurvex"},
        {"260 characters: the machine's value next", "/" + limit, "/m/", L"/m/Kurvex"},
    };
    for (const Case& c : cases) {
        IniFile user, machine;
        // An empty string in the table stands for a key that is not there, so nothing is set for
        // it.
        if (!c.user.empty()) user.SetString("Chart", "Path", c.user);
        if (!c.machine.empty()) machine.SetString("Chart", "Path", c.machine);
        EXPECT_EQ(LocateChartProgram(user, machine, L"/default/Kurvex"), c.located) << c.name;
    }
}

TEST(ChartLookup, ReadsTheUsersSettingsThenTheMachineWideCopy) {
    InfoEnvironment env;
    const auto common = env.Root() / "common";
    std::filesystem::create_directories(common);
    ::setenv("VEXA_COMMON_DATA", common.c_str(), 1);
    std::ofstream(common / "VEXA.ini") << "[Chart]\nPath=/machine/\n";
    // The user's file has a default path but no [Chart] Path. The machine's Path must still win,
    // because the default comes last, after both files.
    env.Settings("[Pages]\nChartDefaultPath=/fallback/Kurvex\n");
    EXPECT_EQ(LocateChartProgram(), L"/machine/Kurvex");
    // This replaces the user's whole file while the machine's copy still holds /machine/, so the
    // result shows that the user's value goes first.
    env.Settings("[Chart]\nPath=/user/\n");
    EXPECT_EQ(LocateChartProgram(), L"/user/Kurvex");
    // With the machine's file gone and no Path in the user's, only the default is left. It is a
    // full program path, so no name is added to it.
    std::filesystem::remove(common / "VEXA.ini");
    env.Settings("[Pages]\nChartDefaultPath=/fallback/Kurvex\n");
    EXPECT_EQ(LocateChartProgram(), L"/fallback/Kurvex");
    ::unsetenv("VEXA_COMMON_DATA");
}

TEST(ChartLaunch, CommandLinePerDisplayLanguage) {
    for (int language : {0, 1, 2}) {
        // Each option and its value are separate elements, so no quoting is involved. The language
        // becomes one digit: 2 gives L'0' + 2, which is "2".
        const std::vector<std::wstring> expected = {
            L"-k", L"12345abcdefghi",
            L"-u", L"user1",
            L"-c", L"HSI_INDEX",
            L"-l", std::wstring(1, static_cast<wchar_t>(L'0' + language))};
        EXPECT_EQ(ChartArguments(L"12345abcdefghi", language), expected) << language;
    }
}

// Plays the user in the installer dialog. On a cancel `path` is left as it was and the result is
// false; `runs` tells whether the dialog was reached at all.
struct ScriptedInstaller : ChartInstaller {
    int runs = 0;
    bool choose = false;
    std::wstring chosen;
    bool run(std::wstring& path) override {
        ++runs;
        if (choose) path = chosen;
        return choose;
    }
};

TEST(ChartLaunch, StartsAnExecutableOrLeadsToTheInstaller) {
    InfoEnvironment env;
    const std::string program = env.MakeFile("Chart/Kurvex", 0755);
    // Mode 0644 has no execute bit, so this file exists but cannot be started.
    const std::string plain = env.MakeFile("Chart/notes.txt", 0644);
    const std::wstring folder = ::vexa::platform::Utf8ToWide((env.Root() / "Chart").string());
    // The installer is offered only when nothing exists at the located path. A file or folder that
    // is there but is not a program ends as NotAProgram without it, and the installer's own choice
    // goes through the same check.
    struct Case {
        const char* name;
        std::wstring located;
        bool installerChooses;
        std::wstring chosen;
        int installerRuns;
        ChartLaunch result;
        std::wstring startedProgram;  // empty: nothing started
    } cases[] = {
        {"found", folder + L"/Kurvex", false, L"", 0, ChartLaunch::Started, folder + L"/Kurvex"},
        {"glued path leads to the installer, cancelled", folder + L"Kurvex", false, L"", 1,
         ChartLaunch::NoProgram, L""},
        {"installer's choice started", folder + L"Kurvex", true, folder + L"/Kurvex", 1,
         ChartLaunch::Started, folder + L"/Kurvex"},
        {"a chosen file that is not a program", L"/nowhere/Kurvex", true, folder + L"/notes.txt", 1,
         ChartLaunch::NotAProgram, L""},
        {"a file there that is not a program", folder + L"/notes.txt", false, L"", 0,
         ChartLaunch::NotAProgram, L""},
        {"a folder there", folder, false, L"", 0, ChartLaunch::NotAProgram, L""},
    };
    // Without the launch value the program would refuse the launch: nothing is started.
    {
        RecordingStarter starter;
        ScriptedInstaller installer;
        EXPECT_EQ(LaunchChart(folder + L"/Kurvex", installer, L"", 2), ChartLaunch::NoLaunchValue);
        EXPECT_TRUE(starter.started.empty());
    }
    for (const Case& c : cases) {
        // Fresh recorders for each case keep the counts below independent of the cases before.
        RecordingStarter starter;
        ScriptedInstaller installer;
        installer.choose = c.installerChooses;
        installer.chosen = c.chosen;
        CapturedLog log;
        EXPECT_EQ(LaunchChart(c.located, installer, L"12345abcdefghi", 2), c.result) << c.name;
        EXPECT_EQ(installer.runs, c.installerRuns) << c.name;
        // ASSERT rather than EXPECT, because started[0] is read below and must exist.
        ASSERT_EQ(starter.started.size(), c.startedProgram.empty() ? 0u : 1u) << c.name;
        if (c.startedProgram.empty()) continue;
        EXPECT_EQ(starter.started[0].program, c.startedProgram) << c.name;
        EXPECT_EQ(starter.started[0].arguments, ChartArguments(L"12345abcdefghi", 2)) << c.name;
        // The launch value belongs in the program's arguments alone, so the lines logged during a
        // successful start are searched for it.
        for (const auto& line : log.lines)
            EXPECT_EQ(line.find(L"12345abcdefghi"), std::wstring::npos) << "launch value logged";
    }
    (void)program;
    (void)plain;
}

TEST(ChartLaunch, ExecutableFileRule) {
    InfoEnvironment env;
    const std::string program = env.MakeFile("bin/tool", 0700);
    // Mode 0610 gives execute permission to the group but not to the owner. It still counts, so
    // one execute bit of any class is enough.
    const std::string groupOnly = env.MakeFile("bin/group", 0610);
    const std::string plain = env.MakeFile("bin/plain", 0600);
    std::filesystem::create_symlink(program, env.Root() / "bin" / "link");
    // A link is judged by its target. A folder is refused although its mode has execute bits, and
    // a missing or empty path gives false rather than an error.
    struct Case {
        std::string path;
        bool executable;
    } cases[] = {
        {program, true},
        {groupOnly, true},
        {plain, false},
        {(env.Root() / "bin" / "link").string(), true},
        {env.Root().string(), false},
        {(env.Root() / "missing").string(), false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsExecutableFile(::vexa::platform::Utf8ToWide(c.path)), c.executable) << c.path;
}

TEST(ChartInstallerDownload, OpensTheAddressAndStartsNothing) {
    InfoEnvironment env;
    RecordingLauncher launcher;
    RecordingStarter starter;
    CapturedLog log;
    env.Settings("[Pages]\nChartDownload=https://dl.example.com/chart/setup.run\n");
    EXPECT_TRUE(OpenChartDownload());
    EXPECT_EQ(launcher.opened,
              std::vector<std::wstring>{L"https://dl.example.com/chart/setup.run"});
    // The refused address must not reach the launcher, so the count of opened addresses stays at
    // the one from the first call.
    env.Settings("[Pages]\nChartDownload=file:///tmp/setup.run\n");
    EXPECT_FALSE(OpenChartDownload());
    EXPECT_EQ(launcher.opened.size(), 1u);
    EXPECT_TRUE(starter.started.empty());
    EXPECT_TRUE(log.Has(L"ChartDownload"));
}

}  // namespace
}  // namespace vexa_test
