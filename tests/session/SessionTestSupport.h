#pragma once
// A stand-in for the session that owns the work thread and the endpoint: it records the notices
// and the client log lines in an event log with bounded waits.

#include <functional>
#include <string>
#include <string_view>

#include "client/session/SessionCallbacks.h"
#include "tests/io/IOTestSupport.h"

namespace session_test {

class RecordingSession final : public vexa::client::SessionCallbacks, public ZqL::IO::test::EventLog {
public:
    void NotifyLinkState(int state) override { Add("notice:" + std::to_string(state)); }
    void OnForcedLogout() override {
        if (onForcedLogout) onForcedLogout();
        Add("forced");
    }
    void OnLoginAnswer() override { Add("login"); }
    void WriteLog(std::string_view text) override { Add("log:" + std::string(text)); }

    std::function<void()> onForcedLogout;
};

}  // namespace session_test
