#pragma once
// The camera: a perspective view looking along its transform's forward (+z). Screen points
// are pixels with the origin at the bottom left; z is the distance along the view direction.
#include "engine/core/behaviour.h"
#include "engine/math/math.h"

class Camera : public Behaviour {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor = Color(0.55f, 0.78f, 0.95f, 1);
    // Lower depth draws first when several cameras render.
    float depth = 0;

    // Width over height; follows the screen unless set.
    float aspect() const;
    void SetAspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_ = 0; }
    int pixelWidth() const;
    int pixelHeight() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    Ray ScreenPointToRay(const Vector3& screenPixels) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screenPixels) const;

    // The first enabled camera tagged "MainCamera" in the active scene, else the first
    // enabled camera, else nullptr.
    static Camera* main();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float aspect_ = 0;
};
