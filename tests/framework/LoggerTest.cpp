/*
 * Checks a console logger through the text it prints. The fixture creates a fresh logger for each
 * test, and Output captures standard output around one call, so a test compares the complete line,
 * prefix and newline included, or an empty string when the message is dropped.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/ConsoleLogger.h"

namespace qmx::tbx {
namespace {

class ConsoleLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so Output does not
        // dereference an empty pointer.
        ASSERT_EQ(ZqCreateObject<ConsoleLogger>(static_cast<exl::ILogger**>(&m_logger)), 0);
    }

    template <typename Call>
    std::string Output(Call call) {
        ::testing::internal::CaptureStdout();
        call(*m_logger);
        return ::testing::internal::GetCapturedStdout();
    }

    ZqSharedPtrT<exl::ILogger> m_logger;
};

TEST_F(ConsoleLoggerTest, LevelsChooseTheLine) {
    struct Case {
        int level;
        const char* line;
    };
    const Case cases[] = {
        {3, "exception:m\n"},
        {4, "warn:m\n"},
        {6, "info:m\n"},
        {7, "dbg:m\n"},
        {8, "dbg:m\n"},
        {0, ""},
        {2, ""},
        {5, ""},
        {9, ""},
        {-1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Output([&](exl::ILogger& l) { l.Log(c.level, "m"); }), c.line) << c.level;
    }
}

TEST_F(ConsoleLoggerTest, TextIsNeverAFormat) {
    EXPECT_EQ(Output([](exl::ILogger& l) { l.Warn("100% %s %n"); }), "warn:100% %s %n\n");
}

TEST_F(ConsoleLoggerTest, FormattedTextsThatDoNotFitAreDroppedWhole) {
    // 2047 characters and a terminator take 2048 bytes. One character more prints nothing at all,
    // not even the prefix or a shortened text.
    const std::string fits(2047, 'x');
    EXPECT_EQ(Output([&](exl::ILogger& l) { l.InfoF("%s", fits.c_str()); }), "info:" + fits + "\n");
    const std::string tooLong(2048, 'x');
    EXPECT_EQ(Output([&](exl::ILogger& l) { l.InfoF("%s", tooLong.c_str()); }), "");
    EXPECT_EQ(Output([](exl::ILogger& l) { l.DebugF("%d-%s", 7, "a"); }), "dbg:7-a\n");
    EXPECT_EQ(Output([](exl::ILogger& l) { l.ExceptionF("e%d", 1); }), "exception:e1\n");
    EXPECT_EQ(Output([](exl::ILogger& l) { l.WarnF("w"); }), "warn:w\n");
    EXPECT_EQ(Output([](exl::ILogger& l) { l.LogFormat(5, "dropped"); }), "");
    EXPECT_EQ(Output([](exl::ILogger& l) { l.LogFormat(6, "%s", "kept"); }), "info:kept\n");
}

}  // namespace
}  // namespace qmx::tbx
