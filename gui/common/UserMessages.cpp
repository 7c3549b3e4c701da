#include "gui/common/UserMessages.h"

#include "gui/common/DebugTrace.h"
#include "gui/common/Folders.h"

namespace dorvane::vexa::frontend {
namespace {

// GUI-thread state, as the message boxes themselves.
UserMessagePresenter* g_presenter = nullptr;
SoundPlayer* g_player = nullptr;
std::wstring g_title;

void TraceUnshown(const std::wstring& text) {
    DebugPrintfW(L"message not shown (no presenter): %ls\n", text.c_str());
}

}  // namespace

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
    if (!g_presenter) {
        TraceUnshown(text);
        return kIdOk;
    }
    return g_presenter->messageBoxOk(g_title, text);
}

bool AskYesNo(const std::wstring& text) {
    if (!g_presenter) {
        TraceUnshown(text);
        return false;
    }
    return g_presenter->messageBoxYesNo(g_title, text) == kIdYes;
}

bool ShowConfirmDialog(const std::wstring& text) {
    if (!g_presenter) {
        TraceUnshown(text);
        return false;
    }
    return g_presenter->confirmDialog(text) == kIdYes;
}

bool ShowInfoDialog(const std::wstring& text) {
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
