#include "gui/common/QuestionFocus.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace dorvane::vexa::frontend::window_kit {
namespace {

class NoAnswerFocus final : public QObject {
public:
    explicit NoAnswerFocus(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {}

protected:
    // The show comes before the activation, which gives the focus to the window's focus widget
    // or, without one, to its first button (and a dialog makes its first button the default):
    // the dialog itself becomes that widget here, and no button can be the default.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &dialog_ || event->type() != QEvent::Show) return false;
        for (QPushButton* button : dialog_.findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
        dialog_.setFocusPolicy(Qt::ClickFocus);
        dialog_.setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    QDialog& dialog_;
};

// The window of the user's last mouse press or key press.
QPointer<QWidget> g_lastPressed;
// The window closed since the last press: the close box of its frame reaches the program as a
// close, not as a press in it.
QPointer<QWidget> g_closing;

class UserInputFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event's type first: every object's events pass here, also those of objects
        // that are not ours to look at (the browser's own, built without type information).
        const QEvent::Type type = event->type();
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::KeyPress;
        if ((!press && type != QEvent::Close) || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (press) {
            g_lastPressed = widget->window();
            g_closing = nullptr;
        } else if (type == QEvent::Close && widget->isWindow()) {
            g_closing = widget;
        }
        return false;
    }
};

}  // namespace

void FollowUserInput(QApplication& application) {
    static QPointer<UserInputFollower> follower;
    if (follower) return;
    follower = new UserInputFollower(&application);
    application.installEventFilter(follower);
}

void AnswerOnlyByChoice(QDialog& dialog) {
    dialog.installEventFilter(new NoAnswerFocus(dialog));
}

QWidget* AskingWindow(const QWidget* box) {
    // A popup (the navigator) or a tooltip closes on the next click: it owns nothing.
    const auto canOwn = [box](QWidget* widget) {
        if (widget == nullptr) return false;
        QWidget* window = widget->window();
        const Qt::WindowType type = window->windowType();
        return window != box && window->isVisible() && type != Qt::Popup && type != Qt::ToolTip &&
               type != Qt::SplashScreen;
    };
    if (QWidget* modal = QApplication::activeModalWidget(); canOwn(modal)) return modal->window();
    // A question a window asks as it closes is that window's; once it has closed, the window
    // pressed before it asks again.
    if (canOwn(g_closing)) return g_closing;
    if (canOwn(g_lastPressed)) return g_lastPressed;
    if (QWidget* active = QApplication::activeWindow(); canOwn(active)) return active->window();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (canOwn(window) && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
    }
    return nullptr;
}

void OwnByAskingWindow(QWidget& box) {
    if (!box.isWindow()) return;
    QWidget* owner = AskingWindow(&box);
    QWindow* ownerWindow = owner != nullptr ? owner->windowHandle() : nullptr;
    if (ownerWindow == nullptr) return;
    box.winId();  // the native window, so that its owner goes out with its first show
    box.windowHandle()->setTransientParent(ownerWindow);
}

}  // namespace dorvane::vexa::frontend::window_kit
