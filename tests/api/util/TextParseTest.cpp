/*
 * Pins down how strictly text becomes numbers, flags and trimmed or escaped strings. The integer
 * and double tables run each text through both the wide and the narrow overload, which must agree.
 * A number has to fill the whole text apart from leading white space, and failure is an empty
 * optional, so a real 0 stays distinct from bad input.
 */
#include "api/util/TextParse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace dorvane::vexa::api {
namespace {

struct IntCase {
  const wchar_t* text;
  std::optional<std::int32_t> expected;
};

TEST(TextParseTest, IntegersParseOnlyWhenTheWholeTextIsANumber) {
  // Values out of range are clamped, not refused: 2147483648 is one above the 32-bit maximum and
  // gives 2147483647. Only decimal is read, so 0x10 stops at the x and fails.
  const IntCase cases[] = {
      {L"12", 12},
      {L"-7", -7},
      {L"+7", 7},
      {L"  42", 42},  // leading white space, as wcstol takes it
      {L"0", 0},
      {L"", std::nullopt},
      {L"   ", std::nullopt},
      {L"-", std::nullopt},
      {L"12 ", std::nullopt},  // trailing characters are not consumed
      {L"12a", std::nullopt},
      {L"0x10", std::nullopt},
      {L"1.5", std::nullopt},
      {L"2147483647", std::numeric_limits<std::int32_t>::max()},
      {L"2147483648", std::numeric_limits<std::int32_t>::max()},
      {L"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {L"-99999999999999999999999", std::numeric_limits<std::int32_t>::min()},
      {L"99999999999999999999999", std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIntText(std::wstring_view(c.text)), c.expected) << "wide \"" << c.text << '"';
    std::string narrow;
    // A plain cast per character is enough because the table holds only ASCII.
    for (const wchar_t* p = c.text; *p != 0; ++p) narrow += static_cast<char>(*p);
    EXPECT_EQ(ParseIntText(std::string_view(narrow)), c.expected) << "narrow \"" << narrow << '"';
  }
  // The view is three characters long, so stopping at the NUL and returning 1 would be wrong. The
  // literal is split because \0 followed directly by 2 would be read as a single octal escape.
  EXPECT_EQ(ParseIntText(std::wstring_view(L"1\0" L"2", 3)), std::nullopt);
}

TEST(TextParseTest, DoublesUseTheCLocaleAndTheWholeText) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"1.5", 1.5},  {"-0.25", -0.25}, {" 3", 3.0},          {"1e3", 1000.0},
      {"", std::nullopt}, {"1.5 ", std::nullopt}, {"1,5", std::nullopt}, {"abc", std::nullopt},
  };
  // A host that switched to a comma-decimal locale must not change how replies parse.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const auto& c : cases) {
    EXPECT_EQ(ParseDoubleText(std::string_view(c.text)), c.expected) << c.text;
    std::wstring wide(c.text, c.text + std::char_traits<char>::length(c.text));
    EXPECT_EQ(ParseDoubleText(std::wstring_view(wide)), c.expected) << c.text;
  }
  // Null means the German locale is not installed and the switch did nothing, so there is nothing
  // to undo.
  if (old != nullptr) std::setlocale(LC_NUMERIC, "C");
}

TEST(TextParseTest, FlagsTrimAndEscapes) {
  for (const wchar_t* yes : {L"T", L"t", L"1", L"true", L"TRUE", L"True"}) {
    EXPECT_TRUE(ParseBoolText(yes)) << yes;
  }
  // Neither spaces nor unknown words are an error: whatever is not an accepted yes reads as false.
  for (const wchar_t* no : {L"", L"F", L"0", L"yes", L"true ", L" 1", L"2"}) {
    EXPECT_FALSE(ParseBoolText(no)) << no;
  }
  EXPECT_EQ(TrimText(L"  a b \t\r\n"), L"a b");
  EXPECT_EQ(TrimText(L"   "), L"");
  // Every backslash is doubled, so the two in the input become four.
  EXPECT_EQ(EscapeBackslashes("\\RealTime\\HKFE"), "\\\\RealTime\\\\HKFE");
}

}  // namespace
}  // namespace dorvane::vexa::api
