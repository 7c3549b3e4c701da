/*
 * Checks the log file writer and the JSON line builders by comparing the text they produce with
 * exact expected strings. The file tests use a fixture that swaps the process-wide clock, debug
 * sink and data folder for its own, so file names and stamps are predictable and files can be aged
 * by moving the clock. The logger tests send calls through LogCapture, then read the file back
 * without separators and stamps, so they need no fixed time. Some lines are also built directly:
 * fields are added first, and the closing call returns the finished text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/diagnostics/ApiTraceLine.h"
#include "api/diagnostics/LogFileWriter.h"
#include "api/diagnostics/PLoggerHelper.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "tests/api/diagnostics/LogCapture.h"

namespace dorvane::vexa::api {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

class FixedClock : public ::vexa::platform::Clock {
public:
    std::uint64_t SteadyMilliseconds() override { return 0; }
    // Reads the public field on each call, so a test moves time just by assigning to it, even
    // while a writer is in use.
    std::chrono::system_clock::time_point Now() override { return now; }
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

// 2024-03-02 09:05:03.007 UTC.
std::chrono::system_clock::time_point March2() {
    // The 7 ms are added because time_t holds whole seconds; they show up as .007 in the line
    // stamps, while the file name stops at the seconds.
    return std::chrono::system_clock::from_time_t(1709370303) + 7ms;
}

class LogFileTest : public ::testing::Test {
protected:
    // The time zone is pinned first because the expected names and stamps are UTC text. The
    // previous clock and sink are kept so that TearDown can put them back.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        m_previousClock = ::vexa::platform::SetClock(&m_clock);
        // Captures this, so the sink must not stay installed after the fixture is gone.
        m_previousSink = ::vexa::platform::SetDebugSink([this](std::string_view t) { m_debug += t; });
        ::setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1);
    }
    // Runs while the members still exist, so the process never keeps a pointer to a destroyed
    // m_clock or a sink that appends to a destroyed m_debug.
    void TearDown() override {
        ::vexa::platform::SetClock(m_previousClock);
        ::vexa::platform::SetDebugSink(m_previousSink);
        ::unsetenv("XDG_DATA_HOME");
    }
    std::string Logs() const { return m_dir.Path() + "/VEXA/Dorvane Securities/VEXA/logs"; }
    // Binary mode keeps CR LF as written. A file that can't be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ZqL::IO::test::TempDir m_dir;
    FixedClock m_clock;
    ::vexa::platform::Clock* m_previousClock = nullptr;
    ::vexa::platform::DebugSink m_previousSink;
    // Sink texts are appended with no separator, so a comparison with the whole string also proves
    // that nothing else was sent.
    std::string m_debug;
};

const std::string kSeparator(44, '-');

TEST_F(LogFileTest, FirstLineMakesFoldersAndAStampedFile) {
    // Set before the first write, because both the file name and the line stamps are expected to
    // show this time.
    m_clock.now = March2();
    LogFileWriter writer;
    writer.Enable(true);
    EXPECT_EQ(m_debug, "VEXAAPP: create folder failed. detail:[Dorvane Securities]");  // nothing to purge
    writer.WriteLine("");  // nothing, and no file
    EXPECT_FALSE(fs::exists(Logs()));
    // The first text that isn't empty creates the folders and the file, with two separator lines
    // ahead of it.
    writer.WriteLine("abc");
    writer.WriteLine(std::string("{\"k\":1}"));
    const std::string expectedPath =
        Logs() + "/VEXAAPP_20240302090503_" + std::to_string(::getpid()) + ".log";
    ASSERT_EQ(writer.FilePath(), expectedPath);
    // The second write adds only its own line; the separators appear once per file.
    EXPECT_EQ(Read(expectedPath), kSeparator + "\r\n" + kSeparator + "\r\n" +
                                      "2024-03-02 09:05:03.007 abc\r\n" +
                                      "2024-03-02 09:05:03.007 {\"k\":1}\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(expectedPath.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second file in the same second does not overwrite the first.
    writer.Close();
    // After Close the next line opens a new file. The clock hasn't moved and the process id is the
    // same, so the name would repeat; the suffix _2 keeps the two apart.
    writer.WriteLine("def");
    EXPECT_EQ(writer.FilePath(),
              Logs() + "/VEXAAPP_20240302090503_" + std::to_string(::getpid()) + "_2.log");
    EXPECT_NE(Read(expectedPath).find("abc"), std::string::npos);
}

TEST_F(LogFileTest, DisabledWritesNothing) {
    LogFileWriter writer;
    writer.Enable(false);
    writer.WriteLine("abc");
    EXPECT_TRUE(writer.FilePath().empty());
    EXPECT_FALSE(fs::exists(Logs()));
    // Searches instead of comparing the whole text, since the sink may hold other messages as
    // well.
    EXPECT_NE(m_debug.find("VEXAAPP: Log is disabled"), std::string::npos);
}

TEST_F(LogFileTest, PurgeDeletesOnlyOldLogFiles) {
    fs::create_directories(Logs());
    // Both name forms the writer produces: the plain one and the one with a counter after the
    // process id.
    const std::vector<std::string> logs = {"VEXAAPP_20240101000000_1.log",
                                           "VEXAAPP_20240101000000_1_2.log"};
    // Near misses that must survive at any age: a foreign name, and one with the right prefix and
    // extension but no stamp or number.
    const std::vector<std::string> others = {"notes.txt", "VEXAAPP_notes.log"};
    for (const auto& name : logs) std::ofstream(Logs() + "/" + name) << "x";
    for (const auto& name : others) std::ofstream(Logs() + "/" + name) << "x";
    // A link named like a log is never followed or deleted.
    std::ofstream(m_dir.File("outside.log")) << "keep";
    fs::create_symlink(m_dir.File("outside.log"), Logs() + "/VEXAAPP_20240101000000_9.log");

    // Real time, not m_clock, because the file system stamps the files with it. The names say
    // January 2024, yet the files survive the first check, so age comes from the file's own time
    // and not from its name.
    const auto made = std::chrono::system_clock::now();
    m_clock.now = made + 30 * 24h + 23h;  // 30 days and 23 hours: kept
    LogFileWriter writer;
    writer.Enable(false);
    for (const auto& name : logs) EXPECT_TRUE(fs::exists(Logs() + "/" + name)) << name;

    m_clock.now = made + 31 * 24h + 1min;  // 31 days: deleted, whatever the switch
    // The count covers the two logs only; the link and the other files are neither deleted nor
    // counted.
    EXPECT_EQ(LogFileWriter::DeleteOldFiles(LogFileWriter::kKeepDays), 2);
    for (const auto& name : logs) EXPECT_FALSE(fs::exists(Logs() + "/" + name)) << name;
    for (const auto& name : others) EXPECT_TRUE(fs::exists(Logs() + "/" + name)) << name;
    // Tests the link itself, as fs::exists would follow it and report on the target.
    EXPECT_TRUE(fs::is_symlink(Logs() + "/VEXAAPP_20240101000000_9.log"));
    EXPECT_EQ(Read(m_dir.File("outside.log")), "keep");
}

TEST(JsonLoggerTest, LineFormsAndSwitches) {
    test::LogCapture log;
    // With the first switch off the other two make no difference: neither of the next two calls
    // leaves a line.
    log.logger.setOptions(false, true, true);
    EXPECT_FALSE(log.logger.enabled());
    log.logger.info("SessionManager", "initialize", "x");
    log.logger.debugText("s", "t");
    EXPECT_FALSE(log.logger.setOptions(true, false, false));
    log.logger.debugText("s", "dropped");          // slot 0 needs debug
    log.logger.debugParams("s", "a", "\"k\":1");  // slot 2 needs debug
    log.logger.info("SessionManager", "initialize", "x");
    log.logger.infoDesc(L"AgentImpl", L"login", L"\u65e5\u672c");
    // Unlike debugText and debugParams above, this form and debugParamsW are written even with the
    // debug switch off.
    log.logger.debugDesc(L"AgentImpl", L"d", L"still written");
    log.logger.debugParamsW(L"Main", L"act", L"\"k\":\"v\"");
    log.logger.infoText("Main", "say \"hi\"\\\nbye");
    // The parameters are placed between braces as given, without escaping their quotes. Only the
    // line break changes, into a backslash and an n, which keeps the record on one line.
    log.logger.infoParams("Main", "act", "\"k\":\"v\"\n");
    log.logger.warningDesc(L"W", L"a", L"d");
    log.logger.broadcast("info", "inst", "order \"1\"");
    log.logger.status("info", "inst", "\\RealTime\\HKFEFeed\\HSI", "09:00:00", 3, 9);
    log.logger.qmxInfo("connected");
    log.logger.writeRaw("");
    const std::vector<std::string> expected = {
        R"({"src":"SessionManager","level":"info","action":"initialize","desc":"x"})",
        R"({"src":"AgentImpl","level":"Info","action":"login","desc":"日本"})",
        R"({"src":"AgentImpl","level":"Debug","action":"d","desc":"still written"})",
        R"({"src":"Main","level":"Debug","action":"act","params":{"k":"v"}})",
        R"({"src":"Main","level":"info","detail":{"text":"say \"hi\"\\\nbye"}})",
        R"({"src":"Main","level":"info","action":"act","params":{"k":"v"\n}})",
        R"({"src":"W","level":"Warning","action":"a","desc":"d"})",
        R"({"src":"QMX","level":"info","action":"Broadcast","params":{"instance":"inst","type":"order","text":"order \"1\""}})",
        R"({"src":"QMX","level":"info","action":"Status","params":{"instance":"inst","last_topic":"\\RealTime\\HKFEFeed\\HSI","last_time":"09:00:00","incr":"3","total":"9"}})",
        R"({"src":"QMX","level":"info","detail":{"text":"connected"}})",
    };
    // Comparing the whole list also proves that the dropped calls and the empty raw text left no
    // line behind.
    EXPECT_EQ(log.Lines(), expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i != 5) {  // the caller's own parameters with a line break are not JSON
            // With exceptions turned off, a failed parse returns a discarded value, so a bad line
            // is reported by its index and the loop goes on.
            EXPECT_FALSE(json::parse(expected[i], nullptr, false).is_discarded()) << i;
        }
    }
}

// Groups come out in the order Local, Local_PD, DB, not in the order of adding: the account topic
// is added second but written last. Within a group the topics keep their order.
TEST(JsonLoggerTest, MessagingLinesGroupTopics) {
    MessagingLogLine grouped(0, "info", "Subscribe", "inst");
    grouped.AddTopic("\\RealTime\\HKFEFeed\\HSIZ4", "1");
    grouped.AddTopic("\\Account\\A1", "");
    grouped.AddTopic("\\RealTime\\HKFE20PD\\HSIZ4", "");
    // Joins the Local group, whose misc stays at 1 from its first topic; the 2 is not written.
    // Groups whose topic came with an empty misc have no such member.
    grouped.AddTopic("\\RealTime\\HKFEFeed\\MHIZ4", "2");
    EXPECT_EQ(grouped.Finish(),
              R"({"src":"QMX","level":"info","action":"Subscribe","params":{"instance":"inst","context":[)"
              R"({"type":"Local","topic":["\\RealTime\\HKFEFeed\\HSIZ4","\\RealTime\\HKFEFeed\\MHIZ4"],"misc":1},)"
              R"({"type":"Local_PD","topic":["\\RealTime\\HKFE20PD\\HSIZ4"]},)"
              R"({"type":"DB","topic":["\\Account\\A1"]}]}})");
    // Built with 1 instead of 0, the line carries topic and misc directly in params, without a
    // context list. The misc text goes in as JSON, not as a quoted string.
    MessagingLogLine compact(1, "info", "Subscribe", "inst");
    compact.AddTopic("\\RealTime\\KORVFeed\\X", "{\"n\":1}");
    EXPECT_EQ(compact.Finish(),
              R"({"src":"QMX","level":"info","action":"Subscribe","params":{"instance":"inst","topic":"\\RealTime\\KORVFeed\\X","misc":{"n":1}}})");
}

TEST(ApiTraceTest, ResponseCutAtTheLimitUnlessFullResponses) {
    test::LogCapture log;
    // One character over the limit of 10240, so the cut line must lose exactly one character while
    // data_size still reports 10241.
    const std::string answer(10241, 'a');
    log.logger.traceResponse("GetContracts", answer);
    log.logger.setOptions(true, true, false);
    log.logger.traceResponse("GetContracts", answer);
    log.logger.traceResponse("GetContracts", "");
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    const json cut = json::parse(lines[0]);
    EXPECT_EQ(cut["params"]["data_size"], "10241");
    EXPECT_EQ(cut["params"]["server_data"], std::string(10240, 'a'));
    EXPECT_EQ(json::parse(lines[1])["params"]["server_data"], answer);
    // An empty answer is still logged, with size 0.
    EXPECT_EQ(lines[2], R"({"src":"API","response":"GetContracts","params":{"data_size":"0","server_data":""}})");
    // Numbers are written as quoted strings, and floats with six decimals: 101.5 becomes
    // 101.500000.
    EXPECT_EQ(ApiTraceLine::Request("X").AddInt("i", -3).AddLong("l", 5).AddFloat("f", 101.5).Close(),
              R"({"src":"API","request":"X","params":{"i":"-3","l":"5","f":"101.500000"}})");
}

}  // namespace
}  // namespace dorvane::vexa::api
