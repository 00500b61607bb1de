/*
 * Reads two input axes each frame and, while the pointer is held, turns the mesh towards them and
 * drives the body that way, stopping it on release.
 */
#include "game/player/JoystickController.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"

GF_INSTALL(JoystickController) {
    GF_COMPONENT(JoystickController);
    GF_FIELDS(JoystickController, speed, smoothRot, mesh);
}

void JoystickController::Start() {
    rb = GetComponent<Rigidbody>();
    anim = GetComponentInChildren<Animator>();
}

void JoystickController::Update() {
    float h = Input::GetAxis("Horizontal"), v = Input::GetAxis("Vertical");
    if (Input::GetMouseButton(0)) {
        Vector3 dir{h, 0, v};
        // A centred stick gives no direction to look along, so the heading and velocity keep their
        // last values.
        if (dir.magnitude() > 0) {
            if (mesh)
                mesh->SetRotation(
                    Quaternion::Lerp(mesh->rotation(), Quaternion::LookRotation(dir, Vector3::up()), 0.3f));
            if (rb) rb->SetVelocity(dir * speed);
        }
    }
    // Eased outside the press test, so the blend also settles after release.
    if (anim) anim->SetFloat("speed", Mathf::Lerp(anim->GetFloat("speed"), Vector2{h, v}.magnitude(), 0.1f));
    if (Input::GetMouseButtonUp(0) && rb) rb->SetVelocity(Vector3::zero());
}
