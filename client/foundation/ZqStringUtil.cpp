/*
 * Turns printf-style arguments, counted texts, times and bytes into strings, and measures
 * intervals with a stopwatch. The growing formatters all pass through AppendFormatImpl, which lets
 * GrowFormat enlarge the caller's string try by try and then cuts it to the final length. The
 * short formatters, which also serve the integer and time texts, go through one stack buffer in
 * FormatShortV instead. Comparison and trimming share templates that work on pointer and length,
 * so those inputs need no terminating NUL. Apart from errno and the C library's locale and time
 * zone, the functions keep no state between calls.
 */
#include "client/foundation/ZqStringUtil.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"

namespace ZqL {
namespace {

// The formatters count a NUL written by %c as a character. For "ab%c" with 0 the count is 3 and
// this gives 2; a NUL in the middle of the text stays.
template <typename Char>
int WithoutTrailingNuls(const Char* text, int length) {
    while (length > 0 && text[length - 1] == Char(0)) --length;
    return length;
}

// Gives the text `size` characters for the next try; false (and a line on the debugger
// output) when there is no memory for it.
template <typename Text>
bool ResizeForTry(Text& text, std::size_t size) {
    try {
        text.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        vexa::platform::OutputDebugStringA("ZqFormat: no memory for the formatted text\n");
    } catch (const std::length_error& e) {
        std::string line = "ZqFormat: text too long: ";
        line += e.what();
        line += "\n";
        vexa::platform::OutputDebugStringA(line.c_str());
    }
    return false;
}

// The size of the next try of a growing formatter: twice the current size, 32
// for an empty text.
std::size_t NextTrySize(std::size_t size) {
    return size == 0 ? 32 : size * 2;
}

// Formats behind the first `start` characters of text, doubling the text until
// the result fits. Returns the formatted length (trailing NULs dropped) or a
// negative value; text is left at its final try size.
int GrowFormat(std::string& text, std::size_t start, const char* format, va_list args) {
    if (format == nullptr) return -2;
    std::size_t size = text.size();
    // Example: text holds 3 characters and the result has 20. Size 6 leaves room 3 and reports 20;
    // size 12 leaves room 9 and is skipped; size 24 leaves room 21, which holds the 20 characters
    // and the NUL.
    long long needed = -1;  // unknown until the first try
    for (;;) {
        size = NextTrySize(size);
        // The limit applies to the room behind start, not to the whole text. From an empty text
        // the last room tried is 0x4000000, because the next doubling, 0x8000000, is above the
        // limit.
        if (size - start > kZqMaxFormatRoom) return -2;
        // The C formatter reports the full length of a text that did not fit,
        // so tries that are bound to fail are skipped rather than formatted.
        if (needed >= 0 && size - start <= static_cast<unsigned long long>(needed)) continue;
        if (!ResizeForTry(text, size)) return -2;
        va_list copy;
        // Formatting uses up a va_list, so each try reads a fresh copy and args stays at its first
        // argument for the next one.
        va_copy(copy, args);
        const int result = std::vsnprintf(text.data() + start, size - start, format, copy);
        va_end(copy);
        // A formatter error (a bad conversion) fails whatever the room.
        if (result < 0) return -1;
        // The result does not count the terminating NUL, so it must be strictly below the room: 31
        // characters fit a room of 32, 32 do not.
        if (static_cast<std::size_t>(result) < size - start) {
            return WithoutTrailingNuls(text.data() + start, result);
        }
        needed = result;
    }
}

// Has no reported length to skip ahead with, so each doubled size is really formatted. A failure
// other than EILSEQ leads to another doubling, until the room limit or memory ends the loop with
// -2.
int GrowFormat(std::wstring& text, std::size_t start, const wchar_t* format, va_list args) {
    if (format == nullptr) return -2;
    std::size_t size = text.size();
    for (;;) {
        size = NextTrySize(size);
        if (size - start > kZqMaxFormatRoom) return -2;
        if (!ResizeForTry(text, size)) return -2;
        va_list copy;
        va_copy(copy, args);
        // Cleared so that an EILSEQ left by an earlier call is not taken for a failure of this
        // try.
        errno = 0;
        const int result = std::vswprintf(text.data() + start, size - start, format, copy);
        const int error = errno;
        va_end(copy);
        if (result >= 0) return WithoutTrailingNuls(text.data() + start, result);
        // The wide formatter returns -1 both for "does not fit" and for a text
        // it cannot convert; only the latter sets EILSEQ, and no room helps it.
        if (error == EILSEQ) return -1;
    }
}

// Remembers the starting length, because GrowFormat leaves text at the size of its last try, on
// failure too. Both resizes here only shorten the text. Neither format nor a string argument may
// point into text, since growing it can move its characters.
template <typename Text, typename Char>
bool AppendFormatImpl(Text& text, const Char* format, va_list args) {
    const std::size_t start = text.size();
    const int result = GrowFormat(text, start, format, args);
    if (result < 0) {
        text.resize(start);
        return false;
    }
    text.resize(start + static_cast<std::size_t>(result));
    return true;
}

// Does not depend on the locale, so ZqUrlEncode escapes bytes from 0x80 up on every system.
bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The -1 for a character that is no hex digit lets ZqUrlDecode tell a malformed escape from a
// digit of value 0.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A null text counts as empty whatever its length says, and compare is not called for a common
// length of 0, so it never receives a null pointer. "abc" against "abcd" compares 3 equal
// characters, then gives -1 for the shorter length.
template <typename Char, typename Compare>
int CompareCounted(const Char* a, unsigned aLength, const Char* b, unsigned bLength,
                   Compare compare) {
    if (a == nullptr) aLength = 0;
    if (b == nullptr) bLength = 0;
    const unsigned common = std::min(aLength, bLength);
    const int result = common == 0 ? 0 : compare(a, b, common);
    if (result != 0 || aLength == bLength) return result;
    return aLength < bLength ? -1 : 1;
}

// The second loop stops at first, so a text made only of c ends with first equal to last and gives
// an empty result. "  ab " with blanks trimmed gives first 2, last 4 and the text "ab".
template <typename Text, typename Char>
Text TrimImpl(const Char* text, unsigned length, Char c) {
    if (text == nullptr) return Text();
    unsigned first = 0;
    unsigned last = length;
    while (first < last && text[first] == c) ++first;
    while (last > first && text[last - 1] == c) --last;
    return Text(text + first, last - first);
}

}  // namespace

// Makes a single try and uses up args, so a caller that wants to retry with a larger buffer must
// make its own va_copy first.
int ZqVsnprintf(char* buffer, unsigned room, const char* format, va_list args) {
    if (buffer == nullptr || format == nullptr || room == 0 || room > kZqMaxFormatRoom) return -2;
    const int result = std::vsnprintf(buffer, room, format, args);
    if (result < 0 || static_cast<unsigned>(result) >= room) return -1;
    return WithoutTrailingNuls(buffer, result);
}

// The wide formatter already answers a text that is too long with a negative value, so -1 does not
// tell that case from a conversion error.
int ZqVsnwprintf(wchar_t* buffer, unsigned room, const wchar_t* format, va_list args) {
    if (buffer == nullptr || format == nullptr || room == 0 || room > kZqMaxFormatRoom) return -2;
    const int result = std::vswprintf(buffer, room, format, args);
    if (result < 0 || static_cast<unsigned>(result) >= room) return -1;
    return WithoutTrailingNuls(buffer, result);
}

bool ZqAppendFormatV(std::string& text, const char* format, va_list args) {
    return AppendFormatImpl(text, format, args);
}

bool ZqAppendFormatV(std::wstring& text, const wchar_t* format, va_list args) {
    return AppendFormatImpl(text, format, args);
}

// The result of the append can be ignored: the string starts empty and a failed append restores
// that, so failure gives an empty text. Callers that must tell failure from an empty result need
// ZqAppendFormat.
std::string ZqFormat(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    ZqAppendFormatV(text, format, args);
    va_end(args);
    return text;
}

std::wstring ZqFormat(const wchar_t* format, ...) {
    std::wstring text;
    va_list args;
    va_start(args, format);
    ZqAppendFormatV(text, format, args);
    va_end(args);
    return text;
}

bool ZqAppendFormat(std::string& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = ZqAppendFormatV(text, format, args);
    va_end(args);
    return ok;
}

bool ZqAppendFormat(std::wstring& text, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = ZqAppendFormatV(text, format, args);
    va_end(args);
    return ok;
}

namespace {

// The copy from the buffer ends at the first NUL, while ZqFormat drops only trailing ones: "a%cb"
// with 0 gives "a" here and three characters there.
std::string FormatShortV(const char* format, va_list args) {
    char buffer[1024];
    if (format == nullptr) return std::string();
    if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) return std::string();
    return std::string(buffer);
}

}  // namespace

std::string ZqFormatShort(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatShortV(format, args);
    va_end(args);
    return text;
}

// The new text is complete in a separate string before text is assigned, so arguments may point
// into text itself.
std::string& ZqAssignFormatShort(std::string& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    text = FormatShortV(format, args);
    va_end(args);
    return text;
}

// The longest value, the int64 minimum, takes 20 characters, so the short buffer never cuts it.
// The cast makes the argument match %lld where int64_t is a plain long.
std::string ZqInt64ToString(std::int64_t value) {
    return ZqFormatShort("%lld", static_cast<long long>(value));
}

int ZqToWide(std::wstring& out, const char* text) {
    // A string_view must not be built from a null pointer, hence the separate empty view.
    if (!vexa::platform::Utf8ToWide(text ? std::string_view(text) : std::string_view(), out)) {
        out.clear();
        return -1;
    }
    return static_cast<int>(out.size());
}

int ZqToNarrow(std::string& out, const wchar_t* text) {
    if (!vexa::platform::WideToUtf8(text ? std::wstring_view(text) : std::wstring_view(), out)) {
        out.clear();
        return -1;
    }
    return static_cast<int>(out.size());
}

void ZqToLower(std::string& text) {
    // std::tolower accepts only unsigned char values and EOF; without the inner cast, bytes from
    // 0x80 up would arrive as negative numbers where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void ZqToUpper(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

int ZqCompareN(const char* a, unsigned aLength, const char* b, unsigned bLength) {
    return CompareCounted(a, aLength, b, bLength, [](const char* x, const char* y, unsigned n) {
        return std::strncmp(x, y, n);
    });
}

int ZqCompareNoCase(const char* a, unsigned aLength, const char* b, unsigned bLength) {
    return CompareCounted(a, aLength, b, bLength, [](const char* x, const char* y, unsigned n) {
        return strncasecmp(x, y, n);
    });
}

std::string ZqTrim(const char* text, unsigned length, char c) {
    return TrimImpl<std::string>(text, length, c);
}

std::wstring ZqTrim(const wchar_t* text, unsigned length, wchar_t c) {
    return TrimImpl<std::wstring>(text, length, c);
}

// The trimmed copy also supplies the terminating NUL that strtoll needs and a counted text may
// lack.
bool ZqStrToInt(const char* text, unsigned length, int* out) {
    const std::string trimmed = ZqTrim(text, length, ' ');
    // strtoll reads what atoi reads, and tells an out-of-range value apart
    // instead of wrapping it.
    errno = 0;
    const long long value = std::strtoll(trimmed.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    // strtoll gives 0 for text without digits too, so only the exact "0" is accepted: " 0 " passes
    // after trimming, while "", "abc", "00" and "-0" fail.
    if (value == 0 && trimmed != "0") return false;
    if (out != nullptr) *out = static_cast<int>(value);
    return true;
}

// tm_mon counts from 0 and tm_year from 1900, hence the additions; the LL suffix makes the year
// match %lld. Hour 9, minute 5 and second 3 print as "9:5:3".
std::string ZqFormatTime(std::time_t seconds) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::string();
    return ZqFormatShort("%d:%d:%d %d-%d-%lld", local.tm_hour, local.tm_min, local.tm_sec,
                         local.tm_mon + 1, local.tm_mday, local.tm_year + 1900LL);
}

std::string ZqFormatTimeStamp(std::time_t seconds) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::string();
    return ZqFormatShort("%04lld-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900LL,
                         local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec);
}

std::string ZqUrlEncode(const unsigned char* data, unsigned length) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    if (data == nullptr) return out;
    out.reserve(length);
    for (unsigned i = 0; i < length; ++i) {
        const unsigned char c = data[i];
        if (IsAsciiAlnum(c)) {
            out += static_cast<char>(c);
        } else {
            // The high four bits give the first digit and the low four the second: '/' is 0x2F, so
            // indexes 2 and 15 give "%2F".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string ZqUrlDecode(const unsigned char* data, unsigned length) {
    std::string out;
    if (data == nullptr) return out;
    out.reserve(length);
    for (unsigned i = 0; i < length;) {
        // An escape needs three bytes from i on. Since i is below length, the subtraction cannot
        // wrap, and a '%' too near the end is copied as it stands.
        if (data[i] == '%' && length - i > 2) {
            const int high = HexValue(data[i + 1]);
            const int low = HexValue(data[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        // After a malformed escape only the '%' is copied and reading goes on at the next byte, so
        // "%%41" becomes "%A". Decoded bytes are not read again: "%2541" becomes "%41".
        out += static_cast<char>(data[i]);
        ++i;
    }
    return out;
}

void ZqDebugTrace(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    ZqAppendFormatV(text, format, args);
    va_end(args);
    vexa::platform::OutputDebugStringA(text.c_str());
}

void ZqDebugPrintf(const char* format, ...) {
    std::string text;
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        va_list copy;
        // Taken before the first try, which uses up args; the second try needs the arguments from
        // the beginning.
        va_copy(copy, args);
        text.resize(64);
        const int length = std::vsnprintf(text.data(), text.size(), format, args);
        if (length < 0) {
            text.clear();
        } else if (static_cast<std::size_t>(length) < text.size()) {
            // Up to 63 characters end here after one try. A text of 64 goes to the other branch,
            // which makes 65 bytes for it and its NUL and then cuts back to 64.
            text.resize(static_cast<std::size_t>(length));
        } else {
            // The first try told the full length; one more makes it fit.
            text.resize(static_cast<std::size_t>(length) + 1);
            std::vsnprintf(text.data(), text.size(), format, copy);
            text.resize(static_cast<std::size_t>(length));
        }
        va_end(copy);
        va_end(args);
    }
    vexa::platform::OutputDebugStringA(text.c_str());
}

namespace {

// The clock's zero point is unspecified, so only the difference of two readings has a meaning.
std::int64_t CounterNow() {
    return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

// The clock's period is a fraction of a second, so its inverse gives counts per second: a period
// of 1/1000000000 gives 1000000000.
ZqStopwatch::ZqStopwatch(bool startNow)
    : frequency(static_cast<std::int64_t>(std::chrono::steady_clock::period::den /
                                          std::chrono::steady_clock::period::num)) {
    if (startNow) Start();
}

// Leaves stop as it was, so after a restart Stop must run again before a result is read.
void ZqStopwatch::Start() {
    start = CounterNow();
}

// May be called repeatedly; each call moves the end of the interval while start stays, which gives
// running totals.
void ZqStopwatch::Stop() {
    stop = CounterNow();
}

// frequency / 1000.0 is the number of counts per millisecond: at 1000000000 counts per second, a
// difference of 2500000 gives 2.5.
float ZqStopwatch::ElapsedMs() const {
    return static_cast<float>(static_cast<double>(stop - start) / (frequency / 1000.0));
}

// Divides count by the elapsed milliseconds: 500 units in 2.5 ms give 200. With start equal to
// stop the floating-point division by zero gives infinity, or NaN for a count of 0.
float ZqStopwatch::PerMs(double count) const {
    return static_cast<float>((frequency / 1000.0) * count / static_cast<double>(stop - start));
}

// The two factors of 1000 cancel, leaving elapsed seconds divided by count: 500 units in 2.5 ms
// give 0.000005. A count of 0 divides by zero here.
float ZqStopwatch::SecondsPer(double count) const {
    return static_cast<float>(static_cast<double>(stop - start) /
                              ((frequency / 1000.0) * count * 1000.0));
}

}  // namespace ZqL
