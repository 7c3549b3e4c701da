#include "client/session/ResponseStore.h"

#include <chrono>
#include <cstdio>

#include "client/foundation/ZqPath.h"
#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessageArchive.h"

ResponseStore::ResponseStore()
    : m_archive(new ZqL::KVX::KVXBinaryMessageArchive()),
      m_types(new ZqL::KVX::KVXFieldTypeManager()) {}

ResponseStore::~ResponseStore() = default;

void ResponseStore::Put(const std::string& name, const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers[name] = text;
    m_changed.notify_all();
}

void ResponseStore::Erase(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.erase(name);
}

bool ResponseStore::Find(const std::string& name, std::string* text) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_answers.find(name);
    if (it == m_answers.end()) return false;
    if (text != nullptr) *text = it->second;
    return true;
}

std::string ResponseStore::WaitForAnswer(const std::string& name) {
    return Wait(name, false);
}

std::string ResponseStore::WaitForEntry(const std::string& name) {
    return Wait(name, true);
}

std::string ResponseStore::Wait(const std::string& name, bool whileDisabled) {
    // The limit of the rounds as one deadline; a put or a disable wakes the wait at once.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(GetWaitRounds());
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        auto it = m_answers.find(name);
        if (it != m_answers.end()) return it->second;
        if (!whileDisabled && !IsEnabled()) return {};
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            it = m_answers.find(name);
            return it != m_answers.end() ? it->second : std::string();
        }
    }
}

void ResponseStore::SetEnabled(bool enabled) {
    m_enabled.store(enabled, std::memory_order_release);
    // Under the lock, so that a wait that has just seen the old value is already waiting.
    std::lock_guard<std::mutex> guard(m_lock);
    m_changed.notify_all();
}

void ResponseStore::SetWaitRounds(int rounds) {
    m_waitRounds.store(rounds > 0 ? rounds : kDefaultWaitRounds, std::memory_order_relaxed);
}

ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> ResponseStore::GetArchive() const {
    std::lock_guard<std::mutex> guard(m_modelLock);
    return m_archive;
}

ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> ResponseStore::GetFieldTypeManager() const {
    std::lock_guard<std::mutex> guard(m_modelLock);
    return m_types;
}

bool ResponseStore::LoadProtocol() {
    return LoadProtocolFrom(ZqL::ZqGetProgramDir() + kProtocolFileName);
}

bool ResponseStore::LoadProtocolFrom(const std::string& path) {
    // A load that fails half-way leaves what it registered, so every load goes into a fresh
    // model; only the first good one is kept.
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> model(new ZqL::KVX::KVXFieldTypeManager());
    if (!model->LoadProtocolFile(path)) {
        std::fputs("load protocol faild\n", stdout);
        std::fflush(stdout);
        return false;
    }
    std::lock_guard<std::mutex> guard(m_modelLock);
    if (!m_loaded) {
        m_types = model;
        m_loaded = true;
    }
    return true;
}
