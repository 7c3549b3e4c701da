/*
 * Tests named shared memory and the status board laid on top of it, using several processes where
 * one cannot show the behaviour. The board is a 40-byte header followed by 16 records of 72 bytes,
 * 1192 bytes in all, and the tests read those bytes directly to pin the layout. A process can open
 * the board once, so tests that open it do so in a child, which leaves the test program itself
 * without one. Pipes order the steps between processes, and a test that may leave a name behind
 * removes it at the end.
 */
#include "client/foundation/ZqSharedMemory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cstring>
#include <string>

#include "tests/foundation/ChildProcess.h"

namespace ZqL {
namespace {

// Reads four bytes, lowest first, whatever the alignment of the address. The top byte is widened
// to unsigned before the shift, since 0x80 or more shifted by 24 does not fit in a signed int.
std::uint32_t U32At(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Names unique to this test process.
std::string UniqueName(const char* what) {
    // The process id keeps two test runs on one machine from sharing a mapping. A child that needs
    // the same name must get it from the parent, because its own id differs.
    return std::string("vexa-test-") + what + "-" + std::to_string(::getpid());
}

// A process that ends without closing leaves the name behind (the next
// first holder resets it); the tests take theirs away by being its last
// holder once.
void RemoveName(const std::string& name) {
    ZqSharedPtrT<ZqSharedMemory> last = ZqSharedMemory::Create(1, name.c_str());
    // WasCreated also proves that no other holder is left: had one remained, this call would have
    // joined the existing mapping.
    EXPECT_TRUE(last && last->WasCreated());
}

TEST(ZqSharedMemoryTest, TwoMappingsOfOneNameShareTheirBytes) {
    const std::string name = UniqueName("share");
    ZqSharedPtrT<ZqSharedMemory> first = ZqSharedMemory::Create(4096, name.c_str());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->WasCreated());
    EXPECT_EQ(first->GetSize(), 4096u);
    std::strcpy(first->GetData() + 100, "hello");

    ZqSharedPtrT<ZqSharedMemory> second = ZqSharedMemory::Create(4096, name.c_str());
    ASSERT_TRUE(second);
    // Only the first holder counts as the creator, which is how a caller knows whether the bytes
    // are fresh or already in use.
    EXPECT_FALSE(second->WasCreated());
    EXPECT_STREQ(second->GetData() + 100, "hello");
    EXPECT_FALSE(ZqSharedMemory::Create(8192, name.c_str()));  // larger than the mapping

    // The last holder takes the name with it: the next mapping starts zeroed.
    first.reset();
    // Both holders have to go before the next Create. With either still open, it would attach to
    // the old mapping and find "hello" again.
    second.reset();
    ZqSharedPtrT<ZqSharedMemory> fresh = ZqSharedMemory::Create(4096, name.c_str());
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->WasCreated());
    EXPECT_EQ(fresh->GetData()[100], 0);
}

TEST(ZqSharedMemoryTest, RefusesNamesThatAreNotOneComponent) {
    // An empty name, a slash or a control character is refused, and so are a null name, one of 201
    // characters and a size of zero below.
    for (const char* name : {"", "a/b", "../x", "tab\there"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ZqSharedMemory::Create(64, name));
    }
    EXPECT_FALSE(ZqSharedMemory::Create(64, nullptr));
    EXPECT_FALSE(ZqSharedMemory::Create(64, std::string(201, 'n').c_str()));
    EXPECT_FALSE(ZqSharedMemory::Create(0, UniqueName("empty").c_str()));
}

TEST(ZqSharedMemoryTest, SecondProcessSeesTheBoardWithoutClearingIt) {
    const std::string name = UniqueName("board");
    // Two pipes are needed, one for each direction: the holder reports on ready that its slot is
    // filled, then blocks on release until the second process has looked.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);

    // The first process opens the board, fills a slot and keeps it while the
    // second one looks.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::alarm(30);
        // Starts as failed, so the child reports success only after passing through both pipe
        // steps.
        int code = ZqL::child_process::kChildFailed;
        ZqSharedPtrT<ZqSharedMemory> board = ZqOpenStatusBoard(name.c_str());
        if (board && board->WasCreated()) {
            // The slot has to stay in scope across the blocking read, because its destructor marks
            // the record as free. The later _exit skips the destructor of board, which is why the
            // name is removed at the end of the test.
            ZqStatusSlot slot(3, "quotes connected");
            char byte = 1;
            if (::write(ready[1], &byte, 1) == 1 && ::read(release[0], &byte, 1) == 1) {
                code = ZqL::child_process::kChildPassed;
            }
        }
        ::_exit(code);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    const int looked = ZqL::child_process::RunInChild([&] {
        ZqSharedPtrT<ZqSharedMemory> board = ZqOpenStatusBoard(name.c_str());
        if (!board || board->WasCreated()) return ZqL::child_process::kChildFailed;
        const char* base = board->GetData();
        // Record 3 starts at 40 + 72 * 3 = 256. Its text comes first, the number at offset 64 must
        // be nonzero, and the one at offset 68 is 1 while a slot holds the record.
        const char* record = base + 40 + 72 * 3;
        const bool header = U32At(base) == 1192 && U32At(base + 4) == 1 && U32At(base + 8) == 72 &&
                            U32At(base + 12) == 40 && std::memcmp(base + 16, name.data(), 4) == 0;
        const bool kept = std::strcmp(record, "quotes connected") == 0 && U32At(record + 68) == 1 &&
                          U32At(record + 64) != 0;
        return header && kept ? ZqL::child_process::kChildPassed : ZqL::child_process::kChildFailed;
    });
    // The holder is released before the result in looked is judged, so a failed check does not
    // leave it blocked on its pipe.
    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ZqL::child_process::kChildPassed);
    EXPECT_EQ(looked, ZqL::child_process::kChildPassed);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    RemoveName(name);
}

TEST(ZqSharedMemoryTest, OpeningABoardThatExistsWritesItsHeaderAndKeepsTheRecords) {
    const std::string name = UniqueName("held");
    // Another holder has the mapping, with a record filled and no header yet.
    ZqSharedPtrT<ZqSharedMemory> holder = ZqSharedMemory::Create(1192, name.c_str());
    ASSERT_TRUE(holder);
    char* base = holder->GetData();
    // Fills just the header with a nonzero pattern, so the zeros expected later must have been
    // written by the open. Record 5 starts at byte 400 and is not touched.
    std::memset(base, 0x5a, 40);
    char* record = base + 40 + 72 * 5;
    std::strcpy(record, "orders connected");
    record[68] = 1;

    const int opened = ZqL::child_process::RunInChild([&] {
        ZqSharedPtrT<ZqSharedMemory> board = ZqOpenStatusBoard(name.c_str());
        return board && !board->WasCreated() ? ZqL::child_process::kChildPassed
                                             : ZqL::child_process::kChildFailed;
    });
    ASSERT_EQ(opened, ZqL::child_process::kChildPassed);
    EXPECT_EQ(U32At(base), 1192u);
    EXPECT_EQ(U32At(base + 4), 1u);
    EXPECT_EQ(U32At(base + 8), 72u);
    EXPECT_EQ(U32At(base + 12), 40u);
    EXPECT_EQ(std::memcmp(base + 16, name.data(), 4), 0);
    // The four name bytes end at offset 20, and the remaining 20 bytes of the header must have
    // been cleared.
    EXPECT_EQ(std::count(base + 20, base + 40, '\0'), 20);
    EXPECT_STREQ(record, "orders connected");
    EXPECT_EQ(record[68], 1);
    // The mapping has to be let go first, or RemoveName would join it and its check for a new
    // creation would fail.
    holder.reset();
    RemoveName(name);
}

TEST(ZqSharedMemoryTest, BoardOpensOnceAndSlotsKeepTheirText) {
    const std::string name = UniqueName("slots");
    // Each failing step returns its own number, from 2 to 8, so the reported result tells which
    // check broke.
    const int result = ZqL::child_process::RunInChild([&] {
        {
            // Without an open board a slot is still constructed, but holds nothing. Callers can
            // therefore create one without checking for a board first.
            ZqStatusSlot early(0, "no board yet");
            if (early.IsHeld()) return 2;
        }
        ZqSharedPtrT<ZqSharedMemory> board = ZqOpenStatusBoard(name.c_str());
        if (!board) return 3;
        if (ZqOpenStatusBoard(name.c_str())) return 4;  // once per process
        // Attaching is allowed in the process that has the board open, and gives a second view
        // through which the raw bytes can be read.
        ZqSharedPtrT<ZqSharedMemory> attached = ZqAttachStatusBoard(name.c_str());
        if (!attached || attached->WasCreated()) return 5;
        // Record 15 is the last: it starts at 40 + 72 * 15 = 1120 and ends at 1192, the size of
        // the board. Index 16 below would lie wholly outside.
        const char* record = attached->GetData() + 40 + 72 * 15;
        {
            // The text field takes 63 characters and a NUL, so 70 letters are cut to 63 and byte
            // 63 is zero.
            ZqStatusSlot slot(15, std::string(70, 'z').c_str());
            if (!slot.IsHeld() || std::string(record) != std::string(63, 'z') || record[63] != 0 ||
                U32At(record + 68) != 1) {
                return 6;
            }
            ZqStatusSlot outside(16, "no such record");
            if (outside.IsHeld()) return 7;
        }
        if (U32At(record + 68) != 0) return 8;  // the holder has gone
        return ZqL::child_process::kChildPassed;
    });
    EXPECT_EQ(result, ZqL::child_process::kChildPassed);
    RemoveName(name);
}

}  // namespace
}  // namespace ZqL
