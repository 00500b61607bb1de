#include "game/player/PlayerController.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameManagerUI.h"
#include "game/player/AudioManager.h"
#include "game/player/Grapple_Base.h"

GF_COMPONENT(PlayerController);
GF_FIELDS(PlayerController, Rotor2, runSpeed, Airtime, MoveForward, MoveStrafe, HorizontalSensitivity,
          VerticalSensitivity, rotYRange, MousePrev, euler1, euler2, isGrounded, jumping, useGravity, CanPlayerMove,
          play, myNormal, distGround, layer, gravity, jumpRange, jumpSpeed, surfaceNormal, deltaGround, lerpSpeed,
          speedRotWall, timerDamage);
GF_OPERATION(PlayerController, Play);
GF_OPERATION(PlayerController, JumpOut);
GF_OPERATION(PlayerController, UnHook);

Vector3 PlayerController::MousePos() const {
    Vector3 p = Input::mousePosition();
    float w = Screen::width > 0 ? (float)Screen::width : 1.0f;
    return p / w * 1000.0f;
}

void PlayerController::Start() {
    Time::timeScale = 1;
    Scene& scene = *gameObject()->scene();
    rb = GetComponent<Rigidbody>();
    anim = GetComponentInChildren<Animator>();
    grapple = GetComponent<Grapple_Base>();
    AM = scene.FindObjectOfType<AudioManager>();
    GM = scene.FindObjectOfType<GameManager>();
    GUI = scene.FindObjectOfType<GameManagerUI>();
    euler1 = transform()->localEulerAngles();
    if (Rotor2) euler2 = Rotor2->localEulerAngles();
    boxCollider = GetComponent<BoxCollider>();
    if (rb) rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    if (boxCollider) distGround = boxCollider->size.y * 0.5f - boxCollider->center.y;
    myNormal = transform()->up();
    CanPlayerMove = true;
    play = true;
    AudioSource* src = gameObject()->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->volume = 0.5f;
    audio = src;
    AudioListener::volume = PlayerPrefs::GetInt("sound", 1) == 1 ? 1.0f : 0.0f;
}

bool PlayerController::animatorIn(const char* state) const {
    return anim && anim->GetCurrentAnimatorStateInfo(0).IsName(state);
}

void PlayerController::land() {
    isGrounded = true;
    if (!anim) return;
    anim->ResetTrigger("Run");
    anim->ResetTrigger("Fall");
    anim->SetTrigger("Run");
}

void PlayerController::takeOff() {
    isGrounded = false;
    Airtime += 1;
    if (!anim) return;
    anim->ResetTrigger("Fall");
    anim->ResetTrigger("Run");
    anim->SetTrigger("Fall");
}

void PlayerController::Update() {
    float dt = Time::deltaTime;
    timerDamage += dt;
    if (!play) return;
    Transform* t = transform();

    if (!jumping) {
        // A wall straight ahead, else diagonally ahead, starts the carry onto it.
        Vector3 origin = t->position() + t->up() + t->forward() * 0.5f;
        RaycastHit hit;
        bool wall = Physics::Raycast(origin, t->forward(), hit, jumpRange, layer) ||
                    Physics::Raycast(origin, (t->forward() + t->right()).normalized(), hit, 1.5f * jumpRange, layer) ||
                    Physics::Raycast(origin, (t->forward() - t->right()).normalized(), hit, 1.5f * jumpRange, layer);
        if (wall) JumpToWall(hit.point, hit.normal);

        RaycastHit ground;
        if (Physics::Raycast(t->position() + t->up() * 0.5f, -myNormal, ground, deltaGround, layer)) {
            if (!isGrounded || animatorIn("Blend Falling")) land();
        } else {
            if (isGrounded || animatorIn("Running")) takeOff();
            myNormal = Vector3::up();
        }
    }

    if (Input::GetMouseButtonDown(0)) MousePrev = MousePos();
    if (Input::GetMouseButton(0)) {
        Vector3 d = MousePos() - MousePrev;
        // The turn is applied after the existing rotation, about the body's current up.
        Quaternion turn = Quaternion::AngleAxis(d.x * HorizontalSensitivity * dt, t->up());
        euler1 = (turn * Quaternion::Euler(euler1)).eulerAngles();
        euler2.x = Mathf::Clamp(euler2.x - d.y * VerticalSensitivity * dt, rotYRange.x, rotYRange.y);
    }

    float g = 0.1f;
    if (!isGrounded) {
        if (euler1.x > 180) euler1.x -= 360;
        if (euler1.z > 180) euler1.z -= 360;
        Vector3 f = Vector3::Cross(t->right(), Vector3::up());
        Vector3 e = Quaternion::LookRotation(f, myNormal).eulerAngles();
        euler1.x = Mathf::Lerp(euler1.x, e.x, lerpSpeed * dt);
        euler1.z = Mathf::Lerp(euler1.z, e.z, lerpSpeed * dt);
        g = Vector3::Angle(t->up(), myNormal) > 1.0f ? 0.2f : 0.1f;
    }
    t->SetRotation(Quaternion::Lerp(t->rotation(), Quaternion::Euler(euler1), g));
    if (Rotor2) Rotor2->SetLocalRotation(Quaternion::Lerp(Rotor2->localRotation(), Quaternion::Euler(euler2), 0.1f));

    MousePrev = MousePos();
}

void PlayerController::FixedUpdate() {
    if (!rb) return;
    if (useGravity) rb->AddForce(-gravity * rb->mass * myNormal, ForceMode::Force);
    if (play) rb->MovePosition(rb->position() + transform()->forward() * runSpeed * Time::fixedDeltaTime);
    CheckIfGrounded();
}

void PlayerController::CheckIfGrounded() {
    if (play && isGrounded && Airtime > 0) {
        rb->SetVelocity(Vector3::zero());
        Airtime = 0;
    }
}

void PlayerController::Play() {
    CanPlayerMove = true;
    play = true;
}

void PlayerController::JumpOut() {
    if (isGrounded && rb) rb->SetVelocity(rb->velocity() + jumpSpeed * myNormal);
}

void PlayerController::UnHook() {
    if (grapple && (grapple->IsHooked || grapple->IsHookedToRigid)) grapple->UnHook();
}

void PlayerController::JumpToWall(Vector3 point, Vector3 normal) {
    jumping = true;
    if (rb) rb->SetIsKinematic(true);
    Transform* t = transform();
    Vector3 orgPos = t->position();
    Quaternion orgRot = t->rotation();
    Vector3 dstPos = point + normal * (distGround + 0.5f);
    // Facing up the wall with the back away from its surface.
    Quaternion dstRot = Quaternion::LookRotation(Vector3::Cross(t->right(), normal), normal);
    StartCoroutine(jumpTime(orgPos, orgRot, dstPos, dstRot, normal));
    UnHook();
}

Routine PlayerController::jumpTime(Vector3 orgPos, Quaternion orgRot, Vector3 dstPos, Quaternion dstRot,
                                   Vector3 normal) {
    float t = 0;
    do {
        t += speedRotWall * Time::deltaTime;
        transform()->SetPosition(Vector3::Lerp(orgPos, dstPos, t));
        euler1 = Quaternion::Slerp(orgRot, dstRot, t).eulerAngles();
        co_await NextFrame{};
    } while (t < 1);
    myNormal = normal;
    if (rb) rb->SetIsKinematic(false);
    jumping = false;
}
