#pragma once
#include <string>

// A module of the program's own folder, loaded on first use (the browser, the sound player).
namespace dorvane::vexa::frontend {

struct ProgramModuleEntry {
    enum class Status { kNoFolder, kNotLoaded, kLoaded };
    Status status = Status::kNoFolder;
    void* entry = nullptr;  // null when the module lacks it
    std::string error;      // the loader's word when not loaded
};

// Loads `file` from the program's folder, never the library search path, for good (its objects
// live as long as the application), and looks up `entry` in it.
ProgramModuleEntry FindProgramModuleEntry(const char* file, const char* entry);

}  // namespace dorvane::vexa::frontend
