#pragma once
#include <string>

// Path text helpers: pure text operations on '/'-separated paths; nothing here
// touches the disk. An absolute path starts with '/'; directory texts made here
// end with exactly one '/'. A null text counts as empty.

namespace ZqL {

bool ZqIsAbsolutePath(const char* path);

// The text up to and including the last '/'; empty when there is none.
std::string ZqDirectoryOf(const char* path);
// The text after the last '/' (the whole text when there is none).
std::string ZqFileNameOf(const char* path);
// The file name up to its last dot (the whole name when it has none).
std::string ZqBaseNameOf(const char* path);
// The file name from its last dot on, dot included; empty when it has none.
std::string ZqExtensionOf(const char* path);
// Directory + name + the path's extension.
std::string ZqReplaceFileName(const char* path, const char* name);
// Directory + base name + extension (the caller supplies the dot).
std::string ZqReplaceExtension(const char* path, const char* extension);

// Remove every trailing '/'; ZqAddBackslash then appends exactly one. The
// C-string forms work in place; ZqAddBackslash needs room for one more char.
void ZqTrimBackslashes(std::string& path);
void ZqTrimBackslashes(char* path);
void ZqAddBackslash(std::string& path);
void ZqAddBackslash(char* path);

// Paths here have no drive part: always returns an empty text and leaves the
// path unchanged.
std::string ZqSplitDrive(std::string& path);

// Resolves path against base (the program's folder when base is empty):
// "." and ".." steps and empty components are folded and the result ends
// with '/'. An absolute path is returned as given (blanks trimmed). Empty
// when base is not absolute or the ".." steps climb above the root.
std::string ZqResolvePath(const char* path, const char* base);

// The folder of the running program, with its trailing '/'.
std::string ZqGetProgramDir();

}  // namespace ZqL
