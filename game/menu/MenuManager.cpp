#include "game/menu/MenuManager.h"

#include "engine/core/registry.h"

GF_COMPONENT(MenuManager);
