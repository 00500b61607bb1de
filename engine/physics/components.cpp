/*
 * Connects the collider, rigidbody and joint components to Bullet. Collider settings are turned
 * into Bullet shapes, and enabling or disabling a component adds it to or removes it from the
 * PhysicsWorld. While registered, a component holds a record in state_; rigidbody setters write
 * their field, mark that record dirty and flush the world, and accessors flush before they touch
 * the Bullet body. Without a body, reads fall back to the transform or to the pending velocities,
 * and forces are dropped.
 */
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/registry.h"
#include "engine/physics/internal.h"
#include "engine/physics/world.h"

// Run by installFiles ahead of PhysicsFields. The bases Collider and Joint are not listed, only
// the concrete components.
GF_INSTALL(PhysicsComponents) {
    GF_COMPONENT(BoxCollider);
    GF_COMPONENT(SphereCollider);
    GF_COMPONENT(CapsuleCollider);
    GF_COMPONENT(MeshCollider);
    GF_COMPONENT(Rigidbody);
    GF_COMPONENT(SpringJoint);
    GF_COMPONENT(CharacterJoint);
}

// ---- shapes ---------------------------------------------------------------------------

ColliderKind ColliderKindOf(const Collider* c) {
    // A null pointer fails each cast and ends as kUnknown. A class derived from one of these
    // counts as its base.
    if (dynamic_cast<const BoxCollider*>(c)) return kBox;
    if (dynamic_cast<const SphereCollider*>(c)) return kSphere;
    if (dynamic_cast<const CapsuleCollider*>(c)) return kCapsule;
    if (dynamic_cast<const MeshCollider*>(c)) return kMesh;
    return kUnknown;
}

// A registered collider has its kind cached, which spares the chain of casts. The static_casts in
// the functions below rely on this kind matching the real type.
static ColliderKind KindOf(const Collider* c) { return c->state_ ? c->state_->kind : ColliderKindOf(c); }

// In local space and unscaled. Meshes have no centre setting, so they share the zero default with
// unknown kinds.
Vector3 ColliderCenter(const Collider* c) {
    switch (KindOf(c)) {
        case kBox:
            return static_cast<const BoxCollider*>(c)->center;
        case kSphere:
            return static_cast<const SphereCollider*>(c)->center;
        case kCapsule:
            return static_cast<const CapsuleCollider*>(c)->center;
        default:
            return Vector3{};
    }
}

// The kind goes first so that two colliders of different kinds cannot compare equal. ParamSet has
// room for 20 floats and does not check its end; the longest lists here, box and capsule, use 7.
void ColliderParams(const Collider* c, ParamSet& out) {
    out.clear();
    ColliderKind kind = KindOf(c);
    out.push_back((float)kind);
    switch (kind) {
        case kBox: {
            auto* b = static_cast<const BoxCollider*>(c);
            out.insert({b->center.x, b->center.y, b->center.z, b->size.x, b->size.y, b->size.z});
            break;
        }
        case kSphere: {
            auto* s = static_cast<const SphereCollider*>(c);
            out.insert({s->center.x, s->center.y, s->center.z, s->radius});
            break;
        }
        case kCapsule: {
            auto* s = static_cast<const CapsuleCollider*>(c);
            out.insert({s->center.x, s->center.y, s->center.z, s->radius, s->height, (float)s->direction});
            break;
        }
        case kMesh: {
            auto* m = static_cast<const MeshCollider*>(c);
            // Size and a cheap digest: enough to notice a new mesh.
            float sum = 0;
            // Unequal weights make swapped axes change the digest: (1,2,0) adds 7 while (2,1,0)
            // adds 5.
            for (const Vector3& v : m->vertices) sum += v.x * 1.0f + v.y * 3.0f + v.z * 7.0f;
            out.insert({(float)m->vertices.size(), sum});
            break;
        }
        default:
            break;
    }
}

// Boxes, spheres and capsules use the magnitude of the scale, since mirroring does not change
// them, and each of their extents has a small floor so that a zero size or scale still gives a
// usable shape. The caller owns the result.
std::unique_ptr<btCollisionShape> BuildShape(const Collider* c, const Vector3& scaleIn) {
    Vector3 s{std::fabs(scaleIn.x), std::fabs(scaleIn.y), std::fabs(scaleIn.z)};
    switch (KindOf(c)) {
        case kBox: {
            auto* b = static_cast<const BoxCollider*>(c);
            // Bullet takes half extents: size 2 at scale 3 gives 3.
            btVector3 half(std::max(std::fabs(b->size.x) * s.x * 0.5f, 1e-4f),
                           std::max(std::fabs(b->size.y) * s.y * 0.5f, 1e-4f),
                           std::max(std::fabs(b->size.z) * s.z * 0.5f, 1e-4f));
            // The margin sits inside the box; thin boxes get a thinner one.
            float margin = std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()}));
            // A thinnest half extent of 0.05 gives a margin of 0.01; from 0.2 upwards it stays at
            // 0.04.
            auto shape = std::make_unique<btBoxShape>(half);
            shape->setMargin(std::max(margin, 1e-5f));  // keeps the outer extents
            return shape;
        }
        case kSphere: {
            auto* sp = static_cast<const SphereCollider*>(c);
            // A sphere cannot become an ellipsoid, so the largest axis scale wins: radius 0.5 at
            // scale (1,3,2) gives 1.5.
            float r = std::fabs(sp->radius) * std::max({s.x, s.y, s.z});
            return std::make_unique<btSphereShape>(std::max(r, 1e-4f));
        }
        case kCapsule: {
            auto* cp = static_cast<const CapsuleCollider*>(c);
            // 0, 1 and 2 stand for the X, Y and Z axis; values outside are pulled to the nearest
            // of them.
            int dir = std::clamp(cp->direction, 0, 2);
            float axisScale = dir == 0 ? s.x : (dir == 1 ? s.y : s.z);
            // The cross-section has to stay round, so the larger scale of the two axes across the
            // capsule sets the radius.
            float radial = dir == 0 ? std::max(s.y, s.z) : (dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
            float r = std::max(std::fabs(cp->radius) * radial, 1e-4f);
            // The height setting includes both round caps, while Bullet wants only the straight
            // part between them. Height 2 with radius 0.5 leaves 1; a height below the diameter
            // leaves 0, which is a sphere.
            float cyl = std::max(0.0f, std::fabs(cp->height) * axisScale - 2.0f * r);
            if (dir == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (dir == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
        case kMesh: {
            auto* m = static_cast<const MeshCollider*>(c);
            // A working copy: meshSource can fill it for a component without vertices of its own,
            // and the component stays unchanged.
            std::vector<Vector3> verts = m->vertices;
            if (verts.empty() && MeshCollider::meshSource) MeshCollider::meshSource(*m, verts);
            // Fewer than four points cannot enclose a volume. Callers must expect null.
            if (verts.size() < 4) return nullptr;
            std::vector<float> coords;
            coords.reserve(verts.size() * 3);
            // The signed scale is used here, unlike for the other kinds, because a negative axis
            // really does mirror a mesh.
            for (const Vector3& v : verts)
                coords.insert(coords.end(), {v.x * scaleIn.x, v.y * scaleIn.y, v.z * scaleIn.z});
            // Bullet puts its margin around the hull; shrinking the hull by the same amount
            // keeps the collider the size of the mesh.
            btConvexHullComputer hull;
            float want = 0.04f;
            // The last argument limits the shrinking to a quarter of the hull's inner radius, so
            // small meshes do not vanish: an inner radius of 0.1 allows 0.025 instead of 0.04. The
            // return value is the distance really used, negative when nothing was left.
            float shrink = hull.compute(coords.data(), 3 * (int)sizeof(float), (int)verts.size(), want, 0.25f);
            // When shrinking fails, the hull is computed again at full size, and the margin below
            // drops to its floor of 1e-4.
            if (shrink < 0 || hull.vertices.size() < 4) {
                shrink = 0;
                hull.compute(coords.data(), 3 * (int)sizeof(float), (int)verts.size(), 0, 0);
            }
            auto shape = std::make_unique<btConvexHullShape>();
            // Passing false skips updating the box for each point; one recalculation after the
            // loop does it.
            for (int i = 0; i < hull.vertices.size(); ++i) shape->addPoint(hull.vertices[i], false);
            shape->recalcLocalAabb();
            shape->setMargin(std::max(shrink, 1e-4f));
            return shape;
        }
        default:
            return nullptr;
    }
}

// ---- Collision / RaycastHit -----------------------------------------------------------

GameObject* Collision::gameObject() const {
    // The body's object takes precedence, so a hit on a child collider is reported as the object
    // that carries the Rigidbody.
    if (rigidbody) return rigidbody->gameObject();
    return collider ? collider->gameObject() : nullptr;
}

Transform* Collision::transform() const {
    GameObject* go = gameObject();
    return go ? go->transform() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.get();
    return c ? c->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    // Same precedence as in Collision: the body first, then the collider that was hit.
    if (Rigidbody* rb = rigidbody()) return rb->transform();
    Collider* c = collider.get();
    return c ? c->transform() : nullptr;
}

// ---- Collider -------------------------------------------------------------------------

Collider::~Collider() {
    // Covers a collider destroyed while still registered; without a record there is nothing to
    // remove.
    if (state_) state_->world->RemoveCollider(this);
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(this)) w->AddCollider(this);
}

void Collider::OnDisable() {
    if (state_) state_->world->RemoveCollider(this);
}

void Collider::OnDestroy() {
    if (state_) state_->world->RemoveCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // A registered collider answers from its record, where no body means it has none. Only an
    // unregistered one searches its parents.
    if (state_) return state_->body ? state_->body->rb : nullptr;
    return GetComponentInParent<Rigidbody>();
}

// Call this after changing shape settings directly. All marks must be set before Flush, which is
// what applies them; without a record there is nothing to rebuild.
void Collider::Refresh() {
    if (!state_) return;
    state_->dirty = true;
    if (state_->body) state_->body->shapeDirty = state_->body->dirty = true;
    state_->world->MarkDirty();
    state_->world->Flush();
}

// A collider with its own collision object has its pose there. One that is part of a body gets the
// body's pose times its local offset: an unrotated body at x 10 and an offset of 2 give 12.
// Returns false when neither exists.
static bool ColliderWorldPose(const PhysCollider* pc, btTransform& out) {
    if (pc->object) {
        out = pc->object->getWorldTransform();
        return true;
    }
    if (pc->body && pc->body->body) {
        out = pc->body->body->getWorldTransform() * pc->local;
        return true;
    }
    return false;
}

Bounds Collider::bounds() const {
    Bounds b;
    // The answer for a collider without a record, shape or pose: the centre alone, with extents as
    // Bounds initialises them.
    b.center = transform()->TransformPoint(ColliderCenter(this));
    if (!state_) return b;
    state_->world->Flush();
    btTransform pose;
    if (!state_->shape || !ColliderWorldPose(state_, pose)) return b;
    btVector3 lo, hi;
    state_->shape->getAabb(pose, lo, hi);
    if (state_->kind == kMesh) {
        // A hull's box includes the margin around the (shrunken) hull; the mesh does not.
        btVector3 m(state_->shape->getMargin(), state_->shape->getMargin(), state_->shape->getMargin());
        lo += m;
        hi -= m;
    }
    b.center = FromBt((lo + hi) * 0.5f);
    b.extents = FromBt((hi - lo) * 0.5f);
    return b;
}

// ---- Rigidbody ------------------------------------------------------------------------

Rigidbody::~Rigidbody() {
    if (state_)
        if (PhysicsWorld* w = PhysicsWorld::Of(this)) w->RemoveBody(this);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(this)) w->AddBody(this);
}

void Rigidbody::OnDisable() {
    if (state_)
        if (PhysicsWorld* w = PhysicsWorld::Of(this)) w->RemoveBody(this);
}

void Rigidbody::OnDestroy() { OnDisable(); }

namespace {
// The Bullet body with every pending change applied, or null when not in a world.
// A registered body knows its world: no look-up of the scene's systems on every call.
btRigidBody* Live(const Rigidbody*, PhysBody* st) {
    if (!st) return nullptr;
    st->world->Flush();
    return st->body.get();
}

// Setters write their field first and then call this, so the flush already sees the new value.
// Without a record only the field changes.
void Touch(Rigidbody*, PhysBody* st) {
    if (!st) return;
    st->dirty = true;
    st->world->MarkDirty();
    st->world->Flush();
}
}  // namespace

void Rigidbody::SetMass(float m) {
    mass = m;
    Touch(this, state_);
}
void Rigidbody::SetIsKinematic(bool k) {
    isKinematic = k;
    Touch(this, state_);
}
void Rigidbody::SetUseGravity(bool g) {
    useGravity = g;
    Touch(this, state_);
}
void Rigidbody::SetConstraints(int c) {
    constraints = c;
    Touch(this, state_);
}
void Rigidbody::SetDrag(float d) {
    drag = d;
    Touch(this, state_);
}

Vector3 Rigidbody::velocity() const {
    btRigidBody* b = Live(this, state_);
    return b ? FromBt(b->getLinearVelocity()) : pendingVelocity_;
}

// Without a body the value is parked in pendingVelocity_, where velocity() finds it. A kinematic
// body ignores the call, as its motion comes from its transform.
void Rigidbody::SetVelocity(const Vector3& v) {
    btRigidBody* b = Live(this, state_);
    if (!b) pendingVelocity_ = v;
    if (!b || isKinematic) return;
    // The linear factor masks each axis: with (1,0,1), a velocity of (2,5,0) becomes (2,0,0).
    b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
    // Bullet does not wake a body on a velocity change. A zero velocity deliberately leaves a
    // sleeper asleep.
    if (v.sqrMagnitude() > 0) b->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    btRigidBody* b = Live(this, state_);
    return b ? FromBt(b->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    btRigidBody* b = Live(this, state_);
    if (!b) pendingAngularVelocity_ = w;
    if (!b || isKinematic) return;
    b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
    if (w.sqrMagnitude() > 0) b->activate(true);
}

// A move of the transform since the last step (an animated bone, a scripted carry, a
// dynamic body placed by hand) is where the body is, even before the step syncs it; a
// positional move computed from the body's pose must not undo it.
static bool FollowsTransform(const Rigidbody* rb, const PhysBody* st) {
    // An exact comparison without tolerance: an untouched transform yields the same bytes again,
    // and the slightest change counts as a move.
    return st && std::memcmp(rb->transform()->localToWorldMatrix().m, st->lastWorld.m, sizeof(st->lastWorld.m)) != 0;
}

Vector3 Rigidbody::position() const {
    btRigidBody* b = Live(this, state_);
    if (!b || FollowsTransform(this, state_)) return transform()->position();
    return FromBt(b->getWorldTransform().getOrigin());
}

Quaternion Rigidbody::rotation() const {
    btRigidBody* b = Live(this, state_);
    if (!b || FollowsTransform(this, state_)) return transform()->rotation();
    return FromBt(b->getWorldTransform().getRotation());
}

namespace {
// Moves transform and body together at once; a null p or q leaves that part alone. The transform
// is written first because the body's pose is read back from it, which supplies the part not
// given.
void Teleport(Rigidbody* rb, PhysBody* st, const Vector3* p, const Quaternion* q, bool keepInterpolation) {
    Transform* t = rb->transform();
    if (p) t->SetPosition(*p);
    if (q) t->SetRotation(*q);
    btRigidBody* b = Live(rb, st);
    if (!b) return;
    btTransform pose(ToBt(t->rotation()), ToBt(t->position()));
    b->setWorldTransform(pose);
    // Bullet measures motion between the interpolation transform and the world transform, so
    // setting both keeps the jump from counting as movement.
    if (!keepInterpolation) b->setInterpolationWorldTransform(pose);
    // Without this, FollowsTransform would take our own write for an outside move.
    st->lastWorld = t->localToWorldMatrix();
    // Refreshes the broadphase box so that the body is found at its new place before the next
    // step.
    if (PhysicsWorld* w = PhysicsWorld::Of(rb))
        if (st->inWorld) w->dynamics()->updateSingleAabb(b);
    if (!st->builtKinematic) b->activate(true);
}
}  // namespace

void Rigidbody::SetPosition(const Vector3& p) { Teleport(this, state_, &p, nullptr, false); }
void Rigidbody::SetRotation(const Quaternion& q) { Teleport(this, state_, nullptr, &q, false); }

void Rigidbody::MovePosition(const Vector3& p) {
    // Kinematic: the next step carries the body there, so its velocity shows the move.
    if (isKinematic) {
        // Only the transform changes here; until the step, position() notices the difference and
        // answers from the transform.
        transform()->SetPosition(p);
        return;
    }
    Teleport(this, state_, &p, nullptr, false);
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (isKinematic) {
        transform()->SetRotation(q);
        return;
    }
    Teleport(this, state_, nullptr, &q, false);
}

void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    btRigidBody* b = Live(this, state_);
    if (!b || state_->builtKinematic) return;
    btVector3 v = ToBt(f);
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(v);
            break;
        case ForceMode::Acceleration:
            // Bullet divides forces by mass, so multiplying first cancels it: mass 2 and
            // acceleration 3 apply a force of 6. Forces gather until the next step, whereas the
            // impulse modes change the velocity immediately.
            b->applyCentralForce(v * state_->builtMass);
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(v);
            break;
        case ForceMode::VelocityChange:
            b->setLinearVelocity(b->getLinearVelocity() + v * b->getLinearFactor());
            break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
    btRigidBody* b = Live(this, state_);
    if (!b || state_->builtKinematic) return;
    btVector3 v = ToBt(t);
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(v);
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(v);
            break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Mass-independent: a change of angular velocity, spread over the step for
            // Acceleration.
            btVector3 dw = v * b->getAngularFactor();
            // With a step of 0.02, an acceleration of 10 adds 0.2 to the angular velocity per
            // call.
            if (mode == ForceMode::Acceleration) dw *= Time::fixedDeltaTime;
            b->setAngularVelocity(b->getAngularVelocity() + dw);
            break;
        }
    }
    b->activate(true);
}

void Rigidbody::AddForceAtPosition(const Vector3& f, const Vector3& worldPoint, ForceMode mode) {
    btRigidBody* b = Live(this, state_);
    if (!b || state_->builtKinematic) return;
    // Bullet wants the offset from the centre of mass in world axes, not the point itself: point
    // (3,0,0) and centre (1,0,0) give (2,0,0).
    btVector3 rel = ToBt(worldPoint) - b->getCenterOfMassPosition();
    btVector3 v = ToBt(f);
    // Makes the linear part independent of mass; the two calls below then only differ in force or
    // impulse.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) v *= state_->builtMass;
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        b->applyForce(v, rel);
    else
        b->applyImpulse(v, rel);
    b->activate(true);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = Live(this, state_);
    return b && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = Live(this, state_)) b->activate(true);
}

void Rigidbody::Sleep() {
    btRigidBody* b = Live(this, state_);
    // Bodies barred from sleeping, and kinematic ones, ignore the request.
    if (!b || isKinematic || !canSleep) return;
    // Cleared so that the body does not resume its old motion when it wakes.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

// ---- Joint ------------------------------------------------------------------------------

Joint::~Joint() {
    if (state_)
        if (PhysicsWorld* w = PhysicsWorld::Of(this)) w->RemoveJoint(this);
}

void Joint::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(this)) w->AddJoint(this);
}

void Joint::OnDisable() {
    if (state_)
        if (PhysicsWorld* w = PhysicsWorld::Of(this)) w->RemoveJoint(this);
}

// Repeating the removal is harmless once state_ is null.
void Joint::OnDestroy() { OnDisable(); }
