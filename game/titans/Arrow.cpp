/*
 * Turns an object towards the nearest titan's neck and scales it in or out. Start looks up the
 * hero and the titan counter; Update then picks the target, turns, and only afterwards measures
 * angle and distance to decide visibility.
 */
#include "game/titans/Arrow.h"

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/tracked.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tween.h"
#include "game/flow/ProgressionBar.h"
#include "game/player/PlayerController.h"
#include "game/titans/TitanManager.h"
#include "game/titans/TitanNeck.h"

GF_COMPONENT(Arrow);
GF_FIELDS(Arrow, enable, curTM, player, progression);

void Arrow::Start() {
    Scene* s = gameObject()->scene();
    progression = s->FindObjectOfType<ProgressionBar>();
    if (PlayerController* pc = s->FindObjectOfType<PlayerController>()) player = pc->transform();
    transform()->SetLocalScale(Vector3::zero());
    // A missing "level" entry reads as 0 and so counts as an early level, where the arrow removes
    // itself.
    if (PlayerPrefs::GetInt("level", 0) <= 2) Destroy(gameObject());
}

TitanManager* Arrow::CloseTitan() const {
    if (!player) return nullptr;
    TitanManager* best = nullptr;
    // The starting value doubles as a range limit: a titan 10000 units away or more is not chosen.
    float bestD = 10000;
    for (TitanManager* t : Tracked<TitanManager>::Active(*gameObject()->scene())) {
        float d = Vector3::Distance(t->transform()->position(), player->position());
        if (d < bestD) {
            bestD = d;
            best = t;
        }
    }
    return best;
}

void Arrow::Update() {
    if (TitanManager* t = CloseTitan())
        if (TitanNeck* n = t->GetComponentInChildren<TitanNeck>()) curTM = n->transform();
    if (!curTM) return;
    Transform* me = transform();
    me->LookAt(curTM->position(), Vector3::up());
    Quaternion parentRot = me->parent() ? me->parent()->rotation() : Quaternion::identity();
    float a = Quaternion::Angle(parentRot, me->rotation());
    float d = Vector3::Distance(me->position(), curTM->position());
    float alive = progression ? progression->nbTitans : 0;
    // Mixed cases keep the present state: with one titan left, angle 50 and distance 200 show the
    // arrow, while angle 50 and distance 100 change nothing. Without a progression bar the count
    // is 0, so the arrow stays hidden.
    if ((enable && a < 30 && d < 150) || alive != 1) {
        enable = false;
        Tweens::Scale(me, 0.0f, 0.2f);
    } else if (!enable && a > 30 && d > 150) {
        enable = true;
        Tweens::Scale(me, Vector3::one(), 0.2f);
    }
}
