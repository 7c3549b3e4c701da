#pragma once
#include "client/foundation/ZqSharedObject.h"

namespace ZqL {

// One loaded shared library.
class ZqDynamicLib : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    ZqDynamicLib() = default;
    ~ZqDynamicLib() override { Free(); }

    // Loads `path` with every symbol resolved now. The caller frees a library
    // it already holds first; Load does not.
    bool Load(const char* path);
    // The address of `name`, or null when nothing is loaded or it is missing.
    void* GetSymbol(const char* name) const;
    // Unloads the library; false when none was held or unloading failed.
    bool Free();

    bool IsLoaded() const { return m_handle != nullptr; }

private:
    void* m_handle = nullptr;
};

}  // namespace ZqL
