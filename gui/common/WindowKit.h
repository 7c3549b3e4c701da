#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "gui/common/EditSteppers.h"
#include "gui/common/LocalizedText.h"
#include "gui/controls/UIMetrics.h"

// The window kit every window builds on: control ids as object names (windows and tests find a
// control by its id), the Win32 notification rules the windows' Parts rely on, and the modal
// dialog runner that tests replace.
namespace dorvane::vexa::frontend::window_kit {

inline QString Q(const std::wstring& text) {
    return QString::fromStdWString(text);
}
inline QString Text(int textId) {
    return Q(LoadLocalizedString(textId));
}
inline QString IdName(int controlId) {
    return QString::number(controlId);
}

template <typename W>
W* Named(W* widget, int controlId) {
    widget->setObjectName(IdName(controlId));
    return widget;
}

// An edit field of the steppers and readers over a QLineEdit.
class LineEditField : public EditField {
public:
    explicit LineEditField(QLineEdit& edit) : edit_(edit) {}
    std::wstring text() const override { return edit_.text().toStdWString(); }
    void setText(const std::wstring& text) override { edit_.setText(Q(text)); }
    void placeCaretAtEndAndFocus() override {
        edit_.deselect();
        edit_.end(false);
        edit_.setFocus();
    }

private:
    QLineEdit& edit_;
};

// EN_CHANGE: `handler` runs after every change of the text, typed or set by the program.
QMetaObject::Connection OnEditChange(QLineEdit& edit, std::function<void()> handler);
// SetWindowText on an edit: EN_CHANGE follows even when the text stays the same.
void SetEditText(QLineEdit& edit, const std::wstring& text);

// CBN_SELCHANGE: `handler` runs when the user picks an item, never when the program selects.
QMetaObject::Connection OnComboSelChange(QComboBox& combo, std::function<void()> handler);

// ---- boxes: one recipe for each style the windows give their edits and combo boxes

// The styles of an account combo box (a Win32 drop-down combo).
struct AccountComboStyle {
    bool sorted = false;     // an added account takes its alphabetical place, case ignored
    bool upperCase = false;  // typed, set and added text is in capitals
};
// Makes `combo` an editable account box whose text is what the user typed or picked: nothing
// completes it into a listed account, Enter adds nothing to the list, and only a pick from the
// list (or an arrow key) is a selection. Qt would also report a selection when the edit loses
// the focus showing a listed text; the box reports none then.
void MakeAccountCombo(QComboBox& combo, AccountComboStyle style);
// CB_ADDSTRING: at the end, or at its place in a sorted box; in capitals in an upper-case box.
// Selects nothing and leaves the edit's text alone, also in an empty box. The entry's index.
int AddComboString(QComboBox& combo, const QString& text);
// CB_INSERTSTRING: at `index` (the end when out of range), with AddComboString's rules.
int InsertComboString(QComboBox& combo, int index, const QString& text);
// CB_RESETCONTENT, then every entry added: the text the box shows stays, nothing is selected.
void RefillCombo(QComboBox& combo, const QStringList& entries);
// CB_GETCURSEL: the selected entry, or -1 once the edit no longer shows it.
int ComboCurSel(const QComboBox& combo);

// ES_UPPERCASE: typed, pasted and set text turns into capitals letter by letter, the caret where
// it was.
void MakeUpperCaseEdit(QLineEdit& edit);
// ES_NUMBER: only the digits 0-9 can be typed (no sign, no separator), as many as the edit holds.
void MakeDigitsOnlyEdit(QLineEdit& edit);

// The colour of a control's text on every role Qt draws text with: a label's or a check box's
// (WindowText), a button's (ButtonText) and an edit's or a combo box's (Text).
void PaintText(QWidget& widget, ColorRef colour);
// Dark red on pale yellow, read as a warning over any background: what may be out of date (the
// lists' out-of-date line, a figure that may not be the server's). False gives the widget back
// the window's colours.
void PaintOutOfDate(QWidget& widget, bool outOfDate);

// An up-down control beside a field. Its delta is -1 for the up arrow and +1 for the down
// arrow (the control's range runs downwards); handlers read -1 as "up".
inline bool IsUpDelta(int delta) {
    return delta == -1;
}
class UpDownControl : public QWidget {
public:
    explicit UpDownControl(QWidget* parent = nullptr);
    // Called with the delta of each press (repeats while held) and of each wheel step.
    std::function<void(int delta)> onDelta;
    // Presses the arrow as the user would (tests, keyboard handlers).
    void press(bool up);
};

// Enter and Escape of a window, in one place: each key goes to its handler; a handler that
// returns true (or none at all) eats the key, so a window never closes by Enter or Escape
// unless its handler closes it. Installed on `window` and its current children.
class EnterEscapeFilter : public QObject {
public:
    EnterEscapeFilter(QWidget& window, std::function<bool()> onEnter,
                      std::function<bool()> onEscape);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> onEnter_;
    std::function<bool()> onEscape_;
};

// The one line a list window shows while its list may be out of date (ListFreshness): a label
// over the bottom left of the list, as wide as its text, that follows the list's size. Made
// hidden, as a child of the list (its control id kOutOfDateLineId).
inline constexpr int kOutOfDateLineId = 9490;
class OutOfDateLine : public QObject {
public:
    explicit OutOfDateLine(QWidget& list);
    void Show(bool outOfDate);
    QLabel& label() const { return *label_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    QWidget& list_;
    QLabel* label_;
};

// The flags of a top-level window of its own that is no question: a plain window with a
// dialog's title bar (title, system menu, close box), which comes in front of the others when
// clicked. Qt makes a window of the dialog or tool type that has no owner a transient of the
// program's hidden leader window (WM_TRANSIENT_FOR on X11), and window managers keep such a
// window above every other window of the program. Questions keep the dialog type: RunModal
// makes them transients of the window that asks them.
inline constexpr Qt::WindowFlags kOwnWindowFlags =
    Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Keeps the window above the others (true) or not, keeping its place and its visibility; a shown
// window is never hidden and shown again for it.
void SetTopmost(QWidget& window, bool topmost);
bool IsTopmost(const QWidget& window);

// Shows the window as a button that opens it does: a window already open, behind others or
// minimised, comes to the front and becomes the active window, as a window it opens does.
void ShowInFront(QWidget& window);

// Hides the window so that its next show brings it back where it was and at its size, to the
// pixel, whoever placed it (the program, the window manager, the user's drag). A window manager
// places a window shown again anew unless the program names its place, and some keep a window
// inside the screen when they map it (xfwm4): the place named is the window's own (the frame's
// size is not added), and a window manager that puts it elsewhere on mapping is overruled once,
// on the window's first frame. A place the program gives the window while it is hidden wins.
void HideKeepingPlace(QWidget& window);

// Where a window stands, as the settings keep it and every save reads it: its frame's rectangle
// on the screen, taken from where the X server has the window (Qt's own record of a window shown
// again can be a stale place). A window HideKeepingPlace hid has the one it had when hidden: a
// window manager that takes the frame away moves the bare window to where the frame stood, and
// the frame Qt still counts around it would put the place higher and to the left by its size.
QRect SavedFrameRect(const QWidget& window);

// The window's close box hides it, and the next show brings it back where it was
// (HideKeepingPlace); `onHide` (may be empty) runs after.
void InstallCloseAsHide(QWidget& window, std::function<void()> onHide = {});

// Every window of the program out of sight at once, none asked: the program ends.
void HideEveryWindow();

// Runs `work` once: on the event-loop turn after `widget`'s first paint from now, once that
// frame has reached the window system, or after `latestMs` when no paint comes by then (a window
// started minimised). For start-up work the first frame need not wait for.
void AfterFirstPaint(QWidget& widget, int latestMs, std::function<void()> work);

// Watches the whole application (an event filter on `app`, owned by it) for a modal window
// shown inside an event's delivery, however it was opened (a dialog's exec, a Qt message box),
// and reports it (ReportModalInDelivery). RunModal and the message boxes refuse it themselves.
void WatchModalsInDelivery(QObject& app);

// Runs modal dialogs; tests install one that answers without an event loop. Each box belongs to
// the window that asks it and stands above every window of the program (PrepareBlockingBox).
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // QDialog::Accepted or QDialog::Rejected (or a dialog's own done() code).
    virtual int runModal(QDialog& dialog) = 0;
};
// Installs `runner` (not owned; nullptr restores QDialog::exec) and returns the previous one.
DialogRunner* SetDialogRunner(DialogRunner* runner);
// A dialog hidden while it runs ends its run unanswered (Qt ends its exec as rejected), so a
// box the idle lock hides (HoldIfAsking) is shown again, unanswered, once the trader is back:
// the caller gets the trader's own answer. While the trader is away (HoldBoxesWhileAway) the
// dialog is not shown but waits for his return.
int RunModal(QDialog& dialog);

// ---- the trader away: the idle prompt and the idle lock
// Nothing stands over the prompt or the lock, and nothing is answered past them: from the
// prompt's opening until the trader is back (Continue, or the unlock: ReleaseHeldQuestions),
// every box RunModal is asked for (messages, questions, boxes about events) waits unseen, except
// a box the prompt or the lock asks themselves (IdleWindowAsks). Once he is back the held boxes
// are shown one at a time, in the order they came: first those open when the lock hid them (they
// say they were asked before the lock), then those asked while he was away; a box asked then
// waits behind them.
void MarkIdleWindow(QWidget& window);
bool IsIdleWindow(const QWidget& window);
// The prompt opens: boxes wait from now on.
void HoldBoxesWhileAway();
// True while a box asked now would wait its turn (the trader away, or boxes held still waiting).
bool BoxesWaitTheirTurn();
// True while a window the program opens by itself would wait its turn: boxes wait theirs, or a
// question is open (a notice never opens above it).
bool WindowsWaitTheirTurn();
// A window that asks nothing (a notice): `show` runs now, or, while windows wait their turn, in
// its place among the boxes and windows held. `key` names the window: shown again while it waits,
// it keeps its first place and the latest `show` runs. Any other window shown while the trader is
// away or a question is open waits the same way, and they come in the order they came once he is
// back and no question is open.
void ShowInTurn(const void* key, std::function<void()> show);
// While one lives, the box asked here is the idle lock's own (the wrong password): shown at once.
// Any other box asked while it is open, and any window opened meanwhile, waits for the trader.
class IdleWindowAsks {
public:
    IdleWindowAsks();
    ~IdleWindowAsks();
    IdleWindowAsks(const IdleWindowAsks&) = delete;
    IdleWindowAsks& operator=(const IdleWindowAsks&) = delete;
};
// How many times the trader has been away so far: a caller that sees it change across a question
// learns that its answer may come from before the lock, and checks the market again.
std::uint64_t AwaySpells();
// While one lives, a box asked from here that the trader's absence holds (open when the lock
// came, or asked while he was away) is a question about a world that may have gone: before it
// shows again, `stillAsked` checks it against the books and the market now. It tells the trader
// what changed and returns false when the question no longer stands: the box is not shown and
// ends unanswered (QDialog::Rejected), so nothing is sent for it. The boxes it asks itself show
// at once.
class AskAgainOnlyIf {
public:
    explicit AskAgainOnlyIf(std::function<bool()> stillAsked);
    ~AskAgainOnlyIf();
    AskAgainOnlyIf(const AskAgainOnlyIf&) = delete;
    AskAgainOnlyIf& operator=(const AskAgainOnlyIf&) = delete;

private:
    const void* check_ = nullptr;
};
// Each time the trader's absence held `dialog` and it shows again (its question's check passed),
// `refresh` runs first: what the box says that was worked out from the state is worked out again.
void WhenAskedAgain(QDialog& dialog, std::function<void()> refresh);
// The lock: `window`, when RunModal runs it now or shows it again, is hidden (HideKeepingPlace)
// and held until the trader is back; true then. Any other window is left as it is (false).
bool HoldIfAsking(QWidget& window);
// The trader is back: the held boxes are shown, once the handler running now has returned.
void ReleaseHeldQuestions();
// Boxes held now, shown again or waiting (tests).
std::size_t HeldQuestionCount();

}  // namespace dorvane::vexa::frontend::window_kit
