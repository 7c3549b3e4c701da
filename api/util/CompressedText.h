#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reply texts the gateway sends compressed: "!!compress~:~<size>~:~<compressed size>~:~<base64
// of a zlib stream>", further fields ignored.
namespace dorvane::vexa::api {

// Largest uncompressed size a compressed reply may declare.
inline constexpr std::int32_t kMaxUncompressedSize = 64 * 1024 * 1024;

// Standard base64 with '=' padding: decodes the leading run of base64 characters, '=' and
// white space, skipping the white space; empty when a group is cut short.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

// Replaces `out` with the restored text (up to its first NUL) and answers true when `text` is a
// valid compressed reply; otherwise leaves `out` unchanged and answers false. Sizes come from
// the network: a size that is not a positive decimal, an uncompressed size above
// kMaxUncompressedSize, a compressed size beyond the decoded bytes and a stream that inflates
// past its declared size are refused with a debug line.
bool DecodeCompressedText(std::string_view text, std::string& out);

}  // namespace dorvane::vexa::api
