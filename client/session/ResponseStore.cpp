#include "client/session/ResponseStore.h"

#include <cstdio>

#include "client/foundation/ZqPath.h"
#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/session/ClockWait.h"

namespace vexa::client {

ResponseStore::ResponseStore()
    : m_archive(new ZqL::KVX::KVXBinaryMessageArchive()),
      m_types(new ZqL::KVX::KVXFieldTypeManager()) {
    vexa::platform::AddClockObserver(this);
}

ResponseStore::~ResponseStore() {
    vexa::platform::RemoveClockObserver(this);
}

void ResponseStore::OnClockMoved() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_markerChanged.notify_all();
    for (auto& [name, slot] : m_slots) {
        slot.turn.notify_all();
        slot.changed.notify_all();
    }
}

ResponseSlot& ResponseStore::SlotOf(const std::string& name) {
    return m_slots[name];
}

// ---- calls ------------------------------------------------------------------------------------

ResponseStore::Call::Call(ResponseStore& store, const std::string& name, bool onlyIfFree)
    : m_store(store) {
    const std::uint64_t deadline = ClockNowMs() + static_cast<std::uint64_t>(store.GetWaitRounds());
    std::unique_lock<std::mutex> lock(store.m_lock);
    ResponseSlot& slot = store.SlotOf(name);
    if (slot.busy && onlyIfFree) return;
    while (slot.busy) {
        if (!WaitUntilClock(lock, slot.turn, deadline) && slot.busy) return;
    }
    slot.busy = true;
    // A call before this one gave up: its answer may still be on the way. Hold this request
    // back until that answer has come (Deliver clears the debt) or the grace period is over,
    // so the late answer is never taken for this call's own. A call that waits for no answer
    // (the heartbeat) does not hold back: it adds to the debt instead.
    if (!onlyIfFree) {
        while (slot.owedUntilMs != 0 && WaitUntilClock(lock, slot.changed, slot.owedUntilMs)) {
        }
        slot.owedUntilMs = 0;
    }
    slot.answered = false;
    slot.answer.clear();
    // Waiting from before the send, so that an answer quicker than the return from the send is
    // not dropped.
    slot.waiting = true;
    m_slot = &slot;
}

ResponseStore::Call::~Call() {
    if (m_slot == nullptr) return;
    std::lock_guard<std::mutex> lock(m_store.m_lock);
    m_slot->waiting = false;
    m_slot->busy = false;
    m_slot->answered = false;
    m_slot->answer.clear();
    m_slot->turn.notify_one();
}

std::string ResponseStore::Call::Wait() {
    if (m_slot == nullptr || m_waited) return {};
    m_waited = true;
    const std::uint64_t deadline =
        ClockNowMs() + static_cast<std::uint64_t>(m_store.GetWaitRounds());
    std::unique_lock<std::mutex> lock(m_store.m_lock);
    for (;;) {
        if (m_slot->answered) {
            m_slot->waiting = false;
            return std::move(m_slot->answer);
        }
        // A closed link brings no answer, late or not.
        if (!m_store.IsEnabled()) break;
        if (!WaitUntilClock(lock, m_slot->changed, deadline) && !m_slot->answered) {
            const int grace = m_store.GetGraceMs();
            if (grace > 0) m_slot->owedUntilMs = ClockNowMs() + static_cast<std::uint64_t>(grace);
            break;
        }
    }
    m_slot->waiting = false;
    return {};
}

bool ResponseStore::Call::IsAnswered() const {
    if (m_slot == nullptr) return false;
    std::lock_guard<std::mutex> lock(m_store.m_lock);
    return m_slot->answered;
}

void ResponseStore::Call::Abandon() {
    if (m_slot == nullptr || m_waited) return;
    m_waited = true;
    std::lock_guard<std::mutex> lock(m_store.m_lock);
    m_slot->waiting = false;
    const int grace = m_store.GetGraceMs();
    if (grace > 0) m_slot->owedUntilMs = ClockNowMs() + static_cast<std::uint64_t>(grace);
}

void ResponseStore::Deliver(const std::string& name, const std::string& text) {
    ResponseSlot* woken = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_slots.find(name);
        if (it == m_slots.end()) return;  // no call of this name ever ran: nobody to give it to
        ResponseSlot& slot = it->second;
        if (slot.owedUntilMs != 0) {
            // The late answer of a call that gave up: dropped, and the name's next call may go.
            slot.owedUntilMs = 0;
        } else if (slot.waiting && !slot.answered) {
            slot.answer = text;
            slot.answered = true;
        } else {
            return;
        }
        woken = &slot;
    }
    // Outside the lock, so the woken caller does not wake only to wait for it. Slots are never
    // removed, so the slot outlives the call that waits on it.
    woken->changed.notify_one();
}

// ---- markers ----------------------------------------------------------------------------------

void ResponseStore::Put(const std::string& name, const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_markers[name] = text;
    m_markerChanged.notify_all();
}

void ResponseStore::Erase(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_markers.erase(name);
}

bool ResponseStore::Find(const std::string& name, std::string* text) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_markers.find(name);
    if (it == m_markers.end()) return false;
    if (text != nullptr) *text = it->second;
    return true;
}

std::string ResponseStore::WaitForMarker(const std::string& name, bool whileDisabled) {
    const std::uint64_t deadline = ClockNowMs() + static_cast<std::uint64_t>(GetWaitRounds());
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        auto it = m_markers.find(name);
        if (it != m_markers.end()) return it->second;
        if (!whileDisabled && !IsEnabled()) return {};
        if (!WaitUntilClock(lock, m_markerChanged, deadline)) {
            it = m_markers.find(name);
            return it != m_markers.end() ? it->second : std::string();
        }
    }
}

void ResponseStore::SetEnabled(bool enabled) {
    m_enabled.store(enabled, std::memory_order_release);
    // Under the lock, so that a wait that has just seen the old value is already waiting.
    std::lock_guard<std::mutex> guard(m_lock);
    m_markerChanged.notify_all();
    if (!enabled) {
        for (auto& [name, slot] : m_slots) slot.changed.notify_all();
    }
}

void ResponseStore::SetWaitRounds(int rounds) {
    m_waitRounds.store(rounds > 0 ? rounds : kDefaultWaitRounds, std::memory_order_relaxed);
}

void ResponseStore::SetGraceMs(int milliseconds) {
    m_graceMs.store(milliseconds >= 0 ? milliseconds : kDefaultGraceMs, std::memory_order_relaxed);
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

}  // namespace vexa::client
