/*
 * Pins the exact wide-string text that the shared number formatters give for missing, trimmed,
 * fixed, price and grouped values. The tests share no state, and the larger ones walk a table
 * whose rows pair an input with its text, naming the value on failure.
 */
#include "gui/common/ValueFormat.h"

#include <gtest/gtest.h>

namespace {

using namespace dorvane::vexa::frontend;

TEST(ValueFormat, OptionalIntAndTheZeroRule) {
    EXPECT_EQ(FormatOptionalInt(std::nullopt, false), L"");
    // The flag decides only what an empty optional becomes, "0" or a blank; a value that is
    // present prints as itself.
    EXPECT_EQ(FormatOptionalInt(std::nullopt, true), L"0");
    EXPECT_EQ(FormatOptionalInt(-12, false), L"-12");
    EXPECT_EQ(FormatOptionalDouble(std::nullopt, false), L"");
    EXPECT_EQ(FormatOptionalDouble(std::nullopt, true), L"0");
    EXPECT_EQ(FormatOptionalPrice(std::nullopt, 0, true), L"0");
    EXPECT_EQ(FormatOptionalPrice(std::nullopt, 2, false), L"");
}

TEST(ValueFormat, OptionalDoubleTrimming) {
    // At most six decimals are kept, then trailing zeros and a bare point go: 123456.7890123 ends
    // in .789012, and 1e-7 shrinks to "0". A tiny negative must also lose its sign, so -5e-10
    // gives "0", not "-0".
    const std::pair<double, const wchar_t*> cases[] = {
        {1.5, L"1.5"},        {2, L"2"},          {0.1, L"0.1"},       {-3.25, L"-3.25"},
        {1e-7, L"0"},         {5e-10, L"0"},      {-5e-10, L"0"},      {0.0, L"0"},
        {100, L"100"},        {123456.7890123, L"123456.789012"},      {-0.5, L"-0.5"},
        {1e-9, L"0"},         {-1000, L"-1000"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(FormatOptionalDouble(value, false), text) << value;
}

TEST(ValueFormat, FixedDecimals) {
    EXPECT_EQ(FormatFixed(1.23456, 2), L"1.23");
    EXPECT_EQ(FormatFixed(2, 0), L"2");
    EXPECT_EQ(FormatFixed(-0.5, 3), L"-0.500");
    EXPECT_EQ(FormatFixed(1.0 / 3, 12), L"0.333333333333");
}

// In mode 0 the decimals shrink as the value grows: 0.123456 keeps five, 12.3456 three, 1000 one.
// Negatives stay on the five-decimal step. Mode 2 allows two at most. The step is picked before
// rounding, so 999.999 becomes "1000.00" while 1000 becomes "1000.0". Exactly zero is blank, but
// 5e-10 prints "0".
TEST(ValueFormat, PriceDecimalsLadder) {
    struct Case {
        double value;
        int mode;
        const wchar_t* text;
    } cases[] = {
        {0.0, 0, L""},           {0.0, 2, L""},            {5e-10, 0, L"0"},
        {23456.5, 0, L"23456.5"}, {123.456, 0, L"123.46"},   {12.3456, 0, L"12.346"},
        {1.23456, 0, L"1.2346"}, {0.123456, 0, L"0.12346"}, {-5.5, 0, L"-5.50000"},
        {1000, 0, L"1000.0"},    {999.999, 2, L"1000.00"}, {1000, 2, L"1000.0"},
        {5.5, 2, L"5.50"},       {-2000, 2, L"-2000.00"},  {1.0, 0, L"1.0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatPrice(c.value, c.mode), c.text) << c.value;
}

// The sign does not count as a digit, so -123.45 and -100000 get no comma straight after the
// minus. Decimals of -1 fall back to six.
TEST(ValueFormat, Grouping) {
    struct Case {
        double value;
        int decimals;
        const wchar_t* text;
    } cases[] = {
        {1234567.891, 2, L"1,234,567.89"}, {-1234.4, 0, L"-1,234"}, {999, 0, L"999"},
        {-123.45, 2, L"-123.45"},          {1000, 0, L"1,000"},     {-100000, 0, L"-100,000"},
        {1234.5, -1, L"1,234.500000"},     {100, 0, L"100"},        {-999999, 0, L"-999,999"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGrouped(c.value, c.decimals), c.text) << c.value;
}

}  // namespace
