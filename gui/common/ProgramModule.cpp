/*
 * Loads a shared library from the program's folder and resolves one symbol in it, telling a
 * missing folder, a failed load and a missing symbol apart.
 */
#include "gui/common/ProgramModule.h"

#include <dlfcn.h>

#include "gui/common/Folders.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

ProgramModuleEntry FindProgramModuleEntry(const char* file, const char* entry) {
    ProgramModuleEntry found;
    const std::wstring folder = GetProgramFolder();
    if (folder.empty()) return found;
    const std::string path = ::vexa::platform::WideToUtf8(folder) + file;
    // RTLD_NOW makes unresolved functions fail here, not at a later call.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = ::dlerror();
        found.status = ProgramModuleEntry::Status::kNotLoaded;
        // dlerror may return null; the path then still says which file failed.
        found.error = error != nullptr ? error : path;
        return found;
    }
    found.status = ProgramModuleEntry::Status::kLoaded;
    found.entry = ::dlsym(module, entry);
    return found;
}

}  // namespace dorvane::vexa::frontend
