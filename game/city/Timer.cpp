#include "game/city/Timer.h"

#include "engine/core/registry.h"

GF_COMPONENT(Timer);
