#pragma once
// Runs the character through a level: a constant forward push, drag steering (yaw of the
// body, pitch of the Rotor2 pivot), its own gravity towards the surface it stands on,
// landing and take-off, and the carry onto walls ahead so it runs along them.
#include "engine/core/behaviour.h"
#include "engine/core/layers.h"

class Rigidbody;
class BoxCollider;
class Animator;
class AudioSource;
class Grapple_Base;
class AudioManager;
class GameManager;
class GameManagerUI;

class PlayerController : public Behaviour {
public:
    Ref<Transform> Rotor2;
    float runSpeed = 10;
    float Airtime = 0;
    float MoveForward = 0;
    float MoveStrafe = 0;
    float HorizontalSensitivity = 300;
    float VerticalSensitivity = 200;
    Vector2 rotYRange{-20, 30};
    Vector3 MousePrev;
    Vector3 euler1;
    Vector3 euler2;
    bool isGrounded = false;
    bool jumping = false;
    bool useGravity = true;
    bool CanPlayerMove = false;
    bool play = false;
    Ref<Rigidbody> rb;
    Ref<Animator> anim;
    Ref<Grapple_Base> grapple;
    Ref<AudioManager> AM;
    Ref<AudioSource> audio;
    Ref<GameManager> GM;
    Ref<GameManagerUI> GUI;
    RoutineHandle reviveC;
    Ref<BoxCollider> boxCollider;
    Vector3 myNormal;
    float distGround = 0;
    LayerMask layer;
    float gravity = 15;
    float jumpRange = 1;
    float jumpSpeed = 10;
    Vector3 surfaceNormal;
    float deltaGround = 0.5f;
    float lerpSpeed = 20;
    float speedRotWall = 2;
    float timerDamage = 0;
    // Seconds between the character's footsteps while it runs on a surface.
    float stepInterval = 0.3f;

    void Play();
    void JumpToWall(Vector3 point, Vector3 normal);
    Routine jumpTime(Vector3 orgPos, Quaternion orgRot, Vector3 dstPos, Quaternion dstRot, Vector3 normal);
    void JumpOut();
    void CheckIfGrounded();
    void UnHook();
    // The fail sequence: ragdoll, dropped weapons, the camera left where it was, the fail screen.
    void StartFail();
    // Three seconds of real time at time scale 0 to accept a revive by video.
    Routine ReviveCor();
    // The revive button: stops the countdown and shows a rewarded video.
    void Revive();
    // Pointer position in pointer units: the screen is 1000 units wide at any resolution.
    Vector3 MousePos() const;
    // Degrees of yaw and of pivot pitch per pointer unit dragged. The sensitivities count
    // per second of frame time; a drag is measured against the frame of the 60 fps target,
    // whatever the real frame time, so steering does not change with the frame rate.
    static constexpr float kSteerFrame = 1.0f / 60.0f;
    float YawPerUnit() const { return HorizontalSensitivity * kSteerFrame; }
    float PitchPerUnit() const { return VerticalSensitivity * kSteerFrame; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    // A titan's body hurts by part, clip and anger; at most one hit a second.
    void OnCollisionEnter(const Collision& c) override;

private:
    void ReviveWatched(bool watched);
    bool animatorIn(const char* state) const;
    void footsteps(float dt);
    float stepTimer_ = 0;
    void land();
    void takeOff();
};
