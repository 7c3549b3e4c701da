// One contract object of a price row, alive all day, while its record is rewritten 1,000,000
// times with a new text and the row reads the text after each rewrite. The memory it holds
// afterwards must not grow with the rewrites: the floor is the same loop that only rewrites the
// record. Counters: heap bytes in use and resident KiB added by the whole loop.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "api/entities/ContractImpl.h"
#include "api/util/RecordLock.h"

namespace {

using dorvane::vexa::api::RecordWriteLock;
using dorvane::vexa::api::entity::ContractInfo;

constexpr int kUpdates = 1'000'000;

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

double HeapInUse() {
    return static_cast<double>(::mallinfo2().uordblks);
}

// A price-like text that differs at every update, longer than the short-string buffer.
void Rewrite(ContractInfo& record, int update) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%d.%02d", 25000 + update % 1000, update % 100);
    RecordWriteLock lock(record.lock);
    record.strike.assign(text);
}

template <bool kRead>
void BM_RewrittenRecord(benchmark::State& state) {
    auto record = std::make_shared<ContractInfo>();
    record->code = L"HSI25000L6";
    record->type = 'C';
    auto contract = dorvane::vexa::frontend::ContractImpl::Create(record);
    Rewrite(*record, 0);
    if (kRead) benchmark::DoNotOptimize(contract->getStrikeText().value);
    ::malloc_trim(0);
    const double heapBefore = HeapInUse();
    const long residentBefore = ResidentKiB();
    int update = 0;
    for (auto _ : state) {
        Rewrite(*record, ++update);
        if (kRead) benchmark::DoNotOptimize(contract->getStrikeText().value);
    }
    state.counters["heap_added_bytes"] = HeapInUse() - heapBefore;
    state.counters["rss_added_KiB"] = static_cast<double>(ResidentKiB() - residentBefore);
}

}  // namespace

// The row: every rewrite followed by a read of the text.
BENCHMARK(BM_RewrittenRecord<true>)->Name("ContractText/rewrite+read")->Iterations(kUpdates);
// The floor: the rewrites alone.
BENCHMARK(BM_RewrittenRecord<false>)->Name("ContractText/rewrite_only")->Iterations(kUpdates);

BENCHMARK_MAIN();
