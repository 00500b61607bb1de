#include "game/player/AudioManager.h"

#include "engine/core/registry.h"

GF_COMPONENT(AudioManager);
