#pragma once
// Asks for 60 frames per second: the per-frame smoothing of the player assumes it.
#include "engine/core/behaviour.h"

class Fps60_Mobile : public Behaviour {
public:
    void Start() override;
};
