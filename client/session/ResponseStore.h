#pragma once
// The process-wide answer store. The inbound dispatcher hands each answer text to the one call
// that waits under its answer name; the store also keeps the link markers ("OnOpen") and holds
// the protocol model and the frame archive that the request builders and the socket use.
//
// The wire carries no request id, so answers are matched to calls by name and order alone:
// - calls with the same answer name run one at a time (a call takes the name's turn before it
//   sends and gives it back when it returns);
// - an answer goes to the call of its name that is waiting, and to no other; an answer that
//   arrives while no call of its name waits is dropped;
// - after a call gave up waiting, its answer may still come: the name's next call holds its
//   request back until that late answer has arrived (and is dropped) or the grace period has
//   passed, whichever is first.
// An answer later than the wait plus the grace period is still taken by the next call of its
// name if that call is already waiting; the next answer of that name then finds no waiter and
// is dropped unless calls of the name follow each other without pause.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "client/foundation/ZqSharedObject.h"
#include "platform/Clock.h"

namespace ZqL::KVX {
class KVXFieldTypeManager;
class KVXMessageArchive;
}  // namespace ZqL::KVX

namespace vexa::client {

// The state of one answer name; only under the store's lock.
struct ResponseSlot {
    bool busy = false;     // a call holds the name's turn
    bool waiting = false;  // that call has sent (or is about to) and takes the next answer
    bool answered = false;
    std::string answer;
    // Until then (steady milliseconds of the current clock; 0: nothing owed) an answer owed to a
    // call that gave up may still arrive.
    std::uint64_t owedUntilMs = 0;
    std::condition_variable turn;     // calls waiting for the turn
    std::condition_variable changed;  // the call holding the turn
};

// Every wait of the store, the call's turn, its answer, the grace period and a marker, is measured
// on the injectable clock (platform/Clock.h).
class ResponseStore final : private vexa::platform::ClockObserver {
public:
    // The wait of an exported call: 30000 rounds of 1 ms.
    static constexpr int kDefaultWaitRounds = 30000;
    static constexpr int kDefaultGraceMs = 2000;
    static constexpr const char* kProtocolFileName = "VEXAServerProtocol.mdl";

    ResponseStore();
    ~ResponseStore();
    ResponseStore(const ResponseStore&) = delete;
    ResponseStore& operator=(const ResponseStore&) = delete;

    // One call of an answer name: construction takes the name's turn (waiting for an earlier
    // call of the name, and sitting out the grace period after one that gave up); Wait waits for
    // the answer; destruction gives the turn back.
    class Call {
    public:
        // With `onlyIfFree` the call does not wait for the turn: HasTurn tells whether it got it.
        Call(ResponseStore& store, const std::string& name, bool onlyIfFree = false);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

        // False when the turn did not come within the wait limit: send nothing.
        bool HasTurn() const { return m_slot != nullptr; }
        // The answer, or empty when none came within the wait limit or the store was disabled.
        std::string Wait();
        // Whether the answer is there already; Wait then returns it at once.
        bool IsAnswered() const;
        // The request went out without a call waiting for it (the heartbeat): its answer is
        // owed to nobody, so the name's next call sits out the grace period for it.
        void Abandon();

    private:
        ResponseStore& m_store;
        ResponseSlot* m_slot = nullptr;
        bool m_waited = false;
    };

    // Gives `text` to the call waiting under `name`; dropped when none waits.
    void Deliver(const std::string& name, const std::string& text);

    // Link markers: kept under their name until replaced or erased.
    void Put(const std::string& name, const std::string& text);
    void Erase(const std::string& name);
    bool Find(const std::string& name, std::string* text) const;
    // The marker's text, waiting for it up to the wait limit; empty when none came. While the
    // store is disabled it returns after its first look, unless `whileDisabled`: the outcome of
    // a connection attempt that a reopen of the link has just started.
    std::string WaitForMarker(const std::string& name, bool whileDisabled = false);

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }

    // The limit of one wait in rounds of 1 ms; 0 or less restores the default.
    void SetWaitRounds(int rounds);
    int GetWaitRounds() const { return m_waitRounds.load(std::memory_order_relaxed); }
    // How long a name's next request is held back after a call of it gave up; 0 switches the
    // hold off, less than 0 restores the default.
    void SetGraceMs(int milliseconds);
    int GetGraceMs() const { return m_graceMs.load(std::memory_order_relaxed); }

    // Counted references; the model is empty until a protocol description has loaded.
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> GetArchive() const;
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> GetFieldTypeManager() const;

    // Loads "VEXAServerProtocol.mdl" from the host program's folder.
    bool LoadProtocol();
    // The first description that loads becomes the model. Later loads only check that the file
    // still loads: a model that request builders and sockets are reading is never changed.
    bool LoadProtocolFrom(const std::string& path);

private:
    friend class Call;
    ResponseSlot& SlotOf(const std::string& name);  // under m_lock
    // Wakes every wait to look at the clock again.
    void OnClockMoved() override;

    mutable std::mutex m_lock;  // the slots and the markers
    std::condition_variable m_markerChanged;
    std::map<std::string, std::string> m_markers;
    std::map<std::string, ResponseSlot> m_slots;
    std::atomic<bool> m_enabled{false};
    std::atomic<int> m_waitRounds{kDefaultWaitRounds};
    std::atomic<int> m_graceMs{kDefaultGraceMs};

    mutable std::mutex m_modelLock;
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> m_archive;
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> m_types;
    bool m_loaded = false;
};

}  // namespace vexa::client
