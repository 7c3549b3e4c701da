#pragma once
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <string>

// Text helpers of the foundation library: bounded printf-style formatting,
// narrow/wide conversion, trimming and comparison, integer parsing, time
// texts, URL percent coding, a stopwatch and the debugger-output trace.
// Narrow text is UTF-8. None of them throws; failure shows in the result.

#define ZQ_PRINTF_FORMAT(formatIndex, firstArg) \
    __attribute__((format(printf, formatIndex, firstArg)))

namespace ZqL {

// The largest room, in characters, the bounded formatters accept.
inline constexpr unsigned kZqMaxFormatRoom = 0x5000000;

// Formats into buffer[0, room). Returns the length written without any
// trailing NULs; -1 when formatting fails or the text (with its terminating
// NUL) does not fit; -2 for a null buffer or format, room 0 or room above
// kZqMaxFormatRoom. The wide form counts room in wide characters.
int ZqVsnprintf(char* buffer, unsigned room, const char* format, va_list args)
    ZQ_PRINTF_FORMAT(3, 0);
int ZqVsnwprintf(wchar_t* buffer, unsigned room, const wchar_t* format, va_list args);

// Formatting into a string that grows until the text fits (at most
// kZqMaxFormatRoom - 1 characters past the starting length).
std::string ZqFormat(const char* format, ...) ZQ_PRINTF_FORMAT(1, 2);
std::wstring ZqFormat(const wchar_t* format, ...);
// Appends the formatted text; on failure the string keeps its old content and
// the result is false.
bool ZqAppendFormat(std::string& text, const char* format, ...) ZQ_PRINTF_FORMAT(2, 3);
bool ZqAppendFormat(std::wstring& text, const wchar_t* format, ...);
bool ZqAppendFormatV(std::string& text, const char* format, va_list args) ZQ_PRINTF_FORMAT(2, 0);
bool ZqAppendFormatV(std::wstring& text, const wchar_t* format, va_list args);

// Formatting through a fixed 1024-byte buffer: longer output is cut to 1023
// bytes; a failed format gives an empty text.
std::string ZqFormatShort(const char* format, ...) ZQ_PRINTF_FORMAT(1, 2);
std::string& ZqAssignFormatShort(std::string& text, const char* format, ...) ZQ_PRINTF_FORMAT(2, 3);

std::string ZqInt64ToString(std::int64_t value);

// UTF-8 <-> wide conversion up to the first NUL. Returns the number of
// characters in out, or -1 with out empty when the text cannot be converted.
// A null text converts as an empty one.
int ZqToWide(std::wstring& out, const char* text);
int ZqToNarrow(std::string& out, const wchar_t* text);

// Byte-wise case mapping in the C library's current locale.
void ZqToLower(std::string& text);
void ZqToUpper(std::string& text);

// Compares the common length of two counted texts (stopping at a NUL like
// strncmp); when that part is equal the shorter text sorts first. Only the
// sign of the result is meaningful.
int ZqCompareN(const char* a, unsigned aLength, const char* b, unsigned bLength);
int ZqCompareNoCase(const char* a, unsigned aLength, const char* b, unsigned bLength);

// The counted text without its leading and trailing runs of c.
std::string ZqTrim(const char* text, unsigned length, char c);
std::wstring ZqTrim(const wchar_t* text, unsigned length, wchar_t c);

// Parses a decimal int (blanks around it allowed, anything after the digits
// ignored). Fails for a text that reads as 0 unless it is exactly "0", and
// for a value outside the int range; out is written only on success.
bool ZqStrToInt(const char* text, unsigned length, int* out);

// Local-time texts of a count of seconds since 1970-01-01 UTC; empty when the
// time cannot be converted. ZqFormatTime: "h:m:s M-D-YYYY" without padding.
// ZqFormatTimeStamp: "YYYY-MM-DD hh:mm:ss".
std::string ZqFormatTime(std::time_t seconds);
std::string ZqFormatTimeStamp(std::time_t seconds);

// Percent coding: only ASCII letters and digits pass unchanged; every other
// byte becomes %XX (upper-case hex). Decoding turns a valid %XX back into its
// byte and copies everything else, '+' included, unchanged.
std::string ZqUrlEncode(const unsigned char* data, unsigned length);
std::string ZqUrlDecode(const unsigned char* data, unsigned length);

// Sends formatted text to the debugger-output sink. ZqDebugTrace is bounded
// like ZqFormat (an empty text is sent when formatting fails).
void ZqDebugTrace(const char* format, ...) ZQ_PRINTF_FORMAT(1, 2);
void ZqDebugPrintf(const char* format, ...) ZQ_PRINTF_FORMAT(1, 2);

// Interval timer on the monotonic clock. Values are clock counts; frequency is
// counts per second. A reading before Stop uses a stop value of 0.
class ZqStopwatch {
public:
    explicit ZqStopwatch(bool startNow = false);

    void Start();
    void Stop();

    float ElapsedMs() const;
    // Counted units per millisecond between Start and Stop.
    float PerMs(double count) const;
    // Seconds per counted unit between Start and Stop.
    float SecondsPer(double count) const;

    std::int64_t start = 0;
    std::int64_t stop = 0;
    std::int64_t frequency = 0;
};

}  // namespace ZqL
