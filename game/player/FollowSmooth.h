#pragma once
// Eases this object towards another on chosen world axes, once per physics step.
#include "engine/core/behaviour.h"

class FollowSmooth : public Behaviour {
public:
    Ref<Transform> ObjToFollow;
    float smooth = 0.1f;
    float accuracy = 0.6f;
    bool x = false, y = false, z = false;
    Vector3 offset;

    void CalculateOffset();

    void FixedUpdate() override;
};
