#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "gui/common/EventBridge.h"
#include "gui/controls/UIMetrics.h"

// Idle supervision: when nobody has touched the keyboard or the mouse for the configured time,
// the idle prompt asks whether to go on; left unanswered for 60 seconds, the program hides its
// windows behind the idle lock, which opens only with the login password. Closing the lock
// ends the program without the exit question.
//
// The application controller owns one IdleSupervisor and implements IdleHost for it; the
// application object's input filter calls refreshUserActiveTime on every key and mouse event,
// the main view calls refreshUserActiveTime once in its initial update, validateUserActiveTime
// from its one-second timer, and hands WM_VEXA_USER_ACTIVE_PROMPT and WM_VEXA_USER_BLOCK to
// HandleMainViewMessage. The main frame's close handler skips its question when
// isExitWithoutPrompt(); done notices are shown with popupShowCommand().
//
// Idle time runs on the monotonic clock (platform/Clock.h's SteadyMilliseconds), so setting
// the wall clock back or forth neither locks nor postpones the lock.
namespace dorvane::vexa::frontend {

// What the supervision needs of the application controller.
class IdleHost {
public:
    virtual ~IdleHost() = default;
    // One line through the application logger.
    virtual void logLine(const std::wstring& category, const std::wstring& function,
                         const std::wstring& text) = 0;
    // ActiveTimeoutDuration in seconds (UserSettings::getActiveTimeoutSeconds).
    virtual int activeTimeoutSeconds() = 0;
    // false: hides the main frame and every other top-level window of the program except the
    // idle prompt and the lock, remembering which it hid; true: shows exactly those again.
    // (ProgramWindowHider does this for the Qt windows.)
    virtual void showProgramWindows(bool show) = 0;
    // The main frame's handle and window rectangle, for the log.
    virtual WindowHandle mainFrameHandle() = 0;
    virtual Rect mainFrameRect() = 0;
    // True when `typed` is the password of the login (the kept salted hash, compared in
    // constant time); with none kept, only an empty text.
    virtual bool verifyLoginPassword(std::wstring_view typed) = 0;
    // Closes the main frame as every exit does (the executor stops delivering, layout and
    // settings are saved, the program ends); isExitWithoutPrompt() is already true, so no
    // question is asked.
    virtual void closeMainFrame() = 0;
};

// The idle prompt or lock as the supervision holds it.
class IdleWindow {
public:
    virtual void showWindow() = 0;
    // Destroys the window once the handler running now has returned; never inside it.
    virtual void releaseWindow() = 0;

protected:
    virtual ~IdleWindow() = default;
};

class IdleSupervisor;

// Makes the prompt and the lock (IdleWindows.h builds the Qt ones; tests give their own).
class IdleWindowFactory {
public:
    virtual ~IdleWindowFactory() = default;
    virtual IdleWindow* createPrompt(IdleSupervisor& supervisor) = 0;
    virtual IdleWindow* createLock(IdleSupervisor& supervisor) = 0;
};

// Show commands of done notices.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowHide = 0;
inline constexpr int kShowShow = 5;

class IdleSupervisor {
public:
    // Both must outlive the supervisor. The idle clock starts now.
    IdleSupervisor(IdleHost& host, IdleWindowFactory& windows);
    ~IdleSupervisor();
    IdleSupervisor(const IdleSupervisor&) = delete;
    IdleSupervisor& operator=(const IdleSupervisor&) = delete;

    // Input: while checking is on, the idle clock restarts.
    void refreshUserActiveTime();
    // Each second: opens the prompt once the idle time reached the timeout.
    void validateUserActiveTime();
    // Ends the prompt; shows (true) or hides (false) the program's windows and turns checking
    // on or off with it.
    void resumeWindows(bool show);
    void showUserBlockFrm();
    void closeUserBlockFrm();

    // The main view's handlers of the two reports: true when `message` was one of them.
    bool HandleMainViewMessage(unsigned message, WParam wParam, LParam lParam);
    void OnUserActivePromptNotify(WParam wParam);
    void OnUserBlockNotify(WParam wParam);

    // For the lock window.
    bool verifyLoginPassword(std::wstring_view typed) { return host_.verifyLoginPassword(typed); }
    void logLine(const std::wstring& category, const std::wstring& function,
                 const std::wstring& text) {
        host_.logLine(category, function, text);
    }

    void setExitWithoutPrompt() { exitWithoutPrompt_ = true; }
    bool isExitWithoutPrompt() const { return exitWithoutPrompt_; }
    int popupShowCommand() const { return popupShowCommand_; }
    bool idleCheckEnabled() const { return idleCheckEnabled_; }
    bool windowsShown() const { return windowsShown_; }
    bool hasPrompt() const { return prompt_ != nullptr; }
    bool hasLock() const { return lock_ != nullptr; }

private:
    IdleHost& host_;
    IdleWindowFactory& windows_;
    std::uint64_t lastInputMs_ = 0;
    bool idleCheckEnabled_ = true;
    int popupShowCommand_ = kShowNormal;
    bool windowsShown_ = true;
    bool exitWithoutPrompt_ = false;
    IdleWindow* prompt_ = nullptr;
    IdleWindow* lock_ = nullptr;
};

// The idle prompt's countdown: 60 at first, one less per tick, closing on the 61st tick.
class IdlePromptCountdown {
public:
    static constexpr int kSeconds = 60;
    // One tick: false when the prompt must close now, else true with the label's new text.
    bool tick(std::wstring& label);
    int elapsed() const { return elapsed_; }

private:
    int elapsed_ = 0;
};

}  // namespace dorvane::vexa::frontend
