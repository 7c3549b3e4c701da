#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/platform/TempDir.h"

namespace vexa::platform {
namespace {

using vexa_test::ScopedEnv;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(IniFileTest, NamesIgnoreCaseValuesAreTrimmedAndTheFirstOfTwoIsRead) {
    IniFile ini;
    ini.Parse(
        "\xEF\xBB\xBF; a comment\n"
        "# another\n"
        "top = before any section\n"
        "[Client]\r\n"
        "  ConnectTimeout =  7  \r\n"
        "Text = two words here \n"
        "Empty =\n"
        "Twice = 1\n"
        "twice = 2\n"
        "no equals sign\n"
        "= no name\n"
        "[ Other ] ; what follows a head is not read\n"
        "ConnectTimeout = 99\n"
        "[client]\n"
        "Late = x\n");
    const struct {
        const char* section;
        const char* key;
        const char* value;  // null: missing
    } cases[] = {
        {"client", "connecttimeout", "7"},
        {" CLIENT ", "CONNECTTIMEOUT", "7"},
        {"Client", "Text", "two words here"},
        {"Client", "Empty", ""},
        {"Client", "Twice", "1"},
        {"Other", "ConnectTimeout", "99"},
        {"", "top", "before any section"},
        {"Client", "Missing", nullptr},
        {"Missing", "ConnectTimeout", nullptr},
        {"Client", "Late", nullptr},  // only the first head of a name is read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.Has(c.section, c.key), c.value != nullptr);
        EXPECT_EQ(ini.GetString(c.section, c.key, "default"),
                  c.value != nullptr ? c.value : "default");
    }
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Client", "Other", "client"}));
    EXPECT_EQ(ini.Keys("other"), (std::vector<std::string>{"ConnectTimeout"}));
}

TEST(IniFileTest, EditsKeepCommentsAndOrder) {
    IniFile ini;
    ini.Parse("; comment\n[HTTP]\n  CAFile =  /etc/ca.pem  \r\n[Other]\nKey=1\n[http]\nlate=x\n");
    ini.SetString("other", "KEY", " 2 ");
    ini.SetString("New", "Name", "line\nbreak");
    EXPECT_EQ(ini.GetString("Other", "key"), "2");
    EXPECT_EQ(ini.GetString("new", "name"), "line break");  // a value never spans lines
    EXPECT_TRUE(ini.Remove("HTTP", "cafile"));
    EXPECT_FALSE(ini.Has("HTTP", "CAFile"));
    EXPECT_FALSE(ini.Remove("HTTP", "cafile"));
    EXPECT_EQ(ini.Text(),
              "; comment\n[HTTP]\n[Other]\nKey=2\n[http]\nlate=x\n[New]\nName=line break\n");
    EXPECT_TRUE(ini.RemoveSection("HTTP"));  // both heads of the name
    EXPECT_FALSE(ini.RemoveSection("HTTP"));
    EXPECT_EQ(ini.Text(), "; comment\n[Other]\nKey=2\n[New]\nName=line break\n");
}

TEST(IniFileTest, NumbersMustReadWholeAndInRange) {
    IniFile ini;
    ini.Parse(
        "[n]\na = 12\nb = -3\nc = 12abc\nd = \ne = 99999999999999999999999\nf = 0x10\ng = 500\n");
    const struct {
        const char* key;
        std::int64_t expected;
    } cases[] = {{"a", 12}, {"b", -3}, {"c", 42}, {"d", 42},
                 {"e", 42}, {"f", 42}, {"g", 42}, {"missing", 42}};
    for (const auto& c : cases) {
        EXPECT_EQ(ini.GetInt("N", c.key, 42, -10, 100), c.expected) << c.key;
    }
}

TEST(IniFileTest, SavesAtomicallyAndPrivatelyAndReadsBack) {
    const vexa_test::TempDir dir;
    const std::string folder = (dir.path() / "config/VEXA").string();
    const std::string path = folder + "/VEXA.ini";
    IniFile ini;
    ini.SetString("HTTP", "CAFile", "/tmp/ca.pem");
    ini.SetString("Messaging", "Password", "\xE5\xAF\x86");  // UTF-8 kept as bytes
    ASSERT_TRUE(ini.Save(path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    IniFile again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.GetString("messaging", "password"), "\xE5\xAF\x86");
    EXPECT_EQ(ReadAll(path), "[HTTP]\nCAFile=/tmp/ca.pem\n[Messaging]\nPassword=\xE5\xAF\x86\n");
    EXPECT_FALSE(again.Load(folder + "/missing.ini"));
    EXPECT_FALSE(again.Has("HTTP", "CAFile"));

    // The settings file is found through VEXA_CONFIG_HOME.
    const ScopedEnv home("VEXA_CONFIG_HOME", folder.c_str());
    EXPECT_EQ(SettingsFilePath(), path);
    EXPECT_EQ(ReadSetting("http", "cafile", "none"), "/tmp/ca.pem");
    EXPECT_EQ(ReadSetting("http", "other", "none"), "none");
    EXPECT_EQ(ReadSettingsFile().GetString("HTTP", "CAFile"), "/tmp/ca.pem");
}

TEST(IniFileTest, TheSettingsFileLivesUnderTheConfigHome) {
    const struct {
        const char* own;
        const char* config;
        const char* home;
        const char* path;
    } cases[] = {
        {"/tmp/vexa-test-home", "/tmp/xdg", "/home/u", "/tmp/vexa-test-home/VEXA.ini"},
        {nullptr, "/tmp/xdg", "/home/u", "/tmp/xdg/VEXA/VEXA.ini"},
        {"", "/tmp/xdg", "/home/u", "/tmp/xdg/VEXA/VEXA.ini"},
        {nullptr, "relative", "/home/u", "/home/u/.config/VEXA/VEXA.ini"},  // not absolute: unused
        {nullptr, nullptr, "/home/u", "/home/u/.config/VEXA/VEXA.ini"},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        const ScopedEnv own("VEXA_CONFIG_HOME", c.own);
        const ScopedEnv config("XDG_CONFIG_HOME", c.config);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(SettingsFilePath(), c.path);
    }
    // No settings file: every setting takes its default.
    const ScopedEnv own("VEXA_CONFIG_HOME", "/nonexistent");
    EXPECT_EQ(ReadSetting("Client", "ConnectTimeout", "d"), "d");
}

}  // namespace
}  // namespace vexa::platform
