/*
 * Reads, edits and writes settings files while keeping their comments and line order. Load checks
 * and reads a file, and Parse splits it into sections of lines, with hash indexes from names to
 * positions that every change of positions must rebuild. Section 0 has no name and holds the lines
 * before the first head. Text turns the lines back into a file, and Save puts it in place through
 * a temporary file. A process-wide list of files that Load refused makes Save leave them alone for
 * the rest of the run.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "platform/DebugOutput.h"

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

// Folds ASCII letters only, so name matching does not depend on the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// The profile calls hand a value back without one pair of matching quotes around it.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

// Files refused in this run: never written over; each handed out once to tell the user.
struct RefusedFiles {
    std::mutex mutex;
    std::set<std::string> all;
    std::vector<std::string> untold;
};

RefusedFiles& Refusals() {
    static RefusedFiles files;
    return files;
}

bool WasRefused(const std::string& path) {
    RefusedFiles& files = Refusals();
    std::lock_guard<std::mutex> lock(files.mutex);
    return files.all.count(path) != 0;
}

// A file that is not read: said on the debug output, naming the file, and remembered.
void Refuse(const std::string& path, const std::string& problem) {
    const std::string message = "Settings file \"" + path + "\" " + problem +
                                "; it is not read and its settings keep their defaults.\n";
    OutputDebugStringA(message.c_str());
    RefusedFiles& files = Refusals();
    std::lock_guard<std::mutex> lock(files.mutex);
    // Only the first refusal of a path queues it for the user. Nothing takes a path out of `all`,
    // so even a later successful Load does not make it writable again.
    if (files.all.insert(path).second) files.untold.push_back(path);
}

constexpr int kMaxLinkHops = 40;  // as the kernel follows them

// The file a save replaces: `path`, or the end of its chain of links (which need not exist
// yet); empty for a loop or a link that cannot be read.
std::string SaveTarget(const std::string& path) {
    std::string current = path;
    // Up to 40 links are followed, and the last pass only checks where the fortieth led. A chain
    // of 41 gives the empty result.
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        // A name that does not exist also ends the chain, so a link to a file not yet made yields
        // that file.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        // A length that fills the whole buffer may mean the target was cut off, so it counts as
        // unreadable.
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the folder of the link: "/a/b/x.ini" pointing to
        // "../c.ini" becomes "/a/b/../c.ini".
        if (target.front() != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        }
        current = std::move(target);
    }
    return {};
}

// A line break inside a name or value would split it into two lines at the next Parse, so "a\nb"
// is stored as "a b".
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
        // An interrupted write is repeated, and a short one continues from `done`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Folds case as NameEqual does: names that compare equal must hash alike, or lookups would miss
// them.
std::size_t IniFile::NameHash::operator()(std::string_view name) const {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(Lower(c));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool IniFile::NameEqual::operator()(std::string_view a, std::string_view b) const {
    return SameName(a, b);
}

bool IniFile::Load(const std::string& path) {
    // The old contents go first, so a failed Load leaves an empty object and lookups give their
    // fallbacks.
    Parse({});
    m_refused = false;
    // The name is checked before it is opened, so no device or FIFO is ever opened, and the
    // opened file again, since the name may have changed in between; the open does not block,
    // so a FIFO put there meanwhile cannot hold it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A missing file is not a refusal: Load returns false but Save may still create it.
        // m_refused tells the two cases apart.
        if (errno != ENOENT && errno != ENOTDIR) {
            Refuse(path, "cannot be read: " + ErrorText(errno));
            m_refused = true;
        }
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        Refuse(path, "is not a regular file");
        m_refused = true;
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Refuse(path, "cannot be read: " + ErrorText(errno));
        m_refused = true;
        return false;
    }
    const std::string tooLarge = "is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    std::string text;
    const char* problem = nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "is not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
        problem = tooLarge.c_str();
    } else {
        // One byte beyond the cap shows a file that grew since it was measured.
        text.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t done = 0;
        while (done < text.size() && done <= kMaxFileBytes) {
            // Grows the buffer when one spare byte is left. A 100-byte file starts with 101, reads
            // 100, grows to 202, and the next read returns 0 and ends the loop. Growth stops at
            // one byte past the cap, which is enough to detect a file that is too large.
            if (done == text.size() - 1) text.resize(std::min(text.size() * 2, kMaxFileBytes + 1));
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = "cannot be read";
                break;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
        // Catches a file that grew past the cap while it was being read.
        if (done > kMaxFileBytes) problem = tooLarge.c_str();
    }
    ::close(fd);
    if (problem != nullptr) {
        Refuse(path, problem);
        m_refused = true;
        return false;
    }
    Parse(text);
    return true;
}

void IniFile::Parse(std::string_view text) {
    m_sections.clear();
    m_index.clear();
    // Position 0 is reserved for the nameless section; Text, Sections and RemoveSection rely on
    // that.
    AddSection({});
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first line. Text
    // does not write it back.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::string_view line = Trim(raw);
        // A head ends at its first ']'; what follows on the line is not read.
        const std::size_t close = line.find(']');
        if (!line.empty() && line.front() == '[' && close != std::string_view::npos) {
            AddSection(std::string(Trim(line.substr(1, close - 1))));
            continue;
        }
        // The first '=' divides the line, so "a=b=c" has the key "a" and the value "b=c".
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == ';' || line.front() == '#' ||
            equals == std::string_view::npos || Trim(line.substr(0, equals)).empty()) {
            // Comments, blank lines and lines without a key keep their trimmed text and get an
            // empty key, which is how the rest of the class recognises them.
            m_sections.back().lines.push_back({{}, {}, std::string(Trim(raw))});
            continue;
        }
        // Lines go to the latest section, even under a repeated head. Those lines are written out
        // again, but lookups by name find only the first section.
        AddLine(m_sections.back(), {std::string(Trim(line.substr(0, equals))),
                                    std::string(Trim(line.substr(equals + 1))),
                                    {}});
    }
}

void IniFile::AddSection(std::string name) {
    m_index.emplace(name, m_sections.size());  // the first head of a name stays the one found
    m_sections.push_back({std::move(name), {}, {}});
}

void IniFile::AddLine(Section& section, Line line) {
    // emplace does not replace an entry, so the first line of a repeated key is the one found. The
    // size before the push is the new line's position.
    if (!line.key.empty()) section.keys.emplace(line.key, section.lines.size());
    section.lines.push_back(std::move(line));
}

// Needed after an erase, since the lines behind the erased one move up and their stored positions
// no longer fit.
void IniFile::IndexKeys(Section& section) {
    section.keys.clear();
    for (std::size_t i = 0; i < section.lines.size(); ++i) {
        if (!section.lines[i].key.empty()) section.keys.emplace(section.lines[i].key, i);
    }
}

void IniFile::IndexSections() {
    m_index.clear();
    for (std::size_t i = 0; i < m_sections.size(); ++i) m_index.emplace(m_sections[i].name, i);
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
    // The empty name finds the lines before the first head.
    const auto found = m_index.find(Trim(section));
    return found != m_index.end() ? &m_sections[found->second] : nullptr;
}

const IniFile::Line* IniFile::FindKey(std::string_view section, std::string_view key) const {
    const Section* found = Find(section);
    if (found == nullptr) return nullptr;
    const auto line = found->keys.find(Trim(key));
    return line != found->keys.end() ? &found->lines[line->second] : nullptr;
}

IniFile::Section& IniFile::FindOrAdd(std::string_view section) {
    // An object that has parsed nothing gets its nameless section first, so that a named one never
    // lands at position 0.
    if (m_sections.empty()) AddSection({});
    std::string name = OneLine(section);
    if (const Section* found = Find(name)) return const_cast<Section&>(*found);
    AddSection(std::move(name));
    return m_sections.back();
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
    const Line* found = FindKey(section, key);
    // Quotes are removed only on the way out. The stored value keeps them, so saving does not
    // strip them from the file, and the fallback is returned untouched.
    return std::string(found != nullptr ? Unquoted(found->value) : fallback);
}

std::int64_t IniFile::GetInt(std::string_view section, std::string_view key, std::int64_t fallback,
                             std::int64_t minimum, std::int64_t maximum) const {
    const Line* found = FindKey(section, key);
    if (found == nullptr) return fallback;
    const std::string text(Unquoted(found->value));
    if (text.empty()) return fallback;
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // spoil a good value.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be a number: "12px" stops at "p" and gives the fallback.
    if (errno == ERANGE || end != text.c_str() + text.size()) return fallback;
    // A value outside the range gives the fallback and is not clamped: with limits 1 and 10, "11"
    // does not become 10. The fallback itself is not checked.
    if (value < minimum || value > maximum) return fallback;
    return value;
}

bool IniFile::Has(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != nullptr;
}

void IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    Section& target = FindOrAdd(section);
    std::string name = OneLine(key);
    const auto found = target.keys.find(name);
    if (found != target.keys.end()) {
        // Overwrites in place, so the line keeps its position among the comments; a new key goes
        // to the end of its section.
        target.lines[found->second].value = OneLine(value);
        return;
    }
    AddLine(target, {std::move(name), OneLine(value), {}});
}

bool IniFile::Remove(std::string_view section, std::string_view key) {
    const Section* found = Find(section);
    if (found == nullptr) return false;
    Section& target = const_cast<Section&>(*found);
    const auto line = target.keys.find(Trim(key));
    if (line == target.keys.end()) return false;
    // A later line of the same key, if any, is the one read from now on.
    target.lines.erase(target.lines.begin() + static_cast<std::ptrdiff_t>(line->second));
    IndexKeys(target);
    return true;
}

bool IniFile::RemoveSection(std::string_view section) {
    const std::string_view name = Trim(section);
    bool removed = false;
    // Runs from the last section down to 1, so an erase does not shift those still to be visited,
    // and section 0 is never removed. Each section of that name goes, repeated heads included.
    for (std::size_t i = m_sections.size(); i-- > 1;) {
        if (SameName(m_sections[i].name, name)) {
            m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    if (removed) IndexSections();
    return removed;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    // Starts after the nameless section; a repeated head is listed once for each time it appears.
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
            // Key lines are rebuilt without the spaces around '=': "a = 1" is written as "a=1".
            text += line.key.empty() ? line.raw : line.key + "=" + line.value;
            text += '\n';
        }
    }
    return text;
}

// Replaces the file in one rename, so readers see either the old contents or the complete new
// ones. False means nothing was replaced, though folders may already have been made.
bool IniFile::Save(const std::string& path) const {
    auto keep = [&path](const std::string& why) {
        const std::string message =
            "Settings file \"" + path + "\" " + why + "; it is not written over.\n";
        OutputDebugStringA(message.c_str());
        return false;
    };
    if (WasRefused(path)) return keep("could not be read in this run");
    const std::string target = SaveTarget(path);
    if (target.empty()) return keep("is a link that does not end at a file");
    // Refusals are remembered under the name given to Load, so the link's name and the name it
    // leads to are both looked up.
    if (target != path && WasRefused(target)) return keep("could not be read in this run");
    // What Load would refuse is never replaced by what this object holds.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) return keep("is not a regular file");
        if (static_cast<std::uint64_t>(existing.st_size) > kMaxFileBytes)
            return keep("is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
        if (::access(target.c_str(), R_OK) != 0) return keep("cannot be read");
    }
    const std::size_t slash = target.rfind('/');
    // A bare file name, or a file directly under the root, has no folder to create.
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = target.substr(0, slash);
        // Creates the folders from the top down: for "/a/b" the levels are "/a" and then, once no
        // slash is left, "/a/b". A level that already exists is fine.
        for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
            const std::string level = folder.substr(0, at);
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
            if (at == std::string::npos) break;
        }
    }
    // The temporary file sits beside the target because rename cannot cross file systems.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0) return false;
    // The file a link points at keeps the mode its owner gave it.
    const bool moded = !exists || target == path || ::fchmod(fd, existing.st_mode & 07777) == 0;
    // The data is flushed to disk before the rename, so that a crash does not leave the name on a
    // file whose contents never arrived.
    const bool written = moded && WriteAll(fd, Text()) && ::fsync(fd) == 0;
    // Closed even when the writing failed, and a failing close counts as a failed save.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> TakeRefusedSettingsFiles() {
    RefusedFiles& files = Refusals();
    std::lock_guard<std::mutex> lock(files.mutex);
    // Empties only the list of files not yet told; `all` stays, so Save goes on refusing them.
    return std::exchange(files.untold, {});
}

std::string SettingsFilePath() {
    const char* own = std::getenv("VEXA_CONFIG_HOME");
    // This folder is used as given, without a "VEXA" subfolder: "/tmp/v" gives "/tmp/v/VEXA.ini".
    if (own != nullptr && own[0] != '\0') return std::string(own) + "/VEXA.ini";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative path is ignored here and in HOME, since it would depend on the current folder.
    // With no usable variable the result is empty.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/VEXA/VEXA.ini";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.config/VEXA/VEXA.ini";
}

IniFile ReadSettingsFile() {
    IniFile file;
    const std::string path = SettingsFilePath();
    // Load's result is not needed: after a failure the object is empty and each lookup returns its
    // fallback.
    if (!path.empty()) file.Load(path);
    return file;
}

std::string ReadSetting(std::string_view section, std::string_view key, std::string_view fallback) {
    // Reads and parses the file anew on each call; a caller with several settings to read can keep
    // one ReadSettingsFile result.
    return ReadSettingsFile().GetString(section, key, fallback);
}

}  // namespace vexa::platform
