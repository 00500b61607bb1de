#include "game/titans/TitanNeck.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "engine/slice/slice.h"
#include "engine/tween/tween.h"
#include "game/flow/GameManager.h"
#include "game/player/AudioManager.h"
#include "game/player/Grapple_Base.h"
#include "game/player/PlayerController.h"
#include "game/player/SightLine.h"
#include "game/services/Brevlo.h"
#include "game/titans/Face.h"
#include "game/titans/Npc.h"
#include "game/titans/RagdollToggle.h"
#include "game/titans/TitanManager.h"

GF_INSTALL(TitanNeck) {
    GF_COMPONENT(TitanNeck);
    GF_FIELDS(TitanNeck, sliceable, slicer, GM, TM, fx);
}

namespace {
void playRandom(AudioSource* src, const std::vector<std::shared_ptr<AudioClip>>& clips) {
    if (!src || clips.empty()) return;
    src->clip = clips[(size_t)Random::Range(0, (int)clips.size())];
    src->Play();
}
TweenPtr easeTimeScale(float to, float seconds) {
    return Tweens::To<float>([] { return Time::timeScale; }, [](const float& v) { Time::timeScale = v; }, to, seconds);
}
}  // namespace

Vector3 TitanNeck::FallDirection(const PlayerController* hero, Vector3 body) {
    // Ahead of the hero and out to the side the body stands on: the camera behind the hero
    // sees the cut go over, and the body comes to lie beside the road rather than along it.
    if (!hero) return Vector3::forward();
    const Transform* h = hero->transform();
    Vector3 fwd = h->forward(), right = h->right();
    fwd.y = right.y = 0;
    fwd = fwd.sqrMagnitude() > 1e-6f ? fwd.normalized() : Vector3::forward();
    right = right.sqrMagnitude() > 1e-6f ? right.normalized() : Vector3::right();
    const float side = Vector3::Dot(body - h->position(), right) < 0 ? -1.0f : 1.0f;
    return (fwd + right * side * 0.8f).normalized();
}

int TitanNeck::Loot(bool angry, bool female) { return angry ? 30 : (female ? 15 : 10); }

Vector3 TitanNeck::StrikePoint(Vector3 hero) const {
    // 1.2 units out from the neck's trigger, on the side the hero came from but at most half
    // as steeply below the neck: close enough to read as the strike, outside the neck and head
    // that would hide the hero and the camera, and clear of the chest below (a hero hooked
    // from the street comes up from under the neck).
    Vector3 ls = transform()->lossyScale();
    const float r = triggerRadius_ * std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
    const Vector3 c = transform()->TransformPoint(triggerCenter_);
    Vector3 from = hero - c;
    if (from.y < 0) from.y *= 0.5f;
    if (from.sqrMagnitude() < 1e-6f) {
        from = -transform()->forward();
        from.y = 0;
        if (from.sqrMagnitude() < 1e-6f) from = Vector3::back();
    }
    return c + from.normalized() * (r + 1.2f);
}

void TitanNeck::Awake() {
    GM = gameObject()->scene()->FindObjectOfType<GameManager>();
    TM = GetComponentInParent<TitanManager>();
    sliceable = GM ? GM->sliceable : false;
    if (!TM) return;
    GameObject* titan = TM->gameObject();
    if (!TM->sexyR && !TM->colossal)
        if (MeshSlicer* s = titan->GetComponentInChildren<MeshSlicer>(true)) {
            slicer = s->gameObject();
            s->gameObject()->SetActive(false);
        }
    if (sliceable) {
        if (RagdollToggle* rt = titan->GetComponent<RagdollToggle>()) Destroy(rt);
        for (CharacterJoint* j : titan->GetComponentsInChildren<CharacterJoint>(true)) Destroy(j);
        for (Rigidbody* rb : titan->GetComponentsInChildren<Rigidbody>(true)) Destroy(rb);
    }
}

void TitanNeck::Start() {
    SphereCollider* first = GetComponent<SphereCollider>();
    if (first) {
        triggerCenter_ = first->center;
        triggerRadius_ = first->radius;
    }
    if (Brevlo::GetPlayerCohort() != "Full Neck") return;
    Vector3 c = first ? first->center : Vector3{};
    // The wider sphere is sized in world units: our necks sit under a body scaled about
    // elevenfold, where a radius of 2 in the neck's own units would swallow a character
    // running past the titan and kill it without a tap.
    Vector3 ls = transform()->lossyScale();
    float scale = std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
    if (scale <= 0) scale = 1;
    SphereCollider* wide = gameObject()->AddComponent<SphereCollider>();
    wide->isTrigger = true;
    wide->center = {c.x, c.y, 1 / scale};
    wide->radius = 2 / scale;
}

void TitanNeck::OnTriggerEnter(Collider* other) {
    if (!other || struck_) return;
    PlayerController* pc = other->gameObject()->GetComponent<PlayerController>();
    if (!pc) return;
    // One kill per neck: the wide cohort trigger (if any) must not start a second run.
    struck_ = true;
    if (SphereCollider* s = GetComponent<SphereCollider>()) Destroy(s);
    StartCoroutine(GetKilled(pc));
}

Routine TitanNeck::GetKilled(Ref<PlayerController> player) {
    Ref<GameObject> titan = TM ? TM->gameObject() : gameObject();
    PlayerController* pc = player.get();
    if (!pc) co_return;

    // Strike.
    pc->UnHook();
    if (pc->anim) {
        pc->anim->SetInteger("AttackID", Random::Range(1, 4));
        pc->anim->SetTrigger("Attack");
    }
    if (GM) {
        StartCoroutine(GM->CamFx());
        GM->Shake(0.25f, 0.3f);
        // The slow motion is marked: a white flash and a burst of speed lines.
        GM->StrikeFlash();
    }
    if (pc->grapple)
        if (GameObject* lines = pc->grapple->SpeedFX.get())
            if (ParticleSystem* ps = lines->GetComponent<ParticleSystem>()) ps->Emit(60);
    Rigidbody* prb = pc->rb ? pc->rb.get() : pc->GetComponent<Rigidbody>();
    if (prb) prb->SetIsKinematic(true);
    if (GM && GM->face) {
        if (prb) prb->SetIsKinematic(false);
    } else {
        Tweens::Move(pc->transform(), StrikePoint(pc->transform()->position()), 0.4f);
    }
    if (TM) TM->SetEnabled(false);
    const int wrap = LayerMask::NameToLayer("Wrap");
    if (titan && wrap >= 0)
        for (Collider* c : titan->GetComponentsInChildren<Collider>(true)) c->gameObject()->layer = wrap;
    easeTimeScale(0.7f, 0.2f);
    if (pc->AM) playRandom(pc->audio.get(), pc->AM->slash);
    co_await WaitForSecondsRealtime{0.2f};

    // Death.
    easeTimeScale(1.0f, 0.2f);
    const bool angry = TM && TM->angry, female = TM && TM->female;
    const bool plain = !TM || (!TM->sexyR && !TM->colossal);
    const int loot = Loot(angry, female);
    if (angry) {
        PlayerPrefs::SetInt("angrytitanskilled", Mathf::AddClamped(PlayerPrefs::GetInt("angrytitanskilled"), 1));
        if (PlayerPrefs::GetInt("titan3") == 0 && GM) GM->newtitan = true;
        PlayerPrefs::SetInt("titan3", 1);
    } else if (female) {
        PlayerPrefs::SetInt("femaletitanskilled", Mathf::AddClamped(PlayerPrefs::GetInt("femaletitanskilled"), 1));
        if (PlayerPrefs::GetInt("titan2") == 0 && GM) GM->newtitan = true;
        PlayerPrefs::SetInt("titan2", 1);
    } else {
        PlayerPrefs::SetInt("titan1", 1);
    }
    PlayerPrefs::SetInt("titanskilled", Mathf::AddClamped(PlayerPrefs::GetInt("titanskilled"), 1));
    if (TM && TM->AM) playRandom(TM->audio.get(), female ? TM->AM->deadFemale : TM->AM->dead);

    if (!sliceable) {
        if (RagdollToggle* rt = GetComponentInParent<RagdollToggle>()) rt->RagdollActive(true);
        if (Rigidbody* rb = GetComponentInChildren<Rigidbody>()) {
            PlayerController* hero = player.get();
            if (GM && GM->face && hero) {
                rb->AddForce(hero->transform()->forward() * 2000.0f);
            } else {
                // The strike throws the body away from the hero: along the neck's own axis, turned
                // round when that axis points at the hero (a titan facing the hero would otherwise
                // fall onto it and fill the screen).
                Vector3 dir = rb->transform()->forward();
                if (hero && Vector3::Dot(dir, hero->transform()->position() - rb->transform()->position()) > 0)
                    dir = -dir;
                rb->AddForce(dir * PushStrength(PlayerPrefs::GetInt("attack")));
            }
        }
    }
    if (titan) {
        if (SkinnedMeshRenderer* skin = titan->GetComponentInChildren<SkinnedMeshRenderer>())
            for (Material& m : skin->materials) m.color = Color{0.5f, 0.5f, 0.5f, 1};
        if (plain)
            if (Face* f = titan->GetComponentInChildren<Face>())
                if (SpriteRenderer* sr = f->GetComponent<SpriteRenderer>())
                    if (f->faces.size() > 1) sr->sprite = f->faces[1];
    }
    // From now on the body never hides the hero from the camera.
    SightLine* sight = gameObject()->scene()->FindObjectOfType<SightLine>();
    if (sight && titan) sight->Watch(titan.get());
    if (TM)
        for (auto& n : TM->npcs)
            if (n)
                if (Animator* a = n->GetComponentInChildren<Animator>()) a->SetTrigger("Saved");
    if (TM) Destroy(TM.get());
    PlayerController* hero = player.get();
    if (GM && hero) GM->KillTitan(fx.get(), hero, (transform()->position() + hero->transform()->position()) / 2, loot);
    co_await WaitForSecondsRealtime{0.2f};

    // Slice. The cut pieces take over from the body: it stops walking and its face and hair go.
    if (sliceable && slicer) {
        slicer->SetActive(true);
        // The body left standing goes over at once (see FallDirection), instead of standing
        // balanced on its flat feet until something nudges it.
        if (MeshSlicer* ms = slicer->GetComponent<MeshSlicer>()) {
            SightLine* sight = gameObject()->scene()->FindObjectOfType<SightLine>();
            // The pieces are part of the corpse: on its layer, and kept out of the camera's way.
            for (GameObject* piece : {ms->pieceAbove.get(), ms->pieceBelow.get()})
                if (piece) {
                    if (wrap >= 0) piece->layer = wrap;
                    if (sight) sight->Watch(piece);
                }
            if (GameObject* body = ms->pieceBelow.get())
                if (Rigidbody* rb = body->GetComponent<Rigidbody>()) {
                    const Vector3 away = FallDirection(player.get(), body->transform()->position());
                    rb->SetAngularVelocity(Vector3::Cross(Vector3::up(), away) * 0.9f);
                    rb->AddForce(away * 3.0f, ForceMode::VelocityChange);
                }
        }
        if (titan) {
            // The pieces are the body now: the standing shape it leaves would stay an unseen
            // wall (and shove the pieces about as they drop out of it).
            for (Collider* c : titan->GetComponentsInChildren<Collider>()) c->SetEnabled(false);
            if (Animator* a = titan->GetComponentInChildren<Animator>()) a->SetEnabled(false);
            for (SpriteRenderer* sr : titan->GetComponentsInChildren<SpriteRenderer>()) sr->SetEnabled(false);
            for (SkinnedMeshRenderer* r : titan->GetComponentsInChildren<SkinnedMeshRenderer>()) r->SetEnabled(false);
        }
    }
    // The corpse keeps its neck but nothing on it may start another kill.
    for (SphereCollider* s : GetComponents<SphereCollider>())
        if (s->isTrigger) Destroy(s);
}
