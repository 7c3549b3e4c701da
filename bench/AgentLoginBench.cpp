// A login as the program sees it: IAgent::login to the data-loaded stage (load progress 3)
// against the gateway simulator with the demo data set, beside the same requests made as bare
// exported calls of the client library, one after the other, in the same run on the same link.
// The bare calls are the login's own: each request the simulator recorded during the login is
// made again through the export of its name with the arguments it carried.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/AgentBenchHost.h"
#include "bench/BenchKit.h"
#include "bench/ExportReplay.h"

namespace {

using namespace vexa::bench;

class Recorder {
public:
    void Line(const std::string& line) {
        Recorded r;
        if (!ParseRecorded(line, r)) return;
        std::lock_guard lock(m_lock);
        if (!m_on) return;
        m_requests.push_back(std::move(r));
    }
    void Begin() {
        std::lock_guard lock(m_lock);
        m_requests.clear();
        m_on = true;
    }
    // The simulator records a request only after it has answered it, so the last request of a
    // login may be recorded after its event: waits until nothing new came for 20 ms.
    std::vector<Recorded> Settle() {
        std::size_t seen = 0;
        for (int quiet = 0, i = 0; quiet < 10 && i < 1000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard lock(m_lock);
            quiet = m_requests.size() == seen ? quiet + 1 : 0;
            seen = m_requests.size();
        }
        return End();
    }
    std::vector<Recorded> End() {
        std::lock_guard lock(m_lock);
        m_on = false;
        return std::move(m_requests);
    }
    // The simulator records a request after it has answered it: waits for `count` of them.
    std::vector<Recorded> End(std::size_t count) {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard lock(m_lock);
                if (m_requests.size() >= count) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return End();
    }

private:
    std::mutex m_lock;
    bool m_on = false;
    std::vector<Recorded> m_requests;
};

void BM_LoginToDataLoaded(benchmark::State& state) {
    Recorder recorder;
    GatewayWithBroker gateway;
    ApiLibrary api;
    if (!gateway.Start("vexa-login-bench", [&](const std::string& l) { recorder.Line(l); }) ||
        !api.Load()) {
        state.SkipWithError("no simulator, broker or API library");
        return;
    }
    std::vector<double> login, bare, ratio;
    std::size_t calls = 0, replayed = 0, answerBytes = 0;
    long loggedInKiB = 0;
    for (auto _ : state) {
        Events events;
        qmx::ZqSharedPtrT<ILocationInfo> location;
        qmx::ZqSharedPtrT<IAgent> agent = api.Connected(events, std::addressof(location));
        if (!agent) {
            state.SkipWithError("no connected agent");
            break;
        }
        recorder.Begin();
        const auto start = Clock::now();
        agent->login(L"agente2e", L"secret", location, false);
        const bool loaded = events.Wait(&Events::m_loaded, 1);
        const auto end = events.LoadedAt();
        const std::vector<Recorded> requests = recorder.Settle();
        if (!loaded) {
            agent->shutdown(0);
            state.SkipWithError("no data-loaded stage");
            break;
        }
        loggedInKiB = ResidentKiB();
        // The same requests as bare calls, on the link the agent holds open.
        void* library = ::dlopen("libVEXAClient.so", RTLD_NOW | RTLD_NOLOAD);
        std::vector<std::pair<const Replay*, const Recorded*>> plan;
        for (const Recorded& r : requests) {
            if (const Replay* replay = FindReplay(r)) plan.emplace_back(replay, &r);
        }
        recorder.Begin();
        std::size_t bytes = 0;
        const auto bareStart = Clock::now();
        for (const auto& [replay, r] : plan) bytes += replay->call(library, *r);
        const auto bareEnd = Clock::now();
        const std::vector<Recorded> again = recorder.End(plan.size());
        if (library != nullptr) ::dlclose(library);
        agent->shutdown(0);

        bool same = again.size() == plan.size();
        for (std::size_t i = 0; same && i < plan.size(); ++i) {
            same = again[i].tag == plan[i].second->tag && again[i].body == plan[i].second->body;
        }
        if (!same) {
            state.SkipWithError("the bare calls did not repeat the login's requests");
            break;
        }
        calls = requests.size();
        replayed = plan.size();
        answerBytes = bytes;
        login.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        bare.push_back(std::chrono::duration<double, std::micro>(bareEnd - bareStart).count());
        ratio.push_back(login.back() / bare.back());
    }
    ReportPercentiles(state, login, "login");
    ReportPercentiles(state, bare, "bare_calls");
    if (!ratio.empty()) {
        std::sort(ratio.begin(), ratio.end());
        state.counters["ratio_p50"] = ratio[ratio.size() / 2];
    }
    state.counters["requests"] = static_cast<double>(calls);
    state.counters["replayed"] = static_cast<double>(replayed);
    state.counters["answer_chars"] = static_cast<double>(answerBytes);
    state.counters["data_set_bytes"] = static_cast<double>(gateway.scriptBytes);
    state.counters["rss_after_logins_KiB"] = static_cast<double>(loggedInKiB);
}
BENCHMARK(BM_LoginToDataLoaded)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
