#include "gui/common/QtMessagePump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>

namespace dorvane::vexa::frontend {

namespace {
QEvent::Type PumpEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
}  // namespace

// Lives on the GUI thread. One wake-up event is outstanding at most: the flag is cleared before
// the queue runs, so work queued meanwhile posts a new one and is never left behind.
class QtMessagePump::Receiver final : public QObject {
public:
    explicit Receiver(MessageRouter& router) : router_(router) {}

    void wake() {
        if (!pending_.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(PumpEventType()));
    }

    bool event(QEvent* event) override {
        if (event->type() != PumpEventType()) return QObject::event(event);
        pending_.store(false);
        router_.processPending();
        return true;
    }

private:
    MessageRouter& router_;
    std::atomic<bool> pending_{false};
};

QtMessagePump::QtMessagePump(MessageRouter& router)
    : router_(router), receiver_(std::make_unique<Receiver>(router)) {
    router_.bindGuiThread();
    Receiver* receiver = receiver_.get();
    router_.setWakeup([receiver] { receiver->wake(); });
    receiver->wake();  // anything queued before the pump existed
}

QtMessagePump::~QtMessagePump() {
    router_.setWakeup({});
}

}  // namespace dorvane::vexa::frontend
