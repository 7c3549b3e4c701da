#include "gui/common/QuestionFocus.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

#include "gui/common/WindowKit.h"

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
// The windows in the order they last came to the front, the front one last.
std::vector<QPointer<QWidget>> g_frontOrder;

bool IsPassing(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
}

// The window a press in `widget` counts for: a drop-down list or menu (a popup, gone after the
// click) is its opener's window.
QWidget* PressedWindow(QWidget& widget) {
    QWidget* window = widget.window();
    while (window->windowType() == Qt::Popup && window->parentWidget() != nullptr)
        window = window->parentWidget()->window();
    return window;
}

void CameToTheFront(QWidget& window) {
    if (!window.isWindow() || IsPassing(window)) return;
    std::erase_if(g_frontOrder, [&window](const QPointer<QWidget>& w) {
        return w.isNull() || w.data() == &window;
    });
    g_frontOrder.emplace_back(&window);
}

class UserInputFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event's type first: every object's events pass here, also those of objects
        // that are not ours to look at (the browser's own, built without type information).
        const QEvent::Type type = event->type();
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::KeyPress;
        const bool front = type == QEvent::Show || type == QEvent::WindowActivate;
        if ((!press && !front && type != QEvent::Close) || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (press) {
            g_lastPressed = PressedWindow(*widget);
            g_closing = nullptr;
            // A window manager raises the window a click lands in.
            if (type == QEvent::MouseButtonPress) CameToTheFront(*widget->window());
        } else if (front) {
            CameToTheFront(*widget);
        } else if (widget->isWindow()) {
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

std::vector<QWidget*> BottomToTop(std::vector<QWidget*> windows) {
    const auto place = [](const QWidget* window) {
        const auto at = std::find_if(g_frontOrder.begin(), g_frontOrder.end(),
                                     [window](const QPointer<QWidget>& w) { return w == window; });
        return at - g_frontOrder.begin();  // the end for a window never seen: before the others
    };
    std::stable_sort(windows.begin(), windows.end(), [&place](QWidget* a, QWidget* b) {
        const auto never = static_cast<std::ptrdiff_t>(g_frontOrder.size());
        const auto pa = place(a), pb = place(b);
        return (pa == never ? -1 : pa) < (pb == never ? -1 : pb);
    });
    return windows;
}

QWidget* AskingWindow(const QWidget* box) {
    // A popup (the navigator) or a tooltip closes on the next click: it owns nothing.
    const auto canOwn = [box](QWidget* widget) {
        if (widget == nullptr) return false;
        QWidget* window = widget->window();
        return window != box && window->isVisible() && !IsPassing(*window);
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
    // Else the window that came to the front last: a box of no owner belongs to the program's
    // hidden leader window and opens in the middle of the screen, far from what it is about.
    for (auto window = g_frontOrder.rbegin(); window != g_frontOrder.rend(); ++window)
        if (canOwn(*window)) return *window;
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

void PrepareBlockingBox(QWidget& box) {
    if (!box.isWindow()) return;
    // The flag first: set on a window not made yet, it goes out with the first show as it is.
    SetTopmost(box, true);
    OwnByAskingWindow(box);
}

}  // namespace dorvane::vexa::frontend::window_kit
