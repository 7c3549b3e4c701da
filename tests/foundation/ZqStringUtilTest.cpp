/*
 * Tests the text helpers: formatting, conversion, comparison, trimming, number parsing, time
 * texts, URL coding, a stopwatch and debug output. Most tests walk a table of inputs and expected
 * results, with a trace message naming the failing row. The formatters build on one another in
 * their contract: the bounded form reports by return code, while the growing and appending forms
 * turn failure into an empty string or false. Locale and time zone belong to the whole process, so
 * the tests that change them restore them through a guard object or a fixture.
 */
#include "client/foundation/ZqStringUtil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>

#include "tests/foundation/DebugCapture.h"

namespace ZqL {
namespace {

using test_support::DebugCapture;

// Reduces a comparison result to -1, 0 or 1, so the tests rely on its sign and not on its size.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Turns a variable argument list into the va_list that ZqVsnprintf takes. The result is kept in a
// local because va_end has to run before the return.
int Vsn(char* buffer, unsigned room, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = ZqVsnprintf(buffer, room, format, args);
    va_end(args);
    return result;
}

int VsnW(wchar_t* buffer, unsigned room, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = ZqVsnwprintf(buffer, room, format, args);
    va_end(args);
    return result;
}

// Runs the test in the "C" locale, where a non-ASCII character cannot be
// converted, so formatter errors can be provoked.
class CLocale {
public:
    // The name returned by setlocale may be overwritten by the next call. It is copied into
    // m_saved first, and the change is made only in the constructor body, after the members are
    // initialised.
    CLocale() : m_saved(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
    ~CLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

TEST(ZqVsnprintf, RoomLimitsAndFit) {
    struct Case {
        unsigned room;
        const char* text;
        int expected;
    };
    // Three kinds of result are told apart: -2 for arguments refused outright, -1 for text that
    // does not fit, and otherwise the length without the NUL. "abc" needs a room of 4, so 3 gives
    // -1. A room above the maximum is refused even for short text.
    const Case cases[] = {
        {0, "abc", -2},
        {kZqMaxFormatRoom + 1, "abc", -2},
        {kZqMaxFormatRoom, "abc", 3},  // only four bytes are written
        {4, "abc", 3},
        {3, "abc", -1},  // exactly the room's length: no room for the NUL
        {1, "", 0},
        {1, "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " text " << c.text);
        // Sixteen bytes are enough even where the stated room is far larger, because formatting
        // writes only the text and its NUL.
        char buffer[16] = "unchanged";
        EXPECT_EQ(Vsn(buffer, c.room, "%s", c.text), c.expected);
        if (c.expected >= 0) {
            EXPECT_STREQ(buffer, c.text);
        }
    }
    char buffer[16];
    const char* noFormat = nullptr;
    EXPECT_EQ(Vsn(nullptr, 16, "%s", "abc"), -2);
    EXPECT_EQ(Vsn(buffer, 16, noFormat), -2);
}

TEST(ZqVsnprintf, TrailingNulsAreNotCounted) {
    char buffer[16];
    // The formatter produces a, b and a NUL character, three in all, and the trailing NUL is
    // dropped from the count to give 2. With two NULs and nothing else the count falls to 0.
    EXPECT_EQ(Vsn(buffer, sizeof buffer, "ab%c", 0), 2);
    EXPECT_EQ(Vsn(buffer, sizeof buffer, "%c%c", 0, 0), 0);
    // A NUL inside the text is kept.
    EXPECT_EQ(Vsn(buffer, sizeof buffer, "a%cb", 0), 3);
}

TEST(ZqVsnprintf, WideFormBehavesTheSame) {
    wchar_t buffer[16];
    const wchar_t* noFormat = nullptr;
    // Room is counted in characters, not bytes: 4 holds "abc" and its NUL whatever the size of
    // wchar_t.
    EXPECT_EQ(VsnW(buffer, 4, L"%ls", L"abc"), 3);
    EXPECT_STREQ(buffer, L"abc");
    EXPECT_EQ(VsnW(buffer, 3, L"%ls", L"abc"), -1);
    EXPECT_EQ(VsnW(buffer, 0, L"%ls", L"abc"), -2);
    EXPECT_EQ(VsnW(buffer, kZqMaxFormatRoom + 1, L"%ls", L"abc"), -2);
    EXPECT_EQ(VsnW(nullptr, 16, L"%ls", L"abc"), -2);
    EXPECT_EQ(VsnW(buffer, 16, noFormat), -2);
    EXPECT_EQ(VsnW(buffer, 16, L"ab%lc", L'\0'), 2);
    EXPECT_EQ(VsnW(buffer, 16, L"%d-%ls", 7, L"x"), 3);
    EXPECT_STREQ(buffer, L"7-x");
}

TEST(ZqFormat, GrowsAcrossTryBoundaries) {
    // The lengths sit on both sides of 32 and 64, where a buffer filled exactly to its end leaves
    // no place for the NUL. The longer ones need more than one step of growth from such sizes.
    for (std::size_t length : {0u, 31u, 32u, 40u, 63u, 64u, 1000u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        EXPECT_EQ(ZqFormat("%s", text.c_str()), text);
        const std::wstring wide(length, L'x');
        EXPECT_EQ(ZqFormat(L"%ls", wide.c_str()), wide);
    }
    EXPECT_EQ(ZqFormat("ab%c", 0), "ab");
    EXPECT_EQ(ZqFormat(L"ab%lc", L'\0'), L"ab");
}

TEST(ZqFormat, LargestTextIsOneBelowTheLargestTry) {
    // The largest try has a room of 64 Mi characters, one of them for the NUL.
    constexpr int kLargest = 64 * 1024 * 1024 - 1;
    // The width argument pads an empty string with blanks, which yields 67108863 characters
    // without a source text of that size.
    const std::string fits = ZqFormat("%*s", kLargest, "");
    EXPECT_EQ(fits.size(), static_cast<std::size_t>(kLargest));
    // One more character plus the NUL exceeds the limit, and the result is then empty, not cut
    // short.
    EXPECT_TRUE(ZqFormat("%*s", kLargest + 1, "").empty());
}

TEST(ZqAppendFormat, AppendsBehindTheExistingText) {
    std::string text = "0123456789";
    const std::string tail(75, 'y');
    // The 75 new characters go behind the 10 already there, making 85. The old text must survive
    // the growth, and the next call appends behind the new end.
    EXPECT_TRUE(ZqAppendFormat(text, "%s", tail.c_str()));
    EXPECT_EQ(text, "0123456789" + tail);
    EXPECT_TRUE(ZqAppendFormat(text, "%d", 5));
    EXPECT_EQ(text, "0123456789" + tail + "5");

    std::wstring wide = L"ab";
    EXPECT_TRUE(ZqAppendFormat(wide, L"%ls=%d", std::wstring(100, L'z').c_str(), 42));
    EXPECT_EQ(wide, L"ab" + std::wstring(100, L'z') + L"=42");
}

TEST(ZqAppendFormat, FailureKeepsTheOldText) {
    CLocale locale;
    // The text is filled beforehand so that a failed append which cleared it, or left a partial
    // result, would show.
    std::string text = "keep";
    EXPECT_FALSE(ZqAppendFormat(text, "%ls", L"\u00e9"));  // cannot be converted here
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(ZqFormat("%ls", L"\u00e9"), "");

    std::wstring wide = L"keep";
    EXPECT_FALSE(ZqAppendFormat(wide, L"%s", "\xff"));
    EXPECT_EQ(wide, L"keep");
}

TEST(ZqFormatShort, CutsAt1023Bytes) {
    const std::string longText(2000, 'q');
    // Unlike ZqFormat, the short form cuts: of 2000 characters the first 1023 remain, and this is
    // not treated as a failure.
    EXPECT_EQ(ZqFormatShort("%s", longText.c_str()), longText.substr(0, 1023));
    EXPECT_EQ(ZqFormatShort("%d:%s", 3, "x"), "3:x");

    std::string text = "old content";
    // The assigning form replaces the old content and returns the same string object, so calls can
    // be chained.
    std::string& same = ZqAssignFormatShort(text, "%s!", "new");
    EXPECT_EQ(&same, &text);
    EXPECT_EQ(text, "new!");
}

TEST(ZqInt64ToString, Decimal) {
    EXPECT_EQ(ZqInt64ToString(0), "0");
    EXPECT_EQ(ZqInt64ToString(-42), "-42");
    EXPECT_EQ(ZqInt64ToString(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
    // The smallest value has no positive counterpart in 64 bits, so a conversion that simply
    // negated it would overflow.
    EXPECT_EQ(ZqInt64ToString(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(ZqConvert, Utf8AndWide) {
    std::wstring wide;
    // The result counts units of the target text. The 7 characters take 10 bytes in UTF-8, since
    // the accented letter needs two and the euro sign three, so the way back returns 10.
    EXPECT_EQ(ZqToWide(wide, "h\xc3\xa9llo \xe2\x82\xac"), 7);
    EXPECT_EQ(wide, L"h\u00e9llo \u20ac");
    std::string narrow;
    EXPECT_EQ(ZqToNarrow(narrow, wide.c_str()), 10);
    EXPECT_EQ(narrow, "h\xc3\xa9llo \xe2\x82\xac");

    // The string still holds the earlier text, so finding it empty shows that a failed conversion
    // clears its output and keeps no valid beginning such as "bad ".
    EXPECT_EQ(ZqToWide(wide, "bad \xff"), -1);
    EXPECT_TRUE(wide.empty());
    // A surrogate on its own is not a character and has no valid UTF-8 form, so the conversion has
    // to fail.
    const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(ZqToNarrow(narrow, loneSurrogate), -1);
    EXPECT_TRUE(narrow.empty());

    // Null and empty input count as empty text with result 0, distinct from the -1 of an error.
    EXPECT_EQ(ZqToWide(wide, nullptr), 0);
    EXPECT_EQ(ZqToNarrow(narrow, L""), 0);
}

TEST(ZqCase, MapsAsciiBytesOnly) {
    CLocale locale;
    // The last two bytes are one accented capital letter in UTF-8. Changing them byte by byte
    // could break the sequence, so they have to pass through both mappings as they are.
    std::string text = "AbC1-z\xc3\x89";
    ZqToLower(text);
    EXPECT_EQ(text, "abc1-z\xc3\x89");
    ZqToUpper(text);
    EXPECT_EQ(text, "ABC1-Z\xc3\x89");
}

TEST(ZqCompareN, CommonPartThenLength) {
    struct Case {
        const char* a;
        unsigned aLength;
        const char* b;
        unsigned bLength;
        int sign;
        int noCaseSign;
    };
    // The shorter length limits the comparison, and the lengths decide only when that part is
    // equal. For "ab\0x" with 4 against "ab\0" with 3, the NUL at index 2 stops the comparison
    // with both sides equal, and 4 > 3 makes it positive. With equal lengths the characters behind
    // the NUL are ignored, so x against y gives 0.
    const Case cases[] = {
        // a, its length, b, its length, sign of ZqCompareN, sign of ZqCompareNoCase
        {"abc", 3, "abcd", 4, -1, -1},
        {"abcd", 4, "abc", 3, 1, 1},
        {"abc", 3, "abc", 3, 0, 0},
        {"abx", 3, "aby", 3, -1, -1},
        {"ABC", 3, "abc", 3, -1, 0},
        {"ABC", 3, "abcd", 4, -1, -1},
        {"", 0, "", 0, 0, 0},
        {"", 0, "a", 1, -1, -1},
        {nullptr, 0, "a", 1, -1, -1},
        // Only the counted part is compared.
        {"abc", 2, "abd", 2, 0, 0},
        // A NUL ends the comparison; then the lengths decide.
        {"ab\0x", 4, "ab\0y", 4, 0, 0},
        {"ab\0x", 4, "ab\0", 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << "/" << c.aLength << " vs "
                                        << c.b << "/" << c.bLength);
        EXPECT_EQ(Sign(ZqCompareN(c.a, c.aLength, c.b, c.bLength)), c.sign);
        EXPECT_EQ(Sign(ZqCompareNoCase(c.a, c.aLength, c.b, c.bLength)), c.noCaseSign);
    }
}

TEST(ZqTrim, LeadingAndTrailingRuns) {
    struct Case {
        const char* text;
        unsigned length;
        char c;
        const char* expected;
    };
    // Only the counted characters are looked at: of "  ab  zz" the first six are "  ab  ", which
    // leaves "ab". Runs inside the text stay, a text made wholly of the trimmed character becomes
    // empty, and null gives empty even with a nonzero length.
    const Case cases[] = {
        {"  ab  ", 6, ' ', "ab"}, {"xxabxx", 6, 'x', "ab"}, {"a  b", 4, ' ', "a  b"},
        {"xxxx", 4, 'x', ""},     {"", 0, ' ', ""},         {"  ab  zz", 6, ' ', "ab"},
        {nullptr, 3, ' ', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ZqTrim(c.text, c.length, c.c), c.expected);
    }
    EXPECT_EQ(ZqTrim(L"--a-b--", 7, L'-'), L"a-b");
}

TEST(ZqStrToInt, ParsesLikeAtoiButRefusesZeroLookalikes) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // A plain atoi returns 0 both for "0" and for "abc". Here zero is accepted only when the text
    // without its blanks is a single "0", so "00", "-0" and "+0" are refused along with text that
    // has no number. Other numbers may have trailing letters: "12abc" gives 12.
    const Case cases[] = {
        {"12", 12},
        {"  12  ", 12},
        {"12abc", 12},
        {"-17", -17},
        {"+5", 5},
        {"\t7", 7},
        {"0", 0},
        {"  0 ", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"00", std::nullopt},
        {"-0", std::nullopt},
        {"+0", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"2147483648", std::nullopt},  // beyond int: refused, not wrapped
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The value 99 is no expected result, so finding it again shows that a refused text leaves
        // the output untouched.
        int out = 99;
        const bool ok = ZqStrToInt(c.text, static_cast<unsigned>(std::strlen(c.text)), &out);
        EXPECT_EQ(ok, c.expected.has_value());
        EXPECT_EQ(out, c.expected.value_or(99));
    }
    int out = 0;
    EXPECT_TRUE(ZqStrToInt("123", 2, &out));  // counted text, no NUL needed
    EXPECT_EQ(out, 12);
}

// Saves and restores TZ around each test, since the variable affects the whole process. The
// optional tells an unset variable from an empty one, which lead to different zones.
class ZqTimeFormat : public testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) m_saved = tz;
    }
    void TearDown() override {
        if (m_saved) {
            setenv("TZ", m_saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library keeps zone data it has already read, so tzset is needed for the restored
        // variable to take effect.
        tzset();
    }
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

TEST_F(ZqTimeFormat, LocalTimeTexts) {
    struct Case {
        const char* zone;
        std::time_t time;
        const char* time_text;
        const char* stamp;
    };
    // The sign in a POSIX zone counts westward: XYZ-3 is three hours ahead of UTC, so 14:05
    // becomes 17:05, and XYZ+15 goes back 15 hours to 23:05 on the day before. ZqFormatTime writes
    // month-day-year without padding, while the stamp pads its fields. The largest time has a year
    // that does not fit in the calendar structure, and both texts are then empty.
    const Case cases[] = {
        {"UTC0", 1720015509, "14:5:9 7-3-2024", "2024-07-03 14:05:09"},
        {"XYZ-3", 1720015509, "17:5:9 7-3-2024", "2024-07-03 17:05:09"},
        {"XYZ+15", 1720015509, "23:5:9 7-2-2024", "2024-07-02 23:05:09"},
        {"UTC0", 0, "0:0:0 1-1-1970", "1970-01-01 00:00:00"},
        {"UTC0", 4102444800, "0:0:0 1-1-2100", "2100-01-01 00:00:00"},  // past 2038
        {"UTC0", -62135596800, "0:0:0 1-1-1", "0001-01-01 00:00:00"},
        {"UTC0", std::numeric_limits<std::time_t>::max(), "", ""},  // no such year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.time);
        UseZone(c.zone);
        EXPECT_EQ(ZqFormatTime(c.time), c.time_text);
        EXPECT_EQ(ZqFormatTimeStamp(c.time), c.stamp);
    }
}

TEST(ZqUrl, EncodeAndDecode) {
    struct Case {
        std::string plain;
        std::string encoded;
    };
    // Only ASCII letters and digits pass through. Other bytes become a percent sign and two
    // capital hex digits, even the marks that URLs usually leave alone, such as "-" and "~".
    const Case encodeCases[] = {
        {"a-b c", "a%2Db%20c"},
        {"AZaz09", "AZaz09"},
        {"/", "%2F"},
        {"-_.~+", "%2D%5F%2E%7E%2B"},
        {std::string("\x00\xff", 2), "%00%FF"},
        {"", ""},
    };
    for (const Case& c : encodeCases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(ZqUrlEncode(reinterpret_cast<const unsigned char*>(c.plain.data()),
                              static_cast<unsigned>(c.plain.size())),
                  c.encoded);
    }
    // The columns keep the order of Case, so the expected plain text comes first and the input
    // second. In "%%41" the first percent sign is not followed by two hex digits and is copied
    // alone; decoding goes on at the next character, where %41 gives A.
    const Case decodeCases[] = {
        {"a-b+c%4", "a%2db+c%4"},  // '+' stays, a short escape at the end is copied
        {"AJJ", "%41%4a%4A"},
        {"%", "%"},
        {"%zz", "%zz"},
        {"%A", "%%41"},
        {std::string("\0", 1), "%00"},
        {"\xe2\x82\xac", "%e2%82%AC"},
        {"x%4", "x%4"},
    };
    for (const Case& c : decodeCases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(ZqUrlDecode(reinterpret_cast<const unsigned char*>(c.encoded.data()),
                              static_cast<unsigned>(c.encoded.size())),
                  c.plain);
    }

    std::string everyByte;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    const std::string encoded =
        ZqUrlEncode(reinterpret_cast<const unsigned char*>(everyByte.data()), everyByte.size());
    EXPECT_EQ(ZqUrlDecode(reinterpret_cast<const unsigned char*>(encoded.data()),
                          static_cast<unsigned>(encoded.size())),
              everyByte);
}

TEST(ZqStopwatch, ArithmeticOnClockCounts) {
    ZqStopwatch watch;
    EXPECT_EQ(watch.start, 0);
    EXPECT_EQ(watch.stop, 0);
    EXPECT_EQ(watch.frequency, 1000000000);  // steady_clock counts nanoseconds

    // Setting the counts by hand makes the arithmetic exact: 2000000 counts at 1000000000 per
    // second are 2 ms. Ten events in that time are 5 per millisecond, or 0.0002 seconds for each.
    watch.start = 1000;
    watch.stop = 1000 + 2000000;  // 2 ms
    EXPECT_FLOAT_EQ(watch.ElapsedMs(), 2.0f);
    EXPECT_FLOAT_EQ(watch.PerMs(10), 5.0f);
    EXPECT_FLOAT_EQ(watch.SecondsPer(10), 0.0002f);

    ZqStopwatch running(true);
    EXPECT_NE(running.start, 0);
    running.Stop();
    // Only the sign can be checked, as two readings of the clock may be equal.
    EXPECT_GE(running.ElapsedMs(), 0.0f);
}

TEST(ZqDebugTrace, FormatsIntoTheSink) {
    DebugCapture capture;
    ZqDebugTrace("closing %d of %s\n", 2, "sockets");
    const std::string longText(300, 'L');
    ZqDebugTrace("%s", longText.c_str());
    ZqDebugPrintf("%s|%d", longText.c_str(), 9);
    ZqDebugPrintf("short");
    // Each call arrives as one entry, with the newline kept where the format has one and none
    // added elsewhere. The 300-character texts arrive uncut.
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"closing 2 of sockets\n", longText,
                                                         longText + "|9", "short"}));
}

TEST(ZqDebugTrace, FailedFormatSendsEmptyText) {
    CLocale locale;
    DebugCapture capture;
    ZqDebugTrace("%ls", L"\u00e9");
    ZqDebugPrintf("%ls", L"\u00e9");
    // A failed format still reaches the sink, as an empty text. Two calls therefore give two empty
    // entries, not an empty list.
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace ZqL
