// The city with its citizens: a headless MENUCITY frame (logic, physics, animators, the
// walkers' forces and turns, the head look-at) with 200 citizens walking the street graph,
// next to the same town with none; and the pool's memory over 1,000 offline collects, each
// of which re-applies the population. Frame times are medians and 99th percentiles in
// microseconds (wall time, and the thread's CPU time, which a busy machine disturbs less);
// memory is the resident size in KiB before and after the collects.
#include "game/city/Citizens.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_start.h"
#include "engine/anim/animator.h"
#include "engine/core/device_clock.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"
#include "game/city/Citizen.h"
#include "game/city/OfflineEarnings.h"
#include "game/services/Brevlo.h"

namespace {

double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

struct City {
    std::string dir;
    Citizens* pool = nullptr;
    // The town with `walkers` citizens: the pool's figures copied round until there are enough.
    explicit City(int walkers) {
        dir = BenchStart("citizens", 9);
        DeviceClock::Set({2026, 3, 14, 10, 0, 0});
        SceneManager::LoadSceneNow("MENUCITY");
        Scene& s = SceneManager::GetActiveScene();
        pool = s.FindObjectOfType<Citizens>(true);
        int have = pool->transform()->childCount();
        for (int i = have; i < walkers; ++i) {
            Transform* src = pool->transform()->GetChild(i % have);
            Instantiate(src->gameObject(), src->position() + Vector3{0.7f * (float)(i / have), 0, 0}, src->rotation(),
                        pool->transform());
        }
        PlayerPrefs::SetInt("citizens", walkers);
        for (int i = 0; i < 5; ++i) Engine::Frame(1.0f / 60);
        pool->Populate();
        for (int i = 0; i < 120; ++i) Engine::Frame(1.0f / 60);
    }
    ~City() {
        SceneManager::Shutdown();
        PlayerPrefs::Close();
        DeviceClock::Reset();
        std::filesystem::remove_all(dir);
    }
};

// The reference each row is read against: the thread's CPU time per frame of the town with no
// citizens, from the first row of this run (rows run in order; a row run on its own has none).
double g_townCpuUs = -1;

// First argument: citizens walking (36 is the town's own pool, full); second argument 1: the
// citizens' animators switched off, to show what the walking itself costs next to the
// posing of the figures. Beside each row's CPU median: the town's (town_cpu_median_us) and
// the goal for 200 walkers (goal_us, 0.5 ms).
void CityFrame(benchmark::State& state) {
    City city((int)state.range(0));
    if (state.range(1) == 1)
        for (Animator* a : city.pool->GetComponentsInChildren<Animator>(true)) a->SetEnabled(false);
    // Wall time and the thread's own CPU time per frame: on a busy machine the wall time
    // also counts the moments another process held the core.
    std::vector<double> us, cpu;
    for (auto _ : state) {
        double c0 = threadCpuUs();
        auto t0 = std::chrono::steady_clock::now();
        Engine::Frame(1.0f / 60);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(threadCpuUs() - c0);
    }
    std::sort(us.begin(), us.end());
    std::sort(cpu.begin(), cpu.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, (size_t)((double)us.size() * 0.99))];
        state.counters["cpu_median_us"] = cpu[cpu.size() / 2];
        if (state.range(0) == 0) g_townCpuUs = cpu[cpu.size() / 2];
    }
    if (g_townCpuUs >= 0) state.counters["town_cpu_median_us"] = g_townCpuUs;
    state.counters["goal_us"] = 500;
    state.counters["walking"] = (double)city.pool->shown();
}
BENCHMARK(CityFrame)->Args({0, 0})->Args({36, 0})->Args({200, 0})->Args({200, 1})->Iterations(1200)->Unit(
    benchmark::kMicrosecond);

// Each round: a day passes, the page opens with a gain, the collect pays it and re-applies
// the population. The figures are the pool's own: nothing is made or freed per collect.
void PoolOverCollects(benchmark::State& state) {
    City city(60);
    Scene& s = SceneManager::GetActiveScene();
    OfflineEarnings* oe = s.FindObjectOfType<OfflineEarnings>(true);
    PlayerPrefs::SetInt("houses", 1);
    long before = 0, after = 0;
    size_t objectsBefore = 0;
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i, ++round) {
            DeviceClock::Set({2026, 3, 1 + round % 28, 10, 0, 0});
            oe->TryBonus();
            oe->CollectOfflineBonus();
            Engine::Frame(1.0f / 60);
            if (i == 99) {
                before = residentKiB();
                objectsBefore = s.objects().size();
            }
        }
        after = residentKiB();
    }
    state.counters["rss_kib_after_100"] = (double)before;
    state.counters["rss_kib_after_1000"] = (double)after;
    state.counters["objects_after_100"] = (double)objectsBefore;
    state.counters["objects_after_1000"] = (double)s.objects().size();
    state.counters["walking"] = (double)city.pool->shown();
}
BENCHMARK(PoolOverCollects)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
