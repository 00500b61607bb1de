#include "game/city/Citizen.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/ik/lookat.h"
#include "engine/physics/physics.h"
#include "game/city/PlayerCity.h"
#include "game/city/Road.h"

GF_INSTALL(Citizen) {
    GF_COMPONENT(Citizen);
    GF_FIELDS(Citizen, currentAim, speed, randSpeed, timerStuck, anim, rb);
    GF_OPERATION(Citizen, RandomAim);
}

namespace {
// What the citizens' heads follow: the walking character's head sphere (the first sphere
// collider under its second child).
Transform* lookTarget(Scene& scene) {
    PlayerCity* player = scene.FindObjectOfType<PlayerCity>();
    if (!player || player->transform()->childCount() < 2) return nullptr;
    SphereCollider* head = player->transform()->GetChild(1)->GetComponentInChildren<SphereCollider>(true);
    return head ? head->transform() : nullptr;
}
}  // namespace

void Citizen::Start() {
    anim = GetComponentInChildren<Animator>(true);
    rb = GetComponent<Rigidbody>();
    if (Animator* a = anim.get()) {
        float length = a->GetCurrentAnimatorStateInfo(0).length;
        a->Play("Idle_Breathing", 0, Random::Range(0.0f, length));
    }
    if (LookAtIK* ik = GetComponentInChildren<LookAtIK>(true)) ik->target = lookTarget(*gameObject()->scene());
    randSpeed = speed;
    currentAim = CloseRoad();
    StartCoroutine(RandomSpeed());
}

Road* Citizen::CloseRoad() const {
    Road* best = nullptr;
    float bestDistance = 10000;
    Vector3 here = transform()->position();
    for (Road* r : gameObject()->scene()->FindObjectsOfType<Road>()) {
        float d = Vector3::Distance(r->transform()->position(), here);
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    return best;
}

void Citizen::RandomAim() {
    Road* aim = currentAim.get();
    if (!aim || aim->connects.empty()) return;
    currentAim = aim->connects[(size_t)Random::Range(0, (int)aim->connects.size())];
}

Routine Citizen::RandomSpeed() {
    for (;;) {
        float target = Random::Range(0.8f * speed, 2.0f * speed);
        randSpeed = randSpeed + (target - randSpeed) * 0.5f;
        co_await WaitForSeconds{Random::Range(1.0f, 10.0f)};
    }
}

void Citizen::FixedUpdate() {
    Rigidbody* body = rb.get();
    Road* aim = currentAim.get();
    if (!body || !aim) return;
    Vector3 here = transform()->position(), there = aim->transform()->position();
    // Reached is judged, and the push aimed, on the ground plane (x and z): the figures walk on
    // the streets, and the height between a node and the figure's body must neither hide the
    // node nor tilt the push (the body keeps its height, so a tilted push would only be weaker).
    float dx = there.x - here.x, dz = there.z - here.z;
    if (dx * dx + dz * dz > 0.25f)
        body->AddForce(Vector3{dx, 0, dz}.normalized() * randSpeed * Time::fixedDeltaTime);
    else
        RandomAim();
    Vector3 v = body->velocity();
    if (v.sqrMagnitude() > 0.5f) {
        Quaternion look = Quaternion::LookRotation(v, Vector3::up());
        transform()->SetRotation(Quaternion::Lerp(transform()->rotation(), look, Time::fixedDeltaTime * 8));
        if (timerStuck > 0) timerStuck = 0;
    } else {
        timerStuck += Time::fixedDeltaTime;
        if (timerStuck >= 3) {
            timerStuck = 0;
            RandomAim();
        }
    }
    if (Animator* a = anim.get()) a->SetFloat("speed", v.sqrMagnitude() / 40);
}
