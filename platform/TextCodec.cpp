/*
 * Converts text between UTF-8, UTF-16 and wide strings, with one wide character per code point as
 * the common form. Each strict conversion cuts its input at the first NUL, clears the output, then
 * works through the rest to the end even after bad input, writing U+FFFD there and remembering the
 * failure. The lenient overloads run the strict ones and drop the result.
 */
#include "platform/TextCodec.h"

namespace vexa::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The code point of a wide character; U+FFFD, with ok cleared, for one that
// is no Unicode scalar value.
char32_t ScalarOf(wchar_t w, bool& ok) {
    // A negative wchar_t turns into a value far above 0x10FFFF here, so the test below refuses it.
    const auto cp = static_cast<char32_t>(w);
    if (IsScalar(cp)) return cp;
    ok = false;
    return kReplacement;
}

// Decodes one UTF-8 sequence at in[i]; advances i. Returns false on a malformed,
// overlong or out-of-range sequence (i then moves past the first bad byte).
bool DecodeUtf8(std::string_view in, std::size_t& i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    int extra;
    // The smallest code point that needs this length; anything lower is an overlong form.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A stray continuation byte, or a lead byte of 0xF8 and up, is consumed alone.
        ++i;
        return false;
    }
    std::size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= in.size() || (static_cast<unsigned char>(in[j]) & 0xC0) != 0x80) {
            // The byte that broke the sequence is not consumed and is decoded next: E2 41 gives
            // U+FFFD and then 'A'.
            i = j;
            return false;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
    }
    i = j;
    // C0 AF has the right shape but decodes to 0x2F, below 0x80, and is refused. Encoded
    // surrogates and values above 0x10FFFF fail here too, with the whole sequence consumed.
    return cp >= min && IsScalar(cp);
}

// Expects a scalar value, as it checks nothing itself; ScalarOf ensures that. U+20AC becomes E2 82
// AC.
void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <typename View>
View UpToNul(View v) {
    auto n = v.find(typename View::value_type{0});
    return n == View::npos ? v : v.substr(0, n);
}

}  // namespace

bool Utf8ToWide(std::string_view in, std::wstring& out) {
    in = UpToNul(in);
    out.clear();
    // Enough for the whole result, since each wide character uses up at least one byte.
    out.reserve(in.size());
    bool ok = true;
    for (std::size_t i = 0; i < in.size();) {
        char32_t cp;
        if (!DecodeUtf8(in, i, cp)) {
            ok = false;
            cp = kReplacement;
        }
        out += static_cast<wchar_t>(cp);
    }
    return ok;
}

bool WideToUtf8(std::wstring_view in, std::string& out) {
    in = UpToNul(in);
    out.clear();
    out.reserve(in.size());
    bool ok = true;
    for (wchar_t w : in) EncodeUtf8(ScalarOf(w, ok), out);
    return ok;
}

bool Utf16ToWide(std::u16string_view in, std::wstring& out) {
    in = UpToNul(in);
    out.clear();
    out.reserve(in.size());
    bool ok = true;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        // The size test comes before the look at the next unit, so a high surrogate at the end
        // counts as lone.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            ok = false;
            cp = kReplacement;
        }
        out += static_cast<wchar_t>(cp);
    }
    return ok;
}

bool WideToUtf16(std::wstring_view in, std::u16string& out) {
    in = UpToNul(in);
    out.clear();
    out.reserve(in.size());
    bool ok = true;
    for (wchar_t w : in) {
        char32_t cp = ScalarOf(w, ok);
        if (cp >= 0x10000) {
            // The remaining 20 bits split into two halves of ten: 0x1F600 leaves 0xF600, giving
            // D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return ok;
}

std::wstring Utf8ToWide(std::string_view in) {
    std::wstring out;
    Utf8ToWide(in, out);
    return out;
}

std::string WideToUtf8(std::wstring_view in) {
    std::string out;
    WideToUtf8(in, out);
    return out;
}

std::wstring Utf16ToWide(std::u16string_view in) {
    std::wstring out;
    Utf16ToWide(in, out);
    return out;
}

std::u16string WideToUtf16(std::wstring_view in) {
    std::u16string out;
    WideToUtf16(in, out);
    return out;
}

}  // namespace vexa::platform
