#pragma once
// What a window manager is told of a top-level window's owner, read from the Qt state that
// Qt's X11 platform turns into WM_TRANSIENT_FOR when the window is mapped.
#include <QWidget>
#include <QWindow>

namespace vexa_test {

// True when Qt's X11 platform makes the window a transient of the program's hidden client
// leader: a window of the dialog, sheet, drawer, tool or splash type that has no transient
// parent (Qt gives a parentless dialog the leader, so that it is not lost behind the program's
// windows). Window managers keep such a window above every other window of the program: a
// click on any of those never brings it in front.
inline bool TransientForTheProgram(const QWidget& window) {
    switch (window.windowType()) {
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
        case Qt::SplashScreen:
            break;
        default:
            return false;
    }
    if (const QWindow* native = window.windowHandle()) return native->transientParent() == nullptr;
    return window.parentWidget() == nullptr;
}

}  // namespace vexa_test
