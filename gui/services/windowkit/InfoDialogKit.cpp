#include "gui/services/windowkit/InfoDialogKit.h"

#include <QVariant>

#include "gui/controls/QtDrawing.h"

namespace dorvane::vexa::frontend::info_kit {

namespace {
constexpr char kIdleWindowProperty[] = "vexaIdleWindow";
}

QFont DialogFont() {
    return ToQFont(L"MS Shell Dlg", -11, 0);
}

void MarkIdleWindow(QWidget& window) {
    window.setProperty(kIdleWindowProperty, true);
}

bool IsIdleWindow(const QWidget& window) {
    return window.property(kIdleWindowProperty).toBool();
}

}  // namespace dorvane::vexa::frontend::info_kit
