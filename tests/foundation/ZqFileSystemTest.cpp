/*
 * Runs the file system helpers in a fresh temporary folder per test and checks three things
 * together: the returned value, the state on disk and the debug messages. Results describe the
 * outcome, such as whether something exists or is gone afterwards, and not whether the call did
 * any work. Messages therefore often carry the only sign of a problem, and tests clear the capture
 * between steps to tie each message to its call.
 */
#include "client/foundation/ZqFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/foundation/ChildProcess.h"
#include "tests/foundation/DebugCapture.h"

namespace ZqL {
namespace {

namespace stdfs = std::filesystem;
using test_support::DebugCapture;
using Lines = std::vector<std::string>;

// Gives each test its own root folder and message capture, so that leftovers or messages of one
// test can't affect another.
class ZqFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
        // name is copied to m_root only afterwards.
        std::string pattern = (stdfs::temp_directory_path() / "zqfs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The permission test leaves this folder without write and search rights, and remove_all
        // could not empty it. In other tests the folder doesn't exist and the error is dropped.
        stdfs::permissions(m_root / "locked", stdfs::perms::owner_all, ignored);
        stdfs::remove_all(m_root, ignored);
    }

    std::string At(const char* name) const { return (m_root / name).string(); }
    static void Write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    stdfs::path m_root;
    DebugCapture m_capture;
};

// True means that something exists at the path afterwards. A plain file in the way gives true with
// a message, while an existing folder gives true silently.
TEST_F(ZqFileSystem, CreateReportsWhetherSomethingExists) {
    EXPECT_TRUE(ZqCreateDir(At("d").c_str()));
    EXPECT_TRUE(stdfs::is_directory(At("d")));
    EXPECT_TRUE(ZqCreateDir(At("d").c_str()));  // already a folder: no complaint
    EXPECT_TRUE(m_capture.Lines().empty());

    Write(At("file"), "x");
    EXPECT_TRUE(ZqCreateDir(At("file").c_str()));
    EXPECT_EQ(m_capture.Lines(), Lines{"ZqCreateDir exception\n"});

    m_capture.Clear();
    // The single-level call doesn't create parents, so a missing one is a failure. The "all"
    // variant below creates p, q and r in one call.
    EXPECT_FALSE(ZqCreateDir(At("missing/child").c_str()));
    EXPECT_EQ(m_capture.Lines(), Lines{"ZqCreateDir exception\n"});

    m_capture.Clear();
    EXPECT_TRUE(ZqCreateAllDir(At("p/q/r").c_str()));
    EXPECT_TRUE(stdfs::is_directory(At("p/q/r")));
    EXPECT_TRUE(ZqCreateAllDir(At("file").c_str()));
    EXPECT_EQ(m_capture.Lines(), Lines{"ZqCreateAllDir exception\n"});
    m_capture.Clear();
    // A path below a plain file can't exist, so here even the result is false.
    EXPECT_FALSE(ZqCreateAllDir(At("file/below").c_str()));
    EXPECT_EQ(m_capture.Lines(), Lines{"ZqCreateAllDir exception\n"});
}

// True means that nothing is left at the path, so deleting a missing file succeeds silently.
TEST_F(ZqFileSystem, RemovalReportsWhetherNothingIsLeft) {
    Write(At("file"), "x");
    EXPECT_TRUE(ZqDeleteFile(At("file").c_str()));
    EXPECT_FALSE(stdfs::exists(At("file")));
    EXPECT_TRUE(ZqDeleteFile(At("file").c_str()));  // missing: nothing to do
    EXPECT_TRUE(m_capture.Lines().empty());

    stdfs::create_directories(At("full/sub"));
    // Neither call removes a folder with content. Each adds its own message, and the order of the
    // two is checked.
    EXPECT_FALSE(ZqDeleteFile(At("full").c_str()));
    EXPECT_FALSE(ZqRemoveDir(At("full").c_str()));
    EXPECT_EQ(m_capture.Lines(), (Lines{"ZqDeleteFile exception\n", "ZqRemoveDir exception\n"}));
    EXPECT_TRUE(ZqRemoveDir(At("full/sub").c_str()));
    EXPECT_FALSE(stdfs::exists(At("full/sub")));
}

// Puts links to a folder, to a file and to nothing inside the tree. Following any of them during
// removal would destroy the files under "outside".
TEST_F(ZqFileSystem, RemoveAllLeavesLinkTargetsAlone) {
    stdfs::create_directories(At("outside/keep"));
    Write(At("outside/keep/precious"), "p");
    Write(At("outside/file"), "f");
    stdfs::create_directories(At("tree/a/b"));
    Write(At("tree/a/b/data"), "d");
    stdfs::create_directory_symlink(At("outside"), At("tree/a/to-dir"));
    stdfs::create_symlink(At("outside/file"), At("tree/a/b/to-file"));
    stdfs::create_symlink(At("nowhere"), At("tree/dangling"));
    // The path itself may be a link: only the link goes.
    stdfs::create_directory_symlink(At("outside"), At("link-to-outside"));

    EXPECT_TRUE(ZqRemoveAllDir(At("tree").c_str()));
    EXPECT_TRUE(ZqRemoveAllDir(At("link-to-outside").c_str()));
    // symlink_status looks at the link itself. A plain exists would follow it and report a
    // leftover dangling link as gone.
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(At("tree"))));
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(At("link-to-outside"))));
    EXPECT_EQ(Read(At("outside/keep/precious")), "p");
    EXPECT_EQ(Read(At("outside/file")), "f");

    EXPECT_TRUE(ZqRemoveAllDir(At("never-there").c_str()));
    EXPECT_TRUE(m_capture.Lines().empty());
}

// Takes away rights step by step and expects a failed removal and a failed existence check to be
// reported.
TEST_F(ZqFileSystem, PermissionFailuresAreReported) {
    // Permissions do not stop root: as root the check runs as an unprivileged user, in a child
    // that gives up root over a test folder handed to that user.
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    if (root) {
        // mkdtemp makes the folder accessible to its owner only, so it must change hands before
        // the child gives up root.
        ASSERT_EQ(::chown(m_root.c_str(), kNobody, kNobody), 0);
    }
    // Giving up root can't be undone, hence the separate process. Its captured messages stay there
    // too, so all checks are gathered into one exit code.
    const int result = child_process::RunInChild([&] {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it.
        if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            return child_process::kChildFailed;
        stdfs::create_directories(At("locked/inner"));
        Write(At("locked/inner/f"), "x");
        // Without write permission "inner" can't be unlinked from "locked", so the removal must
        // fail and "inner" is still there for the second check.
        stdfs::permissions(At("locked"), stdfs::perms::owner_read | stdfs::perms::owner_exec);
        m_capture.Clear();
        bool ok = !ZqRemoveAllDir(At("locked").c_str());
        const Lines removal = m_capture.Lines();
        ok = ok && removal.size() == 1;
        const std::string line = ok ? removal[0] : std::string();
        // The line must start with the prefix, end with a newline and be longer than both
        // together, which means some reason text stands between them.
        ok = ok && line.rfind("ZqRemoveAllDir exception ", 0) == 0 &&
             line.size() > std::string("ZqRemoveAllDir exception \n").size() && line.back() == '\n';

        // A folder that cannot be searched hides whether its entries exist.
        m_capture.Clear();
        // Without the execute bit the entry can't be looked up. The answer is false as for a
        // missing file, but with a message.
        stdfs::permissions(At("locked"), stdfs::perms::owner_read);
        ok = ok && !ZqFileExists(At("locked/inner").c_str()) &&
             m_capture.Lines() == Lines{"ZqFileExists exception \n"};
        return ok ? child_process::kChildPassed : child_process::kChildFailed;
    });
    EXPECT_EQ(result, child_process::kChildPassed);
}

// A link counts as existing only if its target does. Missing paths, a path below a plain file and
// null are ordinary false answers without a message.
TEST_F(ZqFileSystem, ExistsFollowsLinks) {
    Write(At("file"), "x");
    stdfs::create_symlink(At("file"), At("good-link"));
    stdfs::create_symlink(At("nowhere"), At("bad-link"));
    EXPECT_TRUE(ZqFileExists(At("file").c_str()));
    EXPECT_TRUE(ZqFileExists(m_root.c_str()));
    EXPECT_TRUE(ZqFileExists(At("good-link").c_str()));
    EXPECT_FALSE(ZqFileExists(At("bad-link").c_str()));
    EXPECT_FALSE(ZqFileExists(At("missing").c_str()));
    EXPECT_FALSE(ZqFileExists(At("file/below").c_str()));
    EXPECT_FALSE(ZqFileExists(nullptr));
    EXPECT_TRUE(m_capture.Lines().empty());
}

// An existing target is refused and keeps its content, and a missing source must not leave an
// empty target behind.
TEST_F(ZqFileSystem, CopyNeverOverwrites) {
    Write(At("src"), "source");
    EXPECT_TRUE(ZqFileCopy(At("src").c_str(), At("dst").c_str()));
    EXPECT_EQ(Read(At("dst")), "source");
    EXPECT_TRUE(m_capture.Lines().empty());

    Write(At("other"), "other");
    EXPECT_FALSE(ZqFileCopy(At("src").c_str(), At("other").c_str()));
    EXPECT_EQ(Read(At("other")), "other");
    EXPECT_FALSE(ZqFileCopy(At("missing").c_str(), At("new").c_str()));
    EXPECT_FALSE(stdfs::exists(At("new")));
    EXPECT_EQ(m_capture.Lines(), (Lines{"ZqFileCopy exception \n", "ZqFileCopy exception \n"}));
}

// Zero stands both for an empty file and for a failure, so only the message tells them apart.
TEST_F(ZqFileSystem, FileSize) {
    Write(At("five"), "12345");
    Write(At("empty"), "");
    EXPECT_EQ(ZqGetFileSize(At("five").c_str()), 5u);
    EXPECT_EQ(ZqGetFileSize(At("empty").c_str()), 0u);
    EXPECT_TRUE(m_capture.Lines().empty());
    EXPECT_EQ(ZqGetFileSize(At("missing").c_str()), 0u);
    EXPECT_EQ(ZqGetFileSize(m_root.c_str()), 0u);  // a folder has no file size
    EXPECT_EQ(m_capture.Lines(), (Lines{"ZqGetFileSize exception\n", "ZqGetFileSize exception\n"}));
}

// The working folder belongs to the whole process. It is restored before the teardown deletes the
// root, and later tests rely on that.
TEST_F(ZqFileSystem, SetCurrentDir) {
    const stdfs::path previous = stdfs::current_path();
    EXPECT_TRUE(ZqSetCurrentDir(m_root.c_str()));
    // The temporary path may contain links, while current_path reports the resolved one.
    EXPECT_EQ(stdfs::current_path(), stdfs::canonical(m_root));
    Write("relative", "r");  // relative paths now land here
    EXPECT_TRUE(ZqFileExists("relative"));
    EXPECT_TRUE(ZqSetCurrentDir(previous.c_str()));
    EXPECT_TRUE(m_capture.Lines().empty());

    EXPECT_FALSE(ZqSetCurrentDir(At("missing").c_str()));
    EXPECT_EQ(stdfs::current_path(), previous);
    EXPECT_EQ(m_capture.Lines(), Lines{"ZqSetCurrentDir exception\n"});
}

// A failed rename returns false without a message, unlike a failed copy.
TEST_F(ZqFileSystem, RenameReportsOnlyThroughItsResult) {
    Write(At("a"), "content");
    EXPECT_TRUE(ZqRenameFile(At("a").c_str(), At("b").c_str()));
    EXPECT_FALSE(stdfs::exists(At("a")));
    EXPECT_EQ(Read(At("b")), "content");
    EXPECT_FALSE(ZqRenameFile(At("a").c_str(), At("c").c_str()));
    EXPECT_TRUE(m_capture.Lines().empty());
}

}  // namespace
}  // namespace ZqL
