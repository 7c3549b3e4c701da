#pragma once
// Length-prefixed wide strings handed across library boundaries. The block
// comes from malloc, so a string made by one library can be freed by another;
// the pointer addresses the characters, which end with a NUL, and the byte
// count sits just before them. A null BSTR is a valid (absent) string.

#include <cstdint>

namespace vexa::platform {

using BSTR = wchar_t*;

// A copy of `text` (up to its NUL); null when `text` is null or no memory.
BSTR SysAllocString(const wchar_t* text);
// A string of `length` characters copied from `text`, or zero-filled when
// `text` is null; null when no memory.
BSTR SysAllocStringLen(const wchar_t* text, std::uint32_t length);
void SysFreeString(BSTR text);
// Characters in the string, 0 for a null one.
std::uint32_t SysStringLen(BSTR text);

}  // namespace vexa::platform
