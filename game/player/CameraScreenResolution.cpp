/*
 * Converts a fixed horizontal view angle into the vertical one the camera takes, then eases
 * between a resting and a widened angle each frame. Start finds the camera and the grapple and
 * sets the resting angle that Update works from.
 */
#include "game/player/CameraScreenResolution.h"

#include <cmath>

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "game/player/Grapple_Base.h"

GF_INSTALL(CameraScreenResolution) {
    GF_COMPONENT(CameraScreenResolution);
    GF_FIELDS(CameraScreenResolution, horizontalFOV, targetFov);
    GF_OPERATION(CameraScreenResolution, UpdateView);
}

float CameraScreenResolution::calcVertivalFOV(float hFOVInDeg, float aspectRatio) {
    // Halves the angle, divides its tangent by the aspect and doubles back: 60 degrees at 16:9
    // gives about 36 vertically.
    return 2.0f * std::atan(std::tan(hFOVInDeg * Mathf::Deg2Rad / 2.0f) / aspectRatio) * Mathf::Rad2Deg;
}

static float mainAspect() {
    Camera* m = Camera::main();
    return m ? m->aspect() : (float)Screen::width / (float)Screen::height;
}

void CameraScreenResolution::UpdateView() {
    if (cam) cam->fieldOfView = calcVertivalFOV(horizontalFOV, mainAspect());
}

void CameraScreenResolution::Start() {
    cam = GetComponent<Camera>();
    grapple = gameObject()->scene()->FindObjectOfType<Grapple_Base>();
    targetFov = calcVertivalFOV(horizontalFOV, mainAspect());
    if (cam) cam->fieldOfView = targetFov;
}

void CameraScreenResolution::Update() {
    if (!grapple || !cam) return;
    // Either rope mode widens the view. At 60 frames per second each frame closes about 1/15 of
    // the gap going out and 1/10 coming back.
    if (grapple->IsHooked || grapple->IsHookedToRigid)
        cam->fieldOfView = Mathf::Lerp(cam->fieldOfView, targetFov + 10, Time::deltaTime * 4);
    else
        cam->fieldOfView = Mathf::Lerp(cam->fieldOfView, targetFov, Time::deltaTime * 6);
}
