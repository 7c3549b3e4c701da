#include "client/foundation/ZqFileSystem.h"

#include <boost/filesystem.hpp>
#include <exception>
#include <new>

#include "client/foundation/ZqStringUtil.h"

namespace fs = boost::filesystem;

namespace ZqL {
namespace {

fs::path PathOf(const char* text) {
    return fs::path(text ? text : "");
}

// Runs `op`, which throws what the file system reports (and bad_alloc); a failure is written
// to the debugger output as `trace`, with what was caught when `withWhat` is set, and gives
// `failed`.
template <typename Result, typename Op>
Result Guarded(const char* trace, bool withWhat, Result failed, Op op) {
    try {
        return op();
    } catch (const std::exception& e) {
        if (withWhat) {
            ZqDebugTrace("%s %s\n", trace, e.what());
        } else {
            ZqDebugTrace("%s\n", trace);
        }
        return failed;
    }
}

// As Guarded for an operation whose result is looked up afterwards.
template <typename Op>
void Attempt(const char* trace, Op op) {
    Guarded(trace, false, false, [&] {
        op();
        return true;
    });
}

}  // namespace

bool ZqFileExists(const char* path) {
    return Guarded("ZqFileExists exception ", false, false,
                   [&] { return fs::exists(fs::status(PathOf(path))); });
}

bool ZqCreateDir(const char* path) {
    Attempt("ZqCreateDir exception", [&] { fs::create_directory(PathOf(path)); });
    return ZqFileExists(path);
}

bool ZqCreateAllDir(const char* path) {
    Attempt("ZqCreateAllDir exception", [&] { fs::create_directories(PathOf(path)); });
    return ZqFileExists(path);
}

bool ZqDeleteFile(const char* path) {
    Attempt("ZqDeleteFile exception", [&] { fs::remove(PathOf(path)); });
    return !ZqFileExists(path);
}

bool ZqRemoveDir(const char* path) {
    Attempt("ZqRemoveDir exception", [&] { fs::remove(PathOf(path)); });
    return !ZqFileExists(path);
}

bool ZqRemoveAllDir(const char* path) {
    // remove_all looks at every entry without following links, so a link into another tree
    // loses only the link.
    Guarded("ZqRemoveAllDir exception", true, false, [&] {
        fs::remove_all(PathOf(path));
        return true;
    });
    return !ZqFileExists(path);
}

bool ZqFileCopy(const char* source, const char* destination) {
    return Guarded("ZqFileCopy exception ", false, false, [&] {
        fs::copy_file(PathOf(source), PathOf(destination), fs::copy_options::none);
        return true;
    });
}

std::uint64_t ZqGetFileSize(const char* path) {
    return Guarded("ZqGetFileSize exception", false, std::uint64_t{0},
                   [&] { return static_cast<std::uint64_t>(fs::file_size(PathOf(path))); });
}

bool ZqSetCurrentDir(const char* path) {
    return Guarded("ZqSetCurrentDir exception", false, false, [&] {
        fs::current_path(PathOf(path));
        return true;
    });
}

bool ZqRenameFile(const char* source, const char* destination) {
    // Failure shows only in the result.
    try {
        boost::system::error_code error;
        fs::rename(PathOf(source), PathOf(destination), error);
        return !error;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace ZqL
