// The windowed run: an SDL window (or SDL's offscreen driver when asked for), the game's
// frames drawn by the renderer, input fed to engine/input, pacing to the target frame rate,
// and the --screenshot capture of frame N. The window's own keys: F11 full screen, Escape
// quits (in a level it pauses first, as a phone's back button does). A game that cannot
// start shows why, with a Quit button.
#include <SDL.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/app.h"
#include "app/autoplay.h"
#include "app/frame_stats_view.h"
#include "app/render_scale.h"
#include "app/replay.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/frame_times.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/ground_probe.h"
#include "engine/platform/notice_screen.h"
#include "engine/platform/sdl/window.h"
#include "engine/platform/sdl/window_keys.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "tools/showcase/demo_ui.h"

namespace {

// Focus loss arrives from several events (minimise, focus, backgrounding): one notice each way.
bool g_paused = false;

// The levels pause on Escape; elsewhere (the town) Escape leaves the game.
bool inLevel() {
    const std::string& n = SceneManager::GetActiveScene().name();
    return n == "GAME" || n == "GAME_HARD";
}

void SetPaused(bool paused) {
    if (paused) {
        NoticeScreen::ShowPause();
        // The card takes the finger from here on: the game gets its release now.
        if (Input::GetMouseButton(0)) Input::QueuePointerUp(0);
    } else {
        NoticeScreen::Hide();
    }
    AudioListener::pause = paused;
}

void Feed(const PlatformEvent& e, SdlWindow& window, bool& quit) {
    if (e.type == PlatformEvent::KeyDown && e.key == "F3") {
        FrameStatsView::Toggle();
        return;
    }
    switch (RouteWindowEvent(e, inLevel())) {
        case WindowAction::Game:
            break;
        case WindowAction::None:
            return;
        case WindowAction::Fullscreen:
            window.ToggleFullscreen();
            return;
        case WindowAction::Pause:
            SetPaused(true);
            return;
        case WindowAction::Resume:
            SetPaused(false);
            return;
        case WindowAction::Quit:
            quit = true;
            return;
    }
    switch (e.type) {
        case PlatformEvent::PointerDown:
            Input::QueuePointerDown(0, e.x, e.y);
            break;
        case PlatformEvent::PointerMove:
            Input::QueuePointerMove(e.x, e.y);
            break;
        case PlatformEvent::PointerUp:
            Input::QueuePointerMove(e.x, e.y);
            Input::QueuePointerUp(0);
            break;
        case PlatformEvent::RightButtonUp:
            // The secondary button only matters on release; give it a press just before.
            Input::QueuePointerDown(1, e.x, e.y);
            Input::QueuePointerUp(1);
            break;
        case PlatformEvent::KeyDown:
        case PlatformEvent::KeyUp: {
            KeyCode k = Input::KeyFromName(e.key);
            if (k != KeyCode::None) Input::QueueKey(k, e.type == PlatformEvent::KeyDown);
            break;
        }
        case PlatformEvent::FocusLost:
        case PlatformEvent::FocusGained: {
            const bool paused = e.type == PlatformEvent::FocusLost;
            if (paused != g_paused) {
                g_paused = paused;
                Replay::Pause(paused);
                if (paused) PlayerPrefs::Retry();  // writes waiting on a full disk get one more try
            }
            break;
        }
        case PlatformEvent::Resized:
            Replay::Resize(e.width, e.height);
            break;
        case PlatformEvent::Quit:
            quit = true;
            break;
    }
}

// Start-up timed from outside: GF_FIRST_FRAME_FD names an open descriptor that gets one line
// once the first frame has been swapped and drawn (a software driver may still be rasterising
// it when the swap returns). The benchmarks time the minimal GL program the same way.
void SayFirstFrame(Renderer& renderer) {
    const char* fd = std::getenv("GF_FIRST_FRAME_FD");
    if (!fd || !*fd) return;
    renderer.Finish();
    const char line[] = "first frame\n";
    if (write(std::atoi(fd), line, std::strlen(line)) < 0) std::cerr << "giantfall: GF_FIRST_FRAME_FD: cannot write\n";
}

// The start of the window's first scene, on the loading thread or in the window's own start.
struct FirstScene {
    bool loaded = false;      // by AppStartFirstScene
    bool stepped = false;     // and its first frame's logic run
    double logicSeconds = 0;  // that frame's logic
} g_first;

}  // namespace

// (Outside the unnamed namespace: the showcase's install block is named from here.)
// What the first scene needs before it loads, none of it GL or window state: the window's
// size as the screen's, the blob shadows' ground, the renderer's showcase, the bot, the frame
// times.
void PrepareFirstScene(const AppOptions& o, int width, int height) {
    if (o.autoplay) Autoplay::SetEnabled(true);
    if (o.stats) FrameTimes::SetEnabled(true);
    // Blob shadows lie on whatever solid ground is below them.
    InstallPhysicsGroundProbe();
    Application::headless = false;
    Screen::width = width;
    Screen::height = height;
    // The renderer's showcase is always there to look at: --scene RenderDemo.
    if (!SceneManager::HasScene("RenderDemo")) {
        GF_RUN_INSTALL(RenderDemo);
        SceneManager::RegisterBuilder("RenderDemo", BuildRenderDemoWithUI);
    }
}

// The window's size as asked for (a desktop screen is rarely 1280 pixels high: the window
// opens at three quarters of the phone reference, the help says so).
static void AskedWindowSize(const AppOptions& o, int& width, int& height) {
    width = o.sizeGiven ? o.width : 540;
    height = o.sizeGiven ? o.height : 960;
}

bool AppStartFirstScene(const AppOptions& o, const WindowSizeWait& created) {
    // A recorded run records from the window's first frame on, its events included.
    if (!o.record.empty()) return false;
    // Loaded at the size asked for, while the window is still being made: its column has that
    // size unless the platform gave the window another (a high-density display), and then the
    // scene is loaded again at the window's.
    int width = 0, height = 0;
    AskedWindowSize(o, width, height);
    PrepareFirstScene(o, width, height);
    SceneManager::LoadSceneNow(o.scene);
    g_first.loaded = true;
    const int askedWidth = width, askedHeight = height;
    if (!created(width, height)) return true;
    if (width != askedWidth || height != askedHeight) {
        Screen::width = width;
        Screen::height = height;
        SceneManager::LoadSceneNow(o.scene);
    }
    // The first frame's logic runs now, while the window makes its GL context: at the window's
    // size (should the platform change it on the way, the frames from then on run at the new
    // one, as after a resize). Its only SDL call is the audio device opened by Audio::Pump,
    // beside the window's context.
    // Run as the window's loop runs it straight after a load (its clock starts there, so next
    // to no time has passed); a picture's frames are fixed 1/60 s steps.
    const double freq = (double)SDL_GetPerformanceFrequency();
    const Uint64 loaded = SDL_GetPerformanceCounter(), now = SDL_GetPerformanceCounter();
    const float dt = !o.screenshot.empty() ? 1.0f / 60.0f : (float)((double)(now - loaded) / freq);
    if (!NoticeScreen::shown()) Engine::Frame(dt);
    g_first.logicSeconds = (double)(SDL_GetPerformanceCounter() - now) / freq;
    g_first.stepped = true;
    // And the first frame's static geometry, for the window to upload.
    Renderer::PrepareStatic(SceneManager::GetActiveScene());
    return true;
}

int RunWindowed(const AppOptions& o) {
    const bool capture = !o.screenshot.empty();
    WindowOptions wo;
    AskedWindowSize(o, wo.width, wo.height);
    wo.vsync = !capture;
    // The content loading beside the window (main.cpp) is loading the first scene: it hears
    // the window's size as soon as the window exists.
    wo.created = [](int width, int height) { AppWindowCreated(width, height); };
    SdlWindow window;
    std::string err;
    if (!window.Open(wo, err)) {
        std::cerr << "giantfall: " << err << "\n";
        return 1;
    }
    // It has run the first scene's first frame at the window's size, or is at it, while the
    // renderer compiles its programs and readies the driver for as long as the loading lasts
    // (what is left is built by the first frame, as without it). The renderer starts quickly:
    // what the first frames can do without is readied between frames later, where they have
    // time.
    const bool loadingElsewhere = AppLoadingElsewhere();
    Renderer renderer;
    const bool rendererUp = renderer.Init(err, /*quickStart=*/true);
    bool startLeft = rendererUp;
    if (rendererUp && loadingElsewhere) renderer.WarmUp([] { return !AppInitPending(); });
    const std::string startProblem = o.startProblem.empty() ? AppAwaitInit() : o.startProblem;
    const bool failed = !startProblem.empty();
    const bool loadedElsewhere = g_first.loaded, stepped = g_first.stepped;
    if (!loadedElsewhere) PrepareFirstScene(o, window.column().width, window.column().height);
    Screen::width = window.column().width;
    Screen::height = window.column().height;
    if (!rendererUp) {
        std::cerr << "giantfall: video driver " << window.videoDriver() << "; the renderer cannot start: " << err
                  << "\n";
        return 1;
    }
    std::cerr << "giantfall: video driver " << window.videoDriver() << ", " << renderer.description() << "\n";
    // The process's only renderer: what it uploads for good (the UI atlas) leaves the heap.
    renderer.SetReleasesPixels(true);
    // Pictures, timed and recorded runs (a replay compares the save, where the choice is kept)
    // draw at the share asked for, else full resolution; a player's run has it chosen from the
    // frame rate on the first run.
    const bool interactive = !capture && o.frames <= 0 && o.record.empty();
    RenderScaleChoice scaleChoice(o.renderScale, interactive);
    renderer.SetRenderScale(scaleChoice.scale());
    Renderer::SetCurrent(&renderer);
    renderer.SetViewport(Screen::width, Screen::height);
    if (failed)
        NoticeScreen::ShowError(startProblem);
    else if (!o.record.empty() && !Replay::StartRecording(o, err))
        std::cerr << "giantfall: " << err << "\n";
    if (!failed && !loadedElsewhere) SceneManager::LoadSceneNow(o.scene);
    // A scene load leaves the allocator holding what it parsed and let go, and what the content
    // thread loaded in its own arena: handed back to the system once the scene's first frame
    // is drawn (about 6 MB in a level, for 1.5 ms once), and again once the renderer has
    // finished its start (the driver's compiler, about 5 MB).
    static bool loaded = true;
    static bool listening = false;
    if (!listening) {
        listening = true;
        SceneManager::OnSceneLoaded([](Scene&) { loaded = true; });
    }
    // A screenshot run steps fixed 1/60 s frames so the same command gives the same picture.
    const long lastFrame = capture ? (o.frames > 0 ? o.frames : 1) : o.frames;
    const char* everyEnv = std::getenv("GIANTFALL_SHOT_EVERY");
    const char* fromEnv = std::getenv("GIANTFALL_SHOT_FROM");
    const long shotEvery = everyEnv ? std::atol(everyEnv) : 0, shotFrom = fromEnv ? std::atol(fromEnv) : 1;
    Uint64 prev = SDL_GetPerformanceCounter();
    const double freq = (double)SDL_GetPerformanceFrequency();
    int rc = failed ? 1 : 0;
    bool quit = false;
    struct {
        double frames = 0, sceneDraws = 0, draws = 0, triangles = 0;
    } drawn;  // summed over the run, for --stats
    for (long frame = 1; !quit && !Engine::quitRequested(); ++frame) {
        for (const PlatformEvent& e : window.Poll()) Feed(e, window, quit);
        if (quit) break;
        Uint64 now = SDL_GetPerformanceCounter();
        float dt = capture ? 1.0f / 60.0f : (float)((double)(now - prev) / freq);
        prev = now;
        // Behind a notice the game stands still: no frame runs, the last one stays drawn. The
        // first frame's logic may have run where the scene was loaded.
        const bool steppedAlready = frame == 1 && stepped;
        if (!NoticeScreen::shown() && !steppedAlready) Engine::Frame(dt);
        const Uint64 drawStart = SDL_GetPerformanceCounter();

        Scene& scene = SceneManager::GetActiveScene();
        const ViewRect& col = window.column();
        renderer.SetViewportOrigin(col.x, col.y);
        renderer.SetViewport(Screen::width, Screen::height);
        renderer.RenderFrame(scene, Camera::main());
        // The first frame's 3D scene goes to the driver before the UI: a software driver
        // rasterises it while the UI's atlas is uploaded and its draws are made.
        if (frame == 1) renderer.Flush();
        drawn.frames += 1;
        drawn.sceneDraws += renderer.stats().drawCalls;
        drawn.triangles += renderer.stats().triangles;
        if (const auto& ui = Renderer::uiSource())
            if (const UIDrawList* list = ui(scene, Screen::width, Screen::height)) renderer.DrawUI(*list);
        drawn.draws += renderer.stats().drawCalls;
        // Strips for the docs: GIANTFALL_SHOT_EVERY=N (from GIANTFALL_SHOT_FROM=F) also writes
        // every Nth frame before the last as FILE-<frame>.png.
        if (capture && frame < lastFrame && shotEvery > 0 && frame >= shotFrom && (frame - shotFrom) % shotEvery == 0) {
            std::string name = o.screenshot;
            size_t dot = name.rfind(".png");
            name = (dot == std::string::npos ? name : name.substr(0, dot)) + "-" + std::to_string(frame) + ".png";
            if (!WritePNG(name, renderer.ReadPixels())) std::cerr << "giantfall: cannot write " << name << "\n";
        }
        if (capture && frame == lastFrame) {
            if (!WritePNG(o.screenshot, renderer.ReadPixels())) {
                std::cerr << "giantfall: cannot write " << o.screenshot << "\n";
                rc = 1;
            } else {
                std::cerr << "giantfall: wrote " << o.screenshot << " (frame " << frame << ", " << Screen::width << "x"
                          << Screen::height << ")\n";
            }
            break;
        }
        window.Swap();
        if (frame == 1) SayFirstFrame(renderer);
        // What the renderer's quick start left, a piece (a few milliseconds) in each of the next
        // frames once this one is shown, counted in its drawing: where a paced frame has half
        // its time left, in every frame of a run without pacing, and by the 30th frame anyway.
        const double budget = Time::targetFrameRate > 0 && !capture ? 1.0 / Time::targetFrameRate : 0;
        if (startLeft && frame > 1 &&
            (budget <= 0 || (double)(SDL_GetPerformanceCounter() - now) / freq <= budget / 2 || frame >= 30)) {
            startLeft = renderer.FinishStart();
            // Its last piece leaves the allocator holding what the driver's compiler let go.
            loaded = loaded || !startLeft;
        }
        const Uint64 drawEnd = SDL_GetPerformanceCounter();
        FrameTimes::EndFrame(steppedAlready ? g_first.logicSeconds : (double)(drawStart - now) / freq,
                             (double)(drawEnd - drawStart) / freq);
#ifdef __GLIBC__
        if (loaded) {
            loaded = false;
            malloc_trim(0);
        }
#endif
        if (scaleChoice.Observe((double)(drawEnd - now) / freq)) {
            renderer.SetRenderScale(scaleChoice.scale());
            const auto ms = [](double s) { return (int)std::lround(s * 1000); };
            std::cerr << "giantfall: frames took " << ms(scaleChoice.measuredSeconds()) << " ms at full resolution";
            if (scaleChoice.trying())
                std::cerr << "; trying the 3D scene at " << scaleChoice.scale() << " of it\n";
            else if (scaleChoice.triedSeconds() > 0)
                std::cerr << ", " << ms(scaleChoice.triedSeconds()) << " ms with a smaller 3D scene; it is drawn at "
                          << scaleChoice.scale() << " of it from now on (--render-scale to choose)\n";
            else
                std::cerr << "; the 3D scene is drawn at " << scaleChoice.scale()
                          << " of it from now on (--render-scale to choose)\n";
        }
        if (lastFrame > 0 && frame >= lastFrame) break;

        // Pacing: sleep off what is left of the frame the game asked for.
        if (budget > 0) {
            double spent = (double)(SDL_GetPerformanceCounter() - now) / freq;
            if (spent < budget) SDL_Delay((Uint32)((budget - spent) * 1000.0));
        }
    }
    Replay::StopRecording();
    if (o.stats) {
        std::cout << "giantfall: " << FrameTimes::Line(FrameTimes::Summarise()) << std::endl;
        if (drawn.frames > 0)
            std::printf("giantfall: a frame drew %.0f triangles in %.1f draw calls, %.1f with the UI's (means)\n",
                        drawn.triangles / drawn.frames, drawn.sceneDraws / drawn.frames, drawn.draws / drawn.frames);
#ifdef __GLIBC__
        // The allocator's bytes in use at the last frame: the game's and the GL driver's.
        const struct mallinfo2 mi = mallinfo2();
        std::printf("giantfall: heap in use %.1f MB\n", (double)(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0));
        std::fflush(stdout);
#endif
    }
    SetPaused(false);
    BlobShadow::SetGroundProbe(nullptr);
    Renderer::SetCurrent(nullptr);
    return rc;
}
