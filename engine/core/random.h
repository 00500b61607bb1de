#pragma once
// Seedable random source shared by the game. Integer ranges exclude the upper end,
// float ranges include both ends.
#include <cstdint>

#include "engine/math/math.h"

class Random {
public:
    static void InitState(uint64_t seed);
    static float value();  // [0, 1]
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);
    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
    static Vector3 onUnitSphere();
    static uint64_t NextBits();

private:
    static inline uint64_t state_ = 0x853c49e6748fea9bULL;
};
