#pragma once
#include <QWidget>
#include <functional>

// The main frame: a fixed-size top-level window around the main view that asks before the
// program exits, saves the user's state on exit, remembers where it stands on the screen and
// keeps the navigator beside it.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;

inline constexpr int kTextExitQuestion = 5432;
// Before the exit question: requests whose outcome is still unknown (their list follows).
inline constexpr int kTextUnknownAtExit = 9642;

class CMainFrame : public QWidget {
public:
    // Not owned; both outlive the frame.
    CMainFrame(ApplicationController& controller, AgentExecutor& executor);

    // The view fills the frame; the frame owns it.
    void setView(QWidget* view);
    QWidget* view() const { return view_; }
    // Moves are recorded in the window layout only once this is set (after the start-up's own
    // placement).
    void setTrackPosition(bool track) { trackPosition_ = track; }
    // Runs once the exit was confirmed and everything saved, before the window closes.
    std::function<void()> onExit;
    bool exitConfirmed() const { return exitConfirmed_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The window's frame place into the window layout, while tracked, shown and not minimized;
    // true when noted.
    bool NotePlace();

    ApplicationController& controller_;
    AgentExecutor& executor_;
    QWidget* view_ = nullptr;
    bool trackPosition_ = false;
    bool exitConfirmed_ = false;
};

}  // namespace dorvane::vexa::frontend
