/*
 * Checks the reader of INI-style settings: text is parsed into sections and names, and then looked
 * up as text or as a bounded number. Lookups take a default, which is returned when a name is
 * missing or its value cannot be used. The last test changes environment variables to see which
 * folder the settings file is expected in, so it affects the whole process while it runs.
 */
#include "client/foundation/ZqSettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

using ZqL::ZqSettings;

TEST(ZqSettings, NamesIgnoreCaseValuesAreTrimmedAndMissingOnesTakeTheDefault) {
    // The text mixes the awkward forms: both comment marks, a name ahead of any section, CRLF line
    // ends, blanks around names and inside brackets, and a line without an equals sign. "Twice"
    // and "twice" are one name, and the later value 2 wins.
    const ZqSettings s = ZqSettings::Parse(
        "; a comment\n"
        "# another\n"
        "top = before any section\n"
        "[Client]\r\n"
        "  ConnectTimeout =  7  \r\n"
        "Text = two words here \n"
        "Empty =\n"
        "Twice = 1\n"
        "twice = 2\n"
        "no equals sign\n"
        "[ Other ]\n"
        "ConnectTimeout = 99\n");
    const struct {
        const char* section;
        const char* name;
        const char* text;  // null: missing
    } cases[] = {
        {"client", "connecttimeout", "7"},   {"CLIENT", "CONNECTTIMEOUT", "7"},
        {"Client", "Text", "two words here"}, {"Client", "Empty", ""},
        {"Client", "Twice", "2"},             {"Other", "ConnectTimeout", "99"},
        {"", "top", "before any section"},    {"Client", "Missing", nullptr},
        {"Missing", "ConnectTimeout", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.name);
        // "Empty" is present with an empty value, so Has is true and the default is not used. Only
        // a null text in the table means missing.
        EXPECT_EQ(s.Has(c.section, c.name), c.text != nullptr);
        EXPECT_EQ(s.GetText(c.section, c.name, "default"), c.text != nullptr ? c.text : "default");
    }
}

TEST(ZqSettings, NumbersMustReadWholeAndInRange) {
    const ZqSettings s = ZqSettings::Parse(
        "[n]\na = 12\nb = -3\nc = 12abc\nd = \ne = 99999999999999999999999\nf = 0x10\ng = 500\n");
    // The default 42 lies inside the range -10 to 100 and differs from the valid values, so it
    // marks a refusal. "12abc" is not cut to 12, "0x10" is not read as hexadecimal, and 500 is
    // refused instead of being clamped to 100.
    const struct {
        const char* name;
        std::int64_t expected;
    } cases[] = {{"a", 12}, {"b", -3}, {"c", 42}, {"d", 42}, {"e", 42}, {"f", 42}, {"g", 42},
                 {"missing", 42}};
    for (const auto& c : cases) {
        EXPECT_EQ(s.GetInt("n", c.name, 42, -10, 100), c.expected) << c.name;
    }
}

TEST(ZqSettings, TheFileLivesUnderTheConfigHome) {
    const char* saved = std::getenv("VEXA_CONFIG_HOME");
    // The value is copied because the setenv call below may invalidate the pointer that getenv
    // returned.
    const std::string keep = saved != nullptr ? saved : "";
    ::setenv("VEXA_CONFIG_HOME", "/tmp/vexa-test-home", 1);
    EXPECT_EQ(ZqSettings::DefaultPath(), "/tmp/vexa-test-home/VEXA/VEXA.ini");
    ::unsetenv("VEXA_CONFIG_HOME");
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    // XDG_CONFIG_HOME is consulted once the program's own variable is gone, so the first check
    // needs that variable set and this one needs it unset.
    EXPECT_EQ(ZqSettings::DefaultPath(), "/tmp/xdg/VEXA/VEXA.ini");
    if (saved != nullptr) ::setenv("VEXA_CONFIG_HOME", keep.c_str(), 1);
    // A missing file gives no settings.
    EXPECT_FALSE(ZqSettings::Load("/nonexistent/VEXA.ini").Has("client", "connecttimeout"));
}

}  // namespace
