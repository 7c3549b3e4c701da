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

// The window Qt's X11 platform names as the window's WM_TRANSIENT_FOR when it maps it: the
// transient parent of a window of the dialog, sheet, drawer, tool, splash, tooltip or popup type
// (nullptr when none); a plain window's transient parent is never told to the window manager.
inline const QWindow* TransientForOnX11(const QWidget& window) {
    switch (window.windowType()) {
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
        case Qt::SplashScreen:
        case Qt::ToolTip:
        case Qt::Popup:
            break;
        default:
            return nullptr;
    }
    const QWindow* native = window.windowHandle();
    return native != nullptr ? native->transientParent() : nullptr;
}

}  // namespace vexa_test
