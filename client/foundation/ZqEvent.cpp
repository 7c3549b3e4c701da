#include "client/foundation/ZqEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace ZqL {

ZqEvent::ZqEvent(bool manualReset, bool initialState)
    : m_fd(eventfd(initialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK)), m_manualReset(manualReset) {}

ZqEvent::~ZqEvent() {
    if (m_fd >= 0) close(m_fd);
}

void ZqEvent::Set() {
    if (m_fd < 0) return;
    const std::uint64_t one = 1;
    // The counter only ever needs to be non-zero; a full counter is still set.
    (void)!write(m_fd, &one, sizeof one);
}

void ZqEvent::Reset() {
    if (m_fd < 0) return;
    std::uint64_t value;
    (void)!read(m_fd, &value, sizeof value);
}

int ZqEvent::Wait(int milliseconds) {
    if (m_fd < 0) return -1;
    using Clock = std::chrono::steady_clock;
    const bool infinite = milliseconds < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : milliseconds);
    for (;;) {
        int timeout = -1;
        if (!infinite) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd pfd{m_fd, POLLIN, 0};
        const int r = poll(&pfd, 1, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) return 0;
        if (pfd.revents & (POLLERR | POLLNVAL)) return -1;
        if (m_manualReset) return 1;
        // Auto-reset: the waiter that reads the counter wins; another waiter
        // that saw it set but lost the read keeps waiting.
        std::uint64_t value;
        if (read(m_fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) return 1;
        if (errno != EAGAIN && errno != EINTR) return -1;
        if (!infinite && Clock::now() >= deadline) return 0;
    }
}

ZqWinHandle::~ZqWinHandle() {
    if (m_fd >= 0) close(m_fd);
}

namespace {

// Named events live in the abstract socket namespace: a bound name is seen by
// every process of the machine and vanishes when its last descriptor closes,
// including when the holder dies.
bool MakeAddress(const char* name, sockaddr_un& addr, socklen_t& length) {
    static constexpr char kPrefix[] = "VEXA.event.";
    if (name == nullptr) return false;
    const std::size_t nameLength = std::strlen(name);
    const std::size_t total = 1 + (sizeof kPrefix - 1) + nameLength;
    if (nameLength == 0 || total > sizeof addr.sun_path) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, kPrefix, sizeof kPrefix - 1);
    std::memcpy(addr.sun_path + 1 + sizeof kPrefix - 1, name, nameLength);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + total);
    return true;
}

}  // namespace

ZqSharedPtrT<ZqSharedObject> ZqCreateUniqueNamedEvent(const char* name) {
    sockaddr_un addr;
    socklen_t length;
    if (!MakeAddress(name, addr, length)) return {};
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
        close(fd);
        return {};
    }
    return ZqSharedPtrT<ZqSharedObject>(new ZqWinHandle(fd));
}

bool ZqNamedEventExists(const char* name) {
    sockaddr_un addr;
    socklen_t length;
    if (!MakeAddress(name, addr, length)) return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Connecting a datagram socket only checks that the name is bound.
    const bool exists = connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0;
    close(fd);
    return exists;
}

}  // namespace ZqL
