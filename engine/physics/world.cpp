// The per-scene physics world: the components' state mirrored into Bullet, stepped, and
// its contacts turned into trigger and collision callbacks.
// Sections, in order:
//   helpers           pair filter and the proxies' layer, trigger and body kind
//   layer matrix      Physics::IgnoreLayerCollision and the other static settings
//   world             creating the Bullet world, finding a scene's world
//   registration      components joining and leaving the world
//   Bullet objects    shapes, compounds and bodies built from the components
//   change detection  Flush: changed settings and moved transforms brought into Bullet
//   the step          one fixed step and the poses written back
//   contact events    the step's pairs, then Enter / Stay / Exit sent to both sides
#include "engine/physics/world.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/core/engine.h"
#include "engine/physics/internal.h"

// ---- helpers ------------------------------------------------------------------------

namespace {

// Contacts closer than this count as touching for solid pairs, so a resting body whose
// contact distance hovers around zero does not flicker between enter and exit.
constexpr float kContactOffset = 0.01f;
// A little rolling resistance: capsule ragdolls otherwise roll on for ever.
constexpr float kRollingFriction = 0.02f;
// Steps after a kinematic-to-dynamic switch during which push-out speed is capped.
constexpr int kSettleSteps = 10;

bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) { return std::memcmp(a.m, b.m, sizeof(a.m)) == 0; }

int Depth(const Transform* t) {
    int d = 0;
    for (const Transform* p = t->parent(); p; p = p->parent()) ++d;
    return d;
}

int LayerOf(const PhysProxy* p) {
    if (p->collider) return p->collider->builtLayer;
    return p->body ? p->body->layer : 0;
}

bool TriggerOf(const PhysProxy* p) { return p->collider && p->collider->builtTrigger; }

bool DynamicOf(const PhysProxy* p) { return p->body && !p->body->builtKinematic; }

// Which pairs Bullet may consider at all. Bullet caches the answer per pair, so anything
// that changes it (layers, trigger flag, body kind) re-adds the object concerned.
bool PairAllowed(const PhysProxy* a, const PhysProxy* b) {
    if (!a || !b) return false;
    if (a->body && a->body == b->body) return false;  // parts of one body
    if (Physics::GetIgnoreLayerCollision(LayerOf(a), LayerOf(b))) return false;
    if (TriggerOf(a) || TriggerOf(b)) return a->body || b->body;
    return DynamicOf(a) || DynamicOf(b);
}

struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        return PairAllowed(static_cast<PhysProxy*>(o0->getUserPointer()),
                           static_cast<PhysProxy*>(o1->getUserPointer()));
    }
};

uint32_t g_ignore[32];  // bit b of g_ignore[a]: layers a and b do not meet
uint32_t g_matrixVersion = 1;

btTransform PoseOf(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

}  // namespace

// ---- layer matrix -------------------------------------------------------------------

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    uint32_t before = g_ignore[a] | g_ignore[b];
    if (ignore) {
        g_ignore[a] |= 1u << b;
        g_ignore[b] |= 1u << a;
    } else {
        g_ignore[a] &= ~(1u << b);
        g_ignore[b] &= ~(1u << a);
    }
    if ((g_ignore[a] | g_ignore[b]) != before) ++g_matrixVersion;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (g_ignore[a] >> b) & 1u;
}

void Physics::ResetCollisionMatrix() {
    std::memset(g_ignore, 0, sizeof(g_ignore));
    ++g_matrixVersion;
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::Active()) w->SyncTransforms();
}

// ---- world --------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& s) : scene(s) {
    // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms (4 MB,
    // all touched at start); a level keeps under 150 of either. Past the pool Bullet
    // allocates one by one, so a busier scene only pays for what it uses.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    auto broadphase = std::make_unique<btDbvtBroadphase>();
    // Pairs for moved objects are found in one tree-against-tree pass per step instead of
    // one query per moved object.
    broadphase->m_deferedcollide = true;
    broadphase_ = std::move(broadphase);
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ =
        std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    filter_ = std::make_unique<Filter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Only awake objects get new bounds each step; static colliders are updated when
    // they move, so they stay in the broadphase's fixed tree.
    world_->setForceUpdateAllAabbs(false);
    gravity_ = Physics::gravity;
    world_->setGravity(ToBt(gravity_));
    btContactSolverInfo& info = world_->getSolverInfo();
    info.m_splitImpulse = true;  // deep push-out moves bodies without giving them speed
    info.m_numIterations = 10;
    matrixVersion_ = g_matrixVersion;
    order = 0;
}

PhysicsWorld::~PhysicsWorld() {
    for (PhysJoint* pj : jointList_) {
        dropJoint(pj);
        pj->joint->state_ = nullptr;
    }
    for (PhysCollider* pc : colliderList_) {
        removeObject(pc);
        pc->col->state_ = nullptr;
    }
    for (PhysBody* pb : bodyList_) {
        removeBodyObject(pb);
        pb->rb->state_ = nullptr;
    }
    joints_.clear();
    colliders_.clear();
    bodies_.clear();
}

PhysicsWorld* PhysicsWorld::Of(const Component* c) {
    if (!c || !c->gameObject()) return nullptr;
    Scene* s = c->gameObject()->scene();
    if (!s || s->isTemplateStore) return nullptr;
    return &s->system<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Active() { return &SceneManager::GetActiveScene().system<PhysicsWorld>(); }

// ---- registration -------------------------------------------------------------------

PhysBody* PhysicsWorld::findBodyFor(Collider* c) const {
    for (Transform* t = c->transform(); t; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>())
            if (rb->state_) return rb->state_;
    }
    return nullptr;
}

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->state_) return;
    auto pc = std::make_unique<PhysCollider>();
    pc->col = c;
    pc->world = this;
    pc->kind = ColliderKindOf(c);
    pc->seq = nextSeq_++;
    c->state_ = pc.get();
    colliderList_.push_back(pc.get());
    PhysCollider* raw = pc.get();
    colliders_[c] = std::move(pc);
    raw->body = findBodyFor(c);
    if (raw->body) {
        raw->body->shapeDirty = true;
        raw->body->dirty = true;
    }
    anyDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    PhysCollider* pc = c->state_;
    if (!pc) return;
    dropPairsOf(c);
    removeObject(pc);
    if (PhysBody* pb = pc->body) {
        detachCollider(pc);
        pb->shapeDirty = pb->dirty = true;
        anyDirty_ = true;
    }
    c->state_ = nullptr;
    colliderList_.erase(std::remove(colliderList_.begin(), colliderList_.end(), pc), colliderList_.end());
    colliders_.erase(c);
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
    if (rb->state_) return;
    auto pb = std::make_unique<PhysBody>();
    pb->rb = rb;
    pb->world = this;
    pb->seq = nextSeq_++;
    PhysBody* raw = pb.get();
    rb->state_ = raw;
    bodyList_.push_back(raw);
    bodies_[rb] = std::move(pb);
    bodyOrderDirty_ = true;
    raw->proxy.body = raw;
    // Colliders below that had no body, or a body further up, now belong to this one.
    for (Collider* c : rb->GetComponentsInChildren<Collider>(true)) {
        PhysCollider* pc = c->state_;
        if (!pc || findBodyFor(c) != raw || pc->body == raw) continue;
        dropPairsOf(c);
        removeObject(pc);
        if (pc->body) {
            PhysBody* old = pc->body;
            detachCollider(pc);
            old->shapeDirty = old->dirty = true;
        }
        pc->body = raw;
        pc->dirty = true;
    }
    // Joints still waiting for a body may be complete now.
    for (PhysJoint* pj : jointList_)
        if (!pj->a || (pj->joint->connectedBody && !pj->b)) pj->dirty = true;
    anyDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    PhysBody* pb = rb->state_;
    if (!pb) return;
    for (PhysJoint* pj : jointList_)
        if (pj->a == pb || pj->b == pb) {
            dropJoint(pj);
            pj->dirty = true;
        }
    rb->state_ = nullptr;
    // Its colliders fall back to a body further up, or become static.
    // (Every collider pointing at it, including ones not built into its shape yet.)
    std::vector<PhysCollider*> owned;
    for (PhysCollider* pc : colliderList_)
        if (pc->body == pb) owned.push_back(pc);
    for (PhysCollider* pc : owned) {
        dropPairsOf(pc->col);
        removeObject(pc);
        detachCollider(pc);
        pc->body = findBodyFor(pc->col);
        if (pc->body) pc->body->shapeDirty = pc->body->dirty = true;
        pc->dirty = true;
    }
    removeBodyObject(pb);
    bodyList_.erase(std::remove(bodyList_.begin(), bodyList_.end(), pb), bodyList_.end());
    writeOrder_.erase(std::remove(writeOrder_.begin(), writeOrder_.end(), pb), writeOrder_.end());
    bodyOrderDirty_ = true;
    bodies_.erase(rb);
    anyDirty_ = true;
}

void PhysicsWorld::AddJoint(Joint* j) {
    if (j->state_) return;
    auto pj = std::make_unique<PhysJoint>();
    pj->joint = j;
    pj->spring = dynamic_cast<SpringJoint*>(j);
    pj->character = dynamic_cast<CharacterJoint*>(j);
    j->state_ = pj.get();
    jointList_.push_back(pj.get());
    joints_[j] = std::move(pj);
    anyDirty_ = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
    PhysJoint* pj = j->state_;
    if (!pj) return;
    dropJoint(pj);
    j->state_ = nullptr;
    jointList_.erase(std::remove(jointList_.begin(), jointList_.end(), pj), jointList_.end());
    joints_.erase(j);
}

void PhysicsWorld::OnObjectDestroyed(Object* o) {
    // Components leave through OnDisable/OnDestroy; this catches the ones destroyed
    // without ever being enabled, and anything the scene tears down directly.
    if (auto* c = dynamic_cast<Collider*>(o))
        RemoveCollider(c);
    else if (auto* rb = dynamic_cast<Rigidbody*>(o))
        RemoveBody(rb);
    else if (auto* j = dynamic_cast<Joint*>(o))
        RemoveJoint(j);
}

void PhysicsWorld::dropPairsOf(Collider* c) {
    ObjectId id = c->id();
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first.a == id.key() || it->first.b == id.key() || !it->second.a || !it->second.b)
            it = pairs_.erase(it);
        else
            ++it;
    }
}

// ---- Bullet objects -------------------------------------------------------------------

void PhysicsWorld::addObject(PhysCollider* pc) {
    if (pc->inWorld || !pc->object) return;
    world_->addCollisionObject(pc->object.get(), -1, -1);
    pc->inWorld = true;
}

void PhysicsWorld::removeObject(PhysCollider* pc) {
    if (!pc->inWorld) return;
    world_->removeCollisionObject(pc->object.get());
    pc->inWorld = false;
}

void PhysicsWorld::addBodyObject(PhysBody* pb) {
    if (pb->inWorld || !pb->body) return;
    world_->addRigidBody(pb->body.get(), -1, -1);
    pb->inWorld = true;
    applyBodySettings(pb);  // adding resets gravity
}

void PhysicsWorld::removeBodyObject(PhysBody* pb) {
    if (!pb->inWorld) return;
    world_->removeRigidBody(pb->body.get());
    pb->inWorld = false;
}

void PhysicsWorld::detachCollider(PhysCollider* pc) {
    if (PhysBody* pb = pc->body) {
        // The body's shape may point at this collider's: keep the body out of Bullet until
        // it is rebuilt without it.
        if (std::find(pb->solids.begin(), pb->solids.end(), pc) != pb->solids.end()) removeBodyObject(pb);
        auto& s = pb->solids;
        s.erase(std::remove(s.begin(), s.end(), pc), s.end());
        auto& t = pb->triggers;
        t.erase(std::remove(t.begin(), t.end(), pc), t.end());
    }
    pc->body = nullptr;
    pc->childIndex = -1;
}

// The collider's pose without scale (scale lives in the shape).
static btTransform ColliderPose(const Collider* c) {
    Transform* t = c->transform();
    return PoseOf(t->TransformPoint(ColliderCenter(c)), t->rotation());
}

static btTransform BodyPose(const Rigidbody* rb) {
    Transform* t = rb->transform();
    return PoseOf(t->position(), t->rotation());
}

void PhysicsWorld::rebuildCollider(PhysCollider* pc) {
    removeObject(pc);
    Collider* c = pc->col;
    Transform* t = c->transform();
    pc->builtLayer = c->gameObject()->layer;
    pc->builtTrigger = c->isTrigger;
    pc->builtParent = t->parent();
    pc->builtScale = t->lossyScale();
    ColliderParams(c, pc->builtParams);
    pc->shape = BuildShape(c, pc->builtScale);
    pc->lastWorld = t->localToWorldMatrix();
    pc->proxy = PhysProxy{};
    pc->proxy.body = pc->body;
    pc->proxy.collider = pc;
    pc->dirty = false;
    if (pc->body && !pc->builtTrigger) {
        pc->object.reset();  // lives in the body's compound
        return;
    }
    if (!pc->shape) {
        pc->object.reset();
        return;
    }
    pc->object = std::make_unique<btCollisionObject>();
    pc->object->setCollisionShape(pc->shape.get());
    pc->object->setUserPointer(&pc->proxy);
    int flags = pc->builtTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (pc->body) {
        // A trigger riding on a body: moved by us every step, always awake so it keeps
        // meeting static colliders.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        pc->object->setActivationState(DISABLE_DEACTIVATION);
        pc->local = BodyPose(pc->body->rb).inverse() * ColliderPose(c);
        pc->object->setWorldTransform(BodyPose(pc->body->rb) * pc->local);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        pc->object->setWorldTransform(ColliderPose(c));
        pc->object->forceActivationState(ISLAND_SLEEPING);  // never needs new bounds by itself
    }
    pc->object->setCollisionFlags(flags);
    addObject(pc);
}

void PhysicsWorld::rebuildBody(PhysBody* pb) {
    Rigidbody* rb = pb->rb;
    bool wasIn = pb->inWorld;
    removeBodyObject(pb);
    // Solids and triggers, in registration order so the compound is the same every run.
    pb->solids.clear();
    pb->triggers.clear();
    for (PhysCollider* pc : colliderList_) {
        if (pc->body != pb) continue;
        if (pc->dirty) rebuildCollider(pc);
        if (!pc->shape) continue;
        (pc->builtTrigger ? pb->triggers : pb->solids).push_back(pc);
    }
    btTransform bodyPose = BodyPose(rb);
    btTransform inv = bodyPose.inverse();
    for (PhysCollider* pc : pb->solids) pc->local = inv * ColliderPose(pc->col);
    pb->compound.reset();
    if (pb->solids.size() == 1 && IsIdentity(pb->solids[0]->local)) {
        pb->shape = pb->solids[0]->shape.get();
        pb->solids[0]->childIndex = 0;
    } else {
        pb->compound = std::make_unique<btCompoundShape>(false);
        for (size_t i = 0; i < pb->solids.size(); ++i) {
            pb->compound->addChildShape(pb->solids[i]->local, pb->solids[i]->shape.get());
            pb->solids[i]->childIndex = (int)i;
        }
        pb->shape = pb->compound.get();
    }
    pb->layer = pb->solids.empty() ? rb->gameObject()->layer : pb->solids[0]->builtLayer;
    bool fresh = !pb->body;
    if (fresh) {
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, pb->shape, btVector3(0, 0, 0));
        ci.m_friction = 0.6f;
        ci.m_rollingFriction = kRollingFriction;
        ci.m_restitution = 0.0f;
        ci.m_linearSleepingThreshold = 0.25f;
        ci.m_angularSleepingThreshold = 0.3f;
        pb->body = std::make_unique<btRigidBody>(ci);
        pb->body->setUserPointer(&pb->proxy);
        pb->body->setWorldTransform(bodyPose);
        pb->body->setInterpolationWorldTransform(bodyPose);
        pb->lastWorld = rb->transform()->localToWorldMatrix();
        pb->haveLastWorld = true;
        pb->builtKinematic = !rb->isKinematic;  // forces the kind to be applied below
    } else {
        pb->body->setCollisionShape(pb->shape);
    }
    pb->proxy.body = pb;
    pb->proxy.collider = nullptr;
    pb->shapeDirty = false;
    pb->builtMass = -1;  // inertia follows the new shape
    if (rb->gameObject()->activeInHierarchy() || wasIn) addBodyObject(pb);
    if (fresh && !rb->isKinematic) {
        pb->body->setLinearVelocity(ToBt(rb->pendingVelocity_) * pb->body->getLinearFactor());
        pb->body->setAngularVelocity(ToBt(rb->pendingAngularVelocity_) * pb->body->getAngularFactor());
    }
    if (!pb->builtKinematic) pb->body->activate(true);  // its surroundings may have changed
    for (PhysCollider* pc : pb->triggers) {
        pc->local = inv * ColliderPose(pc->col);
        pc->object->setWorldTransform(bodyPose * pc->local);
    }
}

// Mass, kind, constraints, gravity and damping from the component's fields.
void PhysicsWorld::applyBodySettings(PhysBody* pb) {
    Rigidbody* rb = pb->rb;
    btRigidBody* b = pb->body.get();
    if (!b) return;
    bool kindChanged = rb->isKinematic != pb->builtKinematic;
    float mass = std::max(rb->mass, 1e-7f);
    if (kindChanged || mass != pb->builtMass) {
        int flags = b->getCollisionFlags();
        if (rb->isKinematic) {
            b->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            b->setMassProps(0, btVector3(0, 0, 0));
            b->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            b->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            btVector3 inertia(0, 0, 0);
            if (pb->solids.empty()) {
                float i = 0.4f * mass * 0.25f;  // a ball of radius 0.5
                inertia.setValue(i, i, i);
            } else {
                pb->shape->calculateLocalInertia(mass, inertia);
            }
            b->setMassProps(mass, inertia);
            if (kindChanged) {
                b->forceActivationState(rb->canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
                b->setDeactivationTime(0);
                if (pb->kindApplied) {
                    // Was kinematic: it starts from rest where it stands. The speed Bullet
                    // derived from its transform moves is not a velocity it should keep
                    // (a body carried along by hand would fly off).
                    b->setLinearVelocity(btVector3(0, 0, 0));
                    b->setAngularVelocity(btVector3(0, 0, 0));
                    pb->settleSteps = kSettleSteps;
                }
            }
        }
        b->updateInertiaTensor();
        pb->builtMass = mass;
        if (kindChanged) {
            pb->builtKinematic = rb->isKinematic;
            pb->kindApplied = true;
            // Bullet filtered this body's pairs by its old kind: re-add it and its triggers.
            if (pb->inWorld) {
                world_->removeRigidBody(b);
                world_->addRigidBody(b, -1, -1);
            }
            for (PhysCollider* pc : pb->triggers)
                if (pc->inWorld) {
                    removeObject(pc);
                    addObject(pc);
                }
            if (rb->isKinematic) b->forceActivationState(DISABLE_DEACTIVATION);
        }
    }
    if (rb->constraints != pb->builtConstraints) {
        int c = rb->constraints;
        using namespace RigidbodyConstraints;
        b->setLinearFactor(
            btVector3((c & FreezePositionX) ? 0 : 1, (c & FreezePositionY) ? 0 : 1, (c & FreezePositionZ) ? 0 : 1));
        b->setAngularFactor(
            btVector3((c & FreezeRotationX) ? 0 : 1, (c & FreezeRotationY) ? 0 : 1, (c & FreezeRotationZ) ? 0 : 1));
        if (c & FreezeRotation) {
            btVector3 w = b->getAngularVelocity() * b->getAngularFactor();
            b->setAngularVelocity(w);
        }
        // Rolling resistance and the gyroscopic term only act on turning: a body that cannot
        // turn at all gets neither, which spares the solver its rolling rows on every contact
        // of that body and the gyroscopic solve on the body each step.
        bool turns = (c & FreezeRotation) != FreezeRotation;
        b->setRollingFriction(turns ? kRollingFriction : 0.0f);
        int gyro = BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
        b->setFlags(turns ? (b->getFlags() | gyro) : (b->getFlags() & ~gyro));
        pb->builtConstraints = c;
    }
    // Gravity is re-applied every time: adding a body to the world overwrites it.
    if (rb->useGravity) {
        b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        b->setGravity(ToBt(gravity_));
    } else {
        b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b->setGravity(btVector3(0, 0, 0));
    }
    pb->builtGravity = rb->useGravity;
    if (rb->drag != pb->builtDrag || rb->angularDrag != pb->builtAngularDrag) {
        // Bullet scales velocity by (1 - d)^dt; this d makes that exp(-drag * dt).
        auto toBt = [](float drag) { return drag <= 0 ? 0.0f : std::min(1.0f, 1.0f - std::exp(-drag)); };
        b->setDamping(toBt(rb->drag), toBt(rb->angularDrag));
        pb->builtDrag = rb->drag;
        pb->builtAngularDrag = rb->angularDrag;
    }
    if (rb->canSleep != pb->builtCanSleep) {
        if (!rb->isKinematic) b->forceActivationState(rb->canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        pb->builtCanSleep = rb->canSleep;
    }
}

// ---- change detection ---------------------------------------------------------------------

void PhysicsWorld::Flush() {
    if (!anyDirty_ && !refilterAll_ && matrixVersion_ == g_matrixVersion) return;
    anyDirty_ = false;
    if (matrixVersion_ != g_matrixVersion) {
        matrixVersion_ = g_matrixVersion;
        refilterAll_ = true;
    }
    // Colliders first (bodies pull theirs in while rebuilding).
    for (PhysCollider* pc : colliderList_) {
        if (!pc->dirty) continue;
        if (pc->body) {
            pc->body->shapeDirty = pc->body->dirty = true;
            continue;
        }
        removeObject(pc);
        rebuildCollider(pc);
    }
    for (PhysBody* pb : bodyList_) {
        if (pb->shapeDirty || !pb->body) rebuildBody(pb);
        if (pb->dirty) {
            applyBodySettings(pb);
            pb->dirty = false;
        }
    }
    if (bodyOrderDirty_) {
        for (PhysBody* pb : bodyList_) pb->depth = Depth(pb->rb->transform());
        writeOrder_ = bodyList_;
        std::stable_sort(writeOrder_.begin(), writeOrder_.end(),
                         [](const PhysBody* a, const PhysBody* b) { return a->depth < b->depth; });
        bodyOrderDirty_ = false;
    }
    if (refilterAll_) {
        refilterAll_ = false;
        for (PhysBody* pb : bodyList_)
            if (pb->inWorld) {
                world_->removeRigidBody(pb->body.get());
                world_->addRigidBody(pb->body.get(), -1, -1);
                applyBodySettings(pb);
                if (!pb->builtKinematic) pb->body->activate(true);
            }
        for (PhysCollider* pc : colliderList_)
            if (pc->inWorld) {
                removeObject(pc);
                addObject(pc);
            }
    }
    for (PhysJoint* pj : jointList_)
        if (pj->dirty) buildJoint(pj);
}

// Picks up direct field writes and transform moves; runs once per step.
void PhysicsWorld::syncInputs() {
    if (Physics::gravity != gravity_) {
        gravity_ = Physics::gravity;
        world_->setGravity(ToBt(gravity_));
        for (PhysBody* pb : bodyList_) pb->dirty = true;
        anyDirty_ = true;
    }
    ParamSet params;
    for (PhysCollider* pc : colliderList_) {
        Collider* c = pc->col;
        Transform* t = c->transform();
        if (c->gameObject()->layer != pc->builtLayer || c->isTrigger != pc->builtTrigger) {
            // A new layer or trigger flag: Bullet must filter this collider's pairs afresh.
            pc->dirty = true;
            anyDirty_ = true;
            if (c->isTrigger != pc->builtTrigger) dropPairsOf(c);
            continue;
        }
        if (t->parent() != pc->builtParent) {
            PhysBody* nb = findBodyFor(c);
            if (nb != pc->body) {
                dropPairsOf(c);
                removeObject(pc);
                if (pc->body) {
                    pc->body->shapeDirty = pc->body->dirty = true;
                    detachCollider(pc);
                }
                pc->body = nb;
            }
            pc->dirty = true;
            anyDirty_ = true;
            continue;
        }
        ColliderParams(c, params);
        if (params != pc->builtParams) {
            pc->dirty = true;
            anyDirty_ = true;
            continue;
        }
        const Matrix4x4& m = t->localToWorldMatrix();
        if (SameMatrix(m, pc->lastWorld)) continue;
        pc->lastWorld = m;
        Vector3 s = t->lossyScale();
        if ((s - pc->builtScale).sqrMagnitude() > 1e-10f) {
            pc->dirty = true;
            anyDirty_ = true;
            continue;
        }
        if (!pc->body) {
            if (pc->inWorld) {
                pc->object->setWorldTransform(ColliderPose(c));
                world_->updateSingleAabb(pc->object.get());
            }
        } else if (pc->body->rb->gameObject() != c->gameObject()) {
            // A collider on a child of its body: follow the child's own motion.
            btTransform local = BodyPose(pc->body->rb).inverse() * ColliderPose(c);
            if (!NearlySame(local, pc->local)) {
                pc->local = local;
                if (!pc->builtTrigger && pc->body->compound && pc->childIndex >= 0) {
                    pc->body->compound->updateChildTransform(pc->childIndex, local, true);
                } else if (!pc->builtTrigger) {
                    pc->body->shapeDirty = pc->body->dirty = true;
                    anyDirty_ = true;
                }
            }
        }
    }
    for (PhysBody* pb : bodyList_) {
        Rigidbody* rb = pb->rb;
        if (rb->isKinematic != pb->builtKinematic || std::max(rb->mass, 1e-7f) != pb->builtMass ||
            rb->constraints != pb->builtConstraints || rb->useGravity != pb->builtGravity ||
            rb->drag != pb->builtDrag || rb->angularDrag != pb->builtAngularDrag || rb->canSleep != pb->builtCanSleep) {
            pb->dirty = true;
            anyDirty_ = true;
        }
    }
    checkJoints();
    Flush();
    SyncTransforms();
}

// Transforms to Bullet: kinematic bodies travel to their transform (Bullet derives their
// velocity from the move), a dynamic body whose transform was set by hand jumps there.
void PhysicsWorld::SyncTransforms() {
    for (PhysBody* pb : bodyList_) {
        if (!pb->inWorld) continue;
        btRigidBody* b = pb->body.get();
        Transform* t = pb->rb->transform();
        if (pb->builtKinematic) {
            const Matrix4x4& m = t->localToWorldMatrix();
            if (!SameMatrix(m, pb->lastWorld)) b->setWorldTransform(BodyPose(pb->rb));
            pb->lastWorld = m;
        } else {
            const Matrix4x4& m = t->localToWorldMatrix();
            if (!SameMatrix(m, pb->lastWorld)) {
                btTransform pose = BodyPose(pb->rb);
                b->setWorldTransform(pose);
                b->setInterpolationWorldTransform(pose);
                b->activate(true);
                pb->lastWorld = m;
                world_->updateSingleAabb(b);
            }
        }
        for (PhysCollider* pc : pb->triggers)
            if (pc->inWorld) pc->object->setWorldTransform(b->getWorldTransform() * pc->local);
    }
}

// ---- the step ---------------------------------------------------------------------------

void PhysicsWorld::PhysicsStep(float dt) {
    if (dt <= 0) return;
    syncInputs();
    for (PhysBody* pb : bodyList_)
        if (pb->inWorld) pb->preStepVelocity = FromBt(pb->body->getLinearVelocity());
    applySprings(dt);
    world_->stepSimulation(dt, 0, dt);
    for (PhysBody* pb : bodyList_) {
        if (pb->settleSteps <= 0 || !pb->inWorld) continue;
        --pb->settleSteps;
        btRigidBody* b = pb->body.get();
        Vector3 v = FromBt(b->getLinearVelocity());
        Vector3 dv = v - pb->preStepVelocity;
        float cap = Physics::maxDepenetrationVelocity;
        if (dv.magnitude() > cap) b->setLinearVelocity(ToBt(pb->preStepVelocity + dv.normalized() * cap));
    }
    writeBack();
    dispatchEvents();
}

void PhysicsWorld::writeBack() {
    for (PhysBody* pb : writeOrder_) {
        if (!pb->inWorld || pb->builtKinematic) continue;
        btRigidBody* b = pb->body.get();
        if (!b->isActive() && pb->haveLastWorld) continue;
        const btTransform& w = b->getWorldTransform();
        Transform* t = pb->rb->transform();
        t->SetPositionAndRotation(FromBt(w.getOrigin()), FromBt(w.getRotation()));
        pb->lastWorld = t->localToWorldMatrix();
        pb->haveLastWorld = true;
        for (PhysCollider* pc : pb->triggers)
            if (pc->inWorld) pc->object->setWorldTransform(w * pc->local);
    }
}

PhysCollider* PhysicsWorld::ColliderOf(const btCollisionObject* o, int childIndex) const {
    auto* p = static_cast<const PhysProxy*>(o->getUserPointer());
    if (!p) return nullptr;
    if (p->collider) return p->collider;
    PhysBody* pb = p->body;
    if (!pb || pb->solids.empty()) return nullptr;
    if (!pb->compound) return pb->solids[0];
    if (childIndex < 0 || childIndex >= (int)pb->solids.size()) return pb->solids[0];
    return pb->solids[(size_t)childIndex];
}

// ---- contact events -----------------------------------------------------------------

namespace {
// Everything that hears about a collider's contacts: behaviours on its object and on its
// body's object. Disabled ones too.
void Receivers(Collider* c, std::vector<Behaviour*>& out) {
    out.clear();
    c->gameObject()->GetComponents<Behaviour>(out);
    Rigidbody* rb = c->attachedRigidbody();
    if (rb && rb->gameObject() != c->gameObject()) rb->gameObject()->GetComponents<Behaviour>(out);
    out.erase(
        std::remove_if(out.begin(), out.end(), [](Behaviour* b) { return dynamic_cast<Collider*>(b) != nullptr; }),
        out.end());
}
}  // namespace

// Should a collider pair turn up in a second manifold, its points and push join the first
// time it was seen, which is where it stands in the order of events. (A small open-addressed
// table of the step's pairs finds such repeats without sorting or allocating.)
void PhysicsWorld::mergeRepeatedPairs() {
    size_t size = 16;
    while (size < stepPairs_.size() * 2) size *= 2;
    std::vector<uint32_t>& slots = stepSlots_;  // pair index + 1, 0 for empty
    slots.assign(size, 0);
    for (size_t i = 0; i < stepPairs_.size(); ++i) {
        const PairKey& k = stepPairs_[i].key;
        size_t h = (size_t)((k.a * 0x9E3779B97F4A7C15ull) ^ (k.b * 0xC2B2AE3D27D4EB4Full) ^ (k.b >> 29));
        for (size_t s = h & (size - 1);; s = (s + 1) & (size - 1)) {
            if (slots[s] == 0) {
                slots[s] = (uint32_t)i + 1;
                break;
            }
            size_t to = slots[s] - 1;
            if (!(stepPairs_[to].key == k)) continue;
            stepPairs_[i].merged = true;
            stepPairs_[to].impulse += stepPairs_[i].impulse;
            for (StepContact& sc : stepContacts_)
                if (sc.pair == i) sc.pair = to;
            break;
        }
    }
}

void PhysicsWorld::dispatchEvents() {
    ++stamp_;
    // The step's touching collider pairs in the order Bullet lists them, and their contact
    // points (as seen by each pair's a) in one list for all pairs: only a pair that begins
    // this step hands its points on, so most steps copy none of them out.
    std::vector<StepPair>& found = stepPairs_;
    std::vector<StepContact>& contacts = stepContacts_;
    found.clear();
    contacts.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int nc = m->getNumContacts();
        if (nc == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const size_t manifoldPairs = found.size();  // the pairs this manifold has added start here
        for (int k = 0; k < nc; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            PhysCollider* c0 = ColliderOf(o0, pt.m_index0);
            PhysCollider* c1 = ColliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool trigger = c0->builtTrigger || c1->builtTrigger;
            // Bullet's contacts are speculative: a point still apart when the step began
            // may have been what stopped the body, so a point the solver pushed on counts.
            if (trigger ? pt.getDistance() > 0.0f
                        : (pt.getDistance() > kContactOffset && pt.getAppliedImpulse() <= 0.0f))
                continue;
            uint64_t k0 = c0->col->id().key(), k1 = c1->col->id().key();
            bool swap = k1 < k0;
            PairKey key{swap ? k1 : k0, swap ? k0 : k1};
            // A collider pair meets in one manifold (one per pair of Bullet objects or of
            // compound children); the pairs across manifolds are checked once below.
            size_t idx = manifoldPairs;
            while (idx < found.size() && !(found[idx].key == key)) ++idx;
            if (idx == found.size())
                found.push_back(StepPair{key, swap ? c1->col : c0->col, swap ? c0->col : c1->col, trigger, {}});
            if (trigger) continue;
            StepPair& sp = found[idx];
            // Bullet's normal points from body1 towards body0.
            Vector3 nB = FromBt(pt.m_normalWorldOnB);
            Vector3 normalForA = swap ? -nB : nB;
            StepContact sc;
            sc.pair = idx;
            sc.cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
            sc.cp.normal = normalForA;
            sc.cp.separation = pt.getDistance();
            sc.cp.thisCollider = sp.a;
            sc.cp.otherCollider = sp.b;
            contacts.push_back(sc);
            sp.impulse += normalForA * pt.getAppliedImpulse();
        }
    }
    mergeRepeatedPairs();

    // What a pair's receivers hear this step: it began, it goes on (triggers only) or it ended.
    enum class Event { Enter, Stay, Exit };
    std::vector<Behaviour*> recv;
    std::vector<Ref<Behaviour>> refs;  // the receivers, held by Ref while they are called
    auto velocityOf = [](Collider* c) {
        Rigidbody* rb = c->attachedRigidbody();
        return rb && rb->state_ ? rb->state_->preStepVelocity : Vector3{};
    };
    // Sends to one side; stops as soon as either collider of the pair is gone.
    auto sendTrigger = [&](Ref<Collider> self, Ref<Collider> other, Event what) {
        if (!self || !other) return;
        Receivers(self, recv);
        refs.assign(recv.begin(), recv.end());
        for (auto& r : refs) {
            if (!self || !other || !self->state_ || !other->state_) return;
            Behaviour* b = r.get();
            if (!b) continue;
            switch (what) {
                case Event::Enter:
                    b->OnTriggerEnter(other);
                    break;
                case Event::Stay:
                    b->OnTriggerStay(other);
                    break;
                case Event::Exit:
                    b->OnTriggerExit(other);
                    break;
            }
        }
    };
    auto sendCollision = [&](Ref<Collider> self, Ref<Collider> other, const std::vector<ContactPoint>* contacts,
                             bool flip, Vector3 impulse, Event what) {
        if (!self || !other) return;
        Collision col;
        col.collider = other;
        col.rigidbody = other->attachedRigidbody();
        col.relativeVelocity = velocityOf(other) - velocityOf(self);
        col.impulse = flip ? -impulse : impulse;
        if (contacts) {
            col.contacts = *contacts;
            if (flip)
                for (ContactPoint& cp : col.contacts) {
                    cp.normal = -cp.normal;
                    std::swap(cp.thisCollider, cp.otherCollider);
                }
        }
        Receivers(self, recv);
        refs.assign(recv.begin(), recv.end());
        for (auto& r : refs) {
            if (!self || !other || !self->state_ || !other->state_) return;
            Behaviour* b = r.get();
            if (!b) continue;
            if (what == Event::Exit)
                b->OnCollisionExit(col);
            else
                b->OnCollisionEnter(col);
        }
    };

    std::vector<ContactPoint> began;
    for (size_t pi = 0; pi < found.size(); ++pi) {
        StepPair& sp = found[pi];
        if (sp.merged) continue;
        auto it = pairs_.find(sp.key);
        bool fresh = it == pairs_.end();
        if (fresh) {
            Pair p;
            p.a = sp.a;
            p.b = sp.b;
            p.trigger = sp.trigger;
            it = pairs_.emplace(sp.key, p).first;
        }
        it->second.stamp = stamp_;
        Ref<Collider> a = sp.a, b = sp.b;
        if (sp.trigger) {
            sendTrigger(a, b, fresh ? Event::Enter : Event::Stay);
            sendTrigger(b, a, fresh ? Event::Enter : Event::Stay);
        } else if (fresh) {
            began.clear();
            for (const StepContact& sc : contacts)
                if (sc.pair == pi) began.push_back(sc.cp);
            sendCollision(a, b, &began, false, sp.impulse, Event::Enter);
            sendCollision(b, a, &began, true, sp.impulse, Event::Enter);
        }
    }
    std::vector<std::pair<PairKey, Pair>> ended;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.stamp != stamp_) {
            ended.push_back(*it);
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& e : ended) {
        Ref<Collider> a = e.second.a, b = e.second.b;
        // A side that left the world (disabled, destroyed) ends its pairs silently.
        if (!a || !b || !a->state_ || !b->state_) continue;
        if (e.second.trigger) {
            sendTrigger(a, b, Event::Exit);
            sendTrigger(b, a, Event::Exit);
        } else {
            sendCollision(a, b, nullptr, false, {}, Event::Exit);
            sendCollision(b, a, nullptr, false, {}, Event::Exit);
        }
    }
}
