// The game executable run as a player starts it, beside the minimal SDL2 + GLES3 program
// (bench_minimal_gl) in the same run: start to the first frame (into the city, straight into
// level 20), the frame rate of level 20 at 720x1280 while the bot plays, and the peak resident
// memory in a window. Every figure is printed next to its reference; the machine is shared,
// so minimums and ratios are what to read.
//
// Software GL: run with LP_NUM_THREADS=2 for the two-core frame rate. GF_GAME_BINARY points
// at another build's giantfall to measure it with the same yardstick.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct RunResult {
    double seconds = 0;
    double peakMB = 0;
    std::string out;
    bool ok = false;
};

std::string GameBinary() {
    const char* e = std::getenv("GF_GAME_BINARY");
    return e ? e : std::string(GF_BINARY_DIR) + "/giantfall";
}
std::string MinimalBinary() { return std::string(GF_BINARY_DIR) + "/bench/bench_minimal_gl"; }

// Runs a program to its end with SDL's offscreen video and the dummy sound device; its wall
// time, peak resident set and standard output.
RunResult Run(const std::vector<std::string>& args) {
    RunResult r;
    int pipefd[2];
    if (pipe(pipefd) != 0) return r;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        if (FILE* devnull = std::fopen("/dev/null", "w")) dup2(fileno(devnull), 2);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, (size_t)n);
    close(pipefd[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakMB = (double)ru.ru_maxrss / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// A fresh save folder per run: every start is a first start.
std::vector<std::string> Game(std::vector<std::string> extra) {
    static int counter = 0;
    std::string dir = "/tmp/gf-bench-runs-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    std::filesystem::remove_all(dir);
    std::vector<std::string> a = {GameBinary(), "--save-dir", dir, "--size", "720x1280"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}
std::vector<std::string> Minimal(std::vector<std::string> extra) {
    std::vector<std::string> a = {MinimalBinary(), "--size", "720x1280"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};
Spread Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v.front(), v[v.size() / 2], v.back()};
}

double MeanFrameMs(const std::string& out) {
    double ms = 0;
    const auto at = out.find("mean frame ");
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "mean frame %lf", &ms);
    return ms;
}

// Start to the first swapped frame: whole runs of one frame (start-up and exit both count, for
// the game and the yardstick alike), interleaved so that both see the same machine.
void startRuns(benchmark::State& state, const std::vector<std::string>& gameArgs, const char* label) {
    const int kRuns = 7;
    std::vector<double> game, minimal;
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i) {
            RunResult g = Run(Game(gameArgs)), m = Run(Minimal({"--frames", "1"}));
            if (!g.ok || !m.ok) {
                state.SkipWithError("a program did not run to its end");
                return;
            }
            game.push_back(g.seconds * 1000);
            minimal.push_back(m.seconds * 1000);
        }
    Spread g = Of(game), m = Of(minimal);
    state.counters["game_min_ms"] = g.min;
    state.counters["minimal_min_ms"] = m.min;
    state.counters["ratio_of_min"] = g.min / m.min;
    std::printf(
        "%s: game %.0f / %.0f / %.0f ms (min / median / max), minimal GL program %.0f / %.0f / %.0f ms; "
        "%.2fx at the minimum\n",
        label, g.min, g.median, g.max, m.min, m.median, m.max, g.min / m.min);
}

void StartIntoCity(benchmark::State& state) {
    startRuns(state, {"--scene", "MENUCITY", "--frames", "1"}, "start to the first frame, into the city");
}
BENCHMARK(StartIntoCity)->Iterations(1)->Unit(benchmark::kMillisecond);

void StartIntoLevel20(benchmark::State& state) {
    startRuns(state, {"--scene", "GAME", "--level", "20", "--frames", "1"}, "start to the first frame, level 20");
}
BENCHMARK(StartIntoLevel20)->Iterations(1)->Unit(benchmark::kMillisecond);

// Level 20 with the bot playing, fixed 1/60 s steps (a capture run, so nothing paces it): the
// frame time is the difference of a long and a short run over the frames between them.
void Level20FrameRate(benchmark::State& state) {
    const int kShort = 60, kLong = 600, kRuns = 3;
    std::vector<double> game, flat, lit;
    const std::string shot = "/tmp/gf-bench-runs-" + std::to_string(getpid()) + ".png";
    auto level = [&](int frames) {
        return Game({"--scene", "GAME", "--level", "20", "--autoplay", "--frames", std::to_string(frames),
                     "--screenshot", shot});
    };
    auto yardstick = [&](const char* shader) {
        return Minimal({"--frames", "300", "--triangles", "13038", "--draws", "30", "--shader", shader});
    };
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i) {
            RunResult s = Run(level(kShort)), l = Run(level(kLong)), f = Run(yardstick("flat")),
                      p = Run(yardstick("lit"));
            if (!s.ok || !l.ok || !f.ok || !p.ok) {
                state.SkipWithError("a program did not run to its end");
                return;
            }
            game.push_back((double)(kLong - kShort) / (l.seconds - s.seconds));
            flat.push_back(1000.0 / MeanFrameMs(f.out));
            lit.push_back(1000.0 / MeanFrameMs(p.out));
        }
    std::filesystem::remove(shot);
    Spread g = Of(game), f = Of(flat), p = Of(lit);
    state.counters["game_fps"] = g.median;
    state.counters["flat_fps"] = f.median;
    state.counters["ratio_to_flat"] = g.median / f.median;
    std::printf(
        "level 20 at 720x1280 with the bot: game %.0f / %.0f / %.0f fps (min / median / max); minimal program, "
        "13038 triangles in 30 draws, flat colour %.0f / %.0f / %.0f fps, lit per pixel %.0f / %.0f / %.0f "
        "fps; game / flat %.2fx (medians)\n",
        g.min, g.median, g.max, f.min, f.median, f.max, p.min, p.median, p.max, g.median / f.median);
}
BENCHMARK(Level20FrameRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// Peak resident set of level 20 played for 5 s in a window paced to 60 fps, beside the
// yardstick drawing the same number of triangles at the same pace (its figure is the driver's
// share). Unpaced, a software driver queues frames and its memory grows with the frame rate.
void PeakMemory(benchmark::State& state) {
    const int kRuns = 3;
    std::vector<double> game, minimal;
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i) {
            RunResult g = Run(Game({"--scene", "GAME", "--level", "20", "--autoplay", "--frames", "300"}));
            RunResult m = Run(Minimal(
                {"--frames", "300", "--fps", "60", "--triangles", "13038", "--draws", "30", "--shader", "lit"}));
            if (!g.ok || !m.ok) {
                state.SkipWithError("a program did not run to its end");
                return;
            }
            game.push_back(g.peakMB);
            minimal.push_back(m.peakMB);
        }
    Spread g = Of(game), m = Of(minimal);
    state.counters["game_MB"] = g.median;
    state.counters["minimal_MB"] = m.median;
    state.counters["own_share_MB"] = g.median - m.median;
    std::printf(
        "peak resident memory, level 20 for 300 frames at 60 fps: game %.1f MB, minimal GL program %.1f MB; the game's "
        "own share %.1f MB (medians)\n",
        g.median, m.median, g.median - m.median);
}
BENCHMARK(PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
