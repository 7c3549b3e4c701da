/*
 * Isolates one test from the user's own settings and desktop, then puts the process back. Each
 * helper installs itself in its constructor and undoes that in its destructor, so a local object
 * covers one test. The launcher, starter and engine recorders keep the pointer they replaced and
 * hand it back, which means nested ones must be destroyed in the reverse order of their creation.
 * Environment variables belong to the whole process, so two environments must not overlap in
 * parallel threads.
 */
#pragma once
// What the tests of the information pages share: a private settings and cache folder, a log
// sink that keeps the lines, recording URL launcher and program starter, and a browser engine
// that records what the views ask of it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/common/DesktopServices.h"
#include "gui/info/BrowserView.h"
#include "gui/services/dialogs/InfoPageSettings.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

// A private folder that holds VEXA.ini (VEXA_CONFIG_HOME) and the cache (XDG_CACHE_HOME) for one
// test; both variables are restored after.
class InfoEnvironment {
public:
    InfoEnvironment() {
        // mkdtemp writes the real name over the X characters, so the pattern has to be a writable
        // string and becomes the root only once the call has succeeded.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vexa-info-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
        std::filesystem::create_directories(root_ / "config");
        std::filesystem::create_directories(root_ / "cache");
        Keep("VEXA_CONFIG_HOME", (root_ / "config").string());
        Keep("XDG_CACHE_HOME", (root_ / "cache").string());
    }
    ~InfoEnvironment() {
        // A variable that was unset before is unset again; putting back an empty string would
        // leave it defined.
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // With an error code, remove_all reports a file system error instead of throwing it out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    InfoEnvironment(const InfoEnvironment&) = delete;
    InfoEnvironment& operator=(const InfoEnvironment&) = delete;

    // VEXA.ini's text.
    void Settings(const std::string& text) const {
        // The stream truncates, so each call replaces the whole file and earlier keys are gone.
        // The temporary closes at the end of the statement, so the text is written out before the
        // next read.
        std::ofstream(root_ / "config" / "VEXA.ini") << text;
    }
    std::filesystem::path Root() const { return root_; }
    std::filesystem::path Cache() const { return root_ / "cache"; }
    // A file of `mode` under the folder.
    std::string MakeFile(const std::string& name, mode_t mode,
                         const std::string& text = "#!/bin/sh\n") const {
        const auto path = root_ / name;
        std::filesystem::create_directories(path.parent_path());
        // The file is closed before its mode is set, and chmod ignores the umask, so the file ends
        // up with exactly `mode`.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path.string();
    }

private:
    // Copies the old value before setenv, which may invalidate the pointer that getenv returned.
    void Keep(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The pages' log lines, "function|text".
struct CapturedLog {
    std::vector<std::wstring> lines;
    CapturedLog() {
        // The sink holds `this`, so the object must stay in place until the destructor replaces
        // the sink. That installs an empty one, not an earlier one, so two captures do not nest.
        SetInfoLogSink([this](const std::wstring& function, const std::wstring& text) {
            lines.push_back(function + L"|" + text);
        });
    }
    ~CapturedLog() { SetInfoLogSink({}); }
    // Searches the joined line, so `part` may match the function name, the text or a piece across
    // the bar.
    bool Has(const std::wstring& part) const {
        for (const auto& line : lines)
            if (line.find(part) != std::wstring::npos) return true;
        return false;
    }
};

struct RecordingLauncher : UrlLauncher {
    std::vector<std::wstring> opened;
    UrlLauncher* previous;
    RecordingLauncher() : previous(SetUrlLauncher(this)) {}
    ~RecordingLauncher() override { SetUrlLauncher(previous); }
    // Reports success for every address, so a failure that a test sees comes from the caller's own
    // check.
    bool openUrl(const std::wstring& url) override {
        opened.push_back(url);
        return true;
    }
};

struct RecordingStarter : ProgramStarter {
    struct Start {
        std::wstring program;
        std::vector<std::wstring> arguments;
    };
    std::vector<Start> started;
    // What start() returns; the call is recorded even when this is false.
    bool result = true;
    ProgramStarter* previous;
    RecordingStarter() : previous(SetProgramStarter(this)) {}
    ~RecordingStarter() override { SetProgramStarter(previous); }
    bool start(const std::wstring& program, const std::vector<std::wstring>& arguments) override {
        started.push_back({program, arguments});
        return result;
    }
};

// One page of the fake engine: what the view asked of it.
struct FakeSurface : BrowserSurface {
    // Histories rather than last values, so a test can check the number and order of calls.
    std::vector<std::wstring> navigations;
    std::vector<QRect> bounds;
    int lockDowns = 0;
    void navigate(const std::wstring& url) override { navigations.push_back(url); }
    void setBounds(const QRect& rect) override { bounds.push_back(rect); }
    void lockDown() override { ++lockDowns; }
    // A page's script or link asks for a new window.
    void RequestNewWindow(const std::wstring& url) {
        if (onNewWindowRequested) onNewWindowRequested(url);
    }
};

struct FakeEngine : BrowserEngine {
    struct Made {
        // Not owned: whoever called createSurface holds the surface, so this pointer is valid only
        // while that owner keeps it.
        FakeSurface* surface;
        std::wstring folder;
        bool clearFirst;
    };
    std::vector<Made> made;
    bool fail = false;
    std::wstring failure = L"the browser cannot start here";
    BrowserEngine* previous;
    FakeEngine() : previous(SetBrowserEngine(this)) {}
    ~FakeEngine() override { SetBrowserEngine(previous); }
    std::unique_ptr<BrowserSurface> createSurface(QWidget&, const std::wstring& folder,
                                                  bool clearFirst, std::wstring& whyNot) override {
        // A failed creation hands back the reason and adds nothing to `made`.
        if (fail) {
            whyNot = failure;
            return nullptr;
        }
        auto surface = std::make_unique<FakeSurface>();
        made.push_back({surface.get(), folder, clearFirst});
        return surface;
    }
};

}  // namespace vexa_test
