#pragma once
// What the agent benchmarks share: a gateway simulator with its order book on loopback, a private
// mosquitto the book publishes its order replies through, the settings that point the API
// library at both, the host's event sink, and the API library loaded as a host loads it.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

#include "api/include/IAgent.h"
#include "api/include/StartOptions.h"
#include "framework/Foundation.h"
#include "tests/qmx/TestBroker.h"
#include "tools/gatewaysim/BrokerPublisher.h"
#include "tools/gatewaysim/GatewaySim.h"
#include "tools/gatewaysim/OrderEngine.h"

namespace vexa::bench {

using namespace dorvane::vexa::api;
namespace frontend = dorvane::vexa::frontend;
using Clock = std::chrono::steady_clock;

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

class Events final : public AgentEvent {
public:
    virtual ~Events() = default;
    void onGatewayState(bool online, bool) override { Bump(online ? m_online : m_offline); }
    void onLoadProgress(std::int32_t stage) override {
        if (stage == 3) {
            std::lock_guard lock(m_lock);
            m_loadedAt = Clock::now();
        }
        if (stage == 0) Bump(m_locations);
        if (stage == 3) Bump(m_loaded);
    }
    // The events are timed where the host receives them, not when this program's waiting thread
    // wakes up to look.
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& result) override {
        const auto now = Clock::now();
        const auto code = result->getCode();
        std::lock_guard lock(m_lock);
        m_lastCode = code.HasValue() ? code.value : 0;
        m_placedAt = now;
        ++m_placed;
        m_changed.notify_all();
    }
    void onMessagingState(bool open) override {
        if (open) Bump(m_messaging);
    }
    void onOrderReply(const qmx::ZqSharedPtrT<IOrderDetail>& updated,
                      const qmx::ZqSharedPtrT<IOrderDetail>&) override {
        const auto number = updated->getOrderNumber();
        const auto now = Clock::now();
        std::lock_guard lock(m_lock);
        if (number.HasValue() && number.value != nullptr) m_replied.emplace(number.value, now);
        m_changed.notify_all();
    }
    // Waits for the next order-placed event and the first reply on its order; when it came.
    bool WaitForReply(int placedBefore, Clock::time_point* at) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            if (m_placed <= placedBefore) return false;
            const auto found = m_replied.find(std::to_wstring(m_lastCode));
            if (found == m_replied.end()) return false;
            *at = found->second;
            return true;
        });
    }
    bool Wait(int Events::*counter, int atLeast) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20),
                                  [&] { return this->*counter >= atLeast; });
    }
    Clock::time_point LoadedAt() {
        std::lock_guard lock(m_lock);
        return m_loadedAt;
    }
    Clock::time_point PlacedAt() {
        std::lock_guard lock(m_lock);
        return m_placedAt;
    }
    int Count(int Events::*counter) {
        std::lock_guard lock(m_lock);
        return this->*counter;
    }
    int m_online = 0, m_offline = 0, m_locations = 0, m_loaded = 0, m_placed = 0, m_messaging = 0;
    int m_lastCode = 0;
    Clock::time_point m_placedAt;                         // of the last order-placed event
    Clock::time_point m_loadedAt;                         // of the last data-loaded stage
    std::map<std::wstring, Clock::time_point> m_replied;  // first reply by order number

private:
    void Bump(int& counter) {
        std::lock_guard lock(m_lock);
        ++counter;
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// The simulator with the demo data set, its order book publishing through a private broker, and
// a settings folder that points the API library at both. `record` receives the simulator's
// record of each request (on its thread), as vexa-gatewaysim --record writes it.
class GatewayWithBroker {
public:
    bool Start(const std::string& name, std::function<void(const std::string&)> record) {
        char pattern[] = "/tmp/vexa-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return false;
        folder = pattern;
        try {
            broker = std::make_unique<::vexa::testing::OwnBroker>(name);
        } catch (const std::exception&) {
            return false;
        }
        const auto& info = broker->info();
        std::string script = ReadFile(VEXA_DATA_DIR "/GatewaySimReplies.txt");
        script.replace(script.find("0 acct=8800123 | OK"), 19, "0 acct=8800123 | P");
        script += "274 | F\n281 | Pass\n239 | " + info.address + "\n" +
                  ReadFile(VEXA_DATA_DIR "/ReferenceReplies.txt");
        scriptBytes = script.size();
        std::ofstream(folder + "/replies.txt") << script;
        ::vexa::gatewaysim::GatewaySimOptions options;
        options.protocolPath = VEXA_DATA_DIR "/VEXAServerProtocol.mdl";
        options.record = std::move(record);
        std::string error;
        if (!options.script.ParseFile(folder + "/replies.txt", &error) ||
            !publisher.Start(info.address, "gwsim", (info.dir / "password.gwsim").string(),
                             &error)) {
            return false;
        }
        ::vexa::gatewaysim::OrderEngineOptions book;
        ::vexa::gatewaysim::ReadReferenceData(options.script, book);
        orders = std::make_shared<::vexa::gatewaysim::OrderEngine>(
            std::move(book), [this](const std::string& topic, const std::string& payload) {
                {
                    std::lock_guard lock(replyLock);
                    if (replyPayload.empty()) replyPayload = payload;
                }
                publisher.Publish(topic, payload);
            });
        options.orders = orders;
        if (!sim.Start(std::move(options), &error)) return false;
        std::ofstream(folder + "/VEXA.ini")
            << "[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=1\nGatewayDefault0=127.0.0.1:"
            << sim.Port() << "\nGatewayDefault1=127.0.0.1:" << sim.Port()
            << "\n[Messaging]\nPassword=" << info.Password("agente2e") << "\n";
        ::setenv("VEXA_CONFIG_HOME", folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        return true;
    }
    ~GatewayWithBroker() {
        sim.Stop();
        publisher.Stop();
        broker.reset();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    std::string Payload() {
        std::lock_guard lock(replyLock);
        return replyPayload;
    }
    bool BrokerLogged(const std::string& topic) const {
        const auto logFile = broker->info().dir / "mosquitto.log";
        for (int i = 0; i < 1000; ++i) {
            if (ReadFile(logFile.string()).find(" " + topic) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string folder;
    std::size_t scriptBytes = 0;  // the reply script: the data set the simulator answers from
    std::unique_ptr<::vexa::testing::OwnBroker> broker;
    ::vexa::gatewaysim::BrokerPublisher publisher;
    std::shared_ptr<::vexa::gatewaysim::OrderEngine> orders;
    ::vexa::gatewaysim::GatewaySim sim;

private:
    std::mutex replyLock;
    std::string replyPayload;  // the first order reply published
};

// The API library loaded through the framework, as a host loads it.
class ApiLibrary {
public:
    bool Load() {
        qmx::ZqSharedPtrT<qmx::tbx::IFoundationFactory> foundations;
        qmx::tbx::ZqQueryFoundationFactory(&foundations);
        foundations->CreateFoundation(0, "VEXA", nullptr, &m_foundation);
        m_foundation->RegisterComponent("VEXAApi", 0, "VEXAApi.dll", nullptr);
        qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
        if (m_foundation->LoadFactory("VEXAApi", 0, &factory) != 0) return false;
        m_factory = factory;
        return dynamic_cast<IAgentFactory*>(m_factory.Get()) != nullptr;
    }
    // A new agent, connected, with the first location; null when any step fails.
    qmx::ZqSharedPtrT<IAgent> Connected(Events& events, qmx::ZqSharedPtrT<ILocationInfo>* place) {
        StartOptions start{};
        start.skipFFODownload = 1;
        qmx::ZqSharedPtrT<IAgent> agent;
        auto* agents = dynamic_cast<IAgentFactory*>(m_factory.Get());
        if (agents->createAgent(&start, &events, std::addressof(agent)) != 0) return {};
        const int before = events.Count(&Events::m_locations);
        agent->connect(0);
        if (!events.Wait(&Events::m_locations, before + 1)) return {};
        qmx::ZqSharedPtrT<ObjectList<ILocationInfo>> locations;
        agent->getLocationInfoList(std::addressof(locations));
        if (!locations || locations->item(0, place) != 0) return {};
        return agent;
    }

private:
    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> m_foundation;
    qmx::ZqSharedPtrT<qmx::IObjectFactory> m_factory;
};

}  // namespace vexa::bench
