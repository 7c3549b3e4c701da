#pragma once
// A byte buffer: one zero-filled block with a capacity, a cursor where the next
// Write goes and from which Read offsets count, and the count of bytes written.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx {

// The largest block Allocate gives.
inline constexpr std::uint32_t kZqBufferMaxAllocate = 0x2000000;
// The block Allocate gives for size 0.
inline constexpr std::uint32_t kZqBufferDefaultCapacity = 1024;

class QMX_INTERFACE IZqBuffer : public ISharedObject {
public:
    // Gives the buffer its block, once. With data, copies size bytes and puts
    // cursor and length after them.
    virtual int Allocate(const void* data, std::uint32_t size, bool growable) = 0;
    // Cursor and length to 0; the block and its bytes stay.
    virtual void Reset() = 0;
    virtual void* GetData() = 0;
    virtual std::uint32_t GetLength() = 0;
    virtual std::uint32_t GetCapacity() = 0;
    virtual int Rewind() = 0;
    virtual int SeekEnd() = 0;
    // Copies up to count bytes from cursor + offset, bounded by the capacity;
    // the cursor does not move.
    virtual int Read(std::uint32_t offset, void* out, std::uint32_t count, std::uint32_t* read) = 0;
    // Writes at the cursor, growing the block when allowed.
    virtual int Write(const void* data, std::uint32_t count) = 0;
    virtual int WriteText(const char* text) = 0;

protected:
    ~IZqBuffer() = default;
};

namespace tbx {

class QMX_INTERFACE IPoolQueryInfo {
public:
    virtual int GetPoolId(std::int32_t* out) = 0;

protected:
    ~IPoolQueryInfo() = default;
};

}  // namespace tbx

}  // namespace qmx
