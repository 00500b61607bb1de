#include "game/flow/GameManagerUI.h"

#include "engine/core/registry.h"

GF_COMPONENT(GameManagerUI);
