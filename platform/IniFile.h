#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A settings file of "[section]" heads and "key=value" lines in UTF-8, read the way the
// private-profile calls read one. Section and key names match whatever their letter case (ASCII);
// names and values are kept trimmed; the first of two lines for one key, and the first of two
// heads for one section, is the one read. Lines starting with ';' or '#' are comments and survive
// a rewrite; keys before the first head belong to the section with the empty name. A value
// between one pair of matching quotes ('"' or '\'') reads without them, as the profile calls
// read it; the file keeps them. Sections and keys are found by name in constant time. Saving
// writes a temporary file beside the target and renames it over the target, so a reader sees
// the old or the new file whole.
namespace vexa::platform {

class IniFile {
public:
    // The largest file Load reads.
    static constexpr std::size_t kMaxFileBytes = 4u << 20;

    // False when the file cannot be read; a missing file reads as empty (and answers false).
    // Only a regular file (also through a link) of at most kMaxFileBytes is read: anything else
    // (a device, a FIFO, a folder, a larger file) is refused without waiting, with a message
    // naming it on the debug output, and reads as empty.
    // A refused file is remembered for the run: Save never writes over it, and
    // TakeRefusedSettingsFiles hands it out once so the user can be told.
    bool Load(const std::string& path);
    // True when the last Load found a file it would not read (not when the file was missing).
    bool Refused() const { return m_refused; }
    void Parse(std::string_view text);

    // The value, or `fallback` when the section or key is absent.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view fallback = {}) const;
    // A decimal integer, whole after trimming, within [minimum, maximum]; otherwise `fallback`.
    std::int64_t GetInt(std::string_view section, std::string_view key, std::int64_t fallback,
                        std::int64_t minimum, std::int64_t maximum) const;
    bool Has(std::string_view section, std::string_view key) const;
    // Adds the section and key when absent; the value is trimmed and must not hold a line break
    // (one is replaced by a blank).
    void SetString(std::string_view section, std::string_view key, std::string_view value);
    bool Remove(std::string_view section, std::string_view key);
    // Removes the section with every key it holds (every head of that name); false when absent.
    bool RemoveSection(std::string_view section);

    // The named sections in file order (a name twice when it heads two sections).
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

    std::string Text() const;
    // Mode 0600; creates the file's folder (0700) when missing. The temporary file is
    // "<path>.XXXXXX"; one left behind by an interrupted save is never read. Through a link
    // (or a chain of them) the file the link ends at is replaced, keeping its mode, and the link
    // stays. A file that Load refused in this run, or that Load would refuse now (not a regular
    // file, larger than kMaxFileBytes, unreadable), is never written over: false, with a
    // message naming it on the debug output.
    bool Save(const std::string& path) const;

private:
    struct Line {
        std::string key;  // empty for a comment or blank line
        std::string value;
        std::string raw;  // comments and blank lines as read
    };
    // ASCII letter case folded, for names looked up with a string_view.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    // A name to the index of its first occurrence.
    using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, NameEqual>;

    struct Section {
        std::string name;
        std::vector<Line> lines;
        NameIndex keys;
    };

    const Line* FindKey(std::string_view section, std::string_view key) const;
    const Section* Find(std::string_view section) const;
    Section& FindOrAdd(std::string_view section);
    void AddSection(std::string name);
    void AddLine(Section& section, Line line);
    static void IndexKeys(Section& section);
    void IndexSections();

    // In file order; the lines before the first head sit in a section without a name.
    std::vector<Section> m_sections;
    NameIndex m_index;
    bool m_refused = false;
};

// The settings files refused since the last call, in the order they were refused; each file
// only once per run.
std::vector<std::string> TakeRefusedSettingsFiles();

// The user's settings file: $VEXA_CONFIG_HOME/VEXA.ini when that variable is set (tests), else
// $XDG_CONFIG_HOME/VEXA/VEXA.ini (default ~/.config/VEXA/VEXA.ini); empty when neither a
// configuration folder nor an absolute home folder is known.
std::string SettingsFilePath();

// The settings file as it is now; a missing or unreadable file reads as one without keys.
IniFile ReadSettingsFile();

// One value of the settings file, read afresh on every call.
std::string ReadSetting(std::string_view section, std::string_view key,
                        std::string_view fallback = {});

}  // namespace vexa::platform
