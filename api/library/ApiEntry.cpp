// The API library's one export.
#include "api/agent/AgentFactory.h"

// Forwards both pointers to QueryAgentFactory and turns any C++ exception into kZqErrOutOfMemory,
// so none crosses the C boundary.
extern "C" __attribute__((visibility("default"))) int ZqQueryLib(qmx::ISharedObject* host,
                                                                 qmx::IObjectFactory** out) {
    try {
        return dorvane::vexa::api::QueryAgentFactory(host, out);
    } catch (...) {
        return qmx::kZqErrOutOfMemory;
    }
}
