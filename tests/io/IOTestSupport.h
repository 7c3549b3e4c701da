#pragma once
// Shared pieces of the IO tests: a work thread that carries IO events to one
// dispatcher thread (as the client session does), an open IO manager with
// that thread, a recording endpoint, a test clock and a loopback peer made of
// plain POSIX sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/foundation/ZqWorkDispatcher.h"
#include "client/io/ZqIOManager.h"
#include "platform/Clock.h"

namespace ZqL::IO::test {

using namespace std::chrono_literals;

inline constexpr auto kWaitLimit = 5s;

struct WorkItem {
    ZqSharedPtrT<ZqIODevice> device;
    ZqIOEventID id = IOEventConnected;
    std::function<void()> work;
};

// The owner's work thread: every IO event is queued to its dispatcher thread,
// where the manager's own handling runs.
class WorkThread : public ZqSingleThreadWorkDispatcherT<WorkItem>, public ZqIOManagerHandler {
    using Base = ZqSingleThreadWorkDispatcherT<WorkItem>;

public:
    WorkThread() : Base(-1) {}
    ~WorkThread() override { Stop(); }

    using Base::Start;
    bool Start() { return Base::Start(256, nullptr); }

    bool OnIOEvent(ZqIOManager*, ZqSharedPtrT<ZqIODevice> device, ZqIOEventID id) override {
        return Post(WorkItem{std::move(device), id, {}});
    }

    void HandleItem(WorkItem& item) override {
        if (item.work) {
            item.work();
        } else {
            if (!item.device && observer) observer(item.id, true);
            manager->OnIOEvent(manager.Get(), item.device, item.id);
            if (!item.device && observer) observer(item.id, false);
        }
        CheckWatch();
    }

    // Runs fn on the dispatcher thread and waits for it; false when it could
    // not be queued or did not finish in time. The dispatcher's own Run is private: this one
    // only shares its name.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    bool Run(std::function<void()> fn) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        if (!Post(WorkItem{{}, IOEventConnected, [fn = std::move(fn), done] {
                               fn();
                               done->set_value();
                           }})) {
            return false;
        }
        return finished.wait_for(kWaitLimit) == std::future_status::ready;
    }
#ifdef __clang__
#pragma clang diagnostic pop
#endif

    // Waits until `condition` holds; it runs on the dispatcher thread, first at once and then
    // after every item handled there (where everything it may read changes), so it may read
    // dispatcher-only state. False when it does not hold within kWaitLimit.
    bool WaitUntil(std::function<bool()> condition) {
        auto met = std::make_shared<std::promise<void>>();
        std::future<void> done = met->get_future();
        if (!Run([&] {
                m_watch = std::move(condition);
                m_met = met;
                CheckWatch();
            })) {
            return false;
        }
        const bool ok = done.wait_for(kWaitLimit) == std::future_status::ready;
        // The condition may refer to the caller's frame: it goes before this returns.
        Run([&] {
            m_watch = nullptr;
            m_met.reset();
        });
        return ok;
    }

    ZqSharedPtrT<ZqIOManager> manager;
    // Sees each of the manager's own events before and after its handling.
    std::function<void(ZqIOEventID, bool before)> observer;

private:
    void CheckWatch() {
        if (m_watch && m_watch()) {
            m_met->set_value();
            m_watch = nullptr;
            m_met.reset();
        }
    }

    // Dispatcher thread only.
    std::function<bool()> m_watch;
    std::shared_ptr<std::promise<void>> m_met;
};

// A thread-safe list of what happened, with waits bounded in time.
class EventLog {
public:
    void Add(std::string event) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }

    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }

    std::size_t Count(const std::string& event) const {
        std::lock_guard<std::mutex> lock(m_lock);
        return CountLocked(event);
    }

    // Waits until `event` has been seen `n` times.
    bool WaitFor(const std::string& event, std::size_t n = 1) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kWaitLimit, [&] { return CountLocked(event) >= n; });
    }

    // Waits until `n` events starting with `prefix` have been seen.
    bool WaitForPrefix(const std::string& prefix, std::size_t n = 1) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kWaitLimit, [&] {
            std::size_t seen = 0;
            for (const auto& e : m_events) seen += e.rfind(prefix, 0) == 0 ? 1 : 0;
            return seen >= n;
        });
    }

    // Waits until `condition` holds; it runs under the log's lock and must
    // not call back into the log.
    bool WaitUntil(const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kWaitLimit, condition);
    }

    void Touch() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_changed.notify_all();
    }

private:
    std::size_t CountLocked(const std::string& event) const {
        std::size_t n = 0;
        for (const auto& e : m_events) n += e == event ? 1 : 0;
        return n;
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// Records every handler call as a short text: "open:<error>:<ok>",
// "input:<type>:<state>:<len>:<error>", "done", "sent:<len>", "idle",
// "close:<error>". Raw bytes of delivered reads are collected in `received`.
class RecordingEndpoint : public ZqIOEndpointHandler {
public:
    void OnOpen(boost::system::error_code* error, bool* more) override {
        openError = *error;
        log.Add("open:" + std::to_string(error->value()) + ":" + (*more ? "1" : "0"));
    }
    void OnClose(boost::system::error_code* error) override {
        log.Add("close:" + std::to_string(error->value()));
    }
    void OnInput(ZqIORecord* item, bool* more) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (item->type == 5 && item->state == 1 && item->data) {
                m_received.append(static_cast<const char*>(item->data),
                                  static_cast<std::size_t>(item->len));
            }
        }
        if (onInput) onInput(item, more);
        log.Add("input:" + std::to_string(item->type) + ":" + std::to_string(item->state) + ":" +
                std::to_string(item->len) + ":" + std::to_string(item->errorValue));
    }
    void OnInputDone() override { log.Add("done"); }
    void OnSent(ZqIOOutputRecord* item) override { log.Add("sent:" + std::to_string(item->len)); }
    void OnSendIdle() override { log.Add("idle"); }

    std::string Received() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received;
    }
    bool WaitReceived(std::size_t n) {
        return log.WaitUntil([&] {
            std::lock_guard<std::mutex> lock(m_lock);
            return m_received.size() >= n;
        });
    }

    EventLog log;
    boost::system::error_code openError;
    std::function<void(ZqIORecord*, bool*)> onInput;

private:
    mutable std::mutex m_lock;
    std::string m_received;
};

// One IO manager with two IO threads and the owner's dispatcher thread.
class IOSide {
public:
    IOSide() {
        work.manager = manager;
        started = work.Start() && manager->Open(&work, 2, false, 0);
    }
    ~IOSide() { manager->Close(); }
    IOSide(const IOSide&) = delete;
    IOSide& operator=(const IOSide&) = delete;

    // A new endpoint that lives as long as this side: the manager's close, which may still
    // call it from the dispatcher, comes first.
    RecordingEndpoint& Endpoint() { return endpoints.emplace_back(); }

    // A raw client socket to `address` with `endpoint` attached on the
    // dispatcher thread; `prepare` runs on the device before the attach.
    ZqSharedPtrT<ZqIODevice> Connect(RecordingEndpoint& endpoint, const std::string& address,
                                     bool tls,
                                     const std::function<void(ZqIODevice*)>& prepare = {}) {
        ZqSharedPtrT<ZqIODevice> socket;
        EXPECT_TRUE(work.Run([&] {
            socket = manager->CreateRawClientSocket(address, tls);
            if (!socket) return;
            if (prepare) prepare(socket.Get());
            EXPECT_FALSE(endpoint.Attach(socket));
        }));
        return socket;
    }

    WorkThread work;
    ZqSharedPtrT<ZqIOManager> manager{new ZqIOManager()};
    bool started = false;

private:
    std::deque<RecordingEndpoint> endpoints;
};

// Wall time fixed, steady time the real one plus an offset the test moves on.
class TestClock : public vexa::platform::Clock {
public:
    TestClock() { m_previous = vexa::platform::SetClock(this); }
    ~TestClock() override { vexa::platform::SetClock(m_previous); }

    std::uint64_t SteadyMilliseconds() override {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(
                   duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) +
               m_offset.load();
    }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::from_time_t(wallSeconds.load());
    }
    void Advance(std::chrono::milliseconds by) {
        m_offset += static_cast<std::uint64_t>(by.count());
        vexa::platform::NotifyClockMoved();
    }

    std::atomic<std::time_t> wallSeconds{1700000000};

private:
    std::atomic<std::uint64_t> m_offset{0};
    vexa::platform::Clock* m_previous = nullptr;
};

// A loopback peer over plain sockets, every wait bounded.
class LoopbackPeer {
public:
    explicit LoopbackPeer(int backlog = 8) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, backlog);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~LoopbackPeer() {
        for (int fd : m_accepted) ::close(fd);
        for (int fd : m_connected) ::close(fd);
        if (m_listen >= 0) ::close(m_listen);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

    // The next accepted connection, or -1 after the time limit.
    int Accept() {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kWaitLimit).count())) != 1) {
            return -1;
        }
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) m_accepted.push_back(fd);
        return fd;
    }

    // A blocking connection to the listener itself (fills its backlog).
    int ConnectToSelf() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_connected.push_back(fd);
        return fd;
    }

    // Reads exactly n bytes, or what came before the time limit.
    static std::string Read(int fd, std::size_t n) {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
            char buffer[4096];
            const ssize_t r = ::read(fd, buffer, std::min(sizeof buffer, n - out.size()));
            if (r <= 0) break;
            out.append(buffer, static_cast<std::size_t>(r));
        }
        return out;
    }

    static bool Write(int fd, const std::string& bytes) {
        return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    void CloseAccepted(int fd) {
        ::close(fd);
        for (auto& a : m_accepted) {
            if (a == fd) a = -1;
        }
        std::erase(m_accepted, -1);
    }

    int port = 0;

private:
    int m_listen = -1;
    std::vector<int> m_accepted;
    std::vector<int> m_connected;
};

// A port nothing listens on (bound, then released).
inline int ClosedPort() {
    LoopbackPeer probe;
    return probe.port;
}

}  // namespace ZqL::IO::test
