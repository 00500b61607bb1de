/*
 * Sets the engine's target frame rate when the component starts.
 */
#include "game/player/Fps60_Mobile.h"

#include "engine/core/registry.h"

GF_INSTALL(Fps60_Mobile) { GF_COMPONENT(Fps60_Mobile); }

void Fps60_Mobile::Start() { Time::targetFrameRate = 60; }
