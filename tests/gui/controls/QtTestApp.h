#pragma once
// One QApplication for the widget tests, on the offscreen platform unless one is chosen.
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <vector>

#include "gui/controls/QtDrawing.h"

namespace vexa_test {

// The same session whatever the machine has or lacks: XDG_RUNTIME_DIR is a folder of this
// process's own (0700, removed at exit) and no D-Bus session bus is named, so that what Qt and
// the audio and D-Bus clients keep there (sockets, locks) is never shared with another test or a
// desktop, and no sound server or session bus is found.
void IsolateFromTheSession();

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "gui_controls_tests";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static const bool isolated = (IsolateFromTheSession(), true);
    (void)isolated;
    // Never destroyed: tearing Qt down among the other static objects at exit crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The colour of one pixel of the widget as grab() renders it, as 0x00BBGGRR.
inline dorvane::vexa::frontend::ColorRef PixelOf(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return static_cast<dorvane::vexa::frontend::ColorRef>(c.red() | (c.green() << 8) |
                                                          (c.blue() << 16));
}

// Runs the Qt event loop until `done` holds; false after `timeoutMs` without it.
inline bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Counts the paint events of the widgets it is installed on.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Records the show and hide events of the widgets it is installed on, in order.
struct ShowHideRecorder : QObject {
    std::vector<QEvent::Type> seen;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            seen.push_back(event->type());
        return false;
    }
};

inline QImage Grab(QWidget& widget) {
    QApplication::processEvents();
    return widget.grab().toImage();
}

}  // namespace vexa_test
