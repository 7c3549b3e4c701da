/*
 * Checks a growable or fixed-size byte buffer through its public interface. The fixture hands each
 * test a buffer with no storage, and Allocate must succeed once before Read or Write will work.
 * Reads and writes share one cursor: writes advance it, while reads start at cursor plus offset
 * and leave it in place. Length and capacity are checked apart, because reads are bounded by the
 * capacity, not the length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ZqValueObjects.h"

namespace qmx::test {
namespace {

class ZqBufferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateBufferObject(&m_buffer), 0); }

    // Failure comes back as "<error>", so it can't be taken for a successful read of zero bytes,
    // which gives an empty string.
    std::string ReadAt(std::uint32_t offset, std::uint32_t count, int* result = nullptr) {
        std::vector<char> out(count + 1, '#');
        std::uint32_t read = 0xFFFF;
        const int rc = m_buffer->Read(offset, out.data(), count, &read);
        if (result != nullptr) *result = rc;
        return rc == 0 ? std::string(out.data(), read) : std::string("<error>");
    }

    ZqSharedPtrT<IZqBuffer> m_buffer;
};

TEST_F(ZqBufferTest, NewBufferHasNoStorage) {
    EXPECT_EQ(m_buffer->GetData(), nullptr);
    EXPECT_EQ(m_buffer->GetLength(), 0u);
    EXPECT_EQ(m_buffer->GetCapacity(), 0u);
    // The 5 is a marker: a refused GetPoolId must leave the caller's value as it was.
    std::int32_t pool = 5;
    auto* info = dynamic_cast<tbx::IPoolQueryInfo*>(m_buffer.Get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetPoolId(&pool), kZqErrInvalidArg);
    EXPECT_EQ(pool, 5);
    char byte = 0;
    EXPECT_EQ(m_buffer->Read(0, &byte, 1, nullptr), kZqErrInvalidArg);
    EXPECT_EQ(m_buffer->Write("a", 1), kZqErrInvalidArg);

    ZqSharedPtrT<IZqBuffer> pooled;
    ASSERT_EQ(CreatePooledBufferObject(9, &pooled), 0);
    EXPECT_EQ(dynamic_cast<tbx::IPoolQueryInfo*>(pooled.Get())->GetPoolId(&pool), 0);
    EXPECT_EQ(pool, 9);
}

TEST_F(ZqBufferTest, AllocateArguments) {
    struct Case {
        const char* data;
        std::uint32_t size;
        int result;
        std::uint32_t capacity;
    };
    // With no data, size 0 selects the default of 1024 bytes, and 0x2000000 is the largest size
    // accepted. Data with size 0 is refused, and a refusal leaves the capacity at 0.
    const Case cases[] = {
        {nullptr, 0, 0, 1024},
        {nullptr, 0x2000000, 0, 0x2000000},
        {nullptr, 0x2000001, kZqErrInvalidArg, 0},
        {"abc", 0, kZqErrInvalidArg, 0},
        {"abc", 3, 0, 3},
    };
    for (const Case& c : cases) {
        // Allocate works once per buffer, so each case swaps in a new one.
        SetUp();
        EXPECT_EQ(m_buffer->Allocate(c.data, c.size, true), c.result) << c.size;
        EXPECT_EQ(m_buffer->GetCapacity(), c.capacity);
        if (c.result == 0) {
            EXPECT_EQ(m_buffer->Allocate(nullptr, 10, true), kZqErrInvalidArg);  // only once
        }
    }
}

TEST_F(ZqBufferTest, GrowableWriteDoublesTheNeededSize) {
    ASSERT_EQ(m_buffer->Allocate(nullptr, 0, true), 0);
    const std::string data(3000, 'q');
    // The write needs 0 + 3000 bytes, more than the default 1024, so the capacity becomes 2 * 3000
    // = 6000. The two bytes written later fit without growing.
    EXPECT_EQ(m_buffer->Write(data.data(), 3000), 0);
    EXPECT_EQ(m_buffer->GetCapacity(), 6000u);
    EXPECT_EQ(m_buffer->GetLength(), 3000u);
    EXPECT_EQ(std::memcmp(m_buffer->GetData(), data.data(), 3000), 0);
    EXPECT_EQ(static_cast<char*>(m_buffer->GetData())[3000], '\0');  // new bytes are zero
    EXPECT_EQ(m_buffer->WriteText("xy"), 0);
    EXPECT_EQ(m_buffer->GetLength(), 3002u);
    EXPECT_EQ(m_buffer->WriteText(""), kZqErrInvalidArg);
    EXPECT_EQ(m_buffer->Write(nullptr, 1), kZqErrInvalidArg);
}

TEST_F(ZqBufferTest, FixedBufferRefusesToOverflow) {
    ASSERT_EQ(m_buffer->Allocate(nullptr, 0, false), 0);
    const std::string data(1025, 'q');
    // One byte too many refuses the whole write; nothing is stored in part. Exactly 1024 bytes
    // still fit.
    EXPECT_EQ(m_buffer->Write(data.data(), 1025), kZqErrPastEnd);
    EXPECT_EQ(m_buffer->GetLength(), 0u);
    EXPECT_EQ(m_buffer->Write(data.data(), 1024), 0);
    EXPECT_EQ(m_buffer->GetCapacity(), 1024u);
    EXPECT_EQ(m_buffer->Write("x", 1), kZqErrPastEnd);
}

TEST_F(ZqBufferTest, ReadIsBoundedByTheCapacityFromTheCursor) {
    ASSERT_EQ(m_buffer->Allocate("abcdef", 6, true), 0);
    EXPECT_EQ(m_buffer->GetLength(), 6u);
    EXPECT_EQ(ReadAt(0, 10), "");  // the cursor is at the end
    m_buffer->Rewind();
    EXPECT_EQ(ReadAt(2, 10), "cdef");
    // Position 6 equals the capacity, which is a valid empty read; 7 is an error. The previous
    // read can't have moved the cursor, or this offset would land past the end.
    EXPECT_EQ(ReadAt(6, 1), "");
    int rc = 0;
    ReadAt(7, 1, &rc);
    EXPECT_EQ(rc, kZqErrPastEnd);
    m_buffer->SeekEnd();
    // In 32 bits, 6 + 0xFFFFFFFF would wrap to 5 and look like a valid position.
    ReadAt(0xFFFFFFFFu, 1, &rc);  // cursor + offset must not wrap around
    EXPECT_EQ(rc, kZqErrPastEnd);
}

TEST_F(ZqBufferTest, ResetKeepsTheBytesAndWritesAfterRewindStayInside) {
    ASSERT_EQ(m_buffer->Allocate(nullptr, 8, false), 0);
    m_buffer->WriteText("abcdef");
    m_buffer->Reset();
    EXPECT_EQ(m_buffer->GetLength(), 0u);
    EXPECT_EQ(m_buffer->GetCapacity(), 8u);
    // Length is 0 here, yet the old bytes are readable because the capacity of 8 is the limit.
    EXPECT_EQ(ReadAt(0, 6), "abcdef");

    m_buffer->WriteText("abcdef");
    m_buffer->Rewind();
    EXPECT_EQ(m_buffer->WriteText("XY"), 0);  // overwrites
    // The cursor is at 2, but the length keeps the furthest point written.
    EXPECT_EQ(m_buffer->GetLength(), 6u);
    m_buffer->Rewind();
    EXPECT_EQ(ReadAt(0, 8), std::string("XYcdef\0\0", 8));

    ZqSharedPtrT<IZqBuffer> growing;
    ASSERT_EQ(CreateBufferObject(&growing), 0);
    ASSERT_EQ(growing->Allocate(nullptr, 4, true), 0);
    growing->WriteText("abcd");
    growing->Rewind();
    // The write needs 0 + 6 bytes and the block has 4, so the capacity becomes 2 * 6 = 12.
    growing->WriteText("123456");  // grows from the cursor, copying only what the block held
    EXPECT_EQ(growing->GetLength(), 6u);
    EXPECT_EQ(growing->GetCapacity(), 12u);
    EXPECT_EQ(std::string(static_cast<char*>(growing->GetData()), 6), "123456");
}

}  // namespace
}  // namespace qmx::test
