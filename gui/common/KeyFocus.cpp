#include "gui/common/KeyFocus.h"

#include <QWidget>

namespace dorvane::vexa::frontend::window_kit {

bool HasKeyFocus(const QWidget* widget) {
    if (widget == nullptr) return false;
    // The window's own focus widget, not the application's: a window manager that gives the
    // focus to the window under the pointer may lag behind it, and the keys typed meanwhile
    // reach the window's focus widget while the application has no active window (or the
    // old one). An Enter among them must apply where the other keys went.
    const QWidget* focus = widget->window()->focusWidget();
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

}  // namespace dorvane::vexa::frontend::window_kit
