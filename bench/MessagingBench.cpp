// Prices through the messaging path under load: a publisher sends 10,000 price
// updates a second to a private mosquitto broker; measured side by side in one
// run are (a) the delay from publish to the update reaching the price store
// (client library, delegate, subscription processor, store) and the same delay
// to a bare libmosquitto subscriber (the floor), and (b) how late each batched
// price notification leaves after its interval's tick.

#include <benchmark/benchmark.h>
#include <mosquitto.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/include/IResults.h"
#include "api/reference/messaging/ClientDelegator.h"
#include "api/reference/messaging/MarketDataStore.h"
#include "api/reference/messaging/SubsProcessor.h"
#include "bench/BrokerBenchKit.h"

namespace {

using namespace dorvane::vexa;
using Clock = std::chrono::steady_clock;

// Together these give 10000 * 4 = 40,000 messages in a run, 200 for each topic, over about 4000 /
// 250 = 16 notification intervals.
constexpr int kRate = 10000;
constexpr int kSeconds = 4;
constexpr int kTopics = 200;
constexpr int kIntervalMs = 250;

using namespace vexa::bench;

// Publish times travel in P201 (F201 once translated), which the local feed list names.
std::int64_t StampOf(const char* payload, std::size_t length) {
    const std::string_view text(payload, length);
    // The pattern is 8 characters long, so at + 8 is the first digit of the stamp. strtoll stops
    // at the quote that closes the value.
    const auto at = text.find("\"P201\",\"");
    if (at == std::string_view::npos) return 0;
    return std::strtoll(payload + at + 8, nullptr, 10);
}

// Delays gathered on a client library's thread and read on the benchmark's, so each method takes
// the lock. Inputs are nanoseconds, stored values microseconds.
struct Samples {
    std::mutex mutex;
    std::vector<double> micros;
    void Add(std::int64_t sentNs, std::int64_t gotNs) {
        std::lock_guard<std::mutex> lock(mutex);
        micros.push_back(static_cast<double>(gotNs - sentNs) / 1000.0);
    }
    // Sorts in place and takes the sample at the rounded-down rank: with 40,000 samples, 0.99 *
    // 39,999 = 39,599.01 picks index 39,599. With no samples it returns -1, which then shows up in
    // the counters.
    double Percentile(double p) {
        std::lock_guard<std::mutex> lock(mutex);
        if (micros.empty()) return -1;
        std::sort(micros.begin(), micros.end());
        return micros[static_cast<std::size_t>(p * static_cast<double>(micros.size() - 1))];
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return micros.size();
    }
};

// Drops every line, so no log output adds to the measured delays.
class NullLog final : public api::IMessagingLog {
public:
    void plainLine(const std::string&) override {}
    void broadcastLine(const char*, const std::string&, const std::string&) override {}
    void statusLine(const char*, const std::string&, const std::string&, const std::string&,
                    std::int64_t, std::int64_t) override {}
    void messagingLine(int, const char*, const char*, const std::string&,
                       const std::vector<std::pair<std::string, std::string>>&) override {}
};

// Records when each batched notification left, beside the worker's tick grid.
class Notifications final : public api::INotificationQueue {
public:
    bool pushMessagingState(bool) override { return true; }
    bool pushPriceUpdate(
        const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& result) override {
        // Taken before the lock, so a wait for the mutex does not count as lateness.
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        times.push_back(now);
        // One notification can carry several prices; the sum shows how many went out in total.
        details += result->count();
        return true;
    }
    // Public because the benchmark locks it itself while it walks the recorded times.
    std::mutex mutex;
    std::vector<Clock::time_point> times;
    std::size_t details = 0;
};

// Hands each received item to the processor (and so to the store), then notes the delay.
class TimedHandler final : public api::ClientDelegatorHandler {
public:
    explicit TimedHandler(api::SubsProcessor& processor, Samples& samples)
        : m_processor(processor), m_samples(samples) {}
    void onConnectionState(int, bool open) override { opened = opened || open; }
    void onData(int context, int kind, const std::string& topic,
                const api::TopicUpdate& update) override {
        // The clock is read only after this call returns, so the sample includes the processor's
        // whole handling of the item. The stamp is then found by name: names and values are
        // parallel arrays, and the P201 that was published appears here as F201.
        m_processor.onData(context, kind, topic, update);
        const auto now = SteadyNowNs();
        for (std::size_t i = 0; i < update.names.size(); ++i)
            if (update.names[i] == "F201")
                m_samples.Add(std::strtoll(update.values[i].c_str(), nullptr, 10), now);
    }
    std::atomic<bool> opened{false};

private:
    // Held by reference: the processor and the samples must outlive this handler, and the handler
    // must outlive the delegate that calls it. The declaration order in the benchmark ensures
    // both.
    api::SubsProcessor& m_processor;
    Samples& m_samples;
};

// With a null id and a clean session the library makes up a client id, so several clients can
// coexist. loop_start gives each client a network thread on which its callbacks run, with self as
// their user data. The caller owns the result and must disconnect, stop and destroy it.
mosquitto* Connect(int port, const std::string& user, const std::string& password, void* self) {
    mosquitto* m = mosquitto_new(nullptr, true, self);
    mosquitto_username_pw_set(m, user.c_str(), password.c_str());
    mosquitto_connect(m, "127.0.0.1", port, 30);
    mosquitto_loop_start(m);
    return m;
}

void BM_PricePathAgainstBareSubscriber(benchmark::State& state) {
    mosquitto_lib_init();
    // The process id in the name keeps simultaneous runs out of each other's folders.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vexa-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream users(dir / "users");
        // The names listed here are the ones the clients log in with below, each with its password
        // read from a file "password." plus the name in the broker's folder. A new client needs an
        // entry here as well.
        users << "gateway gwsim\nclient bench\nclient floor\n";
        for (int i = 0; i < kTopics; ++i) users << "topic " << FloodTopic(i) << "\n";
    }
    if (RunBrokerScript({"start", (dir / "broker").string(), (dir / "users").string()}) != 0) {
        state.SkipWithError("broker did not start");
        return;
    }
    const auto brokerDir = dir / "broker";
    const int port = std::stoi(ReadFirstLine(brokerDir / "port"));

    for (auto _ : state) {
        Samples floor, store;
        // The floor: a bare subscriber that only reads the publish time.
        mosquitto* bare =
            Connect(port, "floor", ReadFirstLine(brokerDir / "password.floor"), &floor);
        // The C callback cannot capture, so the floor's Samples arrive through self, as given to
        // Connect. The time is taken before the payload is searched, which keeps the parsing out
        // of the floor.
        mosquitto_message_callback_set(
            bare, [](mosquitto*, void* self, const mosquitto_message* m) {
                const auto now = SteadyNowNs();
                static_cast<Samples*>(self)->Add(StampOf(static_cast<const char*>(m->payload),
                                                         static_cast<std::size_t>(m->payloadlen)),
                                                 now);
            });
        for (int i = 0; i < kTopics; ++i)
            mosquitto_subscribe(bare, nullptr, FloodTopic(i).c_str(), 0);

        // The path: the real client library, the delegate, the processor and the store.
        api::MarketDataStore prices(nullptr);
        auto notifications = std::make_shared<Notifications>();
        NullLog log;
        api::MessagingEnvironment none;
        // This factory gives the processor no client of its own; its updates come through
        // TimedHandler::onData, called by the delegate. The delegate gets a separate environment
        // with the real factory.
        none.createClient = [](QMXCPP::QMXClientEvents*, int) -> QMXCPP::IQMXClient* {
            return nullptr;
        };
        api::SubsProcessor processor(nullptr, &prices, notifications, nullptr, &log, none);
        processor.initialize("127.0.0.1:1", "bench", "", false, kIntervalMs);  // worker only
        TimedHandler handler(processor, store);
        api::MessagingEnvironment env;
        env.createClient = &QMXDllCreateClient;
        const std::string password = ReadFirstLine(brokerDir / "password.bench");
        env.password = [password] { return password; };
        api::ClientDelegator delegate(&handler, 1, &log, nullptr, env);
        delegate.initialize("127.0.0.1:" + std::to_string(port), "bench", "http", false, "");
        std::vector<std::wstring> codes;
        for (int i = 0; i < kTopics; ++i) codes.push_back(FloodCode(i));
        delegate.AddMultipleContracts(codes, L"bench");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // SUBACKs in

        // The publisher starts last: messages are sent with QoS 0 and not retained, so whatever
        // goes out before a subscription is in place never reaches that subscriber.
        mosquitto* publisher =
            Connect(port, "gwsim", ReadFirstLine(brokerDir / "password.gwsim"), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto period = std::chrono::nanoseconds(1000000000LL / kRate);
        auto next = Clock::now();
        long long sent = 0;
        const long long total = static_cast<long long>(kRate) * kSeconds;
        for (; sent < total; ++sent) {
            // Due times advance by a fixed 1,000,000,000 / 10,000 = 100,000 ns whatever the
            // sending took. After a delay the sleeps return at once until the loop has caught up,
            // so the average rate holds.
            std::this_thread::sleep_until(next);
            next += period;
            // The stamp is read while the payload is built, just before publishing, so waiting for
            // the due time is not part of the delay. Its P201 key and quoting must match the
            // pattern in StampOf.
            const std::string payload =
                "{\"status\":2,\"items\":[{\"type\":2,\"fields\":[[\"P11\",\"" +
                std::to_string(20000 + sent % 50) + "\"],[\"P201\",\"" +
                std::to_string(SteadyNowNs()) + "\"]]}]}";
            // Topics take turns: message 257 goes to topic 57 with price 20007. As 50 divides 200,
            // a topic gets the same price each time and only its stamp changes.
            mosquitto_publish(publisher, nullptr,
                              FloodTopic(static_cast<int>(sent % kTopics)).c_str(),
                              static_cast<int>(payload.size()), payload.data(), 0, false);
        }
        // 700 ms, more than two intervals, so that the last prices can arrive and leave in a
        // notification before anything is closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * kIntervalMs + 200));
        // The source closes before its consumer: the delegate feeds the processor through the
        // handler.
        delegate.Close(true);
        processor.close();
        for (mosquitto* m : {publisher, bare}) {
            // The disconnect has to come first: an unforced loop_stop waits for the network
            // thread, which ends only once the client has disconnected. Only then can the client
            // be destroyed.
            mosquitto_disconnect(m);
            mosquitto_loop_stop(m, false);
            mosquitto_destroy(m);
        }

        // Lateness of each notification after its tick on the worker's grid.
        Samples late;
        {
            std::lock_guard<std::mutex> lock(notifications->mutex);
            const auto interval = std::chrono::milliseconds(kIntervalMs);
            for (const auto& t : notifications->times) {
                // The grid's origin is in whole milliseconds of the steady clock.
                const auto origin = std::chrono::steady_clock::time_point(
                    std::chrono::milliseconds(processor.tickOrigin()));
                const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(t - origin);
                // The remainder is the time since the latest tick: 503 ms after the origin is 503
                // % 250 = 3 ms, stored as 3000 microseconds. Results therefore lie between 0 and
                // just under 250,000. Passing 0 as the sent time reuses Add's conversion.
                late.Add(0, since.count() % std::chrono::nanoseconds(interval).count());
            }
            state.counters["notifications"] = static_cast<double>(notifications->times.size());
            state.counters["notified_details"] = static_cast<double>(notifications->details);
        }
        // Read the two received counts against this one: with QoS 0 a lost message is not sent
        // again, and the percentiles cover only what arrived.
        state.counters["sent"] = static_cast<double>(sent);
        state.counters["floor_received"] = static_cast<double>(floor.Count());
        state.counters["store_received"] = static_cast<double>(store.Count());
        state.counters["floor_p50_us"] = floor.Percentile(0.50);
        state.counters["floor_p99_us"] = floor.Percentile(0.99);
        state.counters["store_p50_us"] = store.Percentile(0.50);
        state.counters["store_p99_us"] = store.Percentile(0.99);
        state.counters["notify_late_p50_us"] = late.Percentile(0.50);
        state.counters["notify_late_p99_us"] = late.Percentile(0.99);
    }
    // The broker's folder lies inside dir, so the broker is stopped before the tree is deleted.
    RunBrokerScript({"stop", brokerDir.string()});
    std::filesystem::remove_all(dir);
}
// One iteration is a whole run of over four seconds with 40,000 messages, enough for the
// percentiles, so the library is kept from repeating it.
BENCHMARK(BM_PricePathAgainstBareSubscriber)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
