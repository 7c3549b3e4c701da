/*
 * Takes the program from its first set-up through login or replay to the main window, and later
 * back down again. InitInstance runs steps that build on each other: the bridge in executor_
 * starts before the login, the login precedes the per-user configuration, and that configuration
 * precedes the pages made from it. Once the window stands, an application-wide event filter feeds
 * the idle clock and the hot keys and blocks input while the idle windows are up. A termination
 * signal travels through a pipe into the event loop and ends in EndSession, while ExitInstance
 * releases windows before the bridge they are subscribed to.
 */
#include "gui/shell/VEXAApp.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>

#include "gui/alerts/AlertWindows.h"
#include "gui/common/DebugTrace.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/Folders.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/QtMessagePump.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/PlainTextLabels.h"
#include "gui/controls/ScrollBarStyle.h"
#include "gui/foreign/InstallForeignWindows.h"
#include "gui/info/web/InfoWindows.h"
#include "gui/marketdata/InstallMarketDataWindows.h"
#include "gui/orderbook/InstallOrderBookWindows.h"
#include "gui/orders/trade/TradeWindows.h"
#include "gui/orders/windows/InstallOrderWindows.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/settings/SettingsContext.h"
#include "gui/settings/SettingsStartup.h"
#include "gui/settings/SettingsWindows.h"
#include "gui/settings/UserFunctionKeyPage.h"
#include "gui/settings/UserProfilePage.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/login/LoginFrm.h"
#include "gui/shell/login/WebPageOpener.h"
#include "platform/IniFile.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr wchar_t kUpdaterPath[] = L"Update/VEXAupdate";
constexpr char kDefaultUpdateIndex[] = "https://update.dorvane.com/VEXA32/upgradeIndex.txt";

// Decodes the bytes as UTF-8. Where wchar_t has 32 bits, a four-byte UTF-8 character becomes a
// single wchar_t, so the lengths of the input and the result can differ.
std::wstring Widen(const std::string& text) {
    return QString::fromStdString(text).toStdWString();
}

// What the login dialog asks of the application.
class AppLoginHost final : public LoginHost {
public:
    AppLoginHost(AgentExecutor& executor, ApplicationController& controller)
        : executor_(executor), controller_(controller) {}
    void connect(int networkIndex) override { executor_.connect(networkIndex); }
    void setLoginId(const std::wstring& loginId) override { executor_.setLoginId(loginId); }
    void setUsePort80(bool usePort80) override { executor_.setUsePort80(usePort80); }
    std::wstring getProductName() override { return AgentExecutor::getProductName(); }
    std::wstring getProductVersion() override { return GetProductVersion(); }
    // The password goes to the controller, unlike the login id and the port choice, which go to
    // the executor.
    void setLoginPassword(std::wstring_view password) override {
        controller_.setLoginPassword(password);
    }
    AppConfig& getAppConfig() override { return controller_.getAppConfig(); }

private:
    AgentExecutor& executor_;
    ApplicationController& controller_;
};

// The login dialog's events from the bridge.
class LoginEvents final : public EventWindow {
public:
    // registration_ is the last member, so the window handle exists only after both references are
    // set, and the subscription in the body can use it at once.
    LoginEvents(AgentExecutor& executor, LoginFrm& dialog)
        : executor_(executor), dialog_(dialog), registration_(executor.windows(), *this) {
        executor_.subscribe(registration_.handle(), kLoginEventMask | kPasswordChangeEventMask);
    }
    // Runs before registration_ is destroyed, so the handle is still valid when the subscription
    // is withdrawn.
    ~LoginEvents() override { executor_.unsubscribe(registration_.handle()); }
    // wParam means something different for each message: a number for the gateway state and the
    // progress, a pointer to the result structure for the two results. A new case must follow what
    // the sender of that message puts there.
    LResult OnEventMessage(unsigned message, WParam wParam, LParam) override {
        switch (message) {
            case WM_VEXA_GATEWAY_STATE:
                dialog_.OnGatewayState(wParam == 1);
                break;
            case WM_VEXA_LOGIN_PROGRESS:
                dialog_.OnLoginProgress(static_cast<int>(wParam));
                break;
            case WM_VEXA_LOGIN_RESULT:
                dialog_.OnLoginResult(reinterpret_cast<const UserLoginResult*>(wParam));
                break;
            case WM_VEXA_PASSWORD_CHANGE_RESULT:
                dialog_.OnPasswordChangeResult(
                    reinterpret_cast<const PasswordChangeResult*>(wParam));
                break;
            default:
                break;
        }
        return 0;
    }

private:
    AgentExecutor& executor_;
    LoginFrm& dialog_;
    WindowRegistration registration_;
};

}  // namespace

std::wstring UpdateIndexAddress() {
    // Reads the setting anew at each call and hands over the built-in address as the default.
    return Widen(::vexa::platform::ReadSetting("Update", "IndexAddress", kDefaultUpdateIndex));
}

bool LaunchUpdater(const std::wstring& programFolder, const std::wstring& indexAddress) {
    const std::wstring path = JoinPath(programFolder, kUpdaterPath);
    if (!PathExists(path)) {
        DebugPrintfW(L"VEXA: no updater at %ls; start-up goes on\n", path.c_str());
        return false;
    }
    const std::wstring lines = L"VEXA\nVEXA\nDorvaneVEXA_Mutex\n" + indexAddress + L"\n";
    if (!StartProgram(path, {lines}))
        DebugPrintfW(L"VEXA: the updater %ls could not be started\n", path.c_str());
    return true;
}

WParam InputFilter::HotKeyOf(int qtKey) {
    switch (qtKey) {
        // Only the key code is looked at, not the modifiers, so Shift+F5 maps to the same value as
        // F5. The 0 for other keys doubles as "no hot key" in eventFilter: F3 gives 0 and nothing
        // is broadcast.
        case Qt::Key_F1:
            return kVirtualKeyF1;
        case Qt::Key_F2:
            return kVirtualKeyF2;
        case Qt::Key_F5:
            return kVirtualKeyF5;
        case Qt::Key_F6:
            return kVirtualKeyF6;
        default:
            return 0;
    }
}

namespace {

// Decides what the idle windows hold back. Shortcuts, touch, tablet and drag events belong here
// beside plain keys and clicks, since each of them could otherwise work a window behind the lock.
// Paint, timer and similar events give false and keep flowing.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// While the program is idle-locked: the prompt and the lock, and a modal box one of them raised
// (the lock's wrong-password message), which is the only other window a user can reach then.
bool TakesInputWhileIdle(const QWidget& widget) {
    const QWidget* window = widget.window();
    if (window == nullptr) return false;
    if (info_kit::IsIdleWindow(*window)) return true;
    // Qt names only the topmost modal widget here, so a box lying under another modal one does not
    // pass.
    return window == QApplication::activeModalWidget() && window->isVisible();
}

}  // namespace

// Every object's events pass here, Qt WebEngine's own among them, whose type information that
// library keeps to itself: the sanitizer's type check of the widget cast below (made only after
// isWidgetType) cannot see it and would stop the program on a mouse move over a web page.
__attribute__((no_sanitize("vptr"))) bool InputFilter::eventFilter(QObject* watched,
                                                                   QEvent* event) {
    // An event travels through several objects (window, focus widget, its parents); act on
    // the first widget it reaches only.
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (IsUserInput(event->type()) && idleWindowsUp_ && idleWindowsUp_()) {
        // Nothing behind the prompt or the lock acts, and no key reaches the hot-key windows:
        // their quick orders would go out past the lock.
        if (!TakesInputWhileIdle(*widget)) return true;
        // Qt sends ShortcutOverride ahead of the KeyPress for the same key, so these two types are
        // let through without counting as input of their own.
        if (onInput_ && event->type() != QEvent::ShortcutOverride &&
            event->type() != QEvent::Shortcut)
            onInput_();
        return false;
    }
    QWidget* focus = QApplication::focusWidget();
    switch (event->type()) {
        case QEvent::KeyPress: {
            // An ignored key press climbs from the focus widget to its parents and would pass here
            // once for each. Only the focus widget's turn counts, or the window's when nothing has
            // the focus; without this test one F1 could be broadcast several times.
            if (focus != nullptr ? widget != focus : !widget->isWindow()) return false;
            // Comes before the broadcast: the callback set in InitInstance makes the pages still
            // missing, so that their windows exist when the hot key goes out.
            if (onInput_) onInput_();
            const auto* key = static_cast<QKeyEvent*>(event);
            if (const WParam vk = HotKeyOf(key->key())) {
                // Laid out like the lParam of a Windows key-down message: repeat count 1 in the
                // low bits, the scan code from bit 16 up, and bit 30 set when the key was already
                // down. Scan code 0x43 gives 0x00430001 on the first press and 0x40430001 on
                // auto-repeat.
                const LParam keyData = static_cast<LParam>(key->nativeScanCode() << 16) |
                                       (key->isAutoRepeat() ? (LParam{1} << 30) : 0) | 1;
                bridge_.broadcastHotKey(vk, keyData);
            }
            return false;
        }
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            if (onInput_) onInput_();
            return false;
        default:
            return false;
    }
}

namespace {

// The self-pipe the signal handlers write to; the watch reads it in the event loop.
int g_sessionEndPipe[2] = {-1, -1};
// The grace for the orderly end starts with the first signal.
volatile sig_atomic_t g_sessionEndSeen = 0;

// Runs in signal context, where only async-signal-safe calls such as alarm and write are allowed;
// no Qt call, allocation or lock may be added. errno is put back because the interrupted code may
// be about to read it.
void OnSessionEndSignal(int) {
    const int saved = errno;
    // Only the first signal starts the timer. With a grace of 10 seconds, a second SIGTERM after 8
    // seconds leaves 2 to run instead of starting another 10.
    if (g_sessionEndSeen == 0) {
        g_sessionEndSeen = 1;
        ::alarm(kSessionEndGraceSeconds);
    }
    const char byte = 1;
    // The byte's value carries nothing; its arrival wakes the event loop. The pipe does not block,
    // so with a full pipe the write fails at once, and the bytes already waiting wake the loop
    // just the same.
    [[maybe_unused]] const ssize_t written = ::write(g_sessionEndPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SessionEndWatch::SessionEndWatch(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {
    // The pipe is process-wide and is kept for a later watch once made. If it cannot be made, no
    // handler is installed and the signals keep the action they had.
    if (g_sessionEndPipe[0] < 0 && ::pipe2(g_sessionEndPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(g_sessionEndPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Empties the pipe, so several signals that came close together can lead to one onEnd_
        // call. The loop ends when read finds nothing and returns -1, which relies on O_NONBLOCK;
        // a blocking pipe would hang the GUI thread here.
        while (::read(g_sessionEndPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (onEnd_) onEnd_();
    });
    // Handlers go in last, when the pipe and its reader exist, so no signal is written to
    // descriptor -1. SA_RESTART lets many interrupted system calls resume instead of failing with
    // EINTR.
    struct sigaction action {};
    action.sa_handler = OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

SessionEndWatch::~SessionEndWatch() {
    // The default action is restored before the alarm is cancelled; in the other order a signal in
    // between could start a new grace that nobody cancels.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // The program ended in time (this is its last step).
    if (g_sessionEndSeen != 0) ::alarm(0);
    // Cleared so that a later watch starts its own grace with its first signal.
    g_sessionEndSeen = 0;
}

// The members are built on router_, which is declared first for that reason. The picker source
// gets a function instead of an agent because it is built before executor_.startup has run; it
// asks for the agent when it needs one.
CVEXAApp::CVEXAApp()
    : executor_(router_),
      pickerSource_([this] { return executor_.getAgent(); }),
      idleWindows_(router_) {}

CVEXAApp::~CVEXAApp() {
    ExitInstance();
}

void CVEXAApp::Log(const wchar_t* action, const wchar_t* text) {
    // Without a logger, as may be the case before the bridge has started, the line is dropped
    // silently.
    if (api::IAppLogger* logger = executor_.getLogger()) logger->infoDesc(L"MAIN", action, text);
}

bool CVEXAApp::InitInstance(StartOptions& options) {
    // Set first, so that a signal during the login also reaches EndSession. One that comes before
    // any event loop runs waits in the pipe, with the grace already counting.
    sessionEnd_ = std::make_unique<SessionEndWatch>([this] { EndSession(); });
    InstallProgramStyle();
    InstallPlainTextLabels();
    pump_ = std::make_unique<QtMessagePump>(router_);
    SetBoxRouter(&router_);
    if (qApp) window_kit::WatchModalsInDelivery(*qApp);

    if (options.updateFlag) {
        WipeCredential(options);
        // Without an updater there is nothing to hand over to: the start-up goes on.
        if (LaunchUpdater(GetProgramFolder(), UpdateIndexAddress())) return false;
    }
    ApplyMiscIniOverride(options);
    controller_.loadConfiguration();
    pickers_ = std::make_unique<PickerDialogs>(controller_.getUIMetrics(), pickerSource_);
    controller_.setSearchDialogs(pickers_.get());

    const int started = executor_.startup(options);
    if (started != 0) {
        // This way out never reaches the wipe further down, so the credential is cleared here.
        WipeCredential(options);
        return false;
    }
    controller_.setLogger(executor_.getLogger());
    // Needs the started executor. The helper created here is also fetched through Instance() when
    // the trade windows are installed, and ExitInstance destroys it.
    InstallOrderWindows(controller_.popups().makers(), controller_, executor_,
                        *OrderActionHelper::Create(&controller_, &executor_));
    Log(L"InitInstance", L"start");
    SetLanguage(controller_.getAppConfig().GetLanguage());
    SetMessageBoxTitle(AgentExecutor::getProductName());
    TellRefusedSettingsFiles();  // Config.ini, VEXA.ini

    // Both fields are copied out before WipeCredential clears the options; each read is given the
    // field's own size as its limit.
    std::wstring loginId = Utf16FieldText(options.loginId, std::size(options.loginId));
    std::wstring credential =
        Utf16FieldText(options.loginCredential, std::size(options.loginCredential));
    WipeCredential(options);
    auto agent = executor_.getAgent();
    bool loggedIn = false;
    // Skipping the login needs a login id; with an empty one the normal login runs in spite of the
    // flag.
    if (options.enableSkipLogin && !loginId.empty()) {
        controller_.setLoginPassword(credential);
        // The size is in bytes: 8 characters of a 4-byte wchar_t make 32. The wipe precedes the
        // replay so that a failed replay, which returns at once, leaves no filled local copy
        // behind.
        SecureWipe(credential.data(), credential.size() * sizeof(wchar_t));
        if (executor_.replayMessageExport(loginId) != 0) return false;
        controller_.getAppConfig().SetLanguage(options.region);
        SetLanguage(options.region);
        agent->setLanguage(options.region);
        executor_.setLoginId(loginId);
        executor_.setUsePort80(false);
        loggedIn = true;
    } else {
        // A replacement set in runLogin takes the place of the dialog altogether. Either way the
        // local credential is wiped on the next line, whether or not the login succeeded.
        loggedIn = runLogin ? runLogin(loginId, credential) : RunLoginDialog(loginId, credential);
        SecureWipe(credential.data(), credential.size() * sizeof(wchar_t));
    }
    if (!loggedIn) return false;

    qmx::ZqSharedPtrT<api::IAccountProfile> profile;
    // Without an agent the profile stays empty, and configure is called with it as it is.
    if (agent) agent->getAccountProfile(std::addressof(profile));
    executor_.enableSubscription();
    controller_.configure(executor_.getLoginId(), profile, options.forceLegacyConfigure != 0);
    TellRefusedSettingsFiles();  // the user's own files
    settingsAgent_ = std::make_unique<ApiSettingsAgent>(agent);
    // Has to come before CreateMainWindow: InstallWindowMakers leaves out the two settings pages
    // while the settings context or windows are null.
    controller_.createSettingsWindows(executor_, settingsAgent_.get());
    if (!CreateMainWindow()) return false;
    Log(L"InitInstance", L"working");

    inputFilter_ = std::make_unique<InputFilter>(
        executor_,
        [this] {
            // Input, hot keys included, finds every page made.
            if (view_ != nullptr) view_->MakeRemainingPages();
            controller_.refreshUserActiveTime();
        },
        [this] {
            // Hidden windows count as locked even when neither the prompt nor the lock exists at
            // that moment. Without a supervisor nothing is blocked.
            const IdleSupervisor* idle = controller_.idleSupervisor();
            return idle != nullptr &&
                   (idle->hasPrompt() || idle->hasLock() || !idle->windowsShown());
        });
    qApp->installEventFilter(inputFilter_.get());
    return true;
}

bool CVEXAApp::RunLoginDialog(const std::wstring& loginId, const std::wstring& credential) {
    AppLoginHost host(executor_, controller_);
    LoginFrm dialog(host, executor_.getAgent(), controller_.getUIMetrics(), DesktopWebPageOpener(),
                    loginId, credential);
    // Declared after the dialog and so destroyed before it: the subscription ends while the dialog
    // is still alive, and no bridge event can reach a dead one.
    LoginEvents events(executor_, dialog);
    return dialog.DoModal() == kDialogOk;
}

void InstallWindowMakers(TabPageMakers& makers, ApplicationController& controller,
                         AgentExecutor& executor) {
    // Pages 5 and 6 are the settings folder's.
    SettingsContext* context = controller.getSettingsContext();
    SettingsWindows* windows = controller.getSettingsWindows();
    // The makers below run long after this function has returned. Capturing this reference by
    // reference binds them to the controller's own object, not to the local name, so the
    // controller, the executor and both pointers must outlive the makers.
    const UIMetrics& metrics = controller.getUIMetrics();
    if (context != nullptr && windows != nullptr) {
        if (!makers.pages[kSettingsTab])
            makers.pages[kSettingsTab] = [&executor, context, windows, &metrics](const QRect& rect,
                                                                                 QWidget* parent) {
                auto* page = new UserProfilePage(*context, executor, *windows, metrics);
                page->CreatePage(rect, parent);
                return static_cast<QWidget*>(page);
            };
        if (!makers.pages[kFunctionKeyTab])
            makers.pages[kFunctionKeyTab] = [&executor, context, &metrics](const QRect& rect,
                                                                           QWidget* parent) {
                auto* page = new UserFunctionKeyPage(*context, executor, metrics);
                page->CreatePage(rect, parent);
                return static_cast<QWidget*>(page);
            };
    }

    InstallOrderBookWindows(makers, controller.popups().makers(), controller, executor);
    // Alerts receive only their own page slot instead of all the makers, so they cannot fill
    // another tab.
    InstallAlertWindows(makers.pages[kAlertTab], controller.popups().makers(), controller,
                        executor);
    InstallForeignWindows(makers, controller.popups().makers(), controller, executor);
    // Instance() hands out the helper made in InitInstance, so that step has to come before this
    // function.
    InstallTradeWindows(controller.popups().makers(), controller, executor,
                        OrderActionHelper::Instance());
    InstallInfoWindows(makers, controller.popups().makers(), controller, executor);
    InstallMarketDataWindows(makers, controller.popups().makers(), controller, executor);
}

bool CVEXAApp::CreateMainWindow() {
    // The makers are filled before the view is built from them. A page offered after that point is
    // not covered by this order.
    InstallWindowMakers(makers_, controller_, executor_);

    // Idle time counts from here; the prompt and the lock report to the main view.
    controller_.startIdleSupervision(idleWindows_);
    frame_ = std::make_unique<CMainFrame>(controller_, executor_);
    // Every window goes at once, none asked (a window that only hides on its close box would
    // refuse the end Qt's quit asks of each window), and every event loop ends, a box's too.
    // A frame closed while hidden (the idle lock) ends the program as well.
    frame_->onExit = [] {
        window_kit::HideEveryWindow();
        // Only from inside a loop: outside every loop an exit would end the next loop at once.
        if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
    };
    view_ = new CVEXAView(controller_, executor_, makers_);
    frame_->setView(view_);
    view_->OnInitialUpdate();
    // Only now is there a handle to give. Supervision has already started by this point, so
    // nothing slow or blocking belongs in between.
    idleWindows_.setMainView(view_->handle());

    auto agent = executor_.getAgent();
    // A missing agent is titled like one without an overridden gateway and with network index 0.
    frame_->setWindowTitle(QString::fromStdWString(MainWindowTitle(
        agent && agent->isGatewayOverridden(), agent ? agent->getNetworkIndex() : 0,
        AgentExecutor::getProductName(), executor_.getLoginId(), GetProductVersion())));
    WindowRect saved;
    // Only the corner is restored here, not the size; with no saved rectangle the frame keeps its
    // default place. Position tracking is switched on after this move, so restoring comes before
    // recording.
    if (controller_.getWindowLayout().getMainRect(saved)) frame_->move(saved.left, saved.top);
    frame_->setTrackPosition(true);
    frame_->show();
    controller_.popups().restoreWindows();
    return true;
}

void CVEXAApp::EndSession() {
    // Closes one box per call and then comes back through a zero timer. With a box opened from
    // another box, the first call rejects the inner one, the second the outer one, and the third,
    // finding none, goes on to the main window.
    if (QWidget* box = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
        else
            box->close();
        // Again once its loop has returned (the asker may ask on).
        QTimer::singleShot(0, sessionEnd_.get(), [this] { EndSession(); });
        return;
    }
    if (frame_)
        controller_.closeMainFrame();
    else
        QCoreApplication::exit(0);
}

// Also runs after a start-up that stopped halfway, so frame_, inputFilter_ and pump_ may be null
// here; resetting them is then harmless. sessionEnd_ is left alone, which keeps a running grace in
// force during the whole teardown.
int CVEXAApp::ExitInstance() {
    if (exited_) return 0;
    exited_ = true;
    // The filter goes first because its callbacks use view_ and controller_, and events can still
    // arrive while the windows are being destroyed.
    if (inputFilter_ && qApp) qApp->removeEventFilter(inputFilter_.get());
    inputFilter_.reset();
    // Windows first (they unsubscribe), then the bridge and the agent.
    controller_.stopIdleSupervision();
    // A plain pointer that does not notice the view's end, so it is cleared before the frame goes.
    view_ = nullptr;
    frame_.reset();
    OrderActionHelper::Destroy();
    // The controller lets go of the logger it got from the executor before the executor shuts
    // down. The closing log line asks the executor directly, so it still works here but would come
    // too late after shutdown.
    controller_.clearLogger();
    if (executor_.getLogger() != nullptr) Log(L"ExitInstance", L"shutdown");
    executor_.shutdown();
    SetBoxRouter(nullptr);
    pump_.reset();
    return 0;
}

}  // namespace dorvane::vexa::frontend
