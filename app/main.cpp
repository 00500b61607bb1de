// giantfall: the game executable. See README.md for the options and the console.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "app/city_bot.h"
#include "app/replay.h"
#include "engine/core/content_cache.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/font.h"
#include "engine/ui/sprites.h"
#include "gf_version.h"

namespace {
// The scenes a run can start in: the content folder's scene files, sorted.
std::vector<std::string> sceneNames(const std::string& contentDir) {
    std::vector<std::string> names;
    // With an error_code, a folder that cannot be opened gives an empty range instead of an
    // exception, so the caller gets an empty list.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(contentDir + "/scenes", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // Directory order is unspecified; sorting keeps the help text and the error messages the same
    // from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    // The separator goes in front of each name but the first, which is recognised by out still
    // being empty: A and B give "A, B".
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// The scene list, the policy list and the content folder are filled in when the text is built, so
// contentDir must be settled before this is called.
std::string usage(const std::string& contentDir) {
    return "usage: giantfall [options]\n"
           "Starts the game in a 540x960 window (the town; --scene picks another start).\n"
           "\n"
           "Controls\n"
           "  drag                 steer the running character (in the town: walk)\n"
           "  quick tap            fire the hook at the surface under the finger\n"
           "  R                    restart the level\n"
           "  Escape               quit; in a level it pauses first (Escape again quits)\n"
           "  F11                  full screen on and off\n"
           "  A, C                 development: a titan attacks, titans change their walk\n"
           "\n"
           "Options\n"
           "  --scene NAME         first scene (default Launch, which goes on to the town;\n"
           "                       GAME with --autoplay). Scenes: " +
           joined(sceneNames(contentDir)) +
           "\n"
           "                       (and RenderDemo in a window: the renderer's showcase)\n"
           "  --level N            start from level N (written to the save first, so the\n"
           "                       town's portal and --autoplay go on from there)\n"
           "  --headless           no window, no GL, no audio; fixed 1/60 s frames; the screen\n"
           "                       is 720x1280. Without --console it plays --frames frames\n"
           "                       and prints one summary line\n"
           "  --console            with --headless: one command per line on standard input,\n"
           "                       one reply line each (see README.md)\n"
           "  --frames N           stop after N frames (default: headless 300, a window until\n"
           "                       quit, --screenshot 1)\n"
           "  --screenshot FILE    in a window: write frame N (--frames) as a PNG and exit\n"
           "  --size WxH           window or screen size in pixels (default: window 540x960,\n"
           "                       headless 720x1280)\n"
           "  --seed N             seed of the random source (default 1)\n"
           "  --save-dir DIR       folder of the saved progress (default\n"
           "                       $XDG_DATA_HOME/giantfall, else ~/.local/share/giantfall)\n"
           "  --ads none|simulated publisher services (default $GIANTFALL_ADS, else none)\n"
           "  --cohort NAME        test cohort the services report (default $GIANTFALL_COHORT)\n"
           "  --autoplay           the bot plays the levels; headless without --console it plays\n"
           "                       the saved level until won or failed 3 times, a line per try\n"
           "  --campaign N         with --headless --autoplay: the bot plays N levels from the\n"
           "                       town, spending in the town between them (one line a level)\n"
           "  --policy NAME        how the campaign's bot spends: " +
           CityBot::PolicyList() +
           "\n"
           "  --days-per-level X   device days that pass between town visits (default 1)\n"
           "  --report DIR         the campaign's economy report: DIR/economy.csv, DIR/economy.png\n"
           "  --record FILE        write the run's options, clock, saved progress and every input\n"
           "                       event to FILE, to be played back with --replay\n"
           "  --replay FILE        play FILE back headless on a throwaway save and print digests\n"
           "                       of the saved progress and the scene (exit 1 on a difference)\n"
           "  --digest-every N     a digest every N frames (--record, --replay)\n"
           "  --expect FILE        with --replay: the digest lines of another run to agree with\n"
           "  --render-scale S     in a window: the 3D scene at S (0.25-1) of the resolution, the\n"
           "                       UI at full resolution (default: chosen from the frame rate\n"
           "                       on the first run, then kept)\n"
           "  --stats              in a window: frame times at exit (median, p95, p99, worst of\n"
           "                       logic, physics, animation, drawing); F3 shows them live\n"
           "  --content DIR        content folder (default: ./content, else the one next to the\n"
           "                       program; now " +
           contentDir +
           ")\n"
           "  --version            the commit this program was built from\n"
           "  --help               this text\n"
           "\n"
           "Exit status: 0 done (with --autoplay headless: the level was won); 1 the game\n"
           "could not start (content, save folder, window) or the level was not won (a\n"
           "campaign: not all its levels; a replay: a digest differed); 2 a mistake on the\n"
           "command line (an unknown option, value or scene; a damaged replay file).\n";
}

// stat follows symbolic links, so a link to a folder counts as one; a path that does not exist
// gives false.
bool isDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Tries the working directory, then folders near the executable, then the source tree if
// GF_SOURCE_DIR was defined for the build. When none fits it still returns "content", which gives
// checkStart a path to name in its message.
std::string findContent(const char* argv0) {
    if (isDir("content/scenes") || isDir("content/terms")) return "content";
    char buf[PATH_MAX];
    // readlink does not terminate the text it writes, so the string is built from the returned
    // length. Where the link cannot be read, argv[0] stands in for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, (size_t)n) : std::string(argv0);
    // Keeps the trailing slash. Without any slash find_last_of gives npos, npos + 1 wraps to 0 and
    // dir is empty, so the candidates below are taken from the working directory.
    std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
    // For a program in /opt/g/build/bin/ this tries /opt/g/build/bin/content, then
    // /opt/g/build/content, then /opt/g/content.
    for (const char* rel : {"content", "../content", "../../content"})
        if (isDir(dir + rel)) return dir + rel;
#ifdef GF_SOURCE_DIR
    if (isDir(std::string(GF_SOURCE_DIR) + "/content")) return std::string(GF_SOURCE_DIR) + "/content";
#endif
    return "content";
}

// Reads the arguments from left to right into o, so a repeated option keeps its last value. It
// stops at the first mistake with a line on stderr and false, leaving o partly filled. Checks on a
// single option belong here, checks on combinations in ParseOptions. --help and --version only set
// their flags, so a mistake after them is still reported.
bool parseArgs(int argc, char** argv, AppOptions& o, bool& help, bool& version) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument as the value and moves i past it, whatever it looks like:
        // "--record --stats" records to a file named "--stats".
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
        } else if (a == "--version") {
            version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--console") {
            o.console = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--render-scale") {
            if (!next(v)) return false;
            char* end = nullptr;
            o.renderScale = std::strtof(v.c_str(), &end);
            // The range is written as a negated "inside" test so that "nan" is refused too: every
            // ordered comparison with NaN is false. An empty value parses as 0 and fails the
            // range.
            if (*end || !(o.renderScale >= 0.25f && o.renderScale <= 1.0f)) {
                std::cerr << "giantfall: --render-scale wants a share from 0.25 to 1\n";
                return false;
            }
        } else if (a == "--record") {
            if (!next(o.record)) return false;
        } else if (a == "--replay") {
            if (!next(o.replay)) return false;
        } else if (a == "--expect") {
            if (!next(o.expect)) return false;
        } else if (a == "--report") {
            if (!next(o.report)) return false;
        } else if (a == "--policy") {
            if (!next(o.policy)) return false;
            if (!CityBot::KnownPolicy(o.policy)) {
                std::cerr << "giantfall: --policy is one of " << CityBot::PolicyList() << "\n";
                return false;
            }
        } else if (a == "--digest-every" || a == "--campaign") {
            if (!next(v)) return false;
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // strtol clamps a number that is too large to the ends of long, so the upper limit
            // refuses it as well, and the cast to int below cannot lose digits.
            if (*end || v.empty() || n < 1 || n > 100000) {
                std::cerr << "giantfall: " << a << " wants a whole number from 1\n";
                return false;
            }
            if (a == "--campaign")
                o.campaign = (int)n;
            else
                o.digestEvery = n;
        } else if (a == "--days-per-level") {
            if (!next(v)) return false;
            char* end = nullptr;
            o.daysPerLevel = std::strtod(v.c_str(), &end);
            // The test for an empty value is needed here because it would parse as 0, which is in
            // range. As with --render-scale, the negated range also turns away "nan".
            if (*end || v.empty() || !(o.daysPerLevel >= 0 && o.daysPerLevel <= 365)) {
                std::cerr << "giantfall: --days-per-level wants days from 0 to 365\n";
                return false;
            }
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
            // Remembered so that ParseOptions does not replace a scene chosen by hand with the one
            // --autoplay would pick.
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

namespace {
// Why the game cannot start with these options (an empty line when it can) and the exit
// status that goes with it: the content folder must be readable and the first scene one
// of its scenes.
struct StartCheck {
    std::string line;
    int status = 0;
};
// These double as the program's exit statuses, so they must agree with the list at the end of the
// usage text. main also compares against kContentUnreadable to decide whether AppInit can be
// tried.
constexpr int kContentUnreadable = 1, kUnknownScene = 2;

// Opens the folder itself before asking for the names, because sceneNames returns an empty list
// both for an unreadable folder and for one without scenes, and the two need different messages
// and statuses.
StartCheck checkStart(const AppOptions& o) {
    std::error_code ec;
    std::filesystem::directory_iterator it(o.contentDir + "/scenes", ec);
    if (ec)
        return {"the content folder " + o.contentDir + " cannot be read (" + ec.message() + "); see --content",
                kContentUnreadable};
    // Accepted without a scene file, but only in a window; a headless run goes on to the lookup
    // and needs a file of that name.
    if (o.scene == "RenderDemo" && !o.headless) return {};
    std::vector<std::string> names = sceneNames(o.contentDir);
    if (std::find(names.begin(), names.end(), o.scene) != names.end()) return {};
    std::string hint;
    // Looks for a name that differs only in case: "game" is answered with "did you mean GAME?"
    // when GAME is in the list. The four-iterator std::equal also compares lengths, so a mere
    // prefix does not match. The casts matter because tolower is undefined for negative char
    // values.
    for (const auto& n : names)
        if (std::equal(n.begin(), n.end(), o.scene.begin(), o.scene.end(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
            hint = " (did you mean " + n + "?)";
    return {"there is no scene \"" + o.scene + "\"" + hint + "; the scenes are " + joined(names), kUnknownScene};
}
}  // namespace

// Reads the options; false when the program is to stop at once with `status` (--help and
// --version: 0, a mistake on the command line: 2).
bool ParseOptions(int argc, char** argv, AppOptions& o, int& status) {
    bool help = false, version = false;
    // status is set ahead of each group of checks, so that a plain "return false" carries the
    // right code: 2 while parsing, 0 for --help and --version, 2 again for the combinations.
    status = 2;
    if (!parseArgs(argc, argv, o, help, version)) return false;
    // Has to come before the help, which prints the folder in use and lists its scenes.
    if (o.contentDir.empty()) o.contentDir = findContent(argv[0]);
    status = 0;
    // Help is answered first, so it wins when --version is given as well.
    if (help) {
        std::cout << usage(o.contentDir);
        return false;
    }
    if (version) {
        std::cout << "giantfall " << GF_COMMIT << "\n";
        return false;
    }
    if (o.console && !o.headless) {
        std::cerr << "giantfall: --console needs --headless\n";
        status = 2;
        return false;
    }
    // From here on each refused combination leaves with 2.
    status = 2;
    if (o.campaign > 0 && !(o.headless && o.autoplay)) {
        std::cerr << "giantfall: --campaign needs --headless --autoplay\n";
        return false;
    }
    if (!o.report.empty() && o.campaign == 0) {
        std::cerr << "giantfall: --report needs --campaign\n";
        return false;
    }
    if (!o.expect.empty() && o.replay.empty()) {
        std::cerr << "giantfall: --expect needs --replay\n";
        return false;
    }
    if (!o.record.empty() && o.console) {
        std::cerr << "giantfall: --record does not go with --console (its commands change the game directly)\n";
        return false;
    }
    if (!o.replay.empty() && !o.record.empty()) {
        std::cerr << "giantfall: --replay and --record do not go together\n";
        return false;
    }
    status = 0;
    // An explicit --scene wins. Otherwise --autoplay starts in GAME, or in MENUCITY when a
    // campaign is asked for, in place of the default scene.
    if (o.autoplay && !o.sceneGiven) o.scene = o.campaign > 0 ? "MENUCITY" : "GAME";
    return true;
}

// One line on stderr and, in a window, the same line on screen with a button to quit.
int ReportStartProblem(AppOptions& o, const StartCheck& start) {
    std::cerr << "giantfall: " << start.line << "\n";
    // startProblem must be set before the window runs, since it is what carries the message there.
    // The exit status stays that of the failed check, whatever happens in the window.
    if (!o.headless) {
        o.startProblem = start.line;
        RunWindowed(o);
    }
    return start.status;
}

// Mistakes found before AppInit return at once, with nothing to shut down. A refused scene or
// content folder is instead carried along in start, so that a window can still show the reason,
// and such a run goes through AppShutdown and Replay::Cleanup like the others.
int main(int argc, char** argv) {
    // Init: the options, then AppInit (app/app.cpp), whose AppInstall names every facility in
    // the order they build on each other, resets them all and opens the save.
    AppOptions options;
    int status = 0;
    if (!ParseOptions(argc, argv, options, status)) return status;
    // A replay is read and checked in full before anything opens a save.
    if (!options.replay.empty()) {
        std::string problem;
        if (!Replay::Load(options, problem)) {
            std::cerr << "giantfall: " << problem << "\n";
            return 2;
        }
    }
    StartCheck start = checkStart(options);
    // A player's game keeps synthesised sounds and parsed models with the desktop's caches
    // (headless runs, tests and tools among them, leave the home folder alone)
    // and makes the sounds not kept yet away from the frame, so no scene load waits for them.
    if (!options.headless) {
        // Set before either branch below starts to load, so that the loading finds the folder in
        // place.
        ContentCache::SetFolder(ContentCache::DefaultFolder());
        options.soundsInBackground = true;
    }
    std::string problem;
    // A web build without threads loads the content before the page's first frame instead.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    constexpr bool kLoadBesideWindow = true;
#else
    // A constant tested in the condition, not an #if around the branch, keeps both ways of
    // starting compiled in every build.
    constexpr bool kLoadBesideWindow = false;
#endif
    // A refused start, a headless run and a replay do not come this way; unless the content is
    // unreadable, they call AppInit on this thread in the other branch.
    if (kLoadBesideWindow && start.line.empty() && !options.headless && options.replay.empty()) {
        // The window opens (display, GL driver, context) while the content loads beside it;
        // once the window exists the first scene is loaded here too and stepped, while the
        // window makes its context and readies its renderer. The window waits for all of
        // it once its renderer is up (AppAwaitInit), and shows why the game cannot start if it
        // failed.
        // The UI's pictures and font, a third of the content's loading, are made beside the rest
        // on a thread of their own; the first scene's UI waits for them.
        UISprites::PrepareInBackground(Font::DefaultPath(options.contentDir));
        // Shared, like created, finished and loading below, because the callbacks that hold them
        // are still needed in Run, after this block has ended. The loading thread writes the text
        // and the last callback reads it after the join, so it needs no lock.
        auto why = std::make_shared<std::string>();
        // The window's size once it exists (0 x 0: no window after all).
        struct Size {
            std::promise<std::pair<int, int>> promise;
            bool told = false;
            // Only the first call counts, because setting a promise twice throws. After Tell(540,
            // 960) the later Tell(0, 0) does nothing. told is a plain bool, so two calls must not
            // run at the same time.
            void Tell(int w, int h) {
                if (told) return;
                told = true;
                promise.set_value({w, h});
            }
        };
        auto created = std::make_shared<Size>();
        // Atomic because it is read while the loading thread may still be running.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        // The future is moved into the closure, which is why the lambda is mutable: get() changes
        // it. options is captured by reference, so it must outlive the thread, and main should not
        // change it while the thread runs.
        auto loading = std::make_shared<std::thread>(
            [&options, why, finished, createdSize = created->promise.get_future()]() mutable {
                // Sets the flag from a destructor, so that the early return after a failed AppInit
                // reports the end as well. Being declared first, it is destroyed after the other
                // locals.
                struct Finished {
                    std::atomic<bool>& done;
                    ~Finished() { done = true; }
                } atEnd{*finished};
                if (!AppInit(options, *why)) {
                    // An empty text means success to the callback that reads it, so a failure
                    // without a reason of its own must be given one.
                    if (why->empty()) *why = "the game cannot start";
                    return;
                }
                // Must stay between the two calls: AppInit has opened the save by now, and the
                // first scene has not started yet.
                if (options.level > 0) PlayerPrefs::SetInt("level", options.level);
                // Wraps the future in a function that blocks until the window's size is told and
                // returns false for 0 x 0. It can be called once only, as get() uses up the
                // future. The reference it keeps stays valid because createdSize lives in the
                // thread's closure.
                auto sizeOf = [](std::future<std::pair<int, int>>& f) {
                    return [&f](int& w, int& h) {
                        std::tie(w, h) = f.get();
                        return w > 0;
                    };
                };
                AppStartFirstScene(options, sizeOf(createdSize));
            });
        // The first callback passes on the window's size, the second tells whether loading has
        // ended without blocking, and the third waits for the end and returns the reason for a
        // failure, empty when there is none.
        AppInitElsewhere({[created](int w, int h) { created->Tell(w, h); }, [finished] { return finished->load(); },
                          [loading, why, created] {
                              // Has to come before the join: with no window the thread would wait
                              // for a size forever, and the join with it.
                              created->Tell(0, 0);  // no window came up: no first scene here
                              // Must happen exactly once: joining a second time throws, and
                              // destroying a std::thread that was never joined ends the program.
                              loading->join();
                              if (!why->empty()) std::cerr << "giantfall: " << *why << "\n";
                              return *why;
                          }});
    } else if (start.status != kContentUnreadable && !AppInit(options, problem) && start.line.empty()) {
        // Set up even when the scene is refused: the window's notice needs the content's font.
        start = {problem.empty() ? "the game cannot start" : problem, 1};
    }
    // The loop: the console, headless frames or the window, until done or quit.
    status = start.line.empty() ? Run(options) : ReportStartProblem(options, start);
    // Shutdown: the scene hears it is quitting and goes, the save is closed.
    AppShutdown();
    // Comes after AppShutdown, when the save is already closed, and is called whether or not the
    // run was a replay.
    Replay::Cleanup();
    // Either what Run returned or, for a refused start, the status that checkStart or the failed
    // AppInit left in start.
    return status;
}
