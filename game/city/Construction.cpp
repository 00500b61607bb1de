#include "game/city/Construction.h"

#include "engine/core/registry.h"

GF_COMPONENT(Construction);
