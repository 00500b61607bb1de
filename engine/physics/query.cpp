// Ray casts and sphere casts against the active scene's world.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/internal.h"
#include "engine/physics/world.h"

namespace {

// Infinite rays are cast this far; a hit found that way is re-cast over its own length,
// so its distance keeps float precision.
constexpr float kFarRay = 10000.0f;

// UseGlobal is resolved when the query runs, so a change to queriesHitTriggers affects the next
// cast.
bool HitsTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

// Early rejection for sweeps, before any shape is tested. Objects without a PhysProxy are left
// out.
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

// Keeps the nearest accepted hit of a sweep. Lowering m_closestHitFraction makes Bullet drop hits
// farther away, and returning it unchanged rejects a hit without shortening the search.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    RayFilter filter;
    btVector3 from, to;
    RaycastHit best;
    bool found = false;
    SweepCallback(const RayFilter& f, const btVector3& a, const btVector3& b) : filter(f), from(a), to(b) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.needs(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // For compound shapes Bullet passes the child's index in m_triangleIndex, which ColliderOf
        // needs to tell the parts of a body apart.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        PhysCollider* pc = filter.world->ColliderOf(r.m_hitCollisionObject, child);
        if (!pc || !filter.world->QueryAccepts(pc, filter.mask, filter.q)) return m_closestHitFraction;
        if (r.m_hitFraction <= 0) return m_closestHitFraction;  // overlapping at the start
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_closestHitFraction = r.m_hitFraction;
        best.point = FromBt(r.m_hitPointLocal);
        best.normal = FromBt(n.normalized());
        // The fraction covers the centre's path: 0.25 of a 20-unit sweep is a distance of 5.
        best.distance = r.m_hitFraction * (to - from).length();
        best.collider = pc->col;
        found = true;
        return r.m_hitFraction;
    }
};

// Where a ray (in the shape's own frame, unit direction) enters a shape, at most maxT
// along it; false when it misses or starts inside.
bool RaySphere(const btVector3& o, const btVector3& d, float r, float maxT, float& t, btVector3& n) {
    // With a unit direction the quadratic's leading factor is 1. For o = (-5,0,0), d = (1,0,0) and
    // r = 1, b is -5, c is 24 and disc is 1, so t = 4 with normal (-1,0,0).
    float b = o.dot(d), c = o.length2() - r * r;
    if (c <= 0) return false;  // starts inside
    float disc = b * b - c;
    // From an origin outside, a positive b means the ray leads away from the sphere and both roots
    // lie behind it.
    if (disc < 0 || b > 0) return false;
    t = -b - std::sqrt(disc);
    if (t > maxT) return false;
    n = (o + d * t) / r;
    return true;
}

// Clips the ray against three pairs of parallel planes; it hits if the intervals overlap within
// maxT. For half extents of 1, o = (-3,0,0) and d = (1,0,0), the x pair gives 2 and 4, so t = 2
// with normal (-1,0,0).
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& half, float maxT, float& t, btVector3& n) {
    float tmin = 0, tmax = maxT;
    int axis = -1;
    float sign = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (o[i] < -half[i] || o[i] > half[i]) inside = false;
        // A ray parallel to these faces never crosses them, so it misses unless it already runs
        // between them; skipping the pair also avoids dividing by almost zero.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -half[i] || o[i] > half[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (-half[i] - o[i]) * inv, t2 = (half[i] - o[i]) * inv;
        // Moving in the positive direction enters through the negative face. The swap below covers
        // the opposite case.
        float s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        // The box is entered when the last of the three intervals is entered, so the largest near
        // value decides both the distance and the face.
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // An origin within all three pairs, faces included, counts as starting inside.
    if (inside || axis < 0) return false;
    t = tmin;
    n.setValue(0, 0, 0);
    n[axis] = sign;
    return true;
}

bool RayCapsule(const btVector3& o, const btVector3& d, float r, float halfH, int up, float maxT, float& t,
                btVector3& n) {
    // Inside when the origin is within r of the core segment.
    btVector3 core(0, 0, 0);
    core[up] = std::clamp(o[up], -halfH, halfH);
    if ((o - core).length2() <= r * r) return false;
    float best = maxT;
    bool found = false;
    // The side: a cylinder around the axis, solved across it.
    btVector3 op = o, dp = d;
    op[up] = 0;
    dp[up] = 0;
    // The flattened direction is no longer of unit length, so this quadratic keeps its leading
    // factor. It is near zero for a ray along the axis, which can meet just the caps.
    float a = dp.length2();
    if (a > 1e-12f) {
        float b = op.dot(dp), c = op.length2() - r * r;
        float disc = b * b - a * c;
        if (disc >= 0) {
            float tc = (-b - std::sqrt(disc)) / a;
            float h = o[up] + d[up] * tc;
            // The cylinder counts only along the straight part; past its ends the caps decide. For
            // r = 0.5, halfH = 0.5 and up = 1, a ray from (-2,0,0) along x has disc = 0.25, tc =
            // 1.5 and h = 0.
            if (tc >= 0 && tc <= best && h >= -halfH && h <= halfH) {
                best = tc;
                n = op + dp * tc;
                n /= r;
                found = true;
            }
        }
    }
    // The caps.
    for (float end : {-halfH, halfH}) {
        btVector3 centre(0, 0, 0);
        centre[up] = end;
        float tc;
        btVector3 nc;
        // Whole spheres can be tested because a ray reaching a sphere's buried half has already
        // entered the capsule elsewhere, at a smaller distance. Passing best as the limit discards
        // such later hits.
        if (RaySphere(o - centre, d, r, best, tc, nc) && tc <= best) {
            best = tc;
            n = nc;
            found = true;
        }
    }
    if (found) t = best;
    return found;
}

// A ray against one collider at its pose; world-space results.
bool RayCollider(const PhysCollider* pc, const btTransform& pose, const btVector3& from, const btVector3& dir,
                 float maxT, float& t, btVector3& normal) {
    const btCollisionShape* shape = pc->shape.get();
    if (!shape) return false;
    // The pose has no scale, so a distance found in the shape's frame is also the world distance.
    btTransform inv = pose.inverse();
    btVector3 o = inv * from, d = inv.getBasis() * dir;
    btVector3 n;
    bool hit = false;
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            hit = RaySphere(o, d, static_cast<const btSphereShape*>(shape)->getRadius(), maxT, t, n);
            break;
        case BOX_SHAPE_PROXYTYPE:
            // Bullet stores a box shrunk by its collision margin; this call returns the full size.
            hit = RayBox(o, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), maxT, t, n);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(shape);
            // getHalfHeight covers the straight part without the caps, as RayCapsule expects.
            hit = RayCapsule(o, d, c->getRadius(), c->getHalfHeight(), c->getUpAxis(), maxT, t, n);
            break;
        }
        default: {
            // Hulls: Bullet's GJK ray test.
            btVector3 to = from + dir * maxT;
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            // A collider without an object of its own is part of a body, and rayTestSingle gets
            // that body's object. The pose is passed separately, so the part's offset still
            // counts.
            btCollisionObject* obj = pc->object ? pc->object.get() : pc->body->body.get();
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), obj, shape, pose, cb);
            // A zero fraction means the ray began inside the hull, and a normal that doesn't face
            // the ray is no entry point.
            if (!cb.hasHit() || cb.m_closestHitFraction <= 0 || cb.m_hitNormalWorld.dot(dir) >= 0) return false;
            t = cb.m_closestHitFraction * maxT;
            // Already in world space, so this branch returns before the rotation the other shapes
            // need.
            normal = cb.m_hitNormalWorld.normalized();
            return true;
        }
    }
    if (!hit) return false;
    normal = (pose.getBasis() * n).normalized();
    return true;
}

// Walks the broadphase along the ray and tests each candidate collider exactly.
struct RayWalk : btBroadphaseRayCallback {
    const PhysicsWorld* world;
    LayerMask mask;
    QueryTriggerInteraction q;
    btVector3 from, dir;
    // Null keeps just the nearest hit. When set, each hit is appended and the range is never
    // shortened, so the walk covers the whole length.
    std::vector<RaycastHit>* all = nullptr;
    RaycastHit best;
    bool found = false;
    RayWalk(const PhysicsWorld* w, LayerMask m, QueryTriggerInteraction qi, const btVector3& f, const btVector3& d,
            float len)
        : world(w), mask(m), q(qi), from(f), dir(d) {
        for (int i = 0; i < 3; ++i) {
            // The broadphase uses the inverse direction and signs for its box tests; a very large
            // value stands in for dividing by zero.
            m_rayDirectionInverse[i] = d[i] == 0 ? BT_LARGE_FLOAT : 1.0f / d[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // Serves both as the broadphase's range and as the maxT given to RayCollider, so
        // shortening it in test() limits both.
        m_lambda_max = len;
    }
    void test(const PhysCollider* pc, const btTransform& pose) {
        // Layer and trigger checks come first because they cost less than the shape test.
        if (!world->QueryAccepts(pc, mask, q)) return;
        float t;
        btVector3 n;
        if (!RayCollider(pc, pose, from, dir, m_lambda_max, t, n)) return;
        RaycastHit h;
        h.point = FromBt(from + dir * t);
        h.normal = FromBt(n);
        h.distance = t;
        h.collider = pc->col;
        if (all) {
            all->push_back(h);
            return;
        }
        best = h;
        found = true;
        m_lambda_max = t;  // nothing further can be nearer
    }
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* p = static_cast<const PhysProxy*>(o->getUserPointer());
        if (!p) return true;
        if (p->collider) {
            test(p->collider, o->getWorldTransform());
        } else if (p->body) {
            // A body's colliders share one Bullet object, so each is placed by its local offset
            // and filtered separately. The hit then names the exact part, and a rejected part
            // doesn't hide the others.
            for (const PhysCollider* pc : p->body->solids) test(pc, o->getWorldTransform() * pc->local);
        }
        return true;
    }
};

// Expects a unit direction, since distances along the ray are reported as they are. On a miss, hit
// is left unchanged.
bool CastOnce(PhysicsWorld* w, const Vector3& origin, const Vector3& dir, float len, LayerMask mask,
              QueryTriggerInteraction q, RaycastHit& hit) {
    btVector3 from = ToBt(origin), d = ToBt(dir);
    RayWalk walk(w, mask, q, from, d, len);
    w->dynamics()->getBroadphase()->rayTest(from, from + d * len, walk);
    if (!walk.found) return false;
    hit = walk.best;
    return true;
}

}  // namespace

bool PhysicsWorld::QueryAccepts(const PhysCollider* pc, LayerMask mask, QueryTriggerInteraction q) const {
    const Collider* c = pc->col;
    // The layer is that of the collider's own object, which may differ from the layer of the body
    // it belongs to.
    if (!mask.Contains(c->gameObject()->layer)) return false;
    if (c->isTrigger && !HitsTriggers(q)) return false;
    return true;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction q) {
    Vector3 dir = direction.normalized();
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // distances.
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    PhysicsWorld* w = PhysicsWorld::Active();
    w->Flush();
    // True for infinity and also for finite distances of 10000 or more, which are cut to kFarRay.
    bool far = !(maxDistance < kFarRay);
    float len = far ? kFarRay : maxDistance;
    if (!CastOnce(w, origin, dir, len, mask, q, hit)) return false;
    // A hit at 250 is cast again over 251; the extra unit keeps the surface within range. If the
    // second cast finds nothing, the first result stands.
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
    // The cap applies here too, but without a second cast: far hits keep the distance found on the
    // long ray.
    float len = std::min(maxDistance, kFarRay);
    btVector3 from = ToBt(origin), d = ToBt(dir);
    RayWalk walk(w, mask, q, from, d, len);
    // Must be set before rayTest, or the walk would keep just the nearest hit.
    walk.all = &hits;
    w->dynamics()->getBroadphase()->rayTest(from, from + d * len, walk);
    // The broadphase doesn't deliver objects in order of distance. Hits at equal distance stay in
    // the order they were found.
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
    // Both transforms have the same rotation, so the sphere moves in a straight line and the
    // callback's from and to describe its whole path.
    btTransform a(btQuaternion::getIdentity(), ToBt(origin)), b(btQuaternion::getIdentity(), ToBt(origin + dir * len));
    SweepCallback cb(RayFilter{w, mask, q}, a.getOrigin(), b.getOrigin());
    w->dynamics()->convexSweepTest(&sphere, a, b, cb, 0.0f);
    if (!cb.found) return false;
    hit = cb.best;
    return true;
}

// Tests one shape directly, without the broadphase, the layer mask or the trigger setting. The hit
// is written only on success.
bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    PhysCollider* pc = state_;
    if (!pc || !pc->shape) return false;
    pc->world->Flush();
    btTransform pose;
    // A collider with its own Bullet object has its pose there; one that is part of a body gets it
    // from the body's pose and its local offset, as in RayWalk.
    if (pc->object)
        pose = pc->object->getWorldTransform();
    else if (pc->body && pc->body->body)
        pose = pc->body->body->getWorldTransform() * pc->local;
    else
        return false;
    float len = std::min(maxDistance, kFarRay);
    btVector3 from = ToBt(ray.origin), d = ToBt(ray.direction.normalized());
    float t;
    btVector3 n;
    if (!RayCollider(pc, pose, from, d, len, t, n)) return false;
    hit.point = FromBt(from + d * t);
    hit.normal = FromBt(n);
    hit.distance = t;
    hit.collider = const_cast<Collider*>(this);
    return true;
}
