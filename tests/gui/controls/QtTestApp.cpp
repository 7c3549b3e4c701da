#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "gui/common/UserMessages.h"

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

// A box or modal window asked for inside an event's delivery fails the test that asked it (or
// the run, outside a test): the event's sender, and every event after it, would wait on the
// user there.
class BoxesInDeliveryCheck final : public ::testing::EmptyTestEventListener {
    static void Install() {
        dorvane::vexa::frontend::SetModalInDeliveryReporter([](const std::wstring& what) {
            ADD_FAILURE() << "a box was asked for inside an event's delivery: "
                          << QString::fromStdWString(what).toStdString();
        });
    }
    void OnTestProgramStart(const ::testing::UnitTest&) override { Install(); }
    // A test that put in a reporter of its own may have left it.
    void OnTestStart(const ::testing::TestInfo&) override { Install(); }
};
const bool kBoxesInDeliveryChecked = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new BoxesInDeliveryCheck);
    return true;
}();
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
