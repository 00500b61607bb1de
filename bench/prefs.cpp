// Store reads and durable writes per second, on a real file in /tmp.
#include "engine/prefs/prefs.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace {

// Each benchmark builds its own store before its loop, so setup and removal stay out of the
// timings. Close comes before the directory is deleted, so the store is not still open on files
// being removed.
struct TempStore {
    std::string dir;
    TempStore() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/gf-bench-prefs-XXXXXX";
        dir = mkdtemp(tmpl);
        PlayerPrefs::Open(dir);
        for (int i = 0; i < 200; ++i) PlayerPrefs::SetInt("house" + std::to_string(i), i % 3);
        PlayerPrefs::SetFloat("coins", 1234.5f);
    }
    ~TempStore() {
        PlayerPrefs::Close();
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
};

void BM_GetInt(benchmark::State& state) {
    TempStore store;
    int i = 0;
    // The index wraps at 200, so each read finds a key the constructor wrote. Building the key
    // string is part of the measured time.
    for (auto _ : state) benchmark::DoNotOptimize(PlayerPrefs::GetInt("house" + std::to_string(i++ % 200)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetInt);

void BM_GetFloat(benchmark::State& state) {
    TempStore store;
    for (auto _ : state) benchmark::DoNotOptimize(PlayerPrefs::GetFloat("coins"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetFloat);

// Each write is its own synced transaction: this measures the real cost of a purchase.
void BM_SetIntDurable(benchmark::State& state) {
    TempStore store;
    int i = 0;
    // The value grows with each write, so no write repeats the one before it.
    for (auto _ : state) PlayerPrefs::SetInt("level", i++);
    state.SetItemsProcessed(state.iterations());
}
// Waiting for the disk uses little CPU time, so the rate is taken from the wall clock.
BENCHMARK(BM_SetIntDurable)->UseRealTime();

void BM_SetFloatDurable(benchmark::State& state) {
    TempStore store;
    float c = 0;
    for (auto _ : state) PlayerPrefs::SetFloat("coins", c += 10);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetFloatDurable)->UseRealTime();

}  // namespace
