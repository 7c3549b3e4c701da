// The order round trip of the API library as the program sees it, against the gateway simulator
// on loopback and a private mosquitto: IAgent::placeOrder to the order-placed event (the
// gateway's answer) and to the order reply event (the simulator's order book publishing the
// reply on the account's topic through the broker). Beside them the floors: a bare loopback TCP
// round trip of a request-sized message, and a bare broker hop of the same reply bytes between
// two libmosquitto clients. Also the resident memory of a host that is logged in with the demo
// market loaded.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/include/IAgent.h"
#include "api/include/StartOptions.h"
#include "framework/Foundation.h"
#include "tests/qmx/TestBroker.h"
#include "tools/gatewaysim/BrokerPublisher.h"
#include "tools/gatewaysim/GatewaySim.h"
#include "tools/gatewaysim/OrderEngine.h"

namespace {

using namespace dorvane::vexa::api;
namespace frontend = dorvane::vexa::frontend;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

long ResidentKiB() {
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
        if (stage == 0) Bump(m_locations);
        if (stage == 3) Bump(m_loaded);
    }
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& result) override {
        const auto code = result->getCode();
        std::lock_guard lock(m_lock);
        m_lastCode = code.HasValue() ? code.value : 0;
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
    int placed() {
        std::lock_guard lock(m_lock);
        return m_placed;
    }
    int m_online = 0, m_offline = 0, m_locations = 0, m_loaded = 0, m_placed = 0, m_messaging = 0;
    int m_lastCode = 0;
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

// A logged-in agent over a simulator, made once for the whole run.
struct LoggedInHost {
    LoggedInHost() {
        char pattern[] = "/tmp/vexa-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        try {
            broker = std::make_unique<::vexa::testing::OwnBroker>("vexa-agent-bench");
        } catch (const std::exception&) {
            return;
        }
        const auto& info = broker->info();
        std::string script = ReadFile(VEXA_DATA_DIR "/GatewaySimReplies.txt");
        script.replace(script.find("0 acct=8800123 | OK"), 19, "0 acct=8800123 | P");
        script += "274 | F\n281 | Pass\n239 | " + info.address + "\n" +
                  ReadFile(VEXA_DATA_DIR "/ReferenceReplies.txt");
        std::ofstream(folder + "/replies.txt") << script;
        ::vexa::gatewaysim::GatewaySimOptions options;
        options.protocolPath = VEXA_DATA_DIR "/VEXAServerProtocol.mdl";
        std::string error;
        if (!options.script.ParseFile(folder + "/replies.txt", &error) ||
            !publisher.Start(info.address, "gwsim", (info.dir / "password.gwsim").string(),
                             &error)) {
            return;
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
        if (!sim.Start(std::move(options), &error)) return;
        std::ofstream(folder + "/VEXA.ini")
            << "[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=1\nGatewayDefault0=127.0.0.1:"
            << sim.Port() << "\nGatewayDefault1=127.0.0.1:" << sim.Port()
            << "\n[Messaging]\nPassword=" << info.Password("agente2e") << "\n";
        ::setenv("VEXA_CONFIG_HOME", folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);

        baseKiB = ResidentKiB();
        qmx::ZqSharedPtrT<qmx::tbx::IFoundationFactory> foundations;
        qmx::tbx::ZqQueryFoundationFactory(&foundations);
        foundations->CreateFoundation(0, "VEXA", nullptr, &foundation);
        foundation->RegisterComponent("VEXAApi", 0, "VEXAApi.dll", nullptr);
        qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
        if (foundation->LoadFactory("VEXAApi", 0, &factory) != 0) return;
        StartOptions start{};
        start.skipFFODownload = 1;
        auto* agents = dynamic_cast<IAgentFactory*>(factory.Get());
        if (agents == nullptr || agents->createAgent(&start, &events, std::addressof(agent)) != 0) {
            return;
        }
        agent->connect(0);
        if (!events.Wait(&Events::m_locations, 1)) return;
        qmx::ZqSharedPtrT<ObjectList<ILocationInfo>> locations;
        qmx::ZqSharedPtrT<ILocationInfo> location;
        agent->getLocationInfoList(std::addressof(locations));
        if (!locations || locations->item(0, std::addressof(location)) != 0) return;
        agent->login(L"agente2e", L"secret", location, false);
        if (!events.Wait(&Events::m_loaded, 1)) return;
        loggedInKiB = ResidentKiB();
        // Order replies reach only a subscribed account: wait until the broker has it.
        if (agent->enableSubscription(L"agente2e", false, 250) != 0 ||
            !events.Wait(&Events::m_messaging, 1) ||
            !BrokerLogged("\\RealTime\\FUTADVNET\\A12345")) {
            return;
        }

        qmx::ZqSharedPtrT<IContract> contract;
        agent->getContract(L"HSIZ6", std::addressof(contract));
        agent->createSingleOrder(contract, std::addressof(order));
        order->setAction(1);
        order->setAccount(L"A12345");
        order->setQuantity(1);
        order->setSide(1);
        order->setOrderType(2);
        // Below any price the book is told of: the order rests, one reply each.
        order->setPrice(25000);
        ready = true;
    }
    bool BrokerLogged(const std::string& topic) const {
        const auto logFile = broker->info().dir / "mosquitto.log";
        for (int i = 0; i < 1000; ++i) {
            if (ReadFile(logFile.string()).find(" " + topic) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    ~LoggedInHost() {
        if (agent) agent->shutdown(0);
        agent = nullptr;
        sim.Stop();
        publisher.Stop();
        broker.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    std::unique_ptr<::vexa::testing::OwnBroker> broker;
    ::vexa::gatewaysim::BrokerPublisher publisher;
    std::shared_ptr<::vexa::gatewaysim::OrderEngine> orders;
    std::mutex replyLock;
    std::string replyPayload;  // the first order reply published, for the broker floor
    ::vexa::gatewaysim::GatewaySim sim;
    Events events;
    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> foundation;
    qmx::ZqSharedPtrT<IAgent> agent;
    qmx::ZqSharedPtrT<ISingleOrder> order;
    long baseKiB = 0;
    long loggedInKiB = 0;
    bool ready = false;
};

LoggedInHost& Host() {
    static LoggedInHost host;
    return host;
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_PlaceOrderToPlacedEvent(benchmark::State& state) {
    LoggedInHost& host = Host();
    if (!host.ready) {
        state.SkipWithError("no logged-in host");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const int before = host.events.placed();
        const auto start = Clock::now();
        host.agent->placeOrder(host.order, 1);
        if (!host.events.Wait(&Events::m_placed, before + 1)) {
            state.SkipWithError("no order-placed event");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ReportPercentiles(state, micros);
    state.counters["host_rss_logged_in_KiB"] = static_cast<double>(host.loggedInKiB);
    state.counters["agent_rss_added_KiB"] = static_cast<double>(host.loggedInKiB - host.baseKiB);
}
BENCHMARK(BM_PlaceOrderToPlacedEvent)
    ->Iterations(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_PlaceOrderToOrderReplyEvent(benchmark::State& state) {
    LoggedInHost& host = Host();
    if (!host.ready) {
        state.SkipWithError("no logged-in host");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const int before = host.events.placed();
        const auto start = Clock::now();
        host.agent->placeOrder(host.order, 1);
        Clock::time_point replied;
        if (!host.events.WaitForReply(before, &replied)) {
            state.SkipWithError("no order reply event");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(replied - start).count());
    }
    ReportPercentiles(state, micros);
}
BENCHMARK(BM_PlaceOrderToOrderReplyEvent)
    ->Iterations(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The broker's floor: the bytes of one order reply from a bare publisher to a bare subscriber of
// the account's topic (QoS 1, as the back end publishes), on the same broker.
void BM_BareBrokerHop(benchmark::State& state) {
    LoggedInHost& host = Host();
    std::string payload;
    {
        std::lock_guard lock(host.replyLock);
        payload = host.replyPayload;
    }
    if (!host.ready || payload.empty()) {
        state.SkipWithError("no broker or no order reply seen");
        return;
    }
    const auto& info = host.broker->info();
    const std::string topic = "\\RealTime\\FUTADVNET\\A12345";
    std::mutex lock;
    std::condition_variable arrived;
    long long received = 0;
    ::vexa::testing::RawMqtt watcher(info, "agente2e", info.Password("agente2e"),
                                     [&](const std::string&, const std::string&) {
                                         std::lock_guard guard(lock);
                                         ++received;
                                         arrived.notify_all();
                                     });
    ::vexa::testing::RawMqtt gateway(info, "gwsim", info.Password("gwsim"));
    if (watcher.Connack() != 0 || gateway.Connack() != 0 || watcher.Subscribe(topic, 1) != 1) {
        state.SkipWithError("bare clients not connected");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        long long before = 0;
        {
            std::lock_guard guard(lock);
            before = received;
        }
        const auto start = Clock::now();
        mosquitto_publish(gateway.handle(), nullptr, topic.c_str(),
                          static_cast<int>(payload.size()), payload.data(), 1, false);
        std::unique_lock guard(lock);
        if (!arrived.wait_for(guard, std::chrono::seconds(5), [&] { return received > before; })) {
            state.SkipWithError("no delivery");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ReportPercentiles(state, micros);
    state.counters["payload_bytes"] = static_cast<double>(payload.size());
}
BENCHMARK(BM_BareBrokerHop)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor: one request-sized message to a loopback echo peer and back over TCP.
void BM_BareLoopbackRoundTrip(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread echo([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<char> buffer(size);
        for (;;) {
            std::size_t got = 0;
            while (got < size) {
                const ssize_t n = ::recv(peer, buffer.data() + got, size - got, 0);
                if (n <= 0) {
                    ::close(peer);
                    return;
                }
                got += static_cast<std::size_t>(n);
            }
            ::send(peer, buffer.data(), size, 0);
        }
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::vector<char> message(size, 'x');
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        ::send(client, message.data(), size, 0);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::recv(client, message.data() + got, size - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ::close(client);
    echo.join();
    ::close(listener);
    ReportPercentiles(state, micros);
}
// Request and answer of an order placement are a few hundred bytes on the wire.
BENCHMARK(BM_BareLoopbackRoundTrip)
    ->Arg(256)
    ->Iterations(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
