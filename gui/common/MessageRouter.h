#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "gui/common/EventBridge.h"

// The program's window messages: handles, SendMessageW and PostMessageW. Plain C++; an event
// loop drives it through processPending (the Qt one through gui/common/QtMessagePump.h, tests
// through their own loop).
//
// Windows live on the GUI thread (the thread that built the router, or the one bound later)
// and are called only there. A send on the GUI thread calls the window directly; from any other
// thread it is queued to the GUI thread and the caller blocks until the window has handled it.
// A post is queued without waiting. After shutdown every send returns 0 at once, and a sender
// blocked at that moment is released with 0: the GUI thread can then join a thread that was
// sending to it without either waiting on the other.
namespace dorvane::vexa::frontend {

class MessageRouter {
public:
    MessageRouter();
    ~MessageRouter();
    MessageRouter(const MessageRouter&) = delete;
    MessageRouter& operator=(const MessageRouter&) = delete;

    // Makes the calling thread the GUI thread.
    void bindGuiThread();
    bool onGuiThread() const;

    // Called from any thread, without the router's lock, each time work is queued for the
    // GUI thread; the event loop answers by calling processPending there. Empty: none.
    void setWakeup(std::function<void()> wakeup);

    // GUI thread. A new handle for `window` (not owned; it must be destroyed before it dies).
    WindowHandle createWindow(EventWindow& window);
    // GUI thread. The handle dies: later messages to it return 0. Unknown handles are ignored.
    void destroyWindow(WindowHandle window);
    bool isWindow(WindowHandle window) const;

    // The window's answer; 0 for a dead handle, after shutdown, or when a blocked send was
    // released by shutdown.
    LResult sendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
    // One message to several windows in turn with one wait; answers are ignored. A window
    // that dies on the way is skipped.
    void sendToWindows(const std::vector<WindowHandle>& windows, unsigned message, WParam wParam,
                       LParam lParam);
    // Queued for the GUI thread; false for a dead handle.
    bool postMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
    // Any thread: `task` runs on the GUI thread in the queue's order, as a post does; dropped
    // after shutdown.
    void postTask(std::function<void()> task);

    // GUI thread: true while a window handles a message sent from another thread (an event's
    // delivery). Its sender waits for the answer, and with it every later event: nothing may
    // wait on the user there.
    bool inDelivery() const { return deliveryDepth_ > 0; }
    // The same for whichever router delivers on the calling thread.
    static bool deliveringHere();
    // GUI thread: runs each time this router's deliveries have all returned (what had to wait
    // for them can go on). Empty: none.
    void setAfterDeliveries(std::function<void()> hook);

    // GUI thread: runs what is queued (including what handlers queue meanwhile); returns the
    // number of messages run. Re-entrant: a handler's nested event loop may call it.
    std::size_t processPending();
    // GUI thread, for loops without their own waiting: true when work is queued, waiting up
    // to `timeout` for some.
    bool waitForWork(std::chrono::milliseconds timeout);

    // Any thread, once and for good: blocked senders get 0, later sends return 0 at once;
    // queued posts are dropped. A send that the GUI thread is handling at that moment finishes
    // first (its handler runs on the thread calling shutdown at exit, so that never waits).
    void shutdown();
    bool isShutDown() const;

private:
    struct Item;
    // Queues a message from a thread other than the GUI thread; a send waits for it.
    LResult queue(std::vector<WindowHandle> windows, unsigned message, WParam wParam, LParam lParam,
                  bool post);
    void wake();
    EventWindow* find(WindowHandle window) const;

    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::condition_variable work_;
    // Guards only the wake-up, so that once setWakeup returns the old one is never called.
    std::mutex wakeupMutex_;
    std::function<void()> wakeup_;
    std::deque<std::shared_ptr<Item>> queue_;
    std::unordered_map<WindowHandle, EventWindow*> windows_;
    WindowHandle nextHandle_ = 1;
    std::atomic<std::thread::id> guiThread_;
    int deliveryDepth_ = 0;                  // GUI thread only
    std::function<void()> afterDeliveries_;  // GUI thread only
    bool shutDown_ = false;
};

// Holds a handle for a window object for the object's life.
class WindowRegistration {
public:
    WindowRegistration(MessageRouter& router, EventWindow& window)
        : router_(router), handle_(router.createWindow(window)) {}
    ~WindowRegistration() { router_.destroyWindow(handle_); }
    WindowRegistration(const WindowRegistration&) = delete;
    WindowRegistration& operator=(const WindowRegistration&) = delete;

    WindowHandle handle() const { return handle_; }

private:
    MessageRouter& router_;
    WindowHandle handle_;
};

}  // namespace dorvane::vexa::frontend
