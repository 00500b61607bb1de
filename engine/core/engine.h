#pragma once
// The frame loop, scene management and application-level notifications.
// Engine::Frame() runs one frame; whoever owns the loop (desktop window, headless
// runner, browser main loop, a test) calls it with the real elapsed time.
//
// Frame order: pending Starts -> fixed steps (FixedUpdate, physics step with its trigger
// and collision callbacks; as many as scaled time asks, none at time scale 0) -> Update
// -> routines -> tweens -> animators -> LateUpdate -> post-late systems -> deferred
// destroys -> a requested scene load.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/scene.h"

class SceneManager {
public:
    using Builder = std::function<bool(Scene&, const std::string& name)>;
    // The active scene; there is always one (an empty "Untitled" before the first load).
    static Scene& GetActiveScene();
    static Scene* active();
    // Takes effect at the end of the current frame (at once with LoadSceneNow, which is for
    // code outside the frame's callbacks: from inside them it asserts in a debug build and
    // falls back to LoadScene, returning false).
    static void LoadScene(const std::string& name);
    static bool LoadSceneNow(const std::string& name);
    static bool pendingLoad();
    // Named builders take precedence; the fallback (the scene-file loader) gets the rest.
    static void RegisterBuilder(const std::string& name, Builder b);
    static void SetFallbackBuilder(Builder b);
    // Answers HasScene for names the fallback would build (without building them).
    static void SetFallbackExists(std::function<bool(const std::string&)> exists);
    static bool HasScene(const std::string& name);
    // Scene load listeners (after the new scene is built and awake).
    static void OnSceneLoaded(std::function<void(Scene&)> fn);
    static void Shutdown();  // destroys the active scene (end of program or test)
};

class Engine {
public:
    // One frame with `unscaledDt` seconds of real time since the previous one.
    static void Frame(float unscaledDt);
    static void Pause(bool paused);  // app focus lost / back
    static void Quit();              // app is closing
    static bool quitRequested();
    static void RequestQuit();
    // Called between the frame's logic and its end (renderer, screenshots).
    static void SetPresentHook(std::function<void()> fn);
    // Runs at the start of every frame, before anything else (input polling).
    static void AddFrameBeginHook(std::function<void()> fn);
    // Every facility back to its state right after Install(): the scenes and time (core),
    // then each installed facility's Reset in the order they were installed. Each test and
    // each run starts from here.
    static void Reset();
    // A facility's Install() begins `if (!Engine::FirstInstall(reset)) return;`: true the
    // first time only, and from then on Engine::Reset() calls `reset` too (in install order).
    static bool FirstInstall(void (*reset)());
};

struct Screen {
    static inline int width = 720;
    static inline int height = 1280;
    static inline float dpi = 160;
};

struct Application {
    static inline bool isAndroid = false;
    static inline bool isMobilePlatform = false;
    static inline bool headless = true;
    static inline std::string persistentDataPath;
    static inline std::string contentPath = "content";
};
