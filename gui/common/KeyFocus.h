#pragma once

class QWidget;

namespace dorvane::vexa::frontend::window_kit {

// The widget, or a widget inside it (a combo's edit), is its window's focus widget: where the
// window's keys go, whether or not the window manager has made the window active yet.
bool HasKeyFocus(const QWidget* widget);

}  // namespace dorvane::vexa::frontend::window_kit
