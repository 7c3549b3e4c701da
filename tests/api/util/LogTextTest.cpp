#include "api/util/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace dorvane::vexa::api {
namespace {

TEST(LogTextTest, LongValuesKeepTheirHeadAndSayHowLongTheyWere) {
    struct Case {
        std::string value;
        std::string logged;
    };
    const std::string head(512, 'a');
    const Case cases[] = {
        {"", ""},
        {"short|reply", "short|reply"},
        {head, head},  // exactly the limit: whole
        {head + "b", head + "...[513 bytes]"},
        {std::string(1024 * 1024, 'a'), head + "...[1048576 bytes]"},
        // A three-byte character across the limit is left out whole, never split.
        {std::string(511, 'a') + "\xE6\x97\xA5" + "tail", std::string(511, 'a') + "...[518 bytes]"},
    };
    for (const Case& c : cases) EXPECT_EQ(LogValue(c.value), c.logged) << c.value.size();

    EXPECT_EQ(LogValue(std::wstring(L"A12345")), L"A12345");
    EXPECT_EQ(LogValue(std::wstring(600, L'\u65e5')),
              std::wstring(512, L'\u65e5') + L"...[600 characters]");
}

}  // namespace
}  // namespace dorvane::vexa::api
