#pragma once
// How an export turns the answer text it waited for into its result.

#include <string>

#include "platform/Bstr.h"

namespace vexa::client {

// The answer as the caller's text: UTF-8 (the narrow code page here) to wide, up to its first
// NUL; an empty text gives a zero-length string. Null only when no memory is left.
vexa::platform::BSTR StringToBSTR(const std::string& text) noexcept;
// Leading decimal integer after blanks, optional sign; clamped to 32 bits; 0 without digits.
int AnswerToInteger(const std::string& text);
// Leading decimal floating-point number, whatever the host's locale; 0.0 without one.
double AnswerToNumber(const std::string& text);
// True for "true" or "TRUE", and with `acceptOne` also for "1".
bool AnswerToFlag(const std::string& text, bool acceptOne);

}  // namespace vexa::client
