/*
 * Splits records held in wchar_t buffers by noting where each field starts, then copying the
 * fields out. The record functions scan for separators and fill a fixed array of starts;
 * ExtractField derives a field's end from the next start, so the separator length passed down must
 * match the one scanned for. Fields are appended to the caller's vector once the full count is
 * found, after whatever it already holds.
 */
#include "gui/common/RecordTokenizer.h"

namespace dorvane::vexa::frontend {
namespace {

int FindChar(const wchar_t* text, int start, int length, wchar_t c) {
    if (!text || start < 0) return -1;
    for (int i = start; i < length; ++i)
        if (text[i] == c) return i;
    return -1;
}

}  // namespace

int FindTildeSeparator(const wchar_t* text, int start, int length) {
    if (!text || start < 0) return -1;
    // The last position tried is length - 3, which keeps text[i + 2] inside the text; a shorter
    // text skips the loop.
    for (int i = start; i <= length - kTildeSeparatorLength; ++i)
        if (text[i] == L'~' && text[i + 1] == L':' && text[i + 2] == L'~') return i;
    return -1;
}

int FindComma(const wchar_t* text, int start, int length) { return FindChar(text, start, length, L','); }

int FindSemicolon(const wchar_t* text, int start, int length) {
    return FindChar(text, start, length, L';');
}

bool ExtractField(const wchar_t* text, int end, const int* starts, int count, int index,
                  int separatorLength, std::wstring& out) {
    out.clear();
    if (index < 0 || index >= count) return false;
    const int from = starts[index];
    // The next start lies just past the separator, so subtracting its length gives this field's
    // end. Adjacent separators make `to` equal `from`: the field is empty and still counts.
    const int to = index + 1 == count ? end : starts[index + 1] - separatorLength;
    if (to > from) out.assign(text + from, static_cast<std::size_t>(to - from));
    return true;
}

namespace {
bool SplitFields(const wchar_t* text, int end, const int* starts, int count, int separatorLength,
                 std::vector<std::wstring>& fields) {
    std::wstring field;
    for (int i = 0; i < count; ++i) {
        ExtractField(text, end, starts, count, i, separatorLength, field);
        fields.push_back(field);
    }
    return true;
}
}  // namespace

bool SplitTildeFields(const wchar_t* text, int end, const int* starts, int count,
                      std::vector<std::wstring>& fields) {
    return SplitFields(text, end, starts, count, kTildeSeparatorLength, fields);
}

bool SplitCommaFields(const wchar_t* text, int end, const int* starts, int count,
                      std::vector<std::wstring>& fields) {
    return SplitFields(text, end, starts, count, 1, fields);
}

int SplitTildeRecord(int skip, int count, const wchar_t* text, int length,
                     std::vector<std::wstring>& fields) {
    if (count < 1 || count > kMaxRecordFields || !text) return 0;
    int starts[kMaxRecordFields];
    int scan = 0, separators = 0, stored = 0;
    while (scan < length) {
        const int found = FindTildeSeparator(text, scan, length);
        if (found < 0) break;
        ++separators;
        // With skip 1 and count 2, a~:~b~:~c~:~ passes over a, stores starts 4 and 8 and stops at
        // the separator at 9: the fields are b and c, the result is 12.
        if (separators > skip) {
            starts[stored++] = scan;
            if (stored == count) {
                SplitTildeFields(text, found, starts, count, fields);
                return found + kTildeSeparatorLength;
            }
        }
        scan = found + kTildeSeparatorLength;
    }
    return scan;
}

int SplitCommaRecord(int count, const wchar_t* text, int length, std::vector<std::wstring>& fields) {
    if (count < 1 || count > kMaxRecordFields || (!text && length > 0)) return 0;
    int starts[kMaxRecordFields];
    int scan = 0, stored = 0;
    while (scan < length) {
        const int comma = FindComma(text, scan, length);
        if (comma < 0) break;
        starts[stored++] = scan;
        if (stored == count) {
            SplitCommaFields(text, comma, starts, count, fields);
            return comma + 1;
        }
        scan = comma + 1;
    }
    // The last field needs no closing comma: a,b with count 2 arrives with one start stored and
    // adds the second, 2. The loop returns once `count` starts are stored, so this write stays
    // within the array.
    starts[stored++] = scan;
    if (stored == count) SplitCommaFields(text, length, starts, count, fields);
    return scan;
}

}  // namespace dorvane::vexa::frontend
