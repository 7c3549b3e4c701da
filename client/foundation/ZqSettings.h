#pragma once
// The user's settings file, "$XDG_CONFIG_HOME/VEXA/VEXA.ini" (default "~/.config/VEXA/VEXA.ini";
// VEXA_CONFIG_HOME takes the place of XDG_CONFIG_HOME, for tests). A plain INI text:
// "[section]" lines, "name = value" lines, ';' or '#' comment lines. Section and setting names
// compare without regard to case; names and values are trimmed of blanks. A setting that is
// missing, or whose value does not read whole, gives the caller's default.

#include <cstdint>
#include <map>
#include <string>

namespace ZqL {

class ZqSettings {
public:
    // The settings file's path; empty when neither variable nor a home folder is known.
    static std::string DefaultPath();

    // Reads `path`; a missing or unreadable file gives no settings.
    static ZqSettings Load(const std::string& path);
    // Reads INI text.
    static ZqSettings Parse(const std::string& text);

    bool Has(const std::string& section, const std::string& name) const;
    std::string GetText(const std::string& section, const std::string& name,
                        const std::string& fallback) const;
    // A decimal integer, whole after trimming, within [minimum, maximum]; otherwise `fallback`.
    std::int64_t GetInt(const std::string& section, const std::string& name,
                        std::int64_t fallback, std::int64_t minimum, std::int64_t maximum) const;

private:
    // Keyed by "section\nname", both lower case.
    std::map<std::string, std::string> m_values;
};

}  // namespace ZqL
