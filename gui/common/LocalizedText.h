#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The string table and the display language. English texts live under their id, the
// simplified-Chinese ones under id + 10000 and the traditional-Chinese ones under id + 20000.
namespace dorvane::vexa::frontend {

inline constexpr int kLanguageEnglish = 0;
inline constexpr int kLanguageSimplifiedChinese = 1;
inline constexpr int kLanguageTraditionalChinese = 2;
inline constexpr int kSimplifiedChineseOffset = 10000;
inline constexpr int kTraditionalChineseOffset = 20000;

// Index 1 selects simplified Chinese, 2 traditional Chinese, anything else English.
void SetLanguage(int language);
int GetLanguage();

// The text of id + the language offset; when that is missing or empty the text of the id;
// when neither exists the empty text.
std::wstring LoadLocalizedString(int id);
// The same look-up, but `fallback` when no text exists under either id.
std::wstring LoadLocalizedStringInto(int id, const std::wstring& fallback);

// A parsed string table: lines "id<TAB>English<TAB>simplified<TAB>traditional".
struct StringTable {
    std::map<int, std::wstring> texts;
    std::vector<std::string> errors;  // one line per malformed or duplicate entry
};
StringTable ParseStringTable(std::string_view utf8);

// The table compiled into the program.
const StringTable& BuiltInStringTable();

// Ids of texts this program added to the inherited table.
inline constexpr int kTextLoginIdNotAFolderName = 9001;

}  // namespace dorvane::vexa::frontend
