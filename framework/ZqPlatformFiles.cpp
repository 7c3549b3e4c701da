// Paths, file-system queries, directory trees and file handles.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ZqPlatform.h"
#include "framework/ZqPlatformInternal.h"
#include "framework/ZqResult.h"
#include "platform/ProgramPath.h"
#include "platform/TextCodec.h"

using zq_detail::HandOut;

namespace {

// Implements path handling, file-system queries, creating and removing directory trees, and thin
// wrappers over file descriptors. Path functions work on text, taking both slash forms as
// separators in SplitPath and FullPath, and return their results through HandOut. Tree removal
// works relative to open directory descriptors, so it does not build child paths again. Opening a
// file and creating a folder reset the thread's last error and record system failures there, while
// the removal functions only return their code.
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Splits a path into its folder part (with the trailing separator), the file
// name without extension and the extension with its dot.
struct PathParts {
    // These are views into the text given to SplitPath, which must outlive them.
    std::string_view folder;
    std::string_view name;
    std::string_view extension;
};

PathParts SplitPath(std::string_view path) {
    std::size_t fileStart = path.size();
    while (fileStart > 0 && !IsSeparator(path[fileStart - 1])) --fileStart;
    std::string_view file = path.substr(fileStart);
    // Only the last dot counts: "a/b.tar.gz" splits into "a/", "b.tar" and ".gz". A name such as
    // ".profile" has an empty name part and is all extension.
    const std::size_t dot = file.find_last_of('.');
    PathParts parts{path.substr(0, fileStart), file, {}};
    if (dot != std::string_view::npos) {
        parts.name = file.substr(0, dot);
        parts.extension = file.substr(dot);
    }
    return parts;
}

// The absolute form of a path with "." and ".." resolved by text alone.
std::string FullPath(std::string_view path) {
    std::string absolute;
    if (path.empty() || !IsSeparator(path.front())) {
        std::vector<char> cwd(kZqMaxPath);
        if (getcwd(cwd.data(), cwd.size()) != nullptr) absolute = cwd.data();
        absolute += '/';
    }
    // `parts` holds views into `absolute`, so that string must not change after this.
    absolute.append(path);
    std::vector<std::string_view> parts;
    std::string_view rest = absolute;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::string_view part = rest.substr(0, end);
        // Drops the separator along with the part, except at the end of the text, where there is
        // none to drop.
        rest.remove_prefix(end == rest.size() ? end : end + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." at the root has nothing to remove and is ignored, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string full;
    for (std::string_view part : parts) {
        full += '/';
        full.append(part);
    }
    return full.empty() ? "/" : full;
}

// Removes everything inside the open directory `dir` (owned), then nothing else.
// Entries whose names begin with a dot are left alone; symbolic links are
// removed as links, so nothing outside the tree is reached.
int RemoveContents(int dir) {
    DIR* stream = fdopendir(dir);
    if (stream == nullptr) {
        // Saves errno first, since close may change it. On this path the stream never took over
        // the descriptor, so it is closed by hand.
        const int err = errno;
        close(dir);
        return zq_detail::Win32FromErrno(err);
    }
    int result = 0;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* entry = readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) result = zq_detail::Win32FromErrno(errno);
            break;
        }
        // This also skips "." and "..", without which the walk would go round in circles or climb
        // out. A folder still holding a dot entry cannot be removed, and the walk ends with that
        // error.
        if (entry->d_name[0] == '.') continue;
        struct stat info;
        if (fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            result = zq_detail::Win32FromErrno(errno);
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            // If the entry has been replaced by a link since fstatat, O_NOFOLLOW makes the open
            // fail, so the link is not followed.
            const int child =
                openat(dir, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                result = zq_detail::Win32FromErrno(errno);
                break;
            }
            // The call takes over `child` and closes it on every path. The emptied folder is then
            // removed by name through its parent.
            result = RemoveContents(child);
            if (result == 0 && unlinkat(dir, entry->d_name, AT_REMOVEDIR) != 0) {
                result = zq_detail::Win32FromErrno(errno);
            }
        } else if (unlinkat(dir, entry->d_name, 0) != 0) {
            result = zq_detail::Win32FromErrno(errno);
        }
        // Stops at the first failure, and what was removed before it stays removed.
        if (result != 0) break;
    }
    // Closes `dir` too, as the stream owns it since fdopendir.
    closedir(stream);
    return result;
}

bool HasWildcard(std::string_view name) {
    return name.find_first_of("*?") != name.npos;
}

}  // namespace

std::size_t zq_get_module_folder(char* out, std::size_t capacity) {
    const std::string path = vexa::platform::ProgramPath();
    const std::string_view folder = SplitPath(path).folder;
    // Passing the bare length as the limit drops the trailing separator: "/opt/app/" returns 9 and
    // copies "/opt/app". The buffer must still have more than 9 bytes.
    return HandOut(folder, folder.size(), folder.size(), out, capacity);
}

std::size_t zq_get_module_path(char* out, std::size_t capacity) {
    const std::string path = vexa::platform::ProgramPath();
    return HandOut(path, path.size() + 1, path.size() + 1, out, capacity);
}

std::size_t zq_get_file_name(const char* path, char* out, std::size_t capacity,
                             bool withExtension) {
    const PathParts parts = SplitPath(path);
    std::string name(parts.name);
    if (withExtension) name.append(parts.extension);
    return HandOut(name, name.size() + 1, name.size() + 1, out, capacity);
}

std::size_t zq_get_file_extension(const char* path, char* out, std::size_t capacity) {
    const std::string_view extension = SplitPath(path).extension;
    return HandOut(extension, extension.size() + 1, extension.size() + 1, out, capacity);
}

std::size_t zq_get_parent_folder(const char* path, char* out, std::size_t capacity) {
    const PathParts parts = SplitPath(path);
    std::string parent;
    // With a file part, the parent is the folder text including its separator: "/a/b.txt" gives
    // "/a/". A path ending in a separator is resolved one level up instead, so "/a/b/" gives "/a".
    if (!parts.name.empty() || !parts.extension.empty()) {
        parent = parts.folder;
    } else {
        parent = FullPath(std::string(parts.folder) + "..");
    }
    return HandOut(parent, parent.size() + 1, parent.size() + 1, out, capacity);
}

std::size_t zq_path_join(const char* folder, const char* name, char* out, std::size_t capacity) {
    std::string path(folder);
    path += '/';
    path += name;
    return HandOut(path, path.size() + 1, path.size() + 1, out, capacity);
}

std::size_t zq_path_to_slashes(const char* path, char* out, std::size_t capacity) {
    std::string result;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\') {
            result += "//";
        } else {
            result += *p;
        }
    }
    return HandOut(result, result.size() + 1, result.size() + 1, out, capacity);
}

std::size_t zq_get_temp_folder(char* out, std::size_t capacity) {
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps back() below from being called on an empty
    // string.
    std::string folder = env != nullptr && *env != '\0' ? env : "/tmp";
    if (!IsSeparator(folder.back())) folder += '/';
    return HandOut(folder, folder.size(), folder.size(), out, capacity);
}

std::size_t zq_ansi_to_utf8(const char* text, char* out, std::size_t capacity) {
    const std::string utf8 = vexa::platform::WideToUtf8(vexa::platform::Utf8ToWide(text));
    return HandOut(utf8, utf8.size() + 1, utf8.size() + 1, out, capacity);
}

bool zq_path_exists(const char* pathOrPattern) {
    const PathParts parts = SplitPath(pathOrPattern);
    const std::string file = std::string(parts.name) + std::string(parts.extension);
    if (!HasWildcard(file)) {
        struct stat info;
        // lstat looks at the link itself, so a link whose target is missing still exists.
        return lstat(pathOrPattern, &info) == 0;
    }
    // Wildcards are matched in the last part only, and the folder is taken literally.
    const std::string folder = parts.folder.empty() ? "." : std::string(parts.folder);
    // To fnmatch "*.*" requires a dot, so it is widened to also match names without an extension.
    const std::string pattern = file == "*.*" ? "*" : file;
    DIR* stream = opendir(folder.c_str());
    if (stream == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(stream)) {
        if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0) {
            found = true;
            break;
        }
    }
    closedir(stream);
    return found;
}

bool zq_is_directory(const char* path) {
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder.
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::int64_t zq_file_size(const char* path) {
    struct stat info;
    // -1 means the path could not be examined, which keeps it apart from an empty file or a
    // folder, both 0.
    if (stat(path, &info) != 0) return -1;
    return S_ISDIR(info.st_mode) ? 0 : static_cast<std::int64_t>(info.st_size);
}

int zq_create_all_dirs(const char* path) {
    struct stat info;
    if (lstat(path, &info) == 0) {
        // A link is accepted without looking at its target. Anything else that is not a folder
        // blocks the path.
        return S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode) ? 0 : kZqErrorCannotMake;
    }
    const std::string_view text(path);
    const std::size_t separator = text.find_last_of("/\\");
    // An empty text before the separator is the root, which always exists.
    if (separator != std::string_view::npos && separator > 0) {
        // Parents come first, because mkdir makes one level only: for "a/b/c" the calls create
        // "a", then "a/b", then the full path.
        const int result = zq_create_all_dirs(std::string(text.substr(0, separator)).c_str());
        if (result != 0) return result;
    }
    zq_set_last_error();
    if (mkdir(path, 0777) != 0) {
        const int error = zq_detail::SetLastError(zq_detail::Win32FromErrno(errno));
        // Checks again, since the folder may have appeared meanwhile. It also covers a trailing
        // separator: for "a/b/" the recursive call has already made "a/b". The last error then
        // stays set although the result is 0.
        return zq_is_directory(path) ? 0 : error;
    }
    return 0;
}

int zq_remove_all_dirs(const char* path) {
    const int dir = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Any failure to open ends here with 0, including a plain file or a link, which stay in place.
    // So 0 does not prove that the path is gone.
    if (dir < 0) return 0;  // nothing to search
    const int result = RemoveContents(dir);
    if (result != 0) return result;
    if (rmdir(path) != 0) return zq_detail::Win32FromErrno(errno);
    return 0;
}

int zq_file_open(const char* path, bool create, bool read, bool write, zq_file* out) {
    if (!read && !write) return qmx::kZqErrInvalidArg;
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    // `create` also empties a file that already exists.
    if (create) flags |= O_CREAT | O_TRUNC;
    zq_set_last_error();
    const int fd = open(path, flags, 0666);
    if (fd < 0) return zq_detail::SetLastError(zq_detail::Win32FromErrno(errno));
    struct stat info;
    // Opening a folder for reading succeeds on POSIX, so it has to be detected afterwards. `out`
    // is written only once this check has passed.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {  // a folder is not a file
        close(fd);
        return zq_detail::SetLastError(kZqErrorAccessDenied);
    }
    *out = fd;
    return 0;
}

bool zq_file_close(zq_file file) {
    return close(file) == 0;
}

bool zq_file_seek_begin(zq_file file) {
    return lseek(file, 0, SEEK_SET) == 0;
}

bool zq_file_seek_end(zq_file file) {
    // The new offset is the file's length, so any value from 0 up is a success.
    return lseek(file, 0, SEEK_END) >= 0;
}

// Returns 0 both at the end of the file and on an error. A call interrupted by a signal before
// reading anything is repeated.
std::uint32_t zq_file_read(zq_file file, void* buffer, std::uint32_t count) {
    ssize_t n;
    do {
        n = read(file, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : static_cast<std::uint32_t>(n);
}

// May write fewer bytes than asked, so the caller must compare the result with `count`.
std::uint32_t zq_file_write(zq_file file, const void* buffer, std::uint32_t count) {
    ssize_t n;
    do {
        n = write(file, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : static_cast<std::uint32_t>(n);
}

bool zq_file_flush(zq_file file) {
    return fsync(file) == 0;
}
