// One 0.02 s physics step of a level-sized scene: the player hanging on a spring, ten
// walking titans of 15 kinematic bones, 200 static boxes, 30 loose bodies and 20 ray casts
// per step; then the same with three titans turned into ragdolls.
#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/bench_start.h"
#include "bench/synthetic_level.h"
#include "engine/core/engine.h"

namespace {
using synthetic::Level;

void Report(benchmark::State& state, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    if (us.empty()) return;
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, (size_t)(us.size() * 0.99))];
}

void LevelStep(benchmark::State& state) {
    BenchReset();
    Scene& s = SceneManager::GetActiveScene();
    Level level(s);
    int ragdolls = (int)state.range(0);
    int hits = 0;
    for (int i = 0; i < 50; ++i) level.Tick(s, hits);  // past creation and first contacts
    level.Ragdoll(ragdolls);
    for (int i = 0; i < 5; ++i) level.Tick(s, hits);
    std::vector<double> us;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        level.Tick(s, hits);
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(hits);
    Report(state, us);
    int asleep = 0;
    for (int k = 0; k < ragdolls; ++k)
        for (Rigidbody* rb : level.titans[(size_t)k].bodies) asleep += rb->IsSleeping();
    if (ragdolls) state.counters["bones_asleep"] = asleep;
    state.SetLabel(ragdolls ? "3 titans ragdolled" : "all titans animated");
    BenchReset();
}
BENCHMARK(LevelStep)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
