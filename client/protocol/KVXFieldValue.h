#pragma once
// The in-block images of the dynamic values: texts, byte strings and streams.
// Values are packed field after field without alignment, so these records are
// packed too and may lie at any address.

#include <cstdint>

namespace ZqL::KVX {

// A text value: the characters and a length word whose top bit marks memory
// the value does not own. An owned text is an array of length + 1 characters
// ending in a NUL; an empty value is (null, 0).
template <typename T>
struct __attribute__((packed)) KVXStringFieldT {
    using CharType = T;
    static constexpr std::uint32_t kNotOwned = 0x80000000u;
    static constexpr std::uint32_t kMaxLength = 0x7FFFFFFFu;

    T* text;
    std::uint32_t length;

    std::uint32_t Length() const { return length & kMaxLength; }
    bool IsOwned() const { return (length & kNotOwned) == 0; }

    // Copies n characters (n at most kMaxLength) and replaces the value; no
    // text or n = 0 stores the empty value.
    void Assign(const T* source, std::uint32_t n);
    // Takes an owned array of n + 1 characters (NUL-terminated) as the value.
    void Adopt(T* owned, std::uint32_t n);
    // Wipes and releases an owned text and stores (null, 0).
    void Clear();
};

using KVXTextField = KVXStringFieldT<char>;
using KVXWTextField = KVXStringFieldT<wchar_t>;

// A byte-string value: the same shape as a text, without a terminator.
struct __attribute__((packed)) KVXBytesField {
    char* data;
    std::uint32_t length;

    std::uint32_t Length() const { return length & KVXTextField::kMaxLength; }
    bool IsOwned() const { return (length & KVXTextField::kNotOwned) == 0; }
    void Assign(const void* source, std::uint32_t n);
    void Adopt(char* owned, std::uint32_t n);
    void Clear();
};

// One chunk of a stream's elements: element i of the stream lies in the chunk
// with the greatest first index not above i.
struct KVXStreamChunk {
    KVXStreamChunk* next;
    std::uint32_t firstIndex;
    char* data;
};

struct KVXStreamValue;

struct KVXStreamIterator {
    std::uint32_t index = 0;
    KVXStreamValue* stream = nullptr;
    KVXStreamChunk* chunk = nullptr;

    bool IsValid() const;
    char* Address() const;
    KVXStreamIterator& operator++();
};

// The header of a stream value inside a data block. Elements live in chunks
// that are never moved, so element addresses stay stable while it grows.
struct __attribute__((packed)) KVXStreamValue {
    KVXStreamChunk* first;
    KVXStreamChunk* current;  // the last chunk whose first index is not above count
    std::uint32_t elementSize;
    std::uint32_t count;
    std::uint32_t capacity;

    // Adds n elements (uninitialised, zero-filled storage) and returns the
    // iterator at the first of them; an invalid iterator, with nothing
    // changed, when the storage cannot be had.
    KVXStreamIterator Grow(std::uint32_t n);
    // Frees every chunk (not the elements' own storage) and empties the stream.
    void ReleaseChunks();
};

}  // namespace ZqL::KVX
