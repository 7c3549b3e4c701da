#include "gui/info/web/WebEngineModule.h"

#include <dlfcn.h>

#include <memory>

#include "gui/common/Folders.h"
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
    // Once; the module stays loaded to the end, as the engine's objects live as long as the
    // application. Only the program's own folder is looked in, never the library search path.
    BrowserEngine* Load() {
        if (tried_) return engine_;
        tried_ = true;
        const std::wstring folder = GetProgramFolder();
        if (folder.empty()) {
            InfoLog(L"createSurface", L"the program's folder is unknown; no browser");
            return nullptr;
        }
        const std::string path = ::vexa::platform::WideToUtf8(folder) + kWebEngineModule;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = ::dlerror();
            InfoLog(L"createSurface", L"the browser could not be loaded: " +
                                          ::vexa::platform::Utf8ToWide(error ? error : path));
            return nullptr;
        }
        auto entry = reinterpret_cast<WebEngineEntry>(::dlsym(module, kWebEngineEntry));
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
