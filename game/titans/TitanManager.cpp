#include "game/titans/TitanManager.h"

#include "engine/core/registry.h"

GF_COMPONENT(TitanManager);
