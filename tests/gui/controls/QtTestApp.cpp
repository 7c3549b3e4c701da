#include "QtTestApp.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Fontconfig keeps a cache that it never frees; the leak checker is told so.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace vexa_test {

namespace {
std::string& RuntimeFolder() {
    static std::string* folder = new std::string();
    return *folder;
}
}  // namespace

void IsolateFromTheSession() {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vexa-test-runtime-XXXXXX").string();
    // mkdtemp makes the folder 0700, as the runtime folder must be.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    RuntimeFolder() = pattern;
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(RuntimeFolder(), ignored);
    });
}

}  // namespace vexa_test
