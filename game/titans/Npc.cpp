/*
 * Registers Npc and its animator reference with the engine; no behaviour is defined here.
 */
#include "game/titans/Npc.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/core/registry.h"

GF_INSTALL(Npc) {
    GF_COMPONENT(Npc);
    GF_FIELDS(Npc, anim);
}
