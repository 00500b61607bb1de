#pragma once
// The executable's options and its two ways of running: headless (with the console)
// and in a window (desktop, or offscreen for screenshots).
#include <cstdint>
#include <functional>
#include <string>

struct AppOptions {
    bool headless = false;
    bool console = false;
    int width = 720, height = 1280;
    bool sizeGiven = false;
    uint64_t seed = 1;
    bool seedGiven = false;
    std::string saveDir;
    std::string cohort;
    std::string ads;         // "none" or "simulated"; empty: GIANTFALL_ADS or none
    long frames = -1;        // stop after N frames (-1: run until quit)
    std::string screenshot;  // write frame N as PNG, then exit
    std::string scene = "Launch";
    std::string contentDir;  // where content/ lives
    bool autoplay = false;
    bool stats = false;     // --stats: frame-time figures at exit
    float renderScale = 0;  // --render-scale: the 3D scene's share of the resolution (0: chosen)
    bool sceneGiven = false;
    int level = 0;                    // --level: the saved level to start from (0: as saved)
    std::string startProblem;         // why the game cannot start: a window shows it and a Quit button
    std::string language;             // empty: the player's (LC_ALL, LC_MESSAGES, LANG), else English
    bool memoryStore = false;         // tests: the store in memory (the save folder still takes the
                                      // analytics)
    std::string record;               // --record: the run's replay file
    std::string replay;               // --replay: play this file back (headless, on a throwaway save)
    std::string expect;               // --expect: digest lines the replay must match
    long digestEvery = 0;             // --digest-every: a digest every N frames (0: at the end only)
    int campaign = 0;                 // --campaign: levels the bot plays with city visits between them
    std::string policy;               // --policy: how the bot spends in the city (app/city_bot.h)
    double daysPerLevel = 1;          // --days-per-level: device days that pass between city visits
    std::string report;               // --report: folder for the campaign's economy report
    bool soundsInBackground = false;  // a player's run: sounds not kept yet are made away from
                                      // the frame, so no scene load waits for them
};

// The program, as main() runs it (app/app.cpp):
//   AppInit   installs every facility once (AppInstall: core, input, prefs, loc, haptics,
//             assets, tween, anim, physics, audio, render, ui, ik, slice, platform, then the
//             game's components and the console's commands), resets them (Engine::Reset),
//             applies the options, opens the store and starts the game's services. Returns
//             false, with the reason as one line in `problem`, when the game cannot start.
//             Tests and tools call it too.
//   Run       writes --level to the save, then the console, headless frames, or the
//             window loop; the exit status.
//   AppShutdown
// In a window, main() runs AppInit (and the --level write) on a thread of its own while
// RunWindowed opens the window (the display, the GL driver and its context take tens of
// milliseconds). The thread goes on to the first scene (AppStartFirstScene): it loads it at
// the size the window is asked for, checks it against the window's once the window exists
// (AppWindowCreated, before its GL context is made) and runs its first frame's logic, while the
// window makes its context and readies its renderer for as long as the thread is busy
// (AppInitPending). AppInitElsewhere hands over how to do all this; AppAwaitInit waits (once
// the renderer is up, and before shutdown: the thread is always joined) and gives the line
// that stops the start, "" when it went well or nothing was loading.
bool AppInit(const AppOptions& o, std::string& problem);
struct InitElsewhere {
    std::function<void(int width, int height)> windowCreated;
    std::function<bool()> done;  // the thread has finished (any thread may ask)
    std::function<std::string()> await;
};
void AppInitElsewhere(InitElsewhere how);
void AppWindowCreated(int width, int height);
// True when the content is loading elsewhere.
bool AppLoadingElsewhere();
// True while the content loading elsewhere is still at work.
bool AppInitPending();
std::string AppAwaitInit();
// The window's first scene: loaded at the size the window is asked for (again, should
// `created` give another size for the window once it exists), then its first frame's logic
// run at the window's size; `created` gives false when no window came after all. It touches no
// GL or window state, so the loading thread runs it (app/windowed.cpp) while the window makes
// its GL context. False when the window's own start does it instead (a recorded run starts
// recording first); a build without a window does nothing.
using WindowSizeWait = std::function<bool(int& width, int& height)>;
bool AppStartFirstScene(const AppOptions& o, const WindowSizeWait& created);
void AppInstall();
// AppInit's middle part: every facility reset, the options applied, the store open; not the
// game's services (app/game_boot.h). Tests of one scene's own start-up begin here.
bool AppReset(const AppOptions& o, std::string& problem);
int Run(const AppOptions& o);
void AppShutdown();
int RunHeadless(const AppOptions& o);
// Window or offscreen run; implemented with the platform layer.
int RunWindowed(const AppOptions& o);
