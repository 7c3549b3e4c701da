#include "client/foundation/ZqDynamicLib.h"

#include <dlfcn.h>

#include <utility>

namespace ZqL {

bool ZqDynamicLib::Load(const char* path) {
    // dlopen takes an empty path as the main program; that is no library.
    m_handle = path && *path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    return m_handle != nullptr;
}

void* ZqDynamicLib::GetSymbol(const char* name) const {
    return m_handle && name ? dlsym(m_handle, name) : nullptr;
}

bool ZqDynamicLib::Free() {
    void* handle = std::exchange(m_handle, nullptr);
    return handle && dlclose(handle) == 0;
}

}  // namespace ZqL
