/*
 * Checks that the BSTR functions count wide characters, keep embedded nuls, end the text with a
 * nul and accept null.
 */
#include "platform/Bstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vexa::platform {
namespace {

TEST(Bstr, KeepsLengthAndContent) {
    struct Case {
        const wchar_t* text;
        std::uint32_t length;
    };
    // The length counts characters, not bytes: two Chinese characters, a space and four letters
    // make 7.
    const Case cases[] = {{L"", 0}, {L"A", 1}, {L"\u4e2d\u6587 text", 7}};
    for (const auto& c : cases) {
        BSTR s = SysAllocString(c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(SysStringLen(s), c.length);
        EXPECT_EQ(std::wstring(s), c.text);
        SysFreeString(s);
    }
}

TEST(Bstr, CountedFormKeepsEmbeddedNulsAndNullSourceZeroFills) {
    const wchar_t text[] = {L'a', L'\0', L'b'};
    BSTR s = SysAllocStringLen(text, 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    // The explicit count is needed, as std::wstring(s) would stop at the first nul.
    EXPECT_EQ(std::wstring(s, 3), std::wstring(text, 3));
    EXPECT_EQ(s[3], L'\0');
    SysFreeString(s);

    BSTR zeros = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(std::wstring(zeros, 4), std::wstring(4, L'\0'));
    SysFreeString(zeros);
}

TEST(Bstr, NullStringIsAbsent) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // A count too large to allocate gives null, not a shortened string.
    EXPECT_EQ(SysAllocStringLen(L"x", UINT32_MAX), nullptr);
}

}  // namespace
}  // namespace vexa::platform
