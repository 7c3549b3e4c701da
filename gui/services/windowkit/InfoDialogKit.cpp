#include "gui/services/windowkit/InfoDialogKit.h"

#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend::info_kit {

QFont DialogFont() {
    return ToQFont(L"MS Shell Dlg", -11, 0);
}

// The window kit knows them: no box stands over them while the trader is away.
void MarkIdleWindow(QWidget& window) {
    window_kit::MarkIdleWindow(window);
}

bool IsIdleWindow(const QWidget& window) {
    return window_kit::IsIdleWindow(window);
}

}  // namespace dorvane::vexa::frontend::info_kit
