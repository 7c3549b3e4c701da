/*
 * Manages the memory behind texts, byte fields and streams, whose values keep only a small record
 * in their block. Texts and byte fields either copy a source or take over a buffer, and clear the
 * old content first. A stream grows by linking zeroed chunks, so existing elements never move.
 * Growing returns an iterator at the first new element, which then walks from chunk to chunk.
 */
#include "client/protocol/KVXFieldValue.h"

#include <string.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace ZqL::KVX {

template <typename T>
void KVXStringFieldT<T>::Assign(const T* source, std::uint32_t n) {
    if (n > kMaxLength) throw std::length_error("KVX text longer than its length word allows");
    // Copy before releasing the old text, so that assigning a value its own text works.
    T* copy = nullptr;
    // A null source or zero count leaves the field with a null text. Otherwise a terminator
    // follows the characters and is not counted in the length.
    if (source != nullptr && n != 0) {
        copy = new T[std::size_t{n} + 1];
        std::memcpy(copy, source, std::size_t{n} * sizeof(T));
        copy[n] = T{};
    }
    Clear();
    text = copy;
    length = copy != nullptr ? n : 0;
}

// Takes the buffer without copying, so it must come from new T[], which Clear matches with
// delete[].
template <typename T>
void KVXStringFieldT<T>::Adopt(T* owned, std::uint32_t n) {
    Clear();
    text = owned;
    length = owned != nullptr ? (n & kMaxLength) : 0;
}

template <typename T>
void KVXStringFieldT<T>::Clear() {
    if (text != nullptr && IsOwned()) {
        // A text may be a password or passcode: wiped, so no secret outlives its message.
        explicit_bzero(text, std::size_t{Length()} * sizeof(T));
        delete[] text;
    }
    text = nullptr;
    length = 0;
}

// The member bodies are visible only here, so these two instantiations supply them to other source
// files.
template struct KVXStringFieldT<char>;
template struct KVXStringFieldT<wchar_t>;

void KVXBytesField::Assign(const void* source, std::uint32_t n) {
    if (n > KVXTextField::kMaxLength) throw std::length_error("KVX bytes longer than allowed");
    char* copy = nullptr;
    if (source != nullptr && n != 0) {
        copy = new char[n];
        std::memcpy(copy, source, n);
    }
    Clear();
    data = copy;
    length = copy != nullptr ? n : 0;
}

void KVXBytesField::Adopt(char* owned, std::uint32_t n) {
    Clear();
    data = owned;
    length = owned != nullptr ? (n & KVXTextField::kMaxLength) : 0;
}

void KVXBytesField::Clear() {
    if (data != nullptr && IsOwned()) {
        explicit_bzero(data, Length());
        delete[] data;
    }
    data = nullptr;
    length = 0;
}

bool KVXStreamIterator::IsValid() const {
    return stream != nullptr && chunk != nullptr && index < stream->count;
}

// Call only while IsValid holds: the chunk is dereferenced unchecked.
char* KVXStreamIterator::Address() const {
    return chunk->data + std::size_t{index - chunk->firstIndex} * stream->elementSize;
}

// One step suffices, since every chunk holds at least six elements. At the end the last chunk is
// kept.
KVXStreamIterator& KVXStreamIterator::operator++() {
    ++index;
    if (index < stream->count && chunk->next != nullptr && index >= chunk->next->firstIndex) {
        chunk = chunk->next;
    }
    return *this;
}

// With count 3, capacity 5 and n 4, the new chunk gets 7 elements starting at index 5, and
// capacity becomes 12. The iterator starts at index 3 in the old chunk, while current moves to the
// new one. Each failure returns before the stream changes.
KVXStreamIterator KVXStreamValue::Grow(std::uint32_t n) {
    const std::uint32_t b = count;
    const std::uint32_t c = capacity;
    if (n == 0) return {b, this, current};
    if (std::uint64_t{b} + n > std::numeric_limits<std::uint32_t>::max()) return {};
    if (b + n > c) {
        // One chunk for the shortfall plus 5 spare elements.
        const std::uint64_t d = std::uint64_t{b} + n - c + 5;
        const std::uint64_t bytes = sizeof(KVXStreamChunk) + d * elementSize;
        if (std::uint64_t{c} + d > std::numeric_limits<std::uint32_t>::max() ||
            bytes > std::numeric_limits<std::uint32_t>::max()) {
            return {};
        }
        // Zero-filled, so that element bytes nothing sets never carry stale heap data.
        char* block = new (std::nothrow) char[bytes]();
        if (block == nullptr) return {};
        auto* chunk = new (block) KVXStreamChunk{nullptr, c, block + sizeof(KVXStreamChunk)};
        if (first == nullptr) {
            first = current = chunk;
        } else {
            KVXStreamChunk* last = current;
            while (last->next != nullptr) last = last->next;
            last->next = chunk;
        }
        capacity = static_cast<std::uint32_t>(c + d);
    }
    count = b + n;
    KVXStreamChunk* holder = current;
    while (holder->next != nullptr && holder->next->firstIndex <= b) holder = holder->next;
    while (current->next != nullptr && current->next->firstIndex <= count) current = current->next;
    return {b, this, holder};
}

// Frees chunk memory only; anything the elements own elsewhere must be released beforehand.
void KVXStreamValue::ReleaseChunks() {
    KVXStreamChunk* chunk = first;
    while (chunk != nullptr) {
        KVXStreamChunk* next = chunk->next;
        delete[] reinterpret_cast<char*>(chunk);
        chunk = next;
    }
    first = current = nullptr;
    count = capacity = 0;
}

}  // namespace ZqL::KVX
