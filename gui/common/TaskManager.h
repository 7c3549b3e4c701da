#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "api/include/IAgent.h"

// Keeps a quote request's contract subscribed until its price arrives: the main view hands the
// code over after IAgent::requestQuote, its one-second timer ticks, and each price update
// releases the codes it carries.
namespace dorvane::vexa::frontend {

class ITaskManager {
public:
    // GUI thread, once a second: renews every code whose count is even (ticks 1, 3 and 5
    // after keepAlive), and drops a code at its sixth tick, unsubscribing it.
    virtual void tick() = 0;
    // GUI thread: starts (or restarts) the count of `code`.
    virtual void keepAlive(const std::wstring& code) = 0;
    // Notification thread: the price of `code` (compared exactly) arrived; unsubscribes and
    // drops it. An unknown code changes nothing.
    virtual void release(const std::wstring& code) = 0;
    virtual bool isEmpty() = 0;

protected:
    ~ITaskManager() = default;
};

class AppTaskManager final : public ITaskManager {
public:
    // Each code is kept under its own subscription key ("QRC:" + code): the messaging layer
    // keeps one code set per key, so one shared "QRC" key would let each code replace the last.
    static std::wstring SubscriptionKey(const std::wstring& code);
    static constexpr std::int32_t kSubscribeFlag = 1;
    static constexpr std::int32_t kTickLimit = 6;

    explicit AppTaskManager(qmx::ZqSharedPtrT<api::IAgent> agent);

    void tick() override;
    void keepAlive(const std::wstring& code) override;
    void release(const std::wstring& code) override;
    bool isEmpty() override;
    // At exit, after the agent shut down: forgets every code without unsubscribing.
    void clear();

private:
    qmx::ZqSharedPtrT<api::IAgent> agent_;
    std::recursive_mutex mutex_;
    std::unordered_map<std::wstring, std::int32_t> table_;
};

}  // namespace dorvane::vexa::frontend
