/*
 * Carries window messages and tasks to the GUI thread through one queue guarded by mutex_. A
 * caller on another thread appends an Item and wakes the event loop; processPending takes items
 * out one by one, runs them with the mutex released and marks them Done, which is what a blocked
 * sender waits for on done_. Sends made on the GUI thread skip the queue and call the window
 * directly, so they can overtake messages already queued. shutdown cancels what is still queued
 * and turns later items away.
 */
#include "gui/common/MessageRouter.h"

#include <utility>

namespace dorvane::vexa::frontend {

// Held by shared_ptr because two sides use it: processPending writes result and state after taking
// it off the queue, and a blocked sender reads them afterwards. Once queued, both fields change
// only under mutex_.
struct MessageRouter::Item {
    enum class State { Queued, Running, Done, Cancelled };
    std::vector<WindowHandle> windows;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    bool post = false;
    std::function<void()> task;
    LResult result = 0;
    State state = State::Queued;
};

namespace {
// Deliveries running on this thread, whichever router runs them.
thread_local int t_deliveries = 0;
}  // namespace

MessageRouter::MessageRouter() : guiThread_(std::this_thread::get_id()) {}

MessageRouter::~MessageRouter() {
    shutdown();
}

void MessageRouter::bindGuiThread() {
    guiThread_.store(std::this_thread::get_id());
}

bool MessageRouter::onGuiThread() const {
    return guiThread_.load() == std::this_thread::get_id();
}

bool MessageRouter::deliveringHere() {
    return t_deliveries > 0;
}

void MessageRouter::setAfterDeliveries(std::function<void()> hook) {
    afterDeliveries_ = std::move(hook);
}

void MessageRouter::setWakeup(std::function<void()> wakeup) {
    std::lock_guard lock(wakeupMutex_);
    wakeup_ = std::move(wakeup);
}

// The hook runs with wakeupMutex_ held, so it must not call setWakeup or queue work itself: either
// would lock the same mutex again.
void MessageRouter::wake() {
    work_.notify_all();
    std::lock_guard lock(wakeupMutex_);
    if (wakeup_) wakeup_();
}

WindowHandle MessageRouter::createWindow(EventWindow& window) {
    std::lock_guard lock(mutex_);
    // Handles are counted up, not taken from destroyed windows, so a message still queued for a
    // dead window does not reach a newer one.
    const WindowHandle handle = nextHandle_++;
    windows_.emplace(handle, &window);
    return handle;
}

void MessageRouter::destroyWindow(WindowHandle window) {
    std::lock_guard lock(mutex_);
    windows_.erase(window);
}

bool MessageRouter::isWindow(WindowHandle window) const {
    return find(window) != nullptr;
}

EventWindow* MessageRouter::find(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second;
}

LResult MessageRouter::sendMessage(WindowHandle window, unsigned message, WParam wParam,
                                   LParam lParam) {
    // The GUI thread must not queue a send: it would block waiting for an item that only it can
    // run.
    if (!onGuiThread()) return queue({window}, message, wParam, lParam, false);
    if (isShutDown()) return 0;
    // find releases mutex_ before the handler is called, so the handler can itself send, post, or
    // create and destroy windows.
    EventWindow* target = find(window);
    return target ? target->OnEventMessage(message, wParam, lParam) : 0;
}

void MessageRouter::sendToWindows(const std::vector<WindowHandle>& windows, unsigned message,
                                  WParam wParam, LParam lParam) {
    if (windows.empty()) return;
    if (!onGuiThread()) {
        queue(windows, message, wParam, lParam, false);
        return;
    }
    for (WindowHandle window : windows) {
        // Shutdown and the handle are checked again for each window, because the previous handler
        // may have changed either.
        if (isShutDown()) return;
        if (EventWindow* target = find(window)) target->OnEventMessage(message, wParam, lParam);
    }
}

bool MessageRouter::postMessage(WindowHandle window, unsigned message, WParam wParam,
                                LParam lParam) {
    // The window may still die before its turn; processPending looks the handle up again and then
    // skips it.
    if (!isWindow(window)) return false;
    queue({window}, message, wParam, lParam, true);
    return true;
}

void MessageRouter::postTask(std::function<void()> task) {
    auto item = std::make_shared<Item>();
    item->post = true;
    item->task = std::move(task);
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        queue_.push_back(std::move(item));
    }
    wake();
}

LResult MessageRouter::queue(std::vector<WindowHandle> windows, unsigned message, WParam wParam,
                             LParam lParam, bool post) {
    auto item = std::make_shared<Item>();
    item->windows = std::move(windows);
    item->message = message;
    item->wParam = wParam;
    item->lParam = lParam;
    item->post = post;
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock as the push. Otherwise an item could enter just after
        // shutdown emptied the queue, and its sender would wait with nobody to release it.
        if (shutDown_) return 0;
        queue_.push_back(item);
    }
    wake();
    if (post) return 0;
    std::unique_lock lock(mutex_);
    // The item may already be finished here. The predicate is tested before sleeping, so a
    // notification sent earlier is not missed.
    done_.wait(lock, [&] {
        return item->state == Item::State::Done || item->state == Item::State::Cancelled;
    });
    return item->state == Item::State::Done ? item->result : 0;
}

std::size_t MessageRouter::processPending() {
    std::size_t ran = 0;
    for (;;) {
        std::shared_ptr<Item> item;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) break;
            item = std::move(queue_.front());
            queue_.pop_front();
            if (item->state != Item::State::Queued) continue;
            // The item has left queue_, so shutdown can no longer cancel it and its sender gets
            // the real answer.
            item->state = Item::State::Running;
        }
        LResult result = 0;
        const bool delivery = !item->task && !item->post;
        if (item->task) {
            item->task();
        } else {
            // A send from another thread is an event's delivery: its sender waits.
            struct Restore {
                int& depth;
                int before;
                int threadBefore;
                // Restores the values from entry, even if a handler throws. When a handler at
                // depth 1 runs a nested loop that takes another send, the depth goes to 2 and back
                // to 1, so afterDeliveries_ waits for the outer delivery.
                ~Restore() {
                    depth = before;
                    t_deliveries = threadBefore;
                }
            } restore{deliveryDepth_, deliveryDepth_, t_deliveries};
            if (delivery) {
                ++deliveryDepth_;
                ++t_deliveries;
            }
            bool first = true;
            for (WindowHandle window : item->windows) {
                EventWindow* target = find(window);
                if (target == nullptr) continue;
                const LResult answer =
                    target->OnEventMessage(item->message, item->wParam, item->lParam);
                // Dead handles do not count as first: the result is the answer of the first live
                // window, or 0 if none is left.
                if (first) result = answer;
                first = false;
            }
        }
        {
            std::lock_guard lock(mutex_);
            item->result = result;
            item->state = Item::State::Done;
        }
        if (!item->post) done_.notify_all();
        ++ran;
        if (delivery && deliveryDepth_ == 0 && afterDeliveries_) afterDeliveries_();
    }
    return ran;
}

bool MessageRouter::waitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    work_.wait_for(lock, timeout, [&] { return !queue_.empty() || shutDown_; });
    return !queue_.empty();
}

void MessageRouter::shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        shutDown_ = true;
        // Senders wait on their item's state, not on the queue, so clearing the queue without
        // marking the items would leave them blocked.
        for (auto& item : queue_)
            if (item->state == Item::State::Queued) item->state = Item::State::Cancelled;
        queue_.clear();
    }
    done_.notify_all();
    work_.notify_all();
}

bool MessageRouter::isShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

}  // namespace dorvane::vexa::frontend
