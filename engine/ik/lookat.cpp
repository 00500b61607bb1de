#include "engine/ik/lookat.h"

#include <cmath>

#include "engine/assets/fields.h"

GF_INSTALL(IkLookat) {
    GF_COMPONENT(LookAtIK);
    GF_FIELDS(LookAtIK, head, target, weight, maxAngle, maxDistance, blendSpeed);
}

namespace {
// `dir` turned towards `limit`'s side until it lies within `maxDegrees` of `limit`.
Vector3 ClampCone(const Vector3& dir, const Vector3& limit, float maxDegrees) {
    float angle = Vector3::Angle(limit, dir);
    if (angle <= maxDegrees || angle < 1e-4f) return dir;
    Vector3 axis = Vector3::Cross(limit, dir);
    if (axis.sqrMagnitude() < 1e-10f) axis = Vector3::up();  // straight behind: turn about the vertical
    return (Quaternion::AngleAxis(maxDegrees, axis) * limit).normalized();
}
}  // namespace

Quaternion LookAtIK::Solve(const Quaternion& headRotation, const Vector3& headPosition, const Vector3& bodyForward,
                           const Vector3& aim, float maxAngle, float weight) {
    Vector3 to = (aim - headPosition).normalized();
    if (to.sqrMagnitude() < 0.5f) return headRotation;
    Vector3 body = bodyForward.normalized();
    if (body.sqrMagnitude() > 0.5f) to = ClampCone(to, body, std::fmax(maxAngle, 0.0f));
    Vector3 forward = headRotation * Vector3::forward();
    Quaternion turned = Quaternion::FromToRotation(forward, to) * headRotation;
    return Quaternion::Slerp(headRotation, turned, weight);
}

void LookAtIK::LateUpdate() {
    Transform* h = head.get();
    Transform* t = target.get();
    if (!h) return;
    // The range is judged from the body, not the head: the head's place is only worked out
    // (down the freshly posed skeleton) for a figure that actually turns it.
    bool wanted = t && weight > 0 && Vector3::Distance(t->position(), transform()->position()) <= maxDistance;
    float goal = wanted ? Mathf::Clamp01(weight) : 0.0f;
    float step = blendSpeed * Time::deltaTime;
    current_ = current_ < goal ? std::fmin(goal, current_ + step) : std::fmax(goal, current_ - step);
    if (current_ <= 0 || !t) return;
    h->SetRotation(Solve(h->rotation(), h->position(), transform()->forward(), t->position(), maxAngle, current_));
}
