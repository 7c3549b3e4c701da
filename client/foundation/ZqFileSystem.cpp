#include "client/foundation/ZqFileSystem.h"

#include <boost/filesystem.hpp>
#include <exception>

#include "client/foundation/ZqStringUtil.h"

namespace fs = boost::filesystem;

namespace ZqL {
namespace {

fs::path PathOf(const char* text) {
    return fs::path(text ? text : "");
}

}  // namespace

bool ZqFileExists(const char* path) {
    try {
        return fs::exists(fs::status(PathOf(path)));
    } catch (...) {
        ZqDebugTrace("ZqFileExists exception \n");
        return false;
    }
}

bool ZqCreateDir(const char* path) {
    try {
        fs::create_directory(PathOf(path));
    } catch (...) {
        ZqDebugTrace("ZqCreateDir exception\n");
    }
    return ZqFileExists(path);
}

bool ZqCreateAllDir(const char* path) {
    try {
        fs::create_directories(PathOf(path));
    } catch (...) {
        ZqDebugTrace("ZqCreateAllDir exception\n");
    }
    return ZqFileExists(path);
}

bool ZqDeleteFile(const char* path) {
    try {
        fs::remove(PathOf(path));
    } catch (...) {
        ZqDebugTrace("ZqDeleteFile exception\n");
    }
    return !ZqFileExists(path);
}

bool ZqRemoveDir(const char* path) {
    try {
        fs::remove(PathOf(path));
    } catch (...) {
        ZqDebugTrace("ZqRemoveDir exception\n");
    }
    return !ZqFileExists(path);
}

bool ZqRemoveAllDir(const char* path) {
    try {
        // remove_all looks at every entry without following links, so a link
        // into another tree loses only the link.
        fs::remove_all(PathOf(path));
    } catch (const std::exception& e) {
        ZqDebugTrace("ZqRemoveAllDir exception %s\n", e.what());
    } catch (...) {
        ZqDebugTrace("ZqRemoveAllDir exception\n");
    }
    return !ZqFileExists(path);
}

bool ZqFileCopy(const char* source, const char* destination) {
    try {
        fs::copy_file(PathOf(source), PathOf(destination), fs::copy_options::none);
        return true;
    } catch (...) {
        ZqDebugTrace("ZqFileCopy exception \n");
        return false;
    }
}

std::uint64_t ZqGetFileSize(const char* path) {
    try {
        return static_cast<std::uint64_t>(fs::file_size(PathOf(path)));
    } catch (...) {
        ZqDebugTrace("ZqGetFileSize exception\n");
        return 0;
    }
}

bool ZqSetCurrentDir(const char* path) {
    try {
        fs::current_path(PathOf(path));
        return true;
    } catch (...) {
        ZqDebugTrace("ZqSetCurrentDir exception\n");
        return false;
    }
}

bool ZqRenameFile(const char* source, const char* destination) {
    try {
        fs::rename(PathOf(source), PathOf(destination));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace ZqL
