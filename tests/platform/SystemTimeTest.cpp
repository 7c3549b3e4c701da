/*
 * Checks the conversion between calendar fields and 64-bit counts of 100 ns ticks since 1601-01-01
 * in both directions, against literal tick counts, so that two matching errors cannot cancel out.
 * Fields out of range have no tick count, and AddSeconds has to refuse them too and leave its
 * output alone.
 */
#include "platform/SystemTime.h"

#include <gtest/gtest.h>

#include "tests/platform/CalendarTime.h"

namespace vexa::platform {
namespace {

using vexa_test::CalendarTime;

TEST(SystemTimeTest, FileTimesOfPublishedDatesRoundTrip) {
    const struct {
        SYSTEMTIME time;
        std::uint64_t fileTime;
        int dayOfWeek;
    } cases[] = {
        {CalendarTime(1601, 1, 1), 0, 1},                      // the epoch, a Monday
        {CalendarTime(1970, 1, 1), 116444736000000000ULL, 4},  // the Unix epoch, a Thursday
        {CalendarTime(2000, 1, 1), 125911584000000000ULL, 6},  // a Saturday
        {CalendarTime(2024, 2, 29, 23, 59, 59, 999), 133537247999990000ULL, 4},
        {CalendarTime(30828, 9, 14, 2, 48, 5, 477), 0x7FFFFFFFFFFFFFFFULL / 10000 * 10000, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileTime);
        // The forward direction refuses years past 30827, as the next test shows with 30828-01-01,
        // so the last row is checked in reverse alone.
        if (c.time.wYear <= 30827) {
            EXPECT_EQ(SystemTimeToFileTime(c.time), c.fileTime);
        }
        const std::optional<SYSTEMTIME> back = FileTimeToSystemTime(c.fileTime);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->wYear, c.time.wYear);
        EXPECT_EQ(back->wMonth, c.time.wMonth);
        EXPECT_EQ(back->wDay, c.time.wDay);
        EXPECT_EQ(back->wHour, c.time.wHour);
        EXPECT_EQ(back->wMinute, c.time.wMinute);
        EXPECT_EQ(back->wSecond, c.time.wSecond);
        EXPECT_EQ(back->wMilliseconds, c.time.wMilliseconds);
        EXPECT_EQ(back->wDayOfWeek, c.dayOfWeek);
    }
    // One above the signed 64-bit maximum; the last row is that maximum rounded down to a whole
    // millisecond, 10000 ticks.
    EXPECT_FALSE(FileTimeToSystemTime(0x8000000000000000ULL));
}

TEST(SystemTimeTest, FieldsOutOfRangeHaveNoFileTime) {
    for (const SYSTEMTIME& bad :
         {CalendarTime(2023, 2, 29), CalendarTime(2024, 13, 1), CalendarTime(2024, 0, 1),
          CalendarTime(2024, 4, 31), CalendarTime(2024, 1, 0), CalendarTime(1600, 12, 31),
          CalendarTime(30828, 1, 1), CalendarTime(2024, 1, 1, 24), CalendarTime(2024, 1, 1, 0, 60),
          CalendarTime(2024, 1, 1, 0, 0, 60), CalendarTime(2024, 1, 1, 0, 0, 0, 1000)}) {
        EXPECT_FALSE(SystemTimeToFileTime(bad))
            << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
    }
    SYSTEMTIME out = CalendarTime(1999, 9, 9);
    EXPECT_FALSE(AddSeconds(CalendarTime(2023, 2, 29), 1, out));
    // One second before tick 0 has no representation, though the starting date is valid.
    EXPECT_FALSE(AddSeconds(CalendarTime(1601, 1, 1), -1, out));
    EXPECT_EQ(out.wYear, 1999);  // left as it was
}

}  // namespace
}  // namespace vexa::platform
