#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "gui/common/AgentExecutor.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/StartOptions.h"
#include "gui/controller/ApplicationController.h"
#include "gui/services/dialogs/IdleWindows.h"
#include "gui/services/dialogs/PickerDialogs.h"
#include "gui/settings/ApiSettingsAgent.h"
#include "gui/shell/TabPages.h"

class QEvent;
class QSocketNotifier;

// The application object: the whole start-up (command line, updater hand-off, the API
// library, login or replay, per-user configuration, main window), the input filter that feeds
// the idle supervision and the hot-key windows, and the exit.
namespace dorvane::vexa::frontend {

class CMainFrame;
class CVEXAView;
class QtMessagePump;

// The end of the desktop session (or a terminal's hang-up, a kill): SIGTERM and SIGHUP reach
// `onEnd` on the GUI thread, through the event loop that runs when they come. Should the
// program not have ended kSessionEndGraceSeconds after the first of them, the signal's own
// default action (SIGALRM's) ends it: a session that ends does not wait on a program that hangs.
inline constexpr unsigned kSessionEndGraceSeconds = 10;
class SessionEndWatch : public QObject {
public:
    explicit SessionEndWatch(std::function<void()> onEnd);
    ~SessionEndWatch() override;
    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;

private:
    std::function<void()> onEnd_;
    QSocketNotifier* notifier_ = nullptr;
};

// "Update/VEXAupdate" in `programFolder`: when it exists it is started with the four lines it
// expects (program name, program file, mutex name, update index address) as one argument, and
// true comes back; when it is missing the fact is traced and false comes back.
bool LaunchUpdater(const std::wstring& programFolder, const std::wstring& indexAddress);
// The update index address ([Update] IndexAddress).
std::wstring UpdateIndexAddress();

// Stamps the time of every key and mouse input and raises the hot-key event for F1, F2, F5 and
// F6 (key down); it never eats an event, so the key still reaches its window. While
// `idleWindowsUp` says the idle prompt or lock is up, no hot key is raised and only those two
// windows (and a modal box over them) take input: every other input is eaten.
class InputFilter : public QObject {
public:
    InputFilter(EventBridge& bridge, std::function<void()> onInput,
                std::function<bool()> idleWindowsUp = {})
        : bridge_(bridge), onInput_(std::move(onInput)), idleWindowsUp_(std::move(idleWindowsUp)) {}
    // The Windows virtual key of a Qt key among F1, F2, F5, F6; 0 for any other key.
    static WParam HotKeyOf(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EventBridge& bridge_;
    std::function<void()> onInput_;
    std::function<bool()> idleWindowsUp_;
};

// The pages and windows of every window folder, as the program offers them after the login
// (the settings pages need the controller's settings windows; a page already offered stays).
void InstallWindowMakers(TabPageMakers& makers, ApplicationController& controller,
                         AgentExecutor& executor);

class CVEXAApp {
public:
    CVEXAApp();
    ~CVEXAApp();
    CVEXAApp(const CVEXAApp&) = delete;
    CVEXAApp& operator=(const CVEXAApp&) = delete;

    // The start-up, with the command line already in `options` (the credential is wiped
    // here). Needs the QApplication. True to run the event loop; false ends the program.
    bool InitInstance(StartOptions& options);
    // Tears down in the order every ending path needs: windows, bridge, agent. Idempotent.
    int ExitInstance();
    // Ends the program without the exit question, as the lock's exit does (the session of the
    // desktop ends): the boxes open are answered "no" first, so that no window ends beneath the
    // loop of a box it asked; then the main window closes as every exit does (saving), or,
    // before there is one, the login ends.
    void EndSession();

    AgentExecutor& executor() { return executor_; }
    MessageRouter& router() { return router_; }
    ApplicationController& controller() { return controller_; }
    CMainFrame* mainFrame() const { return frame_.get(); }
    CVEXAView* mainView() const { return view_; }
    // Pages that later folders offer (tests may set them before InitInstance).
    TabPageMakers& pageMakers() { return makers_; }
    // The modal login; tests replace it (true when the login finished).
    std::function<bool(const std::wstring& loginId, const std::wstring& credential)> runLogin;

private:
    bool RunLoginDialog(const std::wstring& loginId, const std::wstring& credential);
    bool CreateMainWindow();
    void Log(const wchar_t* action, const wchar_t* text);

    MessageRouter router_;
    AgentExecutor executor_;
    // The settings pages' agent; made after the login.
    std::unique_ptr<ApiSettingsAgent> settingsAgent_;
    // The pickers, and the idle prompt and lock; both outlive the controller that uses them.
    ApiPickerSource pickerSource_;
    std::unique_ptr<PickerDialogs> pickers_;
    QtIdleWindowFactory idleWindows_;
    ApplicationController controller_;
    std::unique_ptr<QtMessagePump> pump_;
    std::unique_ptr<InputFilter> inputFilter_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<SessionEndWatch> sessionEnd_;
    CVEXAView* view_ = nullptr;
    TabPageMakers makers_;
    bool exited_ = false;
};

}  // namespace dorvane::vexa::frontend
