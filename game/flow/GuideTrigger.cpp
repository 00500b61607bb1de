/*
 * Passes `id` to the scene's MenuManager when a collider on an object named "Head" enters.
 */
#include "game/flow/GuideTrigger.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/menu/MenuManager.h"

GF_INSTALL(GuideTrigger) {
    GF_COMPONENT(GuideTrigger);
    GF_FIELDS(GuideTrigger, id);
}

void GuideTrigger::OnTriggerEnter(Collider* other) {
    if (!other || other->gameObject()->name != "Head") return;
    // An inactive manager is found too; with none at all, the trigger is still used up.
    if (MenuManager* m = gameObject()->scene()->FindObjectOfType<MenuManager>(true)) m->TriggerGuide(id);
    Destroy(gameObject());
}
