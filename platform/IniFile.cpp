#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vexa::platform {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string OneLine(std::string_view text) {
    std::string out(Trim(text));
    for (char& c : out) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool IniFile::Load(const std::string& path) {
    m_sections.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    Parse(text.str());
    return true;
}

void IniFile::Parse(std::string_view text) {
    m_sections.clear();
    m_sections.push_back({});
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::string_view line = Trim(raw);
        // A head ends at its first ']'; what follows on the line is not read.
        const std::size_t close = line.find(']');
        if (!line.empty() && line.front() == '[' && close != std::string_view::npos) {
            m_sections.push_back({std::string(Trim(line.substr(1, close - 1))), {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == ';' || line.front() == '#' ||
            equals == std::string_view::npos || Trim(line.substr(0, equals)).empty()) {
            m_sections.back().lines.push_back({{}, {}, std::string(Trim(raw))});
            continue;
        }
        m_sections.back().lines.push_back({std::string(Trim(line.substr(0, equals))),
                                           std::string(Trim(line.substr(equals + 1))),
                                           {}});
    }
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
    // The empty name finds the lines before the first head.
    const std::string_view name = Trim(section);
    for (const Section& candidate : m_sections) {
        if (SameName(candidate.name, name)) return &candidate;
    }
    return nullptr;
}

const IniFile::Line* IniFile::FindKey(std::string_view section, std::string_view key) const {
    if (const Section* found = Find(section)) {
        for (const Line& line : found->lines) {
            if (!line.key.empty() && SameName(line.key, Trim(key))) return &line;
        }
    }
    return nullptr;
}

IniFile::Section& IniFile::FindOrAdd(std::string_view section) {
    if (m_sections.empty()) m_sections.push_back({});
    if (const Section* found = Find(section)) return const_cast<Section&>(*found);
    m_sections.push_back({OneLine(section), {}});
    return m_sections.back();
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
    const Line* found = FindKey(section, key);
    return found != nullptr ? found->value : std::string(fallback);
}

std::int64_t IniFile::GetInt(std::string_view section, std::string_view key, std::int64_t fallback,
                             std::int64_t minimum, std::int64_t maximum) const {
    const Line* found = FindKey(section, key);
    if (found == nullptr || found->value.empty()) return fallback;
    const std::string& text = found->value;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || end != text.c_str() + text.size()) return fallback;
    if (value < minimum || value > maximum) return fallback;
    return value;
}

bool IniFile::Has(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != nullptr;
}

void IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    Section& target = FindOrAdd(section);
    for (Line& line : target.lines) {
        if (!line.key.empty() && SameName(line.key, Trim(key))) {
            line.value = OneLine(value);
            return;
        }
    }
    target.lines.push_back({OneLine(key), OneLine(value), {}});
}

bool IniFile::Remove(std::string_view section, std::string_view key) {
    const Section* found = Find(section);
    if (found == nullptr) return false;
    auto& lines = const_cast<Section*>(found)->lines;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (!it->key.empty() && SameName(it->key, Trim(key))) {
            lines.erase(it);
            return true;
        }
    }
    return false;
}

bool IniFile::RemoveSection(std::string_view section) {
    const std::string_view name = Trim(section);
    bool removed = false;
    for (std::size_t i = m_sections.size(); i-- > 1;) {
        if (SameName(m_sections[i].name, name)) {
            m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    return removed;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < m_sections.size(); ++i) names.push_back(m_sections[i].name);
    return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = Find(section)) {
        for (const Line& line : found->lines) {
            if (!line.key.empty()) keys.push_back(line.key);
        }
    }
    return keys;
}

std::string IniFile::Text() const {
    std::string text;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        if (i > 0) text += "[" + m_sections[i].name + "]\n";
        for (const Line& line : m_sections[i].lines) {
            text += line.key.empty() ? line.raw : line.key + "=" + line.value;
            text += '\n';
        }
    }
    return text;
}

bool IniFile::Save(const std::string& path) const {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
            const std::string level = folder.substr(0, at);
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
            if (at == std::string::npos) break;
        }
    }
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0) return false;
    const bool written = WriteAll(fd, Text()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string SettingsFilePath() {
    const char* own = std::getenv("VEXA_CONFIG_HOME");
    if (own != nullptr && own[0] != '\0') return std::string(own) + "/VEXA.ini";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/VEXA/VEXA.ini";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.config/VEXA/VEXA.ini";
}

IniFile ReadSettingsFile() {
    IniFile file;
    const std::string path = SettingsFilePath();
    if (!path.empty()) file.Load(path);
    return file;
}

std::string ReadSetting(std::string_view section, std::string_view key, std::string_view fallback) {
    return ReadSettingsFile().GetString(section, key, fallback);
}

}  // namespace vexa::platform
