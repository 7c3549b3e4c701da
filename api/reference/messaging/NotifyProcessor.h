#pragma once
// The handler of the notification queue thread: turns each notification into exactly one call
// of the host's event sink, on that thread, in push order. Every event of the API library
// reaches the host this way, so the host is never called from two threads at once.

#include <memory>

#include "api/include/AgentEvent.h"
#include "api/reference/messaging/NotifyMessage.h"
#include "framework/QueueThread.h"

namespace dorvane::vexa::api {

class NotifyProcessor final
    : public qmx::tbx::QueueThreadHandler<std::shared_ptr<entity::NotifyMessage>> {
public:
    // `sink` is not owned and must outlive the queue thread.
    explicit NotifyProcessor(AgentEvent* sink) : m_sink(sink) {}

    // A type outside 0 to 19, a null message and a message of a payload type whose payload is
    // missing make no call.
    void Handle(std::shared_ptr<entity::NotifyMessage>* message) override;

    // The one call for `message`; false when it makes none.
    static bool Dispatch(AgentEvent& sink, const entity::NotifyMessage& message);

private:
    AgentEvent* m_sink;
};

using NotifyQueue = qmx::tbx::QueueThread<NotifyProcessor>;

}  // namespace dorvane::vexa::api
