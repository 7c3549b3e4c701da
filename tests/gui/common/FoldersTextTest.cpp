/*
 * Tests the small shared helpers of the GUI: data folders and login ids used as folder names,
 * localized texts and their table format, number parsing and formatting, debug output and message
 * dialogs. Folder tests redirect environment variables to temporary folders, so nothing is created
 * in the real home. Language, debug sink and presenter are process-wide, so tests that change them
 * put them back or set the language they need at the start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Fakes.h"
#include "gui/common/DebugTrace.h"
#include "gui/common/Folders.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "platform/DebugOutput.h"
#include "tests/platform/TempDir.h"

namespace {

using namespace dorvane::vexa::frontend;
using vexa_test::ScopedEnv;
using vexa_test::TempDir;

// The path of the program must begin with the folder, which shows that both come from the same
// location and that the slash belongs to the folder part.
TEST(Folders, ProgramFolderEndsInASlash) {
    std::wstring folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'/');
    EXPECT_EQ(GetProgramPath().substr(0, folder.size()), folder);
}

// A slash is added only when the folder is not empty and lacks one. With no folder the bare file
// name results, not "/x.ini", which would point at the root.
TEST(Folders, JoinPath) {
    EXPECT_EQ(JoinPath(L"/opt/apps/", L"x.ini"), L"/opt/apps/x.ini");
    EXPECT_EQ(JoinPath(L"/opt/apps", L"x.ini"), L"/opt/apps/x.ini");
    EXPECT_EQ(JoinPath(L"", L"x.ini"), L"x.ini");
}

// The flag decides whether the folder is created, not which path is returned. The false call has
// to come first, since the true call creates the folder and the check for "nothing created" would
// then fail.
TEST(Folders, UserSubFolderUnderATemporaryHome) {
    TempDir home;
    ScopedEnv data("XDG_DATA_HOME", home.path().string());
    const std::wstring expected = (home.path() / "VEXA" / "alice").wstring();

    EXPECT_EQ(GetUserDataSubFolder(L"alice", false), expected);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "VEXA"));  // nothing created

    EXPECT_EQ(GetUserDataSubFolder(L"alice", true), expected);
    EXPECT_TRUE(DirectoryExists(expected));
    EXPECT_TRUE(PathExists(expected));
    EXPECT_FALSE(DirectoryExists(expected + L"/missing"));
}

// When the data home variable gives no folder, the path is built from .local/share under HOME.
TEST(Folders, DataHomeFallsBackToTheHomeFolder) {
    TempDir home;
    ScopedEnv data("XDG_DATA_HOME", "");
    ScopedEnv homeVar("HOME", home.path().string());
    EXPECT_EQ(GetUserDataSubFolder(L"bob", false),
              (home.path() / ".local/share/VEXA/bob").wstring());
}

TEST(Folders, LoginIdsThatAreNoSafeFolderNameAreRefusedBeforeAnyFolderIsMade) {
    TempDir home;
    ScopedEnv data("XDG_DATA_HOME", home.path().string());
    // Refused are path separators, "..", a leading dot and control characters. Single dots inside
    // or at the end, as in A.B and "trailing.", are accepted below. The name with an embedded NUL
    // needs its explicit length of 5, as construction from a plain literal would stop after "nul".
    for (std::wstring name :
         {std::wstring(L""), std::wstring(L".."), std::wstring(L"../x"), std::wstring(L"a/b"),
          std::wstring(L"a\\b"), std::wstring(L".hidden"), std::wstring(L"a..b"),
          std::wstring(L"tab\there"), std::wstring(L"nl\n"), std::wstring(L"nul\0x", 5),
          std::wstring(L"del\x7F")}) {
        EXPECT_FALSE(IsSafeFolderName(name));
        EXPECT_EQ(GetUserDataSubFolder(name, true), L"");
    }
    // Every refused name was passed with the create flag set, so the absence of even the parent
    // folder shows that the check runs before any folder is made.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "VEXA"));
    for (std::wstring name : {L"alice", L"A.B", L"user-01", L"\u738B\u5C0F", L"trailing."})
        EXPECT_TRUE(IsSafeFolderName(name)) << std::string(name.begin(), name.end());
}

// An accepted id must stay silent and a refused one must show exactly one message; the presenter
// is installed first so that no real dialog opens.
TEST(Folders, RefusedLoginIdIsExplainedToTheUser) {
    SetLanguage(0);
    vexa_test::ScopedPresenter scoped;
    EXPECT_TRUE(AcceptLoginIdAsFolderName(L"alice"));
    EXPECT_TRUE(scoped.presenter.shown.empty());
    EXPECT_FALSE(AcceptLoginIdAsFolderName(L"../etc"));
    ASSERT_EQ(scoped.presenter.shown.size(), 1u);
    EXPECT_NE(scoped.presenter.shown[0].find(L"login id cannot be used as a folder name"),
              std::wstring::npos);
}

TEST(Folders, CommonDataFolderIsTheProgramFolderUnlessOverridden) {
    ScopedEnv unset("VEXA_COMMON_DATA", "");
    std::wstring program = GetProgramFolder();
    // The common folder comes back without a trailing slash while the program folder has one, so
    // the slash is added before comparing.
    EXPECT_EQ(GetCommonDataFolder(false) + L"/", program);
    TempDir dir;
    // Declared after the first override and so destroyed before it, which unwinds the two settings
    // of the same variable in the right order.
    ScopedEnv set("VEXA_COMMON_DATA", (dir.path() / "common").string());
    EXPECT_EQ(GetCommonDataFolder(true), (dir.path() / "common").wstring());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "common"));
}

// Language, id, expected text.
struct TextCase {
    int language;
    int id;
    std::wstring text;
};

TEST(LocalizedText, LookUpWithFallback) {
    const TextCase cases[] = {
        {0, 5209, L"OK"},
        {1, 5209, L"\u786E\u5B9A"},  // 确定
        {2, 5209, L"\u78BA\u5B9A"},  // 確定
        {7, 5209, L"OK"},            // an unknown index is English
        {2, 5223, L"1\u6708"},
        {2, 5301, L"\u7B49\u5F85\u5BE9\u6279"},
        {1, 9999, L""},  // no text in any language
        {0, 5888, L""},  // the marker column has no caption
        {2, 5888, L""},
    };
    for (const TextCase& c : cases) {
        SetLanguage(c.language);
        EXPECT_EQ(LoadLocalizedString(c.id), c.text) << c.language << "/" << c.id;
    }
    // The language outlives the test, and others compare English texts, so it goes back to 0.
    SetLanguage(0);
}

// Indexes outside 0 to 2 are stored as 0 and not kept: after setting 3 or -1, GetLanguage returns
// 0.
TEST(LocalizedText, LanguageIndexRoundTrip) {
    for (auto [set, got] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}}) {
        SetLanguage(set);
        EXPECT_EQ(GetLanguage(), got);
    }
    SetLanguage(0);
}

// The fallback is for ids without text. A known id returns its text in the current language even
// though a fallback was passed.
TEST(LocalizedText, FallbackOnlyWhenNoTextExists) {
    SetLanguage(1);
    EXPECT_EQ(LoadLocalizedStringInto(5209, L"fallback"), L"\u786E\u5B9A");
    EXPECT_EQ(LoadLocalizedStringInto(9999, L"fallback"), L"fallback");
    SetLanguage(0);
}

// A row is an id followed by up to three texts, stored under id, id + 10000 and id + 20000 for
// languages 0, 1 and 2. So the second text of row 1 is at 10001 and the third of row 2 at 20002. A
// row with id 20001 would collide with the third text of row 1, hence the range error. On a
// duplicate id the first text stays, and a CR at the line end is dropped.
TEST(LocalizedText, TableParsing) {
    StringTable t = ParseStringTable(
        "# comment\n\n1\tOne\t\xE4\xB8\x80\n2\tTwo\t\t\xE4\xBA\x8C\r\n3\ta\\tb\\nc\\\\\n"
        "1\tAgain\nx\tbad\n4\n5\ttoo\tmany\tcolumns\there\n20001\tout of range\n");
    EXPECT_EQ(t.texts.at(1), L"One");
    EXPECT_EQ(t.texts.at(10001), L"\u4E00");
    EXPECT_EQ(t.texts.count(20001), 0u);
    EXPECT_EQ(t.texts.at(2), L"Two");
    EXPECT_EQ(t.texts.count(10002), 0u);  // an empty column is no text
    EXPECT_EQ(t.texts.at(20002), L"\u4E8C");
    EXPECT_EQ(t.texts.at(3), L"a\tb\nc\\");
    EXPECT_EQ(t.errors.size(), 5u);  // duplicate, bad id, no text, too many columns, range
}

TEST(LocalizedText, BuiltInTableIsCleanAndEveryChineseTextHasAnEnglishOne) {
    const StringTable& table = BuiltInStringTable();
    // errors.front() on an empty list would be undefined, but the streamed part is evaluated only
    // when the check fails, and then at least one error exists.
    EXPECT_TRUE(table.errors.empty()) << table.errors.front();
    for (const auto& [id, text] : table.texts) {
        // Taking the remainder by 10000 leads from a translated entry to its English one: 15209
        // and 25209 both go to 5209.
        if (id >= 10000) {
            EXPECT_TRUE(table.texts.count(id % 10000)) << id;
        }
    }
}

// Leading blanks and a plus sign are accepted, but anything after the number, even one blank,
// makes the text no number. An integer too large for int is not refused: 99999999999 becomes
// 2147483647. A null pointer is valid input and gives no value.
TEST(NumberText, Parsers) {
    struct IntCase {
        const wchar_t* text;
        std::optional<int> value;
    } ints[] = {{L"12", 12},
                {L"-7", -7},
                {L" 12", 12},
                {L"+3", 3},
                {L"12 ", std::nullopt},
                {L"12a", std::nullopt},
                {L"", std::nullopt},
                {nullptr, std::nullopt},
                {L"0x10", std::nullopt},
                {L"99999999999", 2147483647}};
    for (const auto& c : ints)
        EXPECT_EQ(ParseOptionalInt(c.text), c.value) << (c.text ? "" : "null");
    EXPECT_EQ(ParseIntOr(L"abc", 42), 42);
    EXPECT_EQ(ParseIntOr(L"5", 42), 5);

    struct DoubleCase {
        const wchar_t* text;
        std::optional<double> value;
    } doubles[] = {{L"1.5e2", 150.0},      {L"-0.25", -0.25},      {L" 2", 2.0},
                   {L"2 ", std::nullopt},  {L"1,5", std::nullopt}, {L"", std::nullopt},
                   {nullptr, std::nullopt}};
    for (const auto& c : doubles) EXPECT_EQ(ParseOptionalDouble(c.text), c.value);

    // Only the whole words true and yes count, in either case. "1", "y" and a leading blank give
    // false, so this is stricter about blanks than the number parsers.
    for (const wchar_t* yes : {L"true", L"TRUE", L"yes", L"YES", L"Yes"})
        EXPECT_TRUE(ParseBool(yes));
    for (const wchar_t* no : {L"1", L"y", L"truex", L"", L" yes"}) EXPECT_FALSE(ParseBool(no));
    EXPECT_FALSE(ParseBool(nullptr));
}

// Doubles print with six decimals, so 1.5 becomes 1.500000, and date and time parts are padded to
// two digits, so month 3 becomes 03.
TEST(NumberText, Formats) {
    EXPECT_EQ(FormatInt(-12), L"-12");
    EXPECT_EQ(FormatDouble(1.5), L"1.500000");
    SYSTEMTIME t;
    t.wYear = 2024, t.wMonth = 3, t.wDay = 5, t.wHour = 9, t.wMinute = 7, t.wSecond = 2;
    EXPECT_EQ(FormatSystemTime(t), L"2024-03-05 09:07:02");
}

TEST(DebugTrace, PrintfCutsAt511Characters) {
    std::string captured;
    // The sink writes to a local string by reference, so the former sink must be back before the
    // test returns; otherwise later debug output would write to a dead object.
    auto previous = vexa::platform::SetDebugSink([&](std::string_view text) { captured = text; });
    DebugPrintfW(L"LoadFactory failed. retcode:%x", 0x89000008u);
    EXPECT_EQ(captured, "LoadFactory failed. retcode:89000008");
    // The two variants have different limits: 600 wide characters are cut to 511, and 1100 narrow
    // ones to 1023. Longer text is shortened and still delivered.
    std::wstring longText(600, L'x');
    DebugPrintfW(L"%ls", longText.c_str());
    EXPECT_EQ(captured, std::string(511, 'x'));
    DebugPrintfA("%s", std::string(1100, 'y').c_str());
    EXPECT_EQ(captured, std::string(1023, 'y'));
    vexa::platform::SetDebugSink(previous);
}

// Only kIdYes counts as agreement for the confirm and yes/no questions; kIdCancel and kIdNo both
// give false. ShowMessage still returns kIdOk while the fake answers kIdNo, because its box has no
// choice to make.
TEST(UserMessages, DialogAnswersAndCaption) {
    vexa_test::ScopedPresenter scoped;
    SetMessageBoxTitle(L"VEXA 1.0");
    EXPECT_EQ(GetMessageBoxTitle(), L"VEXA 1.0");
    scoped.presenter.answer = kIdYes;
    EXPECT_TRUE(ShowConfirmDialog(L"sure?"));
    EXPECT_TRUE(AskYesNo(L"sure?"));
    scoped.presenter.answer = kIdCancel;
    EXPECT_FALSE(ShowConfirmDialog(L"sure?"));
    EXPECT_FALSE(ShowInfoDialog(L"note"));
    scoped.presenter.answer = kIdNo;
    EXPECT_FALSE(AskYesNo(L"sure?"));
    EXPECT_EQ(ShowMessage(L"hello"), kIdOk);
    // Two questions answered yes, two dialogs cancelled, one question answered no and one plain
    // message make six, so each call showed its text exactly once.
    EXPECT_EQ(scoped.presenter.shown.size(), 6u);
}

}  // namespace
