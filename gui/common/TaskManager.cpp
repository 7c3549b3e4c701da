/*
 * Renews and expires contract subscriptions from a table of tick counts per code. One mutex guards
 * the table, and agent calls run while it is held, so a price release waits for a running tick to
 * finish.
 */
#include "gui/common/TaskManager.h"

namespace dorvane::vexa::frontend {

std::wstring AppTaskManager::SubscriptionKey(const std::wstring& code) {
    return L"QRC:" + code;
}

AppTaskManager::AppTaskManager(qmx::ZqSharedPtrT<api::IAgent> agent) : agent_(std::move(agent)) {}

void AppTaskManager::tick() {
    std::lock_guard lock(mutex_);
    for (auto it = table_.begin(); it != table_.end();) {
        const std::wstring& code = it->first;
        const std::wstring key = SubscriptionKey(code);
        if (it->second % 2 == 0 && agent_)
            agent_->subscribeContract(code.c_str(), key.c_str(), kSubscribeFlag);
        if (++it->second >= kTickLimit) {
            if (agent_) agent_->unsubscribeContract(code.c_str(), key.c_str());
            // `code` refers to the key being erased, so unsubscribing has to come first; erase
            // returns the next entry.
            it = table_.erase(it);
        } else {
            ++it;
        }
    }
}

void AppTaskManager::keepAlive(const std::wstring& code) {
    std::lock_guard lock(mutex_);
    // Only the count is set; subscribing waits for the next tick.
    table_[code] = 0;
}

void AppTaskManager::release(const std::wstring& code) {
    std::lock_guard lock(mutex_);
    auto it = table_.find(code);
    if (it == table_.end()) return;
    if (agent_) agent_->unsubscribeContract(code.c_str(), SubscriptionKey(code).c_str());
    table_.erase(it);
}

bool AppTaskManager::isEmpty() {
    std::lock_guard lock(mutex_);
    return table_.empty();
}

void AppTaskManager::clear() {
    std::lock_guard lock(mutex_);
    table_.clear();
}

}  // namespace dorvane::vexa::frontend
