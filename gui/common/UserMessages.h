#pragma once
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

int ShowMessage(const std::wstring& text);
bool AskYesNo(const std::wstring& text);
bool ShowConfirmDialog(const std::wstring& text);
bool ShowInfoDialog(const std::wstring& text);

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
