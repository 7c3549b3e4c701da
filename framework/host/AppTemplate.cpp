/*
 * Drives one IAppTemplateEvent object through its initialise, run and close events, on a worker
 * thread in process mode or on a service thread watched by Dispatch. Both paths wait on the stop
 * event m_stop between OnRunning and OnClosing. In process mode Close or the destructor sets it
 * and joins the worker. In service mode a signal handler writes a control byte into a pipe,
 * Dispatch reads it and HandleControl sets the event. Start therefore returns at once in process
 * mode but blocks until the end in service mode.
 */
#include "framework/host/AppTemplate.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "framework/ILogger.h"
#include "framework/ZqResult.h"
#include "framework/host/ZqClockWait.h"

namespace qmx::tbx {

namespace {

// The template of the process: the service's main thread and the signal
// handlers find it here.
std::mutex g_slotLock;
// Guarded by g_slotLock. It marks the one live template and does not own it; the destructor
// empties it again.
SvrTemplate* g_slot = nullptr;

// Control codes written by the signal handlers, read by the dispatcher.
std::atomic<int> g_controlPipe{-1};

// The handler may interrupt any code, so it keeps to an atomic load and write(), which is allowed
// in signal handlers, and puts errno back for the code it interrupted.
void OnControlSignal(int signal) {
    const int saved = errno;
    const int fd = g_controlPipe.load();
    const unsigned char control = signal == SIGTERM ? kServiceControlStop : kServiceControlShutdown;
    // -1 means no dispatcher is running, and the signal is then dropped.
    if (fd >= 0) {
        // The pipe does not block, so a full one loses this byte instead of hanging the handler;
        // the bytes already waiting still bring the stop.
        [[maybe_unused]] const ssize_t n = write(fd, &control, 1);
    }
    errno = saved;
}

// Either variable is enough: systemd sets INVOCATION_ID for units that have no notify socket too.
bool UnderServiceManager() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    const char* invocation = std::getenv("INVOCATION_ID");
    return (socket != nullptr && *socket != '\0') || (invocation != nullptr && *invocation != '\0');
}

// Tells systemd about a state change when it gave a notify socket.
void Notify(const char* message) {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (path == nullptr || (path[0] != '/' && path[0] != '@')) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(path);
    // The path must leave room for its terminating zero: with a sun_path of 108 bytes, as on
    // Linux, 107 characters is the longest accepted.
    if (length >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path, length);
    if (path[0] == '@') address.sun_path[0] = '\0';  // abstract namespace
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // The address length covers just the bytes of the name, because in the abstract namespace
    // trailing zeros would count as part of it. The result is ignored: a lost notice must not stop
    // the service.
    sendto(fd, message, std::strlen(message), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
    close(fd);
}

// Win32 service states, kept for the log lines.
constexpr unsigned kServiceStopped = 1;
constexpr unsigned kServiceStartPending = 2;
constexpr unsigned kServiceStopPending = 3;
constexpr unsigned kServiceRunning = 4;

const char* StateName(unsigned state) {
    switch (state) {
        case kServiceStopped:
            return "stopped";
        case kServiceStartPending:
            return "start pending";
        case kServiceStopPending:
            return "stop pending";
        case kServiceRunning:
            return "running";
        default:
            return "unknown";
    }
}

constexpr const char* kProcStart = "qmx::tbx::SvrTemplate::Start";
constexpr const char* kProcClose = "qmx::tbx::SvrTemplate::Close";
constexpr const char* kProcThread = "qmx::tbx::SvrTemplate::SvrThreadProc";
constexpr const char* kProcService = "qmx::tbx::SvrTemplate::StartAdvService";
constexpr const char* kProcServiceShort = "SvrTemplate::StartAdvService";

}  // namespace

bool CreateAppTemplate(const char* name, int, bool processMode, std::uint32_t delay, bool debugBoot,
                       IAppTemplateEvent* events, IAppTemplate** out) {
    if (events == nullptr || out == nullptr) return false;
    std::lock_guard lock(g_slotLock);
    // The lock is held from this test until the slot is filled, so two callers cannot both get a
    // template.
    if (g_slot != nullptr) return false;
    auto* made = new (std::nothrow) SvrTemplate(name, processMode, delay, debugBoot, events);
    if (made == nullptr) return false;
    // The caller owns the template through the returned pointer; deleting it frees the slot.
    g_slot = made;
    *out = made;
    return true;
}

SvrTemplate::SvrTemplate(const char* name, bool processMode, std::uint32_t delay, bool debugBoot,
                         IAppTemplateEvent* events)
    : m_processMode(processMode),
      m_debugBoot(debugBoot),
      m_delay(delay),
      m_events(events),
      m_moduleName(name != nullptr ? name : "") {
    zq_strcpy_s(m_serviceName, sizeof m_serviceName, m_moduleName.c_str());
    // WaitStop and the later wait before closing both look at this event, so a stop during the
    // start delay depends on it staying signalled.
    zq_event_create(true, false, &m_stop);
}

// The worker runs the rules' closing events before the template goes; the
// process-wide slot is freed for a later template.
SvrTemplate::~SvrTemplate() {
    // The worker uses m_stop and m_events, so it must have ended before the event is destroyed.
    // After Close m_worker is null and this step is skipped.
    if (m_worker != nullptr) {
        zq_event_set(m_stop);
        zq_thread_join(m_worker);
        m_worker = nullptr;
    }
    zq_event_destroy(m_stop);
    std::lock_guard lock(g_slotLock);
    // A template built directly, not through CreateAppTemplate, never took the slot and must not
    // empty it for another.
    if (g_slot == this) g_slot = nullptr;
}

void SvrTemplate::Log(int level, const char* proc, bool flag, const char* format, ...) {
    char text[512] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_events->OnLog(level, m_moduleName.c_str(), proc, text, 0, flag);
}

int SvrTemplate::Start() {
    if (m_processMode) {
        Log(exl::kLogDebug, kProcStart, false, "%s", "work mode is process");
        if (m_worker != nullptr) return kZqErrInvalidArg;  // a template runs once
        zq_set_last_error();
        if (const int rc =
                zq_thread_create(&m_worker, 0, kZqPriorityNormal, &SvrThreadProc, this, nullptr);
            rc != 0) {
            // Close and the destructor take a non-null m_worker as a thread to join, so a failed
            // start must leave it null.
            m_worker = nullptr;
            Log(exl::kLogException, kProcStart, false, "failed to start %d", rc);
            return kZqErrServiceDispatcher;
        }
        return 0;
    }
    Log(exl::kLogDebug, "SvrTemplate::Start", false, "%s", "work mode is service");
    if (!UnderServiceManager()) {
        Log(exl::kLogException, kProcStart, true, "failed to start %d",
            kZqErrorFailedServiceControllerConnect);
        return kZqErrServiceDispatcher;
    }
    // This blocks until the service's main has ended. A non-zero result means the dispatcher could
    // not be set up; failures of the events are logged by StartAdvService and do not show here.
    if (const int rc = Dispatch(); rc != 0) {
        Log(exl::kLogException, kProcStart, true, "failed to start %d", rc);
        return kZqErrServiceDispatcher;
    }
    return 0;
}

// The join lasts until RunProcess has returned, so OnClosed is done when this returns. In service
// mode there is no worker, and just the two log lines are written.
int SvrTemplate::Close() {
    Log(exl::kLogDebug, kProcClose, false, "%s", "begin");
    if (m_worker != nullptr) {
        zq_event_set(m_stop);
        zq_thread_join(m_worker);
        m_worker = nullptr;
    }
    Log(exl::kLogDebug, kProcClose, false, "%s", "end");
    return 0;
}

int SvrTemplate::HandleControl(unsigned control) {
    if (control == kServiceControlStop || control == kServiceControlShutdown) {
        zq_event_set(m_stop);
        return 0;
    }
    return kZqErrorCallNotImplemented;
}

// The wait is cut into slices and the clock is read again after each, since the injectable clock
// need not move in step with the real wait. With ms 5000 and 4990 already passed, the last slice
// is at most 10. Callers take start before logging, so that time counts towards the delay.
void SvrTemplate::WaitStop(std::uint64_t start, std::uint64_t ms) {
    for (;;) {
        const std::uint64_t elapsed = detail::ClockNowMs() - start;
        if (elapsed >= ms) return;
        int waitCode = 0;
        const auto slice = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(ms - elapsed, detail::kClockSliceMs));
        zq_event_wait(m_stop, slice, &waitCode);
        if (waitCode == kZqWaitSignalled) return;  // closing: go straight on
    }
}

unsigned SvrTemplate::SvrThreadProc(void* param) {
    static_cast<SvrTemplate*>(param)->RunProcess();
    return 0;
}

void SvrTemplate::RunProcess() {
    // Debug boot takes the place of the delay: with both set there is no wait.
    if (m_debugBoot) {
        // There is no one to press a button here: the box becomes a line.
        std::fprintf(stderr, "please press ok to continue: This is debug boot proc\n");
    } else if (m_delay > 0) {
        const std::uint64_t from = detail::ClockNowMs();
        Log(exl::kLogDebug, kProcThread, false, "delay %d seconds", static_cast<int>(m_delay));
        // Widening before the multiplication matters: 4294968 seconds times 1000 no longer fits 32
        // bits.
        WaitStop(from, static_cast<std::uint64_t>(m_delay) * 1000);
    }
    // OnRunning is called only after OnInitialized answered 0. Whichever of them fails, the wait
    // is skipped and both closing events still run.
    if (m_events->OnInitialized() == 0 && m_events->OnRunning() == 0) {
        Log(exl::kLogInfo, kProcThread, false, "%s", "service is working now");
        int waitCode = 0;
        zq_event_wait(m_stop, kZqInfinite, &waitCode);
    }
    m_events->OnClosing();
    const int closed = m_events->OnClosed();
    Log(exl::kLogDebug, kProcThread, false, "close retcode %d", closed);
}

// The dispatcher: runs the service's main on its own thread and turns the
// stop and shutdown signals into controls until that thread ends.
int SvrTemplate::Dispatch() {
    int controls[2] = {-1, -1};
    int ended[2] = {-1, -1};
    // Both ends of the control pipe are non-blocking: the handler must not hang on a full pipe,
    // and the read loop below ends when the pipe is empty.
    if (pipe2(controls, O_CLOEXEC | O_NONBLOCK) != 0) return kZqErrorNotEnoughMemory;
    if (pipe2(ended, O_CLOEXEC) != 0) {
        close(controls[0]);
        close(controls[1]);
        return kZqErrorNotEnoughMemory;
    }
    // The descriptor is published before the handlers are installed, so that a signal arriving
    // right away finds the pipe.
    g_controlPipe.store(controls[1]);
    struct sigaction action {};
    action.sa_handler = &OnControlSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets many interrupted system calls in other code carry on. poll is not restarted
    // on Linux, hence the EINTR test below.
    action.sa_flags = SA_RESTART;
    struct sigaction previousTerm {};
    struct sigaction previousInt {};
    sigaction(SIGTERM, &action, &previousTerm);
    sigaction(SIGINT, &action, &previousInt);

    // This lives on the dispatcher's stack and is used by the service thread, which is sound
    // because the thread is joined before this function returns.
    struct Service {
        SvrTemplate* self;
        int endedFd;
    } service{this, ended[1]};
    zq_thread* thread = nullptr;
    const int rc = zq_thread_create(
        &thread, 0, kZqPriorityNormal,
        [](void* param) -> unsigned {
            auto* m = static_cast<Service*>(param);
            m->self->StartAdvService();
            const unsigned char done = 1;
            // The byte wakes the poll below, which otherwise has no way to learn that the
            // service's main has returned.
            [[maybe_unused]] const ssize_t n = write(m->endedFd, &done, 1);
            return 0;
        },
        &service, nullptr);
    if (rc == 0) {
        pollfd fds[2] = {{controls[0], POLLIN, 0}, {ended[0], POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
            if ((fds[0].revents & POLLIN) != 0) {
                unsigned char control = 0;
                // Several signals may have queued up, so the pipe is read until it is empty.
                while (read(controls[0], &control, 1) == 1) {
                    HandleControl(control);
                }
            }
            if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) break;
        }
        zq_thread_join(thread);
    }
    // The order matters: the old handlers come back first, then the descriptor is withdrawn, and
    // the pipe is closed last. Closing it earlier could let the handler write to a closed or
    // reused descriptor.
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
    g_controlPipe.store(-1);
    for (const int fd : {controls[0], controls[1], ended[0], ended[1]}) close(fd);
    // This is the result of creating the thread, not of the service's work.
    return rc;
}

// The check point and the wait hint go to the log alone. READY=1 tells systemd that the start is
// complete, and STOPPING=1 that the shutdown has begun.
void SvrTemplate::ReportStatus(unsigned state, unsigned checkPoint, unsigned waitHint) {
    Log(exl::kLogDebug, kProcService, false, "service status %s check point %u wait hint %u",
        StateName(state), checkPoint, waitHint);
    switch (state) {
        case kServiceRunning:
            Notify("READY=1\nSTATUS=running");
            break;
        case kServiceStopPending:
            Notify("STOPPING=1\nSTATUS=stopping");
            break;
        case kServiceStartPending:
            Notify("STATUS=starting");
            break;
        default:
            Notify("STATUS=stopped");
            break;
    }
}

void SvrTemplate::StartAdvService() {
    // The delay passes before the first status report. Debug boot is not looked at on this path.
    if (m_delay > 0) {
        const std::uint64_t from = detail::ClockNowMs();
        Log(exl::kLogDebug, kProcService, false, "delay %d seconds", static_cast<int>(m_delay));
        WaitStop(from, static_cast<std::uint64_t>(m_delay) * 1000);
    }
    Log(exl::kLogInfo, kProcService, true, "%s", "service is starting");
    // Check points of a full run: 1000 start pending, 2000 running, 2001 and 2002 stop pending,
    // 2003 stopped.
    unsigned checkPoint = 1000;
    ReportStatus(kServiceStartPending, checkPoint, 0);
    Log(exl::kLogDebug, kProcService, false, "%s", "do OnInitialized");
    zq_set_last_error();
    if (const int rc = m_events->OnInitialized(); rc != 0) {
        Log(exl::kLogException, kProcService, true, "OnInitialized failed retcode %d", rc);
        // After a failed OnInitialized just OnClosed is called, without OnClosing; process mode
        // calls both.
        m_events->OnClosed();
        ReportStatus(kServiceStopped, 2000, 0);
        return;
    }
    checkPoint = 2000;
    // Running is reported before OnRunning is called, so a failure there reaches systemd as a stop
    // after a completed start.
    ReportStatus(kServiceRunning, checkPoint, 0);
    Log(exl::kLogDebug, kProcService, false, "%s", "do OnRunning");
    if (const int rc = m_events->OnRunning(); rc == 0) {
        Log(exl::kLogInfo, kProcServiceShort, true, "%s", "service is working");
        int waitCode = 0;
        // HandleControl, on the dispatcher's thread, ends this wait.
        zq_event_wait(m_stop, kZqInfinite, &waitCode);
    } else {
        // There is no early return here: a failed OnRunning goes through the same closing steps as
        // a normal stop.
        Log(exl::kLogException, kProcServiceShort, true, "OnRunning failed retcode %d", rc);
    }
    Log(exl::kLogDebug, kProcServiceShort, false, "%s", "do OnClosing");
    ReportStatus(kServiceStopPending, ++checkPoint, 2000);
    m_events->OnClosing();
    Log(exl::kLogDebug, kProcServiceShort, false, "%s", "do OnClosed");
    ReportStatus(kServiceStopPending, ++checkPoint, 2000);
    m_events->OnClosed();
    ReportStatus(kServiceStopped, ++checkPoint, 0);
    Log(exl::kLogInfo, kProcServiceShort, true, "%s", "service is closed");
}

}  // namespace qmx::tbx
