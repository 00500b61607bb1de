/*
 * Turns the entry of a collider on an object named "Head" into a call on the scene's
 * MenuManagerUI, even an inactive one.
 */
#include "game/flow/Portal.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/menu/MenuManagerUI.h"

GF_INSTALL(Portal) {
    GF_COMPONENT(Portal);
    GF_FIELDS(Portal, soon, hard);
}

void Portal::OnTriggerEnter(Collider* other) {
    if (!other || other->gameObject()->name != "Head") return;
    MenuManagerUI* menu = gameObject()->scene()->FindObjectOfType<MenuManagerUI>(true);
    if (!menu) return;
    // `soon` wins over `hard`: such a portal never starts a level.
    if (soon)
        menu->Soon();
    else
        menu->Play(hard);
}
