#pragma once
// Frame timing as the game reads it. The engine writes these; game code reads them and
// may set timeScale and targetFrameRate.
#include <cstdint>

struct Time {
    static inline float deltaTime = 0;  // scaled; the fixed step inside FixedUpdate
    static inline float unscaledDeltaTime = 0;
    static inline float fixedDeltaTime = 0.02f;
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static inline float timeScale = 1.0f;
    static inline double timeAsDouble = 0;  // scaled time since start
    static inline float time = 0;
    static inline double fixedTimeAsDouble = 0;
    static inline float fixedTime = 0;
    static inline double unscaledTimeAsDouble = 0;
    static inline float unscaledTime = 0;
    static inline float realtimeSinceStartup = 0;  // real time; headless runs advance it by the frame time
    static inline uint64_t frameCount = 0;
    static inline int targetFrameRate = -1;
    static inline bool inFixedTimeStep = false;
    static inline int maxFixedStepsPerFrame = 20;  // 1/3 s of 0.02 s steps fits

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0;
        fixedDeltaTime = 0.02f;
        maximumDeltaTime = 1.0f / 3.0f;
        timeScale = 1.0f;
        timeAsDouble = fixedTimeAsDouble = unscaledTimeAsDouble = 0;
        time = fixedTime = unscaledTime = realtimeSinceStartup = 0;
        frameCount = 0;
        targetFrameRate = -1;
        inFixedTimeStep = false;
    }
};
