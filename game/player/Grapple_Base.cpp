/*
 * Fires a hook from the pointer and then either reels the player towards a fixed or kinematic
 * target, or ties a movable body to the player with a spring. Update reads taps and decides when
 * the rope lets go, FixedUpdate moves player, hook and pulled body, and LateUpdate caps the speed
 * and draws the rope. IsHooked and IsHookedToRigid name the two modes and are not set together.
 * Hit.point is the shared goal, and UnHook is the common way back to rest.
 */
#include "game/player/Grapple_Base.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/haptics/haptics.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "game/player/GestureUI.h"
#include "game/player/PlayerController.h"
#include "game/titans/TitanNeck.h"

GF_INSTALL(Grapple_Base) {
    GF_COMPONENT(Grapple_Base);
    GF_FIELDS(Grapple_Base, MaxGrappleRange, CurrentRopeLength, TravelSpeed, IsGrappling, IsHooked, FalseHook,
              IsHookedToRigid, PivotPoint, HookPrefab, layer, GrapplingCooldown, CooldownTimer, LineStart, ReelSound,
              LaunchSound, HitSuccess, HitFailure, WindSoundFX, Test69, FakeHook, SpeedFX, timerClick, clic, animHook);
    GF_OPERATION(Grapple_Base, UnHook);
    GF_OPERATION(Grapple_Base, CheckForGrapple);
}

namespace {
constexpr float kArrivalDistance = 7;
constexpr float kSpeedCap = 35;
// spawnHook gives the hook this name, and Update, UnHook and DrawRope find it by the name, so it
// must stay unique in the scene.
const char* kHookName = "DaHook";

GestureUI* gesture(Scene& s) { return s.FindObjectOfType<GestureUI>(); }
}  // namespace

SpringJoint* Grapple_Base::springOn(GameObject* go) { return go ? go->GetComponent<SpringJoint>() : nullptr; }

void Grapple_Base::dropSpring(GameObject* go) {
    if (SpringJoint* j = springOn(go)) Destroy(j);
}

void Grapple_Base::speedLines(bool on) {
    if (!SpeedFX) return;
    if (auto* ps = SpeedFX->GetComponent<ParticleSystem>()) {
        if (on)
            ps->Play();
        else
            ps->Stop();
    }
}

void Grapple_Base::Start() {
    IsGrappling = false;
    IsHooked = false;
    PlayerMove = GetComponent<PlayerController>();
    PlayerRigid = GetComponent<Rigidbody>();
    Audio = GetComponent<AudioSource>();
    LR = GetComponent<LineRenderer>();
    if (LR) LR->SetEnabled(false);
    if (FakeHook) FakeHook->SetActive(true);
    if (Camera* cam = Camera::main()) CameraStandard = cam->transform()->localPosition();
    speedLines(false);
}

void Grapple_Base::Update() {
    Scene& scene = *gameObject()->scene();
    SoundFX();

    if (PlayerMove && PlayerMove->anim) {
        Animator* a = PlayerMove->anim.get();
        float target = IsHooked || IsHookedToRigid ? 1.0f : 0.0f;
        // Eases the animation weight towards the rope state, covering about a sixth of the gap per
        // frame at 60 frames per second.
        a->SetFloat("hook", Mathf::Lerp(a->GetFloat("hook"), target, Time::deltaTime * 10));
    }

    // Close to the point: a last fling at it, and the rope lets go.
    if (PlayerRigid && IsGrappling && Vector3::Distance(transform()->position(), Hit.point) < kArrivalDistance) {
        // Clearing the old velocity lets the impulse alone decide the fling. It is ten times the
        // remaining vector, so just under 70 at the arrival distance and weaker closer in. UnHook
        // leaves velocity alone, so the fling survives it.
        PlayerRigid->SetVelocity(Vector3::zero());
        PlayerRigid->AddForce((Hit.point - transform()->position()) * 10, ForceMode::Impulse);
        UnHook();
    }

    // Counts frames, not seconds, and stops once the cooldown is reached.
    if (CooldownTimer < GrapplingCooldown) CooldownTimer += 1;

    if (GameObject* h = scene.Find(kHookName)) TheHook = h;

    // The right button cancels the rope and stops the player dead, whereas a left tap keeps half
    // the speed.
    if (Input::GetMouseButtonUp(1) && (IsHooked || IsHookedToRigid)) {
        UnHook();
        if (PlayerRigid) PlayerRigid->SetVelocity(Vector3::zero());
    }

    if (TheHook) {
        float d = Vector3::Distance(TheHook->transform()->position(), Hit.point);
        // Test69 limits the hit sound to one play per shot; shotEffects and UnHook clear it again.
        if (d < 2 && !Test69 && (IsHooked || IsHookedToRigid)) {
            if (Audio && HitSuccess) {
                Audio->clip = HitSuccess;
                Audio->Play();
            }
            Test69 = true;
        }
        if (d < 3 && FalseHook) {
            FalseHook = false;
            IsGrappling = false;
            IsHooked = false;
            if (LR) LR->SetEnabled(false);
            if (PlayerMove) PlayerMove->CanPlayerMove = true;
            if (GameObject* h = scene.Find(kHookName)) Destroy(h);
        }
    }

    // Only the firing input below waits for the cooldown and for play; letting go on arrival or by
    // the right button works regardless.
    if (CooldownTimer != GrapplingCooldown || !PlayerMove || !PlayerMove->play) return;

    if (Input::GetMouseButtonDown(0)) {
        timerClick = Time::deltaTime;
        clic = true;
    } else if (clic) {
        timerClick += Time::deltaTime;
    }

    if (Input::GetMouseButtonUp(0)) {
        bool hooked = IsHooked || IsHookedToRigid;
        // A tap is a press shorter than 0.2 s. Without a rope it fires, with one it lets go; a
        // longer press leaves the rope as it is and just hides the hand.
        if (timerClick < 0.2f && !hooked) {
            CheckForGrapple();
            // Returning here keeps UnClickElse from hiding the hand that UnClick has just shown.
            return;
        }
        if (timerClick < 0.2f) {
            UnHook();
            if (PlayerRigid) PlayerRigid->SetVelocity(PlayerRigid->velocity() / 2);
        }
        if (GestureUI* g = gesture(scene)) g->UnClickElse();
    }
}

void Grapple_Base::shotEffects() {
    if (GestureUI* g = gesture(*gameObject()->scene())) g->UnClick();
    // The hook resting on the gun disappears while the real one is out; UnHook shows it again.
    if (FakeHook) FakeHook->SetActive(false);
    Test69 = false;
    if (Audio && LaunchSound) {
        Audio->clip = LaunchSound;
        Audio->Play();
    }
}

void Grapple_Base::spawnHook() {
    Camera* cam = Camera::main();
    Quaternion look =
        cam ? Quaternion::LookRotation(cam->transform()->forward(), Vector3::up()) : Quaternion::identity();
    if (!HookPrefab) return;
    GameObject* hook = Instantiate(HookPrefab.get(), transform()->position(), look);
    hook->name = kHookName;
    TheHook = hook;
}

// Casts a ray from the pointer and fires if it meets a collider tagged "CanGrapple" within range.
// A target with no body or a kinematic one draws the player in; a body that physics moves is
// pulled instead. The new hook is spawned after the old one has been told to go, because both use
// the same name.
void Grapple_Base::CheckForGrapple() {
    Camera* cam = Camera::main();
    if (!cam) return;
    RaycastHit hit;
    if (!Physics::Raycast(cam->ScreenPointToRay(Input::mousePosition()), hit, MaxGrappleRange, layer)) return;
    Hit = hit;
    if (CooldownTimer != GrapplingCooldown || !Hit.collider) return;
    Collider* col = Hit.collider.get();
    if (!col->CompareTag("CanGrapple")) return;
    Scene& scene = *gameObject()->scene();
    Rigidbody* body = col->gameObject()->GetComponent<Rigidbody>();

    if (!body || body->isKinematic) {
        // A titan's neck sphere is aimed at in front of its centre, not where the ray hit.
        if (col->GetComponent<TitanNeck>() && dynamic_cast<SphereCollider*>(col))
            Hit.point = col->bounds().center + col->transform()->forward() * 2;
        // One marker exists at a time. It becomes a child of the struck collider with its world
        // position kept, so ShootHook can read where the hit spot has moved to.
        if (grappledCol) Destroy(grappledCol->gameObject());
        GameObject* target = scene.CreateGameObject("hookTarget");
        target->transform()->SetPosition(Hit.point);
        target->transform()->SetParent(col->transform(), true);
        grappledCol = target->transform();
        Haptics::MediumImpact();
        shotEffects();
        // Has to follow the neck adjustment, because it copies Hit.point into the pivot and
        // measures the rope to it.
        HookedSettings();
        if (GameObject* old = scene.Find(kHookName)) Destroy(old);
        IsHookedToRigid = false;
        spawnHook();
        CooldownTimer = 0;
        // Switching from pulling to reeling frees the dragged body, which would otherwise stay
        // tied to its spring.
        if (Pulling) {
            dropSpring(Pulling.get());
            Pulling = nullptr;
        }
        return;
    }

    Log::Info("Pull obj with grapple");
    shotEffects();
    if (GameObject* old = scene.Find(kHookName)) Destroy(old);
    // The player's own spring goes, so the player is not held by an earlier anchor while pulling.
    dropSpring(gameObject());
    IsHookedToRigid = true;
    IsHooked = false;
    FalseHook = false;
    spawnHook();
    CooldownTimer = 0;
    GameObject* pulled = col->gameObject();
    // Reuses a spring already on the body, so repeated shots do not stack joints.
    SpringJoint* j = springOn(pulled);
    if (!j) j = pulled->AddComponent<SpringJoint>();
    CurrentRopeLength = Vector3::Distance(transform()->position(), Hit.point);
    j->autoConfigureConnectedAnchor = false;
    j->connectedBody = nullptr;
    // With no connected body the anchor is a point in the world. It starts at the player, and
    // PullPhysicsObjects moves it along each physics step.
    j->connectedAnchor = transform()->position();
    // A rope of 20 gives limits of 25 and 5, so the body starts inside them and is drawn once the
    // player moves far enough away.
    j->maxDistance = 1.25f * CurrentRopeLength;
    j->minDistance = 0.25f * CurrentRopeLength;
    j->spring = 4.5f;
    j->damper = 7;
    j->massScale = 4.5f;
    Pulling = pulled;
    // Cancels the motion the body had, so the pull starts from rest.
    body->SetVelocity(Vector3::zero());
}

// Switches to reel mode: sets its flag, clears the other two and anchors the player's spring at
// the hit point, reusing a joint if there is one.
void Grapple_Base::HookedSettings() {
    SpringJoint* j = springOn(gameObject());
    if (!j) j = gameObject()->AddComponent<SpringJoint>();
    IsHookedToRigid = false;
    IsHooked = true;
    FalseHook = false;
    PlayerSpring = j;
    CurrentRopeLength = Vector3::Distance(transform()->position(), Hit.point);
    PivotPoint = Hit.point;
    j->autoConfigureConnectedAnchor = false;
    j->connectedBody = nullptr;
    j->connectedAnchor = PivotPoint;
    // The limit is shorter than the current distance, so the spring is taut from the start: a rope
    // of 20 allows 16.
    j->maxDistance = 0.8f * CurrentRopeLength;
    j->minDistance = 0.25f * CurrentRopeLength;
    j->spring = 4.5f;
    j->damper = 7;
    j->massScale = 4.5f;
}

void Grapple_Base::FixedUpdate() {
    // The player moves before ShootHook refreshes Hit.point, so a reel step heads for the spot the
    // marker had one step earlier.
    ReelIn();
    ShootHook();
    PullPhysicsObjects();
}

void Grapple_Base::ReelIn() {
    if (!IsHooked) return;
    // The position is set directly below, so leftover velocity and gravity would add motion of
    // their own. UnHook turns gravity back on.
    if (PlayerRigid) PlayerRigid->SetVelocity(Vector3::zero());
    if (PlayerMove) PlayerMove->useGravity = false;
    speedLines(true);
    Transform* t = transform();
    float remaining = Vector3::Distance(t->position(), Hit.point);
    // Exactly TravelSpeed per second, never past the point.
    float f = remaining > 0 ? TravelSpeed * Time::fixedDeltaTime / remaining : 1.0f;
    t->SetPosition(Vector3::Lerp(t->position(), Hit.point, f));
    CurrentRopeLength = Vector3::Distance(t->position(), Hit.point);
    // Arms the arrival check in Update and the reel sound in SoundFX.
    IsGrappling = true;
    IsHooked = true;
}

void Grapple_Base::ShootHook() {
    if (!TheHook) return;
    if (grappledCol) Hit.point = grappledCol->position();  // follows a walking titan
    Transform* h = TheHook->transform();
    // Covers a tenth of the remaining gap per step, so 10 becomes 9, then 8.1: quick at first,
    // slow near the end. The spin stops within 2 units.
    h->SetPosition(Vector3::Lerp(h->position(), Hit.point, 0.1f));
    if (Vector3::Distance(h->position(), Hit.point) > 2) h->Rotate(Vector3::forward(), 69, Transform::Space::Self);
}

void Grapple_Base::PullPhysicsObjects() {
    if (!IsHookedToRigid || !Pulling) return;
    // Without this the body would be drawn to where the player stood when firing.
    if (SpringJoint* j = springOn(Pulling.get())) j->connectedAnchor = transform()->position();
    if (TheHook && !Input::GetMouseButton(0)) {
        Transform* h = TheHook->transform();
        if (Collider* c = Pulling->GetComponent<Collider>()) {
            // The nearest point of the dragged body's bounds: the hook rides on its surface.
            Bounds b = c->bounds();
            // Clamps the hook to the box axis by axis: x = 5 against a box from 0 to 3 becomes 3.
            // A hook already inside stays where it is.
            Vector3 p = Vector3::Max(b.min(), Vector3::Min(b.max(), h->position()));
            h->SetPosition(p);
        }
        h->Rotate(Vector3::forward(), -69, Transform::Space::Self);
    }
}

void Grapple_Base::LateUpdate() {
    if (PlayerRigid) {
        Vector3 v = PlayerRigid->velocity();
        // Keeps the direction and cuts the length, so a velocity of 70 becomes 35. Running after
        // Update, it also limits what was set there.
        if (v.magnitude() > kSpeedCap) PlayerRigid->SetVelocity(v.normalized() * kSpeedCap);
    }
    DrawRope();
}

// The hook's presence in the scene, not the mode flags, decides whether the line shows. It ends at
// the hook's connection point if there is one, otherwise at its origin.
void Grapple_Base::DrawRope() {
    if (!LR) return;
    GameObject* hook = gameObject()->scene()->Find(kHookName);
    if (!hook) {
        LR->SetEnabled(false);
        return;
    }
    LR->SetEnabled(true);
    if (LineStart) LR->SetPosition(0, LineStart->transform()->position());
    Transform* end = hook->transform()->Find("RopeConnectionPoint");
    LR->SetPosition(1, (end ? end : hook->transform())->position());
}

// Ends either mode by undoing the effects of both: hook, springs, flags, line, wind and gravity.
// Velocity is left to the caller, and the cooldown goes on counting from the last shot.
void Grapple_Base::UnHook() {
    if (FakeHook) FakeHook->SetActive(true);
    Test69 = false;
    if (GameObject* h = gameObject()->scene()->Find(kHookName)) Destroy(h);
    IsGrappling = false;
    IsHooked = false;
    if (PlayerMove) PlayerMove->useGravity = true;
    dropSpring(gameObject());
    CurrentRopeLength = 0;
    PlayerSpring = nullptr;
    if (LR) LR->SetEnabled(false);
    FalseHook = false;
    IsHookedToRigid = false;
    if (WindSoundFX) WindSoundFX->SetEnabled(false);
    speedLines(false);
    if (Pulling) {
        dropSpring(Pulling.get());
        Pulling = nullptr;
    }
}

void Grapple_Base::SoundFX() {
    float speed = PlayerRigid ? PlayerRigid->velocity().magnitude() : 0;
    if (TheHook && FalseHook && Vector3::Distance(TheHook->transform()->position(), Hit.point) < 10 && Audio) {
        Audio->clip = HitFailure;
        if (!Audio->isPlaying()) Audio->Play();
    }
    if (IsHooked && WindSoundFX) {
        // Checking isPlaying makes both branches act when the speed crosses 20, not on each frame
        // beyond it.
        if (speed < 20 && WindSoundFX->isPlaying()) {
            WindSoundFX->Stop();
            WindSoundFX->SetEnabled(false);
            speedLines(false);
        }
        if (IsHooked && speed > 20 && !WindSoundFX->isPlaying()) {
            WindSoundFX->SetEnabled(true);
            speedLines(true);
            WindSoundFX->Play();
        }
    }
    if (IsGrappling) {
        // The source is shared with the launch and hit clips, so the reel sound waits until it is
        // idle and starts over each time it runs out.
        if (Audio && !Audio->isPlaying()) {
            Audio->clip = ReelSound;
            Audio->Play();
        }
        return;
    }
    // Silences the shared source while no rope is out. A launch clip survives because it starts
    // later in Update, and the next frame already finds a hook flag set.
    if (!IsHooked && !IsHookedToRigid && !FalseHook && Audio) Audio->Stop();
}
