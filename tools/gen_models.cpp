// Writes the procedural models and the humanoid's clips into content/:
//   models/box.model, models/cylinder.model, models/capsule.model   unit props
//   models/humanoid.model                                         21-bone rig, skinned body
//   anim/humanoid/Idle.clip, anim/humanoid/Run.clip      keyframed in code below
//   anim/humanoid.controller.json                                  Idle <-> Run by triggers
// Usage: gen_models [content folder]   (default: the source tree's content/)
// The output is checked in; run again after changing this file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/mesh_data.h"
#include "engine/assets/json_text.h"
#include "tools/gen_common.h"
#include "tools/gen_rig.h"

using json = nlohmann::ordered_json;

namespace {

using gen::ClipWriter;
using gen::R;
using gen::Write;

// Serves the clips and the controller, which are written as JSON text; the models go through
// gen::WriteModel instead. Ordered JSON keeps keys in the order they were added.
std::string Pretty(const json& j) { return JsonText::Write(j, JsonText::kRecords); }

// ---- props ------------------------------------------------------------------------------

ModelData Prop(const std::string& name, void (*build)(MeshData&)) {
    // `build` is a plain function pointer, so only a lambda without captures can be passed. It
    // must add its geometry between BeginPart and EndPart, and the mesh is copied into the model
    // only once the part is closed.
    ModelData m;
    m.name = name;
    MeshData md;
    md.name = name;
    MeshBuild::BeginPart(md, name);
    build(md);
    MeshBuild::EndPart(md);
    m.meshes.push_back(md);
    return m;
}

// ---- the humanoid -----------------------------------------------------------------------
// Rest pose: standing, arms out to the sides (x right, y up, z forward), about 1.8 tall.

struct BoneSpec {
    const char* name;
    // Null for the root bone.
    const char* parent;
    // Measured from the parent's origin, not from the ground: the head's height is 1.0 + 0.1 +
    // 0.18 + 0.24 + 0.08 = 1.6.
    Vector3 offset;
};
// A parent must come before its children, because Humanoid() looks it up among the bones already
// added and RigTree::Nest() attaches from the last bone back. Left is negative x.
const BoneSpec kBones[] = {
    {"hips", nullptr, {0, 1.0f, 0}},
    {"spine", "hips", {0, 0.1f, 0}},
    {"chest", "spine", {0, 0.18f, 0}},
    {"neck", "chest", {0, 0.24f, 0}},
    {"head", "neck", {0, 0.08f, 0}},
    {"shoulder.L", "chest", {-0.08f, 0.18f, 0}},
    {"upperarm.L", "shoulder.L", {-0.1f, 0, 0}},
    {"forearm.L", "upperarm.L", {-0.27f, 0, 0}},
    {"hand.L", "forearm.L", {-0.25f, 0, 0}},
    {"shoulder.R", "chest", {0.08f, 0.18f, 0}},
    {"upperarm.R", "shoulder.R", {0.1f, 0, 0}},
    {"forearm.R", "upperarm.R", {0.27f, 0, 0}},
    {"hand.R", "forearm.R", {0.25f, 0, 0}},
    {"thigh.L", "hips", {-0.1f, -0.05f, 0}},
    {"shin.L", "thigh.L", {0, -0.42f, 0}},
    {"foot.L", "shin.L", {0, -0.43f, 0}},
    {"toe.L", "foot.L", {0, -0.06f, 0.13f}},
    {"thigh.R", "hips", {0.1f, -0.05f, 0}},
    {"shin.R", "thigh.R", {0, -0.42f, 0}},
    {"foot.R", "shin.R", {0, -0.43f, 0}},
    {"toe.R", "foot.R", {0, -0.06f, 0.13f}},
};

const Color kSkin{0.93f, 0.76f, 0.62f}, kShirt{0.2f, 0.45f, 0.75f}, kPants{0.25f, 0.25f, 0.3f},
    kShoes{0.35f, 0.2f, 0.12f}, kHair{0.3f, 0.18f, 0.1f}, kBelt{0.15f, 0.12f, 0.1f};

// Builds the skeleton first, since every body part is placed through the rest matrices and bound
// by bone index. Each part follows one bone rigidly, so neighbouring parts overlap a little to
// stay joined when a joint bends.
ModelData Humanoid() {
    ModelData m;
    m.name = "humanoid";
    for (const BoneSpec& b : kBones) {
        BoneData bd;
        bd.name = b.name;
        bd.parent = b.parent ? m.skeleton.Find(b.parent) : -1;
        bd.position = b.offset;
        m.skeleton.bones.push_back(bd);
    }
    // Taken after the last bone is added, so that the matrices can be indexed by bone index.
    std::vector<Matrix4x4> rest = m.skeleton.RestMatrices();
    MeshData md;
    md.name = "body";
    // A part sits on its bone: `at` is in the bone's frame at rest.
    auto bone = [&](const char* n) { return m.skeleton.Find(n); };
    // `n` has to name a bone in kBones, because the index found is used unchecked.
    auto place = [&](const char* n, const Vector3& at, const Quaternion& r = Quaternion::identity()) {
        return rest[(size_t)bone(n)] * Matrix4x4::TRS(at, r, Vector3::one());
    };
    auto box = [&](const char* part, const char* b, Vector3 at, Vector3 size, const Color& c) {
        MeshBuild::BeginPart(md, part);
        MeshBuild::Box(md, size, place(b, at), c, bone(b));
        MeshBuild::EndPart(md);
    };
    // `dir` is a unit vector, as it also scales the offset to the limb's middle. The capsule is
    // one radius longer than the limb, half at each end: an upper arm of 0.27 with radius 0.055
    // spans -0.0275 to 0.2975 from its joint.
    auto limb = [&](const char* part, const char* b, Vector3 dir, float len, float radius, const Color& c) {
        // A capsule from the bone's origin along `dir`.
        Quaternion r = Quaternion::FromToRotation(Vector3::up(), dir);
        MeshBuild::BeginPart(md, part);
        MeshBuild::Capsule(md, radius, len + radius, 6, 1, place(b, dir * (len / 2), r), c, bone(b));
        MeshBuild::EndPart(md);
    };
    box("pelvis", "hips", {0, 0, 0}, {0.32f, 0.16f, 0.2f}, kPants);
    // Slightly wider and deeper than the pelvis, so the belt stands out instead of sharing its
    // side faces.
    box("belt", "hips", {0, 0.09f, 0}, {0.33f, 0.04f, 0.21f}, kBelt);
    box("belly", "spine", {0, 0.09f, 0}, {0.3f, 0.18f, 0.18f}, kShirt);
    box("torso", "chest", {0, 0.12f, 0}, {0.4f, 0.26f, 0.22f}, kShirt);
    MeshBuild::BeginPart(md, "neck");
    MeshBuild::Cylinder(md, 0.05f, 0.1f, 6, place("neck", {0, 0.03f, 0}), kSkin, bone("neck"));
    MeshBuild::EndPart(md);
    box("head", "head", {0, 0.12f, 0}, {0.22f, 0.25f, 0.23f}, kSkin);
    box("hair", "head", {0, 0.25f, -0.01f}, {0.23f, 0.05f, 0.24f}, kHair);
    box("nose", "head", {0, 0.1f, 0.125f}, {0.04f, 0.05f, 0.03f}, kSkin);
    for (const char* side : {"L", "R"}) {
        // Mirrors the arms, which run along x; the legs point down on both sides and need no sign.
        float s = side[0] == 'L' ? -1.0f : 1.0f;
        auto n = [&](const char* base) { return std::string(base) + "." + side; };
        // The limb lengths here and below repeat the offset of the next bone in kBones (0.27 is
        // the forearm's, 0.42 the shin's), so change the two together.
        limb(n("upperarm").c_str(), n("upperarm").c_str(), {s, 0, 0}, 0.27f, 0.055f, kShirt);
        limb(n("forearm").c_str(), n("forearm").c_str(), {s, 0, 0}, 0.25f, 0.048f, kSkin);
        box(n("hand").c_str(), n("hand").c_str(), {s * 0.05f, 0, 0}, {0.1f, 0.04f, 0.08f}, kSkin);
        limb(n("thigh").c_str(), n("thigh").c_str(), {0, -1, 0}, 0.42f, 0.075f, kPants);
        limb(n("shin").c_str(), n("shin").c_str(), {0, -1, 0}, 0.43f, 0.06f, kPants);
        box(n("foot").c_str(), n("foot").c_str(), {0, -0.03f, 0.04f}, {0.1f, 0.07f, 0.18f}, kShoes);
        box(n("toe").c_str(), n("toe").c_str(), {0, 0, 0.03f}, {0.1f, 0.05f, 0.07f}, kShoes);
    }
    m.meshes.push_back(md);
    return m;
}

// ---- clips ------------------------------------------------------------------------------

const float kArmDown = 78;  // degrees from the rest pose's arms-out

// Standing and breathing: the chest rises a little, arms hang and sway.
json IdleClip(const SkeletonData& sk) {
    const float len = 2.0f;
    ClipWriter w{sk, {}};
    const int keys = 4;
    // Five keys for four intervals: the last, at 2 s, repeats the pose of the first so the loop
    // closes without a jump. `ph` runs 0, 1, 0, -1, 0.
    for (int i = 0; i <= keys; ++i) {
        float t = len * (float)i / keys;
        float ph = std::sin(2 * Mathf::PI * (float)i / keys);
        // Sinks from the rest height of 1.0 to 0.99 at ph = -1, passing 0.995 at ph = 0. The 1.0
        // repeats the hips' offset in kBones.
        w.Pos("hips", t, {0, 1.0f - 0.01f * (1 - ph) * 0.5f, 0});
        w.Rot("spine", t, 1.5f * ph, 0, 0);
        // Leans against the spine's tilt, so the two largely cancel and the upper body stays near
        // upright.
        w.Rot("chest", t, -2.0f * ph, 0, 0);
        w.Rot("head", t, 1.0f * ph, 0, 0);
        // The left arm points along negative x at rest, so a positive z angle lowers it; the right
        // arm needs the opposite sign.
        w.Rot("upperarm.L", t, 2 * ph, 0, kArmDown + 2 * ph);
        w.Rot("upperarm.R", t, 2 * ph, 0, -kArmDown - 2 * ph);
        // Constant keys, so that this clip also has tracks for the forearms and thighs that
        // RunClip poses.
        w.Rot("forearm.L", t, 0, 10, 0);
        w.Rot("forearm.R", t, 0, -10, 0);
        w.Rot("thigh.L", t, 0, 0, 0);
        w.Rot("thigh.R", t, 0, 0, 0);
    }
    return {{"name", "Idle"}, {"length", R(len)}, {"loop", true}, {"tracks", w.Tracks()}};
}

// A jogging cycle: legs and arms swing opposite, the body bobs twice per cycle, and the
// root track carries the character forward at 5 units per second.
json RunClip(const SkeletonData& sk) {
    const float len = 0.7f, speed = 5.0f;
    ClipWriter w{sk, {}};
    const int keys = 8;
    for (int i = 0; i <= keys; ++i) {
        float u = (float)i / keys, t = len * u;
        float s = std::sin(2 * Mathf::PI * u), c = std::cos(2 * Mathf::PI * u);
        // The absolute value gives two peaks per cycle, at u = 0 and 0.5, lifting the hips from
        // 0.96 to 1.01.
        float bob = std::fabs(std::cos(2 * Mathf::PI * u));
        w.Pos("hips", t, {0, 0.96f + 0.05f * bob, 0});
        w.Rot("hips", t, 0, 8 * s, 0);
        // Leans forward 8 degrees and twists against the hips; the head then takes back 6 degrees
        // of lean and part of the twist.
        w.Rot("spine", t, 8, -10 * s, 0);
        w.Rot("head", t, -6, 4 * s, 0);
        // Negative x swings a leg forward.
        w.Rot("thigh.L", t, -38 * s, 0, 0);
        w.Rot("thigh.R", t, 38 * s, 0, 0);
        // Stays within 0 to 70 degrees, so the knee never bends backwards. It is a quarter cycle
        // off the thigh: the left knee is fully folded at u = 0, while that thigh passes the
        // middle on its way forward.
        w.Rot("shin.L", t, 35 + 35 * c, 0, 0);
        w.Rot("shin.R", t, 35 - 35 * c, 0, 0);
        w.Rot("foot.L", t, -10 * s, 0, 0);
        w.Rot("foot.R", t, 10 * s, 0, 0);
        // Opposite in sign to the thigh on the same side, so at u = 0.25 the left leg is forward
        // and the left arm back.
        w.Rot("upperarm.L", t, 40 * s, 0, kArmDown);
        w.Rot("upperarm.R", t, -40 * s, 0, -kArmDown);
        w.Rot("forearm.L", t, 0, 70, 0);  // positive y bends the left elbow forward
        w.Rot("forearm.R", t, 0, -70, 0);
    }
    // Each key is time, x, y, z. One cycle covers 0.7 * 5 = 3.5 units along z; the hips track has
    // no forward motion of its own, so changing `len` or `speed` alters only this distance and the
    // timing.
    json root{{"position", {{0, 0, 0, 0}, {R(len), 0, 0, R(len * speed)}}}};
    return {{"name", "Run"}, {"length", R(len)}, {"loop", true}, {"tracks", w.Tracks()}, {"root", root}};
}

// Clip names are the paths main() writes under anim/, without the extension, so rename both
// together. Conditions refer to parameters: "Run" is the trigger, "Running" the state. In the
// blend, speed 0 is pure Idle and 1 pure Run. Malformed text makes parse throw when the generator
// runs.
json Controller() {
    return json::parse(R"({
  "name": "humanoid",
  "parameters": [
    {"name": "Run", "type": "trigger"},
    {"name": "Idle", "type": "trigger"},
    {"name": "speed", "type": "float", "default": 0}
  ],
  "layers": [{
    "name": "Base Layer",
    "defaultState": "Idle",
    "states": [
      {"name": "Idle", "clip": "humanoid/Idle"},
      {"name": "Running", "clip": "humanoid/Run"},
      {"name": "Locomotion", "blend": {"parameter": "speed", "motions": [
        {"clip": "humanoid/Idle", "threshold": 0}, {"clip": "humanoid/Run", "threshold": 1}]}}
    ],
    "transitions": [
      {"from": "Idle", "to": "Running", "duration": 0.15, "conditions": [{"parameter": "Run", "mode": "if"}]},
      {"from": "Running", "to": "Idle", "duration": 0.2, "conditions": [{"parameter": "Idle", "mode": "if"}]},
      {"from": "Locomotion", "to": "Idle", "duration": 0.2, "conditions": [{"parameter": "Idle", "mode": "if"}]}
    ]
  }]
})");
}

}  // namespace

int main(int argc, char** argv) {
    // Set before anything is written, since the paths below are relative to it.
    gen::root = argc > 1 ? argv[1] : std::string(GF_SOURCE_DIR) + "/content";
    // Combined with &=, which does not short-circuit: after a failed write the remaining files are
    // still attempted, and the exit code becomes 1.
    bool ok = true;
    ok &= gen::WriteModel(
        "models/box.model",
        (Prop("box", [](MeshData& md) { MeshBuild::Box(md, Vector3::one(), Matrix4x4::identity(), Color::white()); })));
    ok &= gen::WriteModel("models/cylinder.model", (Prop("cylinder", [](MeshData& md) {
                              MeshBuild::Cylinder(md, 0.5f, 2, 12, Matrix4x4::identity(), Color::white());
                          })));
    ok &= gen::WriteModel("models/capsule.model", (Prop("capsule", [](MeshData& md) {
                              MeshBuild::Capsule(md, 0.5f, 2, 10, 3, Matrix4x4::identity(), Color::white());
                          })));
    // Kept in a variable because the clips need its skeleton to turn bone names into track paths.
    ModelData human = Humanoid();
    ok &= gen::WriteModel("models/humanoid.model", human);
    ok &= gen::WriteClip("anim/humanoid/Idle.clip", Pretty(IdleClip(human.skeleton)));
    ok &= gen::WriteClip("anim/humanoid/Run.clip", Pretty(RunClip(human.skeleton)));
    ok &= Write("anim/humanoid.controller.json", Pretty(Controller()));
    return ok ? 0 : 1;
}
