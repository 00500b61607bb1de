// Memory over a long session: the real level scene loaded 200 times in a row, each time for
// the next saved level (so every template of the level list is built, and the cycling ones
// again and again), played for half a second after the starting tap. The resident set after
// the 10th load is the baseline (every shared asset cache is full by then); after the 200th
// it should be within a few megabytes of it. Also the level alternating with the city, the
// hard level, and the level drawn by the renderer into a small offscreen window.
// GF_LEVELS_TRACE=1 prints the figures every ten loads.
// Last, the frame time of the heaviest level templates while the character runs on and the
// titans walk: the game's own work per frame (headless), and with the renderer drawing it.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "bench/bench_start.h"
#include "bench/synthetic_level.h"
#include "engine/assets/loader.h"
#include "engine/audio/synth.h"
#include "engine/core/content_cache.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/platform/ground_probe.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "game/flow/GameManager.h"
#include "game/services/Brevlo.h"
#include "offscreen_gpu.h"

namespace {

double residentMB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Bytes the allocator has handed out and not had back: a leak shows here without the noise of
// pages the allocator keeps for reuse.
double heapMB() {
#ifdef __GLIBC__
    return (double)mallinfo2().uordblks / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// What a run sets up before its first scene (see AppInit), with a throwaway save folder.
struct Session {
    std::string dir;
    Session() { dir = BenchStart("levels"); }
    ~Session() {
        SceneManager::Shutdown();
        PlayerPrefs::Close();
        Brevlo::Reset();
        std::filesystem::remove_all(dir);
    }
};

// A small offscreen window with the renderer drawing every frame, as a windowed run does,
// so that GPU copies of per-level meshes and textures (and the sound device) are in the
// figures too. One window serves the program's life; Start and Stop switch drawing on and off.
OffscreenGpu* g_gpu = nullptr;

struct Drawing {
    bool on = false;
    // False (with the reason in `error`) when there is no GL to draw with.
    bool Start(std::string& error) {
        static OffscreenGpu* gpu = new OffscreenGpu(180, 320);
        if (!gpu->ok) {
            error = gpu->error;
            return false;
        }
        g_gpu = gpu;
        Renderer::SetCurrent(&gpu->renderer);
        InstallPhysicsGroundProbe();
        Application::headless = false;
        Screen::width = gpu->window.drawableWidth();
        Screen::height = gpu->window.drawableHeight();
        on = true;
        return true;
    }
    void Stop() {
        if (!on) return;
        BlobShadow::SetGroundProbe(nullptr);
        Renderer::SetCurrent(nullptr);
        g_gpu = nullptr;
        Application::headless = true;
        on = false;
    }
    ~Drawing() { Stop(); }
};

void frames(int n) {
    for (int i = 0; i < n; ++i) {
        Engine::Frame(1.0f / 60.0f);
        if (!g_gpu) continue;
        Scene& scene = SceneManager::GetActiveScene();
        g_gpu->renderer.SetViewport(Screen::width, Screen::height);
        g_gpu->renderer.RenderFrame(scene, Camera::main());
        if (const auto& ui = Renderer::uiSource())
            if (const UIDrawList* list = ui(scene, Screen::width, Screen::height)) g_gpu->renderer.DrawUI(*list);
        g_gpu->window.Swap();
    }
}

// One load as the game does it (at the end of a frame), then the starting tap and ~30 frames.
void playOnce(const std::string& scene, int level) {
    if (scene != "MENUCITY") PlayerPrefs::SetInt("level", level);
    SceneManager::LoadScene(scene);
    frames(2);
    Input::QueuePointerDown(0, 360, 300);
    frames(1);
    Input::QueuePointerUp(0);
    frames(28);
}

// Load of level 20 coming from the city, the first in a fresh process (nothing parsed or
// synthesised yet) and again in the same process; each run is a child process of its own.
// With state.range(0) == 1 the sounds come from a cache folder a first run filled, as on
// every start after the first on a player's machine.
// With state.range(0) == 2 the cache is empty but sounds are made on the worker, as in a window on
// the first start: the load waits for none of them.
void ColdLevelLoad(benchmark::State& state) {
    const bool cached = state.range(0) == 1, background = state.range(0) == 2;
    char cacheTmpl[] = "/tmp/gf-bench-sound-cache-XXXXXX";
    const std::string cache = cached ? std::string(mkdtemp(cacheTmpl)) : std::string();
    const int kRuns = 7;
    std::vector<double> cold, warm, coldCpu, warmCpu;
    // Wall time and the thread's CPU time of the load (the CPU time barely moves with the
    // machine's load).
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
    };
    auto timedLoad = [&cpuMs](double& cpu) {
        PlayerPrefs::SetInt("level", 20);
        SceneManager::LoadScene("GAME");
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuMs();
        Engine::Frame(1.0f / 60.0f);  // the load happens at the end of this frame
        cpu = cpuMs() - c0;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i) {
            int fd[2];
            if (pipe(fd) != 0) return;
            pid_t pid = fork();
            if (pid == 0) {
                close(fd[0]);
                double ms[4] = {0, 0, 0, 0};
                bool loaded = true;
                ContentCache::SetFolder(cache);
                {
                    Session session;
                    SoundSynthesis::SetInBackground(background);
                    playOnce("MENUCITY", 0);
                    for (int k = 0; k < 2; ++k) {
                        ms[k] = timedLoad(ms[k + 2]);
                        loaded &= SceneManager::GetActiveScene().name() == "GAME";
                        playOnce("MENUCITY", 0);
                    }
                }
                if (!loaded) _exit(1);
                if (write(fd[1], ms, sizeof ms) != (ssize_t)sizeof ms) _exit(1);
                _exit(0);
            }
            close(fd[1]);
            double ms[4] = {0, 0, 0, 0};
            const bool got = read(fd[0], ms, sizeof ms) == (ssize_t)sizeof ms;
            close(fd[0]);
            int status = 0;
            waitpid(pid, &status, 0);
            if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                state.SkipWithError("the child process did not load the level");
                return;
            }
            cold.push_back(ms[0]);
            warm.push_back(ms[1]);
            coldCpu.push_back(ms[2]);
            warmCpu.push_back(ms[3]);
        }
    if (cached) {
        // The first run filled the cache: it is the first start, not one of these.
        for (auto* v : {&cold, &warm, &coldCpu, &warmCpu}) v->erase(v->begin());
        std::filesystem::remove_all(cache);
    }
    for (auto* v : {&cold, &warm, &coldCpu, &warmCpu}) std::sort(v->begin(), v->end());
    state.counters["cold_min_ms"] = cold.front();
    state.counters["warm_min_ms"] = warm.front();
    std::printf(
        "%slevel 20 from the city: cold load %.1f / %.1f ms (min / median; CPU %.1f / %.1f ms), warm load in the "
        "same process %.1f / %.1f ms (CPU %.1f / %.1f ms)\n",
        cached       ? "sounds from the cache, "
        : background ? "sounds made on the worker, "
                     : "",
        cold.front(), cold[cold.size() / 2], coldCpu.front(), coldCpu[coldCpu.size() / 2], warm.front(),
        warm[warm.size() / 2], warmCpu.front(), warmCpu[warmCpu.size() / 2]);
}
BENCHMARK(ColdLevelLoad)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// `pick(i)` names the scene of load i (1-based); the level is the count of level loads so far.
template <class Pick>
void loadLoop(benchmark::State& state, const char* label, Pick pick, bool render = false) {
    const int kLoads = 200, kBaseline = 10;
    double at10 = 0, at200 = 0, heap10 = 0, heap200 = 0;
    const bool trace = std::getenv("GF_LEVELS_TRACE") != nullptr;
    int templates = 0;
    for (auto _ : state) {
        Session session;
        Drawing drawing;
        std::string error;
        if (render && !drawing.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        int level = 0;
        for (int i = 1; i <= kLoads; ++i) {
            std::string name = pick(i);
            if (name != "MENUCITY") ++level;
            playOnce(name, level);
            if (SceneManager::GetActiveScene().name() != name) {
                state.SkipWithError(("scene " + name + " did not load").c_str());
                return;
            }
            if (GameManager* gm = SceneManager::GetActiveScene().FindObjectOfType<GameManager>(true)) {
                templates = (int)gm->levels.size();
                if (!gm->play) {
                    state.SkipWithError(("level " + std::to_string(level) + " did not start on the tap").c_str());
                    return;
                }
            }
            if (i == kBaseline) {
                at10 = residentMB();
                heap10 = heapMB();
            }
            if (trace && i % 10 == 0)
                std::printf("  load %3d: RSS %.2f MB, heap %.3f MB, %zu objects\n", i, residentMB(), heapMB(),
                            SceneManager::GetActiveScene().objects().size());
        }
        at200 = residentMB();
        drawing.Stop();
        heap200 = heapMB();
    }
    state.counters["rss10_MB"] = at10;
    state.counters["rss200_MB"] = at200;
    state.counters["growth_MB"] = at200 - at10;
    state.counters["heap_growth_MB"] = heap200 - heap10;
    state.counters["templates"] = templates;
    std::printf(
        "%s: RSS after %d loads %.1f MB, after %d loads %.1f MB, growth %+.1f MB; heap in use %.1f -> %.1f MB"
        " (%d level templates)\n",
        label, kBaseline, at10, kLoads, at200, at200 - at10, heap10, heap200, templates);
}

void LevelLoads(benchmark::State& state) {
    loadLoop(state, "GAME", [](int) { return std::string("GAME"); });
}
BENCHMARK(LevelLoads)->Iterations(1)->Unit(benchmark::kMillisecond);

void LevelAndCityLoads(benchmark::State& state) {
    loadLoop(state, "GAME and MENUCITY", [](int i) { return std::string(i % 2 ? "GAME" : "MENUCITY"); });
}
BENCHMARK(LevelAndCityLoads)->Iterations(1)->Unit(benchmark::kMillisecond);

void HardLevelLoads(benchmark::State& state) {
    loadLoop(state, "GAME_HARD", [](int) { return std::string("GAME_HARD"); });
}
BENCHMARK(HardLevelLoads)->Iterations(1)->Unit(benchmark::kMillisecond);

// With a software GL driver the heap figure swings by tens of megabytes with the driver's own
// shader and binning memory; the resident set still levels off within the first hundred loads.
void RenderedLevelLoads(benchmark::State& state) {
    loadLoop(
        state, "GAME rendered", [](int) { return std::string("GAME"); }, true);
}
BENCHMARK(RenderedLevelLoads)->Iterations(1)->Unit(benchmark::kMillisecond);

// One frame a benchmark iteration on level `state.range(0)`, started with a tap; the level is
// loaded again (untimed) every 10 s of play, before the run has carried the character off it.
void levelFrames(benchmark::State& state, bool render) {
    Session session;
    Drawing drawing;
    std::string error;
    if (render && !drawing.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int level = (int)state.range(0);
    int played = 600;
    size_t objects = 0;
    for (auto _ : state) {
        if (played == 600) {
            state.PauseTiming();
            playOnce("GAME", level);
            objects = SceneManager::GetActiveScene().objects().size();
            played = 0;
            state.ResumeTiming();
        }
        frames(1);
        ++played;
    }
    state.counters["objects"] = (double)objects;
    if (render) {
        state.counters["triangles"] = g_gpu->renderer.stats().triangles;
        state.counters["drawCalls"] = g_gpu->renderer.stats().drawCalls;
    }
}

void LevelFrame(benchmark::State& state) { levelFrames(state, false); }
BENCHMARK(LevelFrame)->Arg(13)->Arg(20)->Arg(22)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void LevelFrameRendered(benchmark::State& state) { levelFrames(state, true); }
BENCHMARK(LevelFrameRendered)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// A headless frame of level 22 while the bot plays it, on one core, beside the yardstick from
// the same run: one step of the synthetic level-sized physics scene (bench/physics.cpp). Each
// round loads the level and times 600 frames after the start; the figures are the rounds'
// medians (min / median / max).
void LevelFrameWithBot(benchmark::State& state) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::max(0, sched_getcpu()), &one);
    sched_setaffinity(0, sizeof one, &one);
    const int kRounds = 5, kFrames = 600;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> game, physics;
    for (auto _ : state) {
        Autoplay::SetEnabled(true);
        for (int r = 0; r < kRounds; ++r) {
            {
                Session session;       // a first play of the level each round (no ad, no earlier attempt)
                playOnce("GAME", 22);  // loaded and started; the bot plays from here
                GameManager* gm = SceneManager::GetActiveScene().FindObjectOfType<GameManager>(true);
                if (!gm || !gm->play) {
                    state.SkipWithError(
                        ("the bot did not start level 22 (round " + std::to_string(r + 1) + ")").c_str());
                    return;
                }
                std::vector<double> us;
                for (int i = 0; i < kFrames; ++i) {
                    const auto t0 = std::chrono::steady_clock::now();
                    Engine::Frame(1.0f / 60.0f);
                    us.push_back(
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
                }
                game.push_back(median(us));
            }
        }
        Autoplay::SetEnabled(false);
        for (int r = 0; r < kRounds; ++r) {
            BenchReset();
            Scene& s = SceneManager::GetActiveScene();
            synthetic::Level level(s);
            int hits = 0;
            for (int i = 0; i < 50; ++i) level.Tick(s, hits);
            std::vector<double> us;
            for (int i = 0; i < kFrames; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                level.Tick(s, hits);
                us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            }
            benchmark::DoNotOptimize(hits);
            physics.push_back(median(us));
        }
        BenchReset();
    }
    std::sort(game.begin(), game.end());
    std::sort(physics.begin(), physics.end());
    state.counters["game_us"] = game[game.size() / 2];
    state.counters["physics_us"] = physics[physics.size() / 2];
    std::printf(
        "headless frame of level 22 with the bot, one core: %.0f / %.0f / %.0f us (min / median / max of %d "
        "rounds' medians); synthetic level physics step %.0f / %.0f / %.0f us\n",
        game.front(), game[game.size() / 2], game.back(), kRounds, physics.front(), physics[physics.size() / 2],
        physics.back());
}
BENCHMARK(LevelFrameWithBot)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
