#include "game/menu/MenuManager.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"

GF_INSTALL(MenuManager) {
    GF_COMPONENT(MenuManager);
    GF_FIELDS(MenuManager, guideArrows);
}
