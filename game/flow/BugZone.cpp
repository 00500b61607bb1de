/*
 * Freezes the character on entry and passes control to the level's UI. Both kinds make the body
 * kinematic, so forces no longer move it, and disable the controller; the special kind also stores
 * its mark and returns before the plain path.
 */
#include "game/flow/BugZone.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "game/flow/GameManagerUI.h"
#include "game/player/PlayerController.h"

GF_INSTALL(BugZone) {
    GF_COMPONENT(BugZone);
    GF_FIELDS(BugZone, special);
}

void BugZone::OnTriggerEnter(Collider* other) {
    PlayerController* pc = other ? other->GetComponent<PlayerController>() : nullptr;
    if (!pc) return;
    Rigidbody* rb = other->attachedRigidbody();
    GameManagerUI* ui = gameObject()->scene()->FindObjectOfType<GameManagerUI>();
    if (special) {
        PlayerPrefs::SetInt("special", 1);
        if (rb) rb->SetIsKinematic(true);
        if (pc->isGrounded && pc->anim) {
            pc->anim->SetTrigger("Idle");
            // Clears a Run trigger still waiting, which could otherwise pull the animation out of
            // Idle.
            pc->anim->ResetTrigger("Run");
        }
        pc->SetEnabled(false);
        if (ui) ui->BugSpecial();
        return;
    }
    if (rb) rb->SetIsKinematic(true);
    pc->SetEnabled(false);
    if (ui) ui->Bug();
}
