#pragma once
// What the work thread, the endpoint and the inbound dispatcher need from the session that owns
// them: the notices to the host and the client log.

#include <string_view>

namespace vexa::client {

class SessionCallbacks {
public:
    // 1: the link opened; 0: it closed; anything else is ignored.
    virtual void NotifyLinkState(int state) = 0;
    // The gateway forced the user out.
    virtual void OnForcedLogout() = 0;
    // The gateway answered a login: a forced logout seen before no longer stands.
    virtual void OnLoginAnswer() = 0;
    // One line of the client log.
    virtual void WriteLog(std::string_view text) = 0;

protected:
    ~SessionCallbacks() = default;
};

}  // namespace vexa::client
