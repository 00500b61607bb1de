// Ray casts and sphere casts against the active scene's world.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/internal.h"
#include "engine/physics/world.h"

namespace {

// Infinite rays are cast this far; a hit found that way is re-cast over its own length,
// so its distance keeps float precision.
constexpr float kFarRay = 10000.0f;

bool HitsTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

struct RayFilter {
    const PhysicsWorld* world;
    LayerMask mask;
    QueryTriggerInteraction q;
    bool needs(btBroadphaseProxy* proxy) const {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* p = static_cast<PhysProxy*>(o->getUserPointer());
        if (!p) return false;
        if (p->collider) return world->QueryAccepts(p->collider, mask, q);
        return true;  // a body: its parts are checked one by one
    }
};

struct RayCallback : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    btVector3 from, to, dir;
    bool all = false;
    std::vector<RaycastHit>* hits = nullptr;
    RaycastHit best;
    RayCallback(const RayFilter& f, const btVector3& a, const btVector3& b) : filter(f), from(a), to(b) {
        dir = (b - a).normalized();
        // The sub-simplex cast is off by millimetres on hulls; GJK is exact enough.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.needs(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        PhysCollider* pc = filter.world->ColliderOf(r.m_collisionObject, child);
        if (!pc || !filter.world->QueryAccepts(pc, filter.mask, filter.q)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A ray that starts inside a collider does not hit it (on the way in or out).
        if (r.m_hitFraction <= 0 || n.dot(dir) >= 0) return m_closestHitFraction;
        RaycastHit h;
        h.point = FromBt(from.lerp(to, r.m_hitFraction));
        h.normal = FromBt(n.normalized());
        h.distance = r.m_hitFraction * (to - from).length();
        h.collider = pc->col;
        if (all) {
            hits->push_back(h);
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = h;
        return r.m_hitFraction;
    }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    RayFilter filter;
    btVector3 from, to;
    RaycastHit best;
    bool found = false;
    SweepCallback(const RayFilter& f, const btVector3& a, const btVector3& b) : filter(f), from(a), to(b) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.needs(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        PhysCollider* pc = filter.world->ColliderOf(r.m_hitCollisionObject, child);
        if (!pc || !filter.world->QueryAccepts(pc, filter.mask, filter.q)) return m_closestHitFraction;
        if (r.m_hitFraction <= 0) return m_closestHitFraction;  // overlapping at the start
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_closestHitFraction = r.m_hitFraction;
        best.point = FromBt(r.m_hitPointLocal);
        best.normal = FromBt(n.normalized());
        best.distance = r.m_hitFraction * (to - from).length();
        best.collider = pc->col;
        found = true;
        return r.m_hitFraction;
    }
};

bool CastOnce(PhysicsWorld* w, const Vector3& origin, const Vector3& dir, float len, LayerMask mask,
              QueryTriggerInteraction q, RaycastHit& hit) {
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * len);
    RayCallback cb(RayFilter{w, mask, q}, from, to);
    w->dynamics()->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    hit = cb.best;
    return true;
}

}  // namespace

bool PhysicsWorld::QueryAccepts(const PhysCollider* pc, LayerMask mask, QueryTriggerInteraction q) const {
    const Collider* c = pc->col;
    if (!mask.Contains(c->gameObject()->layer)) return false;
    if (c->isTrigger && !HitsTriggers(q)) return false;
    return true;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction q) {
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    PhysicsWorld* w = PhysicsWorld::Active();
    w->Flush();
    bool far = !(maxDistance < kFarRay);
    float len = far ? kFarRay : maxDistance;
    if (!CastOnce(w, origin, dir, len, mask, q, hit)) return false;
    if (far && hit.distance > 100.0f) {
        RaycastHit again;
        if (CastOnce(w, origin, dir, hit.distance + 1.0f, mask, q, again)) hit = again;
    }
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            LayerMask mask, QueryTriggerInteraction q) {
    std::vector<RaycastHit> hits;
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0)) return hits;
    PhysicsWorld* w = PhysicsWorld::Active();
    w->Flush();
    float len = std::min(maxDistance, kFarRay);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * len);
    RayCallback cb(RayFilter{w, mask, q}, from, to);
    cb.all = true;
    cb.hits = &hits;
    w->dynamics()->rayTest(from, to, cb);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, LayerMask mask, QueryTriggerInteraction q) {
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0) || !(radius > 0)) return false;
    PhysicsWorld* w = PhysicsWorld::Active();
    w->Flush();
    float len = std::min(maxDistance, kFarRay);
    btSphereShape sphere(radius);
    btTransform a(btQuaternion::getIdentity(), ToBt(origin)), b(btQuaternion::getIdentity(), ToBt(origin + dir * len));
    SweepCallback cb(RayFilter{w, mask, q}, a.getOrigin(), b.getOrigin());
    w->dynamics()->convexSweepTest(&sphere, a, b, cb, 0.0f);
    if (!cb.found) return false;
    hit = cb.best;
    return true;
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    PhysCollider* pc = state_;
    if (!pc || !pc->shape) return false;
    pc->world->Flush();
    btCollisionObject* obj = pc->object ? pc->object.get() : (pc->body ? pc->body->body.get() : nullptr);
    if (!obj) return false;
    btTransform pose = pc->object ? pc->object->getWorldTransform() : pc->body->body->getWorldTransform() * pc->local;
    float len = std::min(maxDistance, kFarRay);
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction.normalized() * len);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), obj, pc->shape.get(), pose, cb);
    if (!cb.hasHit() || cb.m_closestHitFraction <= 0 || cb.m_hitNormalWorld.dot(to - from) >= 0) return false;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = FromBt(cb.m_hitNormalWorld.normalized());
    hit.distance = cb.m_closestHitFraction * len;
    hit.collider = const_cast<Collider*>(this);
    return true;
}
