/*
 * Makes agents for the host and hands them out as counted references. createAgent allocates,
 * initializes and then publishes, so the host receives an agent only when its start code is 0.
 */
#include "api/agent/AgentFactory.h"

#include <new>

#include "framework/ZqResult.h"

namespace dorvane::vexa::api {

int AgentFactory::CreateObject(qmx::ISharedObject**) {
    return qmx::kZqErrNotImplemented;
}

int AgentFactory::createAgent(const void* options, AgentEvent* sink,
                              qmx::ZqSharedPtrT<IAgent>* out) {
    auto* agent = new (std::nothrow) AgentImpl(sink, m_environment);
    if (agent == nullptr) return qmx::kZqErrOutOfMemory;
    // Held before initialize runs: after a failed start this reference is let go and `out` keeps
    // what it had.
    qmx::ZqSharedPtrT<IAgent> held(agent);
    const int code = agent->initialize(options);
    if (code == 0 && out != nullptr) *out = held;
    return code;
}

int QueryAgentFactory(qmx::ISharedObject* host, qmx::IObjectFactory** out) {
    if (out == nullptr) return qmx::kZqErrInvalidArg;
    auto* foundation = dynamic_cast<qmx::tbx::IFoundation*>(host);
    auto* factory = new (std::nothrow) AgentFactory(foundation);
    if (factory == nullptr) return qmx::kZqErrOutOfMemory;
    qmx::ZqSharedPtrT<qmx::IObjectFactory> held(factory);
    return held.CopyTo(out);
}

}  // namespace dorvane::vexa::api
