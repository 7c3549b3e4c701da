#pragma once
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <functional>

// Enter and Escape of a window and its controls: Enter runs `onEnter` with the control it was
// typed in; both keys are eaten, so neither closes the window or presses a default button.
namespace dorvane::vexa::frontend {

class EnterKeyFilter final : public QObject {
public:
    EnterKeyFilter(QWidget& window, std::function<void(QObject* target)> onEnter)
        : QObject(&window), onEnter_(std::move(onEnter)) {
        window.installEventFilter(this);
        for (QWidget* child : window.findChildren<QWidget*>()) child->installEventFilter(this);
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
    std::function<void(QObject*)> onEnter_;
};

}  // namespace dorvane::vexa::frontend
