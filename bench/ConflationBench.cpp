// The newest price after a flood: a publisher sends 20,000 price updates a second for 20 s over
// 200 topics to a private mosquitto broker, then one marked price. Measured side by side in the
// same run: the marked price's delay from publish to the price store (client library, delegate,
// subscription processor, store) and to a bare libmosquitto subscriber (the floor), and the
// delays of the flood's updates on both paths.
//
//   conflation_bench [--flood_seconds=N] [benchmark flags]
//
// --flood_seconds shortens the flood for a quick run; the stated load is the default, 20.

#include <benchmark/benchmark.h>
#include <mosquitto.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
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

// Runs a private broker, a publisher and two subscribers in one process, so a steady-clock stamp
// written at publish can be subtracted directly on arrival. Payload embeds the stamp; the bare
// subscriber's callback and TimedHandler each read it back and add a delay to their own Path. A
// warm-up round must reach both paths before its samples are dropped and the paced flood begins.
// The marked price follows the flood, and the clients are shut down before the counters are read.
constexpr int kRate = 20000;
constexpr int kTopics = 200;
// Handed to the processor at initialize. At the stated load a topic gets 20000 / 200 = 100 updates
// a second, so 25 fall within one interval of 250 ms.
constexpr int kIntervalMs = 250;
const char* const kMarkValue = "99999";  // the marked price's last price; the flood's are below
// Set in main before the benchmarks run and only read after that.
int g_floodSeconds = 20;

using namespace vexa::bench;

// Builds one item with the price in P11 and the publish time in P201. Both are quoted strings:
// StampOf depends on the exact text before the stamp, and the floor's mark test on the quotes
// around the price.
std::string Payload(const std::string& last, std::int64_t stamp) {
    return "{\"status\":2,\"items\":[{\"type\":2,\"fields\":[[\"P11\",\"" + last +
           "\"],[\"P201\",\"" + std::to_string(stamp) + "\"]]}]}";
}

// Publish times travel in P201 (F201 once translated).
std::int64_t StampOf(std::string_view text) {
    // The searched text is 8 characters long, so at + 8 is the first digit; strtoll stops at the
    // closing quote. A payload without the field gives 0.
    const auto at = text.find("\"P201\",\"");
    if (at == std::string_view::npos) return 0;
    return std::strtoll(text.data() + at + 8, nullptr, 10);
}

// Delays of one path, and the marked price's.
struct Path {
    std::mutex mutex;
    std::vector<double> micros;
    // -1 means that the mark hasn't arrived. Atomic because the benchmark thread polls it without
    // the mutex while a receiving thread sets it.
    std::atomic<std::int64_t> markDelayNs{-1};
    // Called from receiving threads. Times come in nanoseconds and are kept in microseconds: sent
    // at 1,000,000 and received at 1,250,000 gives 250. The marked price is stored as a sample
    // too.
    void Add(std::int64_t sentNs, std::int64_t gotNs, bool mark) {
        if (mark) markDelayNs = gotNs - sentNs;
        std::lock_guard<std::mutex> lock(mutex);
        micros.push_back(static_cast<double>(gotNs - sentNs) / 1000.0);
    }
    // Sorts in place and takes the element at p * (n - 1), rounded down: for 400,000 samples, p99
    // is index 395,999 and p = 1.0 is the largest. Returns -1 without samples.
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

// Discards all log lines, so that logging adds neither output nor its cost to the measured path.
class NullLog final : public api::IMessagingLog {
public:
    void plainLine(const std::string&) override {}
    void broadcastLine(const char*, const std::string&, const std::string&) override {}
    void statusLine(const char*, const std::string&, const std::string&, const std::string&,
                    std::int64_t, std::int64_t) override {}
    void messagingLine(int, const char*, const char*, const std::string&,
                       const std::vector<std::pair<std::string, std::string>>&) override {}
};

// Reports each push as accepted and drops it, so the measured path has no window side.
class NullNotifications final : public api::INotificationQueue {
public:
    bool pushMessagingState(bool) override { return true; }
    bool pushPriceUpdate(const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>&) override {
        return true;
    }
};

// Hands each received item to the processor (and so to the store), then notes the delay.
class TimedHandler final : public api::ClientDelegatorHandler {
public:
    TimedHandler(api::SubsProcessor& processor, Path& path)
        : m_processor(processor), m_path(path) {}
    void onConnectionState(int, bool) override {}
    void onData(int context, int kind, const std::string& topic,
                const api::TopicUpdate& update) override {
        // Handled before the clock is read, so the delay includes the time spent in the
        // processor's onData.
        m_processor.onData(context, kind, topic, update);
        const auto now = SteadyNowNs();
        std::int64_t stamp = 0;
        bool mark = false;
        // Names and values are parallel lists; the loop stops at the end of the shorter one.
        for (std::size_t i = 0; i < update.names.size() && i < update.values.size(); ++i) {
            if (update.names[i] == "F201")
                stamp = std::strtoll(update.values[i].c_str(), nullptr, 10);
            if (update.names[i] == "F011" && update.values[i] == kMarkValue) mark = true;
        }
        // An update without a publish time is left out, since a delay counted from zero would be
        // the whole clock value.
        if (stamp != 0) m_path.Add(stamp, now, mark);
    }

private:
    api::SubsProcessor& m_processor;
    Path& m_path;
};

// Connects with a generated client id and a clean session, then starts the library's network
// thread, on which callbacks run. `self` is handed to those callbacks. The caller has to
// disconnect, stop the loop and destroy the client.
mosquitto* Connect(int port, const std::string& user, const std::string& password, void* self) {
    mosquitto* m = mosquitto_new(nullptr, true, self);
    mosquitto_username_pw_set(m, user.c_str(), password.c_str());
    mosquitto_connect(m, "127.0.0.1", port, 30);
    mosquitto_loop_start(m);
    return m;
}

// Waits for `done` at most `limit`, looking every 10 ms.
template <typename Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit) {
    // The condition is tested before the deadline, so a success on the last look still counts. The
    // limit is checked between looks, so a slow `done` can run past it.
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Sets up the broker once, runs the flood inside the benchmark loop and reports its results as
// counters; the time the library prints is that of the whole run.
void BM_NewestPriceAfterAFlood(benchmark::State& state) {
    mosquitto_lib_init();
    // The process id keeps the directories of simultaneous runs apart.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vexa-conflation-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // The enclosing block closes the stream, so the list is fully written before the broker
        // script is given its path.
        std::ofstream users(dir / "users");
        users << "gateway gwsim\nclient bench\nclient floor\n";
        for (int i = 0; i < kTopics; ++i) users << "topic " << FloodTopic(i) << "\n";
    }
    if (RunBrokerScript({"start", (dir / "broker").string(), (dir / "users").string()}) != 0) {
        state.SkipWithError("broker did not start");
        return;
    }
    const auto brokerDir = dir / "broker";
    // The port and one password file per user are read from the broker's directory, after the
    // start command has returned success.
    const int port = std::stoi(ReadFirstLine(brokerDir / "port"));

    for (auto _ : state) {
        // Declared before the handler and delegate that write into them, so they are destroyed
        // after those.
        Path floor, store;
        // The floor: a bare subscriber that only reads the publish time.
        mosquitto* bare =
            Connect(port, "floor", ReadFirstLine(brokerDir / "password.floor"), &floor);
        // Set before the subscriptions, so the first message already finds its callback. The
        // lambda captures nothing, as the C interface requires, and gets its Path through `self`.
        mosquitto_message_callback_set(
            bare, [](mosquitto*, void* self, const mosquitto_message* m) {
                const auto now = SteadyNowNs();
                const std::string_view text(static_cast<const char*>(m->payload),
                                            static_cast<std::size_t>(m->payloadlen));
                // The quotes make this match the whole price value; bare digits could also turn up
                // inside a publish time.
                const bool mark =
                    text.find(std::string("\"") + kMarkValue + "\"") != std::string_view::npos;
                static_cast<Path*>(self)->Add(StampOf(text), now, mark);
            });
        for (int i = 0; i < kTopics; ++i)
            mosquitto_subscribe(bare, nullptr, FloodTopic(i).c_str(), 0);

        // The path: the real client library, the delegate, the processor and the store.
        api::MarketDataStore prices(nullptr);
        auto notifications = std::make_shared<NullNotifications>();
        NullLog log;
        api::MessagingEnvironment none;
        // The processor's factory yields no client, so its updates come from the delegate below by
        // way of TimedHandler.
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
        // From here data flows from the real client to the delegate, then to the handler, the
        // processor and the price store.
        api::ClientDelegator delegate(&handler, 1, &log, nullptr, env);
        delegate.initialize("127.0.0.1:" + std::to_string(port), "bench", "http", false, "");
        std::vector<std::wstring> codes;
        // The codes run from HSI1000XA to HSI1199XA, the same endings as the flood's topics, so
        // both subscribers cover the same contracts.
        for (int i = 0; i < kTopics; ++i) codes.push_back(FloodCode(i));
        delegate.AddMultipleContracts(codes, L"bench");

        mosquitto* publisher =
            Connect(port, "gwsim", ReadFirstLine(brokerDir / "password.gwsim"), nullptr);
        // Both subscribers hold every topic once a first round reaches them both.
        const bool ready = WaitUntil(
            [&] {
                // Published again on each look: these messages aren't retained, so one sent before
                // a subscription took effect is lost to that subscriber.
                for (int i = 0; i < kTopics; ++i) {
                    const std::string payload = Payload("1", SteadyNowNs());
                    mosquitto_publish(publisher, nullptr, FloodTopic(i).c_str(),
                                      static_cast<int>(payload.size()), payload.data(), 0, false);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return floor.Count() >= kTopics && store.Count() >= kTopics;
            },
            std::chrono::seconds(30));
        if (!ready) {
            state.SkipWithError("the subscribers did not get the first round");
            break;
        }
        {
            // Drops the warm-up samples. Both locks are needed because the receiving threads are
            // still running.
            std::lock_guard<std::mutex> a(floor.mutex), b(store.mutex);
            floor.micros.clear();
            store.micros.clear();
        }

        // 1,000,000,000 / 20,000 gives 50,000 ns between updates.
        const auto period = std::chrono::nanoseconds(1000000000LL / kRate);
        const long long total = static_cast<long long>(kRate) * g_floodSeconds;
        auto next = Clock::now();
        const auto floodStart = next;
        for (long long sent = 0; sent < total; ++sent) {
            // Sleeps to an absolute time, so small oversleeps don't add up; a publisher that falls
            // behind sends without pausing until it is back on schedule.
            std::this_thread::sleep_until(next);
            next += period;
            // Prices cycle through 20000 to 20049 and so can't equal the mark. As 50 divides the
            // 200 topics, a given topic keeps one price and just its stamp changes: update 250
            // goes to topic 50 with 20000.
            const std::string payload = Payload(std::to_string(20000 + sent % 50), SteadyNowNs());
            mosquitto_publish(publisher, nullptr,
                              FloodTopic(static_cast<int>(sent % kTopics)).c_str(),
                              static_cast<int>(payload.size()), payload.data(), 0, false);
        }
        // The time really taken; a value above the requested seconds shows that the publisher
        // couldn't hold the rate.
        const double floodSeconds =
            std::chrono::duration<double>(Clock::now() - floodStart).count();
        // Sent on the flood's own connection and on one of its topics, so its delay includes
        // whatever backlog the flood left on each path.
        const std::string mark = Payload(kMarkValue, SteadyNowNs());
        mosquitto_publish(publisher, nullptr, FloodTopic(0).c_str(), static_cast<int>(mark.size()),
                          mark.data(), 0, false);
        const bool marked =
            WaitUntil([&] { return floor.markDelayNs >= 0 && store.markDelayNs >= 0; },
                      std::chrono::seconds(120));
        // The delegate feeds the processor, so the source is closed first.
        delegate.Close(true);
        processor.close();
        for (mosquitto* m : {publisher, bare}) {
            // The order is required: loop_stop without force waits for the network thread, which
            // ends after a disconnect, and the client may be destroyed once that thread is gone.
            mosquitto_disconnect(m);
            mosquitto_loop_stop(m, false);
            mosquitto_destroy(m);
        }
        if (!marked) {
            state.SkipWithError("the marked price did not reach both subscribers");
            break;
        }
        state.counters["flood_seconds"] = floodSeconds;
        state.counters["sent"] = static_cast<double>(total);
        state.counters["floor_received"] = static_cast<double>(floor.Count());
        // The received counts include the marked price, which `sent` does not.
        state.counters["store_received"] = static_cast<double>(store.Count());
        state.counters["floor_mark_ms"] = static_cast<double>(floor.markDelayNs) / 1e6;
        state.counters["store_mark_ms"] = static_cast<double>(store.markDelayNs) / 1e6;
        state.counters["floor_p50_us"] = floor.Percentile(0.50);
        state.counters["floor_p99_us"] = floor.Percentile(0.99);
        state.counters["store_p50_us"] = store.Percentile(0.50);
        state.counters["store_p99_us"] = store.Percentile(0.99);
        state.counters["store_max_us"] = store.Percentile(1.0);
    }
    // Failures inside the loop break instead of returning, so the broker is still stopped here
    // before its directory is removed.
    RunBrokerScript({"stop", brokerDir.string()});
    std::filesystem::remove_all(dir);
}
// One iteration is a whole flood, so the library must not choose a repeat count of its own.
BENCHMARK(BM_NewestPriceAfterAFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Our own flag first; the rest are the benchmark library's.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const char* prefix = "--flood_seconds=";
        if (i > 0 && std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
            // atoi gives 0 for text that isn't a number, so such a value, zero or a negative one
            // becomes 1 second.
            g_floodSeconds = std::max(1, std::atoi(argv[i] + std::strlen(prefix)));
            continue;
        }
        rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    // Initialize removes the flags it knows and lowers `count`; what is left is reported as
    // unrecognized, which is why our own flag had to be taken out first.
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
