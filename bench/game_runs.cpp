// The game executable run as a player starts it, beside the minimal SDL2 + GLES3 program
// (bench_minimal_gl) in the same run: start to the first frame drawn (into the city, straight
// into level 20), the frame rate of level 20 at 720x1280 while the bot plays, and the peak resident
// memory in a window. Every figure is printed next to its reference; the machine is shared,
// so minimums and ratios are what to read.
//
// Software GL: the frame rate row runs llvmpipe on two threads (LP_NUM_THREADS=2) for the
// game and the yardstick alike. GF_GAME_BINARY points at another build's giantfall to measure
// it with the same yardstick.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sched.h>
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
    double firstFrameSeconds = -1;  // to the first-frame line (GF_FIRST_FRAME_FD); -1: none came
    double cpuSeconds = 0;          // user + system, all threads
    double peakMB = 0;
    std::string out;
    bool ok = false;
};

std::string GameBinary() {
    const char* e = std::getenv("GF_GAME_BINARY");
    return e && *e ? e : std::string(GF_BINARY_DIR) + "/giantfall";
}
// One cache folder for the program's runs (named before any fork), removed at its end.
// The save folders of the runs go with it.
struct CacheFolder {
    std::string path = "/tmp/gf-bench-runs-cache-" + std::to_string(getpid());
    std::vector<std::string> saves;
    ~CacheFolder() {
        std::filesystem::remove_all(path);
        for (const std::string& s : saves) std::filesystem::remove_all(s);
    }
};
CacheFolder& Scratch() {
    static CacheFolder folder;
    return folder;
}
const std::string& CacheHome() { return Scratch().path; }
// What the game's level 20 frame draws with the bot playing (means of a 600-frame run, from
// the game's --stats): the minimal program draws as much.
constexpr int kLevel20Triangles = 13318, kLevel20Draws = 30;
std::string MinimalBinary() { return std::string(GF_BINARY_DIR) + "/bench/bench_minimal_gl"; }

// Two of the cores this process may run on (the one it is on and the next), for runs held to
// two cores.
cpu_set_t TwoCores() {
    cpu_set_t allowed, two;
    CPU_ZERO(&two);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return two;
    const int here = std::max(0, sched_getcpu());
    for (int k = 0, found = 0; k < CPU_SETSIZE && found < 2; ++k) {
        const int c = (here + k) % CPU_SETSIZE;
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &two);
            ++found;
        }
    }
    return two;
}

// Runs a program to its end with SDL's offscreen video and the dummy sound device; its wall
// time, CPU time, peak resident set and standard output. `cores`, when given, holds it to them.
// Times are from the fork. The program is handed a descriptor in GF_FIRST_FRAME_FD: the
// moment its first line arrives is the first frame (the game and the minimal program write it
// once their first frame is swapped and drawn; a program that does not is timed to its end only).
RunResult Run(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env = {},
              const cpu_set_t* cores = nullptr) {
    RunResult r;
    const std::string cacheHome = CacheHome();  // named here, in the benchmark's own process
    int pipefd[2], markfd[2];
    if (pipe(pipefd) != 0) return r;
    if (pipe(markfd) != 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return r;
    }
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (cores) sched_setaffinity(0, sizeof *cores, cores);
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        close(markfd[0]);
        if (FILE* devnull = std::fopen("/dev/null", "w")) dup2(fileno(devnull), 2);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("GF_FIRST_FRAME_FD", std::to_string(markfd[1]).c_str(), 1);
        // The game's cache folder is the benchmark's own: filled by the first run, as on a
        // player's machine after the first start.
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    close(markfd[1]);
    // Standard output and the first-frame line, each read until the program closes it.
    pollfd fds[2] = {{pipefd[0], POLLIN, 0}, {markfd[0], POLLIN, 0}};
    std::string mark;
    char buf[4096];
    for (int left = 2; left > 0;) {
        if (poll(fds, 2, -1) < 0) break;
        for (pollfd& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(f.fd, buf, sizeof buf);
            if (n <= 0) {
                close(f.fd);
                f.fd = -1;
                --left;
            } else if (f.fd == pipefd[0]) {
                r.out.append(buf, (size_t)n);
            } else {
                mark.append(buf, (size_t)n);
                if (r.firstFrameSeconds < 0 && mark.find('\n') != std::string::npos)
                    r.firstFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
        }
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakMB = (double)ru.ru_maxrss / 1024.0;
    r.cpuSeconds = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec * 1e-6 + (double)ru.ru_stime.tv_sec +
                   (double)ru.ru_stime.tv_usec * 1e-6;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// The builds measured: this one, and with GF_BEFORE_BINARY another build's giantfall run
// interleaved with it (a before-and-after on the same busy machine).
struct Subject {
    std::string label, binary;
    bool stats = true;  // takes --stats (an older build may not)
};
std::vector<Subject> Subjects() {
    std::vector<Subject> out = {{"game", GameBinary()}};
    if (const char* before = std::getenv("GF_BEFORE_BINARY"); before && *before) {
        out.push_back({"before", before});
        out.back().stats = Run({before, "--help"}).out.find("--stats") != std::string::npos;
    }
    return out;
}

// A fresh save folder per run: every start is a first start of the save.
std::vector<std::string> Game(const Subject& who, std::vector<std::string> extra) {
    static int counter = 0;
    std::string dir = "/tmp/gf-bench-runs-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    std::filesystem::remove_all(dir);
    Scratch().saves.push_back(dir);
    std::vector<std::string> a = {who.binary, "--save-dir", dir, "--size", "720x1280"};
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

// "heap in use N MB", printed at exit by the game's --stats and by the minimal program.
double HeapMB(const std::string& out) {
    double mb = 0;
    const auto at = out.find("heap in use ");
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "heap in use %lf", &mb);
    return mb;
}

// Start to the first frame: from the fork to the program's first-frame line (its first frame
// swapped and drawn), for the game and the yardstick alike; the whole run of one frame (exit
// included) beside it. Interleaved so that both see the same machine; a fresh save each run.
void startRuns(benchmark::State& state, const std::vector<std::string>& gameArgs, const char* label) {
    const int kRuns = 7;
    const std::vector<Subject> who = Subjects();
    struct Times {
        std::vector<double> first, whole;
        bool marked = true;  // every run wrote its first-frame line
    };
    std::vector<Times> game(who.size());
    Times minimal;
    auto note = [](const RunResult& r, Times& into) {
        into.whole.push_back(r.seconds * 1000);
        into.marked = into.marked && r.firstFrameSeconds >= 0;
        into.first.push_back((r.firstFrameSeconds >= 0 ? r.firstFrameSeconds : r.seconds) * 1000);
    };
    // Two seconds of play fill the cache folder (sounds are made beside the first frames): a
    // player's every start after the first.
    std::vector<std::string> fill = gameArgs;
    fill.insert(fill.end(), {"--frames", "120"});
    for (const Subject& w : who) Run(Game(w, fill));
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i) {
            for (size_t k = 0; k < who.size(); ++k) {
                std::vector<std::string> once = gameArgs;
                once.insert(once.end(), {"--frames", "1"});
                RunResult g = Run(Game(who[k], once));
                if (!g.ok) {
                    state.SkipWithError("a program did not run to its end");
                    return;
                }
                note(g, game[k]);
            }
            RunResult m = Run(Minimal({"--frames", "1"}));
            if (!m.ok) {
                state.SkipWithError("a program did not run to its end");
                return;
            }
            note(m, minimal);
        }
    const Spread mf = Of(minimal.first), mw = Of(minimal.whole);
    for (size_t k = 0; k < who.size(); ++k) {
        const Spread gf = Of(game[k].first), gw = Of(game[k].whole);
        if (k == 0) {
            state.counters["game_min_ms"] = gf.min;
            state.counters["minimal_min_ms"] = mf.min;
            state.counters["ratio_of_min"] = gf.min / mf.min;
            state.counters["whole_run_ratio_of_min"] = gw.min / mw.min;
        }
        std::printf(
            "%s: %s %.0f / %.0f / %.0f ms (min / median / max)%s, minimal GL program %.0f / %.0f / %.0f ms; "
            "%.2fx at the minimum; whole runs of one frame: %s %.0f / %.0f / %.0f, minimal %.0f / %.0f / %.0f ms "
            "(%.2fx)\n",
            label, who[k].label.c_str(), gf.min, gf.median, gf.max,
            game[k].marked ? "" : " (it writes no first-frame line: its whole run)", mf.min, mf.median, mf.max,
            gf.min / mf.min, who[k].label.c_str(), gw.min, gw.median, gw.max, mw.min, mw.median, mw.max,
            gw.min / mw.min);
    }
}

void StartIntoCity(benchmark::State& state) {
    startRuns(state, {"--scene", "MENUCITY"}, "start to the first frame, into the city");
}
BENCHMARK(StartIntoCity)->Iterations(1)->Unit(benchmark::kMillisecond);

void StartIntoLevel20(benchmark::State& state) {
    startRuns(state, {"--scene", "GAME", "--level", "20"}, "start to the first frame, level 20");
}
BENCHMARK(StartIntoLevel20)->Iterations(1)->Unit(benchmark::kMillisecond);

// Level 20 with the bot playing, fixed 1/60 s steps (a capture run, so nothing paces it), on two
// cores with llvmpipe's two rasteriser threads, beside the minimal program drawing as many
// triangles in as many draws as the game's frame does (its --stats means). Every program is
// timed the same way, from outside: a long and a short run, the frames between them over the
// wall time between them (frames per second) and over the CPU time of all their threads (CPU
// per frame: the steadier figure on a shared machine). The software driver only rasterises
// when a frame is flushed or its queue is full, so only whole runs count all the drawing.
void Level20FrameRate(benchmark::State& state) {
    const int kShort = 60, kLong = 600, kRuns = 3;
    const std::vector<Subject> who = Subjects();
    struct Rate {
        std::vector<double> fps, cpuMs;
    };
    std::vector<Rate> game(who.size());
    Rate flat, lit;
    const std::string shot = "/tmp/gf-bench-runs-" + std::to_string(getpid()) + ".png";
    auto level = [&](const Subject& w, int frames) {
        return Game(w, {"--scene", "GAME", "--level", "20", "--autoplay", "--frames", std::to_string(frames),
                        "--screenshot", shot});
    };
    auto yardstick = [&](const char* shader, int frames) {
        return Minimal({"--frames", std::to_string(frames), "--triangles", std::to_string(kLevel20Triangles), "--draws",
                        std::to_string(kLevel20Draws), "--shader", shader});
    };
    const std::vector<std::pair<std::string, std::string>> twoThreads = {{"LP_NUM_THREADS", "2"}};
    const cpu_set_t cores = TwoCores();
    // The difference of a long and a short run; false when either failed.
    auto rate = [&](const std::vector<std::string>& shortArgs, const std::vector<std::string>& longArgs, Rate& into) {
        RunResult s = Run(shortArgs, twoThreads, &cores), l = Run(longArgs, twoThreads, &cores);
        if (!s.ok || !l.ok) return false;
        into.fps.push_back((double)(kLong - kShort) / (l.seconds - s.seconds));
        into.cpuMs.push_back((l.cpuSeconds - s.cpuSeconds) * 1000.0 / (double)(kLong - kShort));
        return true;
    };
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i) {
            bool ok = true;
            for (size_t k = 0; k < who.size(); ++k)
                ok = ok && rate(level(who[k], kShort), level(who[k], kLong), game[k]);
            ok = ok && rate(yardstick("flat", kShort), yardstick("flat", kLong), flat);
            ok = ok && rate(yardstick("lit", kShort), yardstick("lit", kLong), lit);
            if (!ok) {
                state.SkipWithError("a program did not run to its end");
                return;
            }
        }
    std::filesystem::remove(shot);
    const Spread f = Of(flat.fps), p = Of(lit.fps), fc = Of(flat.cpuMs), pc = Of(lit.cpuMs);
    for (size_t k = 0; k < who.size(); ++k) {
        const Spread g = Of(game[k].fps), gc = Of(game[k].cpuMs);
        if (k == 0) {
            state.counters["game_fps"] = g.median;
            state.counters["flat_fps"] = f.median;
            state.counters["ratio_to_flat"] = g.median / f.median;
            state.counters["cpu_ratio_to_flat"] = fc.median / gc.median;
        }
        std::printf(
            "level 20 at 720x1280 with the bot, two cores, two llvmpipe threads: %s %.0f / %.0f / %.0f fps "
            "(min / median / max), CPU %.2f / %.2f / %.2f ms a frame; minimal program, %d triangles in %d draws, "
            "flat colour %.0f / %.0f / %.0f fps, CPU %.2f / %.2f / %.2f ms; lit per pixel %.0f / %.0f / %.0f fps, "
            "CPU %.2f / %.2f / %.2f ms; %s / flat %.2fx in fps, %.2fx in CPU a frame (medians)\n",
            who[k].label.c_str(), g.min, g.median, g.max, gc.min, gc.median, gc.max, kLevel20Triangles, kLevel20Draws,
            f.min, f.median, f.max, fc.min, fc.median, fc.max, p.min, p.median, p.max, pc.min, pc.median, pc.max,
            who[k].label.c_str(), g.median / f.median, fc.median / gc.median);
    }
}
BENCHMARK(Level20FrameRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// Peak resident set of level 20 played for 5 s in a window paced to 60 fps, beside the
// yardstick drawing the same number of triangles at the same pace (its figure is the driver's
// share). Unpaced, a software driver queues frames and its memory grows with the frame rate.
// The heap figures are the allocator's bytes in use at the last frame (the game's --stats).
// Each build first plays once, unmeasured and long enough for the sounds made in the
// background to be done: the runs measured are a player's after the first start (the cache
// folder filled), not a first start still synthesising.
void PeakMemory(benchmark::State& state) {
    const int kRuns = 3;
    const std::vector<Subject> who = Subjects();
    std::vector<std::vector<double>> game(who.size()), gameHeap(who.size());
    std::vector<double> minimal, minimalHeap;
    for (const Subject& s : who)
        if (!Run(Game(s, {"--scene", "GAME", "--level", "20", "--autoplay", "--frames", "900"})).ok) {
            state.SkipWithError("a program did not run to its end");
            return;
        }
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i) {
            for (size_t k = 0; k < who.size(); ++k) {
                std::vector<std::string> args = {"--scene", "GAME", "--level", "20", "--autoplay", "--frames", "300"};
                if (who[k].stats) args.push_back("--stats");
                RunResult g = Run(Game(who[k], args));
                if (!g.ok) {
                    state.SkipWithError("a program did not run to its end");
                    return;
                }
                game[k].push_back(g.peakMB);
                gameHeap[k].push_back(HeapMB(g.out));
            }
            RunResult m = Run(Minimal(
                {"--frames", "300", "--fps", "60", "--triangles", "13038", "--draws", "30", "--shader", "lit"}));
            if (!m.ok) {
                state.SkipWithError("a program did not run to its end");
                return;
            }
            minimal.push_back(m.peakMB);
            minimalHeap.push_back(HeapMB(m.out));
        }
    const Spread m = Of(minimal), mh = Of(minimalHeap);
    for (size_t k = 0; k < who.size(); ++k) {
        const Spread g = Of(game[k]), gh = Of(gameHeap[k]);
        if (k == 0) {
            state.counters["game_MB"] = g.median;
            state.counters["minimal_MB"] = m.median;
            state.counters["own_share_MB"] = g.median - m.median;
        }
        std::printf(
            "peak resident memory, level 20 for 300 frames at 60 fps: %s %.1f MB, minimal GL program %.1f MB; the %s's "
            "own share %.1f MB (medians); heap in use at the last frame: %s %.1f MB, minimal GL program %.1f MB\n",
            who[k].label.c_str(), g.median, m.median, who[k].label.c_str(), g.median - m.median, who[k].label.c_str(),
            gh.median, mh.median);
    }
}
BENCHMARK(PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
