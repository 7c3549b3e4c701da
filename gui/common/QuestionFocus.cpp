#include "gui/common/QuestionFocus.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

#include "gui/common/WindowKit.h"

namespace dorvane::vexa::frontend::window_kit {
namespace {

class DefaultButtonFocus final : public QObject {
public:
    DefaultButtonFocus(QDialog& dialog, QPushButton& button)
        : QObject(&dialog), dialog_(dialog), button_(&button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The show comes before the activation, which gives the focus to the window's focus
        // widget: the default button is that widget from here on.
        if (watched == &dialog_ && event->type() == QEvent::Show && button_)
            button_->setFocus(Qt::OtherFocusReason);
        // A held Enter repeats: the press that answered the box before this one (the price
        // deviation question before the order confirmation) answers no box it opened.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            return key->isAutoRepeat() &&
                   (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        }
        return false;
    }

private:
    QDialog& dialog_;
    QPointer<QPushButton> button_;
};

// The window of the user's last mouse press or key press, then, when that window is a box, the
// window that asked it, and so on: a box answered and gone leaves the window that asked it as the
// one the user works in, for the next box of the same action.
std::vector<QPointer<QWidget>> g_lastPressed;
// The window closed since the last press: the close box of its frame reaches the program as a
// close, not as a press in it.
QPointer<QWidget> g_closing;
QPointer<QWidget> g_askedFrom;
// The windows in the order they last came to the front, the front one last.
std::vector<QPointer<QWidget>> g_frontOrder;

// The window a box was asked from, kept on the box (OwnByAskingWindow).
class BoxOwner final : public QObject {
public:
    BoxOwner(QWidget& box, QWidget& owner) : QObject(&box), owner_(&owner) { setObjectName(kName); }
    static QWidget* Of(const QWidget& box) {
        // Found by its name: the class has no meta-object of its own to find it by.
        auto* record = box.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        return record != nullptr ? static_cast<BoxOwner*>(record)->owner_.data() : nullptr;
    }
    static void Set(QWidget& box, QWidget& owner) {
        if (auto* record = box.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
            static_cast<BoxOwner*>(record)->owner_ = &owner;
        else
            new BoxOwner(box, owner);
    }

private:
    static constexpr char kName[] = "vexaBoxOwner";
    QPointer<QWidget> owner_;
};

void PressedIn(QWidget* window) {
    g_lastPressed.clear();
    for (int depth = 0; window != nullptr && depth < 16; ++depth) {
        g_lastPressed.emplace_back(window);
        window = BoxOwner::Of(*window);
    }
}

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
            PressedIn(PressedWindow(*widget));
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

void AnswerByEnter(QDialog& dialog, QPushButton& defaultButton) {
    // A focused button takes Enter (autoDefault), as the desktop's boxes move the default with
    // the focus; with the focus elsewhere in the box Enter presses the default.
    auto* filter = new DefaultButtonFocus(dialog, defaultButton);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        button->setAutoDefault(true);
        button->installEventFilter(filter);
    }
    defaultButton.setDefault(true);
    dialog.installEventFilter(filter);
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
    if (canOwn(g_askedFrom)) return g_askedFrom;
    if (QWidget* modal = QApplication::activeModalWidget(); canOwn(modal)) return modal->window();
    // A question a window asks as it closes is that window's; once it has closed, the window
    // pressed before it asks again.
    if (canOwn(g_closing)) return g_closing;
    // The box the user answered last may be gone: the window that asked it asks again.
    for (const QPointer<QWidget>& pressed : g_lastPressed)
        if (canOwn(pressed)) return pressed;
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

AskedFrom::AskedFrom(QWidget* window) : previous_(g_askedFrom) {
    g_askedFrom = window;
}

AskedFrom::~AskedFrom() {
    g_askedFrom = previous_;
}

QWidget* AskedFromOf(const QWidget& box) {
    return BoxOwner::Of(box);
}

void OwnByAskingWindow(QWidget& box) {
    if (!box.isWindow()) return;
    QWidget* owner = AskingWindow(&box);
    QWindow* ownerWindow = owner != nullptr ? owner->windowHandle() : nullptr;
    if (ownerWindow == nullptr) return;
    BoxOwner::Set(box, *owner);
    box.winId();  // the native window, so that its owner goes out with its first show
    box.windowHandle()->setTransientParent(ownerWindow);
}

void PrepareBlockingBox(QWidget& box) {
    if (!box.isWindow()) return;
    // A window manager learns a window's owner only for a dialog (Qt's X11 platform sends
    // WM_TRANSIENT_FOR for a dialog, never for a plain window): a box that is a plain window
    // elsewhere (the order window in its confirmation role) is a dialog while it blocks.
    if (box.windowType() == Qt::Window) {
        const Qt::WindowFlags flags = (box.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog;
        if (QWindow* native = box.windowHandle()) {
            box.overrideWindowFlags(flags);
            native->setFlags(flags);
        } else {
            box.setWindowFlags(flags);
        }
    }
    // The flag first: set on a window not made yet, it goes out with the first show as it is.
    SetTopmost(box, true);
    OwnByAskingWindow(box);
}

}  // namespace dorvane::vexa::frontend::window_kit
