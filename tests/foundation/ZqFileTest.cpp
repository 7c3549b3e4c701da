/*
 * Exercises the file wrapper on real files in a temporary folder: open modes, positions,
 * truncation, byte-range locks and the line-writing text file. The open calls return an error code
 * that converts to true on failure, so ASSERT_FALSE around them means the open succeeded, whereas
 * reads, seeks and locks report success as true or as a byte count. Contents are checked through
 * separate standard streams, usually after the wrapper has closed the file.
 */
#include "client/foundation/ZqFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "client/foundation/ZqIOError.h"
#include "tests/foundation/TempDir.h"

namespace ZqL {
namespace {

using IO::test::TempDir;

// Returns "" for a missing file as well as for an empty one, so callers that care must check
// existence themselves.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class ZqFileTest : public testing::Test {
protected:
    TempDir dir;
};

TEST_F(ZqFileTest, OpenModesOnMissingAndExistingFiles) {
    struct Case {
        int mode;
        bool exists;
        int error;          // 0 for success
        std::string after;  // file content afterwards ("-" for no file)
    };
    // Only the two plain open modes need an existing file, only CreateNew refuses one, and only
    // CreateAlways empties it. The values 5 and -1 lie outside the known modes and must not touch
    // the disk.
    const Case cases[] = {
        {OpenReadOnly, false, kZqErrorFileNotFound, "-"},
        {OpenReadOnly, true, 0, "old"},
        {OpenReadWrite, false, kZqErrorFileNotFound, "-"},
        {OpenReadWrite, true, 0, "old"},
        {OpenAlways, false, 0, ""},
        {OpenAlways, true, 0, "old"},
        {CreateNew, false, 0, ""},
        {CreateNew, true, kZqErrorFileExists, "old"},
        {CreateAlways, false, 0, ""},
        {CreateAlways, true, 0, ""},
        {5, true, kZqErrorInvalidArgument, "old"},
        {-1, false, kZqErrorInvalidArgument, "-"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.exists ? " existing" : " missing"));
        // A new name per case keeps the file left by one case from counting as existing in the
        // next.
        const std::string path = dir.File("f" + std::to_string(n++));
        if (c.exists) Spit(path, "old");
        ZqFile file;
        const boost::system::error_code error = file.Open(c.mode, path.c_str());
        EXPECT_EQ(error.value(), c.error);
        EXPECT_EQ(file.IsOpen(), c.error == 0);
        if (c.error == kZqErrorInvalidArgument) {
            EXPECT_EQ(file.GetName(), "");  // an unknown mode changes nothing
        } else {
            EXPECT_EQ(file.GetName(), path);  // kept also when the open failed
        }
        file.Close();
        // Needed to tell "-" from an empty file, which Slurp alone can't do.
        struct stat info {};
        const bool present = ::stat(path.c_str(), &info) == 0;
        EXPECT_EQ(present ? Slurp(path) : "-", c.after);
    }
}

// The mode has to be checked before the current file is closed, or a bad argument would lose the
// open file and its name.
TEST_F(ZqFileTest, UnknownModeLeavesAnOpenFileOpen) {
    const std::string path = dir.File("a");
    ZqFile file;
    ASSERT_FALSE(file.CreateAlways(path.c_str()));
    EXPECT_EQ(file.Open(5, dir.File("b").c_str()).value(), kZqErrorInvalidArgument);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetName(), path);
}

// New files give access to their owner only, mode 0600.
TEST_F(ZqFileTest, NewFilesArePrivateAndFoldersAreRefused) {
    const std::string path = dir.File("private");
    ZqFile file;
    ASSERT_FALSE(file.CreateNew(path.c_str()));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The expected result is an error. With a known mode the earlier file is closed even though
    // the new open fails.
    EXPECT_TRUE(file.OpenReadOnly(dir.Path().c_str()));
    EXPECT_FALSE(file.IsOpen());
}

// From offset 6 of 10 bytes, only 4 are left. ReadExact treats that as a failure, while Read
// returns 4 and then 0 at the end.
TEST_F(ZqFileTest, ReadAgainstReadExactAtTheEnd) {
    const std::string path = dir.File("ten");
    Spit(path, "0123456789");
    ZqFile file;
    ASSERT_FALSE(file.OpenReadOnly(path.c_str()));
    char buffer[10];
    ASSERT_TRUE(file.Seek(6));
    EXPECT_FALSE(file.ReadExact(buffer, 10));
    // Seeks again so that the next check doesn't depend on where the failed read left the
    // position.
    ASSERT_TRUE(file.Seek(6));
    EXPECT_EQ(file.Read(buffer, 10), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.Read(buffer, 10), 0u);  // at the end
    ASSERT_TRUE(file.Seek(0));
    EXPECT_TRUE(file.ReadExact(buffer, 10));
    EXPECT_FALSE(file.Write("x", 1));  // opened for reading only
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.GetLength(), 10u);
}

TEST_F(ZqFileTest, SeeksTruncationAndClose) {
    const std::string path = dir.File("seek");
    ZqFile file;
    ASSERT_FALSE(file.CreateAlways(path.c_str()));
    ASSERT_TRUE(file.Write("abcdefgh", 8));
    ASSERT_TRUE(file.Seek(3));
    EXPECT_FALSE(file.Seek(-1));
    // Positions before the start and beyond the end are both refused.
    EXPECT_FALSE(file.SeekFromEnd(1));
    char c = 0;
    ASSERT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'd');  // the failed seeks left the position alone
    // Reading 'd' left the position at 4, and going back 2 lands on 'c' at offset 2.
    EXPECT_TRUE(file.SeekFromCurrent(-2));
    ASSERT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'c');
    EXPECT_TRUE(file.SeekFromEnd(0));
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_TRUE(file.SeekFromEnd(-3));
    // Cuts at the current position: 3 back from the end of 8 is 5, so "abcde" remains.
    EXPECT_TRUE(file.Truncate());
    EXPECT_EQ(file.GetSize(), 5);
    EXPECT_TRUE(file.Flush());

    file.Close();
    EXPECT_EQ(file.GetName(), "");
    EXPECT_FALSE(file.IsOpen());
    file.Close();  // nothing to do
    // A closed file reports -1, which can't be confused with an empty file's 0.
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_EQ(Slurp(path), "abcde");
}

// Classic POSIX record locks belong to the process and would not conflict here, so the locks must
// belong to the handle. A refused lock has to return at once, since waiting would hang this single
// thread.
TEST_F(ZqFileTest, LocksConflictBetweenTwoHandlesOfOneProcess) {
    const std::string path = dir.File("locked");
    Spit(path, std::string(64, 'x'));
    ZqFile a;
    ZqFile b;
    ASSERT_FALSE(a.OpenReadWrite(path.c_str()));
    ASSERT_FALSE(b.OpenReadWrite(path.c_str()));

    // The arguments are offset and length, so this covers bytes 0 to 9. Byte 9 conflicts below,
    // and byte 10 doesn't.
    ASSERT_TRUE(a.LockExclusive(0, 10));
    EXPECT_FALSE(b.LockExclusive(0, 10));
    EXPECT_FALSE(b.LockShared(9, 1));
    EXPECT_TRUE(b.LockExclusive(10, 5));  // the ranges do not touch
    ASSERT_TRUE(a.Unlock(0, 10));
    EXPECT_TRUE(b.LockExclusive(0, 10));
    // One call releases both of b's neighbouring ranges, 0 to 9 and 10 to 14.
    ASSERT_TRUE(b.Unlock(0, 15));

    EXPECT_TRUE(a.LockShared(20, 10));
    EXPECT_TRUE(b.LockShared(25, 10));  // readers share
    // The shared lock of a on bytes 20 to 29 blocks a writer until a is closed.
    EXPECT_FALSE(b.LockExclusive(20, 1));
    a.Close();  // closing drops the handle's locks
    EXPECT_TRUE(b.LockExclusive(20, 1));

    EXPECT_FALSE(b.LockExclusive(0, 0));  // an empty range guards nothing
}

// In the file each line ends with "\r\n". The echo uses "\n", and WriteLineContinue echoes no line
// end at all.
TEST_F(ZqFileTest, TextFileWritesAndEchoesLines) {
    const std::string path = dir.File("text.log");
    {
        // The inner scope destroys the file object before its content is read back.
        ZqTextFile file;
        ASSERT_FALSE(file.CreateAlways(path.c_str()));
        file.SetEcho(true);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(file.WriteLine("x=%d", 5));
        EXPECT_TRUE(file.WriteLineContinue("x=%d", 5));
        file.SetEcho(false);
        EXPECT_TRUE(file.WriteLine("%s|%ls", "narrow", L"wide"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "x=5\nx=5");
        EXPECT_TRUE(file.WriteLine("%s", std::string(5000, 'y').c_str()));  // grows its line
    }
    EXPECT_EQ(Slurp(path), "x=5\r\nx=5\r\nnarrow|wide\r\n" + std::string(5000, 'y') + "\r\n");

    ZqTextFile closed;
    EXPECT_FALSE(closed.WriteLine("x"));
}

}  // namespace
}  // namespace ZqL
