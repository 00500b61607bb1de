#pragma once
// Head look-at for humanoid figures: after the animation has posed the skeleton, turns the
// head bone towards a target, never further than `maxAngle` from where the body faces, and
// eases in and out so the head does not snap when the target crosses the limit.
#include "engine/core/behaviour.h"

class LookAtIK : public Behaviour {
public:
    Ref<Transform> head;     // the bone that turns
    Ref<Transform> target;   // what it looks at; none: the head keeps its animated pose
    float weight = 1;        // 0: the animated pose, 1: fully on the target
    float maxAngle = 70;     // degrees from the body's forward direction
    float maxDistance = 12;  // target further than this from the body: the head goes back to its animated pose
    float blendSpeed = 4;    // weight change per second towards its goal

    // The head's world rotation that points its forward axis (`headRotation` * +z) at
    // `aim` from `headPosition`, limited to `maxAngle` from `bodyForward`, blended by
    // `weight` from `headRotation`.
    static Quaternion Solve(const Quaternion& headRotation, const Vector3& headPosition, const Vector3& bodyForward,
                            const Vector3& aim, float maxAngle, float weight);
    float currentWeight() const { return current_; }

protected:
    void LateUpdate() override;

private:
    float current_ = 0;
};
