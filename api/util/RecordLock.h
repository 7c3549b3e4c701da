#pragma once
// The lock of a record that a store rewrites in place while objects handed to
// the GUI read it on other threads. The store writes under a RecordWriteLock;
// every reader takes a RecordReadLock and copies what it needs out before it
// lets go. A record's lock is never held while another record's is taken.

#include <mutex>
#include <shared_mutex>

namespace dorvane::vexa::api {

class RecordLock {
public:
    RecordLock() = default;
    // Copying a record gives the copy a lock of its own.
    RecordLock(const RecordLock&) {}
    RecordLock& operator=(const RecordLock&) { return *this; }

    std::shared_mutex& Mutex() const { return m_mutex; }

private:
    mutable std::shared_mutex m_mutex;
};

class RecordReadLock {
public:
    explicit RecordReadLock(const RecordLock& lock) : m_lock(lock.Mutex()) {}

private:
    std::shared_lock<std::shared_mutex> m_lock;
};

class RecordWriteLock {
public:
    explicit RecordWriteLock(const RecordLock& lock) : m_lock(lock.Mutex()) {}

private:
    std::unique_lock<std::shared_mutex> m_lock;
};

}  // namespace dorvane::vexa::api
