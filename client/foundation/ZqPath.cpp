/*
 * Takes '/'-separated path texts apart, puts them together again and resolves relative ones
 * against a base. The splitting helpers cut at the last '/' and, inside the file name, at the last
 * dot, so directory, base name and extension joined in that order give back the original text.
 * ZqResolvePath builds on the separator helpers and the component walk: it trims both texts,
 * insists on an absolute base, then applies the path's steps to the base's components.
 */
#include "client/foundation/ZqPath.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "client/foundation/ZqProcess.h"

namespace ZqL {
namespace {

constexpr char kSeparator = '/';

std::string_view View(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

std::string TrimBlanks(const char* text) {
    std::string_view view = View(text);
    while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
    while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
    return std::string(view);
}

// Calls visit for every non-empty text between separators.
template <typename Visit>
bool ForEachComponent(std::string_view path, Visit visit) {
    // Empty stretches are skipped, so "a//b/" visits "a" and "b" only. After the last stretch
    // begin becomes size + 1, which ends the loop.
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find(kSeparator, begin);
        if (end == std::string_view::npos) end = path.size();
        if (end > begin && !visit(path.substr(begin, end - begin))) return false;
        begin = end + 1;
    }
    return true;
}

}  // namespace

bool ZqIsAbsolutePath(const char* path) {
    return path != nullptr && path[0] == kSeparator;
}

std::string ZqDirectoryOf(const char* path) {
    const std::string_view view = View(path);
    const std::size_t slash = view.rfind(kSeparator);
    return slash == std::string_view::npos ? std::string() : std::string(view.substr(0, slash + 1));
}

std::string ZqFileNameOf(const char* path) {
    const std::string_view view = View(path);
    const std::size_t slash = view.rfind(kSeparator);
    return std::string(slash == std::string_view::npos ? view : view.substr(slash + 1));
}

std::string ZqBaseNameOf(const char* path) {
    std::string name = ZqFileNameOf(path);
    // Searching the file name alone keeps a dot in a folder from counting: "/a.d/b" has base name
    // "b". A name such as ".rc" is all extension, and its base name is empty.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string ZqExtensionOf(const char* path) {
    const std::string name = ZqFileNameOf(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ZqReplaceFileName(const char* path, const char* name) {
    return ZqDirectoryOf(path) + std::string(View(name)) + ZqExtensionOf(path);
}

std::string ZqReplaceExtension(const char* path, const char* extension) {
    return ZqDirectoryOf(path) + ZqBaseNameOf(path) + std::string(View(extension));
}

void ZqTrimBackslashes(std::string& path) {
    while (!path.empty() && path.back() == kSeparator) path.pop_back();
}

void ZqTrimBackslashes(char* path) {
    if (path == nullptr) return;
    std::size_t length = std::strlen(path);
    while (length > 0 && path[length - 1] == kSeparator) path[--length] = '\0';
}

void ZqAddBackslash(std::string& path) {
    ZqTrimBackslashes(path);
    path += kSeparator;
}

void ZqAddBackslash(char* path) {
    if (path == nullptr) return;
    ZqTrimBackslashes(path);
    const std::size_t length = std::strlen(path);
    // This overwrites the terminator, so a new one must follow; an empty text becomes "/".
    path[length] = kSeparator;
    path[length + 1] = '\0';
}

std::string ZqSplitDrive(std::string& path) {
    (void)path;
    return std::string();
}

std::string ZqResolvePath(const char* path, const char* base) {
    std::string relative = TrimBlanks(path);
    std::string root = TrimBlanks(base);
    if (root.empty()) root = ZqGetProgramDir();
    // The base is checked first, so a relative base gives an empty result even when the path
    // itself is absolute.
    if (!ZqIsAbsolutePath(root.c_str())) return std::string();
    ZqAddBackslash(root);
    if (relative.empty()) return root;
    if (ZqIsAbsolutePath(relative.c_str())) return relative;
    ZqAddBackslash(relative);

    // The first component stands for the root (a drive elsewhere): it is the
    // empty text before the leading '/', so joining restores that '/'. A ".."
    // that removes it climbs above the root.
    std::vector<std::string> components{ZqSplitDrive(root)};
    ForEachComponent(root, [&](std::string_view part) {
        components.emplace_back(part);
        return true;
    });
    const bool inside = ForEachComponent(relative, [&](std::string_view part) {
        if (part == "..") {
            // The list is never empty here, because the walk stops as soon as a pop empties it.
            // With base "/a/b", "../../c" leaves the empty root text and "c", giving "/c/"; a
            // third ".." would pop the root text and fail.
            components.pop_back();
            return !components.empty();
        }
        if (part != ".") components.emplace_back(part);
        return true;
    });
    if (!inside) return std::string();

    std::string joined;
    for (const std::string& part : components) {
        joined += part;
        ZqAddBackslash(joined);
    }
    return joined;
}

std::string ZqGetProgramDir() {
    return ZqDirectoryOf(ZqGetProgramPath().c_str());
}

}  // namespace ZqL
