/*
 * Follows the entering collider to its rigidbody and, if that carries a PlayerController, turns on
 * the ragdoll and fails the level.
 */
#include "game/flow/Killzone.h"

#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerController.h"
#include "game/titans/RagdollToggle.h"

GF_INSTALL(Killzone) { GF_COMPONENT(Killzone); }

void Killzone::OnTriggerEnter(Collider* other) {
    Rigidbody* rb = other ? other->attachedRigidbody() : nullptr;
    if (!rb || !rb->GetComponent<PlayerController>()) return;
    // The ragdoll is optional: a character without one still fails the level.
    if (RagdollToggle* ragdoll = rb->GetComponent<RagdollToggle>()) ragdoll->RagdollActive(true);
    if (GameManager* gm = gameObject()->scene()->FindObjectOfType<GameManager>()) gm->Fail();
}
