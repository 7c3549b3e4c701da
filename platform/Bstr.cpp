/*
 * Allocates strings as one malloc block: a byte count, the characters, then a NUL. Callers hold a
 * pointer to the characters, and PrefixOf steps back from it to reach the count or the address to
 * free, so only pointers made here may be passed in.
 */
#include "platform/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace vexa::platform {
namespace {

// The prefix keeps the block's payload aligned for wchar_t.
struct alignas(alignof(wchar_t)) Prefix {
    std::uint32_t bytes;
};

Prefix* PrefixOf(BSTR text) { return reinterpret_cast<Prefix*>(text) - 1; }

}  // namespace

BSTR SysAllocStringLen(const wchar_t* text, std::uint32_t length) {
    // Keeps prefix, characters and terminator together within 32 bits.
    constexpr std::uint64_t kMaxChars = (UINT32_MAX - sizeof(Prefix)) / sizeof(wchar_t) - 1;
    if (length > kMaxChars) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(wchar_t);
    auto* block = static_cast<Prefix*>(std::malloc(sizeof(Prefix) + bytes + sizeof(wchar_t)));
    if (block == nullptr) return nullptr;
    // The terminator is not counted: with a 4-byte wchar_t, "abc" stores 12, and SysStringLen
    // gives 12 / 4 = 3.
    block->bytes = static_cast<std::uint32_t>(bytes);
    auto* chars = reinterpret_cast<wchar_t*>(block + 1);
    if (text != nullptr) {
        std::memcpy(chars, text, bytes);
    } else {
        std::memset(chars, 0, bytes);
    }
    chars[length] = L'\0';
    return chars;
}

BSTR SysAllocString(const wchar_t* text) {
    if (text == nullptr) return nullptr;
    const std::size_t length = std::wcslen(text);
    if (length > UINT32_MAX) return nullptr;
    return SysAllocStringLen(text, static_cast<std::uint32_t>(length));
}

void SysFreeString(BSTR text) {
    if (text != nullptr) std::free(PrefixOf(text));
}

std::uint32_t SysStringLen(BSTR text) {
    return text != nullptr ? PrefixOf(text)->bytes / sizeof(wchar_t) : 0;
}

}  // namespace vexa::platform
