/*
 * Reads INI text into a flat map and answers typed lookups from it. Load reads the whole file and
 * hands it to Parse, which stores each value under a key built from section and name. The lookups
 * build their keys with the same helper, so both sides must keep using it to match. Missing files
 * and malformed lines raise no error; they simply leave settings out.
 */
#include "client/foundation/ZqSettings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ZqL {
namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Only ASCII letters change, whatever the locale; other bytes, such as those of UTF-8 text, must
// match exactly.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string Key(const std::string& section, const std::string& name) {
    // Parsed names cannot contain a line break, so it keeps section "a", name "bc" apart from
    // section "ab", name "c".
    return Lower(Trim(section)) + '\n' + Lower(Trim(name));
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string ZqSettings::DefaultPath() {
    std::string base = Env("VEXA_CONFIG_HOME");
    if (base.empty()) base = Env("XDG_CONFIG_HOME");
    if (base.empty()) {
        const std::string home = Env("HOME");
        if (home.empty()) return {};
        base = home + "/.config";
    }
    return base + "/VEXA/VEXA.ini";
}

ZqSettings ZqSettings::Load(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

ZqSettings ZqSettings::Parse(const std::string& text) {
    ZqSettings settings;
    std::istringstream lines(text);
    std::string line;
    std::string section;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // Without a closing ']' the line is ignored and the previous section stays in force.
            // Settings before the first header belong to the empty section.
            if (close != std::string::npos) section = line.substr(1, close - 1);
            continue;
        }
        // The first '=' splits, so "a = b=c" stores "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = Trim(line.substr(0, equals));
        if (name.empty()) continue;
        // A later line for the same setting wins, as it would for a reader going top down.
        settings.m_values[Key(section, name)] = Trim(line.substr(equals + 1));
    }
    return settings;
}

bool ZqSettings::Has(const std::string& section, const std::string& name) const {
    return m_values.count(Key(section, name)) != 0;
}

std::string ZqSettings::GetText(const std::string& section, const std::string& name,
                                const std::string& fallback) const {
    auto it = m_values.find(Key(section, name));
    return it != m_values.end() ? it->second : fallback;
}

std::int64_t ZqSettings::GetInt(const std::string& section, const std::string& name,
                                std::int64_t fallback, std::int64_t minimum,
                                std::int64_t maximum) const {
    auto it = m_values.find(Key(section, name));
    if (it == m_values.end() || it->second.empty()) return fallback;
    const std::string& text = it->second;
    // strtoll sets errno only on failure, so an older ERANGE must be cleared first.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || end != text.c_str() + text.size() || text[0] == ' ') return fallback;
    // Out-of-range values are not clamped: with limits 1 to 10, "11" gives the fallback.
    if (value < minimum || value > maximum) return fallback;
    return value;
}

}  // namespace ZqL
