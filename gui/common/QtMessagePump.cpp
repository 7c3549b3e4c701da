#include "gui/common/QtMessagePump.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>

namespace dorvane::vexa::frontend {

// Lives on the GUI thread. Other threads wake it through an eventfd, which the Qt loop watches:
// nothing is allocated or handed over on the waking thread, the queue itself stays behind the
// router's lock.
class QtMessagePump::Receiver final : public QObject {
public:
    explicit Receiver(MessageRouter& router)
        : router_(router), fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (fd_ < 0) return;
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(fd_, &count, sizeof count);
            router_.processPending();
        });
    }
    ~Receiver() override {
        delete notifier_;
        if (fd_ >= 0) ::close(fd_);
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    bool valid() const { return fd_ >= 0; }
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(fd_, &one, sizeof one);
    }

private:
    MessageRouter& router_;
    int fd_;
    QSocketNotifier* notifier_ = nullptr;
};

QtMessagePump::QtMessagePump(MessageRouter& router)
    : router_(router), receiver_(std::make_unique<Receiver>(router)) {
    router_.bindGuiThread();
    if (!receiver_->valid()) return;
    Receiver* receiver = receiver_.get();
    router_.setWakeup([receiver] { receiver->wake(); });
    receiver->wake();  // anything queued before the pump existed
}

QtMessagePump::~QtMessagePump() {
    router_.setWakeup({});
}

}  // namespace dorvane::vexa::frontend
