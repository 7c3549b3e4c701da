#pragma once
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <initializer_list>

// Enter and Escape of a window and its controls: Enter runs `onEnter` with the control it was
// typed in; both keys are eaten, so neither closes the window or presses a default button.
// Controls that handle the keys themselves (`ownKeys`, with what lies inside them; null
// entries are skipped) see them first: what they leave reaches the window and is eaten there.
namespace dorvane::vexa::frontend {

class EnterKeyFilter final : public QObject {
public:
    EnterKeyFilter(QWidget& window, std::function<void(QObject* target)> onEnter,
                   std::initializer_list<QWidget*> ownKeys = {})
        : QObject(&window), onEnter_(std::move(onEnter)) {
        window.installEventFilter(this);
        for (QWidget* child : window.findChildren<QWidget*>())
            if (!WithinAny(child, ownKeys)) child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (onEnter_) onEnter_(watched);
            return true;
        }
        return key == Qt::Key_Escape;
    }

private:
    // Also a drop-down list's own window, which lies outside the control's window.
    static bool WithinAny(const QObject* child, std::initializer_list<QWidget*> controls) {
        for (const QObject* o = child; o != nullptr; o = o->parent())
            for (const QWidget* control : controls)
                if (control != nullptr && o == control) return true;
        return false;
    }

    std::function<void(QObject*)> onEnter_;
};

}  // namespace dorvane::vexa::frontend
