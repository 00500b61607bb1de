#pragma once
// The grappling rope. A quick tap casts a ray from the camera through the finger; a
// "CanGrapple" surface gets the hook: the character hangs on a spring at the point and is
// reeled in, then flung on by an impulse near it. A loose rigid body is instead tied to the
// character and dragged behind. Also draws the rope, plays its sounds, drives the
// animator's "hook" blend, caps the speed and counts the cooldown between shots.
#include "engine/core/behaviour.h"
#include "engine/core/layers.h"
#include "engine/physics/physics.h"

class PlayerController;
class LineRenderer;
class AudioSource;
struct AudioClip;

class Grapple_Base : public Behaviour {
public:
    float MaxGrappleRange = 0;
    float CurrentRopeLength = 0;
    float TravelSpeed = 0;
    bool IsGrappling = false;
    bool IsHooked = false;
    bool FalseHook = false;
    bool IsHookedToRigid = false;
    Vector3 PivotPoint;
    Ref<GameObject> HookPrefab;
    LayerMask layer;
    RaycastHit Hit;
    Ref<SpringJoint> PlayerSpring;
    Ref<PlayerController> PlayerMove;
    Ref<Rigidbody> PlayerRigid;
    Ref<LineRenderer> LR;
    Ref<GameObject> TheHook;
    float GrapplingCooldown = 0;
    float CooldownTimer = 0;
    Ref<GameObject> Pulling;
    Ref<GameObject> LineStart;
    Ref<AudioSource> Audio;
    std::shared_ptr<AudioClip> ReelSound, LaunchSound, HitSuccess, HitFailure;
    Ref<AudioSource> WindSoundFX;
    Vector3 CameraStandard;
    bool Test69 = false;
    Ref<GameObject> FakeHook;
    Ref<GameObject> SpeedFX;
    Ref<Transform> grappledCol;
    float timerClick = 0;
    bool clic = false;
    float animHook = 0;

    void UnHook();
    void CheckForGrapple();
    void HookedSettings();
    void ReelIn();
    void ShootHook();
    void PullPhysicsObjects();
    void DrawRope();
    void SoundFX();

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    void shotEffects();
    void spawnHook();
    void speedLines(bool on);
    static void dropSpring(GameObject* go);
    static SpringJoint* springOn(GameObject* go);
};
