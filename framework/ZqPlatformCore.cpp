// Last-error code, atomics, modules, process, strings, numbers and memory.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ZqPlatform.h"
#include "framework/ZqPlatformInternal.h"

namespace {

// Provides the platform layer's basic services: a last-error code per thread, atomics, library
// loading, and text, number and memory helpers. Failures in errno form pass through
// Win32FromErrno, and SetLastError records a code that zq_get_last_error reads back on the same
// thread. Successful library calls do not clear that code, so it means something only after a
// reported failure. The integer parsers share one path: ParseDigits reads the text into a sign and
// a 64-bit magnitude, and a clamp function fits that to the target type. HandOut applies the
// size-query rule for functions that return text.
thread_local int t_lastError = 0;

struct ErrnoMapping {
    int err;
    int win32;
};

// Several errno values share one Win32 code, so the mapping cannot be reversed. An errno value
// that is not listed becomes kZqErrorGenFailure.
constexpr ErrnoMapping kErrnoToWin32[] = {
    {ENOENT, kZqErrorFileNotFound},
    {ENOTDIR, kZqErrorPathNotFound},
    {EMFILE, kZqErrorTooManyOpenFiles},
    {ENFILE, kZqErrorTooManyOpenFiles},
    {EACCES, kZqErrorAccessDenied},
    {EPERM, kZqErrorAccessDenied},
    {EISDIR, kZqErrorAccessDenied},
    {EBADF, kZqErrorInvalidHandle},
    {ENOMEM, kZqErrorNotEnoughMemory},
    {EAGAIN, kZqErrorNotEnoughMemory},
    {EROFS, kZqErrorWriteProtect},
    {EEXIST, kZqErrorAlreadyExists},
    {EINVAL, kZqErrorInvalidParameter},
    {ENOSPC, kZqErrorDiskFull},
    {EDQUOT, kZqErrorDiskFull},
    {ENOSYS, kZqErrorCallNotImplemented},
    {ENOTEMPTY, kZqErrorDirNotEmpty},
    {EBUSY, kZqErrorBusy},
    {ENAMETOOLONG, kZqErrorFilenameTooLong},
    {EIO, kZqErrorIoDevice},
    {ETIMEDOUT, kZqErrorTimeout},
    {ELOOP, kZqErrorCantResolveFilename},
};

// "X.dll" (any letter case) becomes "libX.so" in the same folder; other names
// are loaded as they are.
std::string LibraryFileFor(const char* path) {
    std::string p(path);
    const std::size_t slash = p.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t nameLength = p.size() - nameStart;
    // The length test keeps a file named just ".dll" unchanged, as it has no stem. For
    // "plugins/Foo.DLL" nameStart is 8 and the stem is "Foo", giving "plugins/libFoo.so".
    if (nameLength > 4 && zq_stricmp(p.c_str() + p.size() - 4, ".dll") == 0) {
        const std::string stem = p.substr(nameStart, nameLength - 4);
        p.replace(nameStart, std::string::npos, "lib" + stem + ".so");
    }
    return p;
}

// Base-10 text in the C library's form: white space, a sign, digits. `end` is
// where the conversion stopped (the start when there were no digits).
struct ParsedDigits {
    bool negative = false;
    bool overflow = false;  // the magnitude does not fit 64 bits
    std::uint64_t magnitude = 0;
    const char* end = nullptr;
};

ParsedDigits ParseDigits(const char* text) {
    ParsedDigits r;
    r.end = text;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '+' || *p == '-') r.negative = *p++ == '-';
    // Returns with `end` still at the start, even if white space or a sign was passed, so " -"
    // counts as unconverted text.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return r;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        // Tests before multiplying, so the magnitude never wraps. At 1844674407370955161 a further
        // 5 still fits and gives UINT64_MAX, while a further 6 sets overflow. Later digits are
        // still consumed, so `end` lands after the whole number.
        if (r.magnitude > (UINT64_MAX - digit) / 10) r.overflow = true;
        if (!r.overflow) r.magnitude = r.magnitude * 10 + digit;
    }
    r.end = p;
    return r;
}

std::int64_t ClampSigned(const ParsedDigits& d, std::int64_t min, std::int64_t max) {
    // The negative limit is one larger than the positive one. Negating `min` directly would
    // overflow at INT64_MIN, so 1 is added first and restored as unsigned: for INT32_MIN this
    // gives 2147483647 + 1 = 2147483648.
    const std::uint64_t limit =
        d.negative ? static_cast<std::uint64_t>(-(min + 1)) + 1 : static_cast<std::uint64_t>(max);
    if (d.overflow || d.magnitude > limit) return d.negative ? min : max;
    return d.negative ? static_cast<std::int64_t>(0 - d.magnitude)
                      : static_cast<std::int64_t>(d.magnitude);
}

std::uint64_t ClampUnsigned(const ParsedDigits& d, std::uint64_t max) {
    if (d.overflow || d.magnitude > max) return max;
    // A minus sign wraps the value instead of failing, as strtoul does: "-1" with a 32-bit `max`
    // becomes 4294967295. The mask cuts the 64-bit result to the target width, so `max` must be
    // all one bits.
    return (d.negative ? 0 - d.magnitude : d.magnitude) & max;
}

}  // namespace

namespace zq_detail {

int Win32FromErrno(int err) {
    if (err == 0) return 0;
    for (const ErrnoMapping& m : kErrnoToWin32) {
        if (m.err == err) return m.win32;
    }
    return kZqErrorGenFailure;
}

// Returns the code so that a caller can record and return it in one statement.
int SetLastError(int code) {
    t_lastError = code;
    return code;
}

// `size` is what the caller is told, and `limit` is the most bytes written, including the
// terminator. The capacity must exceed `size`, not just equal it: "abc" reported as 4 is copied
// only into 5 bytes or more. If it is not copied, `out` stays untouched.
std::size_t HandOut(std::string_view text, std::size_t size, std::size_t limit, char* out,
                    std::size_t capacity) {
    if (out != nullptr && capacity > size && limit > 0) {
        const std::size_t n = std::min(text.size(), limit - 1);
        if (n > 0) std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return size;
}

}  // namespace zq_detail

std::int32_t zq_atomic_increment(std::int32_t* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

std::int32_t zq_atomic_decrement(std::int32_t* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

std::int32_t zq_atomic_compare_exchange(std::int32_t* value, std::int32_t exchange,
                                        std::int32_t comparand) {
    // On a mismatch the builtin stores the value it found in `comparand`; on a match the two are
    // already equal. Either way the earlier value is returned, and the caller detects success by
    // comparing it with the comparand it passed.
    __atomic_compare_exchange_n(value, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;  // the value found
}

std::int64_t zq_atomic_increment64(std::int64_t* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

std::int64_t zq_atomic_decrement64(std::int64_t* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

zq_module zq_load_library(const char* path) {
    if (path == nullptr) {
        zq_detail::SetLastError(kZqErrorInvalidParameter);
        return nullptr;
    }
    // RTLD_NOW resolves the library's undefined symbols here, so an unresolved one fails the load
    // and not a later call.
    zq_module module = dlopen(LibraryFileFor(path).c_str(), RTLD_NOW);
    if (module == nullptr) zq_detail::SetLastError(kZqErrorModNotFound);
    return module;
}

void* zq_get_proc_address(zq_module module, const char* name) {
    if (module == nullptr || name == nullptr) {
        zq_detail::SetLastError(kZqErrorInvalidHandle);
        return nullptr;
    }
    void* entry = dlsym(module, name);
    if (entry == nullptr) zq_detail::SetLastError(kZqErrorProcNotFound);
    return entry;
}

bool zq_free_library(zq_module module) {
    if (module == nullptr) {
        zq_detail::SetLastError(kZqErrorInvalidHandle);
        return false;
    }
    return dlclose(module) == 0;
}

int zq_get_last_error() {
    return t_lastError;
}

void zq_set_last_error() {
    t_lastError = 0;
}

int zq_get_process_id() {
    return static_cast<int>(getpid());
}

std::size_t zq_get_computer_name(char* out, std::size_t capacity) {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is held back and stays zero, because gethostname need not terminate a name it
    // cuts short.
    if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    const std::size_t length = std::strlen(name);
    return zq_detail::HandOut(name, length + 1, length + 1, out, capacity);
}

bool zq_strcpy_s(char* out, std::size_t capacity, const char* text) {
    if (out == nullptr || capacity == 0) return false;
    if (text == nullptr) {
        out[0] = '\0';
        return false;
    }
    const std::size_t length = std::strlen(text);
    // Text that is too long is cut and terminated, and the result is false: "hello" into 4 bytes
    // leaves "hel".
    const std::size_t n = std::min(length, capacity - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n == length;
}

std::size_t zq_strlen(const char* text) {
    return text == nullptr ? 0 : std::strlen(text);
}

int zq_stricmp(const char* a, const char* b) {
    // Folds only the letters A to Z, so the result does not depend on the locale and other bytes
    // compare by value.
    const auto fold = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    };
    for (;; ++a, ++b) {
        const int ca = fold(static_cast<unsigned char>(*a));
        const int cb = fold(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

void* zq_memset(void* out, int value, std::size_t count) {
    return std::memset(out, value, count);
}

int zq_memcpy_s(void* out, std::size_t outSize, const void* source, std::size_t count) {
    if (count == 0) return 0;
    if (out == nullptr) return EINVAL;
    if (source == nullptr) {
        // On a bad source or a size that does not fit, the output is zeroed, so the caller does
        // not go on with old contents or a partial copy.
        std::memset(out, 0, outSize);
        return EINVAL;
    }
    if (outSize < count) {
        std::memset(out, 0, outSize);
        return ERANGE;
    }
    std::memcpy(out, source, count);
    return 0;
}

bool zq_log_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vprintf(format, args);
    va_end(args);
    return n >= 0;
}

bool zq_snprintf(char* out, std::size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool fit = zq_vsnprintf(out, capacity, format, args);
    va_end(args);
    return fit;
}

bool zq_vsnprintf(char* out, std::size_t capacity, const char* format, va_list args) {
    if (out == nullptr || capacity == 0) return false;
    const int n = std::vsnprintf(out, capacity, format, args);
    // A formatting error leaves an empty text. Output that is merely too long stays cut and
    // terminated, and the result is false.
    if (n < 0) {
        out[0] = '\0';
        return false;
    }
    return static_cast<std::size_t>(n) < capacity;
}

// `out` is written even when the result is false: "12x" stores 12 and "99999999999" stores
// INT32_MAX, the latter with true. An empty text stores 0 and returns true, since `end` is already
// at the terminator.
bool zq_parse_int(const char* text, std::int32_t* out) {
    const ParsedDigits d = ParseDigits(text);
    *out = static_cast<std::int32_t>(ClampSigned(d, INT32_MIN, INT32_MAX));
    return *d.end == '\0';
}

bool zq_parse_int64(const char* text, std::int64_t* out) {
    const ParsedDigits d = ParseDigits(text);
    *out = ClampSigned(d, INT64_MIN, INT64_MAX);
    return *d.end == '\0';
}

bool zq_parse_uint(const char* text, std::uint32_t* out) {
    const ParsedDigits d = ParseDigits(text);
    *out = static_cast<std::uint32_t>(ClampUnsigned(d, UINT32_MAX));
    return *d.end == '\0';
}

bool zq_parse_uint64(const char* text, std::uint64_t* out) {
    const ParsedDigits d = ParseDigits(text);
    *out = ClampUnsigned(d, UINT64_MAX);
    return *d.end == '\0';
}

bool zq_parse_double(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    // When nothing converts, strtod leaves `end` at the start, so "abc" stores 0 and returns
    // false.
    return *end == '\0';
}

int zq_count_bits(std::uint32_t value) {
    return __builtin_popcount(value);
}
