#pragma once
#include <string>
#include <vector>

// Cutting of the record texts of older settings files: fields separated by "~:~", comma
// lists and ";" blocks. Positions and lengths count wchar_t; nothing past `length` is read.
namespace dorvane::vexa::frontend {

inline constexpr int kTildeSeparatorLength = 3;
inline constexpr int kMaxRecordFields = 50;

int FindTildeSeparator(const wchar_t* text, int start, int length);
int FindComma(const wchar_t* text, int start, int length);
int FindSemicolon(const wchar_t* text, int start, int length);

// Field `index` of `count`: from its start to `end` for the last field, else to the next
// start minus the separator length. False (and `out` empty) when index >= count.
bool ExtractField(const wchar_t* text, int end, const int* starts, int count, int index,
                  int separatorLength, std::wstring& out);
bool SplitTildeFields(const wchar_t* text, int end, const int* starts, int count,
                      std::vector<std::wstring>& fields);
bool SplitCommaFields(const wchar_t* text, int end, const int* starts, int count,
                      std::vector<std::wstring>& fields);

// One record of `count` fields, each closed by "~:~", after skipping `skip` fields. Appends
// the fields only when the record is complete; returns the position after the last separator
// passed (0 when none). A count outside 1..50 appends nothing and returns 0.
int SplitTildeRecord(int skip, int count, const wchar_t* text, int length,
                     std::vector<std::wstring>& fields);
// Exactly `count` comma-separated fields from the front; fewer fields append nothing.
int SplitCommaRecord(int count, const wchar_t* text, int length, std::vector<std::wstring>& fields);

}  // namespace dorvane::vexa::frontend
