// A settings file of 300,000 sections (just under the 4 MiB the reader accepts) loaded and every
// section's key looked up, beside its floor: the same bytes read and the same names put into and
// found in a hash map.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/IniFile.h"

namespace {

constexpr int kSections = 300000;

std::string Name(int i) {
    return "S" + std::to_string(i);
}

// The file, written once into a temporary folder and removed at exit.
const std::string& FilePath() {
    static const std::string path = [] {
        std::string folder = "/tmp/vexa-ini-bench-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) std::abort();
        std::string file = folder + "/many.ini";
        std::ofstream out(file);
        for (int i = 0; i < kSections; ++i) out << "[" << Name(i) << "]\nk=" << i % 10 << "\n";
        out.close();
        static const std::string remove = file;
        std::atexit([] {
            std::remove(remove.c_str());
            ::rmdir(remove.substr(0, remove.rfind('/')).c_str());
        });
        return file;
    }();
    return path;
}

std::vector<std::string> LowerNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kSections; ++i) names.push_back("s" + std::to_string(i));
    return names;
}

void BM_LoadAndLookUpEverySection(benchmark::State& state) {
    const std::vector<std::string> names = LowerNames();
    for (auto _ : state) {
        vexa::platform::IniFile ini;
        if (!ini.Load(FilePath())) state.SkipWithError("not loaded");
        std::size_t found = 0;
        for (const std::string& name : names) found += ini.Has(name, "K");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kSections);
}
BENCHMARK(BM_LoadAndLookUpEverySection)->Unit(benchmark::kMillisecond);

// The floor: read the bytes, index the section names, find each once.
void BM_FloorReadBytesAndHashNames(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < kSections; ++i) names.push_back(Name(i));
    for (auto _ : state) {
        std::ifstream in(FilePath(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        benchmark::DoNotOptimize(bytes.str().size());
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < names.size(); ++i) index.emplace(names[i], i);
        std::size_t found = 0;
        for (const std::string& name : names) found += index.count(name);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kSections);
}
BENCHMARK(BM_FloorReadBytesAndHashNames)->Unit(benchmark::kMillisecond);

}  // namespace
