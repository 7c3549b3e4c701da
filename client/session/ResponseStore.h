#pragma once
// The process-wide answer store: the inbound dispatcher files each answer text under its answer
// name, and the waiting exports take it from there. The store also holds the protocol model and
// the frame archive that the request builders and the socket use.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "client/foundation/ZqSharedObject.h"

namespace ZqL::KVX {
class KVXFieldTypeManager;
class KVXMessageArchive;
}  // namespace ZqL::KVX

class ResponseStore {
public:
    // The wait of an exported call: 30000 rounds of 1 ms.
    static constexpr int kDefaultWaitRounds = 30000;
    static constexpr const char* kProtocolFileName = "VEXAServerProtocol.mdl";

    ResponseStore();
    ~ResponseStore();
    ResponseStore(const ResponseStore&) = delete;
    ResponseStore& operator=(const ResponseStore&) = delete;

    // Inserts the entry or replaces its text.
    void Put(const std::string& name, const std::string& text);
    void Erase(const std::string& name);
    // The entry's text, or false when there is none; nothing waits.
    bool Find(const std::string& name, std::string* text) const;

    // The text stored under `name`, waiting for it up to the wait limit; an empty text when
    // nothing came. While the store is disabled it returns after its first look, and a wait in
    // progress ends as soon as the store is disabled. The entry stays in the store.
    std::string WaitForAnswer(const std::string& name);
    // As WaitForAnswer, but also waits while the store is disabled: for the outcome of a
    // connection attempt that a reopen of the link has just started.
    std::string WaitForEntry(const std::string& name);

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }

    // The limit of one wait in rounds of 1 ms; 0 or less restores the default.
    void SetWaitRounds(int rounds);
    int GetWaitRounds() const { return m_waitRounds.load(std::memory_order_relaxed); }

    // Counted references; the model is empty until a protocol description has loaded.
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> GetArchive() const;
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> GetFieldTypeManager() const;

    // Loads "VEXAServerProtocol.mdl" from the host program's folder.
    bool LoadProtocol();
    // The first description that loads becomes the model. Later loads only check that the file
    // still loads: a model that request builders and sockets are reading is never changed.
    bool LoadProtocolFrom(const std::string& path);

private:
    std::string Wait(const std::string& name, bool whileDisabled);

    mutable std::mutex m_lock;  // the answers only
    std::condition_variable m_changed;
    std::map<std::string, std::string> m_answers;
    std::atomic<bool> m_enabled{false};
    std::atomic<int> m_waitRounds{kDefaultWaitRounds};

    mutable std::mutex m_modelLock;
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> m_archive;
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> m_types;
    bool m_loaded = false;
};
