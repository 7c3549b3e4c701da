/*
 * Pins down how answer texts turn into integers, floating-point numbers, flags and wide strings.
 * Each test runs a table of inputs and expected results through one conversion, with bad input
 * giving a default value instead of an error.
 */
#include "client/session/AnswerText.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>

namespace {

using namespace vexa::client;

using vexa::platform::BSTR;

// Leading blanks and one sign are accepted, and reading stops at the first other character, so "
// 12abc" gives 12. In "- 3" no digit follows the sign, hence 0. Values out of range stop at the
// int limits.
TEST(AnswerTextTest, Integer) {
    const struct {
        std::string text;
        int value;
    } cases[] = {{" 12abc", 12},
                 {"-7", -7},
                 {"+5", 5},
                 {"abc12", 0},
                 {"", 0},
                 {"\t 42", 42},
                 {"99999999999", INT_MAX},
                 {"-99999999999", INT_MIN},
                 {"2147483647", INT_MAX},
                 {"- 3", 0}};
    for (const auto& c : cases) EXPECT_EQ(AnswerToInteger(c.text), c.value) << c.text;
}

TEST(AnswerTextTest, NumberIgnoresTheHostLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale may overwrite the string it returned.
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale where one is installed
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"1.5x", 1.5}, {" -2e3", -2000.0}, {"", 0.0}, {"abc", 0.0}, {"21345.75", 21345.75}};
    // Under a decimal comma strtod would stop at the point and read "1.5x" as 1. EXPECT lets the
    // loop go on after a mismatch, so the locale is still restored.
    for (const auto& c : cases) EXPECT_EQ(AnswerToNumber(c.text), c.value) << c.text;
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AnswerTextTest, Flag) {
    const struct {
        std::string text;
        bool plain;
        bool orOne;
    } cases[] = {{"true", true, true},    {"TRUE", true, true},    {"True", false, false},
                 {" true", false, false}, {"true ", false, false}, {"1", false, true},
                 {"", false, false},      {"yes", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(AnswerToFlag(c.text, false), c.plain) << c.text;
        EXPECT_EQ(AnswerToFlag(c.text, true), c.orOne) << c.text;
    }
}

// The explicit length 5 keeps the NUL inside the input; without it the string would end at "ab"
// before the conversion. An invalid UTF-8 byte becomes U+FFFD, and empty text still gives a string
// that is not null.
TEST(AnswerTextTest, TextBecomesAWideStringUpToItsFirstNul) {
    const struct {
        std::string text;
        std::wstring wide;
    } cases[] = {{"", L""},
                 {"abc", L"abc"},
                 {"h\xc3\xa9llo", L"h\u00e9llo"},
                 {std::string("ab\0cd", 5), L"ab"},
                 {"bad\xff", L"bad\ufffd"}};
    for (const auto& c : cases) {
        BSTR text = StringToBSTR(c.text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::wstring(text, vexa::platform::SysStringLen(text)), c.wide);
        vexa::platform::SysFreeString(text);
    }
}

}  // namespace
