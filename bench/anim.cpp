// Animator cost per frame: ten generated humanoids (21 bones each) switching between Idle and
// Run by triggers, so that at any time some of them are cross-fading; with root motion on.
// A second case drives the Idle/Run blend by a float that changes every frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/bench_start.h"
#include "engine/anim/animator.h"
#include "engine/anim/mesh_data.h"
#include "engine/assets/assets.h"
#include "engine/core/engine.h"

namespace {

std::vector<Animator*> Crowd(int n) {
    BenchReset();
    Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
    auto model = Assets::Find<ModelData>("humanoid");
    auto controller = Assets::Find<AnimatorController>("humanoid");
    std::vector<Animator*> out;
    if (!model || !controller) return out;
    Scene& s = SceneManager::GetActiveScene();
    for (int i = 0; i < n; ++i) {
        GameObject* go = s.CreateGameObject("Human" + std::to_string(i));
        go->transform()->SetPosition({(float)i * 2, 0, 0});
        BuildSkeleton(model->skeleton, go->transform());
        auto* a = go->AddComponent<Animator>();
        a->controller = controller;
        a->applyRootMotion = true;
        out.push_back(a);
    }
    return out;
}

void BM_TenHumanoidsCrossFading(benchmark::State& state) {
    auto crowd = Crowd(10);
    if (crowd.empty()) {
        state.SkipWithError("content/models/humanoid.json or its controller did not load");
        return;
    }
    const float dt = 1.0f / 60;
    uint64_t frame = 0;
    for (auto _ : state) {
        // Each humanoid flips every 24 frames, staggered, so about half of them are mid-fade at any time.
        for (size_t i = 0; i < crowd.size(); ++i)
            if ((frame + i * 5) % 24 == 0) crowd[i]->SetTrigger(((frame + i * 5) / 24) % 2 ? "Idle" : "Run");
        Engine::Frame(dt);
        ++frame;
    }
    int fading = 0;
    for (auto* a : crowd) fading += a->IsInTransition(0) ? 1 : 0;
    state.counters["fading_at_end"] = fading;
    BenchReset();
}
BENCHMARK(BM_TenHumanoidsCrossFading)->Unit(benchmark::kMicrosecond);

void BM_TenHumanoidsBlending(benchmark::State& state) {
    auto crowd = Crowd(10);
    if (crowd.empty()) {
        state.SkipWithError("content/models/humanoid.json or its controller did not load");
        return;
    }
    for (auto* a : crowd) a->Play("Locomotion", 0);
    uint64_t frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < crowd.size(); ++i)
            crowd[i]->SetFloat("speed", 0.5f + 0.5f * std::sin((float)(frame + i * 7) * 0.05f));
        Engine::Frame(1.0f / 60);
        ++frame;
    }
    BenchReset();
}
BENCHMARK(BM_TenHumanoidsBlending)->Unit(benchmark::kMicrosecond);

}  // namespace
