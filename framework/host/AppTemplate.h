#pragma once
// Runs a framework application as a process (the events on a worker thread of
// the template's own until Close) or as a service under systemd (the events on
// the service's main thread; SIGTERM is the stop control and SIGINT the
// shutdown control; the states are logged and told to the notify socket).
// Service mode outside a service manager fails with kZqErrServiceDispatcher.

#include <cstdint>
#include <string>

#include "framework/ZqPlatform.h"
#include "framework/host/IRuleHandler.h"

namespace qmx::tbx {

class IAppTemplate {
public:
    virtual ~IAppTemplate() = default;
    // 0, or kZqErrServiceDispatcher when the application cannot start.
    virtual int Start() = 0;
    // Process mode: ends the worker after the closing events; always 0.
    virtual int Close() = 0;
};

// One template per process: false while another exists (out is then left
// alone). events is not owned and must outlive the template.
bool CreateAppTemplate(const char* name, int reserved, bool processMode, std::uint32_t delay,
                       bool debugBoot, IAppTemplateEvent* events, IAppTemplate** out);

// Service control codes and their answers.
inline constexpr unsigned kServiceControlStop = 1;
inline constexpr unsigned kServiceControlInterrogate = 4;
inline constexpr unsigned kServiceControlShutdown = 5;
// The error of a program that was not started by a service manager.
inline constexpr int kZqErrorFailedServiceControllerConnect = 1063;

class SvrTemplate final : public IAppTemplate {
public:
    SvrTemplate(const char* name, bool processMode, std::uint32_t delay, bool debugBoot,
                IAppTemplateEvent* events);
    ~SvrTemplate() override;
    SvrTemplate(const SvrTemplate&) = delete;
    SvrTemplate& operator=(const SvrTemplate&) = delete;

    int Start() override;
    int Close() override;

    // The service's control handler: stop and shutdown signal the stop event
    // and answer 0; anything else answers 120.
    int HandleControl(unsigned control);

    // Formats into 512 bytes (longer texts are cut) and hands the line to the
    // events' OnLog with this template's module name.
    void Log(int level, const char* proc, bool flag, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

private:
    static unsigned SvrThreadProc(void* param);
    void RunProcess();
    // The service's main: the events and the status reports.
    void StartAdvService();
    int Dispatch();
    // Waits on the stop event until ms milliseconds of the injectable clock
    // have passed since start.
    void WaitStop(std::uint64_t start, std::uint64_t ms);
    void ReportStatus(unsigned state, unsigned checkPoint, unsigned waitHint);

    const bool m_processMode;
    const bool m_debugBoot;
    const std::uint32_t m_delay;
    char m_serviceName[64] = {};
    IAppTemplateEvent* const m_events;
    zq_event* m_stop = nullptr;
    zq_thread* m_worker = nullptr;
    const std::string m_moduleName;
};

}  // namespace qmx::tbx
