#pragma once
#include <functional>
#include <memory>
#include <string>

// Messages to the user. The program installs a presenter that shows real dialogs; without
// one every message is traced and answered "no" (tests install their own).
namespace dorvane::vexa::frontend {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

class UserMessagePresenter {
public:
    virtual ~UserMessagePresenter() = default;
    // A plain message box with OK; returns the button id.
    virtual int messageBoxOk(const std::wstring& caption, const std::wstring& text) = 0;
    // A plain message box with Yes and No; returns the button id.
    virtual int messageBoxYesNo(const std::wstring& caption, const std::wstring& text) = 0;
    // The program's confirmation dialog: kIdYes for "Yes", kIdCancel otherwise.
    virtual int confirmDialog(const std::wstring& text) = 0;
    // The program's information dialog: kIdYes for "OK", kIdCancel otherwise.
    virtual int infoDialog(const std::wstring& text) = 0;
};

// Installs `presenter` (not owned; nullptr removes it) and returns the previous one.
UserMessagePresenter* SetUserMessagePresenter(UserMessagePresenter* presenter);

void SetMessageBoxTitle(const std::wstring& title);
const std::wstring& GetMessageBoxTitle();

// These run the box at once and wait for the answer: for what the user does himself. Called
// while an event is being delivered (see below) they run no box there: the fault is reported, a
// message is shown later instead and a question is answered "no".
int ShowMessage(const std::wstring& text);
bool AskYesNo(const std::wstring& text);
bool ShowConfirmDialog(const std::wstring& text);
bool ShowInfoDialog(const std::wstring& text);

// ---- boxes about events
// A window handling an event sent from another thread (a price, an order reply, a link state:
// an event's delivery) must not wait on the user there: the sender, and every event after it,
// would wait with it. What such a handler tells or asks is queued: it is shown once the delivery
// has returned, one box at a time in the order queued, and what depends on the answer goes on
// from `answer`. Prices and replies keep coming while it is open.
class MessageRouter;
// The router whose queue shows the boxes (the program's; tests install theirs); boxes still
// queued are dropped. Without one, queued boxes wait for RunQueuedBoxes. A queued box outlives
// the handler that queued it: what it captures must still be there when it runs (a window may
// have closed meanwhile).
void SetBoxRouter(MessageRouter* router);
// True while a box must not run now: inside an event's delivery (by any router).
bool InEventDelivery();
void ShowMessageLater(const std::wstring& text, std::function<void()> after = {});
void AskYesNoLater(const std::wstring& text, std::function<void(bool yes)> answer);
void ShowConfirmDialogLater(const std::wstring& text, std::function<void(bool yes)> answer);
void ShowInfoDialogLater(const std::wstring& text, std::function<void(bool ok)> answer = {});
// Any other modal work (a window's own dialog), in the same queue; also what must wait for the
// boxes queued before it (it runs once they are answered).
void RunBoxLater(std::function<void()> box);
// Without a router: runs what is queued, as the router would. Returns how many ran.
int RunQueuedBoxes();
// What an object without a QPointer (a window's rules) gives the boxes it queues: once it has
// gone, `alive()` has expired.
class BoxAnchor {
public:
    BoxAnchor() = default;
    BoxAnchor(const BoxAnchor&) {}  // a copy anchors its own object
    BoxAnchor& operator=(const BoxAnchor&) { return *this; }
    std::weak_ptr<const void> alive() const { return token_; }

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};
// Called when a box was asked for inside an event's delivery (a fault: the box did not run
// there); `what` names it. By default traced. Returns the previous reporter.
using ModalInDeliveryReporter = std::function<void(const std::wstring& what)>;
ModalInDeliveryReporter SetModalInDeliveryReporter(ModalInDeliveryReporter reporter);
void ReportModalInDelivery(const std::wstring& what);

// Plays the alert sound "Ding.wav" from the program's folder without waiting.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual bool playAsync(const std::wstring& path) = 0;
};
SoundPlayer* SetSoundPlayer(SoundPlayer* player);
bool PlayAlertSound();
// Plays that .wav file of the program's folder without waiting; false when nothing plays.
bool PlayAlertSound(const std::wstring& fileName);

}  // namespace dorvane::vexa::frontend
