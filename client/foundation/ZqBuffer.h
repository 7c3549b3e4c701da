#pragma once
// Reference-counted byte buffers, the small-copy routine of the binary readers
// and writers, Base64 and the AES-128 text helpers.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/foundation/ZqSharedObject.h"

namespace ZqL {

// Where the bytes are and how many there are.
class ZqBufferBase : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    virtual char* GetData() = 0;
    virtual std::uint32_t GetSize() = 0;
};

// Object and bytes in one heap block; made only by ZqCreateBuffer.
class ZqFixedBuffer final : public ZqBufferBase {
public:
    char* GetData() override;
    std::uint32_t GetSize() override { return size; }

    // The object and its bytes come from one allocation of sizeof + extra.
    static void* operator new(std::size_t objectSize, std::uint32_t extra);
    static void operator delete(void* block, std::uint32_t extra) noexcept;
    static void operator delete(void* block) noexcept;

private:
    friend ZqSharedPtrT<ZqBufferBase> ZqCreateBuffer(const void* data, std::uint32_t n);
    explicit ZqFixedBuffer(std::uint32_t n) : size(n) {}

    std::uint32_t size;
};

// The growable buffer of the IO layer. Writers may read and set `size` and
// read `data` and `capacity` directly; `size` never exceeds `capacity` when it
// is changed through Resize.
class ZqDynBuffer : public ZqBufferBase {
public:
    ZqDynBuffer() = default;
    ~ZqDynBuffer() override;

    char* GetData() override { return data; }
    std::uint32_t GetSize() override { return size; }

    // Capacity at least n; on growth it becomes n + n / 2. False, with the
    // buffer unchanged, when no block can be had or n + n / 2 does not fit in
    // 32 bits.
    bool Reserve(std::uint32_t n);
    // Reserve(n), then size = n (new bytes are not cleared).
    bool Resize(std::uint32_t n);
    // False for no bytes, no source or a failed reservation.
    bool Append(const void* src, std::uint32_t n);
    // Appends printf-formatted text without its terminating NUL. False, with
    // the size as before, when the buffer cannot grow or the format fails.
    bool AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Exchanges the blocks of two buffers.
    void SwapStorage(ZqDynBuffer& other) noexcept {
        std::swap(data, other.data);
        std::swap(size, other.size);
        std::swap(capacity, other.capacity);
    }

    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
    char* data = nullptr;
};

// The result of a Base64 encoding or decoding: the counted bytes, then a NUL.
class ZqBase64Buffer final : public ZqBufferBase {
public:
    ~ZqBase64Buffer() override;

    char* GetData() override { return data; }
    std::uint32_t GetSize() override { return size; }

private:
    friend ZqSharedPtrT<ZqBufferBase> ZqBase64Decode(const char* text, std::uint32_t length);
    friend ZqSharedPtrT<ZqBufferBase> ZqBase64Encode(const void* data, std::uint32_t length);
    ZqBase64Buffer(char* block, std::uint32_t n) : data(block), size(n) {}

    char* data;
    std::uint32_t size;
};

// A new fixed buffer of n bytes, copied from data when data is set and n is
// not 0, zero-filled otherwise.
ZqSharedPtrT<ZqBufferBase> ZqCreateBuffer(const void* data, std::uint32_t n);
ZqSharedPtrT<ZqBufferBase> ZqCreateBuffer(std::uint32_t n);

// -1, 0 or 1: the shorter buffer sorts first whatever its bytes; equal sizes
// compare as unsigned bytes. Both pointers must hold a buffer.
int ZqBufferCompare(const ZqSharedPtrT<ZqBufferBase>& a, const ZqSharedPtrT<ZqBufferBase>& b);

// Copies n bytes between areas that do not overlap. The binary readers and
// writers copy many 1- to 8-byte fields, so small copies are done inline.
inline void ZqMemCopy(void* dst, const void* src, std::uint32_t n) {
    if (n >= 129) {
        std::memcpy(dst, src, n);
        return;
    }
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    for (std::uint32_t i = n / 8; i != 0; --i, d += 8, s += 8) std::memcpy(d, s, 8);
    if (n & 1) *d++ = *s++;
    if (n & 2) {
        std::memcpy(d, s, 2);
        d += 2, s += 2;
    }
    if (n & 4) std::memcpy(d, s, 4);
}

// Base64 (RFC 4648, no line breaks). Decoding reads the leading run of
// alphabet characters, '=' and white space and ignores the rest; the pointer
// is empty when the text is malformed or yields no byte.
ZqSharedPtrT<ZqBufferBase> ZqBase64Decode(const char* text);
ZqSharedPtrT<ZqBufferBase> ZqBase64Decode(const char* text, std::uint32_t length);
// Empty pointer for no data or length 0.
ZqSharedPtrT<ZqBufferBase> ZqBase64Encode(const void* data, std::uint32_t length);

// AES-128 (ECB) of the text in place, carried as Base64 text followed by one
// counted NUL. The key is the first 16 bytes of the key text (at most 128
// bytes), zero-padded. On failure the input is left unchanged.
bool ZqEncryptText(std::string& text, const char* key);
bool ZqDecryptText(std::string& text, const char* key);
bool ZqEncryptBytes(std::vector<char>& bytes, const char* key);
bool ZqDecryptBytes(std::vector<char>& bytes, const char* key);

}  // namespace ZqL
