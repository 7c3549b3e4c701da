#pragma once
#include <memory>

#include "gui/common/MessageRouter.h"

// Drives a MessageRouter from the Qt event loop of the calling thread: that thread becomes the
// router's GUI thread, and a wake-up from any thread makes the loop run the router's queue ahead
// of the repaints waiting on their timers (a posted event). Qt stays out of this
// header.
namespace dorvane::vexa::frontend {

class QtMessagePump {
public:
    // Needs a QCoreApplication; call on its thread. The router must outlive the pump.
    explicit QtMessagePump(MessageRouter& router);
    // Removes the wake-up; what is still queued waits for the next pump or shutdown.
    ~QtMessagePump();
    QtMessagePump(const QtMessagePump&) = delete;
    QtMessagePump& operator=(const QtMessagePump&) = delete;

private:
    class Receiver;
    MessageRouter& router_;
    std::unique_ptr<Receiver> receiver_;
};

}  // namespace dorvane::vexa::frontend
