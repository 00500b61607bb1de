#pragma once
// Rigid bodies, colliders, joints, contact events and scene queries, on Bullet underneath.
//
// Conventions worth knowing before using these types:
// - A collider belongs to the nearest Rigidbody on its object or an ancestor
//   (`attachedRigidbody()`); a collider with none is static.
// - A body's centre of mass is its transform's origin.
// - Plain fields (mass, isKinematic, isTrigger, size, ...) may be written directly; the
//   world picks the change up before the next step. The Set... calls apply at once.
// - Contact normals handed to OnCollisionEnter point from the other collider towards the
//   receiver (a body landing on the ground sees a normal pointing up).
// - `Collision::relativeVelocity` is the other side's velocity minus the receiver's, both
//   taken before the step that made the contact (a body falling at 5 onto the ground sees +5 up).
// - A collider that is disabled or destroyed leaves its pairs silently: neither side gets
//   an exit event for it, and no event involving it is sent afterwards.
// - Trigger events need at least one side with a Rigidbody (kinematic counts); solid
//   contacts need at least one dynamic body. Trigger and collision events reach disabled
//   behaviours too (not destroyed ones).
// - Ray casts hit triggers unless told otherwise (`Physics::queriesHitTriggers`), never
//   hit a collider they start inside, and never hit disabled colliders.
// - Kinematic bodies follow their transforms each step, with the velocity of that motion.
//   A body turning dynamic keeps its pose and starts from rest.
// - Reading a body's position/rotation sees a transform move made since the last step.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/layers.h"

class Rigidbody;
class Collider;
class PhysicsWorld;
struct PhysBody;
struct PhysCollider;
struct PhysJoint;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

namespace RigidbodyConstraints {
enum : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
}

struct ContactPoint {
    Vector3 point;
    Vector3 normal;        // from the other collider towards thisCollider
    float separation = 0;  // negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What OnCollisionEnter/Exit receive; valid during the callback only.
struct Collision {
    Collider* collider = nullptr;    // the other side's exact collider
    Rigidbody* rigidbody = nullptr;  // the other side's body, null when static
    Vector3 relativeVelocity;
    Vector3 impulse;                     // total impulse the solver applied on this contact (receiver side)
    std::vector<ContactPoint> contacts;  // empty on exit
    int contactCount() const { return (int)contacts.size(); }
    const ContactPoint& GetContact(int i) const { return contacts.at((size_t)i); }
    // The other side's body object, or its collider's object when it has no body.
    GameObject* gameObject() const;
    Transform* transform() const;
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Ref<Collider> collider;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

// ---- colliders -------------------------------------------------------------------

class Collider : public Behaviour {
public:
    Collider() = default;
    Collider(const Collider& o) : Behaviour(o), isTrigger(o.isTrigger) {}
    ~Collider() override;

    bool isTrigger = false;

    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider as the physics world last placed it.
    Bounds bounds() const;
    // A ray against this collider alone (layers and trigger flag ignored).
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
    // Re-reads the shape settings now instead of before the next step.
    void Refresh();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

public:
    // The world's record of this component (physics internals only); null while not in a world.
    PhysCollider* state_ = nullptr;
};

class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size = Vector3::one();
};

class SphereCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // 0 = x, 1 = y, 2 = z
};

// Always convex: the hull of `vertices` (in the object's local space), which keeps its
// exact size (the collision margin is taken from inside the hull).
class MeshCollider : public Collider {
public:
    std::vector<Vector3> vertices;
    bool convex = true;
    // Where a collider without vertices of its own gets them (the renderer installs one
    // that reads the object's mesh); false when there is nothing to read.
    static inline std::function<bool(const MeshCollider&, std::vector<Vector3>&)> meshSource;
};

// ---- rigid body -----------------------------------------------------------------

class Rigidbody : public Component {
public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& o)
        : Component(o),
          mass(o.mass),
          drag(o.drag),
          angularDrag(o.angularDrag),
          useGravity(o.useGravity),
          isKinematic(o.isKinematic),
          constraints(o.constraints),
          canSleep(o.canSleep),
          pendingVelocity_(o.pendingVelocity_),
          pendingAngularVelocity_(o.pendingAngularVelocity_) {}
    ~Rigidbody() override;

    float mass = 1.0f;
    float drag = 0.0f;  // linear: v shrinks by about drag * dt per step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = RigidbodyConstraints::None;
    bool canSleep = true;  // false keeps the body awake for good (the player)

    void SetMass(float m);
    void SetIsKinematic(bool k);
    void SetUseGravity(bool g);
    void SetConstraints(int c);
    void SetDrag(float d);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(const Vector3& w);

    Vector3 position() const;
    Quaternion rotation() const;
    // Teleports the body (and its transform); velocity is kept.
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    // A dynamic body jumps there keeping its velocity; a kinematic body travels there
    // during the next step, and its velocity follows from the move.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);

    void AddForce(const Vector3& f, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& t, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& f, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& f, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

public:
    // The world's record of this component (physics internals only); null while not in a world.
    PhysBody* state_ = nullptr;
    // Velocities set before the body entered a world (scene files, templates).
    Vector3 pendingVelocity_, pendingAngularVelocity_;
};

// ---- joints ---------------------------------------------------------------------

// Base of the two joints: the body on this object tied to `connectedBody` (or to a fixed
// world point when it has none).
class Joint : public Component {
public:
    Joint() = default;
    Joint(const Joint& o)
        : Component(o),
          connectedBody(o.connectedBody),
          anchor(o.anchor),
          connectedAnchor(o.connectedAnchor),
          autoConfigureConnectedAnchor(o.autoConfigureConnectedAnchor),
          massScale(o.massScale),
          connectedMassScale(o.connectedMassScale) {}
    ~Joint() override;

    Ref<Rigidbody> connectedBody;
    Vector3 anchor;                            // in this object's local space
    Vector3 connectedAnchor;                   // in connectedBody's local space, or a world point without one
    bool autoConfigureConnectedAnchor = true;  // connectedAnchor placed on the anchor at start
    float massScale = 1.0f;
    float connectedMassScale = 1.0f;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

public:
    // The world's record of this component (physics internals only); null while not in a world.
    PhysJoint* state_ = nullptr;
};

// Holds the anchors between minDistance and maxDistance; outside that band a stiff but
// implicit spring-damper acts along the line between them.
class SpringJoint : public Joint {
public:
    float spring = 10.0f;
    float damper = 0.2f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float tolerance = 0.025f;  // slack added on both sides of the band before the spring acts
};

struct SoftJointLimit {
    float limit = 0;  // degrees
    float bounciness = 0;
    float contactDistance = 0;
};

// A ragdoll joint: anchors pinned together, twist about `axis` within [low, high],
// swing about `swingAxis` and the third axis within ±swing1 / ±swing2.
class CharacterJoint : public Joint {
public:
    Vector3 axis = Vector3::right();
    Vector3 swingAxis = Vector3::up();
    SoftJointLimit lowTwistLimit{-20.0f, 0, 0};
    SoftJointLimit highTwistLimit{70.0f, 0, 0};
    SoftJointLimit swing1Limit{40.0f, 0, 0};
    SoftJointLimit swing2Limit{40.0f, 0, 0};
    bool enableCollision = false;
};

// ---- queries and settings ---------------------------------------------------------

class Physics {
public:
    static inline Vector3 gravity{0, -9.81f, 0};
    // What UseGlobal means for trigger colliders in queries.
    static inline bool queriesHitTriggers = true;
    // Cap on the speed a body that just turned dynamic may pick up from being pushed out of
    // other colliders, for the few steps after the switch.
    static inline float maxDepenetrationVelocity = 10.0f;
    static constexpr int kDefaultRaycastLayers = ~(1 << 2);  // all but "Ignore Raycast"

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, LayerMask mask = LayerMask(kDefaultRaycastLayers),
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        LayerMask mask = LayerMask(kDefaultRaycastLayers),
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return Raycast(ray.origin, ray.direction, hit, maxDistance, mask, q);
    }
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                        LayerMask mask = LayerMask(kDefaultRaycastLayers),
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        RaycastHit h;
        return Raycast(origin, direction, h, maxDistance, mask, q);
    }
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Mathf::Infinity,
                                              LayerMask mask = LayerMask(kDefaultRaycastLayers),
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // A sphere swept along the ray; the hit's distance is how far the centre travelled.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = Mathf::Infinity, LayerMask mask = LayerMask(kDefaultRaycastLayers),
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    // Every layer collides with every other again.
    static void ResetCollisionMatrix();
    // Pushes pending transform moves into the world of the active scene (queries see them).
    static void SyncTransforms();
};
