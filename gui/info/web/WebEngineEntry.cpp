// The entry of libVEXAWeb.so: the program's log reaches the module's copy of the pages' log.
#include "gui/info/BrowserView.h"
#include "gui/info/web/WebEngineBrowser.h"
#include "gui/info/web/WebEngineModule.h"
#include "gui/services/dialogs/InfoPageSettings.h"

extern "C" __attribute__((visibility("default"))) dorvane::vexa::frontend::BrowserEngine*
VEXAWebEngineEntry(dorvane::vexa::frontend::WebEngineLog log) {
    using namespace dorvane::vexa::frontend;
    if (log != nullptr)
        SetInfoLogSink(
            [log](const std::wstring& function, const std::wstring& text) { log(function, text); });
    return &WebEngineBrowser();
}
