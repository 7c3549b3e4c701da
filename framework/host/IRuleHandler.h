#pragma once
// The application's life as the template reports it (initialised, running,
// closing, closed, and its log lines), and the interface of a rule: the object
// a rule library's factory makes, which receives those events.

#include "framework/ISharedObject.h"

namespace qmx {
class IZqContext;
}

namespace qmx::tbx {

class QMX_INTERFACE IAppTemplateEvent {
public:
    virtual int OnInitialized() { return 0; }
    virtual int OnRunning() { return 0; }
    virtual int OnClosing() { return 0; }
    virtual int OnClosed() { return 0; }
    virtual void OnLog(int level, const char* module, const char* proc, const char* detail,
                       int reserved, bool flag) {}

protected:
    ~IAppTemplateEvent() = default;
};

// Implemented by a rule's object beside ISharedObject (reached by a cross-cast).
class QMX_INTERFACE IRuleHandler {
public:
    // processMode: the application runs as a process, not as a service.
    virtual int OnInitialized(const char* name, IZqContext* setting, bool processMode) = 0;
    // Not called by the rule manager.
    virtual int Reserved(void* reserved) = 0;
    virtual int OnRunning() = 0;
    virtual int OnClosing() = 0;
    virtual int OnClosed() = 0;

protected:
    ~IRuleHandler() = default;
};

}  // namespace qmx::tbx
