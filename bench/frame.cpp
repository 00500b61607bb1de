// Frame-loop overhead: a frame of a scene holding many idle components, and routine polling.
#include <benchmark/benchmark.h>

#include "bench/bench_start.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace {
// Overrides nothing, so a frame full of these shows what the loop spends on components that have
// no work of their own.
struct Idle : Behaviour {};

// The body is a single increment, so with equal counts the gap between this row and the idle one
// is roughly the price of calling Update.
struct Ticking : Behaviour {
    int n = 0;
    void Update() override { ++n; }
};

struct Sleeper : Behaviour {
    Routine Loop() {
        // The loop never finishes. At 1/60 s a frame one wait spans about 60,000 frames, so frames
        // before that find the routine still waiting.
        for (;;) co_await WaitForSeconds{1000.0f};
    }
};

GF_INSTALL(BenchFrame) {
    GF_COMPONENT(Idle);
    GF_COMPONENT(Ticking);
    GF_COMPONENT(Sleeper);
}

void IdleComponents(benchmark::State& state) {
    BenchReset();
    GF_RUN_INSTALL_ONCE(BenchFrame);
    Scene& s = SceneManager::GetActiveScene();
    for (int i = 0; i < state.range(0); ++i) s.CreateGameObject("o")->AddComponent<Idle>();
    // One frame runs untimed, so whatever the new components need on their first frame stays out
    // of the figure.
    Engine::Frame(1.0f / 60);
    for (auto _ : state) Engine::Frame(1.0f / 60);
    state.SetLabel(std::to_string(state.range(0)) + " idle behaviours");
    BenchReset();
    GF_RUN_INSTALL_ONCE(BenchFrame);
}
BENCHMARK(IdleComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void UpdatingComponents(benchmark::State& state) {
    BenchReset();
    GF_RUN_INSTALL_ONCE(BenchFrame);
    Scene& s = SceneManager::GetActiveScene();
    for (int i = 0; i < state.range(0); ++i) s.CreateGameObject("o")->AddComponent<Ticking>();
    Engine::Frame(1.0f / 60);
    for (auto _ : state) Engine::Frame(1.0f / 60);
    BenchReset();
    GF_RUN_INSTALL_ONCE(BenchFrame);
}
BENCHMARK(UpdatingComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void WaitingRoutines(benchmark::State& state) {
    BenchReset();
    GF_RUN_INSTALL_ONCE(BenchFrame);
    Scene& s = SceneManager::GetActiveScene();
    for (int i = 0; i < state.range(0); ++i) {
        auto* b = s.CreateGameObject("o")->AddComponent<Sleeper>();
        b->StartCoroutine(b->Loop());
    }
    // No frame is run beforehand here, so the first timed one includes any first-frame work of the
    // routines.
    for (auto _ : state) Engine::Frame(1.0f / 60);
    BenchReset();
    GF_RUN_INSTALL_ONCE(BenchFrame);
}
BENCHMARK(WaitingRoutines)->Arg(1000)->Unit(benchmark::kMicrosecond);

void InstantiateHierarchy(benchmark::State& state) {
    BenchReset();
    GF_RUN_INSTALL_ONCE(BenchFrame);
    Scene& s = SceneManager::GetActiveScene();
    GameObject* root = s.CreateGameObject("t");
    Transform* p = root->transform();
    // Each new object becomes the parent of the next, giving a single chain: the root plus 20
    // descendants, 21 levels, with Idle on all but the root.
    for (int i = 0; i < 20; ++i) {
        GameObject* c = s.CreateGameObject("b", p);
        c->AddComponent<Idle>();
        p = c->transform();
    }
    for (auto _ : state) {
        GameObject* copy = Instantiate(root, Vector3{}, Quaternion::identity());
        Destroy(copy);
        // No engine frame runs in this loop, so destroyed copies are flushed by hand; each
        // iteration therefore times the copy and its removal together.
        s.FlushDestroyed();
    }
    state.SetLabel("21 objects deep");
    BenchReset();
    GF_RUN_INSTALL_ONCE(BenchFrame);
}
BENCHMARK(InstantiateHierarchy)->Unit(benchmark::kMicrosecond);
}  // namespace
