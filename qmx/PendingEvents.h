#pragma once
// The events a messaging client has received and not yet handed to its host, oldest first.
// The network thread pushes; the one delivery thread pops. A price message pushed while an
// older one of the same topic still waits is folded into that one (its fields updated, the new
// fields added, in the older one's place), so a host that falls behind gets each contract's
// newest price next instead of a queue of stale ones. Everything else (order replies, time
// items, refusals, open and close) keeps its own place and is never folded.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qmx_impl {

using Field = std::pair<std::string, std::string>;

struct ItemData {
    int type = 0;
    std::vector<Field> fields;
};

using Items = std::vector<std::shared_ptr<const ItemData>>;

struct PendingEvent {
    enum class Kind { Open, Close, Message };
    Kind kind = Kind::Message;
    std::string topic;  // a message's
    int status = 0;     // a message's status, or a close's code
    Items items;
    std::string text;  // a close's reason
};

class PendingEvents {
public:
    static constexpr int kStatusData = 2;
    static constexpr int kItemWithFields = 2;

    void Push(PendingEvent event) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::make_shared<PendingEvent>(std::move(event)));
        }
        m_cv.notify_one();
    }

    // A message of a price topic: folded into the one of its topic still waiting, if any.
    void PushPrice(std::string topic, int status, Items items) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto waiting = m_waitingPrice.find(topic);
            if (waiting != m_waitingPrice.end()) {
                Fold(*waiting->second, status, std::move(items));
                ++m_folded;
                return;
            }
            auto event = std::make_shared<PendingEvent>();
            event->topic = topic;
            event->status = status;
            event->items = std::move(items);
            m_waitingPrice.emplace(std::move(topic), event);
            m_queue.push_back(std::move(event));
        }
        m_cv.notify_one();
    }

    // The oldest event; waits for one. False once Stop was called and nothing is left.
    bool Pop(PendingEvent& out) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_queue.empty() || m_stopped; });
        if (m_queue.empty()) return false;
        std::shared_ptr<PendingEvent> next = std::move(m_queue.front());
        m_queue.pop_front();
        if (next->kind == PendingEvent::Kind::Message) {
            const auto waiting = m_waitingPrice.find(next->topic);
            if (waiting != m_waitingPrice.end() && waiting->second == next)
                m_waitingPrice.erase(waiting);
        }
        out = std::move(*next);
        return true;
    }

    // Pop hands out what is left, then returns false.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_cv.notify_all();
    }

    void Restart() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = false;
    }

    // Price messages folded into an older one so far.
    std::size_t Folded() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_folded;
    }

private:
    // One data item with fields on each side: the newer values replace the older ones of the
    // same id where they stand, new ids follow. Any other shape: the newer message whole.
    static void Fold(PendingEvent& older, int status, Items items) {
        const bool mergeable = older.status == kStatusData && status == kStatusData &&
                               older.items.size() == 1 && items.size() == 1 &&
                               older.items[0]->type == kItemWithFields &&
                               items[0]->type == kItemWithFields;
        if (!mergeable) {
            older.status = status;
            older.items = std::move(items);
            return;
        }
        auto merged = std::make_shared<ItemData>(*older.items[0]);
        for (const Field& field : items[0]->fields) {
            bool replaced = false;
            for (Field& kept : merged->fields) {
                if (kept.first == field.first) {
                    kept.second = field.second;
                    replaced = true;
                    break;
                }
            }
            if (!replaced) merged->fields.push_back(field);
        }
        older.items[0] = std::move(merged);
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::shared_ptr<PendingEvent>> m_queue;
    // The price message of each topic that still waits in m_queue.
    std::unordered_map<std::string, std::shared_ptr<PendingEvent>> m_waitingPrice;
    bool m_stopped = false;
    std::size_t m_folded = 0;
};

}  // namespace qmx_impl
