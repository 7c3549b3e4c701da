// The INI access shared by the settings files, the switch spellings and Config.ini.
#include <sys/stat.h>

#include "SettingsTestSupport.h"
#include "gui/settings/AppConfig.h"
#include "gui/settings/ProfileFile.h"
#include "gui/settings/SettingsStartup.h"
#include "gui/settings/SettingsText.h"

namespace vexa_test {
namespace {

// Settings files that could not be read are kept as they are for the whole run: the user is
// told once which ones, the program runs on its own values, and saving writes every other file.
TEST(RefusedSettingsFiles, AreNeverWrittenOverAndTheUserIsToldOnce) {
    TempDir dir;
    const auto config = dir.path() / "config";
    // Both variables have to be set before any load, because the folders that kConfigFileName is
    // looked up in come from them. Without them the test would depend on the files of the account
    // that runs it.
    const ScopedEnv home("VEXA_CONFIG_HOME", config.string());
    const ScopedEnv common("VEXA_COMMON_DATA", (dir.path() / "common").string());
    const auto user = dir.path() / "user";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(config);
    // Over 4 MiB, a FIFO and a link to a device: each refused when read.
    const std::string alerts = "[AlertOrder]\nAlert_1_Contract=HSIZ6\n";
    // The valid text goes in first and the file is then stretched to 4,194,305 bytes, one more
    // than 4 MiB, with zero bytes as filling. Only the size is wrong, and the readable start can
    // be compared again after the save.
    WriteText(user / "AlertOrder.ini", alerts);
    std::filesystem::resize_file(user / "AlertOrder.ini", (4u << 20) + 1);
    // Nobody writes to this FIFO, so a plain blocking open for reading would wait forever. A
    // reader that doesn't check the file type first would hang here instead of failing.
    ASSERT_EQ(::mkfifo((user / "StoredOrder.ini").c_str(), 0600), 0);
    // /dev/zero has no end, so reading the link's target until end of file would never finish.
    std::filesystem::create_symlink("/dev/zero", config / "Config.ini");
    {
        // The list of refused files outlives a single test. Telling it once here empties it into a
        // capture that is thrown away, so the message checked below can't name other tests' files.
        const CapturedMessages drain;
        TellRefusedSettingsFiles();
    }  // earlier tests' files

    AppConfig cfg;
    cfg.load(kConfigFileName);
    UserSettings settings;
    settings.load(user.wstring(), std::nullopt);
    CapturedMessages shown;
    TellRefusedSettingsFiles();
    // Three refused files give one message that names them all, not one message each. The
    // assertion also protects the texts[0] accesses that follow.
    ASSERT_EQ(shown.texts.size(), 1u);
    for (const auto& file :
         {user / "AlertOrder.ini", user / "StoredOrder.ini", config / "Config.ini"})
        EXPECT_NE(shown.texts[0].find(file.wstring()), std::wstring::npos) << file;
    EXPECT_NE(shown.texts[0].find(L"will not be saved"), std::wstring::npos);
    TellRefusedSettingsFiles();
    EXPECT_EQ(shown.texts.size(), 1u);  // told once

    // The session goes on with its own values; at exit nothing refused is touched.
    settings.setDefQuantity(7);
    EXPECT_TRUE(settings.addPriceAlertFromText(L"HHIZ6", L"A12345", L"9000", L"0", L"1"));
    // False here means that at least one file was not written, not that nothing was:
    // AlertOrder.ini and StoredOrder.ini are held back, while Setting.ini still gets
    // DefQuantity=7, as the last check shows.
    EXPECT_FALSE(settings.save(user.wstring()));
    EXPECT_FALSE(cfg.save(kConfigFileName));
    EXPECT_EQ(std::filesystem::file_size(user / "AlertOrder.ini"), (4u << 20) + 1);
    EXPECT_EQ(ReadText(user / "AlertOrder.ini").substr(0, alerts.size()), alerts);
    // symlink_status looks at the entry itself without opening it. A save that renamed a new file
    // over the FIFO would turn the type into a regular file.
    EXPECT_EQ(std::filesystem::symlink_status(user / "StoredOrder.ini").type(),
              std::filesystem::file_type::fifo);
    // Comparing the link's own target shows that the link was not replaced by a regular
    // Config.ini.
    EXPECT_EQ(std::filesystem::read_symlink(config / "Config.ini"), "/dev/zero");
    EXPECT_NE(ReadText(user / "Setting.ini").find("DefQuantity=7"), std::string::npos);
}

// The four readers differ on purpose and can't be swapped for one another, since each belongs to
// files already written in its spelling.
TEST(SwitchSpellings, EachFileReadsItsOwnSpelling) {
    struct Row {
        const wchar_t* text;
        bool yesNo, trueIgnoringCase, trueOrEmpty, trueExact;
    };
    // Each row gives the answer of all four readers for one text. "TRUE" is on for every reader
    // but the exact one, "YES" only for the yes/no reader, and empty text only for
    // ReadTrueOrEmpty. "1" and "T" are off everywhere.
    const Row rows[] = {
        {L"true", true, true, true, true},      {L"TRUE", true, true, true, false},
        {L"True", true, true, true, false},     {L"yes", true, false, false, false},
        {L"YES", true, false, false, false},    {L"", false, false, true, false},
        {L"1", false, false, false, false},     {L"T", false, false, false, false},
        {L"false", false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::wstring(L"text ") + row.text);
        EXPECT_EQ(ReadYesNoSwitch(row.text), row.yesNo);
        EXPECT_EQ(ReadTrueIgnoringCase(row.text), row.trueIgnoringCase);
        EXPECT_EQ(ReadTrueOrEmpty(row.text), row.trueOrEmpty);
        EXPECT_EQ(ReadTrueExactCase(row.text), row.trueExact);
    }
    // A written text has to suit the reader of the same file. CapitalTrueFalseText gives "True",
    // which ReadTrueExactCase takes as off, so a file read with the exact reader needs
    // LowerTrueFalseText.
    EXPECT_EQ(YesNoText(true), L"Yes");
    EXPECT_EQ(YesNoText(false), L"No");
    EXPECT_EQ(LowerTrueFalseText(true), L"true");
    EXPECT_EQ(LowerTrueFalseText(false), L"false");
    EXPECT_EQ(CapitalTrueFalseText(true), L"True");
    EXPECT_EQ(CapitalTrueFalseText(false), L"False");
}

TEST(LanguageNumbering, ConfigValueAndIndexMapBothWays) {
    // Numbers in the file and positions in the list are shifted: 0, 1 and 2 become 1, 2 and 0. An
    // unknown number such as 7 or -1 falls back to index 0, the same as 2.
    const std::pair<int, int> valueToIndex[] = {{0, 1}, {1, 2}, {2, 0}, {7, 0}, {-1, 0}};
    for (auto [value, index] : valueToIndex)
        EXPECT_EQ(LanguageIndexFromConfigValue(value), index) << value;
    // The way back is exact for the three known positions only. An unknown 7 would come back as 2
    // (7 to index 0, index 0 to 2), so a caller that must keep 7 has to store the number itself.
    const std::pair<int, int> indexToValue[] = {{1, 0}, {2, 1}, {0, 2}, {5, 2}};
    for (auto [index, value] : indexToValue)
        EXPECT_EQ(ConfigValueFromLanguageIndex(index), value) << index;
}

TEST(ProfileFile, NamesIgnoreCaseValuesAreTrimmedAndCut) {
    TempDir dir;
    const std::string longValue(200, 'x');
    // The spaces around the key and its value are part of the test: the lookup has to find "Key"
    // and return "some value" without them, while the space inside the value stays.
    WriteText(dir.path() / "a.ini", "[Sec]\n  Key  =  some value  \nLong=" + longValue +
                                        "\n[other]\nN=12abc\nE=\nW=abc\nM=-40\n");
    const ProfileFile file(dir.wpath() + L"/a.ini");
    EXPECT_TRUE(file.existed());
    EXPECT_EQ(file.getString(L"sec", L"KEY"), L"some value");
    EXPECT_EQ(file.getString(L"SEC", L"missing", L"dflt"), L"dflt");
    // Without a size argument a value is cut without any error: 200 characters come back as 127.
    // Callers with long values must pass a larger limit, as the next check does with
    // kLegacyValueBuffer.
    EXPECT_EQ(file.getString(L"Sec", L"Long").size(), 127u);
    EXPECT_EQ(file.getString(L"Sec", L"Long", {}, kLegacyValueBuffer).size(), 200u);
    // Integer keys: absent or empty give the default; otherwise the leading number, else 0.
    EXPECT_EQ(file.getInt(L"other", L"N", 5), 12);
    EXPECT_EQ(file.getInt(L"other", L"E", 5), 5);
    EXPECT_EQ(file.getInt(L"other", L"absent", 5), 5);
    // A key that is present but holds no number gives 0, not the default 5. The default stands for
    // absent and empty values only.
    EXPECT_EQ(file.getInt(L"other", L"W", 5), 0);
    EXPECT_EQ(file.getInt(L"other", L"M", 5), -40);
}

TEST(ProfileFile, MissingFileReadsEmptyAndSaveIsPrivate) {
    TempDir dir;
    // Neither the file nor the folder "sub" exists yet, so the save has to create the folder as
    // well.
    ProfileFile file(dir.wpath() + L"/sub/new.ini");
    EXPECT_FALSE(file.existed());
    EXPECT_EQ(file.getString(L"a", L"b", L"d"), L"d");
    file.setString(L"S", L"K", L"\u4e2d\u6587");
    ASSERT_TRUE(file.save());
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "sub/new.ini").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The text is stored as UTF-8, three bytes for each of the two characters, with no byte order
    // mark in front.
    EXPECT_EQ(ReadText(dir.path() / "sub/new.ini"), "[S]\nK=\xE4\xB8\xAD\xE6\x96\x87\n");
    EXPECT_EQ(ProfileFile(dir.wpath() + L"/sub/new.ini").getString(L"s", L"k"), L"\u4e2d\u6587");
}

// A save that stopped before its rename leaves a temporary file beside the target: the target
// keeps its previous content, the leftover is never read, and the next save succeeds.
TEST(ProfileFile, InterruptedWriteLeavesThePreviousFileIntact) {
    TempDir dir;
    const auto path = dir.path() / "user/Setting.ini";
    WriteText(path, "[Form]\nDefQuantity=7\n");
    WriteText(dir.path() / "user/Setting.ini.Ab12Cd", "[Form]\nDefQua");  // cut midway
    UserSettings settings;
    settings.load(dir.wpath() + L"/user", std::nullopt);
    EXPECT_EQ(settings.getDefQuantity(), 7);
    settings.setDefQuantity(9);
    ASSERT_TRUE(settings.save(dir.wpath() + L"/user"));
    // A second object is needed to prove that 9 reached the disk, because the first would return
    // it from memory.
    UserSettings again;
    again.load(dir.wpath() + L"/user", std::nullopt);
    EXPECT_EQ(again.getDefQuantity(), 9);
    EXPECT_EQ(ReadText(dir.path() / "user/Setting.ini.Ab12Cd"), "[Form]\nDefQua");
}

// A save that cannot complete (here: the temporary file's name is one too long for the file
// system) reports failure and leaves the previous file as it was.
TEST(ProfileFile, FailedWriteLeavesThePreviousFileIntact) {
    TempDir dir;
    // 250 characters still fit the 255 bytes that Linux file systems usually allow for a name.
    // With a seven-character ending like the .Ab12Cd above it would be 257, so creating the
    // temporary file fails.
    const std::string name(250, 'n');
    WriteText(dir.path() / name, "[S]\nK=old\n");
    ProfileFile file(dir.wpath() + L"/" + std::wstring(name.begin(), name.end()));
    ASSERT_TRUE(file.existed());
    file.setString(L"S", L"K", L"new");
    EXPECT_FALSE(file.save());
    EXPECT_EQ(ReadText(dir.path() / name), "[S]\nK=old\n");
    // Exactly one entry in the folder means that the failed save left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Gives each test its own user and machine-wide folder. The order of the members matters: dir is
// built first because the other two take their paths from it, and it is destroyed last, after both
// variables are released.
class ConfigFolders : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv config{"VEXA_CONFIG_HOME", (dir.path() / "config").string()};
    ScopedEnv common{"VEXA_COMMON_DATA", (dir.path() / "common").string()};
    std::filesystem::path userFile() const { return dir.path() / "config/Config.ini"; }
    std::filesystem::path commonFile() const { return dir.path() / "common/Config.ini"; }
};

TEST_F(ConfigFolders, NoFileGivesConstructionDefaultsAndSavesThemExactly) {
    AppConfig cfg;
    cfg.load(kConfigFileName);
    EXPECT_EQ(cfg.GetLanguage(), 0);
    // The file keeps the number 2 while GetLanguage returns the list position 0; they are the same
    // language in two numberings.
    EXPECT_EQ(cfg.languageValue, 2);
    EXPECT_EQ(cfg.BidColor, 0);
    EXPECT_EQ(cfg.Location, L"");
    // TCPIP and MaxQuantity can be unset, which is not the same as empty or 0. Unset values are
    // left out of the saved text below, whereas the plain string Location is written as
    // "Location=".
    EXPECT_FALSE(cfg.TCPIP);
    EXPECT_FALSE(cfg.MaxQuantity);
    EXPECT_FALSE(cfg.Auto);
    ASSERT_TRUE(cfg.save(kConfigFileName));
    // The whole text is compared, so the order of sections and keys and the lower-case "double"
    // count too. A key added to the save has to be added here.
    EXPECT_EQ(
        ReadText(userFile()),
        "[Language]\nvalue=2\n"
        "[Color]\nDataColor=0\nBidColor=0\nAskColor=0\nPrimaryColor=0\nSecondaryColor="
        "0\nOrderEnterColor=0\n"
        "[Setting]\nClickSingle=double\nInactive=No\nAuto=No\nResetAfterSend=No\nHotKey="
        "No\nPriceByWheel=No\n"
        "OCAlertText=No\nOCAlertSound=No\nQAAlertText=No\nQAAlertSound=No\nReqErrAlertSound=No\n"
        "TableAlertText=No\nTableAlertSound=No\nNAAlertSound=No\nTCAlertText=No\nLocation=\n");
    struct stat st {};
    ASSERT_EQ(::stat(userFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file that exists but lacks the keys gives other values than no file at all: BidColor is
// 8388608 instead of 0 and Location is "HK" instead of empty. Merging the two sets of defaults
// would break one of these tests.
TEST_F(ConfigFolders, FileWithoutKeysTakesTheReadingDefaults) {
    WriteText(commonFile(), "[Other]\nx=1\n");
    AppConfig cfg;
    cfg.load(kConfigFileName);
    EXPECT_EQ(cfg.BidColor, 8388608);
    EXPECT_EQ(cfg.AskColor, 128);
    EXPECT_EQ(cfg.PrimaryColor, 16777215);
    EXPECT_EQ(cfg.SecondaryColor, 8454143);
    EXPECT_EQ(cfg.OrderEnterColor, 8454143);
    EXPECT_EQ(cfg.Location, L"HK");
}

TEST_F(ConfigFolders, RoundTripOfAFullFile) {
    // The spellings are mixed on purpose ([language], VALUE, SINGLE, yes, True), and the six
    // colours all differ, so a colour saved under another one's key shows up in the comparison.
    WriteText(userFile(),
              "[language]\nVALUE=0\n[VEXAIP]\nTCPIP=10.0.0.1:8000\nQMXSTR=qmx://host\n"
              "[Color]\nDataColor=1\nBidColor=2\nAskColor=3\nPrimaryColor=4\nSecondaryColor="
              "5\nOrderEnterColor=6\n"
              "[Setting]\nLocation=SG\nTimeoutInterval=30\nMaxPriceDeviation=-5\nMaxQuantity="
              "100\nDefQuantity=2\n"
              "DepthLevel1=5\nDepthLevel2=10\nMaxDepth=20\nReloginInterval=60\nClickSingle=SINGLE\n"
              "Inactive=yes\nAuto=True\nResetAfterSend=No\nHotKey=YES\nPriceByWheel="
              "true\nOCAlertText=Yes\n"
              "OCAlertSound=No\nQAAlertText=Yes\nQAAlertSound=Yes\nReqErrAlertSound="
              "Yes\nTableAlertText=Yes\n"
              "TableAlertSound=Yes\nNAAlertSound=Yes\nTCAlertText=Yes\n");
    AppConfig first;
    first.load(kConfigFileName);
    EXPECT_EQ(first.GetLanguage(), 1);
    EXPECT_EQ(first.TCPIP, std::wstring(L"10.0.0.1:8000"));
    EXPECT_EQ(first.MaxPriceDeviation, -5);
    EXPECT_TRUE(first.ClickSingle);
    EXPECT_TRUE(first.Auto);
    EXPECT_FALSE(first.OCAlertSound);
    ASSERT_TRUE(first.save(kConfigFileName));
    const std::string written = ReadText(userFile());
    // Saving rewrites switches in one spelling: SINGLE becomes Single and Auto=True becomes Yes.
    // The round trip therefore compares values, not file text.
    EXPECT_NE(written.find("ClickSingle=Single\n"), std::string::npos);
    EXPECT_NE(written.find("Auto=Yes\n"), std::string::npos);
    AppConfig second;
    second.load(kConfigFileName);
    EXPECT_EQ(second.languageValue, first.languageValue);
    EXPECT_EQ(second.TCPIP, first.TCPIP);
    EXPECT_EQ(second.QMXSTR, first.QMXSTR);
    EXPECT_EQ(std::tie(second.DataColor, second.BidColor, second.AskColor, second.PrimaryColor,
                       second.SecondaryColor, second.OrderEnterColor),
              std::tie(first.DataColor, first.BidColor, first.AskColor, first.PrimaryColor,
                       first.SecondaryColor, first.OrderEnterColor));
    EXPECT_EQ(second.Location, L"SG");
    EXPECT_EQ(std::tie(second.TimeoutInterval, second.MaxPriceDeviation, second.MaxQuantity,
                       second.DefQuantity, second.DepthLevel1, second.DepthLevel2, second.MaxDepth,
                       second.ReloginInterval),
              std::tie(first.TimeoutInterval, first.MaxPriceDeviation, first.MaxQuantity,
                       first.DefQuantity, first.DepthLevel1, first.DepthLevel2, first.MaxDepth,
                       first.ReloginInterval));
    EXPECT_EQ(second.ClickSingle, first.ClickSingle);
    EXPECT_EQ(
        std::tie(second.Inactive, second.Auto, second.ResetAfterSend, second.HotKey,
                 second.PriceByWheel, second.OCAlertText, second.OCAlertSound, second.QAAlertText,
                 second.QAAlertSound, second.ReqErrAlertSound, second.TableAlertText,
                 second.TableAlertSound, second.NAAlertSound, second.TCAlertText),
        std::tie(first.Inactive, first.Auto, first.ResetAfterSend, first.HotKey, first.PriceByWheel,
                 first.OCAlertText, first.OCAlertSound, first.QAAlertText, first.QAAlertSound,
                 first.ReqErrAlertSound, first.TableAlertText, first.TableAlertSound,
                 first.NAAlertSound, first.TCAlertText));
}

TEST_F(ConfigFolders, ValuesTable) {
    struct Row {
        const char* setting;
        std::function<void(const AppConfig&)> check;
    };
    // Limits are stricter than ProfileFile::getInt: "12abc" leaves MaxQuantity unset instead of
    // giving 12, while "+40" is accepted. An empty Location stays empty, because the "HK" default
    // is for an absent key only.
    const Row rows[] = {
        {"MaxQuantity=12abc", [](const AppConfig& c) { EXPECT_FALSE(c.MaxQuantity); }},
        {"MaxQuantity=", [](const AppConfig& c) { EXPECT_FALSE(c.MaxQuantity); }},
        {"MaxQuantity=+40", [](const AppConfig& c) { EXPECT_EQ(c.MaxQuantity, 40); }},
        {"ClickSingle=", [](const AppConfig& c) { EXPECT_FALSE(c.ClickSingle); }},
        {"ClickSingle=Double", [](const AppConfig& c) { EXPECT_FALSE(c.ClickSingle); }},
        {"Auto=YES", [](const AppConfig& c) { EXPECT_TRUE(c.Auto); }},
        {"Auto=True", [](const AppConfig& c) { EXPECT_TRUE(c.Auto); }},
        {"Auto=1", [](const AppConfig& c) { EXPECT_FALSE(c.Auto); }},
        {"Location=", [](const AppConfig& c) { EXPECT_EQ(c.Location, L""); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        // The file is replaced for each row and a new AppConfig is loaded, so nothing from an
        // earlier row can make a later check pass.
        WriteText(userFile(), std::string("[Setting]\n") + row.setting + "\n");
        AppConfig cfg;
        cfg.load(kConfigFileName);
        row.check(cfg);
    }
}

TEST_F(ConfigFolders, UnreadableLimitAndUnknownLanguageAreKeptInTheFile) {
    WriteText(userFile(), "[Language]\nvalue=7\n[Setting]\nMaxQuantity=12abc\n");
    AppConfig cfg;
    cfg.load(kConfigFileName);
    EXPECT_EQ(cfg.GetLanguage(), 0);
    // An untouched save must not turn a value it couldn't interpret into a default. Index 0 alone
    // would be written as 2, yet the file has to keep 7, and the text 12abc has to stay although
    // MaxQuantity is unset.
    ASSERT_TRUE(cfg.save(kConfigFileName));
    const std::string written = ReadText(userFile());
    EXPECT_NE(written.find("value=7\n"), std::string::npos);
    EXPECT_NE(written.find("MaxQuantity=12abc\n"), std::string::npos);
    // Choosing a language replaces the kept 7. The argument is a list position, so 1 is written as
    // value=0.
    cfg.SetLanguage(1);
    EXPECT_EQ(cfg.GetLanguage(), 1);
    ASSERT_TRUE(cfg.save(kConfigFileName));
    EXPECT_NE(ReadText(userFile()).find("value=0\n"), std::string::npos);
}

TEST_F(ConfigFolders, MachineWideCopyIsReadUntilTheUserHasOne) {
    WriteText(commonFile(), "[Setting]\nLocation=MACHINE\nMaxDepth=12abc\n");
    AppConfig first;
    first.load(kConfigFileName);
    EXPECT_EQ(first.Location, L"MACHINE");
    EXPECT_EQ(first.loadedFrom(), dir.wpath() + L"/common/Config.ini");
    first.Location = L"USER";
    // Saving goes to the user's folder even though the values were loaded from the machine-wide
    // file. From then on the user's copy wins, which the second load confirms.
    ASSERT_TRUE(first.save(kConfigFileName));
    // The machine-wide copy is never written; the user's copy keeps its unread keys.
    EXPECT_EQ(ReadText(commonFile()), "[Setting]\nLocation=MACHINE\nMaxDepth=12abc\n");
    EXPECT_NE(ReadText(userFile()).find("MaxDepth=12abc\n"), std::string::npos);
    AppConfig second;
    second.load(kConfigFileName);
    EXPECT_EQ(second.Location, L"USER");
    EXPECT_EQ(second.loadedFrom(), dir.wpath() + L"/config/Config.ini");
}

}  // namespace
}  // namespace vexa_test
