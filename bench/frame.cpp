// Frame-loop overhead: a frame of a scene holding many idle components, and routine polling.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace {
struct Idle : Behaviour {};
GF_COMPONENT(Idle);

struct Ticking : Behaviour {
    int n = 0;
    void Update() override { ++n; }
};
GF_COMPONENT(Ticking);

struct Sleeper : Behaviour {
    Routine Loop() {
        for (;;) co_await WaitForSeconds{1000.0f};
    }
};
GF_COMPONENT(Sleeper);

void IdleComponents(benchmark::State& state) {
    Engine::Reset();
    Scene& s = SceneManager::GetActiveScene();
    for (int i = 0; i < state.range(0); ++i) s.CreateGameObject("o")->AddComponent<Idle>();
    Engine::Frame(1.0f / 60);
    for (auto _ : state) Engine::Frame(1.0f / 60);
    state.SetLabel(std::to_string(state.range(0)) + " idle behaviours");
    Engine::Reset();
}
BENCHMARK(IdleComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void UpdatingComponents(benchmark::State& state) {
    Engine::Reset();
    Scene& s = SceneManager::GetActiveScene();
    for (int i = 0; i < state.range(0); ++i) s.CreateGameObject("o")->AddComponent<Ticking>();
    Engine::Frame(1.0f / 60);
    for (auto _ : state) Engine::Frame(1.0f / 60);
    Engine::Reset();
}
BENCHMARK(UpdatingComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void WaitingRoutines(benchmark::State& state) {
    Engine::Reset();
    Scene& s = SceneManager::GetActiveScene();
    for (int i = 0; i < state.range(0); ++i) {
        auto* b = s.CreateGameObject("o")->AddComponent<Sleeper>();
        b->StartCoroutine(b->Loop());
    }
    for (auto _ : state) Engine::Frame(1.0f / 60);
    Engine::Reset();
}
BENCHMARK(WaitingRoutines)->Arg(1000)->Unit(benchmark::kMicrosecond);

void InstantiateHierarchy(benchmark::State& state) {
    Engine::Reset();
    Scene& s = SceneManager::GetActiveScene();
    GameObject* root = s.CreateGameObject("t");
    Transform* p = root->transform();
    for (int i = 0; i < 20; ++i) {
        GameObject* c = s.CreateGameObject("b", p);
        c->AddComponent<Idle>();
        p = c->transform();
    }
    for (auto _ : state) {
        GameObject* copy = Instantiate(root, Vector3{}, Quaternion::identity());
        Destroy(copy);
        s.FlushDestroyed();
    }
    state.SetLabel("21 objects deep");
    Engine::Reset();
}
BENCHMARK(InstantiateHierarchy)->Unit(benchmark::kMicrosecond);
}  // namespace
