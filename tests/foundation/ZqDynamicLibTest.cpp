/*
 * Loads shared libraries by full path, looks up and calls an export, and checks that the wrapper
 * returns to its unloaded state after a free or a failed load. The paths are built from the
 * running program's location, so the tests don't depend on the working directory.
 */
#include "client/foundation/ZqDynamicLib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace ZqL {
namespace {

// The libraries are built into the test program's own folder.
std::string BesideTheProgram(const char* file) {
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned count.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return file;
    std::string dir(path, static_cast<std::size_t>(n));
    // Keeps the last slash: "/a/b/prog" becomes "/a/b/" before the file name is added.
    return dir.substr(0, dir.rfind('/') + 1) + file;
}

TEST(ZqDynamicLib, LoadsAModuleAndFindsItsExport) {
    ZqDynamicLib lib;
    EXPECT_EQ(lib.GetSymbol("ZqTestModuleAnswer"), nullptr);

    ASSERT_TRUE(lib.Load(BesideTheProgram("libzql_test_module.so").c_str()));
    EXPECT_TRUE(lib.IsLoaded());
    // The cast must match the export's real signature, int with no parameters. The pointer is
    // valid only until Free.
    auto* answer = reinterpret_cast<int (*)()>(lib.GetSymbol("ZqTestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.GetSymbol("NoSuchExport"), nullptr);
    EXPECT_EQ(lib.GetSymbol(nullptr), nullptr);

    EXPECT_TRUE(lib.Free());
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.GetSymbol("ZqTestModuleAnswer"), nullptr);
    EXPECT_FALSE(lib.Free());
}

TEST(ZqDynamicLib, MissingModuleLeavesNothingLoaded) {
    ZqDynamicLib lib;
    // The cast gives all three entries one type, without which the loop's list would not compile.
    for (const char* path : {static_cast<const char*>(nullptr), "", "/nonexistent/libnothing.so"}) {
        SCOPED_TRACE(path ? path : "null");
        EXPECT_FALSE(lib.Load(path));
        EXPECT_FALSE(lib.IsLoaded());
        EXPECT_EQ(lib.GetSymbol("ZqTestModuleAnswer"), nullptr);
        EXPECT_FALSE(lib.Free());
    }
}

TEST(ZqDynamicLib, LoadsTheClientLibraryFromTheProgramFolder) {
    ZqDynamicLib lib;
    ASSERT_TRUE(lib.Load(BesideTheProgram("libVEXAClient.so").c_str()));
    EXPECT_TRUE(lib.Free());
}

}  // namespace
}  // namespace ZqL
