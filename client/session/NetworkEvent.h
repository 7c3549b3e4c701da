#pragma once
// The host's link notices. The host implements this interface and hands it to InitWithEvent;
// the client library calls it on its own threads, never owns it and never releases it. A
// notice is given with the session's lock held: an implementation must return without waiting
// for another thread that may itself be giving a notice or calling into the library.

#include <cstdint>

namespace dorvane::vexa::network {

class __attribute__((visibility("default"))) NetworkEvent {
public:
    virtual void OnConnected() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnForcedLogout() = 0;

protected:
    ~NetworkEvent() = default;
};

}  // namespace dorvane::vexa::network

// Without a NetworkEvent the notices are window messages (0x48A5 connected, 0x48A4 disconnected,
// 100000 forced logout, both parameters 0) posted to the window the host named, through this
// function of the host's; a nonzero result means posted.
using VEXAPostMessageFn = int (*)(void* window, std::uint32_t message, std::uintptr_t wParam,
                                  std::intptr_t lParam);
