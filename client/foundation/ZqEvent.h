#pragma once
#include "client/foundation/ZqSharedObject.h"

namespace ZqL {

// A waitable event, manual- or auto-reset, over an eventfd. When the
// descriptor could not be created the event is empty: Set and Reset do
// nothing and Wait returns -1.
class ZqEvent : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    ZqEvent(bool manualReset, bool initialState);
    ~ZqEvent() override;

    void Set();
    void Reset();
    // Waits up to `milliseconds` (-1: no limit). 1 when signalled (an
    // auto-reset event is reset by the wait that sees it), 0 on time-out,
    // -1 when the event has no descriptor or the wait failed.
    int Wait(int milliseconds);

    bool IsValid() const { return m_fd >= 0; }

private:
    int m_fd;
    bool m_manualReset;
};

// Owns one descriptor and closes it on destruction.
class ZqWinHandle : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    explicit ZqWinHandle(int fd) : m_fd(fd) {}
    ~ZqWinHandle() override;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// Claims a machine-wide unique name. Returns the holder object when the name
// was free; an empty pointer when another object or process holds it or the
// name cannot be claimed. The name is free again as soon as the holder is
// destroyed or its process ends.
ZqSharedPtrT<ZqSharedObject> ZqCreateUniqueNamedEvent(const char* name);

// True when some object or process holds `name`.
bool ZqNamedEventExists(const char* name);

}  // namespace ZqL
