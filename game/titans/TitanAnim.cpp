#include "game/titans/TitanAnim.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/registry.h"
#include "game/flow/GameManager.h"
#include "game/player/AudioManager.h"
#include "game/titans/TitanManager.h"

GF_INSTALL(TitanAnim) {
    GF_COMPONENT(TitanAnim);
    GF_FIELDS(TitanAnim, TM);
    GF_OPERATION(TitanAnim, ResetRoot);
    GF_OPERATION(TitanAnim, ResetRootTurn);
    GF_OPERATION(TitanAnim, ResetRootAttack);
    GF_OPERATION(TitanAnim, Footfall);
}

void TitanAnim::Start() {
    TM = GetComponentInParent<TitanManager>();
    if (TM) TM->ResetHeightAnim(0, 0);
}

void TitanAnim::ResetRoot() {
    if (TM) TM->ResetHeightAnim(0, 0);
}

void TitanAnim::ResetRootTurn() {
    if (!TM) return;
    // Degrees, kept within a turn so that any number of turns (or any id) cannot overflow.
    if (Animator* a = GetComponent<Animator>()) TM->turnRot = (TM->turnRot + a->GetInteger("TurnID") % 360) % 360;
    TM->ResetHeightAnim(0.1f, 0);
}

void TitanAnim::ResetRootAttack() {
    if (TM) TM->ResetHeightAnim(0.1f, 0);
}

void TitanAnim::Footfall() {
    // A titan being killed (its manager off) or dead does not stomp.
    if (!TM || !TM->enabled() || !TM->player) return;
    Vector3 d = TM->player->position() - TM->transform()->position();
    const float dist = Vector2{d.x, d.z}.magnitude();
    // Heard across a plaza, fading with the square of the distance; felt within 30 units.
    const float near = Mathf::Clamp01(1 - dist / 90);
    if (TM->audio && TM->AM && near > 0) TM->audio->PlayOneShot(AudioManager::Pick(TM->AM->footfall), near * near);
    if (dist < 30)
        if (GameManager* gm = gameObject()->scene()->FindObjectOfType<GameManager>())
            gm->Shake(0.12f * (1 - dist / 30), 0.25f);
}
