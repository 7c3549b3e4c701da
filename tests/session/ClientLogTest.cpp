/*
 * Checks the client log through the file it leaves on disk: line format, appending, permissions, a
 * missing folder and writing from several threads. The fixture gives each test an empty folder,
 * the test opens a ClientLog in it and writes, and Contents reads the bytes back for comparison.
 */
#include "client/session/ClientLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/foundation/FixedDateClock.h"

namespace {

using namespace vexa::client;
using vexa_test::FixedDateClock;

namespace fs = std::filesystem;

class ClientLogTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel out of each other's
        // folders.
        dir = fs::temp_directory_path() /
              ("vexa-clientlog-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "log");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Contents() {
        // Binary mode, so that the carriage returns are compared as written.
        std::ifstream in(dir / "log" / "VEXAClient.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir;
};

TEST_F(ClientLogTest, LineIsTimeBlankTextCarriageReturnLineFeed) {
    FixedDateClock clock(2026, 1, 15, 9, 5, 7);
    ClientLog log;
    ASSERT_TRUE(log.Open((dir / "log" / "VEXAClient.log").string()));
    log.Write("ReConnect");
    log.Write("");
    // The log is still open here, so Write must have passed its line to the file before returning.
    EXPECT_EQ(Contents(), "09:05:07 ReConnect\r\n09:05:07 \r\n");
}

TEST_F(ClientLogTest, AppendsAcrossRuns) {
    FixedDateClock clock(2026, 1, 15, 23, 59, 59);
    for (const char* text : {"first", "second"}) {
        // The log is destroyed at the end of each round, so the second one opens a file that
        // already has a line.
        ClientLog log;
        ASSERT_TRUE(log.Open((dir / "log" / "VEXAClient.log").string()));
        log.Write(text);
    }
    EXPECT_EQ(Contents(), "23:59:59 first\r\n23:59:59 second\r\n");
}

// The log holds the gateway's answers: it is the user's alone, whatever the umask allows.
TEST_F(ClientLogTest, TheFileIsCreatedForTheUserAlone) {
    // With this umask a file created with mode 0666 would end up as 0644, so 0600 must come from
    // Open itself. The umask belongs to the whole process and is put back before the first
    // assertion can leave the test.
    const mode_t previous = ::umask(022);
    ClientLog log;
    const bool opened = log.Open((dir / "log" / "VEXAClient.log").string());
    ::umask(previous);
    ASSERT_TRUE(opened);
    log.Write("first line");
    struct stat status {};
    ASSERT_EQ(::stat((dir / "log" / "VEXAClient.log").c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ClientLogTest, WithoutTheFolderNothingIsWrittenAndNothingFails) {
    ClientLog log;
    EXPECT_FALSE(log.Open((dir / "missing" / "VEXAClient.log").string()));
    EXPECT_FALSE(log.IsOpen());
    log.Write("lost");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(ClientLogTest, LinesOfThreadsNeverInterleave) {
    ClientLog log;
    ASSERT_TRUE(log.Open((dir / "log" / "VEXAClient.log").string()));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&log, t] {
            const std::string text = "thread-" + std::to_string(t) + std::string(200, 'x');
            for (int i = 0; i < 100; ++i) log.Write(text);
        });
    }
    for (auto& w : writers) w.join();
    const std::string all = Contents();
    // The time is matched by pattern, as no fixed clock is set here.
    const std::regex line("\\d\\d:\\d\\d:\\d\\d thread-[0-3]x{200}\r\n");
    std::size_t lines = 0;
    for (std::sregex_iterator it(all.begin(), all.end(), line), end; it != end; ++it) {
        // Matches must follow each other without a gap. A line has 219 characters (8 time, 1
        // blank, 208 text, 2 line end), so the third must start at 438; a stray character between
        // lines would shift it.
        EXPECT_EQ(it->position(), static_cast<long>(lines * it->length()));
        ++lines;
    }
    EXPECT_EQ(lines, 400u);
}

}  // namespace
