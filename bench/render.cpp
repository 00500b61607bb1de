// Frame time of the renderer at 720x1280 offscreen (SDL's offscreen driver), each frame
// finished with glFinish so the GPU work is counted: the showcase scene with its UI panel,
// and a field of about 100k triangles.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_start.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "offscreen_gpu.h"
#include "tools/showcase/render_demo.h"

namespace {

// The base constructor has already tried to open the window when this body runs, so the size comes
// from the drawable itself. Screen and the viewport must agree, because the UI panel is laid out
// from Screen.
struct Gpu : OffscreenGpu {
    Gpu() : OffscreenGpu(720, 1280) {
        Screen::width = window.drawableWidth();
        Screen::height = window.drawableHeight();
        renderer.SetViewport(Screen::width, Screen::height);
    }
};
// The static is built on the first call and then shared, so both benchmarks draw with one window
// and renderer that last until the process exits.
Gpu& gpu() {
    static Gpu g;
    return g;
}

void RunScene(benchmark::State& state, const SceneManager::Builder& build, bool ui) {
    Gpu& g = gpu();
    if (!g.ok) {
        // SkipWithError only marks the run; the return is what keeps the code below from using a
        // renderer that failed to start.
        state.SkipWithError(g.error.c_str());
        return;
    }
    BenchReset();
    SceneManager::RegisterBuilder("Bench", build);
    SceneManager::LoadSceneNow("Bench");
    // One engine frame runs untimed, so first-frame work in the scene's systems is not measured.
    // The first RenderFrame still falls inside the loop.
    Engine::Frame(1.0f / 60.0f);
    UIDrawList panel;
    // The panel is built once, so the loop pays for drawing it and not for building it.
    BuildDemoPanel(panel, Screen::width, Screen::height);
    for (auto _ : state) {
        Engine::Frame(1.0f / 60.0f);
        g.renderer.RenderFrame(SceneManager::GetActiveScene(), Camera::main());
        if (ui) g.renderer.DrawUI(panel);
        g.renderer.Finish();
        g.window.Swap();
    }
    state.counters["triangles"] = g.renderer.stats().triangles;
    state.counters["drawCalls"] = g.renderer.stats().drawCalls;
    state.counters["culled"] = g.renderer.stats().culled;
    SceneManager::Shutdown();
}

void BM_DemoScene720x1280(benchmark::State& state) { RunScene(state, BuildRenderDemo, true); }
void BM_HundredThousandTriangles720x1280(benchmark::State& state) {
    RunScene(
        state, [](Scene& s, const std::string&) { return BuildTriangleField(s, 100000); }, false);
}

}  // namespace

BENCHMARK(BM_DemoScene720x1280)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_HundredThousandTriangles720x1280)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
