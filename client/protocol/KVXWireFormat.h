#pragma once
// What the encoder, the decoder and the buffer writers of the KVX archives share: bounds and
// the UTF-16 conversion of the wire. Internal to the protocol folder.

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/TextCodec.h"

namespace ZqL::KVX::wire {

// Values are copied as raw memory images; the wire is little-endian.
static_assert(std::endian::native == std::endian::little, "the KVX wire format is little-endian");

inline constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// count values of `width` bytes each, as one length; false on overflow.
inline bool TotalWidth(std::uint32_t count, std::uint32_t width, std::uint32_t& bytes) {
    const std::uint64_t total = std::uint64_t{count} * width;
    if (total > kU32Max) return false;
    bytes = static_cast<std::uint32_t>(total);
    return true;
}

// ---- UTF-16 on the wire --------------------------------------------------------
// The codec stops at a NUL, while a value may hold NULs: convert piece by piece.
// Unconvertible characters become U+FFFD.

template <typename From, typename To, typename Convert>
void ConvertKeepingNuls(const From* text, std::uint32_t n, std::basic_string<To>& out,
                        Convert convert) {
    out.clear();
    out.reserve(n);
    std::basic_string<To> piece;
    std::uint32_t start = 0;
    for (;;) {
        std::uint32_t end = start;
        while (end < n && text[end] != From{}) ++end;
        convert(std::basic_string_view<From>(text + start, end - start), piece);
        out += piece;
        if (end == n) break;
        out += To{};
        start = end + 1;
    }
}

inline void WideToWire(const wchar_t* text, std::uint32_t n, std::u16string& out) {
    ConvertKeepingNuls(text, n, out, [](std::wstring_view in, std::u16string& piece) {
        vexa::platform::WideToUtf16(in, piece);
    });
}

inline void WireToWide(const char16_t* units, std::uint32_t n, std::wstring& out) {
    ConvertKeepingNuls(units, n, out, [](std::u16string_view in, std::wstring& piece) {
        vexa::platform::Utf16ToWide(in, piece);
    });
}

}  // namespace ZqL::KVX::wire
