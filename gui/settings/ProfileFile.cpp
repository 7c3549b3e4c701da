/*
 * Keeps one INI document in memory behind wide-string calls, converting names and values to UTF-8
 * on the way in and back on the way out. The constructor loads the document once; later reads and
 * edits touch only memory until saveTo writes it. Integer reads go through getString and so share
 * its length cut.
 */
#include "gui/settings/ProfileFile.h"

#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {

std::string Narrow(std::wstring_view text) {
    return ::vexa::platform::WideToUtf8(text);
}

}  // namespace

ProfileFile::ProfileFile(std::wstring path) : m_path(std::move(path)) {
    m_existed = !m_path.empty() && m_ini.Load(Narrow(m_path));
}

std::wstring ProfileFile::getString(std::wstring_view section, std::wstring_view key,
                                    std::wstring_view fallback, int buffer) const {
    std::wstring value;
    if (m_ini.Has(Narrow(section), Narrow(key)))
        value = ::vexa::platform::Utf8ToWide(m_ini.GetString(Narrow(section), Narrow(key)));
    else
        value.assign(fallback);
    // One place is reserved for a terminator, so 128 keeps 127 characters, and zero or less keeps
    // none. The fallback is cut too.
    const std::size_t keep = buffer > 0 ? static_cast<std::size_t>(buffer - 1) : 0;
    if (value.size() > keep) value.resize(keep);
    return value;
}

int ProfileFile::getInt(std::wstring_view section, std::wstring_view key, int fallback) const {
    const std::wstring text = getString(section, key);
    if (text.empty()) return fallback;
    std::size_t at = 0;
    bool negative = false;
    if (text[at] == L'-' || text[at] == L'+') negative = text[at++] == L'-';
    long long value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        // Clamping after each digit keeps the next multiplication within long long. The limit is
        // 2^31 so that -2147483648 still fits; a positive value is cut to 2147483647 below.
        if (value > 0x80000000LL) value = 0x80000000LL;  // beyond the int range: clamped
    }
    if (negative) return static_cast<int>(-value);
    return value > 0x7FFFFFFFLL ? 0x7FFFFFFF : static_cast<int>(value);
}

void ProfileFile::setString(std::wstring_view section, std::wstring_view key,
                            std::wstring_view value) {
    m_ini.SetString(Narrow(section), Narrow(key), Narrow(value));
}

void ProfileFile::eraseSection(std::wstring_view section) {
    m_ini.RemoveSection(Narrow(section));
}

bool ProfileFile::saveTo(const std::wstring& target) const {
    return !target.empty() && m_ini.Save(Narrow(target));
}

}  // namespace dorvane::vexa::frontend
