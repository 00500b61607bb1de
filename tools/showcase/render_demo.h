#pragma once
// A small showcase scene for the renderer: ground, lit houses, instanced trees, a skinned
// running humanoid and a giant, a coin sprite, a rope line, sparks and speed lines, fog and
// blob shadows. The screenshot tool, the golden-image test and the benchmark draw it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/render/image.h"
#include "engine/render/mesh.h"

class Scene;
class GameObject;
struct UIDrawList;

// A procedural low-poly humanoid: one skinned mesh over eleven bone objects.
struct HumanoidRig {
    GameObject* root = nullptr;
    std::vector<Transform*> bones;  // hips, spine, head, arm/forearm L, arm/forearm R, thigh/shin L, thigh/shin R
    enum Bone { Hips, Spine, Head, UpperArmL, ForeArmL, UpperArmR, ForeArmR, ThighL, ShinL, ThighR, ShinR, Count };
};
struct HumanoidLook {
    Color skin = Color(1.0f, 0.8f, 0.62f);
    Color shirt = Color(0.18f, 0.55f, 0.98f);
    Color pants = Color(0.22f, 0.24f, 0.36f);
    Color hair = Color(0.36f, 0.22f, 0.12f);
};
HumanoidRig BuildHumanoid(Scene& scene, const std::string& name, const HumanoidLook& look = {},
                          Transform* parent = nullptr);
// A running pose at phase t (radians); 0 stands upright.
void PoseRun(const HumanoidRig& rig, float t, float amount = 1);

// Poses the rig it is given every frame (the demo's stand-in for an animator).
class DemoRunCycle : public Behaviour {
public:
    std::vector<Ref<Transform>> bones;
    float speed = 9;
    float phase = 0;

protected:
    void Update() override;
};

// Generated sprite pictures.
std::shared_ptr<Image2D> MakeCoinImage(int size = 64);
std::shared_ptr<Image2D> MakeHeartImage(int size = 64);

// Builds the demo into `scene` (a SceneManager builder).
bool BuildRenderDemo(Scene& scene, const std::string& name);
// A UI panel as a draw list (panel, picture, fill bar, button) for runs without the UI
// facility; sized for a w x h screen.
void BuildDemoPanel(UIDrawList& list, int w, int h, float fill = 0.65f);
// A field of `count` flat-shaded spheres and boxes: about `triangles` triangles in view.
bool BuildTriangleField(Scene& scene, int triangles);
