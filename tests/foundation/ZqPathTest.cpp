/*
 * Checks the path helpers by feeding them literal strings and comparing the text they return or
 * leave in place. Most cases touch no file, because the helpers are given text alone. The last
 * test is different: it takes the folder of the running binary from the process helpers and uses
 * it as the expected base for relative paths. Directory results keep their closing slash, which
 * lets a directory and a file name be joined by plain concatenation.
 */
#include "client/foundation/ZqPath.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/foundation/ZqProcess.h"

namespace ZqL {
namespace {

TEST(ZqPath, IsAbsolute) {
    EXPECT_TRUE(ZqIsAbsolutePath("/"));
    EXPECT_TRUE(ZqIsAbsolutePath("/a/b"));
    EXPECT_FALSE(ZqIsAbsolutePath("a/b"));
    EXPECT_FALSE(ZqIsAbsolutePath("./a"));
    EXPECT_FALSE(ZqIsAbsolutePath("~/a"));
    EXPECT_FALSE(ZqIsAbsolutePath(" /a"));
    EXPECT_FALSE(ZqIsAbsolutePath(""));
    EXPECT_FALSE(ZqIsAbsolutePath(nullptr));
}

TEST(ZqPath, PartsOfAPath) {
    struct Case {
        const char* path;
        const char* directory;
        const char* file;
        const char* base;
        const char* extension;
    };
    // The split falls after the last slash, and the extension starts at the last dot of the file
    // name. So "/a/arch.tar.gz" gives "/a/", then "arch.tar" and ".gz". A leading dot counts too:
    // ".profile" is all extension with an empty base name.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt", "c", ".txt"},
        {"a.txt", "", "a.txt", "a", ".txt"},
        {"/a/b/", "/a/b/", "", "", ""},
        {"", "", "", "", ""},
        {"/a/.profile", "/a/", ".profile", "", ".profile"},
        {"/a/arch.tar.gz", "/a/", "arch.tar.gz", "arch.tar", ".gz"},
        {"/a.d/file", "/a.d/", "file", "file", ""},  // a dot in a folder is no extension
        {"/", "/", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ZqDirectoryOf(c.path), c.directory);
        EXPECT_EQ(ZqFileNameOf(c.path), c.file);
        EXPECT_EQ(ZqBaseNameOf(c.path), c.base);
        EXPECT_EQ(ZqExtensionOf(c.path), c.extension);
    }
    EXPECT_EQ(ZqFileNameOf(nullptr), "");
}

TEST(ZqPath, ReplaceNameOrExtension) {
    EXPECT_EQ(ZqReplaceFileName("/a/b.txt", "c"), "/a/c.txt");
    EXPECT_EQ(ZqReplaceFileName("b", "c"), "c");
    EXPECT_EQ(ZqReplaceExtension("/a/b.txt", ".log"), "/a/b.log");
    // With no extension to replace, the new one is appended. An empty replacement strips the old
    // one, dot included.
    EXPECT_EQ(ZqReplaceExtension("/a/b", ".log"), "/a/b.log");
    EXPECT_EQ(ZqReplaceExtension("/a/b.txt", ""), "/a/b");
}

TEST(ZqPath, TrailingSeparators) {
    struct Case {
        const char* path;
        const char* trimmed;
        const char* added;
    };
    // Trimming removes the whole run of slashes, so the root "/" becomes empty. Adding leaves
    // exactly one: "/a/b//" ends as "/a/b/", and an empty path becomes "/".
    const Case cases[] = {
        {"/a/b//", "/a/b", "/a/b/"},
        {"/a/b", "/a/b", "/a/b/"},
        {"/", "", "/"},
        {"", "", "/"},
        {"a", "a", "a/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text = c.path;
        ZqTrimBackslashes(text);
        EXPECT_EQ(text, c.trimmed);
        text = c.path;
        ZqAddBackslash(text);
        EXPECT_EQ(text, c.added);

        // The char-array overloads edit in place, so the array needs room for one added slash and
        // the NUL. The longest case has 6 characters, well within 16.
        char buffer[16];
        std::strcpy(buffer, c.path);
        ZqTrimBackslashes(buffer);
        EXPECT_STREQ(buffer, c.trimmed);
        std::strcpy(buffer, c.path);
        ZqAddBackslash(buffer);
        EXPECT_STREQ(buffer, c.added);
    }
}

TEST(ZqPath, SplitDriveFindsNone) {
    std::string path = "/a/b";
    EXPECT_EQ(ZqSplitDrive(path), "");
    EXPECT_EQ(path, "/a/b");
}

TEST(ZqPath, ResolveAgainstABase) {
    struct Case {
        const char* path;
        const char* base;
        const char* expected;
    };
    // Segments are applied to the base one by one. For "a/../../b" on "/r" the steps are /r/a, /r,
    // /, /b, and the result gets a closing slash. Going above the root gives an empty string
    // instead of stopping at "/". An absolute path only loses its surrounding blanks, yet a
    // relative base still makes it fail.
    const Case cases[] = {
        {"../x", "/a/b", "/a/x/"},
        {"../x", "/a", "/x/"},
        {"./y//z", "/", "/y/z/"},
        {"../..", "/a", ""},  // climbs above the root
        {"..", "/", ""},
        {"a/../../b", "/r", "/b/"},
        {"x/./y/../z", " /a/b/ ", "/a/b/x/z/"},
        {"...", "/a", "/a/.../"},
        {"/q", "/a", "/q"},  // absolute: unchanged
        {"  /q/r//  ", "/a", "/q/r//"},
        {"", "/a", "/a/"},
        {"  ", "/a//", "/a/"},
        {"x", "rel/dir", ""},  // a base must be absolute
        {"/q", "rel", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " on " << c.base);
        EXPECT_EQ(ZqResolvePath(c.path, c.base), c.expected);
    }
}

TEST(ZqPath, EmptyBaseIsTheProgramFolder) {
    const std::string dir = ZqGetProgramDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir + ZqFileNameOf(ZqGetProgramPath().c_str()), ZqGetProgramPath());
    // A null base and an empty base both select the program folder. As that folder already ends in
    // a slash, a null path on it gives the folder itself.
    EXPECT_EQ(ZqResolvePath("x/y", nullptr), dir + "x/y/");
    EXPECT_EQ(ZqResolvePath(nullptr, ""), dir);
}

}  // namespace
}  // namespace ZqL
