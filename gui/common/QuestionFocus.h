#pragma once

#include <vector>

#include <QPointer>

class QApplication;
class QDialog;
class QWidget;

class QPushButton;

namespace dorvane::vexa::frontend::window_kit {

// A box answers the keys as the desktop's message boxes do: Enter (Return or the keypad's)
// presses `defaultButton`, which holds the keyboard focus when the box opens, or the button the
// user has tabbed to; Escape is the dialog's reject, its cancel. The repeats of a held Enter
// answer nothing. Before the dialog is first shown.
void AnswerByEnter(QDialog& dialog, QPushButton& defaultButton);

// From here on the window the user last pressed a mouse button or a key in is followed: it is
// the window that asks a box its press opens (a press in a drop-down list counts for the window
// the list drops from). The active window alone does not say it: a window manager that gives
// the focus by the pointer (twm) can leave the main window active while the user clicks in a
// stay-on-top one. So is the order in which the program's windows came to the front. Once,
// before the first window shows.
void FollowUserInput(QApplication& application);

// `windows` in the order they came to the front since FollowUserInput (shown, activated or
// pressed in), the one longest behind first; those never seen keep their order, before the
// others. The window manager stacks windows shown again one by one in this order as they were.
std::vector<QWidget*> BottomToTop(std::vector<QWidget*> windows);

// The window a box is asked from: the modal box in front, else the shown window being closed
// since the user's last press (a question a window asks as it closes is its own: the close box
// of its frame is no press in it), else the shown window of the user's last press
// (FollowUserInput); when that was a box since answered, the window that asked the box (the
// next box of the same action, after the deviation question, is the ticket's), else the active
// window, else a shown stay-on-top window (a notice the program raises by itself), else the shown
// window that came to the front last; nullptr when none is shown. Never `box` itself.
QWidget* AskingWindow(const QWidget* box);

// While one lives, the boxes asked are `window`'s before any other's: a question the idle lock
// held is checked again after the unlock, and the boxes that check asks are about that question,
// asked from its window whichever window the unlock left in front.
class AskedFrom {
public:
    explicit AskedFrom(QWidget* window);
    ~AskedFrom();
    AskedFrom(const AskedFrom&) = delete;
    AskedFrom& operator=(const AskedFrom&) = delete;

private:
    QPointer<QWidget> previous_;
};

// The window `box` was asked from, when it was asked through OwnByAskingWindow; else nullptr.
QWidget* AskedFromOf(const QWidget& box);

// Before the box is first shown: its native window becomes a transient of the window that asks
// it (WM_TRANSIENT_FOR on X11), as an owned window. Window managers keep a transient above its
// owner, in the owner's stay-on-top layer too, and give it the keyboard; a box of no owner
// (the client leader's transient) stands below any stay-on-top window. The box keeps its
// parent, look and answers; nothing changes when no window asks it.
void OwnByAskingWindow(QWidget& box);

// Before a box that blocks the program (a modal box or question) is first shown: it belongs to
// the window that asks it (OwnByAskingWindow) and stands above every window of the program,
// stay-on-top ones included: it is stay-on-top itself. A modal box under a stay-on-top window
// refuses every click on the program while nothing on the screen can be answered; ownership
// alone keeps it above its owner only, and any other window of the program can be raised over
// it. A box made as a plain window becomes a dialog, whose owner the window manager is told.
void PrepareBlockingBox(QWidget& box);

}  // namespace dorvane::vexa::frontend::window_kit
