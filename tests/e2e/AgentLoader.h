#pragma once
// Loads the API library as the GUI does: a foundation, the "VEXAApi" component registered by its
// Windows name, its factory through ZqQueryLib, and the agent factory behind it.

#include "api/include/IAgent.h"
#include "framework/Foundation.h"

namespace dorvane::vexa::api::e2e {

// The agent factory, or null when a step fails; `foundation` keeps the library loaded and must
// outlive every agent made from the factory.
inline IAgentFactory* LoadAgentFactory(qmx::ZqSharedPtrT<qmx::tbx::IFoundation>& foundation,
                                       qmx::ZqSharedPtrT<qmx::IObjectFactory>& factory) {
    qmx::ZqSharedPtrT<qmx::tbx::IFoundationFactory> foundations;
    if (qmx::tbx::ZqQueryFoundationFactory(&foundations) != 0) return nullptr;
    if (foundations->CreateFoundation(0, "VEXA", nullptr, &foundation) != 0) return nullptr;
    if (foundation->RegisterComponent("VEXAApi", 0, "VEXAApi.dll", nullptr) != 0) return nullptr;
    if (foundation->LoadFactory("VEXAApi", 0, &factory) != 0) return nullptr;
    return dynamic_cast<IAgentFactory*>(factory.Get());
}

}  // namespace dorvane::vexa::api::e2e
