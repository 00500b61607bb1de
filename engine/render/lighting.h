#pragma once
// The scene's light: one directional light and an ambient term, plus distance fog. A scene
// without these components renders with the defaults below (a bright sunny day).
#include "engine/core/behaviour.h"
#include "engine/math/math.h"

// A directional light shining along its transform's forward.
class Light : public Behaviour {
public:
    Color color = Color(1, 0.96f, 0.88f, 1);
    float intensity = 1.0f;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// The values a scene renders with; RenderSettings overrides them per scene.
struct RenderEnvironment {
    Color ambientSkyColor = Color(0.62f, 0.66f, 0.74f, 1);
    Color ambientGroundColor = Color(0.42f, 0.38f, 0.34f, 1);
    bool fog = true;
    Color fogColor = Color(0.72f, 0.85f, 0.96f, 1);
    float fogStartDistance = 30;
    float fogEndDistance = 160;
};

// Ambient light and fog for the scene it sits in; the first enabled one wins.
class RenderSettings : public Behaviour {
public:
    Color ambientSkyColor = RenderEnvironment{}.ambientSkyColor;
    Color ambientGroundColor = RenderEnvironment{}.ambientGroundColor;
    bool fog = RenderEnvironment{}.fog;
    Color fogColor = RenderEnvironment{}.fogColor;
    float fogStartDistance = RenderEnvironment{}.fogStartDistance;
    float fogEndDistance = RenderEnvironment{}.fogEndDistance;

protected:
    void OnEnable() override;
    void OnDisable() override;
};
