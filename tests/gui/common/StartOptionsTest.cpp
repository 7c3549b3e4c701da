/*
 * Checks how command line arguments and a marker file change the start options, which begin as
 * presets. ParseArgs turns a list of arguments into a parsed record, and Bytes, IntAt and TextAt
 * then read that record by offset, not by member name. This way a member that moves fails a test
 * even if the parser still fills it correctly. The two text fields hold 64 units of two bytes
 * each, so they start at 76 and 204 and the region follows at 332.
 */
#include "gui/common/StartOptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/TempDir.h"

namespace {

using namespace dorvane::vexa::frontend;

// The record's bytes, for checks at the fixed offsets the API library reads.
const unsigned char* Bytes(const StartOptions& o) {
    return reinterpret_cast<const unsigned char*>(&o);
}

std::int32_t IntAt(const StartOptions& o, std::size_t offset) {
    std::int32_t v;
    // Copying the bytes avoids reading them through a pointer of another type, and needs no
    // alignment at the offset.
    std::memcpy(&v, Bytes(o) + offset, 4);
    return v;
}

// The UTF-16 text stored from `offset` on (units up to the first zero).
std::u16string TextAt(const StartOptions& o, std::size_t offset, std::size_t units) {
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        char16_t c;
        std::memcpy(&c, Bytes(o) + offset + 2 * i, 2);
        if (!c) break;
        text += c;
    }
    return text;
}

StartOptions ParseArgs(const std::vector<std::string>& args) {
    std::vector<std::string> storage = {"VEXA"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Taken only after storage is complete, since growing the vector could move the strings and
    // leave these pointers dangling. The loop needs a reference for the same reason. The parser
    // gets writable text because it may overwrite an argument.
    for (auto& s : storage) argv.push_back(s.data());
    StartOptions options = PresetStartOptions();
    ParseCommandLine(options, static_cast<int>(argv.size()), argv.data());
    return options;
}

TEST(StartOptions, PresetsAndNoArguments) {
    StartOptions o = ParseArgs({});
    EXPECT_EQ(Bytes(o)[0], 1);  // the updater runs
    for (std::size_t offset = 1; offset < 8; ++offset) EXPECT_EQ(Bytes(o)[offset], 0) << offset;
    EXPECT_EQ(IntAt(o, 8), 250);
    for (std::size_t offset = 12; offset < 332; ++offset) ASSERT_EQ(Bytes(o)[offset], 0) << offset;
    EXPECT_EQ(IntAt(o, 332), 0);
}

// Each row: the arguments and the one byte (offset, value) they change from the presets.
struct FlagCase {
    std::vector<std::string> args;
    std::size_t offset;
    unsigned char value;
};

// Flag names match in any case, and /UPDATED shows that a slash may lead as well as a dash.
// Comparing every byte of the record catches a flag that also touches a neighbour, and giving a
// flag twice is the same as giving it once.
TEST(StartOptions, FlagRowsSetTheirByteOnly) {
    const FlagCase cases[] = {
        {{"-noupdate"}, 0, 0},
        {{"/UPDATED"}, 0, 0},
        {{"-ENABLELOG"}, 1, 1},
        {{"-EnableLogFullResp"}, 2, 1},
        {{"-enablelogdebug"}, 3, 1},
        {{"-EnableSkipLogin"}, 4, 1},
        {{"-ForceLegacyConfigure"}, 6, 1},
        {{"-SkipFFODownload"}, 7, 1},
        {{"-EnableLog", "-EnableLog"}, 1, 1},
    };
    const StartOptions preset = PresetStartOptions();
    for (const FlagCase& c : cases) {
        StartOptions o = ParseArgs(c.args);
        for (std::size_t offset = 0; offset < sizeof o; ++offset) {
            unsigned char expected = offset == c.offset ? c.value : Bytes(preset)[offset];
            ASSERT_EQ(Bytes(o)[offset], expected) << c.args[0] << " at " << offset;
        }
    }
}

// A flag must match as a whole, so an extra letter, blank or dash makes it unknown. Unlike flags,
// the names of value options are case-sensitive, and without any text after the name they change
// nothing.
TEST(StartOptions, NearMissesChangeNothing) {
    const StartOptions preset = PresetStartOptions();
    for (const char* arg : {"-EnableLogs", "EnableLog", "-noupdate ", "-setloginid=alice",
                            "-SETREGION=tc", "-setLoginID", "-setRegion", "--EnableLog"}) {
        StartOptions o = ParseArgs({arg});
        EXPECT_EQ(std::memcmp(&o, &preset, sizeof o), 0) << arg;
    }
}

// Exactly one character after the name is dropped, whatever it is, so even the x in
// -setLoginIDxalice counts as the separator. The rest is kept as it stands, blanks included.
TEST(StartOptions, ValueRowsTakeTheTextAfterOneSeparator) {
    for (const char* arg : {"-setLoginID=alice", "-setLoginID:alice", "-setLoginIDxalice"}) {
        StartOptions o = ParseArgs({arg});
        EXPECT_EQ(TextAt(o, 76, 64), u"alice") << arg;
    }
    StartOptions o = ParseArgs({"-setLoginCredential=s3cr3t", "-setLoginID= bob "});
    EXPECT_EQ(TextAt(o, 204, 64), u"s3cr3t");
    EXPECT_EQ(TextAt(o, 76, 64), u" bob ");
    // The value may itself hold the separator character.
    EXPECT_EQ(TextAt(ParseArgs({"-setLoginID==x"}), 76, 64), u"=x");
}

// The value, unlike the option name, matches in any case, but only as a whole: TC gives 2 and tcx
// is unknown. Since 0 is also the preset, the last check starts from sc to show that an unknown
// value is ignored and not stored as 0.
TEST(StartOptions, RegionValues) {
    const std::pair<const char*, int> cases[] = {
        {"-setRegion=en", 0}, {"-setRegion=sc", 1},  {"-setRegion=TC", 2},
        {"-setRegion=jp", 0}, {"-setRegion=tcx", 0},
    };
    for (auto [arg, region] : cases) EXPECT_EQ(IntAt(ParseArgs({arg}), 332), region) << arg;
    // An unknown value leaves an earlier one in place.
    EXPECT_EQ(IntAt(ParseArgs({"-setRegion=sc", "-setRegion=jp"}), 332), 1);
}

// Of the 64 units one is kept for the closing zero, so 70 letters become 63.
TEST(StartOptions, LongValuesAreCutAt63UnitsAndStayTerminated) {
    std::string seventy(70, 'a');
    StartOptions o = ParseArgs({"-setLoginID=" + seventy, "-setLoginCredential=" + seventy});
    EXPECT_EQ(TextAt(o, 76, 64), std::u16string(63, u'a'));
    EXPECT_EQ(TextAt(o, 204, 64), std::u16string(63, u'a'));
    EXPECT_EQ(IntAt(o, 332), 0);  // the region after the field is untouched
    // Non-ASCII text is stored as UTF-16; a surrogate pair is never split at the cut.
    StartOptions cjk = ParseArgs({"-setLoginID=\xE7\x8E\x8B\xE5\xB0\x8F"});  // 王小
    EXPECT_EQ(TextAt(cjk, 76, 64), u"\u738B\u5C0F");
    std::string emoji = "-setLoginID=" + std::string(62, 'b') + "\xF0\x9F\x98\x80";
    // The emoji needs two units but only one is left after 62 letters, so it is dropped whole and
    // the text ends at 62.
    EXPECT_EQ(TextAt(ParseArgs({emoji}), 76, 64), std::u16string(62, u'b'));
}

TEST(StartOptions, CredentialIsWipedFromTheArgumentList) {
    std::string program = "VEXA", credential = "-setLoginCredential=hunter2", id = "-setLoginID=al";
    char* argv[] = {program.data(), credential.data(), id.data()};
    StartOptions o = PresetStartOptions();
    ParseCommandLine(o, 3, argv);
    EXPECT_EQ(TextAt(o, 204, 64), u"hunter2");
    // The zero now stands where the separator was, so the argument reads as the bare option name.
    EXPECT_STREQ(argv[1], "-setLoginCredential");
    // The string object still has its original length, so this looks at all the bytes of the
    // argument, including those behind the first zero.
    EXPECT_EQ(std::string(argv[1], credential.size()).find("hunter2"), std::string::npos);
    EXPECT_STREQ(argv[2], "-setLoginID=al");  // other values stay
    // Parsing clears only the argument; the copy in the options stays readable until this call.
    WipeCredential(o);
    EXPECT_EQ(TextAt(o, 204, 64), u"");
}

// Only the existence of the name in the directory counts, not the content. Without it the flags
// keep their values, and with it the three logging flags become 1 while enableSkipLogin stays 0.
TEST(StartOptions, MarkerFileSwitchesTheThreeLoggingFlags) {
    vexa_test::TempDir dir;
    StartOptions o = PresetStartOptions();
    ApplyMiscIniOverride(o, dir.wpath());
    EXPECT_EQ(o.enableLog + o.enableLogFullResp + o.enableLogDebug, 0);

    std::ofstream(dir.path() / "VEXA_Application_Misc.ini") << "ignored";
    ApplyMiscIniOverride(o, dir.wpath());
    EXPECT_EQ(o.enableLog, 1);
    EXPECT_EQ(o.enableLogFullResp, 1);
    EXPECT_EQ(o.enableLogDebug, 1);
    EXPECT_EQ(o.enableSkipLogin, 0);

    // A directory of that name counts as well.
    vexa_test::TempDir other;
    std::filesystem::create_directory(other.path() / "VEXA_Application_Misc.ini");
    StartOptions p = PresetStartOptions();
    ApplyMiscIniOverride(p, other.wpath());
    EXPECT_EQ(p.enableLog, 1);
}

}  // namespace
