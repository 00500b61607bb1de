// The program's start-up and shutdown, and the headless run (see app/app.h).
#include "app/app.h"

#include <iostream>
#include <string>

#include "app/autoplay.h"
#include "app/console.h"
#include "app/game_boot.h"
#include "engine/anim/install.h"
#include "engine/assets/install.h"
#include "engine/audio/install.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/haptics/install.h"
#include "engine/input/install.h"
#include "engine/loc/install.h"
#include "engine/physics/install.h"
#include "engine/platform/install.h"
#include "engine/prefs/install.h"
#include "engine/prefs/prefs.h"
#include "engine/render/install.h"
#include "engine/slice/install.h"
#include "engine/tween/install.h"
#include "engine/ui/install.h"
#include "game/game.h"

// The engine's facilities in the order they build on each other (engine/CMakeLists.txt),
// then the game and the console. Each Install() runs once per program.
void AppInstall() {
    core::Install();
    input::Install();
    prefs::Install();
    loc::Install();
    haptics::Install();
    assets::Install();
    tween::Install();
    anim::Install();
    physics::Install();
    audio::Install();
    render::Install();
    ui::Install();
    slice::Install();
    platform::Install();
    InstallGame();
    InstallConsole();
}

bool AppInit(const AppOptions& o) {
    AppInstall();
    AppReset(o);
    if (!GameBoot(o)) return false;
    if (o.level > 0) PlayerPrefs::SetInt("level", o.level);
    return true;
}

void AppReset(const AppOptions& o) {
    Engine::Reset();
    Screen::width = o.width;
    Screen::height = o.height;
    Application::headless = o.headless;
    Application::contentPath = o.contentDir;
    Random::InitState(o.seed);
    std::string dir = o.saveDir.empty() ? PlayerPrefs::DefaultDir() : o.saveDir;
    Application::persistentDataPath = dir;
    if (o.memoryStore)
        PlayerPrefs::OpenInMemory();
    else if (!PlayerPrefs::Open(dir))
        Log::Error("saved progress cannot be stored in " + dir + "; this run keeps it in memory only");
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

// The windowed run lives with the platform layer (app/windowed.cpp, web/app_web.cpp); a
// build without it says so.
__attribute__((weak)) int RunWindowed(const AppOptions&) {
    std::cerr << "giantfall: this build has no window support; run with --headless\n";
    return 1;
}

int Run(const AppOptions& o) { return o.headless ? RunHeadless(o) : RunWindowed(o); }
