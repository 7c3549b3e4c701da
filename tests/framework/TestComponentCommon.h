#pragma once
// Load and unload notes of a test component, reported to the test program.
#include <dlfcn.h>

#include <string>

#include "tests/framework/TestComponent.h"

namespace qmx::test {

inline void Note(const char* library, const char* what) {
    auto note = reinterpret_cast<ZqTestNoteFn>(dlsym(RTLD_DEFAULT, ZQ_TEST_NOTE_NAME));
    if (note != nullptr) note((std::string(library) + "." + what).c_str());
}

}  // namespace qmx::test

#define ZQ_TEST_COMPONENT_NOTES(library)                 \
    __attribute__((constructor)) static void OnLoad() {  \
        qmx::test::Note(library, "load");                \
    }                                                    \
    __attribute__((destructor)) static void OnUnload() { \
        qmx::test::Note(library, "unload");              \
    }
