#include "gui/common/QtMessagePump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>

namespace dorvane::vexa::frontend {

namespace {
QEvent::Type WakeEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
}  // namespace

// Lives on the GUI thread. A wake-up is a posted event: the queue runs before the repaints
// waiting on their timers, as sent and posted window messages go before painting. Its priority
// stays normal: posted at high priority, a repaint asked for while the queue ran sometimes
// waited for the next wake-up (a quarter of a second on a quote board fed once a quarter). The
// event to post is made here, on the GUI thread, and waits as the spare; a waking thread takes it
// and posts it, so nothing is allocated or handed over there, and at most one wake-up is pending
// (each drains the whole queue).
class QtMessagePump::Receiver final : public QObject {
public:
    explicit Receiver(MessageRouter& router) : router_(router), spare_(new QEvent(WakeEvent())) {}
    ~Receiver() override { delete spare_.load(); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Any thread.
    void wake() {
        if (QEvent* event = spare_.exchange(nullptr))
            QCoreApplication::postEvent(this, event, Qt::NormalEventPriority);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != WakeEvent()) return QObject::event(event);
        // Before draining: what is queued meanwhile wakes the loop again.
        spare_.store(new QEvent(WakeEvent()));
        router_.processPending();
        return true;
    }

private:
    MessageRouter& router_;
    std::atomic<QEvent*> spare_;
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
