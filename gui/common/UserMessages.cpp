#include "gui/common/UserMessages.h"

#include <deque>
#include <utility>

#include "gui/common/DebugTrace.h"
#include "gui/common/Folders.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/WindowKit.h"

namespace dorvane::vexa::frontend {
namespace {

// GUI-thread state, as the message boxes themselves.
UserMessagePresenter* g_presenter = nullptr;
SoundPlayer* g_player = nullptr;
std::wstring g_title;

void TraceUnshown(const std::wstring& text) {
    DebugPrintfW(L"message not shown (no presenter): %ls\n", text.c_str());
}

// The queue of boxes about events: GUI thread only.
MessageRouter* g_boxRouter = nullptr;
std::deque<std::function<void()>> g_boxes;
int g_boxesOpen = 0;          // the queue's boxes running now
bool g_boxScheduled = false;  // a turn of the queue is posted
ModalInDeliveryReporter g_reporter;

void ScheduleBoxes();

// The next box may run: none of the queue's is open, or the boxes wait their turn behind the idle
// lock, where each takes its place in the order it came.
bool NextBoxMayRun() {
    return !g_boxes.empty() && (g_boxesOpen == 0 || window_kit::BoxesWaitTheirTurn());
}

// One box of the queue, outside any delivery; the next is posted when it closes, so that a box
// queued meanwhile waits its turn instead of opening over it.
void RunNextBox() {
    g_boxScheduled = false;
    // Inside a delivery (a modal loop that should not be there) the queue waits for the
    // deliveries to return: posted again at once, it would run again at once, for ever.
    if (!NextBoxMayRun() || InEventDelivery()) return;
    std::function<void()> box = std::move(g_boxes.front());
    g_boxes.pop_front();
    ++g_boxesOpen;
    struct Close {
        ~Close() {
            --g_boxesOpen;
            if (!g_boxes.empty()) ScheduleBoxes();
        }
    } close;
    // Held behind the lock, the box lets the next one take its place behind it.
    if (window_kit::BoxesWaitTheirTurn() && !g_boxes.empty()) ScheduleBoxes();
    box();
}

void ScheduleBoxes() {
    if (g_boxScheduled || g_boxRouter == nullptr) return;
    g_boxScheduled = true;
    g_boxRouter->postTask(RunNextBox);
}

void Queue(std::function<void()> box) {
    g_boxes.push_back(std::move(box));
    ScheduleBoxes();
}

// A box asked for at once where none may run: reported and refused.
bool RefusedInDelivery(const wchar_t* kind, const std::wstring& text) {
    if (!InEventDelivery()) return false;
    ReportModalInDelivery(std::wstring(kind) + L": " + text);
    return true;
}

}  // namespace

void SetBoxRouter(MessageRouter* router) {
    // What was queued belongs to the windows of the router before.
    g_boxes.clear();
    if (g_boxRouter != nullptr) g_boxRouter->setAfterDeliveries({});
    g_boxRouter = router;
    g_boxScheduled = false;
    if (router != nullptr)
        router->setAfterDeliveries([] {
            if (NextBoxMayRun()) ScheduleBoxes();
        });
}

bool InEventDelivery() {
    return MessageRouter::deliveringHere();
}

void ShowMessageLater(const std::wstring& text, std::function<void()> after) {
    Queue([text, after = std::move(after)] {
        ShowMessage(text);
        if (after) after();
    });
}

void AskYesNoLater(const std::wstring& text, std::function<void(bool)> answer) {
    Queue([text, answer = std::move(answer)] {
        const bool yes = AskYesNo(text);
        if (answer) answer(yes);
    });
}

void ShowConfirmDialogLater(const std::wstring& text, std::function<void(bool)> answer) {
    Queue([text, answer = std::move(answer)] {
        const bool yes = ShowConfirmDialog(text);
        if (answer) answer(yes);
    });
}

void ShowInfoDialogLater(const std::wstring& text, std::function<void(bool)> answer) {
    Queue([text, answer = std::move(answer)] {
        const bool ok = ShowInfoDialog(text);
        if (answer) answer(ok);
    });
}

void RunBoxLater(std::function<void()> box) {
    Queue(std::move(box));
}

int RunQueuedBoxes() {
    int ran = 0;
    while (g_boxesOpen == 0 && !g_boxes.empty() && !InEventDelivery()) {
        RunNextBox();
        ++ran;
    }
    return ran;
}

ModalInDeliveryReporter SetModalInDeliveryReporter(ModalInDeliveryReporter reporter) {
    ModalInDeliveryReporter previous = std::move(g_reporter);
    g_reporter = std::move(reporter);
    return previous;
}

void ReportModalInDelivery(const std::wstring& what) {
    DebugPrintfW(L"a box was asked for inside an event's delivery (not shown there): %ls\n",
                 what.c_str());
    if (g_reporter) g_reporter(what);
}

UserMessagePresenter* SetUserMessagePresenter(UserMessagePresenter* presenter) {
    UserMessagePresenter* previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

void SetMessageBoxTitle(const std::wstring& title) {
    g_title = title;
}
const std::wstring& GetMessageBoxTitle() {
    return g_title;
}

int ShowMessage(const std::wstring& text) {
    if (RefusedInDelivery(L"message", text)) {
        ShowMessageLater(text);
        return kIdOk;
    }
    if (!g_presenter) {
        TraceUnshown(text);
        return kIdOk;
    }
    return g_presenter->messageBoxOk(g_title, text);
}

bool AskYesNo(const std::wstring& text) {
    if (RefusedInDelivery(L"question", text)) return false;
    if (!g_presenter) {
        TraceUnshown(text);
        return false;
    }
    return g_presenter->messageBoxYesNo(g_title, text) == kIdYes;
}

bool ShowConfirmDialog(const std::wstring& text) {
    if (RefusedInDelivery(L"confirmation", text)) return false;
    if (!g_presenter) {
        TraceUnshown(text);
        return false;
    }
    return g_presenter->confirmDialog(text) == kIdYes;
}

bool ShowInfoDialog(const std::wstring& text) {
    if (RefusedInDelivery(L"information", text)) {
        ShowInfoDialogLater(text);
        return false;
    }
    if (!g_presenter) {
        TraceUnshown(text);
        return false;
    }
    return g_presenter->infoDialog(text) == kIdYes;
}

SoundPlayer* SetSoundPlayer(SoundPlayer* player) {
    SoundPlayer* previous = g_player;
    g_player = player;
    return previous;
}

bool PlayAlertSound() {
    return PlayAlertSound(L"Ding.wav");
}

bool PlayAlertSound(const std::wstring& fileName) {
    return g_player && g_player->playAsync(GetProgramFolder() + fileName);
}

}  // namespace dorvane::vexa::frontend
