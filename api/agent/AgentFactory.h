#pragma once
// The factory the library's entry hands out; it makes agents and keeps none of them.

#include "api/agent/AgentImpl.h"
#include "api/include/IAgent.h"
#include "framework/IFoundation.h"

namespace dorvane::vexa::api {

class AgentFactory final : public qmx::ZqSharedObjectImplT<IAgentFactory> {
public:
    // `foundation` is the loading program's (may be null); kept, not counted, never called.
    explicit AgentFactory(qmx::tbx::IFoundation* foundation,
                          AgentImpl::Environment environment = {})
        : m_foundation(foundation), m_environment(std::move(environment)) {}
    ~AgentFactory() override = default;

    int CreateObject(qmx::ISharedObject** out) override;
    int createAgent(const void* options, AgentEvent* sink, qmx::ZqSharedPtrT<IAgent>* out) override;

    qmx::tbx::IFoundation* foundation() const { return m_foundation; }

private:
    qmx::tbx::IFoundation* const m_foundation;
    const AgentImpl::Environment m_environment;
};

// The body of the library's "ZqQueryLib" entry.
int QueryAgentFactory(qmx::ISharedObject* host, qmx::IObjectFactory** out);

}  // namespace dorvane::vexa::api
