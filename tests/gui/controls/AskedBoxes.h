#pragma once
// A press on a button that asks a modal box, and the box answered as the user answers it.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "QtTestApp.h"

namespace vexa_test {

struct AskedBox {
    bool answered = false;     // a box opened, was answered and closed in time
    QWindow* owner = nullptr;  // its native window's transient parent while it was shown
    bool onTop = false;        // it was a stay-on-top window while it was shown
    QWidget* asked = nullptr;  // the box (gone once answered: compare only)
};

// Presses `ask` with the mouse; the first modal box that press opens is answered from inside
// its own loop by a mouse click on the button `answer` finds in it. A box left unanswered is
// rejected after `timeoutMs`, so that a fault fails the test instead of hanging it.
inline AskedBox PressAndAnswer(QAbstractButton& ask,
                               const std::function<QAbstractButton*(QWidget& box)>& answer,
                               int timeoutMs = 5000) {
    AskedBox seen;
    bool pressed = false, timedOut = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || seen.asked != nullptr || !box->isVisible()) return;
        seen.asked = box;
        seen.owner =
            box->windowHandle() != nullptr ? box->windowHandle()->transientParent() : nullptr;
        seen.onTop = box->windowHandle() != nullptr &&
                     box->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        QAbstractButton* button = answer(*box);
        if (button == nullptr) return;
        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
    });
    user.start();
    watchdog.start(timeoutMs);
    // From a timer of its own: the box's loop runs inside the press.
    QTimer::singleShot(0, &ask, [&] {
        QTest::mouseClick(&ask, Qt::LeftButton);
        pressed = true;
    });
    const bool ended = ProcessEventsUntil([&] { return pressed; }, timeoutMs * 2);
    seen.answered = ended && !timedOut && seen.asked != nullptr;
    return seen;
}

}  // namespace vexa_test
