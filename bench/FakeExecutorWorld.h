#pragma once
// A real agent executor and bridge over the fake foundation: the executor is started on it, and
// the router's messages from other threads come through the Qt pump.

#include "FakeAgent.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/QtMessagePump.h"
#include "gui/common/StartOptions.h"

namespace vexa::bench {

struct FakeExecutorWorld {
    dorvane::vexa::frontend::MessageRouter router;
    dorvane::vexa::frontend::QtMessagePump pump{router};
    dorvane::vexa::frontend::AgentExecutor executor{router};
    qmx::ZqSharedPtrT<vexa_test::FakeAgentFactory> agents;
    bool started = false;
    FakeExecutorWorld() {
        using namespace vexa_test;
        FakeFoundationQuery::QueryResult() = 0;
        FakeFoundationQuery::Installed() = MakeApi<FakeFoundationFactory>();
        agents = MakeApi<FakeAgentFactory>();
        FakeFoundationQuery::Installed()->foundation->factory = agents.Get();
        auto options = dorvane::vexa::frontend::PresetStartOptions();
        started = executor.startup(options, &FakeFoundationQuery::Query) == 0;
    }
    ~FakeExecutorWorld() {
        executor.shutdown();
        vexa_test::FakeFoundationQuery::Installed() = {};
    }
    FakeExecutorWorld(const FakeExecutorWorld&) = delete;
    FakeExecutorWorld& operator=(const FakeExecutorWorld&) = delete;
};

}  // namespace vexa::bench
