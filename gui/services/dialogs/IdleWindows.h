#pragma once
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/services/dialogs/IdleSupervisor.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The idle prompt and the idle lock: top-level windows above every other window of the
// program, that stay while the program's other windows are hidden. Each reports its outcome to the
// main view when it closes (WM_VEXA_USER_ACTIVE_PROMPT, WM_VEXA_USER_BLOCK; wParam 1 or 0) as the
// last thing it does; the supervision releases it afterwards.
namespace dorvane::vexa::frontend {

class UserActivePromptFrm : public QDialog, public IdleWindow {
public:
    static constexpr int kText = 1690;
    static constexpr int kCountdown = 1691;
    static constexpr int kContinueButton = 1692;

    UserActivePromptFrm(MessageRouter& router, WindowHandle mainView, QWidget* parent = nullptr);
    ~UserActivePromptFrm() override;
    // Sets the texts and starts the one-second countdown.
    void CreateModeless();

    void showWindow() override;
    void releaseWindow() override;

    // One countdown tick (the timer calls it; tests too).
    void OnTimer();
    void OnContinue();
    QLabel& CountdownLabel() const { return *countdown_; }
    bool TimerRunning() const { return timer_.isActive(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MessageRouter& router_;
    WindowHandle mainView_;
    IdlePromptCountdown countdownRules_;
    QTimer timer_;
    QLabel* countdown_ = nullptr;
    bool continue_ = false;
    bool reported_ = false;
};

class UserActionBlockFrm : public QDialog, public IdleWindow {
public:
    static constexpr int kText = 1693;
    static constexpr int kPasswordLabel = 1694;
    static constexpr int kSubmitButton = 1695;
    static constexpr int kPasswordEdit = 1696;

    UserActionBlockFrm(IdleSupervisor& supervisor, MessageRouter& router, WindowHandle mainView,
                       QWidget* parent = nullptr);
    ~UserActionBlockFrm() override;
    void CreateModeless();

    void showWindow() override;
    void releaseWindow() override;

    // Submit (the button, or Enter).
    void OnClickedButtonUserActionSubmit();
    QLineEdit& PasswordEdit() const { return *edit_; }
    bool Unlocked() const { return unlocked_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    IdleSupervisor& supervisor_;
    MessageRouter& router_;
    WindowHandle mainView_;
    QLineEdit* edit_ = nullptr;
    bool unlocked_ = false;
    bool reported_ = false;
};

// The supervision's Qt prompt and lock, reporting to the main view's handle.
class QtIdleWindowFactory final : public IdleWindowFactory {
public:
    explicit QtIdleWindowFactory(MessageRouter& router) : router_(router) {}
    void setMainView(WindowHandle mainView) { mainView_ = mainView; }
    IdleWindow* createPrompt(IdleSupervisor& supervisor) override;
    IdleWindow* createLock(IdleSupervisor& supervisor) override;

private:
    MessageRouter& router_;
    WindowHandle mainView_ = kNoWindow;
};

// Hides the program's visible top-level windows except the idle prompt and lock, and shows
// exactly those again, each where it was and at its size, stacked as they stood; for the
// controller's IdleHost::showProgramWindows. A box waiting for an answer is held, not closed
// (window_kit::HoldIfAsking), and asks again above them once they are shown.
class ProgramWindowHider {
public:
    void hideAll();
    void showHidden();
    std::size_t hiddenCount() const { return hidden_.size(); }

private:
    std::vector<QPointer<QWidget>> hidden_;
};

}  // namespace dorvane::vexa::frontend
