// Prices through the API library end to end: the agent loaded through component loading, logged
// in at the gateway simulator, its messaging client on a broker of the test's own; a price
// published by the gateway's user reaches the host, and resumes after the broker restarts.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "api/include/IAgent.h"
#include "api/include/StartOptions.h"
#include "framework/Foundation.h"
#include "tests/qmx/TestBroker.h"
#include "tools/gatewaysim/GatewaySim.h"
#include "tools/gatewaysim/PriceFeed.h"

namespace dorvane::vexa::api {
namespace {

using namespace std::chrono_literals;
using ::vexa::testing::OwnBroker;
using ::vexa::testing::RawMqtt;

const char* const kTopic = "\\RealTime\\HKFEFeed\\HSIF7";

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class Events final : public AgentEvent {
public:
    virtual ~Events() = default;
    void onGatewayState(bool online, bool) override {
        Note([&] { online ? ++onlines : 0; });
    }
    void onMessagingState(bool open) override {
        Note([&] { (open ? opens : closes)++; });
    }
    void onLoadProgress(std::int32_t stage) override {
        Note([&] {
            if (stage == 0) ++locations;
            if (stage == 3) ++loaded;
        });
    }
    void onPriceUpdate(const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>&) override {
        Note([&] { ++prices; });
    }
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, done);
    }
    int Prices() {
        std::lock_guard lock(m_lock);
        return prices;
    }

    int onlines = 0, opens = 0, closes = 0, locations = 0, loaded = 0, prices = 0;

private:
    template <typename F>
    void Note(F&& change) {
        std::lock_guard lock(m_lock);
        change();
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

TEST(AgentBrokerTest, APriceAfterSubscribingAndAgainAfterTheBrokerRestarts) {
    OwnBroker broker("vexa-agent-e2e");
    const auto& info = broker.info();
    char pattern[] = "/tmp/vexa-agent-broker-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);

    // The gateway names the broker as the messaging server of the "HK" location.
    std::string script = ReadFile(VEXA_DATA_DIR "/GatewaySimReplies.txt");
    script.replace(script.find("0 acct=8800123 | OK"), 19, "0 acct=8800123 | P");
    script += "274 | F\n281 | Pass\n239 | " + info.address + "\n" +
              ReadFile(VEXA_DATA_DIR "/ReferenceReplies.txt");
    std::ofstream(folder + "/replies.txt") << script;
    ::vexa::gatewaysim::GatewaySimOptions options;
    options.protocolPath = VEXA_DATA_DIR "/VEXAServerProtocol.mdl";
    std::string error;
    ASSERT_TRUE(options.script.ParseFile(folder + "/replies.txt", &error)) << error;
    ::vexa::gatewaysim::GatewaySim sim;
    ASSERT_TRUE(sim.Start(std::move(options), &error)) << error;

    std::ofstream(folder + "/VEXA.ini")
        << "[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=1\nGatewayDefault0=127.0.0.1:"
        << sim.Port() << "\n[Messaging]\nPassword=" << info.Password("agente2e") << "\n";
    ::setenv("VEXA_CONFIG_HOME", folder.c_str(), 1);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);

    Events events;
    {
        qmx::ZqSharedPtrT<qmx::tbx::IFoundationFactory> foundations;
        qmx::ZqSharedPtrT<qmx::tbx::IFoundation> foundation;
        ASSERT_EQ(qmx::tbx::ZqQueryFoundationFactory(&foundations), 0);
        ASSERT_EQ(foundations->CreateFoundation(0, "VEXA", nullptr, &foundation), 0);
        ASSERT_EQ(foundation->RegisterComponent("VEXAApi", 0, "VEXAApi.dll", nullptr), 0);
        qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
        ASSERT_EQ(foundation->LoadFactory("VEXAApi", 0, &factory), 0);
        auto* agents = dynamic_cast<IAgentFactory*>(factory.Get());
        ASSERT_NE(agents, nullptr);
        StartOptions start{};
        start.skipFFODownload = 1;
        qmx::ZqSharedPtrT<IAgent> agent;
        ASSERT_EQ(agents->createAgent(&start, &events, std::addressof(agent)), 0);

        ASSERT_EQ(agent->connect(0), 0);
        ASSERT_TRUE(events.WaitFor([&] { return events.locations > 0; }));
        qmx::ZqSharedPtrT<ObjectList<ILocationInfo>> locations;
        qmx::ZqSharedPtrT<ILocationInfo> location;
        ASSERT_EQ(agent->getLocationInfoList(std::addressof(locations)), 0);
        ASSERT_EQ(locations->item(0, std::addressof(location)), 0);
        ASSERT_EQ(agent->login(L"agente2e", L"secret", location, false), 0);
        ASSERT_TRUE(events.WaitFor([&] { return events.loaded > 0; }));

        ASSERT_EQ(agent->enableSubscription(L"agente2e", false, 50), 0);
        ASSERT_TRUE(events.WaitFor([&] { return events.opens > 0; })) << "messaging not open";
        ASSERT_EQ(agent->subscribeContract(L"HSIF7", L"QRC", 1), 0);

        {
            RawMqtt gateway(info, "gwsim", info.Password("gwsim"));
            ASSERT_TRUE(gateway.Publish(
                kTopic,
                ::vexa::gatewaysim::PriceFeedPayload(kTopic, 25672, 25600, 25700, 25590, 1, 10),
                true));
        }
        ASSERT_TRUE(events.WaitFor([&] { return events.prices > 0; })) << "no price event";
        qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
        EXPECT_EQ(agent->getPriceDetail(L"HSIF7", std::addressof(detail)), 0);

        ASSERT_TRUE(broker.Restart());
        ASSERT_TRUE(events.WaitFor([&] { return events.opens > 1; })) << "messaging not reopened";
        const int before = events.Prices();
        {
            RawMqtt gateway(info, "gwsim", info.Password("gwsim"));
            ASSERT_TRUE(gateway.Publish(
                kTopic,
                ::vexa::gatewaysim::PriceFeedPayload(kTopic, 25680, 25600, 25700, 25590, 1, 11),
                true));
        }
        EXPECT_TRUE(events.WaitFor([&] { return events.prices > before; }))
            << "prices did not resume";

        agent->shutdown(0);
    }
    sim.Stop();
    ::unsetenv("VEXA_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace dorvane::vexa::api
