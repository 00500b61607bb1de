/*
 * Gathers small behaviours that share no state. Footprint spawns a print on trigger contact and
 * hands it to a coroutine that fades and destroys it, and Titancage hides itself unless its saved
 * flag is set. The rest are bulk edits registered as operations, which nothing here calls from
 * Start or Update.
 */
#include "game/titans/Footprint.h"

#include "engine/assets/fields.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "game/player/PlayerController.h"
#include "game/titans/TitanManager.h"

GF_INSTALL(Footprint) {
    GF_COMPONENT(Footprint);
    GF_FIELDS(Footprint, footprint);
    GF_COMPONENT(Titancage);
    GF_FIELDS(Titancage, id);
    GF_COMPONENT(LevelEditor);
    GF_FIELDS(LevelEditor, titanToReplace, materialReplacing);
    GF_OPERATION(LevelEditor, ReplaceTitans);
    GF_OPERATION(LevelEditor, ReplaceMaterials);
    GF_COMPONENT(ToolEditor);
    GF_OPERATION(ToolEditor, SetActiveMeshes);
    GF_COMPONENT(RandomizeChildren);
    GF_OPERATION(RandomizeChildren, RandomTrees);
}

void Footprint::Start() {
    if (Collider* c = GetComponent<Collider>()) c->SetEnabled(true);
}

void Footprint::OnTriggerEnter(Collider* other) {
    if (!other || !footprint) return;
    if (other->gameObject()->layer == LayerMask::NameToLayer("Ignore Raycast")) return;
    PlayerController* pc = GetComponentInParent<PlayerController>();
    // The print takes the hero's heading; without a PlayerController above, it gets no rotation.
    Quaternion rot = pc ? pc->transform()->rotation() : Quaternion::identity();
    GameObject* copy = Instantiate(footprint.get(), transform()->position(), rot);
    if (copy) StartCoroutine(DestroyLate(copy, 1));
}

// Holds the print for a quarter of the delay and fades it over the rest: with delay 1, the fade
// starts at 0.25 s and the print goes at 1 s. The object is checked again after each wait because
// it may have been destroyed meanwhile.
Routine Footprint::DestroyLate(Ref<GameObject> obj, float delay) {
    co_await WaitForSeconds{0.25f * delay};
    if (!obj) co_return;
    if (SpriteRenderer* sr = obj->GetComponentInChildren<SpriteRenderer>()) {
        Ref<SpriteRenderer> r = sr;
        auto t = Tweens::To<float>([r] { return r ? r->color.a : 0.0f; },
                                   [r](const float& a) {
                                       if (r) r->color.a = a;
                                   },
                                   0.0f, 0.75f * delay);
        Tweens::Bind(*t, sr);
    }
    // Must match the tween's duration, or the print would vanish mid-fade or linger unseen.
    co_await WaitForSeconds{0.75f * delay};
    if (obj) Destroy(obj.get());
}

void Titancage::Start() {
    // A missing entry reads as 0 and keeps the cage hidden; id 2 looks up "titan2".
    if (PlayerPrefs::GetInt("titan" + std::to_string(id), 0) == 0) gameObject()->SetActive(false);
}

void LevelEditor::ReplaceTitans() {
    if (!titanToReplace) return;
    for (TitanManager* t : gameObject()->scene()->FindObjectsOfType<TitanManager>()) {
        if (!t->enabled()) continue;
        Transform* tr = t->transform();
        // Position and rotation carry over to the replacement, but the old titan's scale is not
        // passed on.
        Instantiate(titanToReplace.get(), tr->position(), tr->rotation());
        Destroy(t->gameObject());
    }
}

void LevelEditor::ReplaceMaterials() {
    for (MeshRenderer* r : GetComponentsInChildren<MeshRenderer>(true)) r->SetMaterial(materialReplacing);
}

void ToolEditor::SetActiveMeshes() {
    for (SkinnedMeshRenderer* r : GetComponentsInChildren<SkinnedMeshRenderer>(true))
        r->gameObject()->SetActive(r->enabled());
}

void RandomizeChildren::RandomTrees() {
    Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        Transform* c = t->GetChild(i);
        float a = Random::Range(1.5f, 3.0f);
        float b = Random::Range(1.5f, 3.0f);
        // One value serves x and z, so the width stays even while the height varies separately.
        // The scale is set outright, so repeated runs do not compound.
        c->SetLocalScale({a, b, a});
        c->SetRotation(Quaternion::Euler(0, (float)Random::Range(0, 360), 0));
    }
}
