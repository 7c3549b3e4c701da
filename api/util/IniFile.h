#pragma once
#include <string>
#include <string_view>
#include <vector>

// A settings file of "[section]" heads and "key=value" lines in UTF-8. Section and key names
// match whatever their letter case (ASCII); names and values are kept trimmed; lines starting
// with ';' or '#' are comments and survive a rewrite. Saving writes a temporary file beside the
// target and renames it over the target, so a reader sees the old or the new file whole.
namespace dorvane::vexa::api {

class IniFile {
public:
    // False when the file cannot be read; a missing file reads as empty (and answers false).
    bool Load(const std::string& path);
    void Parse(std::string_view text);

    // The value, or `fallback` when the section or key is absent.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view fallback = {}) const;
    bool Has(std::string_view section, std::string_view key) const;
    // Adds the section and key when absent; the value is trimmed and must not hold a line break
    // (one is replaced by a blank).
    void SetString(std::string_view section, std::string_view key, std::string_view value);
    bool Remove(std::string_view section, std::string_view key);
    // Removes the section with every key it holds (every head of that name); false when absent.
    bool RemoveSection(std::string_view section);

    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

    std::string Text() const;
    // Mode 0600; creates the file's folder (0700) when missing. The temporary file is
    // "<path>.XXXXXX"; one left behind by an interrupted save is never read.
    bool Save(const std::string& path) const;

private:
    struct Line {
        std::string key;  // empty for a comment or blank line
        std::string value;
        std::string raw;  // comments and blank lines as read
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    const Section* Find(std::string_view section) const;
    Section& FindOrAdd(std::string_view section);

    // The lines before the first head sit in a section without a name.
    std::vector<Section> m_sections;
};

// One value of the user's settings file (SettingsFilePath()), read afresh on every call.
std::string ReadSetting(std::string_view section, std::string_view key,
                        std::string_view fallback = {});

}  // namespace dorvane::vexa::api
