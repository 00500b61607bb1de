#pragma once
// Keeps the same horizontal view on every screen shape, and widens it by 10 degrees while
// the rope is out.
#include "engine/core/behaviour.h"

class Grapple_Base;
class Camera;

class CameraScreenResolution : public Behaviour {
public:
    float horizontalFOV = 60;
    float targetFov = 0;
    Ref<Grapple_Base> grapple;
    Ref<Camera> cam;

    // Vertical field of view (degrees) for a horizontal one on a screen of width / height.
    static float calcVertivalFOV(float hFOVInDeg, float aspectRatio);
    void UpdateView();

    void Start() override;
    void Update() override;
};
