#include "game/titans/TitanAnim.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "game/titans/TitanManager.h"

GF_INSTALL(TitanAnim) {
    GF_COMPONENT(TitanAnim);
    GF_FIELDS(TitanAnim, TM);
    GF_OPERATION(TitanAnim, ResetRoot);
    GF_OPERATION(TitanAnim, ResetRootTurn);
    GF_OPERATION(TitanAnim, ResetRootAttack);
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
    if (Animator* a = GetComponent<Animator>()) TM->turnRot += a->GetInteger("TurnID");
    TM->ResetHeightAnim(0.1f, 0);
}

void TitanAnim::ResetRootAttack() {
    if (TM) TM->ResetHeightAnim(0.1f, 0);
}
