/*
 * Advances the clocks, runs the active scene's callbacks in a fixed order and swaps scenes at the
 * frame's end. LoadScene just stores a name; Frame hands it to LoadSceneNow once the callbacks are
 * over, and g_inSceneLogic marks the stretch in which a direct load would free the scene in use. A
 * new scene is built beside the old one, which goes when the build has succeeded. Registered
 * builders, listeners and hooks outlive Reset, which clears the scenes, the clocks and the quit
 * flag and calls the facilities' reset functions.
 */
#include "engine/core/engine.h"

#include <cmath>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/device_clock.h"
#include "engine/core/install.h"
#include "engine/core/log.h"

namespace {
struct SceneState {
    std::unique_ptr<Scene> active;
    std::unordered_map<std::string, SceneManager::Builder> builders;
    SceneManager::Builder fallback;
    std::function<bool(const std::string&)> fallbackExists;
    std::string pending;
    bool hasPending = false;
    std::vector<std::function<void(Scene&)>> loadedListeners;
};
SceneState& S() {
    static SceneState s;
    return s;
}
std::function<void()> g_present;
std::vector<std::function<void()>>& frameBeginHooks() {
    static std::vector<std::function<void()>> h;
    return h;
}
bool g_quit = false;
bool g_inSceneLogic = false;  // Engine::Frame is running the active scene's callbacks
std::vector<void (*)()>& resetHooks() {
    static std::vector<void (*)()> h;
    return h;
}
}  // namespace

Scene& SceneManager::GetActiveScene() {
    if (!S().active) S().active = std::make_unique<Scene>("Untitled");
    return *S().active;
}
Scene* SceneManager::active() { return S().active.get(); }

// A second call before the frame ends replaces the first name.
void SceneManager::LoadScene(const std::string& name) {
    S().pending = name;
    S().hasPending = true;
}

bool SceneManager::pendingLoad() { return S().hasPending; }

bool SceneManager::HasScene(const std::string& name) {
    if (S().builders.count(name)) return true;
    if (!S().fallback) return false;
    // Without an answering function, the fallback is taken to know every name.
    return S().fallbackExists ? S().fallbackExists(name) : true;
}
void SceneManager::SetFallbackExists(std::function<bool(const std::string&)> exists) {
    S().fallbackExists = std::move(exists);
}

bool SceneManager::LoadSceneNow(const std::string& name) {
    // From inside a callback it would free the scene whose callbacks are running: the load
    // waits for the end of the frame instead, as LoadScene's does.
    GF_ASSERT(!g_inSceneLogic, "SceneManager::LoadSceneNow during the frame's callbacks: use LoadScene");
    if (g_inSceneLogic) {
        Log::Error("scene \"" + name + "\" was asked for at once from a callback; it loads at the end of the frame");
        LoadScene(name);
        return false;
    }
    SceneState& st = S();
    auto fresh = std::make_unique<Scene>(name);
    fresh->BeginBuild();
    bool ok = false;
    auto it = st.builders.find(name);
    if (it != st.builders.end())
        ok = it->second(*fresh, name);
    else if (st.fallback)
        ok = st.fallback(*fresh, name);
    else
        Log::Error("scene \"" + name + "\" does not exist");
    if (!ok) {
        // The scene that failed to build is dropped whole; the current one keeps running.
        Log::Error("scene \"" + name + "\" was not loaded");
        fresh->isTemplateStore = true;  // its objects never woke: unload them quietly
        fresh.reset();
        return false;
    }
    st.active.reset();  // unload the old scene: OnDisable/OnDestroy of everything in it
    st.active = std::move(fresh);
    // The scene is already active here, so code that runs in EndBuild gets it from GetActiveScene.
    st.active->EndBuild();
    for (auto& fn : st.loadedListeners) fn(*st.active);
    return true;
}

void SceneManager::RegisterBuilder(const std::string& name, Builder b) { S().builders[name] = std::move(b); }
void SceneManager::SetFallbackBuilder(Builder b) { S().fallback = std::move(b); }
void SceneManager::OnSceneLoaded(std::function<void(Scene&)> fn) { S().loadedListeners.push_back(std::move(fn)); }

void SceneManager::Shutdown() {
    S().active.reset();
    S().hasPending = false;
}

void Engine::AddFrameBeginHook(std::function<void()> fn) { frameBeginHooks().push_back(std::move(fn)); }

void Engine::Frame(float unscaledDt) {
    GF_ASSERT(std::isfinite(unscaledDt) && unscaledDt >= 0,
              "Engine::Frame: the elapsed time is negative or not a number");
    // Written as !(x >= 0) because such a comparison with NaN is false, so x < 0 would let it
    // through.
    if (!(unscaledDt >= 0) || !std::isfinite(unscaledDt)) unscaledDt = 0;  // NaN would stop the clocks for good
    Time::frameCount++;
    Time::unscaledDeltaTime = unscaledDt;
    Time::unscaledTimeAsDouble += unscaledDt;
    Time::unscaledTime = (float)Time::unscaledTimeAsDouble;
    Time::realtimeSinceStartup = Time::unscaledTime;
    float ts = Time::timeScale < 0 ? 0 : Time::timeScale;
    // The limit applies before the scale: 0.5 s with a limit of 0.1 and scale 2 advances scaled
    // time by 0.2, while the unscaled clocks take the full 0.5.
    float scaled = std::min(unscaledDt, Time::maximumDeltaTime) * ts;
    Time::deltaTime = scaled;
    Time::timeAsDouble += scaled;
    Time::time = (float)Time::timeAsDouble;

    // The flag is still off and no scene is held yet, so a hook may call LoadSceneNow.
    for (auto& h : frameBeginHooks()) h();

    Scene& scene = SceneManager::GetActiveScene();
    g_inSceneLogic = true;
    scene.RunStarts();

    // Fixed steps catch up with scaled time; at time scale 0 there are none.
    int steps = 0;
    const double fdt = Time::fixedDeltaTime;
    // From level clocks, 0.05 s of scaled time at a step of 0.02 gives two steps and leaves 0.01
    // for later frames. The 1e-7 lets a step through that rounding put just short.
    while (fdt > 0 && Time::fixedTimeAsDouble + fdt <= Time::timeAsDouble + 1e-7 &&
           steps < Time::maxFixedStepsPerFrame) {
        Time::inFixedTimeStep = true;
        Time::deltaTime = Time::fixedDeltaTime;
        Time::fixedTimeAsDouble += fdt;
        Time::fixedTime = (float)Time::fixedTimeAsDouble;
        scene.RunFixedUpdate();
        scene.RunSystems(kStagePhysics, Time::fixedDeltaTime);
        scene.RunStarts();
        ++steps;
    }
    // Otherwise a long stall would keep the following frames at the step limit as well.
    if (steps == Time::maxFixedStepsPerFrame) Time::fixedTimeAsDouble = Time::timeAsDouble;  // drop the backlog
    Time::inFixedTimeStep = false;
    Time::deltaTime = scaled;

    scene.RunStarts();
    scene.RunUpdate();
    scene.routines().Poll();
    scene.RunSystems(kStageTweens, scaled);
    scene.RunSystems(kStageAnimators, scaled);
    scene.RunLateUpdate();
    scene.RunSystems(kStagePostLate, scaled);
    scene.FlushDestroyed();
    g_inSceneLogic = false;

    if (S().hasPending) {
        // The flag is cleared and the name copied first, since a build may call LoadScene itself:
        // that request then stays for the next frame and does not change the string in use.
        S().hasPending = false;
        std::string name = S().pending;
        SceneManager::LoadSceneNow(name);
    }
    if (g_present) g_present();
}

void Engine::Pause(bool paused) { SceneManager::GetActiveScene().BroadcastPause(paused); }

void Engine::Quit() { SceneManager::GetActiveScene().BroadcastQuit(); }

bool Engine::quitRequested() { return g_quit; }
// Sets a flag for the loop's owner to read; Frame goes on regardless, and Quit is what tells the
// scene.
void Engine::RequestQuit() { g_quit = true; }
void Engine::SetPresentHook(std::function<void()> fn) { g_present = std::move(fn); }

void core::Reset() {
    g_inSceneLogic = false;  // a test that stopped inside a frame
    SceneManager::Shutdown();
    Time::Reset();
    DeviceClock::Reset();
    g_quit = false;
}

void Engine::Reset() {
    core::Reset();
    for (auto* reset : resetHooks()) reset();
    SceneManager::GetActiveScene();
}

// Plain function pointers can be compared, so a second call with the same one returns false and
// does not add it twice.
bool Engine::FirstInstall(void (*reset)()) {
    for (auto* r : resetHooks())
        if (r == reset) return false;
    resetHooks().push_back(reset);
    return true;
}
