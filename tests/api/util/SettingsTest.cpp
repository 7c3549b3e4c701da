/*
 * Checks that the settings folder is created under the local data folder, and that the text
 * helpers convert, cut and clear their output as callers expect. The folder tests steer
 * GetAppSettingsFolder through XDG_DATA_HOME and HOME, which belong to the whole process, so they
 * change them only around their checks. They also swap in a debug sink to read the failure
 * message, and put the previous sink back before the captured string goes away.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "api/util/Folders.h"
#include "api/util/TextConvert.h"
#include "platform/Bstr.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"
#include "tests/foundation/TempDir.h"

namespace dorvane::vexa::api {
namespace {

TEST(FoldersTest, SettingsFolderIsMadeLevelByLevel) {
    ZqL::IO::test::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    const std::wstring expected = ::vexa::platform::Utf8ToWide(dir.Path()) +
                                  L"/VEXA/Dorvane Securities/VEXA/application_settings";
    EXPECT_EQ(GetAppSettingsFolder(), expected);
    EXPECT_TRUE(DirectoryExists(expected));
    EXPECT_EQ(GetAppSettingsFolder(), expected);  // already there: same path, nothing new

    // A file where a level should be: the failing level is named and the path is empty.
    ::setenv("XDG_DATA_HOME", dir.File("other").c_str(), 1);
    ::mkdir(dir.File("other").c_str(), 0700);
    ::mkdir(dir.File("other/VEXA").c_str(), 0700);
    // A regular file with the name of the third level makes creating that directory fail, even for
    // a privileged user.
    std::ofstream(dir.File("other/VEXA/Dorvane Securities")) << "x";
    std::string debug;
    const auto previous = ::vexa::platform::SetDebugSink([&](std::string_view t) { debug += t; });
    EXPECT_EQ(GetAppSettingsFolder(), L"");
    ::vexa::platform::SetDebugSink(previous);
    // The text is collected over the whole call, so an exact match also proves that creation stops
    // at the failing level and reports nothing for the levels below it.
    EXPECT_EQ(debug, "VEXAAPP: create folder failed. detail:[Dorvane Securities]");
    ::unsetenv("XDG_DATA_HOME");
    // The module folder ends in a slash, while the settings folder compared above does not; code
    // that appends a file name has to allow for the difference.
    EXPECT_EQ(GetModuleFolder().back(), L'/');
}

// On a fresh account the local application data folder itself may be missing ($XDG_DATA_HOME
// named but not made, or no ~/.local/share yet): every missing level is made, 0700.
TEST(FoldersTest, AMissingLocalDataFolderIsMade) {
    ZqL::IO::test::TempDir dir;
    const std::string home = dir.Path() + "/home";
    ::mkdir(home.c_str(), 0700);
    struct Case {
        const char* what;
        // Appended to the temporary folder's path when set, so "/fresh/data" never refers to the
        // real root.
        const char* xdgDataHome;  // null: unset
        std::string made;         // the data folder expected
    };
    const Case cases[] = {
        {"named, two levels missing", "/fresh/data", dir.Path() + "/fresh/data"},
        {"unset, no ~/.local yet", nullptr, home + "/.local/share"},
    };
    const char* oldHome = std::getenv("HOME");
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    const std::string keptHome = oldHome != nullptr ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.xdgDataHome != nullptr) {
            ::setenv("XDG_DATA_HOME", (dir.Path() + c.xdgDataHome).c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        std::string debug;
        const auto previous =
            ::vexa::platform::SetDebugSink([&](std::string_view t) { debug += t; });
        const std::wstring folder = GetAppSettingsFolder();
        ::vexa::platform::SetDebugSink(previous);
        // Creating missing levels is normal work and must not log a failure.
        EXPECT_EQ(debug, "");
        EXPECT_EQ(folder, ::vexa::platform::Utf8ToWide(c.made) +
                              L"/VEXA/Dorvane Securities/VEXA/application_settings");
        // Looks at the data folder itself and the first level beneath it, since both have to be
        // made here.
        for (const std::string& level : {c.made, c.made + "/VEXA"}) {
            struct stat info {};
            ASSERT_EQ(::stat(level.c_str(), &info), 0) << level;
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << level;
            // The mask drops the file-type bits, leaving the permissions: owner only.
            EXPECT_EQ(info.st_mode & 0777, 0700u) << level;
        }
    }
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", keptHome.c_str(), 1);
}

TEST(TextConvertTest, ConversionsEndAtNulAndFailEmpty) {
    std::string narrow = "stale";
    // The result counts UTF-8 bytes, not characters: each accented letter takes two and the t one,
    // so 2 + 1 + 2 = 5.
    EXPECT_EQ(ConvertWideToUtf8(L"\u00e9t\u00e9", narrow), 5);
    EXPECT_EQ(narrow, "\xC3\xA9t\xC3\xA9");
    // The string holds five characters, but conversion ends at the NUL after "ab".
    EXPECT_EQ(ConvertWideToUtf8(std::wstring(L"ab\0cd", 5), narrow), 2);
    // A lone surrogate has no UTF-8 form. The call returns 0 and empties the output, so text from
    // an earlier conversion cannot be mistaken for a result.
    EXPECT_EQ(ConvertWideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800)), narrow), 0);
    EXPECT_EQ(narrow, "");
    std::wstring wide = L"stale";
    // Three bytes make one wide character, and the count is in units of the output.
    EXPECT_EQ(ConvertUtf8ToWide("\xE6\x97\xA5", wide), 1);
    EXPECT_EQ(wide, L"\u65e5");
    EXPECT_EQ(ConvertUtf8ToWide("\xFF", wide), 0);
    EXPECT_EQ(wide, L"");
    ::vexa::platform::BSTR text = ::vexa::platform::SysAllocString(L"answer");
    BstrToUtf8(text, narrow);
    EXPECT_EQ(narrow, "answer");
    ::vexa::platform::SysFreeString(text);
    // A null BSTR is accepted and clears the output, replacing the "answer" left by the call
    // before.
    BstrToUtf8(nullptr, narrow);
    EXPECT_EQ(narrow, "");
    std::string formatted;
    FormatString(formatted, "%s", std::string(2000, 'x').c_str());
    // Formatted text is cut at 1023 characters without an error, so 977 of the 2000 are lost; the
    // wide form below has the same limit.
    EXPECT_EQ(formatted.size(), 1023u);
    EXPECT_EQ(FormatWide(L"%d-%ls", 7, L"x"), L"7-x");
    EXPECT_EQ(FormatWide(L"%ls", std::wstring(2000, L'y').c_str()).size(), 1023u);
}

}  // namespace
}  // namespace dorvane::vexa::api
