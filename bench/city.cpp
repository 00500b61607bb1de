// The town's frame time: the game's own work per frame headless while the character walks a
// loop through the stations (panels blending, the hub's trigger rules, the camera), target
// under 0.3 ms on one core; and the town drawn at 720x1280 offscreen, next to the heaviest
// level drawn at the same size in the same run, as frames per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_start.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/platform/ground_probe.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "game/services/Brevlo.h"
#include "offscreen_gpu.h"

namespace {

struct Town {
    std::string dir;
    OffscreenGpu* gpu = nullptr;
    explicit Town(bool draw) {
        dir = BenchStart("city");
        if (draw) {
            static OffscreenGpu* shared = new OffscreenGpu(720, 1280);
            if (!shared->ok) return;
            gpu = shared;
            Renderer::SetCurrent(&gpu->renderer);
            InstallPhysicsGroundProbe();
            Application::headless = false;
            Screen::width = gpu->window.drawableWidth();
            Screen::height = gpu->window.drawableHeight();
        }
    }
    ~Town() {
        if (gpu) {
            BlobShadow::SetGroundProbe(nullptr);
            Renderer::SetCurrent(nullptr);
        }
        SceneManager::Shutdown();
        PlayerPrefs::Close();
        Brevlo::Reset();
        std::filesystem::remove_all(dir);
    }
    void Frame() {
        Engine::Frame(1.0f / 60.0f);
        if (!gpu) return;
        Scene& scene = SceneManager::GetActiveScene();
        gpu->renderer.SetViewport(Screen::width, Screen::height);
        gpu->renderer.RenderFrame(scene, Camera::main());
        if (const auto& ui = Renderer::uiSource())
            if (const UIDrawList* list = ui(scene, Screen::width, Screen::height)) gpu->renderer.DrawUI(*list);
        gpu->window.Swap();
    }
};

// The finger on the joystick, turning the stick round slowly: the character walks loops
// round home, through plots, the city base and the constructions.
void lean(long frame) {
    const float cx = Screen::width * 0.5f, cy = Screen::height * 0.3f, r = Screen::width * 0.12f;
    if (frame == 0) Input::QueuePointerDown(0, cx, cy);
    const float a = (float)frame / 240.0f * 6.2832f;
    Input::QueuePointerMove(cx + r * std::cos(a), cy + r * std::sin(a));
}

void run(benchmark::State& state, const char* scene, bool draw, int level = 20) {
    Town town(draw);
    if (draw && !town.gpu) {
        state.SkipWithError("no GL to draw with");
        return;
    }
    PlayerPrefs::SetInt("level", level);
    SceneManager::LoadSceneNow(scene);
    for (int i = 0; i < 30; ++i) town.Frame();
    if (std::string(scene) != "MENUCITY") {
        Input::QueuePointerDown(0, 360, 300);
        town.Frame();
        Input::QueuePointerUp(0);
    }
    long frame = 0;
    for (auto _ : state) {
        if (std::string(scene) == "MENUCITY") lean(frame);
        town.Frame();
        if (++frame % 600 == 0 && std::string(scene) != "MENUCITY") {
            state.PauseTiming();
            SceneManager::LoadSceneNow(scene);
            Input::QueuePointerDown(0, 360, 300);
            town.Frame();
            Input::QueuePointerUp(0);
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = (double)SceneManager::GetActiveScene().objects().size();
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    if (draw) {
        state.counters["triangles"] = town.gpu->renderer.stats().triangles;
        state.counters["drawCalls"] = town.gpu->renderer.stats().drawCalls;
    }
}

void CityFrame(benchmark::State& state) { run(state, "MENUCITY", false); }
BENCHMARK(CityFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void CityFrameDrawn(benchmark::State& state) { run(state, "MENUCITY", true); }
BENCHMARK(CityFrameDrawn)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The heaviest level templates (the four with the most objects: 15, 19, 20, 22) drawn the
// same way for comparison; the slowest of them is the figure to set beside the town.
void LevelFrameDrawn(benchmark::State& state) { run(state, "GAME", true, (int)state.range(0)); }
BENCHMARK(LevelFrameDrawn)
    ->Arg(15)
    ->Arg(19)
    ->Arg(20)
    ->Arg(22)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace
