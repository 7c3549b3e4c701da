#include "gui/info/web/WebEngineModule.h"

#include <memory>

#include "gui/common/ProgramModule.h"
#include "gui/info/BrowserView.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

namespace {

void ForwardLog(const std::wstring& function, const std::wstring& text) {
    InfoLog(function, text);
}

class ModuleEngine final : public BrowserEngine {
public:
    std::unique_ptr<BrowserSurface> createSurface(QWidget& host, const std::wstring& dataFolder,
                                                  bool clearFirst) override {
        BrowserEngine* engine = Load();
        return engine != nullptr ? engine->createSurface(host, dataFolder, clearFirst) : nullptr;
    }

private:
    // Once.
    BrowserEngine* Load() {
        if (tried_) return engine_;
        tried_ = true;
        const ProgramModuleEntry found = FindProgramModuleEntry(kWebEngineModule, kWebEngineEntry);
        if (found.status == ProgramModuleEntry::Status::kNoFolder) {
            InfoLog(L"createSurface", L"the program's folder is unknown; no browser");
            return nullptr;
        }
        if (found.status == ProgramModuleEntry::Status::kNotLoaded) {
            InfoLog(L"createSurface", L"the browser could not be loaded: " +
                                          ::vexa::platform::Utf8ToWide(found.error));
            return nullptr;
        }
        auto entry = reinterpret_cast<WebEngineEntry>(found.entry);
        engine_ = entry != nullptr ? entry(&ForwardLog) : nullptr;
        if (engine_ == nullptr) InfoLog(L"createSurface", L"the browser module has no engine");
        return engine_;
    }

    bool tried_ = false;
    BrowserEngine* engine_ = nullptr;
};

}  // namespace

BrowserEngine& ModuleWebEngine() {
    static ModuleEngine engine;
    return engine;
}

}  // namespace dorvane::vexa::frontend
