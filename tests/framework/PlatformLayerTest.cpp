/*
 * Pins down the return codes, sizes and edge cases of the zq_ functions, from parsing and text to
 * time, locks, threads and files. The parser tests run tables through one shared checker, while
 * the others walk through a sequence in which later checks rely on the state left by earlier ones.
 * Lock tests probe from a second thread, because the holder may re-enter. File tests work inside a
 * temporary directory that the fixture creates and removes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "framework/ZqPlatform.h"
#include "framework/ZqResult.h"
#include "platform/Clock.h"

namespace {

namespace fs = std::filesystem;

// ---- Parsers -------------------------------------------------------------

template <typename V>
struct ParseCase {
    const char* text;
    // The expected return value: whether the parser consumed the complete text. It is independent
    // of the value, which is compared even when this is false.
    bool whole;
    V value;
};

template <typename V>
void CheckParse(bool (*parse)(const char*, V*), const ParseCase<V>& c) {
    // Starts at zero, so an expected 0 holds whether the parser stores zero or stores nothing.
    V value{};
    EXPECT_EQ(parse(c.text, &value), c.whole) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
}

TEST(ZqParseTest, Int32ClampsLikeThe32BitLibrary) {
    // Leading blanks and a sign are accepted, but a trailing blank gives false while the 12
    // already read is kept. An empty text counts as whole, yet a lone blank or a lone sign does
    // not. "0x10" stops at the x with 0. Out-of-range numbers are clamped and still return true.
    const ParseCase<std::int32_t> cases[] = {
        {"12", true, 12},
        {" 12", true, 12},
        {"12 ", false, 12},
        {"", true, 0},
        {"a", false, 0},
        {"+7", true, 7},
        {"-7", true, -7},
        {"-", false, 0},
        {" ", false, 0},
        {"0x10", false, 0},
        {"2147483647", true, INT32_MAX},
        {"2147483648", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"-2147483649", true, INT32_MIN},
        {"99999999999999999999999", true, INT32_MAX},
    };
    for (const auto& c : cases) CheckParse(zq_parse_int, c);
}

TEST(ZqParseTest, UInt32ClampsAndWrapsNegatives) {
    // A negative text wraps modulo 2^32 if its magnitude fits: 4294967296 - 4294967295 = 1.
    // "-4294967296" has a magnitude that does not fit, so it clamps to the maximum instead of
    // wrapping to 0.
    const ParseCase<std::uint32_t> cases[] = {
        {"4294967295", true, UINT32_MAX},  {"4294967296", true, UINT32_MAX},
        {"-1", true, UINT32_MAX},          {"-4294967295", true, 1},
        {"-4294967296", true, UINT32_MAX}, {"5x", false, 5},
    };
    for (const auto& c : cases) CheckParse(zq_parse_uint, c);
}

TEST(ZqParseTest, SixtyFourBitFormsClampAtTheirLimits) {
    // The pairs step from the last representable number to one past it, and both must give the
    // same limit.
    const ParseCase<std::int64_t> signedCases[] = {
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"-9223372036854775809", true, INT64_MIN},
    };
    for (const auto& c : signedCases) CheckParse(zq_parse_int64, c);
    const ParseCase<std::uint64_t> unsignedCases[] = {
        {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", true, UINT64_MAX},
        {"-1", true, UINT64_MAX},
    };
    for (const auto& c : unsignedCases) CheckParse(zq_parse_uint64, c);
    const ParseCase<double> doubleCases[] = {
        {"1.5", true, 1.5}, {"1.5x", false, 1.5}, {"", true, 0}};
    for (const auto& c : doubleCases) CheckParse(zq_parse_double, c);
}

// ---- Texts ---------------------------------------------------------------

TEST(ZqTextTest, StringHelpers) {
    char out[4];
    EXPECT_TRUE(zq_strcpy_s(out, sizeof out, "abc"));
    EXPECT_STREQ(out, "abc");
    // Four characters need five bytes with the terminator. The copy is refused as a whole and the
    // earlier "abc" survives, so callers don't get a shortened text.
    EXPECT_FALSE(zq_strcpy_s(out, sizeof out, "abcd"));
    EXPECT_STREQ(out, "abc");
    EXPECT_FALSE(zq_strcpy_s(out, 0, "a"));

    EXPECT_EQ(zq_stricmp("Abc", "aBC"), 0);
    EXPECT_LT(zq_stricmp("ab", "abc"), 0);
    EXPECT_GT(zq_stricmp("b", "A"), 0);
    // '[' is 0x5B, between 'Z' (0x5A) and 'a' (0x61). Folding "A" down makes it 0x61 and puts '['
    // first; folding up would leave 0x41 and reverse the order.
    EXPECT_LT(zq_stricmp("[", "A"), 0);                // letters fold to lower case
    // The UTF-8 bytes of an accented capital and its small letter differ in the second byte, 0x89
    // against 0xA9, and are compared unfolded.
    EXPECT_LT(zq_stricmp("\xc3\x89", "\xc3\xa9"), 0);  // only A-Z fold

    EXPECT_TRUE(zq_snprintf(out, sizeof out, "%d", 123));
    EXPECT_FALSE(zq_snprintf(out, sizeof out, "%d", 1234));
    // Holds both if the failed call cut 1234 to three digits and if it left the earlier text
    // alone.
    EXPECT_STREQ(out, "123");

    EXPECT_EQ(zq_count_bits(0), 0);
    EXPECT_EQ(zq_count_bits(0xF0F0F0F0u), 16);

    char dest[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(zq_memcpy_s(dest, sizeof dest, "ab", 2), 0);
    // Unlike the refused string copy above, an oversized memory copy does change the destination:
    // its first byte, 'a' until now, becomes zero.
    EXPECT_EQ(zq_memcpy_s(dest, 2, "abc", 3), ERANGE);
    EXPECT_EQ(dest[0], '\0');
    EXPECT_EQ(zq_memcpy_s(nullptr, 2, "abc", 1), EINVAL);
}

struct PathCase {
    const char* path;
    const char* nameWithExtension;
    const char* name;
    const char* extension;
};

TEST(ZqPathTest, FileNameAndExtension) {
    // The extension starts at the last dot and includes it, so "archive.tar.gz" splits into
    // "archive.tar" and ".gz", and ".keep" is all extension with an empty name. Backslashes
    // separate folders just as slashes do.
    const PathCase cases[] = {
        {"/x/y/archive.tar.gz", "archive.tar.gz", "archive.tar", ".gz"},
        {"/x/y/", "", "", ""},
        {"file", "file", "file", ""},
        {"/x/.keep", ".keep", "", ".keep"},
        {"C:\\Prog\\VEXAApi.dll", "VEXAApi.dll", "VEXAApi", ".dll"},
    };
    for (const PathCase& c : cases) {
        char out[64];
        // The returned size includes the terminator, so a path ending in a slash gives 1 for its
        // empty name.
        EXPECT_EQ(zq_get_file_name(c.path, out, sizeof out, true), strlen(c.nameWithExtension) + 1);
        EXPECT_STREQ(out, c.nameWithExtension) << c.path;
        zq_get_file_name(c.path, out, sizeof out, false);
        EXPECT_STREQ(out, c.name) << c.path;
        zq_get_file_extension(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.extension) << c.path;
    }
}

TEST(ZqPathTest, ParentFolderJoinAndSlashes) {
    char out[64];
    // The result depends on the trailing slash. A file path keeps the slash after its folder,
    // while a path that already ends in one loses its last component and gets no slash back.
    zq_get_parent_folder("/a/b/c.txt", out, sizeof out);
    EXPECT_STREQ(out, "/a/b/");
    zq_get_parent_folder("/a/b/", out, sizeof out);
    EXPECT_STREQ(out, "/a");
    // Dot components are resolved first: "/a/./b/../c/" becomes "/a/c/", whose parent is "/a".
    zq_get_parent_folder("/a/./b/../c/", out, sizeof out);
    EXPECT_STREQ(out, "/a");
    zq_get_parent_folder("/", out, sizeof out);
    EXPECT_STREQ(out, "/");

    // "/a/b.dll" has 8 characters, and the terminator makes 9. The join inserts a slash
    // unconditionally, which is why "/a/" yields a doubled one.
    EXPECT_EQ(zq_path_join("/a", "b.dll", out, sizeof out), 9u);
    EXPECT_STREQ(out, "/a/b.dll");
    zq_path_join("/a/", "b.dll", out, sizeof out);
    EXPECT_STREQ(out, "/a//b.dll");
    // Exactly the reported size is still too little: the capacity must be greater than it, or
    // nothing is written. The 'u' filling makes an untouched buffer visible.
    char small[9];
    std::memset(small, 'u', sizeof small);
    EXPECT_EQ(zq_path_join("/a", "b.dll", small, sizeof small), 9u);  // capacity == size
    EXPECT_EQ(small[0], 'u');

    zq_path_to_slashes("a\\b\\c", out, sizeof out);
    EXPECT_STREQ(out, "a//b//c");

    // Six bytes of text plus the terminator. Input that is already UTF-8 comes through unchanged,
    // not encoded a second time.
    EXPECT_EQ(zq_ansi_to_utf8("h\xc3\xa9llo", out, sizeof out), 7u);
    EXPECT_STREQ(out, "h\xc3\xa9llo");
}

TEST(ZqPathTest, ModuleFolderIsCopiedWithoutItsSeparator) {
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    // Keeps the final slash, so its length equals the folder text without the slash plus a
    // terminator. For "/opt/t/" that is 7, the size the function reports; a capacity of 7 copies
    // nothing and 8 copies "/opt/t".
    const std::string folder = exe.substr(0, exe.rfind('/') + 1);

    std::string out(folder.size() + 1, '#');
    const std::size_t size = zq_get_module_folder(out.data(), folder.size());
    EXPECT_EQ(size, folder.size());
    EXPECT_EQ(out[0], '#');  // capacity equal to the size copies nothing
    zq_get_module_folder(out.data(), folder.size() + 1);
    EXPECT_STREQ(out.c_str(), folder.substr(0, folder.size() - 1).c_str());

    std::string path(exe.size() + 2, '#');
    EXPECT_EQ(zq_get_module_path(path.data(), path.size()), exe.size() + 1);
    EXPECT_STREQ(path.c_str(), exe.c_str());

    char temp[4096];
    const std::size_t tempSize = zq_get_temp_folder(temp, sizeof temp);
    EXPECT_EQ(strlen(temp), tempSize - 1);
    EXPECT_TRUE(zq_is_directory(temp));
}

// ---- Time ----------------------------------------------------------------

class FixedClock : public vexa::platform::Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point now) : m_now(now) {}
    std::uint64_t SteadyMilliseconds() override { return 0; }
    std::chrono::system_clock::time_point Now() override { return m_now; }

private:
    std::chrono::system_clock::time_point m_now;
};

TEST(ZqTimeTest, SystemTimeFormatAndElapsed) {
    using namespace std::chrono;
    // A UTC moment. The expected text shows the same hour, so no local time offset may be applied
    // on the way.
    FixedClock clock(sys_days{year{2024} / March / 5} + hours{6} + minutes{7} + seconds{8} +
                     milliseconds{9});
    // The clock is process-wide and this one lives on the stack, so the previous clock goes back
    // right after the reading, before any check runs.
    vexa::platform::Clock* previous = vexa::platform::SetClock(&clock);
    vexa::platform::SYSTEMTIME now{};
    zq_system_time(&now);
    vexa::platform::SetClock(previous);

    char text[32] = "untouched";
    // Here the returned length excludes the terminator, unlike the path functions. 19 characters
    // need a capacity of 20; with 19 the length is still reported but the buffer is left alone.
    EXPECT_EQ(zq_format_time(&now, text, 19, false), 19u);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(zq_format_time(&now, text, 20, false), 19u);
    EXPECT_STREQ(text, "2024-03-05 06:07:08");
    EXPECT_EQ(zq_format_time(&now, text, sizeof text, true), 23u);
    EXPECT_STREQ(text, "2024-03-05 06:07:08.009");
    EXPECT_EQ(now.wDayOfWeek, 2);  // a Tuesday

    vexa::platform::SYSTEMTIME later = now;
    later.wSecond = 9;
    later.wMilliseconds = 509;
    std::uint64_t elapsed = 0;
    // The later time comes first: 9.509 s - 8.009 s = 1500 ms.
    EXPECT_TRUE(zq_elapsed_ms(&later, &now, &elapsed));
    EXPECT_EQ(elapsed, 1500u);
    EXPECT_TRUE(zq_elapsed_ms(&now, &later, &elapsed));
    // The difference is taken in units of 100 ns, where 1500 ms is 15000000. Swapped arguments
    // wrap at 64 bits before the division by 10000, giving 1844674407369455 rather than a negative
    // number or an error.
    EXPECT_EQ(elapsed, (0 - 15000000ULL) / 10000);  // computed unsigned
    later.wMonth = 13;
    EXPECT_FALSE(zq_elapsed_ms(&later, &now, &elapsed));
    EXPECT_FALSE(zq_elapsed_ms(nullptr, &now, &elapsed));
}

// ---- Synchronisation -----------------------------------------------------

TEST(ZqSyncTest, CriticalSectionIsReentrantAndExcludesOthers) {
    zq_cs cs;
    zq_cs_init(&cs, nullptr);
    ASSERT_EQ(zq_cs_try_enter(&cs), 0);
    EXPECT_EQ(zq_cs_try_enter(&cs), 0);  // re-entry by the holder
    int other = -1;
    // The probe needs its own thread, since a further try by the holder would succeed. Joining at
    // once makes it fine to read the plain int afterwards.
    std::thread([&] { other = zq_cs_try_enter(&cs); }).join();
    EXPECT_EQ(other, qmx::kZqErrSystem);
    zq_cs_leave(&cs);
    std::thread([&] { other = zq_cs_try_enter(&cs); }).join();
    EXPECT_EQ(other, qmx::kZqErrSystem);  // still held once
    zq_cs_leave(&cs);
    // Ownership belongs to the thread that entered, so this thread also leaves before it ends;
    // otherwise the section would still be held when it is deleted.
    std::thread([&] {
        other = zq_cs_try_enter(&cs);
        zq_cs_leave(&cs);
    }).join();
    EXPECT_EQ(other, 0);
    zq_cs_delete(&cs);
}

TEST(ZqSyncTest, ConditionWaitTimesOutWith1460AndWaitCode258) {
    zq_cs cs;
    zq_cond cond;
    zq_cs_init(&cs, nullptr);
    ASSERT_EQ(zq_cond_init(&cond), 0);
    zq_cs_enter(&cs);
    int code = 0;
    // Nobody signals, so the 20 ms run out. The timeout appears both as the return value and as
    // the wait code.
    EXPECT_EQ(zq_cond_wait(&cond, &cs, 20, &code), kZqErrorTimeout);
    EXPECT_EQ(code, kZqWaitTimeout);
    EXPECT_EQ(zq_cond_wait(nullptr, &cs, 20, &code), qmx::kZqErrInvalidArg);
    EXPECT_EQ(zq_cond_signal(nullptr), qmx::kZqErrInvalidArg);
    zq_cs_leave(&cs);
    zq_cs_delete(&cs);
}

TEST(ZqSyncTest, ConditionWaitReleasesANestedSectionAndRestoresIt) {
    zq_cs cs;
    zq_cond cond;
    zq_cs_init(&cs, nullptr);
    zq_cond_init(&cond);
    bool ready = false;
    // Entered twice on purpose. The wait has to give up both levels, or the signaller could not
    // enter and the wait would end in a timeout after 5000 ms.
    zq_cs_enter(&cs);
    zq_cs_enter(&cs);
    std::thread signaller([&] {
        zq_cs_enter(&cs);  // possible only while the waiter sleeps
        ready = true;
        zq_cond_signal(&cond);
        zq_cs_leave(&cs);
    });
    // The flag is read and written inside the section, so it needs no atomic. Looping on it means
    // that a wake-up without the flag set just waits again.
    int code = -1;
    while (!ready) ASSERT_EQ(zq_cond_wait(&cond, &cs, 5000, &code), 0);
    EXPECT_EQ(code, kZqWaitSignalled);
    signaller.join();
    int other = -1;
    // Leaves one of the two levels. Had the wait restored just one, the section would now be free
    // and the other thread would get in.
    zq_cs_leave(&cs);
    std::thread([&] { other = zq_cs_try_enter(&cs); }).join();
    EXPECT_EQ(other, qmx::kZqErrSystem);  // depth 2 was restored
    zq_cs_leave(&cs);
    zq_cs_delete(&cs);
}

TEST(ZqSyncTest, EventsWaitWithTheirCodes) {
    zq_event* automatic = nullptr;
    // Created automatic and already set: the first wait succeeds at once and consumes the signal.
    ASSERT_EQ(zq_event_create(false, true, &automatic), 0);
    int code = -1;
    EXPECT_EQ(zq_event_wait(automatic, 0, &code), 0);
    EXPECT_EQ(code, kZqWaitSignalled);
    // Unlike the condition wait, an event timeout returns 0 and shows only in the wait code, so
    // callers must look at the code.
    EXPECT_EQ(zq_event_wait(automatic, 10, &code), 0);  // reset by the first wait
    EXPECT_EQ(code, kZqWaitTimeout);
    // Either order works: a set that comes before the wait is kept until that wait consumes it.
    std::thread setter([&] { zq_event_set(automatic); });
    EXPECT_EQ(zq_event_wait(automatic, kZqInfinite, &code), 0);
    EXPECT_EQ(code, kZqWaitSignalled);
    setter.join();
    zq_event_destroy(automatic);

    zq_event* manual = nullptr;
    ASSERT_EQ(zq_event_create(true, false, &manual), 0);
    zq_event_set(manual);
    // The second wait overwrites the code of the first, so the check below shows that a manual
    // event survives a wait. It takes an explicit reset to clear it.
    zq_event_wait(manual, 0, &code);
    zq_event_wait(manual, 0, &code);
    EXPECT_EQ(code, kZqWaitSignalled);  // stays set
    zq_event_reset(manual);
    zq_event_wait(manual, 0, &code);
    EXPECT_EQ(code, kZqWaitTimeout);
    zq_event_destroy(manual);

    EXPECT_EQ(zq_event_wait(nullptr, 0, &code), kZqErrorInvalidHandle);
    EXPECT_EQ(code, kZqWaitFailed);
}

TEST(ZqSyncTest, SemaphoreIgnoresReleasesAboveItsMaximum) {
    zq_sem* sem = nullptr;
    // Starts full at its maximum of 2, so two waits pass and the third times out.
    ASSERT_EQ(zq_sem_create(&sem, 2), 0);
    int code = -1;
    const auto waitCode = [&] {
        zq_sem_wait(&sem, 0, &code);
        return code;
    };
    EXPECT_EQ(waitCode(), kZqWaitSignalled);
    EXPECT_EQ(waitCode(), kZqWaitSignalled);
    EXPECT_EQ(waitCode(), kZqWaitTimeout);
    EXPECT_EQ(zq_sem_release(&sem), 0);
    EXPECT_EQ(zq_sem_release(&sem), 0);
    // The refused release leaves the count at 2, which the next three waits confirm: two pass, one
    // times out.
    EXPECT_EQ(zq_sem_release(&sem), kZqErrorTooManyPosts);
    EXPECT_EQ(waitCode(), kZqWaitSignalled);
    EXPECT_EQ(waitCode(), kZqWaitSignalled);
    EXPECT_EQ(waitCode(), kZqWaitTimeout);
    EXPECT_EQ(zq_sem_close(&sem), 0);
    EXPECT_EQ(sem, nullptr);

    // A maximum of 0 is refused and the handle stays null, which the following wait reports as an
    // invalid handle.
    EXPECT_EQ(zq_sem_create(&sem, 0), kZqErrorInvalidParameter);
    EXPECT_EQ(sem, nullptr);
    EXPECT_EQ(zq_sem_wait(&sem, 0, &code), kZqErrorInvalidHandle);
    EXPECT_EQ(code, kZqWaitFailed);
}

TEST(ZqSyncTest, ReaderWriterLockSharesReadersAndExcludesWriters) {
    zq_srw lock;
    zq_srw_init(&lock);
    zq_srw_lock_shared(&lock);
    bool otherReader = false;
    // Runs while the main thread still holds its shared lock. If readers excluded each other, this
    // join would hang.
    std::thread([&] {
        zq_srw_lock_shared(&lock);
        otherReader = true;
        zq_srw_unlock_shared(&lock);
    }).join();
    EXPECT_TRUE(otherReader);
    // Atomic because the main thread reads it while the writer may be running.
    std::atomic<bool> written{false};
    std::thread writer([&] {
        zq_srw_lock_exclusive(&lock);
        written = true;
        zq_srw_unlock_exclusive(&lock);
    });
    // A short bound only shows that the writer does not get in; nothing marks its waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(written);
    // Must come before the join, since the writer cannot finish while this shared lock is held.
    zq_srw_unlock_shared(&lock);
    writer.join();
    EXPECT_TRUE(written);
    zq_srw_destroy(&lock);
}

// ---- Threads -------------------------------------------------------------

struct ThreadProbe {
    std::atomic<unsigned> seenId{0};
};

unsigned RecordSelf(void* arg) {
    static_cast<ThreadProbe*>(arg)->seenId = zq_thread_self();
    return 7;
}

TEST(ZqThreadTest, ThreadsStartAtAnyPriorityAndAreJoined) {
    // 99 stands for a level outside the named ones; it must not stop the thread from starting.
    for (const int level : {kZqPriorityNormal, kZqPriorityIdle, kZqPriorityTimeCritical, 99}) {
        // Must outlive the thread, which writes into it; the join below guarantees that.
        ThreadProbe probe;
        zq_thread* thread = nullptr;
        unsigned id = 0;
        ASSERT_EQ(zq_thread_create(&thread, 0, level, RecordSelf, &probe, &id), 0) << level;
        ASSERT_NE(thread, nullptr);
        // Termination is refused and has no effect on the thread, which still runs to its end and
        // is joined normally.
        EXPECT_EQ(zq_thread_terminate(thread), kZqErrorCallNotImplemented);
        EXPECT_EQ(zq_thread_join(thread), 0);
        // The id reported at creation must be the one the thread sees for itself. It is compared
        // after the join, when the thread has stored it.
        EXPECT_EQ(probe.seenId, id);
        EXPECT_NE(id, zq_thread_self());
    }
    ThreadProbe probe;
    zq_thread* sized = nullptr;
    // The id pointer is optional and may be null.
    ASSERT_EQ(zq_thread_create(&sized, 256 * 1024, kZqPriorityLowest, RecordSelf, &probe, nullptr),
              0);
    EXPECT_EQ(zq_thread_join(sized), 0);
}

TEST(ZqThreadTest, ProcessorCounts) {
    int logical = 0;
    int cores = 0;
    EXPECT_TRUE(zq_get_system_info(&logical, &cores));
    EXPECT_GE(logical, 1);
    EXPECT_GE(cores, 1);
    EXPECT_LE(cores, logical);
    EXPECT_EQ(zq_get_process_id(), getpid());
    char name[256];
    const std::size_t size = zq_get_computer_name(name, sizeof name);
    EXPECT_EQ(strlen(name) + 1, size);
}

// ---- Files and directories -----------------------------------------------

class ZqFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and the final
        // name is read back from the same string.
        std::string pattern = (fs::temp_directory_path() / "zqfs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }
    // The temporary stream closes at the end of the statement, so the four bytes are in the file
    // when the function returns.
    static void Touch(const std::string& path) { std::ofstream(path) << "data"; }

    fs::path m_root;
};

TEST_F(ZqFileSystemTest, CreateAllDirs) {
    Touch(Path("file"));
    // An existing directory counts as success, but a plain file in the way is an error, whether it
    // is the last component or, as in "file/sub" below, a parent.
    EXPECT_EQ(zq_create_all_dirs(Path("file").c_str()), kZqErrorCannotMake);
    EXPECT_EQ(zq_create_all_dirs(m_root.c_str()), 0);
    EXPECT_EQ(zq_create_all_dirs(Path("a/b/c").c_str()), 0);
    EXPECT_TRUE(zq_is_directory(Path("a/b/c").c_str()));
    EXPECT_EQ(zq_create_all_dirs(Path("a/b/c/").c_str()), 0);
    EXPECT_EQ(zq_create_all_dirs(Path("file/sub").c_str()), kZqErrorCannotMake);
}

TEST_F(ZqFileSystemTest, RemoveAllDirsRemovesATree) {
    fs::create_directories(Path("tree/sub/deeper"));
    Touch(Path("tree/one"));
    Touch(Path("tree/sub/two"));
    chmod(Path("tree/sub/two").c_str(), 0444);  // read-only files go too
    EXPECT_EQ(zq_remove_all_dirs(Path("tree").c_str()), 0);
    EXPECT_FALSE(fs::exists(Path("tree")));
    // A missing tree is success, so removal can be repeated.
    EXPECT_EQ(zq_remove_all_dirs(Path("missing").c_str()), 0);
}

TEST_F(ZqFileSystemTest, RemoveAllDirsKeepsDotFilesAndNeverFollowsALinkOut) {
    fs::create_directories(Path("outside"));
    Touch(Path("outside/precious"));
    fs::create_directories(Path("tree/sub"));
    Touch(Path("tree/one"));
    Touch(Path("tree/sub/two"));
    Touch(Path("tree/.keep"));
    fs::create_directory_symlink(Path("outside"), Path("tree/link"));
    fs::create_symlink(Path("outside/precious"), Path("tree/filelink"));

    // The dot file is skipped, so its folder cannot be removed and the call reports that. The
    // remaining entries are still deleted; the error does not stop the work halfway.
    EXPECT_EQ(zq_remove_all_dirs(Path("tree").c_str()), kZqErrorDirNotEmpty);
    EXPECT_TRUE(fs::exists(Path("tree/.keep")));
    EXPECT_FALSE(fs::exists(Path("tree/one")));
    EXPECT_FALSE(fs::exists(Path("tree/sub")));
    // is_symlink looks at the link itself, whereas exists would follow it to the target. The links
    // must go while their targets stay.
    EXPECT_FALSE(fs::is_symlink(Path("tree/link")));
    EXPECT_FALSE(fs::is_symlink(Path("tree/filelink")));
    EXPECT_TRUE(fs::exists(Path("outside/precious")));
}

TEST_F(ZqFileSystemTest, FileHandlesAndQueries) {
    zq_file file = kZqNoFile;
    EXPECT_EQ(zq_file_open(Path("f.txt").c_str(), true, false, false, &file),
              qmx::kZqErrInvalidArg);
    EXPECT_EQ(zq_file_open(Path("f.txt").c_str(), false, true, false, &file), kZqErrorFileNotFound);
    EXPECT_EQ(zq_file_open(m_root.c_str(), false, true, false, &file), kZqErrorAccessDenied);
    // The failed opens above must leave the handle at its "no file" value.
    EXPECT_EQ(file, kZqNoFile);
    // A missing file gives -1, which keeps it apart from an empty one.
    EXPECT_EQ(zq_file_size(Path("f.txt").c_str()), -1);

    ASSERT_EQ(zq_file_open(Path("f.txt").c_str(), true, true, true, &file), 0);
    EXPECT_EQ(zq_file_write(file, "hello", 5), 5u);
    EXPECT_TRUE(zq_file_flush(file));
    // Writing leaves the position at byte 5, the end, where a read returns 0 as shown below. Going
    // back to the start is what makes the text readable.
    EXPECT_TRUE(zq_file_seek_begin(file));
    // Zero-filled because five bytes are read without a terminator; the remaining zeros end the
    // string for the comparison.
    char buffer[8] = {};
    EXPECT_EQ(zq_file_read(file, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_TRUE(zq_file_seek_end(file));
    EXPECT_EQ(zq_file_read(file, buffer, sizeof buffer), 0u);
    EXPECT_TRUE(zq_file_close(file));

    EXPECT_EQ(zq_file_size(Path("f.txt").c_str()), 5);
    EXPECT_TRUE(zq_path_exists(Path("f.txt").c_str()));
    // The last component may be a wildcard pattern, which holds if some entry matches: f.txt
    // satisfies "*.txt" and "*.*" but not "*.dll".
    EXPECT_TRUE(zq_path_exists(Path("*.txt").c_str()));
    EXPECT_TRUE(zq_path_exists(Path("*.*").c_str()));
    EXPECT_FALSE(zq_path_exists(Path("*.dll").c_str()));
    EXPECT_FALSE(zq_is_directory(Path("f.txt").c_str()));
    EXPECT_TRUE(zq_is_directory(m_root.c_str()));
}

}  // namespace
