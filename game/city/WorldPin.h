#pragma once
// Keeps a screen-space UI element over a point of the town (a station's price board): each
// frame it moves to where the main camera shows `target` (plus `offset`, in world units),
// and off the screen while that point is behind the camera. With a CanvasGroup it fades
// out while it does not fit on the screen or lies under a shown panel or the top bar, so
// that no half board peeks out from behind them.
#include "engine/core/behaviour.h"
#include "engine/math/math.h"

class CityUI;

class WorldPin : public Behaviour {
public:
    Ref<Transform> target;
    Vector3 offset;

    // The part of the way to shown or hidden one frame covers.
    static constexpr float kFade = 0.25f;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    Ref<CityUI> city_;
};
