/*
 * Parses a tab-separated text table and looks texts up by id in the current language. The built-in
 * table is parsed on first use and shared by all later look-ups. The language is held only as an
 * offset added to the id, so switching it reloads nothing and affects only later look-ups.
 * Malformed lines do not stop the parse; they are recorded in the table's errors.
 */
#include "gui/common/LocalizedText.h"

#include <atomic>
#include <charconv>
#include <cstddef>

#include "platform/TextCodec.h"

// The size travels with the array because the table is read by length, not up to a terminating
// zero.
extern const unsigned char kStringTableData[];
extern const std::size_t kStringTableDataSize;

namespace dorvane::vexa::frontend {
namespace {

std::atomic<int> g_languageOffset{0};

// Applied after the tab split, so an escaped tab never separates fields. A backslash before a
// character other than n or t yields that character, and a lone one at the end is kept.
std::string Unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            char next = field[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Empty fields are kept so that later columns hold their position: "5\tYes\t\tX" gives four
// fields, the third empty.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace

StringTable ParseStringTable(std::string_view utf8) {
    StringTable table;
    static constexpr int kOffsets[] = {0, kSimplifiedChineseOffset, kTraditionalChineseOffset};
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < utf8.size()) {
        std::size_t end = utf8.find('\n', pos);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        auto fields = SplitTabs(line);
        int id = 0;
        auto [ptr, ec] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), id);
        // The number must fill its field, so "12x" is refused. Ids below 10000 keep the language
        // ranges apart: 9999 + 10000 is 19999, still under 20000.
        if (ec != std::errc() || ptr != fields[0].data() + fields[0].size() || id <= 0 ||
            id >= kSimplifiedChineseOffset || fields.size() < 2 || fields.size() > 4) {
            table.errors.push_back("line " + std::to_string(lineNo) + ": malformed entry");
            continue;
        }
        for (std::size_t lang = 0; lang + 1 < fields.size(); ++lang) {
            // An empty column stores nothing: "5\tYes\t\tX" fills keys 5 and 20005 but not 10005,
            // so simplified Chinese shows "Yes".
            if (fields[lang + 1].empty()) continue;
            std::wstring text;
            if (!::vexa::platform::Utf8ToWide(Unescape(fields[lang + 1]), text)) {
                table.errors.push_back("line " + std::to_string(lineNo) + ": invalid UTF-8");
                continue;
            }
            // emplace never overwrites, so the first text for a key wins and the repeat is only
            // reported.
            if (!table.texts.emplace(id + kOffsets[lang], std::move(text)).second)
                table.errors.push_back("line " + std::to_string(lineNo) + ": duplicate id " +
                                       std::to_string(id));
        }
    }
    return table;
}

const StringTable& BuiltInStringTable() {
    static const StringTable table = ParseStringTable(std::string_view(
        reinterpret_cast<const char*>(kStringTableData), kStringTableDataSize));
    return table;
}

void SetLanguage(int language) {
    g_languageOffset = language == kLanguageSimplifiedChinese    ? kSimplifiedChineseOffset
                       : language == kLanguageTraditionalChinese ? kTraditionalChineseOffset
                                                                 : 0;
}

int GetLanguage() {
    int offset = g_languageOffset;
    return offset == kSimplifiedChineseOffset    ? kLanguageSimplifiedChinese
           : offset == kTraditionalChineseOffset ? kLanguageTraditionalChinese
                                                 : kLanguageEnglish;
}

namespace {
// The pointer stays valid because the built-in table is static and const.
const std::wstring* Find(int id) {
    const auto& texts = BuiltInStringTable().texts;
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : &it->second;
}
}  // namespace

std::wstring LoadLocalizedString(int id) {
    return LoadLocalizedStringInto(id, std::wstring());
}

std::wstring LoadLocalizedStringInto(int id, const std::wstring& fallback) {
    const std::wstring* localized = Find(id + g_languageOffset);
    if (localized && !localized->empty()) return *localized;
    const std::wstring* english = Find(id);
    if (english) return *english;
    // Reached only without an English entry; an empty text under the offset id still counts as
    // existing and suppresses the fallback.
    return localized ? std::wstring() : fallback;
}

}  // namespace dorvane::vexa::frontend
