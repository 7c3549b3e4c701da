#pragma once
#include <string>
#include <string_view>

#include "platform/IniFile.h"

// One settings file read and written the way the program's INI files always were: section and
// key names match whatever their letter case, values come back trimmed and cut to the reader's
// buffer, a missing key gives the caller's default. Changes stay in memory until save(), which
// replaces the file whole (temporary file and rename, mode 0600; through a link, the link's
// target with its mode). A file that could not be read is never written over.
namespace dorvane::vexa::frontend {

// Buffer sizes of the readers, in characters; a value keeps at most one less.
inline constexpr int kProfileValueBuffer = 128;
inline constexpr int kLegacyValueBuffer = 1024;

class ProfileFile {
public:
    // Reads `path`; a missing or unreadable file reads as a file without keys.
    explicit ProfileFile(std::wstring path);

    const std::wstring& path() const { return m_path; }
    bool existed() const { return m_existed; }

    std::wstring getString(std::wstring_view section, std::wstring_view key,
                           std::wstring_view fallback = {}, int buffer = kProfileValueBuffer) const;
    // Absent or empty: `fallback`. Otherwise the leading base-10 integer (optional sign), 0 when
    // the text does not start with one.
    int getInt(std::wstring_view section, std::wstring_view key, int fallback) const;

    void setString(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    void eraseSection(std::wstring_view section);

    // Writes to path() (or `target`), creating missing folders; false when it could not, or when
    // the file is one that could not be read.
    bool save() const { return saveTo(m_path); }
    bool saveTo(const std::wstring& target) const;

private:
    std::wstring m_path;
    ::vexa::platform::IniFile m_ini;
    bool m_existed = false;
};

}  // namespace dorvane::vexa::frontend
