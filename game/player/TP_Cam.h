#pragma once
// Third-person mouse look: steers the player with the pointer axes and, while the hook
// reels, flies the main camera towards a marker looking at the player.
#include "engine/core/behaviour.h"

class Grapple_Base;
class Image;

class TP_Cam : public Behaviour {
public:
    Vector3 CameraStandard;
    Ref<Transform> CameraExpected;
    float CameraSmoother = 2;
    Ref<Grapple_Base> Grapple;
    Ref<Image> Cursor;
    float RotX = 0, RotY = 0;
    float HorizontalSensitivity = 3;
    float VerticalSensitivity = 1;
    float SmoothingFactor = 0;
    Ref<GameObject> Player;

    void Rotate();

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
};
