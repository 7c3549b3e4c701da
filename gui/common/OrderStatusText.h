#pragma once
#include <string>

namespace dorvane::vexa::frontend {

// The localized text of a two-letter order status code (compared ignoring case). When no
// code matches, `text` receives the code itself and the result is false.
bool OrderStatusTextId(const std::wstring& code, std::wstring& text);

}  // namespace dorvane::vexa::frontend
