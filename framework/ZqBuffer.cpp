// The byte buffer. Positions are 32-bit; every sum of positions is checked so
// that no read or write reaches outside the block.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/ZqValueObjects.h"

namespace qmx {

// Before Allocate the block is null and all positions are 0. Afterwards cursor <= length <=
// capacity holds between calls, which Write relies on when it copies to m_block + m_cursor.
class ZqBufferImpl : public ZqSharedObjectImplT<IZqBuffer>, public tbx::IPoolQueryInfo {
public:
    explicit ZqBufferImpl(std::int32_t poolId) : m_poolId(poolId) {}
    ~ZqBufferImpl() override { std::free(m_block); }

    int Allocate(const void* data, std::uint32_t size, bool growable) override {
        // Data with size 0 is refused because 0 selects the default capacity and gives no byte
        // count to copy.
        if (m_block != nullptr || (data != nullptr && size == 0) || size > kZqBufferMaxAllocate) {
            return kZqErrInvalidArg;
        }
        const std::uint32_t capacity = size == 0 ? kZqBufferDefaultCapacity : size;
        // Zero-filling matters because Read is bounded by the capacity, not the length, so bytes
        // never written can be read.
        unsigned char* block = static_cast<unsigned char*>(std::calloc(capacity, 1));
        if (block == nullptr) return kZqErrOutOfMemory;
        m_growable = growable;
        m_block = block;
        m_capacity = capacity;
        if (data != nullptr) {
            std::memcpy(m_block, data, size);
            m_cursor = size;
            m_length = size;
        }
        return 0;
    }

    void Reset() override {
        m_cursor = 0;
        m_length = 0;
    }

    // The pointer is null before Allocate and goes stale when a Write grows the block.
    void* GetData() override { return m_block; }
    std::uint32_t GetLength() override { return m_length; }
    std::uint32_t GetCapacity() override { return m_capacity; }

    int Rewind() override {
        m_cursor = 0;
        return 0;
    }

    int SeekEnd() override {
        m_cursor = m_length;
        return 0;
    }

    int Read(std::uint32_t offset, void* out, std::uint32_t count, std::uint32_t* read) override {
        if (m_block == nullptr) return kZqErrInvalidArg;
        // The 64-bit sum cannot wrap. With capacity 1024, cursor 1000, offset 20 and count 10,
        // start is 1020 and 4 bytes are copied; a start of exactly 1024 succeeds with 0 bytes.
        const std::uint64_t start = std::uint64_t{m_cursor} + offset;
        if (start > m_capacity) return kZqErrPastEnd;
        const std::uint32_t n = std::min<std::uint32_t>(count, m_capacity - start);
        if (n > 0) std::memcpy(out, m_block + start, n);
        if (read != nullptr) *read = n;
        return 0;
    }

    int Write(const void* data, std::uint32_t count) override {
        if (m_block == nullptr || data == nullptr || count == 0) return kZqErrInvalidArg;
        const std::uint64_t end = std::uint64_t{m_cursor} + count;
        if (end > m_capacity) {
            if (!m_growable || end > UINT32_MAX) return kZqErrPastEnd;
            // Doubles the needed end, not the old capacity: cursor 1020 plus 10 bytes gives 2060.
            // Past half the 32-bit range doubling would overflow, so the capacity is capped.
            // kZqBufferMaxAllocate does not limit growth.
            const std::uint32_t capacity =
                end > UINT32_MAX / 2 ? UINT32_MAX : static_cast<std::uint32_t>(end * 2);
            unsigned char* block = static_cast<unsigned char*>(std::calloc(capacity, 1));
            if (block == nullptr) return kZqErrOutOfMemory;
            // Only counted bytes move; the rest of the new block is zero.
            std::memcpy(block, m_block, std::min(m_length, m_capacity));
            std::free(m_block);
            m_block = block;
            m_capacity = capacity;
        }
        std::memcpy(m_block + m_cursor, data, count);
        m_cursor = static_cast<std::uint32_t>(end);
        // A write after Rewind overwrites: the length covers the furthest byte
        // written, never more than the block holds.
        m_length = std::max(m_length, m_cursor);
        return 0;
    }

    int WriteText(const char* text) override {
        if (text == nullptr) return kZqErrInvalidArg;
        // The terminating zero is not written, and an empty text fails because Write refuses count
        // 0.
        return Write(text, static_cast<std::uint32_t>(std::strlen(text)));
    }

    int GetPoolId(std::int32_t* out) override {
        // -1 marks a buffer without a pool, as CreateBufferObject makes it.
        if (m_poolId == -1 || out == nullptr) return kZqErrInvalidArg;
        *out = m_poolId;
        return 0;
    }

private:
    unsigned char* m_block = nullptr;
    std::uint32_t m_cursor = 0;
    std::uint32_t m_length = 0;
    std::uint32_t m_capacity = 0;
    std::int32_t m_poolId;
    bool m_growable = true;
};

int CreateBufferObject(IZqBuffer** out) {
    return CreatePooledBufferObject(-1, out);
}

int CreatePooledBufferObject(std::int32_t poolId, IZqBuffer** out) {
    return ZqCreateObject<ZqBufferImpl>(out, poolId);
}

}  // namespace qmx
