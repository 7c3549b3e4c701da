#include "gui/info/web/WebEngineModule.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <memory>

#include "gui/common/ProgramModule.h"
#include "gui/info/BrowserView.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "platform/TextCodec.h"

// Exported by Qt GUI without a public header; Qt WebEngine declares it the same way.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace dorvane::vexa::frontend {

namespace {

// Qt WebEngine's views draw through the global OpenGL context they share with Chromium. Loaded
// before the application exists, Qt WebEngine makes that context itself as the application
// starts; loaded into a running one, as here, it finds none and its first view crashes. Made
// here, at the first page, before the module: at start it would cost every run the OpenGL
// driver's set-up (most of a second under a software renderer) before the login could show.
// No window has an OpenGL context yet at that point: the program draws raster until then.
void ShareOpenGLContexts() {
    if (QOpenGLContext::globalShareContext() != nullptr) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    // Without OpenGL the context stays invalid and the engine draws in software.
    context->create();
    qt_gl_set_global_share_context(context);
}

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
        ShareOpenGLContexts();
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

BrowserEngine& ModuleWebEngine() {
    static ModuleEngine engine;
    return engine;
}

}  // namespace dorvane::vexa::frontend
