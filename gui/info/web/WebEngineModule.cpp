#include "gui/info/web/WebEngineModule.h"

#include <QCoreApplication>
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
                                                  bool clearFirst, std::wstring& whyNot) override {
        BrowserEngine* engine = Load();
        if (engine == nullptr) {
            whyNot = failure_;
            return nullptr;
        }
        return engine->createSurface(host, dataFolder, clearFirst, whyNot);
    }

private:
    // Once.
    BrowserEngine* Load() {
        if (tried_) return engine_;
        tried_ = true;
        const ProgramModuleEntry found = FindProgramModuleEntry(kWebEngineModule, kWebEngineEntry);
        if (found.status == ProgramModuleEntry::Status::kNoFolder) {
            failure_ = L"the program's folder is unknown";
            InfoLog(L"createSurface", failure_ + L"; no browser");
            return nullptr;
        }
        if (found.status == ProgramModuleEntry::Status::kNotLoaded) {
            failure_ = L"the browser could not be loaded (" +
                       ::vexa::platform::Utf8ToWide(found.error) + L")";
            InfoLog(L"createSurface", failure_);
            return nullptr;
        }
        auto entry = reinterpret_cast<WebEngineEntry>(found.entry);
        engine_ = entry != nullptr ? entry(&ForwardLog) : nullptr;
        if (engine_ == nullptr) {
            failure_ = L"the browser module has no engine";
            InfoLog(L"createSurface", failure_);
        }
        return engine_;
    }

    bool tried_ = false;
    BrowserEngine* engine_ = nullptr;
    std::wstring failure_;
};

}  // namespace

void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

BrowserEngine& ModuleWebEngine() {
    static ModuleEngine engine;
    return engine;
}

}  // namespace dorvane::vexa::frontend
