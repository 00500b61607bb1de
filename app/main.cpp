// giantfall: the game executable. See README.md for the options and the console.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/app.h"
#include "app/autoplay.h"
#include "app/console.h"
#include "app/game_boot.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"

namespace {
const char* kUsage =
    "usage: giantfall [options]\n"
    "  --headless           no window, no GL, no audio; fixed 1/60 s frames\n"
    "  --console            with --headless: read commands from standard input (see README)\n"
    "  --size WxH           screen size in pixels (default 720x1280, portrait)\n"
    "  --seed N             seed of the random source (default 1)\n"
    "  --save-dir DIR       folder of the saved progress (default $XDG_DATA_HOME/giantfall)\n"
    "  --cohort NAME        test cohort reported by the publisher services\n"
    "  --ads none|simulated publisher services provider (default none)\n"
    "  --frames N           stop after N frames\n"
    "  --screenshot FILE    write frame N (--frames) as a PNG and exit\n"
    "  --scene NAME         first scene (default Launch)\n"
    "  --content DIR        content folder (default: found next to the program)\n"
    "  --autoplay           let the bot play; headless without --console it plays the saved\n"
    "                       level (default scene GAME) until it is won or failed 3 times,\n"
    "                       printing a line per attempt; exit status 0 when won\n"
    "  --level N            with --autoplay: start from level N (written to the save)\n"
    "  --help               this text\n";

bool isDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string findContent(const char* argv0) {
    if (isDir("content/scenes") || isDir("content/terms")) return "content";
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, (size_t)n) : std::string(argv0);
    std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
    for (const char* rel : {"content", "../content", "../../content"})
        if (isDir(dir + rel)) return dir + rel;
#ifdef GF_SOURCE_DIR
    if (isDir(std::string(GF_SOURCE_DIR) + "/content")) return std::string(GF_SOURCE_DIR) + "/content";
#endif
    return "content";
}

bool parseArgs(int argc, char** argv, AppOptions& o, bool& help) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::cerr << "giantfall: " << a << " needs a value\n";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--console") {
            o.console = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--level") {
            if (!next(v)) return false;
            char* end = nullptr;
            o.level = (int)std::strtol(v.c_str(), &end, 10);
            if (*end || o.level < 1 || o.level > 100000) {
                std::cerr << "giantfall: --level wants a level number\n";
                return false;
            }
        } else if (a == "--size") {
            if (!next(v)) return false;
            int w = 0, h = 0;
            if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
                std::cerr << "giantfall: --size wants WxH, for example 720x1280\n";
                return false;
            }
            o.width = w;
            o.height = h;
            o.sizeGiven = true;
        } else if (a == "--seed") {
            if (!next(v)) return false;
            char* end = nullptr;
            o.seed = std::strtoull(v.c_str(), &end, 10);
            if (*end) {
                std::cerr << "giantfall: --seed wants a whole number\n";
                return false;
            }
            o.seedGiven = true;
        } else if (a == "--save-dir") {
            if (!next(o.saveDir)) return false;
        } else if (a == "--cohort") {
            if (!next(o.cohort)) return false;
        } else if (a == "--ads") {
            if (!next(o.ads)) return false;
            if (o.ads != "none" && o.ads != "simulated") {
                std::cerr << "giantfall: --ads is none or simulated\n";
                return false;
            }
        } else if (a == "--frames") {
            if (!next(v)) return false;
            char* end = nullptr;
            o.frames = std::strtol(v.c_str(), &end, 10);
            if (*end || o.frames < 0) {
                std::cerr << "giantfall: --frames wants a whole number\n";
                return false;
            }
        } else if (a == "--screenshot") {
            if (!next(o.screenshot)) return false;
        } else if (a == "--scene") {
            if (!next(o.scene)) return false;
            o.sceneGiven = true;
        } else if (a == "--content") {
            if (!next(o.contentDir)) return false;
        } else {
            std::cerr << "giantfall: unknown option " << a << " (see --help)\n";
            return false;
        }
    }
    return true;
}
}  // namespace

bool AppInit(const AppOptions& o) {
    Engine::Reset();
    Input::Reset();
    Screen::width = o.width;
    Screen::height = o.height;
    Application::headless = o.headless;
    Application::contentPath = o.contentDir;
    Random::InitState(o.seed);
    std::string dir = o.saveDir.empty() ? PlayerPrefs::DefaultDir() : o.saveDir;
    Application::persistentDataPath = dir;
    // The store says itself, in one line, when it cannot save; only a save folder held
    // by another copy of the game stops the start: two writers would lose progress.
    if (!PlayerPrefs::Open(dir) && PlayerPrefs::LockedBy() != 0) {
        PlayerPrefs::Close();
        return false;
    }
    return GameBoot(o);
}

void AppShutdown() {
    Engine::Quit();
    SceneManager::Shutdown();
    PlayerPrefs::Close();
}

// The bot plays until the level is won or has failed three times.
int RunAutoplay(const AppOptions& o) {
    Console c(o);
    bool won = false;
    int fails = 0;
    Autoplay::OnReport([&](const AutoplayReport& r) {
        std::cout << r.Line() << std::endl;
        if (r.won)
            won = true;
        else
            ++fails;
    });
    Autoplay::SetEnabled(true);
    long limit = o.frames >= 0 ? o.frames : 60L * 60 * 20;
    for (long f = 0; f < limit && !won && fails < 3 && !Engine::quitRequested(); ++f) c.Step(1);
    Autoplay::SetEnabled(false);
    return won ? 0 : 1;
}

int RunHeadless(const AppOptions& o) {
    if (o.console) return RunConsole(o, std::cin, std::cout);
    if (o.autoplay) return RunAutoplay(o);
    Console c(o);
    // Without a console a headless run plays a fixed number of frames (5 s by default).
    c.Step(o.frames >= 0 ? o.frames : 300);
    return 0;
}

// The windowed run lives with the platform layer; a build without it says so.
__attribute__((weak)) int RunWindowed(const AppOptions&) {
    std::cerr << "giantfall: this build has no window support; run with --headless\n";
    return 1;
}

int main(int argc, char** argv) {
    AppOptions o;
    bool help = false;
    if (!parseArgs(argc, argv, o, help)) return 2;
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    if (o.console && !o.headless) {
        std::cerr << "giantfall: --console needs --headless\n";
        return 2;
    }
    if (o.contentDir.empty()) o.contentDir = findContent(argv[0]);
    if (o.autoplay && !o.sceneGiven) o.scene = "GAME";
    if (!AppInit(o)) return 1;
    if (o.level > 0) PlayerPrefs::SetInt("level", o.level);
    int rc = o.headless ? RunHeadless(o) : RunWindowed(o);
    AppShutdown();
    return rc;
}
