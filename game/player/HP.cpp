/*
 * Turns a point total into a row of hearts. Start derives the total from the saved upgrade and the
 * difficulty, and UpdateHP repaints the row from HPstart and HPnow. Nothing here watches HPnow, so
 * code that changes it must call UpdateHP afterwards. A repaint fills the slots before emptying
 * some, so it does not depend on what was drawn before.
 */
#include "game/player/HP.h"

#include <algorithm>

#include "engine/assets/fields.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/flow/GameManager.h"

GF_INSTALL(HP) {
    GF_COMPONENT(HP);
    GF_FIELDS(HP, hearts, HPstart, HPnow);
    GF_OPERATION(HP, UpdateHP);
}

void HP::Start() {
    HPstart = std::clamp(PlayerPrefs::GetInt("hp"), 1, 30) * 50;  // clamped before the product can overflow
    GameManager* gm = gameObject()->scene()->FindObjectOfType<GameManager>();
    if (gm && gm->hard) HPstart = 100;
    HPnow = HPstart;
    resetSlots(HPstart / 50);
}

void HP::setFill(int slot, float amount) {
    if (slot < 0 || slot >= (int)hearts.size() || !hearts[(size_t)slot]) return;
    Transform* t = hearts[(size_t)slot].get();
    if (t->childCount() == 0) return;
    if (auto* img = t->GetChild(0)->gameObject()->GetComponent<Image>()) img->fillAmount = amount;
}

void HP::resetSlots(int shown) {
    for (int i = 0; i < (int)hearts.size(); ++i) {
        if (!hearts[(size_t)i]) continue;
        setFill(i, 1);
        hearts[(size_t)i]->gameObject()->SetActive(i < shown);
    }
}

void HP::UpdateHP() {
    StartCoroutine(PunchScaleCor(transform()));
    int n = HPstart / 50;
    resetSlots(n);
    if (n < 1) return;
    int lost = HPstart - HPnow;
    int i = n - 1;  // hearts empty from the right
    // With HPstart 150 and HPnow 75, lost is 75: slot 2 empties, 25 remains, slot 1 shows half.
    // Healing above the start makes lost negative and leaves the row full.
    while (lost >= 50) {
        setFill(i, 0);
        lost -= 50;
        i -= 1;
        if (i < 0) return;
    }
    if (lost == 25) setFill(i, 0.5f);
}

Routine HP::PunchScaleCor(Ref<Transform> obj) {
    if (!obj) co_return;
    co_await WaitFor(Tweens::PunchScale(obj.get(), {0.1f, 0.1f, 0.1f}, 0.2f, 1, 1));
    if (obj) obj->SetLocalScale(Vector3::one());
}
