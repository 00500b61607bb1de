/*
 * Moves the character by splitting the work between frames and physics steps. Update probes for
 * walls and ground, turns drags into euler1 and euler2, and eases the transforms towards them;
 * FixedUpdate applies gravity along myNormal and the forward push. A wall hit hands over to
 * jumpTime, which owns the position until it clears the jumping flag and sets the new myNormal.
 * Titan collisions take points from HP and lead to a knock-back, the revive countdown or
 * StartFail. Clearing play stops steering and running, while gravity goes on.
 */
#include "game/player/PlayerController.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/tracked.h"
#include "engine/haptics/haptics.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameManagerUI.h"
#include "game/player/AudioManager.h"
#include "game/player/FollowSmooth.h"
#include "game/player/GGun.h"
#include "game/player/Grapple_Base.h"
#include "game/player/HP.h"
#include "game/services/Brevlo.h"
#include "game/titans/RagdollToggle.h"
#include "game/titans/TitanManager.h"

GF_INSTALL(PlayerController) {
    GF_COMPONENT(PlayerController);
    GF_FIELDS(PlayerController, Rotor2, runSpeed, Airtime, MoveForward, MoveStrafe, HorizontalSensitivity,
              VerticalSensitivity, rotYRange, MousePrev, euler1, euler2, isGrounded, jumping, useGravity, CanPlayerMove,
              play, myNormal, distGround, layer, gravity, jumpRange, jumpSpeed, surfaceNormal, deltaGround, lerpSpeed,
              speedRotWall, timerDamage, stepInterval);
    GF_OPERATION(PlayerController, Play);
    GF_OPERATION(PlayerController, JumpOut);
    GF_OPERATION(PlayerController, UnHook);
    GF_OPERATION(PlayerController, StartFail);
    GF_OPERATION(PlayerController, Revive);
}

// Both axes are divided by the width, so a unit is the same length across and up. On a screen 1080
// pixels wide, x = 540 gives 500. A width of zero falls back to 1 to avoid dividing by it.
Vector3 PlayerController::MousePos() const {
    Vector3 p = Input::mousePosition();
    float w = Screen::width > 0 ? (float)Screen::width : 1.0f;
    return p / w * 1000.0f;
}

void PlayerController::Awake() { Tracked<PlayerController>::Add(this); }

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
    // Rotation belongs to the script; without the freeze, contacts would spin the body against the
    // angles Update writes.
    if (rb) rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    // Distance from the pivot down to the bottom of the box: size 2 with centre 0 gives 1, with
    // centre 1 gives 0. JumpToWall uses it to hold the body off the wall.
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
    // Both triggers are cleared first, so one left unconsumed by a quick landing and take-off
    // cannot fire later and play the wrong clip.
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
    // Counted before the play test, so the gap between hits keeps running while the character is
    // halted.
    timerDamage += dt;
    if (!play) return;
    Transform* t = transform();

    if (!jumping) {
        // A wall straight ahead, else diagonally ahead, starts the carry onto it.
        Vector3 origin = t->position() + t->up() + t->forward() * 0.5f;
        RaycastHit hit;
        // The first ray to succeed fills hit and skips the rest, so a wall straight ahead wins.
        // The diagonals are longer because they slant: 1.5 at 45 degrees reaches about 1.06 jump
        // ranges forward.
        bool wall = Physics::Raycast(origin, t->forward(), hit, jumpRange, layer) ||
                    Physics::Raycast(origin, (t->forward() + t->right()).normalized(), hit, 1.5f * jumpRange, layer) ||
                    Physics::Raycast(origin, (t->forward() - t->right()).normalized(), hit, 1.5f * jumpRange, layer);
        if (wall) JumpToWall(hit.point, hit.normal);

        RaycastHit ground;
        // The ray starts half a unit above the pivot, so a deltaGround of 0.5 ends level with the
        // pivot. It follows myNormal, which makes a wall count as ground once the character stands
        // on it.
        if (Physics::Raycast(t->position() + t->up() * 0.5f, -myNormal, ground, deltaGround, layer)) {
            // The clip is tested as well as the flag, so an animator still falling on the ground
            // is triggered again.
            if (!isGrounded || animatorIn("Blend Falling")) land();
        } else {
            if (isGrounded || animatorIn("Running")) takeOff();
            // With no surface below, gravity goes back to pulling straight down and the body
            // rights itself.
            myNormal = Vector3::up();
        }
    }

    // A new touch can land far from the last pointer position; without this reset that jump would
    // count as a drag.
    if (Input::GetMouseButtonDown(0)) MousePrev = MousePos();
    if (Input::GetMouseButton(0)) {
        Vector3 d = MousePos() - MousePrev;
        // The turn follows the finger's travel, not the frame time: the same drag turns the
        // same angle at any frame rate and in the kill's slow motion alike. It is applied
        // after the existing rotation, about the body's current up.
        Quaternion turn = Quaternion::AngleAxis(d.x * YawPerUnit(), t->up());
        euler1 = (turn * Quaternion::Euler(euler1)).eulerAngles();
        // Dragging up lowers the angle. At a sensitivity of 200 a unit is worth about 3.3 degrees,
        // so 6 units up from 0 reach the default limit of -20.
        euler2.x = Mathf::Clamp(euler2.x - d.y * PitchPerUnit(), rotYRange.x, rotYRange.y);
    }

    float g = 0.1f;
    if (!isGrounded) {
        // Angles read back from a quaternion can lie near 360. Folding 350 to -10 lets the easing
        // towards 0 cover 10 degrees instead of swinging through 350.
        if (euler1.x > 180) euler1.x -= 360;
        if (euler1.z > 180) euler1.z -= 360;
        // The heading with its climb removed: the cross product with world up is horizontal
        // however the body is pitched, so the yaw survives while pitch and roll level out.
        Vector3 f = Vector3::Cross(t->right(), Vector3::up());
        Vector3 e = Quaternion::LookRotation(f, myNormal).eulerAngles();
        euler1.x = Mathf::Lerp(euler1.x, e.x, lerpSpeed * dt);
        euler1.z = Mathf::Lerp(euler1.z, e.z, lerpSpeed * dt);
        // A body still tilted more than a degree from its target up is turned twice as fast.
        g = Vector3::Angle(t->up(), myNormal) > 1.0f ? 0.2f : 0.1f;
    }
    t->SetRotation(Quaternion::Lerp(t->rotation(), Quaternion::Euler(euler1), g));
    if (Rotor2) Rotor2->SetLocalRotation(Quaternion::Lerp(Rotor2->localRotation(), Quaternion::Euler(euler2), 0.1f));

    footsteps(dt);
    MousePrev = MousePos();
}

void PlayerController::footsteps(float dt) {
    if (!isGrounded || jumping || !audio || !AM || stepInterval <= 0) {
        stepTimer_ = 0;
        return;
    }
    stepTimer_ += dt;
    if (stepTimer_ < stepInterval) return;
    // Subtracting keeps the remainder, so the rhythm holds: at an interval of 0.3, a timer at 0.32
    // carries 0.02 into the next step.
    stepTimer_ -= stepInterval;
    audio->PlayOneShot(AudioManager::Pick(AM->footstep), 0.6f);
}

void PlayerController::FixedUpdate() {
    if (!rb) return;
    // Multiplying by the mass makes the acceleration equal gravity for a body of any weight. On a
    // wall the force presses the character into it.
    if (useGravity) rb->AddForce(-gravity * rb->mass * myNormal, ForceMode::Force);
    if (play) rb->MovePosition(rb->position() + transform()->forward() * runSpeed * Time::fixedDeltaTime);
    CheckIfGrounded();
}

void PlayerController::CheckIfGrounded() {
    // Airtime counts take-offs since the last landing, so a nonzero value marks the first step
    // after touching down. Clearing it makes the velocity reset happen once; otherwise it would
    // wipe out a JumpOut made later on the ground.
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
    // Kinematic for the whole carry, so gravity and contacts do not fight the positions jumpTime
    // writes.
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
    // At speedRotWall 2 the carry lasts about half a second. The rotation goes into euler1 rather
    // than the transform, because Update eases the body towards euler1 and would otherwise pull it
    // back.
    float t = 0;
    do {
        t += speedRotWall * Time::deltaTime;
        transform()->SetPosition(Vector3::Lerp(orgPos, dstPos, t));
        euler1 = Quaternion::Slerp(orgRot, dstRot, t).eulerAngles();
        co_await NextFrame{};
    } while (t < 1);
    // Set before the body becomes dynamic again, so the first gravity step already pulls towards
    // the wall.
    myNormal = normal;
    if (rb) rb->SetIsKinematic(false);
    jumping = false;
}

// ---- hits, revive and fail ------------------------------------------------------------------

namespace {
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A dropped prop gets a hull of its own meshes (and its children's), in its own space.
void dropProp(GameObject* go) {
    Transform* t = go->transform();
    // Detached with its world pose kept, so it falls from where it was held and no longer follows
    // the character.
    t->SetParent(nullptr, true);
    go->AddComponent<Rigidbody>();
    auto* col = go->AddComponent<MeshCollider>();
    col->convex = true;
    // Vertices pass from the space of their own mesh to the world and then into this object's
    // space, which lets child meshes share one hull.
    Matrix4x4 toLocal = t->worldToLocalMatrix();
    for (MeshRenderer* mr : go->GetComponentsInChildren<MeshRenderer>(true)) {
        if (!mr->mesh) continue;
        const Matrix4x4& m = mr->transform()->localToWorldMatrix();
        for (const Vector3& v : mr->mesh->vertices)
            col->vertices.push_back(toLocal.MultiplyPoint3x4(m.MultiplyPoint3x4(v)));
    }
    // Four points are the fewest that can enclose a volume.
    if (col->vertices.size() < 4) {
        // Nothing drawn here: a small box keeps it from falling through the level.
        Destroy(col);
        go->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.6f};
    }
}
}  // namespace

void PlayerController::OnCollisionEnter(const Collision& c) {
    GameObject* other = c.gameObject();
    if (!other) return;
    TitanManager* titan = other->GetComponentInParent<TitanManager>();
    if (!titan) return;
    if (other->layer == LayerMask::NameToLayer("Wrap")) return;  // a titan being killed
    if (timerDamage <= 1) return;
    timerDamage = 0;

    const std::string part = c.collider ? c.collider->gameObject()->name : std::string();
    const std::string clip = titan->anim ? titan->anim->currentClipName(0) : std::string();
    // A forearm during a punch costs 75, other contacts 25; anger makes them 150 and 50. These are
    // multiples of 25, which the half hearts in HP rely on.
    int damage = startsWith(part, "fore") && startsWith(clip, "Punc") ? 75 : 25;
    if (titan->angry) damage *= 2;

    Scene& scene = *gameObject()->scene();
    HP* hp = scene.FindObjectOfType<HP>();
    if (hp) {
        hp->HPnow -= damage;
        hp->UpdateHP();
    }
    // Released before the knock-back, so the rope's spring does not hold the character against it.
    UnHook();
    if (hp && hp->HPnow <= 0) {
        if (Brevlo::IsRewardedVideoAvailable())
            reviveC = StartCoroutine(ReviveCor());
        else
            StartFail();
        return;
    }
    Haptics::LightImpact();
    // Knocked away from the titan and a little upward.
    Vector3 n = c.contactCount() > 0 ? c.GetContact(0).normal : -transform()->forward();
    // Replaces the old velocity at a fixed speed of 40. A level normal (1, 0, 0) becomes (1, 0.5,
    // 0) and gives about (35.8, 17.9, 0).
    if (rb) rb->SetVelocity((n + 0.5f * Vector3::up()).normalized() * 40);
    if (anim) anim->SetTrigger("Bump");
}

// Scaled time stands still here, so the waits count real seconds and the punch tween is set to
// ignore the time scale. If nobody stops the routine it ends in StartFail, which restores the
// scale.
Routine PlayerController::ReviveCor() {
    Time::timeScale = 0;
    GameManagerUI* gui = GUI.get();
    auto say = [gui](const char* t) {
        if (gui && gui->reviveCountdownTxt) gui->reviveCountdownTxt->text = t;
    };
    auto punch = [gui] {
        if (gui && gui->heartImg)
            Tweens::PunchScale(gui->heartImg->transform(), {0.1f, 0.1f, 0.1f}, 0.3f, 1, 1)->SetUpdate(true);
    };
    if (gui && gui->ReviveUI) gui->ReviveUI->SetActive(true);
    say("3");
    co_await WaitForSecondsRealtime{1};
    punch();
    say("2");
    co_await WaitForSecondsRealtime{1};
    punch();
    say("1");
    co_await WaitForSecondsRealtime{1};
    StartFail();
}

void PlayerController::Revive() {
    // Stopped before the video opens, or the countdown could fail the level while it plays. The
    // time scale stays 0 until ReviveWatched.
    StopCoroutine(reviveC);
    Ref<PlayerController> self = this;
    Brevlo::ShowRewardedVideo([self](bool watched) {
        if (self) self->ReviveWatched(watched);
    });
}

void PlayerController::ReviveWatched(bool watched) {
    if (!watched) {
        StartFail();
        return;
    }
    if (GUI && GUI->GameUI) GUI->GameUI->SetActive(true);
    Time::timeScale = 1;
    if (HP* hp = gameObject()->scene()->FindObjectOfType<HP>()) {
        // From -25 this gives 125, drawn as two and a half hearts when HPstart is 150.
        hp->HPnow += 150;  // even above the start value
        hp->UpdateHP();
    }
    if (GUI && GUI->ReviveUI) GUI->ReviveUI->SetActive(false);
}

// Reached from a fatal hit, the end of the countdown or an unwatched video. It therefore hides the
// revive panel and restores the time scale itself, whichever way it was entered.
void PlayerController::StartFail() {
    Scene& scene = *gameObject()->scene();
    if (GUI && GUI->ReviveUI) GUI->ReviveUI->SetActive(false);
    Time::timeScale = 1;
    Haptics::MediumImpact();

    if (grapple) grapple->SetEnabled(false);
    GGun* gun = scene.FindObjectOfType<GGun>();
    if (gun) gun->SetEnabled(false);

    // The camera stays where the character fell, watching it.
    if (Camera* cam = Camera::main()) {
        Transform* ct = cam->transform();
        // Detached before the ragdoll starts, so the camera does not tumble with the body. The
        // offset is calculated last, after the target is set.
        ct->SetParent(nullptr, true);
        auto* follow = cam->gameObject()->AddComponent<FollowSmooth>();
        follow->SetEnabled(true);
        if (anim && anim->transform()->childCount() > 0) follow->ObjToFollow = anim->transform()->GetChild(0);
        follow->CalculateOffset();
    }

    if (Sword* sword = scene.FindObjectOfType<Sword>()) dropProp(sword->gameObject());
    if (gun) dropProp(gun->gameObject());

    if (GM) GM->Fail();
    if (RagdollToggle* rag = GetComponent<RagdollToggle>())
        rag->RagdollActive(true);
    else
        SetEnabled(false);  // no ragdoll on this character: it still stops for good
}
