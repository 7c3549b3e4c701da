/*
 * Unpacks replies that arrive as marked, compressed text. The text is split at the separators and
 * its two sizes are checked, then the fourth field goes through Base64Decode, and Inflate restores
 * the bytes with the declared size as ceiling. Each check stands before the step that relies on
 * it, and the caller's string is assigned after the last one has passed. A text without the marker
 * is turned away silently, while a marked but faulty one also leaves a debug line.
 */
#include "api/util/CompressedText.h"

#include <zlib.h>

#include <array>
#include <cctype>

#include "api/util/TextParse.h"
#include "platform/DebugOutput.h"

namespace dorvane::vexa::api {
namespace {

constexpr std::string_view kMarker = "!!compress";
constexpr std::string_view kSeparator = "~:~";
constexpr std::uint8_t kNotBase64 = 0xFF;

const std::array<std::uint8_t, 256>& Base64Table() {
    // Built once, on the first call, and shared afterwards. Real values run from 0 to 63, so the
    // 0xFF filler cannot collide with one.
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        t.fill(kNotBase64);
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t i = 0; i < alphabet.size(); ++i) {
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
        }
        return t;
    }();
    return table;
}

void Refuse(const char* why) {
    std::string line = "VEXAAPP: compressed reply refused: ";
    line += why;
    ::vexa::platform::OutputDebugStringA(line.c_str());
}

// Inflates into at most `limit` bytes; empty when the stream is bad, cut short or longer.
std::optional<std::string> Inflate(const std::vector<std::uint8_t>& source, std::size_t length,
                                   std::size_t limit) {
    // The zeroed struct leaves the allocator fields null, which makes zlib use its own allocation.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(source.data());
    stream.avail_in = static_cast<uInt>(length);
    std::string out;
    std::array<char, 16384> chunk{};
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - stream.avail_out;
        // Tested before the append, so `out` never grows past `limit` and at most one chunk is
        // inflated in vain. With a limit of 100, a first chunk of 101 bytes is refused.
        if (out.size() + produced > limit) {
            result = Z_BUF_ERROR;
            Refuse("the stream inflates past its declared size");
            break;
        }
        out.append(chunk.data(), produced);
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // cut short
    }
    inflateEnd(&stream);
    // Success means that zlib saw the end of the stream and its checksum matched. Input left over
    // behind that end is ignored.
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    const auto& table = Base64Table();
    std::size_t prefix = 0;
    while (prefix < text.size()) {
        const auto c = static_cast<unsigned char>(text[prefix]);
        if (c == '\0' || (table[c] == kNotBase64 && c != '=' && std::isspace(c) == 0)) break;
        ++prefix;
    }
    std::vector<std::uint8_t> out;
    out.reserve((prefix + 3) / 4 * 3);
    std::uint32_t bits = 0;
    int pending = 0;
    bool padded = false;
    for (std::size_t i = 0; i < prefix; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            padded = true;
            break;
        }
        // The scan above stopped at the first foreign character, so what is skipped here is white
        // space.
        if (table[c] == kNotBase64) continue;
        bits = (bits << 6) | table[c];
        // Four characters of 6 bits make 24 bits, or three bytes: "TWFu" gives 19, 22, 5 and 46,
        // which come out as "Man".
        if (++pending == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            pending = 0;
        }
    }
    // A last group of two or three characters needs a '=' behind it. A single character holds 6
    // bits, too few for a byte, so it fails even with padding.
    if (pending != 0 && (!padded || pending == 1)) return std::nullopt;
    // The spare low bits of a short group are dropped. "TQ==" leaves 19 and 16, so `bits` is 19 *
    // 64 + 16 = 1232, and 1232 >> 4 is 77, 'M'. Three characters leave 18 bits: two bytes and 2
    // spare bits.
    if (pending == 2) {
        out.push_back(static_cast<std::uint8_t>(bits >> 4));
    } else if (pending == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
}

bool DecodeCompressedText(std::string_view text, std::string& out) {
    std::string_view fields[4];
    std::size_t count = 0;
    // The fourth field also ends at a separator, so "!!compress~:~100~:~60~:~X~:~Y" yields "X"
    // there and Y is never looked at.
    for (std::size_t start = 0; count < 4;) {
        const std::size_t end = text.find(kSeparator, start);
        fields[count++] = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (end == std::string_view::npos) break;
        start = end + kSeparator.size();
    }
    if (count == 0 || fields[0] != kMarker) return false;
    if (count < 4 || fields[3].empty()) {
        Refuse("missing fields");
        return false;
    }
    const std::optional<std::int32_t> size = ParseIntText(fields[1]);
    const std::optional<std::int32_t> compressedSize = ParseIntText(fields[2]);
    // Must come before the casts to std::size_t below, where a negative size would turn into a
    // huge one.
    if (!size || !compressedSize || *size <= 0 || *compressedSize <= 0) {
        Refuse("a size is not a positive decimal");
        return false;
    }
    if (*size > kMaxUncompressedSize) {
        Refuse("the declared size is too large");
        return false;
    }
    const std::optional<std::vector<std::uint8_t>> data = Base64Decode(fields[3]);
    if (!data) {
        Refuse("bad base64");
        return false;
    }
    // Inflate takes this length on faith as its input size, so a larger value would make zlib read
    // past the vector. A smaller one is accepted and the extra bytes are ignored.
    if (static_cast<std::size_t>(*compressedSize) > data->size()) {
        Refuse("the compressed size exceeds the data");
        return false;
    }
    // The declared size is a ceiling, not an exact length: a stream that restores fewer bytes is
    // accepted.
    std::optional<std::string> restored =
        Inflate(*data, static_cast<std::size_t>(*compressedSize), static_cast<std::size_t>(*size));
    if (!restored) {
        Refuse("bad zlib stream");
        return false;
    }
    const std::size_t nul = restored->find('\0');
    if (nul != std::string::npos) restored->resize(nul);
    out = std::move(*restored);
    return true;
}

}  // namespace dorvane::vexa::api
