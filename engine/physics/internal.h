#pragma once
// Conversions and shape building shared by the physics sources.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/physics/physics.h"

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }

enum ColliderKind { kBox, kSphere, kCapsule, kMesh, kUnknown };
ColliderKind ColliderKindOf(const Collider* c);
Vector3 ColliderCenter(const Collider* c);
// A handful of settings flattened for change detection.
struct ParamSet {
    float v[20];
    int n = 0;
    void clear() { n = 0; }
    void push_back(float x) { v[n++] = x; }
    void insert(std::initializer_list<float> xs) {
        for (float x : xs) v[n++] = x;
    }
    bool operator==(const ParamSet& o) const {
        if (n != o.n) return false;
        for (int i = 0; i < n; ++i)
            if (v[i] != o.v[i]) return false;
        return true;
    }
    bool operator!=(const ParamSet& o) const { return !(*this == o); }
};
// The settings a collider's shape is built from.
void ColliderParams(const Collider* c, ParamSet& out);
// The shape at world scale `scale`; null when the collider has nothing to collide with (a
// mesh without vertices).
std::unique_ptr<btCollisionShape> BuildShape(const Collider* c, const Vector3& scale);

inline bool IsIdentity(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    btQuaternion q = t.getRotation();
    return o.length2() < 1e-12f && std::fabs(std::fabs(q.w()) - 1.0f) < 1e-7f;
}

inline bool NearlySame(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-7f;
}
