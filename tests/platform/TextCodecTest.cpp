/*
 * Checks the conversions between wide text, UTF-8 and UTF-16, for well-formed text, for text with
 * an embedded NUL and for malformed input. The two-argument forms report failure through their
 * result, while the forms that return the text simply end at a NUL.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace vexa::platform {
namespace {

TEST(TextCodec, RoundTripsEveryPlane) {
    // One character for each UTF-8 length from 1 to 4 bytes; the last also needs a surrogate pair,
    // so four characters become five UTF-16 units.
    const std::wstring wide = L"A\u00e9\u4e2d\U0001F600";
    std::string utf8;
    ASSERT_TRUE(WideToUtf8(wide, utf8));
    EXPECT_EQ(utf8, "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    std::wstring back;
    ASSERT_TRUE(Utf8ToWide(utf8, back));
    EXPECT_EQ(back, wide);

    std::u16string utf16;
    ASSERT_TRUE(WideToUtf16(wide, utf16));
    EXPECT_EQ(utf16, (std::u16string{u'A', 0xE9, 0x4E2D, 0xD83D, 0xDE00}));
    ASSERT_TRUE(Utf16ToWide(utf16, back));
    EXPECT_EQ(back, wide);
}

TEST(TextCodec, StopsAtNul) {
    EXPECT_EQ(Utf8ToWide(std::string_view("ab\0cd", 5)), L"ab");
    EXPECT_EQ(WideToUtf16(std::wstring_view(L"x\0y", 3)), u"x");
}

TEST(TextCodec, MalformedInputFailsStrictAndIsReplacedLeniently) {
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring lenient;
    };
    const Case cases[] = {
        {"lone continuation", "a\x80z", L"a\uFFFDz"},
        {"truncated sequence keeps next byte", "\xE4\xB8z", L"\uFFFDz"},
        {"overlong slash", "\xC0\xAF", L"\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD"},
    };
    for (const auto& c : cases) {
        std::wstring out;
        EXPECT_FALSE(Utf8ToWide(c.bytes, out)) << c.name;
        // A failed decode still fills the output, with one U+FFFD for the whole bad run.
        EXPECT_EQ(out, c.lenient) << c.name;
    }
    std::wstring out;
    EXPECT_FALSE(Utf16ToWide(std::u16string{0xDC00, u'a'}, out));
    EXPECT_EQ(out, L"\uFFFDa");
    std::string narrow;
    EXPECT_FALSE(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000)), narrow));
}

}  // namespace
}  // namespace vexa::platform
