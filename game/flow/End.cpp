/*
 * Disables the controller and reports the win. The character is found through the collider's
 * attached rigidbody, so a collider on a child of that body counts too.
 */
#include "game/flow/End.h"

#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerController.h"

GF_INSTALL(End) { GF_COMPONENT(End); }

void End::OnTriggerEnter(Collider* other) {
    Rigidbody* rb = other ? other->attachedRigidbody() : nullptr;
    PlayerController* pc = rb ? rb->GetComponent<PlayerController>() : nullptr;
    if (!pc) return;
    pc->SetEnabled(false);
    if (GameManager* gm = gameObject()->scene()->FindObjectOfType<GameManager>()) gm->Win();
}
