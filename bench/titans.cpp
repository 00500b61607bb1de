// A level frame with ten titans walking: the GAME scene headless (logic, tweens, animators
// with root motion, physics with every titan's kinematic bone bodies, the probes' ray casts),
// no rendering. Reports the median and the 99th percentile of the frame time in microseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_start.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"
#include "game/services/Brevlo.h"
#include "game/titans/TitanManager.h"

namespace {

void LevelWithTenTitans(benchmark::State& state) {
    std::string dir = BenchStart("titans", 5);
    SceneManager::LoadSceneNow("GAME");
    Scene& s = SceneManager::GetActiveScene();
    const char* kinds[] = {"titan_male", "titan_female", "titan_angry"};
    int have = (int)s.FindObjectsOfType<TitanManager>().size();
    for (int i = have; i < 10; ++i) {
        const GameObject* t = LoadTemplate(std::string("prefabs/") + kinds[i % 3] + ".json");
        Instantiate(t, Vector3{(float)(i % 2 ? 25 : -25), -8, 60.0f + 35.0f * (float)i},
                    Quaternion::Euler(0, (float)(i * 47 % 360), 0));
    }
    for (int i = 0; i < 30; ++i) Engine::Frame(1.0f / 60);
    std::vector<double> us;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Engine::Frame(1.0f / 60);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, (size_t)((double)us.size() * 0.99))];
    }
    state.counters["titans"] = (double)s.FindObjectsOfType<TitanManager>().size();
    SceneManager::Shutdown();
    PlayerPrefs::Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(LevelWithTenTitans)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace
