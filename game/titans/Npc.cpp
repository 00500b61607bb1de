#include "game/titans/Npc.h"

#include "engine/core/registry.h"

GF_COMPONENT(Npc);
