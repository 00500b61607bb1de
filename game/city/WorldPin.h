#pragma once
// Keeps a screen-space UI element over a point of the town (a station's price board): each
// frame it moves to where the main camera shows `target` (plus `offset`, in world units),
// and off the screen while that point is behind the camera.
#include "engine/core/behaviour.h"
#include "engine/math/math.h"

class WorldPin : public Behaviour {
public:
    Ref<Transform> target;
    Vector3 offset;

protected:
    void LateUpdate() override;
};
