// The program's start-up and shutdown, and the headless run (see app/app.h).
#include "app/app.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/campaign.h"
#include "app/console.h"
#include "app/game_boot.h"
#include "app/replay.h"
#include "app/save_notice.h"
#include "engine/anim/install.h"
#include "engine/assets/install.h"
#include "engine/audio/install.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/haptics/install.h"
#include "engine/ik/install.h"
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
#include "game/flow/GameManager.h"
#include "game/flow/GameManagerUI.h"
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
    ik::Install();
    slice::Install();
    platform::Install();
    InstallGame();
    InstallConsole();
    SaveNotice::Install();
}

bool AppInit(const AppOptions& o, std::string& problem) {
    AppInstall();
    return AppReset(o, problem) && GameBoot(o);
}

namespace {
InitElsewhere& initElsewhere() {
    static InitElsewhere how;
    return how;
}
}  // namespace

void AppInitElsewhere(InitElsewhere how) { initElsewhere() = std::move(how); }

void AppWindowCreated(int width, int height) {
    if (initElsewhere().windowCreated) initElsewhere().windowCreated(width, height);
}

bool AppLoadingElsewhere() { return initElsewhere().await != nullptr; }

bool AppInitPending() { return initElsewhere().done && !initElsewhere().done(); }

std::string AppAwaitInit() {
    InitElsewhere how = std::move(initElsewhere());
    initElsewhere() = InitElsewhere{};
    return how.await ? how.await() : std::string();
}

bool AppReset(const AppOptions& o, std::string& problem) {
    Engine::Reset();
    // After the reset, which leaves synthesis in the frame (tests, tools, headless runs).
    SoundSynthesis::SetInBackground(o.soundsInBackground);
    Screen::width = o.width;
    Screen::height = o.height;
    Application::headless = o.headless;
    Application::contentPath = o.contentDir;
    Random::InitState(o.seed);
    std::string dir = o.saveDir.empty() ? PlayerPrefs::DefaultDir() : o.saveDir;
    Application::persistentDataPath = dir;
    // The store says why in its own words; the player gets each of its lines once. Only
    // a folder that cannot be used at all, or one another copy of the game holds (two
    // writers would lose progress), stops the start.
    std::vector<std::string> said;
    Log::SetSink([&said](const std::string& line) { said.push_back(line); });
    bool opened = true;
    if (o.memoryStore)
        PlayerPrefs::OpenInMemory();
    else
        opened = PlayerPrefs::Open(dir);
    Log::SetSink(nullptr);
    if (!opened) {
        std::string why = said.empty() ? "" : said.front();
        for (const char* prefix : {"error: ", "prefs: "})
            if (why.rfind(prefix, 0) == 0) why.erase(0, std::strlen(prefix));
        size_t tail = why.find("; ");
        if (tail != std::string::npos) why.erase(tail);
        PlayerPrefs::Close();
        problem =
            "the save folder " + dir + " cannot be used" + (why.empty() ? "" : " (" + why + ")") + "; see --save-dir";
        return false;
    }
    for (const std::string& line : said) std::cerr << line << "\n";  // damage kept, trouble: worth knowing, not fatal
    return true;
}

void AppShutdown() {
    AppAwaitInit();  // a start given up before the window came up
    Engine::Quit();
    SceneManager::Shutdown();
    PlayerPrefs::Close();
}

namespace {
// What a headless run reports at its end: frames, the scene, and how the last level ended.
struct RunSummary {
    long frames = 0;
    std::string result;  // "level 3 won" / "level 3 failed" once a level has ended
    int playing = 1;

    void Observe() {
        ++frames;
        Scene& s = SceneManager::GetActiveScene();
        GameManager* gm = s.FindObjectOfType<GameManager>();
        if (!gm) return;
        // The level being played, read while it plays (the win may raise the saved one).
        if (!gm->end) playing = PlayerPrefs::GetInt("level", 1);
        if (!gm->end || !gm->GUI) return;
        auto shown = [](const Ref<GameObject>& go) { return go && go->activeInHierarchy(); };
        GameManagerUI* gui = gm->GUI.get();
        const char* how = shown(gui->WinUI)                                                       ? "won"
                          : (shown(gui->FailUI) || shown(gui->BugUI) || shown(gui->BugSpecialUI)) ? "failed"
                                                                                                  : nullptr;
        if (how) result = "level " + std::to_string(playing) + " " + how;
    }
    std::string Line() const {
        std::string line = "frames " + std::to_string(frames) + " scene " + SceneManager::GetActiveScene().name();
        return result.empty() ? line : line + " " + result;
    }
};
}  // namespace

// The bot plays until the level is won or has failed three times, a line per attempt.
int RunAutoplay(const AppOptions& o) {
    Console c(o);
    RunSummary sum;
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
    for (long f = 0; f < limit && !won && fails < 3 && !Engine::quitRequested(); ++f) {
        c.Step(1);
        sum.Observe();
    }
    Autoplay::SetEnabled(false);
    std::cout << sum.Line() << std::endl;
    return won ? 0 : 1;
}

int RunHeadless(const AppOptions& o) {
    if (o.console) return RunConsole(o, std::cin, std::cout);
    if (o.campaign > 0) return RunCampaign(o);
    if (o.autoplay) return RunAutoplay(o);
    Console c(o);
    RunSummary sum;
    // Without a console a headless run plays a fixed number of frames (5 s by default).
    const long n = o.frames >= 0 ? o.frames : 300;
    for (long f = 0; f < n && !Engine::quitRequested(); ++f) {
        c.Step(1);
        sum.Observe();
    }
    std::cout << sum.Line() << std::endl;
    return 0;
}

// The windowed run lives with the platform layer (app/windowed.cpp, web/app_web.cpp); a
// build without it says so.
__attribute__((weak)) int RunWindowed(const AppOptions&) {
    std::cerr << "giantfall: this build has no window support; run with --headless\n";
    return 1;
}
__attribute__((weak)) bool AppStartFirstScene(const AppOptions&, const WindowSizeWait&) { return false; }

int Run(const AppOptions& o) {
    if (!o.replay.empty()) return Replay::Play(o);
    // A window's --level is written by its start-up (main.cpp), which may still be loading.
    if (!o.headless) return RunWindowed(o);  // it records from the moment its screen is known
    if (o.level > 0) PlayerPrefs::SetInt("level", o.level);
    std::string problem;
    if (!o.record.empty() && !Replay::StartRecording(o, problem)) {
        std::cerr << "giantfall: " << problem << "\n";
        return 1;
    }
    int status = RunHeadless(o);
    Replay::StopRecording();
    return status;
}
