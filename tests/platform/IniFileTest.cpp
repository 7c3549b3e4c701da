#include "platform/IniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/DebugOutput.h"

#include "tests/platform/TempDir.h"

namespace vexa::platform {
namespace {

using vexa_test::ScopedEnv;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(IniFileTest, NamesIgnoreCaseValuesAreTrimmedAndTheFirstOfTwoIsRead) {
    IniFile ini;
    ini.Parse(
        "\xEF\xBB\xBF; a comment\n"
        "# another\n"
        "top = before any section\n"
        "[Client]\r\n"
        "  ConnectTimeout =  7  \r\n"
        "Text = two words here \n"
        "Empty =\n"
        "Twice = 1\n"
        "twice = 2\n"
        "no equals sign\n"
        "= no name\n"
        "[ Other ] ; what follows a head is not read\n"
        "ConnectTimeout = 99\n"
        "[client]\n"
        "Late = x\n");
    const struct {
        const char* section;
        const char* key;
        const char* value;  // null: missing
    } cases[] = {
        {"client", "connecttimeout", "7"},
        {" CLIENT ", "CONNECTTIMEOUT", "7"},
        {"Client", "Text", "two words here"},
        {"Client", "Empty", ""},
        {"Client", "Twice", "1"},
        {"Other", "ConnectTimeout", "99"},
        {"", "top", "before any section"},
        {"Client", "Missing", nullptr},
        {"Missing", "ConnectTimeout", nullptr},
        {"Client", "Late", nullptr},  // only the first head of a name is read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.Has(c.section, c.key), c.value != nullptr);
        EXPECT_EQ(ini.GetString(c.section, c.key, "default"),
                  c.value != nullptr ? c.value : "default");
    }
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Client", "Other", "client"}));
    EXPECT_EQ(ini.Keys("other"), (std::vector<std::string>{"ConnectTimeout"}));
}

TEST(IniFileTest, EditsKeepCommentsAndOrder) {
    IniFile ini;
    ini.Parse("; comment\n[HTTP]\n  CAFile =  /etc/ca.pem  \r\n[Other]\nKey=1\n[http]\nlate=x\n");
    ini.SetString("other", "KEY", " 2 ");
    ini.SetString("New", "Name", "line\nbreak");
    EXPECT_EQ(ini.GetString("Other", "key"), "2");
    EXPECT_EQ(ini.GetString("new", "name"), "line break");  // a value never spans lines
    EXPECT_TRUE(ini.Remove("HTTP", "cafile"));
    EXPECT_FALSE(ini.Has("HTTP", "CAFile"));
    EXPECT_FALSE(ini.Remove("HTTP", "cafile"));
    EXPECT_EQ(ini.Text(),
              "; comment\n[HTTP]\n[Other]\nKey=2\n[http]\nlate=x\n[New]\nName=line break\n");
    EXPECT_TRUE(ini.RemoveSection("HTTP"));  // both heads of the name
    EXPECT_FALSE(ini.RemoveSection("HTTP"));
    EXPECT_EQ(ini.Text(), "; comment\n[Other]\nKey=2\n[New]\nName=line break\n");
}

TEST(IniFileTest, NumbersMustReadWholeAndInRange) {
    IniFile ini;
    ini.Parse(
        "[n]\na = 12\nb = -3\nc = 12abc\nd = \ne = 99999999999999999999999\nf = 0x10\ng = 500\n");
    const struct {
        const char* key;
        std::int64_t expected;
    } cases[] = {{"a", 12}, {"b", -3}, {"c", 42}, {"d", 42},
                 {"e", 42}, {"f", 42}, {"g", 42}, {"missing", 42}};
    for (const auto& c : cases) {
        EXPECT_EQ(ini.GetInt("N", c.key, 42, -10, 100), c.expected) << c.key;
    }
}

TEST(IniFileTest, SavesAtomicallyAndPrivatelyAndReadsBack) {
    const vexa_test::TempDir dir;
    const std::string folder = (dir.path() / "config/VEXA").string();
    const std::string path = folder + "/VEXA.ini";
    IniFile ini;
    ini.SetString("HTTP", "CAFile", "/tmp/ca.pem");
    ini.SetString("Messaging", "Password", "\xE5\xAF\x86");  // UTF-8 kept as bytes
    ASSERT_TRUE(ini.Save(path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    IniFile again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.GetString("messaging", "password"), "\xE5\xAF\x86");
    EXPECT_EQ(ReadAll(path), "[HTTP]\nCAFile=/tmp/ca.pem\n[Messaging]\nPassword=\xE5\xAF\x86\n");
    EXPECT_FALSE(again.Load(folder + "/missing.ini"));
    EXPECT_FALSE(again.Has("HTTP", "CAFile"));

    // The settings file is found through VEXA_CONFIG_HOME.
    const ScopedEnv home("VEXA_CONFIG_HOME", folder.c_str());
    EXPECT_EQ(SettingsFilePath(), path);
    EXPECT_EQ(ReadSetting("http", "cafile", "none"), "/tmp/ca.pem");
    EXPECT_EQ(ReadSetting("http", "other", "none"), "none");
    EXPECT_EQ(ReadSettingsFile().GetString("HTTP", "CAFile"), "/tmp/ca.pem");
}

TEST(IniFileTest, TheSettingsFileLivesUnderTheConfigHome) {
    const struct {
        const char* own;
        const char* config;
        const char* home;
        const char* path;
    } cases[] = {
        {"/tmp/vexa-test-home", "/tmp/xdg", "/home/u", "/tmp/vexa-test-home/VEXA.ini"},
        {nullptr, "/tmp/xdg", "/home/u", "/tmp/xdg/VEXA/VEXA.ini"},
        {"", "/tmp/xdg", "/home/u", "/tmp/xdg/VEXA/VEXA.ini"},
        {nullptr, "relative", "/home/u", "/home/u/.config/VEXA/VEXA.ini"},  // not absolute: unused
        {nullptr, nullptr, "/home/u", "/home/u/.config/VEXA/VEXA.ini"},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        const ScopedEnv own("VEXA_CONFIG_HOME", c.own);
        const ScopedEnv config("XDG_CONFIG_HOME", c.config);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(SettingsFilePath(), c.path);
    }
    // No settings file: every setting takes its default.
    const ScopedEnv own("VEXA_CONFIG_HOME", "/nonexistent");
    EXPECT_EQ(ReadSetting("Client", "ConnectTimeout", "d"), "d");
}

TEST(IniFileTest, OnePairOfSurroundingQuotesIsTakenOffWhenRead) {
    IniFile ini;
    ini.Parse(
        "[q]\n"
        "double = \"two words\"\n"
        "single = 'two words'\n"
        "blanks = \"  kept inside  \"\n"
        "empty = \"\"\n"
        "lone = \"\n"
        "mixed = \"a'\n"
        "twice = \"\"x\"\"\n"
        "inner = \"a\" \"b\"\n"
        "middle = a\"b\"\n"
        "number = \"12\"\n");
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"double", "two words"}, {"single", "two words"}, {"blanks", "  kept inside  "},
        {"empty", ""},           {"lone", "\""},          {"mixed", "\"a'"},
        {"twice", "\"x\""},      {"inner", "a\" \"b"},    {"middle", "a\"b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.GetString("Q", c.key, "default"), c.value) << c.key;
    EXPECT_EQ(ini.GetInt("q", "number", 0, 0, 100), 12);
    // A rewrite keeps the quotes, so the file reads the same afterwards.
    EXPECT_NE(ini.Text().find("double=\"two words\"\n"), std::string::npos);
}

// Runs `work` on a thread of its own and waits for it at most `deadline`. When that passes,
// `release` may free a blocked reader and the wait gets one more deadline; a thread that is
// still busy then is left to itself and the answer is empty.
template <typename R>
std::optional<R> RunWithDeadline(std::function<R()> work, std::chrono::seconds deadline,
                                 const std::function<void()>& release = {}) {
    std::packaged_task<R()> task(std::move(work));
    std::future<R> result = task.get_future();
    std::thread worker(std::move(task));
    if (result.wait_for(deadline) == std::future_status::timeout && release) release();
    if (result.wait_for(deadline) == std::future_status::timeout) {
        worker.detach();
        return std::nullopt;
    }
    worker.join();
    return result.get();
}

// Runs `work` on a thread of its own until it ends or has used `limit` of processor time; the
// answer is empty when the limit passed first (the thread is left to itself). Processor time,
// not the clock: a busy machine slows the work down but does not make it look slower.
template <typename R>
std::optional<R> RunWithinProcessorTime(std::function<R()> work, std::chrono::seconds limit) {
    std::packaged_task<R()> task(std::move(work));
    std::future<R> result = task.get_future();
    std::thread worker(std::move(task));
    clockid_t clock{};
    const bool timed = ::pthread_getcpuclockid(worker.native_handle(), &clock) == 0;
    while (result.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout) {
        timespec used{};
        if (timed && ::clock_gettime(clock, &used) == 0 &&
            std::chrono::seconds(used.tv_sec) >= limit) {
            worker.detach();
            return std::nullopt;
        }
    }
    worker.join();
    return result.get();
}

// The debug output of the scope, thread-safe (the sink is called under the output's lock).
class CapturedOutput {
public:
    CapturedOutput()
        : lines_(std::make_shared<std::vector<std::string>>()),
          previous_(SetDebugSink(
              [lines = lines_](std::string_view text) { lines->emplace_back(text); })) {}
    ~CapturedOutput() { SetDebugSink(std::move(previous_)); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    std::string Text() const {
        std::string all;
        SetDebugSink(SetDebugSink({}));  // a barrier: no sink call is in flight past this
        for (const std::string& line : *lines_) all += line;
        return all;
    }

private:
    std::shared_ptr<std::vector<std::string>> lines_;
    DebugSink previous_;
};

constexpr std::size_t kFourMiB = 4u << 20;

struct LoadResult {
    bool loaded;
    std::string value;
};

// Only regular files (also through a link) up to 4 MiB are read; anything else is refused at
// once with a message that names the file, and every setting keeps its default.
TEST(IniFileTest, ReadsOnlyRegularFilesUpToFourMiB) {
    const vexa_test::TempDir dir;
    const std::string base = dir.path().string() + "/";
    const std::string content = "[Client]\nKey = 1\n";
    std::ofstream(base + "good.ini") << content;
    ::symlink((base + "good.ini").c_str(), (base + "linked.ini").c_str());
    ::symlink("/dev/zero", (base + "zero.ini").c_str());
    ASSERT_EQ(::mkfifo((base + "fifo.ini").c_str(), 0600), 0);
    ::mkdir((base + "folder.ini").c_str(), 0700);
    std::ofstream(base + "over.ini") << content;
    ASSERT_EQ(::truncate((base + "over.ini").c_str(), static_cast<off_t>(kFourMiB + 1)), 0);
    std::ofstream(base + "at.ini")
        << content + ";" + std::string(kFourMiB - content.size() - 1, 'x');

    const struct {
        const char* file;
        bool loaded;
        const char* value;
        const char* says;  // in the message naming the file; null: no message
    } cases[] = {
        {"good.ini", true, "1", nullptr},
        {"linked.ini", true, "1", nullptr},
        {"at.ini", true, "1", nullptr},
        {"missing.ini", false, "default", nullptr},
        {"zero.ini", false, "default", "not a regular file"},
        {"fifo.ini", false, "default", "not a regular file"},
        {"folder.ini", false, "default", "not a regular file"},
        {"over.ini", false, "default", "4 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = base + c.file;
        const CapturedOutput output;
        const std::optional<LoadResult> result = RunWithDeadline<LoadResult>(
            [path] {
                IniFile ini;
                const bool loaded = ini.Load(path);
                return LoadResult{loaded, ini.GetString("client", "key", "default")};
            },
            std::chrono::seconds(20),
            [path] {  // a reader blocked on the FIFO gets its end of file
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            });
        ASSERT_TRUE(result.has_value()) << "the read did not end";
        EXPECT_EQ(result->loaded, c.loaded);
        EXPECT_EQ(result->value, c.value);
        const std::string said = output.Text();
        if (c.says == nullptr) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(path), std::string::npos) << said;
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
        }
    }
}

// A file that was refused is never written over, whether the save starts from that refused
// read or from a fresh object; each refused file is handed out once for the user to be told.
TEST(IniFileTest, ARefusedFileIsNeverWrittenOver) {
    const vexa_test::TempDir dir;
    const std::string base = dir.path().string() + "/";
    ::symlink("/dev/zero", (base + "zero.ini").c_str());
    ASSERT_EQ(::mkfifo((base + "fifo.ini").c_str(), 0600), 0);
    ::mkdir((base + "folder.ini").c_str(), 0700);
    std::ofstream(base + "over.ini") << "[Alert]\nAlert_1_Contract=HSIZ6\n";
    ASSERT_EQ(::truncate((base + "over.ini").c_str(), static_cast<off_t>(kFourMiB + 1)), 0);
    (void)TakeRefusedSettingsFiles();  // only this test's refusals below
    const struct {
        const char* file;
        mode_t type;  // what the name must still be after the save
        off_t size;   // for a regular file
    } cases[] = {
        {"zero.ini", S_IFLNK, 0},
        {"fifo.ini", S_IFIFO, 0},
        {"folder.ini", S_IFDIR, 0},
        {"over.ini", S_IFREG, static_cast<off_t>(kFourMiB + 1)},
    };
    std::vector<std::string> refused;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = base + c.file;
        const CapturedOutput output;
        IniFile read;
        EXPECT_FALSE(read.Load(path));
        EXPECT_TRUE(read.Refused());
        refused.push_back(path);
        read.SetString("Alert", "Alert_1_Contract", "HHIZ6");
        EXPECT_FALSE(read.Save(path));
        IniFile fresh;  // a save that did not read the file first
        fresh.SetString("Alert", "Alert_1_Contract", "HHIZ6");
        EXPECT_FALSE(fresh.Save(path));
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
        if (c.type == S_IFREG) {
            EXPECT_EQ(info.st_size, c.size);
        }
        EXPECT_NE(output.Text().find("not written"), std::string::npos) << output.Text();
    }
    EXPECT_EQ(TakeRefusedSettingsFiles(), refused);
    EXPECT_EQ(TakeRefusedSettingsFiles(), std::vector<std::string>{});  // each one once
    IniFile missing;
    EXPECT_FALSE(missing.Load(base + "missing.ini"));
    EXPECT_FALSE(missing.Refused());
    EXPECT_TRUE(missing.Save(base + "missing.ini"));
}

// A save through a link replaces the file the link ends at, atomically and with its mode, and
// leaves the link (and a chain of links) in place.
TEST(IniFileTest, ASaveThroughALinkWritesItsTarget) {
    const vexa_test::TempDir dir;
    const std::string base = dir.path().string() + "/";
    ::mkdir((base + "real").c_str(), 0700);
    std::ofstream(base + "real/VEXA.ini") << "[Client]\nKey=1\n";
    ASSERT_EQ(::chmod((base + "real/VEXA.ini").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real/VEXA.ini", (base + "relative.ini").c_str()), 0);
    ASSERT_EQ(::symlink((base + "relative.ini").c_str(), (base + "chain.ini").c_str()), 0);
    for (const char* name : {"relative.ini", "chain.ini"}) {
        SCOPED_TRACE(name);
        const std::string link = base + name;
        IniFile ini;
        ASSERT_TRUE(ini.Load(link));
        ini.SetString("Client", "Key", name);
        ASSERT_TRUE(ini.Save(link));
        struct stat info {};
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        ASSERT_EQ(::stat((base + "real/VEXA.ini").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(ReadAll(base + "real/VEXA.ini"), std::string("[Client]\nKey=") + name + "\n");
    }
    // A link whose target does not exist yet: the target is made (0600), the link stays.
    ASSERT_EQ(::symlink("real/new.ini", (base + "dangling.ini").c_str()), 0);
    IniFile fresh;
    fresh.SetString("Client", "Key", "2");
    ASSERT_TRUE(fresh.Save(base + "dangling.ini"));
    struct stat info {};
    ASSERT_EQ(::lstat((base + "dangling.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat((base + "real/new.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // A loop of links is not followed for ever: nothing is written.
    ASSERT_EQ(::symlink((base + "loop2.ini").c_str(), (base + "loop1.ini").c_str()), 0);
    ASSERT_EQ(::symlink((base + "loop1.ini").c_str(), (base + "loop2.ini").c_str()), 0);
    EXPECT_FALSE(fresh.Save(base + "loop1.ini"));
    ASSERT_EQ(::lstat((base + "loop1.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Hundreds of thousands of sections or keys (a file just under 4 MiB) read and are looked up
// by name, whatever the letter case, within processor time well above the work (a lookup that
// walks every entry would take far longer).
TEST(IniFileTest, ManySectionsAndKeysAreFoundByName) {
    const vexa_test::TempDir dir;
    constexpr int kCount = 300000;
    const struct {
        const char* label;
        const char* head;                      // the file's first line
        const char* tail;                      // a second line for the first name: not read
        std::function<std::string(int)> line;  // the file's lines for entry i
        std::function<std::string(int)> section;
        std::function<std::string(int)> key;
    } cases[] = {
        {"sections", "", "[s0]\nK=late\n",
         [](int i) { return "[S" + std::to_string(i) + "]\nk=" + std::to_string(i % 10) + "\n"; },
         [](int i) { return "s" + std::to_string(i); }, [](int) { return std::string("K"); }},
        {"keys", "[one]\n", "k0=late\n",
         [](int i) { return "K" + std::to_string(i) + "=" + std::to_string(i % 10) + "\n"; },
         [](int) { return std::string("ONE"); }, [](int i) { return "k" + std::to_string(i); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string text = c.head;
        for (int i = 0; i < kCount; ++i) text += c.line(i);
        text += c.tail;
        ASSERT_LT(text.size(), kFourMiB);
        const std::string path = dir.path().string() + "/many.ini";
        std::ofstream(path) << text;
        const std::optional<int> found = RunWithinProcessorTime<int>(
            // By value: a worker past its deadline is left running.
            [path, section = c.section, key = c.key] {
                IniFile ini;
                if (!ini.Load(path)) return -1;
                int matches = 0;
                for (int i = 0; i < kCount; ++i)
                    matches += ini.GetString(section(i), key(i)) == std::to_string(i % 10);
                return matches;
            },
            std::chrono::seconds(30));
        ASSERT_TRUE(found.has_value()) << "the lookups took over 30 s of processor time";
        EXPECT_EQ(*found, kCount);
    }
}

}  // namespace
}  // namespace vexa::platform
