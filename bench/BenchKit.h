#pragma once
// What the benchmarks share that needs neither Qt nor the program: the percentile counters,
// a settings folder of the run's own and updates sent at a steady rate in batches.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace vexa::bench {

// The value below which `percent` percent of `sorted` lie (the last one for 100).
inline double Percentile(const std::vector<double>& sorted, int percent) {
    return sorted[std::min(sorted.size() - 1,
                           sorted.size() * static_cast<std::size_t>(percent) / 100)];
}

// p50 and p99 of `micros` as "p50_us" and "p99_us", or "<name>_p50_us" and "<name>_p99_us";
// with `count`, how many there were under that name. Nothing for an empty run.
inline void ReportPercentiles(benchmark::State& state, std::vector<double> micros,
                              const char* name = nullptr, const char* count = nullptr) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    const std::string prefix = name != nullptr ? std::string(name) + "_" : std::string();
    state.counters[prefix + "p50_us"] = Percentile(micros, 50);
    state.counters[prefix + "p99_us"] = Percentile(micros, 99);
    if (count != nullptr) state.counters[count] = static_cast<double>(micros.size());
}

// Settings and layouts go to a folder of the run's own, removed at the end.
struct ScratchHome {
    std::filesystem::path dir;
    explicit ScratchHome(const std::string& tag) {
        std::string pattern = "/tmp/vexa-" + tag + "-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        ::setenv("VEXA_CONFIG_HOME", dir.c_str(), 1);
    }
    ~ScratchHome() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;
};

// Sends updates 0..count-1 (`send(i)`), one due every 1/perSecond s from 10 ms on; whenever
// updates are due, all of them are sent, then `settle` (the repaint) runs once, as the event
// loop handles what is queued before it paints. Each update's time from its due time to the end
// of the settle after it, in microseconds, in the order sent.
template <typename Send, typename Settle>
std::vector<double> PacedBatches(int count, double perSecond, Send send, Settle settle) {
    using Ticks = std::chrono::steady_clock;
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(count));
    const auto period =
        std::chrono::duration_cast<Ticks::duration>(std::chrono::duration<double>(1.0 / perSecond));
    const auto start = Ticks::now() + std::chrono::milliseconds(10);
    int next = 0;
    while (next < count) {
        const auto due = start + period * next;
        while (Ticks::now() < due) std::this_thread::yield();
        const int first = next;
        const auto now = Ticks::now();
        while (next < count && start + period * next <= now) {
            send(next);
            ++next;
        }
        settle();
        const auto settled = Ticks::now();
        for (int i = first; i < next; ++i)
            micros.push_back(
                std::chrono::duration<double, std::micro>(settled - (start + period * i)).count());
    }
    return micros;
}

}  // namespace vexa::bench
