// The order round trip of the API library as the program sees it, against the gateway simulator
// on loopback and a private mosquitto: IAgent::placeOrder to the order-placed event (the
// gateway's answer) and to the order reply event (the simulator's order book publishing the
// reply on the account's topic through the broker). Beside them, in the same run and against
// the same simulator, the floors: the order export of the client library called bare with the
// same arguments, the same order frame written by a bare socket (the simulator's own share), a
// bare loopback TCP round trip of a request-sized message, and a bare broker hop of the same
// reply bytes between two libmosquitto clients. Also the resident memory of a host that is
// logged in with the demo market loaded.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/AgentBenchHost.h"
#include "bench/BenchKit.h"
#include "client/exports/ClientExports.h"
#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/RequestBuilder.h"

namespace {

using namespace vexa::bench;

// The request of a placed order as the simulator recorded it: head and body fields by index.
struct RecordedOrder {
    nlohmann::json head;
    nlohmann::json body;
};

// A logged-in agent over a simulator, made once for the whole run.
struct LoggedInHost {
    LoggedInHost() {
        if (!gateway.Start("vexa-agent-bench",
                           [this](const std::string& line) { Recorded(line); })) {
            return;
        }
        baseKiB = ResidentKiB();
        if (!api.Load()) return;
        qmx::ZqSharedPtrT<ILocationInfo> location;
        agent = api.Connected(events, std::addressof(location));
        if (!agent) return;
        agent->login(L"agente2e", L"secret", location, false);
        if (!events.Wait(&Events::m_loaded, 1)) return;
        loggedInKiB = ResidentKiB();
        // Order replies reach only a subscribed account: wait until the broker has it.
        if (agent->enableSubscription(L"agente2e", false, 250) != 0 ||
            !events.Wait(&Events::m_messaging, 1) ||
            !gateway.BrokerLogged("\\RealTime\\FUTADVNET\\A12345")) {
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
        // One order before any figure: the floors take its recorded request.
        agent->placeOrder(order, 1);
        ready = events.Wait(&Events::m_placed, 1) && WaitForRecord();
    }
    ~LoggedInHost() {
        if (agent) agent->shutdown(0);
        agent = nullptr;
    }
    void Recorded(const std::string& line) {
        nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
        if (!request.is_object() || request["tag"] != kPlaceTag) return;
        std::lock_guard lock(recordLock);
        placed.head = request["head"];
        placed.body = request["body"];
        recorded.notify_all();
    }
    // The simulator records a request after it has answered it.
    bool WaitForRecord() {
        std::unique_lock lock(recordLock);
        return recorded.wait_for(lock, std::chrono::seconds(10),
                                 [this] { return placed.body.is_array(); });
    }
    RecordedOrder LastPlaced() {
        std::lock_guard lock(recordLock);
        return placed;
    }

    static constexpr int kPlaceTag = 284;  // InputOrder_MultiCurr_AHFT_NEW
    GatewayWithBroker gateway;
    ApiLibrary api;
    Events events;
    qmx::ZqSharedPtrT<IAgent> agent;
    qmx::ZqSharedPtrT<ISingleOrder> order;
    std::mutex recordLock;
    std::condition_variable recorded;
    RecordedOrder placed;
    long baseKiB = 0;
    long loggedInKiB = 0;
    bool ready = false;
};

LoggedInHost& Host() {
    static LoggedInHost host;
    return host;
}

void BM_PlaceOrderToPlacedEvent(benchmark::State& state) {
    LoggedInHost& host = Host();
    if (!host.ready) {
        state.SkipWithError("no logged-in host");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        const int before = host.events.Count(&Events::m_placed);
        const auto start = Clock::now();
        host.agent->placeOrder(host.order, 1);
        if (!host.events.Wait(&Events::m_placed, before + 1)) {
            state.SkipWithError("no order-placed event");
            break;
        }
        micros.push_back(
            std::chrono::duration<double, std::micro>(host.events.PlacedAt() - start).count());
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
        const int before = host.events.Count(&Events::m_placed);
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

// The order's arguments as the session manager passed them (recorded by the simulator), with a
// unique key of the floor's own per call so that each call places a new order as the agent's do.
struct OrderArguments {
    explicit OrderArguments(const RecordedOrder& order) : b(order.body) {}
    std::string Text(int i) const { return b[i].is_string() ? b[i].get<std::string>() : ""; }
    int Int(int i) const { return b[i].is_number() ? b[i].get<int>() : 0; }
    double Real(int i) const { return b[i].is_number() ? b[i].get<double>() : 0; }
    bool Complete() const { return b.is_array() && b.size() == 18; }
    nlohmann::json b;
};

// The order export of the library the agent loaded, called bare from this thread with the
// arguments the agent passed: the exported call against the same simulator, in the same run.
void BM_ExportedOrderCall(benchmark::State& state) {
    LoggedInHost& host = Host();
    const OrderArguments a(host.LastPlaced());
    void* library = ::dlopen("libVEXAClient.so", RTLD_NOW | RTLD_NOLOAD);
    auto* place = library == nullptr ? nullptr
                                     : reinterpret_cast<decltype(&::InputOrder_MultiCurr_AHFT_NEW)>(
                                           ::dlsym(library, "InputOrder_MultiCurr_AHFT_NEW"));
    if (!host.ready || !a.Complete() || place == nullptr) {
        state.SkipWithError("no logged-in host, recorded order or order export");
        return;
    }
    const std::string account = a.Text(0), contract = a.Text(1), exchange = a.Text(4),
                      ae = a.Text(8), inputBy = a.Text(10), source = a.Text(15),
                      advisory = a.Text(17);
    std::vector<double> micros;
    long long sequence = 0;
    for (auto _ : state) {
        const std::string key = "E" + std::to_string(++sequence);
        const auto start = Clock::now();
        const int number =
            place(account.c_str(), contract.c_str(), a.Int(2), a.Int(3), exchange.c_str(), a.Int(5),
                  a.Real(6), a.Int(7), ae.c_str(), a.Int(9), inputBy.c_str(), a.Int(11), "secret",
                  a.Int(13), key.c_str(), source.c_str(), a.Int(16), advisory.c_str());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (number <= 0) {
            state.SkipWithError("order refused");
            break;
        }
    }
    ::dlclose(library);
    ReportPercentiles(state, micros);
}
BENCHMARK(BM_ExportedOrderCall)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Encodes requests as the library does, into bytes.
class FrameWriter final : public ZqL::KVX::KVXRequestContext {
public:
    FrameWriter(ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> model,
                ZqL::KVX::KVXRequestHeadValues head)
        : m_model(std::move(model)), m_head(std::move(head)) {}
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> GetFieldTypeManager() override {
        return m_model;
    }
    ZqL::KVX::KVXRequestHeadValues GetRequestHeadValues() override { return m_head; }
    void Send(ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage> message) override {
        bytes.clear();
        ZqL::KVX::KVXBufferWriterT<std::vector<char>> writer(&bytes);
        m_archive->WriteMessage(message, &writer);
    }
    std::vector<char> bytes;

private:
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> m_model;
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> m_archive{
        new ZqL::KVX::KVXBinaryMessageArchive()};
    ZqL::KVX::KVXRequestHeadValues m_head;
};

// The simulator's own share: the same order frame (a fresh unique key each) written by a bare
// socket on a link of its own, until its answer frame is read whole.
void BM_BareOrderFrameToSimulator(benchmark::State& state) {
    LoggedInHost& host = Host();
    const RecordedOrder recorded = host.LastPlaced();
    const OrderArguments a(recorded);
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> model(new ZqL::KVX::KVXFieldTypeManager());
    if (!host.ready || !a.Complete() ||
        !model->LoadProtocolFile(VEXA_DATA_DIR "/VEXAServerProtocol.mdl")) {
        state.SkipWithError("no logged-in host, recorded order or protocol model");
        return;
    }
    const auto headText = [&](int i) {
        return recorded.head[i].is_string() ? recorded.head[i].get<std::string>() : "";
    };
    FrameWriter frames(model, {1, headText(2), headText(6)});
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive(new ZqL::KVX::KVXBinaryMessageArchive());
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(host.gateway.sim.Port()));
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        state.SkipWithError("no link to the simulator");
        return;
    }
    const std::string account = a.Text(0), contract = a.Text(1), exchange = a.Text(4),
                      ae = a.Text(8), inputBy = a.Text(10), source = a.Text(15),
                      advisory = a.Text(17);
    std::vector<double> micros;
    std::vector<char> pending;
    char buffer[4096];
    long long sequence = 0;
    std::size_t requestBytes = 0, answerBytes = 0;
    for (auto _ : state) {
        const std::string key = "F" + std::to_string(++sequence);
        ZqL::KVX::Requests::InputOrder_MultiCurr_AHFT_NEW(
            frames, account.c_str(), contract.c_str(), a.Int(2), a.Int(3), exchange.c_str(),
            a.Int(5), a.Real(6), a.Int(7), ae.c_str(), a.Int(9), inputBy.c_str(), a.Int(11),
            "secret", a.Int(13), key.c_str(), source.c_str(), a.Int(16), advisory.c_str());
        requestBytes = frames.bytes.size();
        const auto start = Clock::now();
        bool answered = ::send(fd, frames.bytes.data(), frames.bytes.size(), MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(frames.bytes.size());
        while (answered) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                answered = false;
                break;
            }
            pending.insert(pending.end(), buffer, buffer + n);
            ZqL::KVX::KVXDataBlock window{pending.data(),
                                          static_cast<std::uint32_t>(pending.size()), 0};
            ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage> answer;
            if (archive->ExtractMessage(answer, model.Get(), &window, nullptr) ==
                ZqL::KVX::kKVXExtractMessage) {
                answerBytes = window.used;
                pending.erase(pending.begin(), pending.begin() + window.used);
                break;
            }
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (!answered) {
            state.SkipWithError("no answer");
            break;
        }
    }
    ::close(fd);
    ReportPercentiles(state, micros);
    state.counters["request_bytes"] = static_cast<double>(requestBytes);
    state.counters["answer_bytes"] = static_cast<double>(answerBytes);
}
BENCHMARK(BM_BareOrderFrameToSimulator)
    ->Iterations(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The broker's floor: the bytes of one order reply from a bare publisher to a bare subscriber of
// the account's topic (QoS 1, as the back end publishes), on the same broker.
void BM_BareBrokerHop(benchmark::State& state) {
    LoggedInHost& host = Host();
    const std::string payload = host.gateway.Payload();
    if (!host.ready || payload.empty()) {
        state.SkipWithError("no broker or no order reply seen");
        return;
    }
    const auto& info = host.gateway.broker->info();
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
