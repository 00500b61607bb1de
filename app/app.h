#pragma once
// The executable's options and its two ways of running: headless (with the console)
// and in a window (desktop, or offscreen for screenshots).
#include <cstdint>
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
    std::string ads;           // "none" or "simulated"; empty: GIANTFALL_ADS or none
    long frames = -1;          // stop after N frames (-1: run until quit)
    std::string screenshot;    // write frame N as PNG, then exit
    std::string scene = "Launch";
    std::string contentDir;    // where content/ lives
    bool autoplay = false;
    bool stats = false;        // --stats: frame-time figures at exit
    float renderScale = 1;     // --render-scale: the 3D scene's share of the resolution
    bool sceneGiven = false;
    int level = 0;             // --level: the saved level to start from (0: as saved)
    std::string startProblem;  // why the game cannot start: a window shows it and a Quit button
};

// Sets up the engine services every run needs (store, facade, content, scenes).
// Returns false, with the reason as one line in `problem`, when the game cannot start.
bool AppInit(const AppOptions& o, std::string& problem);
void AppShutdown();
int RunHeadless(const AppOptions& o);
// Window or offscreen run; implemented with the platform layer.
int RunWindowed(const AppOptions& o);
