#pragma once
// Helpers shared by the platform layer's sources.
#include <cstddef>
#include <string_view>

namespace zq_detail {

// The Win32 number standing for an errno value.
int Win32FromErrno(int err);

// Stores `code` as the thread's last-error code and returns it.
int SetLastError(int code);

// Hands a computed text out by the size-query rule: copies when out is not null
// and capacity > size, at most limit - 1 bytes, terminated. Returns size.
std::size_t HandOut(std::string_view text, std::size_t size, std::size_t limit, char* out,
                    std::size_t capacity);

}  // namespace zq_detail
