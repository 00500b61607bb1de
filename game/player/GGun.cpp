/*
 * Turns the gun towards the rope's end while a rope mode is active and blends it back to the
 * rotation recorded in Start otherwise. The grapple is looked up once, on the player's object;
 * without one the gun just holds its rest pose. A separate component spins objects at a steady
 * rate.
 */
#include "game/player/GGun.h"

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "game/player/Grapple_Base.h"
#include "game/player/PlayerController.h"

GF_INSTALL(GGun) {
    GF_COMPONENT(GGun);
    GF_COMPONENT(Sword);
    GF_COMPONENT(RotateGameObject);
    GF_FIELDS(RotateGameObject, degreesSpin, x, y, z);
}

void GGun::Start() {
    originalrot = transform()->localRotation();
    if (PlayerController* pc = gameObject()->scene()->FindObjectOfType<PlayerController>())
        grapple = pc->GetComponent<Grapple_Base>();
}

void GGun::Update() {
    Transform* t = transform();
    if (grapple) {
        float toPivot = Vector3::Distance(t->position(), grapple->PivotPoint);
        if (grapple->IsHookedToRigid && toPivot > 2) {
            // In pull mode the gun ends each frame halfway between the hook and its rest pose.
            if (GameObject* hook = gameObject()->scene()->Find("DaHook")) t->LookAt(hook->transform()->position());
        } else if (grapple->IsHooked && toPivot > 2) {
            t->LookAt(grapple->PivotPoint);
            // Leaving here keeps the aim exact; falling through would turn the gun halfway back to
            // rest.
            return;
        }
    }
    // Halves the remaining turn each frame, so a 40 degree error becomes 20, then 10.
    t->SetLocalRotation(Quaternion::Lerp(t->localRotation(), originalrot, 0.5f));
}

void RotateGameObject::Update() {
    // Scaling by the frame time makes degreesSpin a rate per second.
    float step = degreesSpin * Time::deltaTime;
    if (x) transform()->Rotate(Vector3::right(), step, Transform::Space::Self);
    if (y) transform()->Rotate(Vector3::up(), step, Transform::Space::Self);
    if (z) transform()->Rotate(Vector3::forward(), step, Transform::Space::Self);
}
