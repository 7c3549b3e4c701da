/*
 * Runs the idle cycle: input restarts a time stamp, a repeated check opens the prompt once the
 * timeout has passed, and the answer either resumes the program or hides it behind the lock. Both
 * windows report back as messages through HandleMainViewMessage, where a wParam of 1 means go on
 * or unlocked. Checking is off from the opening of the prompt until resumeWindows(true), so input
 * in between doesn't move the stamp.
 */
#include "gui/services/dialogs/IdleSupervisor.h"

#include <cwchar>
#include <iterator>

#include "platform/Clock.h"

namespace dorvane::vexa::frontend {

namespace {

std::uint64_t NowMs() {
    return ::vexa::platform::CurrentClock().SteadyMilliseconds();
}

const wchar_t* TrueFalse(bool value) {
    return value ? L"true" : L"false";
}

}  // namespace

IdleSupervisor::IdleSupervisor(IdleHost& host, IdleWindowFactory& windows)
    : host_(host), windows_(windows), lastInputMs_(NowMs()) {}

IdleSupervisor::~IdleSupervisor() {
    if (prompt_) prompt_->releaseWindow();
    if (lock_) lock_->releaseWindow();
}

void IdleSupervisor::refreshUserActiveTime() {
    if (idleCheckEnabled_) lastInputMs_ = NowMs();
}

void IdleSupervisor::validateUserActiveTime() {
    if (!idleCheckEnabled_) return;
    const std::uint64_t now = NowMs();
    // The comparison keeps the unsigned subtraction from wrapping. Division drops part seconds:
    // 299,999 ms counts as 299 and doesn't reach a timeout of 300.
    const std::uint64_t elapsed = now > lastInputMs_ ? (now - lastInputMs_) / 1000 : 0;
    const int timeout = host_.activeTimeoutSeconds();
    // The clamp comes before the cast because a negative value would turn into a huge unsigned
    // one. At 0 the next check already opens the prompt.
    if (elapsed < static_cast<std::uint64_t>(timeout > 0 ? timeout : 0)) return;
    host_.logLine(L"MAIN", L"validateUserActiveTime", L"UserActivePromptFrm show");
    popupShowCommand_ = kShowHide;
    // Switched off before the prompt is made, so a later timer call can't open a second one.
    idleCheckEnabled_ = false;
    prompt_ = windows_.createPrompt(*this);
    if (prompt_) prompt_->showWindow();
}

void IdleSupervisor::resumeWindows(bool show) {
    if (prompt_) {
        host_.logLine(L"MAIN", L"resumeWindows", L"m_UserActivePromptFrm release");
        IdleWindow* prompt = prompt_;
        // Cleared before the release, so code called from releaseWindow already sees no prompt and
        // can't release it twice.
        prompt_ = nullptr;
        prompt->releaseWindow();
    }
    windowsShown_ = show;
    // Must precede refreshUserActiveTime, which does nothing while checking is off. The old stamp
    // would then stay and the next check would open the prompt again.
    idleCheckEnabled_ = show;
    if (show) {
        host_.logLine(L"MAIN", L"resumeWindows", L"refreshUserActiveTime call");
        refreshUserActiveTime();
    }
    wchar_t line[160];
    std::swprintf(line, std::size(line), L" MainWindow: [%llx] ShowUI:[%ls]",
                  static_cast<unsigned long long>(host_.mainFrameHandle()),
                  show ? L"SW_SHOW" : L"SW_HIDE");
    host_.logLine(L"MAIN", L"resumeWindows", line);
    popupShowCommand_ = show ? kShowShow : kShowHide;
    host_.showProgramWindows(show);
    if (show) {
        const Rect r = host_.mainFrameRect();
        std::swprintf(line, std::size(line),
                      L"ShowWindow called left:[%d] right:[%d] top:[%d] bottom:[%d]", r.left,
                      r.right, r.top, r.bottom);
        host_.logLine(L"MAIN", L"resumeWindows", line);
    } else {
        host_.logLine(L"MAIN", L"resumeWindows", L"ShowWindow called");
    }
}

void IdleSupervisor::showUserBlockFrm() {
    // Releases a lock that is still open, as overwriting lock_ would lose the only pointer to it.
    closeUserBlockFrm();
    lock_ = windows_.createLock(*this);
    if (lock_) lock_->showWindow();
    host_.logLine(L"MAIN", L"showUserBlockFrm", L"UserActionBlockFrm show");
}

void IdleSupervisor::closeUserBlockFrm() {
    host_.logLine(L"MAIN", L"closeUserBlockFrm", L"call");
    if (!lock_) return;
    host_.logLine(L"MAIN", L"closeUserBlockFrm", L"release");
    IdleWindow* lock = lock_;
    lock_ = nullptr;
    lock->releaseWindow();
}

bool IdleSupervisor::HandleMainViewMessage(unsigned message, WParam wParam, LParam) {
    if (message == WM_VEXA_USER_ACTIVE_PROMPT) {
        OnUserActivePromptNotify(wParam);
        return true;
    }
    if (message == WM_VEXA_USER_BLOCK) {
        OnUserBlockNotify(wParam);
        return true;
    }
    return false;
}

void IdleSupervisor::OnUserActivePromptNotify(WParam wParam) {
    // Anything but 1 counts as a refusal, so 0 and 2 both hide the windows and bring up the lock.
    const bool resume = wParam == 1;
    host_.logLine(L"Main", L"OnUserActivePromptNotify", TrueFalse(resume));
    resumeWindows(resume);
    if (!resume) showUserBlockFrm();
}

void IdleSupervisor::OnUserBlockNotify(WParam wParam) {
    const bool unlocked = wParam == 1;
    host_.logLine(L"Main", L"OnUserBlockNotify", TrueFalse(unlocked));
    resumeWindows(unlocked);
    closeUserBlockFrm();
    if (!unlocked) {
        // Set before the main frame closes, because its close handler asks the exit question
        // unless this flag is already up.
        setExitWithoutPrompt();
        host_.closeMainFrame();
    }
}

bool IdlePromptCountdown::tick(std::wstring& label) {
    ++elapsed_;
    // The first tick gives "59" and the 60th "0"; the 61st returns false and leaves the label
    // untouched.
    if (elapsed_ > kSeconds) return false;
    label = std::to_wstring(kSeconds - elapsed_);
    return true;
}

}  // namespace dorvane::vexa::frontend
