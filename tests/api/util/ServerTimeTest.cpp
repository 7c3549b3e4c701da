/*
 * Runs table-driven checks on date-time text parsing, file-time arithmetic and URL splitting. The
 * time tests share a fixture that pins the zone to UTC, so expected fields do not depend on the
 * machine. The parse table feeds each text to ParseServerTime over a prefilled SYSTEMTIME, which
 * shows both what is written and what is left alone. The URL table needs no fixture and compares
 * the pieces only where a split is expected.
 */
#include "api/util/ServerTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "api/util/HttpGet.h"
#include "tests/platform/CalendarTime.h"

namespace dorvane::vexa::api {
namespace {

using vexa_test::CalendarTime;

class ServerTimeTest : public ::testing::Test {
protected:
    // The parser goes through the local time zone; pin it.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

// When parses is false the six numbers are never read; their zeros are filler, not expected
// output.
struct ParseCase {
    const wchar_t* text;
    bool parses;
    int year, month, day, hour, minute, second;
};

TEST_F(ServerTimeTest, ParsesFixedPositionsWithinTheirRanges) {
    // Month 0 and an impossible day roll over, but an hour, minute or second past its range is
    // refused. 30 February 2024 is one day past the 29th, so it becomes 1 March, while 24:00:00
    // fails instead of becoming the next midnight.
    const ParseCase cases[] = {
        {L"2024-03-02 09:05:03", true, 2024, 3, 2, 9, 5, 3},
        {L"2024/03/02T23:59:59", true, 2024, 3, 2, 23, 59, 59},  // separators not checked
        {L"1970-01-01 00:00:00", true, 1970, 1, 1, 0, 0, 0},
        {L"2024-02-30 10:00:00", true, 2024, 3, 1, 10, 0, 0},    // normalised by the calendar
        {L"2024-00-15 10:00:00", true, 2023, 12, 15, 10, 0, 0},  // month 0 is the one before
        {L"1969-12-31 23:59:59", false, 0, 0, 0, 0, 0, 0},
        {L"3001-01-01 00:00:00", false, 0, 0, 0, 0, 0, 0},
        {L"2024-13-01 00:00:00", false, 0, 0, 0, 0, 0, 0},
        {L"2024-03-02 24:00:00", false, 0, 0, 0, 0, 0, 0},
        {L"2024-03-02 09:60:00", false, 0, 0, 0, 0, 0, 0},
        {L"2024-03-02 09:05:60", false, 0, 0, 0, 0, 0, 0},
        {L"2024-03-02 09:05", false, 0, 0, 0, 0, 0, 0},
        {L"2024-03-xx 09:05:03", false, 0, 0, 0, 0, 0, 0},
        {L"", false, 0, 0, 0, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        // The prefilled values differ from those of the rows, so a field the parser forgets to
        // set, or sets before failing, shows up.
        SYSTEMTIME out = CalendarTime(1999, 9, 9, 9, 9, 9);
        out.wDayOfWeek = 6;
        out.wMilliseconds = 123;
        const SYSTEMTIME before = out;
        ASSERT_EQ(ParseServerTime(c.text, out), c.parses) << testing::PrintToString(c.text);
        if (!c.parses) {
            // A refused text must leave the caller's time untouched, so the whole structure is
            // compared, not just the six parsed fields.
            EXPECT_EQ(0, std::memcmp(&before, &out, sizeof out));
            continue;
        }
        EXPECT_EQ(out.wYear, c.year);
        EXPECT_EQ(out.wMonth, c.month);
        EXPECT_EQ(out.wDay, c.day);
        EXPECT_EQ(out.wHour, c.hour);
        EXPECT_EQ(out.wMinute, c.minute);
        EXPECT_EQ(out.wSecond, c.second);
        EXPECT_EQ(out.wDayOfWeek, 6);  // kept
        EXPECT_EQ(out.wMilliseconds, 123);
    }
}

// The later time goes first in SecondsBetween: 1 March less 28 February 2024 is two days, 172800
// s.
TEST_F(ServerTimeTest, SecondsBetweenAndAddSecondsAgreeWithTheCalendar) {
    // 2024 is a leap year: 29 February exists.
    EXPECT_EQ(SecondsBetween(CalendarTime(2024, 3, 1, 0, 0, 0), CalendarTime(2024, 2, 28, 0, 0, 0)),
              2u * 86400);
    EXPECT_EQ(SecondsBetween(CalendarTime(2024, 3, 2, 9, 5, 3), CalendarTime(2024, 3, 2, 9, 5, 3)),
              0u);
    // With the earlier time first, the difference of -10000000 ticks of 100 ns wraps in 64 bits
    // before the division, giving 1844674407369 rather than -1.
    EXPECT_EQ(SecondsBetween(CalendarTime(2024, 1, 1, 0, 0, 0), CalendarTime(2024, 1, 1, 0, 0, 1)),
              ((0ull - 10000000ull) / 10000000ull));  // unsigned wrap
    SYSTEMTIME moved{};
    // 23:59:30 plus 45 s is 00:00:15 the next day, which carries through day, month and year; the
    // weekday is worked out afresh too.
    ASSERT_TRUE(AddSeconds(CalendarTime(2023, 12, 31, 23, 59, 30), 45, moved));
    EXPECT_EQ(moved.wYear, 2024);
    EXPECT_EQ(moved.wMonth, 1);
    EXPECT_EQ(moved.wDay, 1);
    EXPECT_EQ(moved.wSecond, 15);
    EXPECT_EQ(moved.wDayOfWeek, 1);  // 1 January 2024 was a Monday
    ASSERT_TRUE(AddSeconds(CalendarTime(2024, 3, 1, 0, 0, 0), -86400, moved));
    EXPECT_EQ(moved.wMonth, 2);
    EXPECT_EQ(moved.wDay, 29);
    // Unix epoch as a file time: 11644473600 s after 1601.
    EXPECT_EQ(SystemTimeToFileTime(CalendarTime(1970, 1, 1, 0, 0, 0)), 116444736000000000ull);
    // Zero is the failure value here. Unlike the parser, this conversion refuses 29 February in a
    // common year instead of rolling it over.
    EXPECT_FALSE(SystemTimeToFileTime(CalendarTime(2023, 2, 29, 0, 0, 0)));
    // File times count from the start of 1601, so one second earlier cannot be expressed.
    EXPECT_FALSE(AddSeconds(CalendarTime(1601, 1, 1, 0, 0, 0), -1, moved));
}

struct UrlCase {
    const wchar_t* url;
    bool splits;
    bool secure;
    const wchar_t* host;
    int port;
    const wchar_t* path;
};

TEST(UrlSplitTest, SchemeHostPortAndPath) {
    // A missing port follows the scheme, 80 or 443, and a missing path becomes "/". A colon after
    // the first slash of the path is part of the path, as in /p:q. Schemes match in lower case
    // only, and 65536 is one past the largest port.
    const UrlCase cases[] = {
        {L"http://example.com", true, false, L"example.com", 80, L"/"},
        {L"https://example.com:8443/a", true, true, L"example.com", 8443, L"/a"},
        {L"https://h/ATS/VEXAIP_TCP.asp", true, true, L"h", 443, L"/ATS/VEXAIP_TCP.asp"},
        {L"http://h:81", true, false, L"h", 81, L"/"},
        {L"http://h/p:q", true, false, L"h", 80, L"/p:q"},
        {L"ftp://h/a", false, false, L"", 0, L""},
        {L"HTTP://h/a", false, false, L"", 0, L""},
        {L"h/a", false, false, L"", 0, L""},
        {L"http://h:x/a", false, false, L"", 0, L""},  // a port that is not a number
        {L"http://h:0/a", false, false, L"", 0, L""},
        {L"http://h:65536", false, false, L"", 0, L""},
        {L"http:///a", false, false, L"", 0, L""},
    };
    for (const UrlCase& c : cases) {
        const std::optional<UrlParts> parts = SplitUrl(c.url);
        // Stops the test on a wrong verdict, so the lines below read parts only when it holds a
        // value.
        ASSERT_EQ(parts.has_value(), c.splits) << testing::PrintToString(c.url);
        if (!parts) continue;
        EXPECT_EQ(parts->secure, c.secure);
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->port, c.port);
        EXPECT_EQ(parts->path, c.path);
    }
}

}  // namespace
}  // namespace dorvane::vexa::api
