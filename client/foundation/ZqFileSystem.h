#pragma once
#include <cstdint>

// File-system helpers that never throw: every failure is written to the
// debugger output and shows in the result. Relative paths are taken from the
// process's current directory.

namespace ZqL {

// True when something exists at the path afterwards, made here or not.
bool ZqCreateDir(const char* path);
// As ZqCreateDir, creating every missing parent as well.
bool ZqCreateAllDir(const char* path);
// Remove a file or an empty directory; true when nothing exists there afterwards.
bool ZqDeleteFile(const char* path);
bool ZqRemoveDir(const char* path);
// Removes the path and everything below it. Symbolic links are removed
// themselves; what they point to is left alone. True when nothing is left.
bool ZqRemoveAllDir(const char* path);
// True when the path (links followed) exists.
bool ZqFileExists(const char* path);
// Copies one file; fails when the destination exists.
bool ZqFileCopy(const char* source, const char* destination);
// The size of a file; 0 when it cannot be read.
std::uint64_t ZqGetFileSize(const char* path);
// Changes the current directory of the whole process.
bool ZqSetCurrentDir(const char* path);
// Renames (moves) a file or directory; failure shows only in the result.
bool ZqRenameFile(const char* source, const char* destination);

}  // namespace ZqL
