// Writes the running character, the city walker and the level content around them into content/:
//   models/hero.model, models/walker.model            on the humanoid's 21-bone rig (models/humanoid.model)
//   anim/hero/*.clip, anim/hero.controller.json    run, fall, hang, idle, bump, three slashes
//   anim/walker/*.clip, anim/walker.controller.json  idle, walk, run blended by "speed"
//   prefabs/hero.json, prefabs/walker.json          the models with their animators, ready to place
//   levels/test.json                                the first test level
// The player, HUD and scene files that place these are written by hand (docs/player-content.md).
// Usage: gen_hero [content folder]   (default: the source tree's content/)
// The output is checked in; run again after changing this file. The rig is read from
// models/humanoid.model so that every character shares the same bones and clips retarget.
// Sections, in order: the characters, clips, controllers, templates and scenes, the test
// level (main, at its end, writes them all).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/mesh_data.h"
#include "tools/gen_common.h"
#include "tools/gen_course.h"
#include "tools/gen_rig.h"

using json = nlohmann::ordered_json;

namespace {

using gen::ClipWriter;
using gen::Comp;
using gen::Hex;
using gen::Obj;
using gen::Pretty;
using gen::R;
using gen::V;
using gen::Write;

// ---- the characters ---------------------------------------------------------------------

SkeletonData g_rig;

struct Look {
    Color skin, hair, top, topDark, pants, boots, belt, scarf;
    bool armed = false;  // sword in the right hand, grappling gun in the left, gas tanks on the hips
};

// Bright, chunky and high-contrast so it reads from behind at phone size: a red jacket,
// a yellow scarf whose tail flies behind, a big head and big fists.
const Look kHeroLook{{1.0f, 0.8f, 0.64f}, {0.3f, 0.17f, 0.1f},  {0.93f, 0.2f, 0.16f},
                     {0.66f, 0.1f, 0.1f}, {0.16f, 0.22f, 0.5f}, {0.34f, 0.2f, 0.1f},
                     {0.3f, 0.2f, 0.12f}, {1.0f, 0.82f, 0.12f}, true};
// The same person off duty in the city: teal shirt, shorts colours, no gear.
const Look kWalkerLook{{1.0f, 0.8f, 0.64f},  {0.16f, 0.11f, 0.1f},  {0.1f, 0.7f, 0.66f},
                       {0.06f, 0.5f, 0.48f}, {0.95f, 0.75f, 0.45f}, {0.95f, 0.95f, 0.95f},
                       {0.4f, 0.28f, 0.16f}, {0.96f, 0.4f, 0.3f},   false};

ModelData Character(const std::string& name, const Look& k) {
    ModelData m;
    m.name = name;
    m.skeleton = g_rig;
    MeshData md;
    md.name = "body";
    std::vector<MeshData> extra;  // the weapons, each drawn on its own
    gen::RigParts parts(md, m.skeleton);
    const Quaternion id = Quaternion::identity();
    const Color dark{0.1f, 0.08f, 0.1f}, white{0.97f, 0.97f, 0.97f};

    parts.Box("pelvis", "hips", {0, 0, 0}, {0.34f, 0.18f, 0.22f}, k.pants);
    parts.Box("belt", "hips", {0, 0.09f, 0}, {0.36f, 0.05f, 0.24f}, k.belt);
    parts.Box("belly", "spine", {0, 0.09f, 0}, {0.32f, 0.2f, 0.2f}, k.top);
    parts.Box("torso", "chest", {0, 0.12f, 0}, {0.44f, 0.28f, 0.25f}, k.top);
    parts.Box("collar", "chest", {0, 0.24f, 0}, {0.3f, 0.06f, 0.22f}, k.topDark);
    // The back panel is what the camera sees most of the time: a darker stripe gives the
    // torso a shape instead of a flat block.
    parts.Box("back", "chest", {0, 0.08f, -0.13f}, {0.2f, 0.3f, 0.02f}, k.topDark);
    parts.Box("scarf", "neck", {0, 0.0f, 0}, {0.24f, 0.08f, 0.24f}, k.scarf);
    parts.Box("scarf.tail", "chest", {0.06f, 0.08f, -0.2f}, {0.1f, 0.3f, 0.04f}, k.scarf,
              Quaternion::Euler(-35, 0, 12));
    parts.Cylinder("neck", "neck", {0, 0.03f, 0}, 0.055f, 0.1f, 6, k.skin, id);

    // Head: a little oversized on purpose so the face and hair carry at a small size.
    parts.Box("head", "head", {0, 0.14f, 0.01f}, {0.28f, 0.3f, 0.28f}, k.skin);
    parts.Box("hair", "head", {0, 0.3f, -0.01f}, {0.31f, 0.08f, 0.31f}, k.hair);
    parts.Box("hair.back", "head", {0, 0.17f, -0.13f}, {0.31f, 0.22f, 0.06f}, k.hair);
    parts.Box("hair.fringe", "head", {0.04f, 0.26f, 0.14f}, {0.24f, 0.07f, 0.04f}, k.hair);
    for (int i = 0; i < 3; ++i) {
        float x = -0.09f + 0.09f * (float)i;
        parts.Box("hair.spike" + std::to_string(i), "head", {x, 0.33f, -0.09f}, {0.08f, 0.14f, 0.08f}, k.hair,
                  Quaternion::Euler(-40, 0, -15 + 15 * (float)i));
    }
    if (k.armed) {
        // A headband in the scarf's colour, knotted at the back of the head: the part of the
        // head the chase camera sees.
        parts.Box("band", "head", {0, 0.23f, 0}, {0.33f, 0.06f, 0.33f}, k.scarf);
        parts.Box("band.knot", "head", {0, 0.22f, -0.18f}, {0.1f, 0.09f, 0.05f}, k.scarf);
    }
    parts.Box("eye.L", "head", {-0.065f, 0.16f, 0.15f}, {0.05f, 0.06f, 0.02f}, dark);
    parts.Box("eye.R", "head", {0.065f, 0.16f, 0.15f}, {0.05f, 0.06f, 0.02f}, dark);
    parts.Box("nose", "head", {0, 0.11f, 0.155f}, {0.035f, 0.05f, 0.03f}, k.skin);

    for (const char* side : {"L", "R"}) {
        float s = side[0] == 'L' ? -1.0f : 1.0f;
        auto n = [&](const char* base) { return std::string(base) + "." + side; };
        parts.Box(n("pad"), n("shoulder"), {s * 0.1f, 0.02f, 0}, {0.16f, 0.1f, 0.18f}, k.topDark);
        parts.Limb(n("upperarm"), n("upperarm"), {s, 0, 0}, 0.27f, 0.062f, k.top);
        parts.Limb(n("forearm"), n("forearm"), {s, 0, 0}, 0.25f, 0.052f, k.armed ? k.top : k.skin);
        parts.Box(n("cuff"), n("forearm"), {s * 0.22f, 0, 0}, {0.06f, 0.12f, 0.12f}, k.armed ? k.belt : k.topDark);
        parts.Box(n("hand"), n("hand"), {s * 0.05f, 0, 0}, {0.1f, 0.1f, 0.1f}, k.skin);
        parts.Limb(n("thigh"), n("thigh"), {0, -1, 0}, 0.42f, 0.085f, k.pants);
        parts.Limb(n("shin"), n("shin"), {0, -1, 0}, 0.43f, 0.068f, k.armed ? k.pants : k.skin);
        parts.Box(n("boot"), n("shin"), {0, -0.33f, 0.01f}, {0.16f, 0.2f, 0.17f}, k.boots);
        parts.Box(n("foot"), n("foot"), {0, -0.03f, 0.05f}, {0.14f, 0.08f, 0.22f}, k.boots);
        parts.Box(n("toe"), n("toe"), {0, 0, 0.03f}, {0.14f, 0.06f, 0.08f}, k.boots);
    }

    if (k.armed) {
        // Gas tanks of the hook gear, slung on the hips and pointing back.
        for (float s : {-1.0f, 1.0f}) {
            parts.Cylinder(s < 0 ? "tank.L" : "tank.R", "hips", {s * 0.23f, 0.0f, -0.08f}, 0.06f, 0.34f, 6,
                           {0.78f, 0.82f, 0.86f}, Quaternion::Euler(90, 0, 0));
            parts.Box(s < 0 ? "tank.cap.L" : "tank.cap.R", "hips", {s * 0.23f, 0.0f, -0.26f}, {0.09f, 0.09f, 0.04f},
                      k.scarf);
        }
        // Sword in the right fist. The blade leaves the fist along the hand's up axis tipped
        // back, so with the arm hanging it sticks out to the side and behind: a clear line in
        // the silhouette from the chase camera. The weapons are meshes of their own, placed on
        // the hands by the template, so that a fall can drop them.
        Quaternion bladeRot = Quaternion::Euler(-40, 0, 0);  // hand's up tipped towards its back
        Vector3 bladeDir = bladeRot * Vector3::up();
        const Vector3 grip{0.06f, 0, 0};
        MeshData sword;
        sword.name = "sword";
        auto part = [](MeshData& d, const std::string& name, Vector3 at, Vector3 size, const Color& c,
                       const Quaternion& r = Quaternion::identity()) {
            MeshBuild::BeginPart(d, name);
            MeshBuild::Box(d, size, Matrix4x4::TRS(at, r, Vector3::one()), c);
            MeshBuild::EndPart(d);
        };
        part(sword, "sword.grip", grip, {0.04f, 0.2f, 0.04f}, dark, bladeRot);
        part(sword, "sword.guard", grip + bladeDir * 0.1f, {0.07f, 0.04f, 0.2f}, {1.0f, 0.76f, 0.12f}, bladeRot);
        part(sword, "sword.blade", grip + bladeDir * 0.55f, {0.025f, 0.86f, 0.09f}, {0.86f, 0.92f, 0.98f}, bladeRot);
        part(sword, "sword.edge", grip + bladeDir * 0.55f + bladeRot * Vector3{0, 0, 0.05f}, {0.028f, 0.86f, 0.02f},
             white, bladeRot);
        // Grappling gun in the left fist, barrel forward; the bright hook tip is a mesh of its
        // own (the hook shown on the gun while none is out).
        MeshData gunMesh, tip;
        gunMesh.name = "gun";
        tip.name = "gunhook";
        part(gunMesh, "gun.body", {0, 0, 0}, {0.12f, 0.13f, 0.32f}, {0.36f, 0.4f, 0.48f});
        part(gunMesh, "gun.stripe", {0, 0.065f, 0}, {0.08f, 0.02f, 0.26f}, {0.15f, 0.85f, 0.95f});
        MeshBuild::BeginPart(gunMesh, "gun.barrel");
        MeshBuild::Cylinder(gunMesh, 0.035f, 0.14f, 6,
                            Matrix4x4::TRS({0, 0, 0.2f}, Quaternion::Euler(90, 0, 0), Vector3::one()),
                            {0.6f, 0.64f, 0.7f});
        MeshBuild::EndPart(gunMesh);
        part(tip, "gun.hook", {0, 0, 0}, {0.1f, 0.1f, 0.05f}, {1.0f, 0.76f, 0.12f});
        extra.push_back(sword);
        extra.push_back(gunMesh);
        extra.push_back(tip);
    } else {
        parts.Box("cap", "head", {0, 0.31f, 0.03f}, {0.32f, 0.07f, 0.33f}, k.scarf);
        parts.Box("cap.peak", "head", {0, 0.28f, 0.2f}, {0.28f, 0.03f, 0.14f}, k.scarf);
    }
    m.meshes.push_back(md);
    for (auto& e : extra) m.meshes.push_back(e);
    return m;
}

// ---- clips ------------------------------------------------------------------------------

// Euler conventions of the rig (degrees, local): thigh x < 0 swings the leg forward, shin
// x > 0 bends the knee; upper arm z lowers the left arm when positive and the right arm
// when negative (the rest pose has the arms out); upper arm y < 0 swings the right arm
// forward, y > 0 the left; forearm y > 0 bends the left elbow forward, y < 0 the right.
const float kArmDown = 75;

// Every clip keys the same bones so that a cross-fade from any clip to any other never
// leaves a bone in the pose of the one before.
const char* const kPosed[] = {"hips",   "spine",      "chest",     "head",   "upperarm.L", "forearm.L",
                              "hand.L", "upperarm.R", "forearm.R", "hand.R", "thigh.L",    "shin.L",
                              "foot.L", "thigh.R",    "shin.R",    "foot.R"};

using Pose = gen::BonePose<kPosed>;

Pose Standing() {
    Pose p;
    p.ArmsDown(kArmDown, 15);
    return p;
}

void Key(ClipWriter& w, float t, const Pose& p) {
    w.Pos("hips", t, p.hips);
    for (size_t i = 0; i < 16; ++i) w.Rot(kPosed[i], t, p.rot[i].x, p.rot[i].y, p.rot[i].z);
}

// A looping clip keyed at `keys` even steps of a phase u in [0, 1].
template <class F>
json Cycle(const std::string& name, float len, int keys, F pose) {
    ClipWriter w{g_rig, {}};
    for (int i = 0; i <= keys; ++i) {
        float u = (float)i / (float)keys;
        Key(w, len * u, pose(u));
    }
    return w.Clip(name, len, true);
}

// A one-shot clip through the given poses at the given times.
json Shot(const std::string& name, float len, const std::vector<std::pair<float, Pose>>& poses) {
    ClipWriter w{g_rig, {}};
    for (auto& [t, p] : poses) Key(w, t, p);
    return w.Clip(name, len, false);
}

float S(float u) { return std::sin(2 * Mathf::PI * u); }
float C(float u) { return std::cos(2 * Mathf::PI * u); }

json IdleClip(bool armed) {
    return Cycle("Idle", 2.0f, 4, [armed](float u) {
        Pose p = Standing();
        float ph = S(u);
        p.hips = {0, 1.0f - 0.008f * (1 - ph), 0};
        p["spine"] = {1.5f * ph, 0, 0};
        p["chest"] = {-2 * ph, 0, 0};
        p["head"] = {ph, 0, 0};
        p["upperarm.L"] = {2 * ph, armed ? 25.0f : 0.0f, kArmDown - 5 + 2 * ph};
        p["upperarm.R"] = {2 * ph, armed ? -10.0f : 0.0f, -kArmDown + 8 - 2 * ph};
        p["forearm.L"] = {0, armed ? 55.0f : 12.0f, 0};
        p["forearm.R"] = {0, armed ? -25.0f : -12.0f, 0};
        p["thigh.L"] = {0, 0, -3};
        p["thigh.R"] = {0, 0, 3};
        return p;
    });
}

// The sprint: a strong forward lean, high knees, the gun arm pumping and the sword arm
// held back and out so the blade trails. Two bobs per cycle.
json RunClip() {
    return Cycle("Run", 0.62f, 8, [](float u) {
        Pose p = Standing();
        float s = S(u), c = C(u), bob = std::fabs(c);
        p.hips = {0, 0.95f + 0.06f * bob, 0};
        p["hips"] = {0, 10 * s, 0};
        p["spine"] = {18, -12 * s, 0};
        p["chest"] = {4, 0, 0};
        p["head"] = {-16, 4 * s, 0};
        p["thigh.L"] = {-50 * s - 10, 0, 0};
        p["thigh.R"] = {50 * s - 10, 0, 0};
        p["shin.L"] = {45 + 45 * c, 0, 0};
        p["shin.R"] = {45 - 45 * c, 0, 0};
        p["foot.L"] = {-12 * s, 0, 0};
        p["foot.R"] = {12 * s, 0, 0};
        p["upperarm.L"] = {45 * s, 10, kArmDown - 5};
        p["forearm.L"] = {0, 80, 0};
        p["upperarm.R"] = {-15 * s, 35, -kArmDown + 25};
        p["forearm.R"] = {0, -20, 0};
        p["hand.R"] = {0, 0, -10};
        return p;
    });
}

// Arms up and out, legs tucked, a slow flail: reads as "in the air" from behind.
json FallClip() {
    return Cycle("Fall", 0.9f, 6, [](float u) {
        Pose p = Standing();
        float s = S(u);
        p.hips = {0, 1.0f, 0};
        p["spine"] = {-8 + 3 * s, 0, 0};
        p["head"] = {10, 0, 0};
        p["upperarm.L"] = {10 * s, 20, -25 + 8 * s};
        p["forearm.L"] = {0, 40, 0};
        p["upperarm.R"] = {-10 * s, -10, 25 - 8 * s};
        p["forearm.R"] = {0, -35, 0};
        p["thigh.L"] = {-45 + 10 * s, 0, -8};
        p["shin.L"] = {70 - 10 * s, 0, 0};
        p["thigh.R"] = {-15 - 10 * s, 0, 8};
        p["shin.R"] = {45 + 10 * s, 0, 0};
        p["foot.L"] = {20, 0, 0};
        p["foot.R"] = {20, 0, 0};
        return p;
    });
}

// On the rope: the gun arm up and ahead towards the hook, the body hanging below it, the
// sword held low and back.
json HangClip() {
    return Cycle("Hang", 1.2f, 4, [](float u) {
        Pose p = Standing();
        float s = S(u);
        p["spine"] = {-6 + 2 * s, 0, 0};
        p["chest"] = {-4, 0, -4};
        p["head"] = {-14, 0, 0};
        p["upperarm.L"] = {45, 0, -80};
        p["forearm.L"] = {0, 10, 0};
        p["hand.L"] = {0, 0, 0};
        p["upperarm.R"] = {0, 40, -45};
        p["forearm.R"] = {0, -30, 0};
        p["thigh.L"] = {-25 + 4 * s, 0, -4};
        p["shin.L"] = {35, 0, 0};
        p["thigh.R"] = {-5 - 4 * s, 0, 4};
        p["shin.R"] = {25, 0, 0};
        p["foot.L"] = {25, 0, 0};
        p["foot.R"] = {25, 0, 0};
        return p;
    });
}

// Knocked back: the body whips back, arms fling up, then it gathers itself.
json BumpClip() {
    Pose a = Standing();
    a["spine"] = {10, 0, 0};
    Pose b = a;
    b["spine"] = {-30, 0, 8};
    b["chest"] = {-10, 0, 0};
    b["head"] = {-25, 0, 0};
    b["upperarm.L"] = {-30, -30, -20};
    b["upperarm.R"] = {30, 30, 20};
    b["forearm.L"] = {0, 20, 0};
    b["forearm.R"] = {0, -20, 0};
    b["thigh.L"] = {-40, 0, -10};
    b["thigh.R"] = {-10, 0, 10};
    b["shin.L"] = {50, 0, 0};
    b["shin.R"] = {20, 0, 0};
    Pose c = Standing();
    c["spine"] = {5, 0, 0};
    c["thigh.L"] = {-20, 0, 0};
    c["shin.L"] = {30, 0, 0};
    return Shot("Bump", 0.5f, {{0, a}, {0.12f, b}, {0.5f, c}});
}

// The three strikes at a titan's neck, all with the sword arm: a flat sweep, an overhead
// chop and a spinning cut. Each winds up, strikes at about 0.15 s and follows through.
Pose Airborne() {
    Pose p = Standing();
    p["thigh.L"] = {-40, 0, -6};
    p["shin.L"] = {60, 0, 0};
    p["thigh.R"] = {-10, 0, 6};
    p["shin.R"] = {40, 0, 0};
    p["spine"] = {12, 0, 0};
    p["upperarm.L"] = {20, 45, 60};
    p["forearm.L"] = {0, 80, 0};
    return p;
}

json Slash1Clip() {
    Pose wind = Airborne();
    wind["spine"] = {0, 35, 0};
    wind["upperarm.R"] = {0, 45, 5};
    wind["forearm.R"] = {0, -40, 0};
    Pose hit = Airborne();
    hit["spine"] = {10, -40, 0};
    hit["upperarm.R"] = {0, -110, 0};
    hit["forearm.R"] = {0, 0, 0};
    hit["hand.R"] = {0, 0, -30};
    Pose end = hit;
    end["spine"] = {10, -50, 0};
    end["upperarm.R"] = {0, -130, -20};
    return Shot("Slash1", 0.5f, {{0, wind}, {0.15f, hit}, {0.5f, end}});
}

json Slash2Clip() {
    Pose wind = Airborne();
    wind["spine"] = {-25, 10, 0};
    wind["upperarm.R"] = {0, -20, 80};
    wind["forearm.R"] = {0, 0, 60};
    Pose hit = Airborne();
    hit["spine"] = {30, -5, 0};
    hit["chest"] = {10, 0, 0};
    hit["upperarm.R"] = {0, -80, -35};
    hit["forearm.R"] = {0, 0, 0};
    hit["hand.R"] = {0, 0, -40};
    Pose end = hit;
    end["upperarm.R"] = {0, -75, -60};
    return Shot("Slash2", 0.5f, {{0, wind}, {0.15f, hit}, {0.5f, end}});
}

json Slash3Clip() {
    // A full turn of the hips with the blade held straight out: keyed every 90 degrees so
    // the rotation keys interpolate the short way round each quarter.
    ClipWriter w{g_rig, {}};
    const float len = 0.55f;
    for (int i = 0; i <= 4; ++i) {
        Pose p = Airborne();
        p["hips"] = {0, -90.0f * (float)i, 0};
        p["spine"] = {5, -20, 0};
        p["upperarm.R"] = {0, -30, 10};
        p["forearm.R"] = {0, 0, 0};
        p["hand.R"] = {0, 0, -20};
        p["upperarm.L"] = {0, 60, 40};
        Key(w, 0.4f * (float)i / 4, p);
    }
    Pose end = Airborne();
    end["hips"] = {0, 0, 0};
    end["upperarm.R"] = {0, -40, 0};
    Key(w, len, end);
    return w.Clip("Slash3", len, false);
}

// City walker: a relaxed walk and an easy jog, arms swinging opposite the legs.
json Gait(const std::string& name, float len, float swing, float lean, float bob) {
    return Cycle(name, len, 8, [=](float u) {
        Pose p = Standing();
        float s = S(u), c = C(u);
        p.hips = {0, 1.0f - bob + bob * std::fabs(c), 0};
        p["hips"] = {0, 6 * s * swing / 40, 0};
        p["spine"] = {lean, -8 * s * swing / 40, 0};
        p["head"] = {-lean * 0.5f, 0, 0};
        p["thigh.L"] = {-swing * s, 0, 0};
        p["thigh.R"] = {swing * s, 0, 0};
        p["shin.L"] = {swing * 0.8f * (1 + c), 0, 0};
        p["shin.R"] = {swing * 0.8f * (1 - c), 0, 0};
        p["upperarm.L"] = {0, swing * s, kArmDown};
        p["upperarm.R"] = {0, swing * s, -kArmDown};
        p["forearm.L"] = {0, 15 + swing * 0.8f, 0};
        p["forearm.R"] = {0, -15 - swing * 0.8f, 0};
        return p;
    });
}

// A rescued citizen's cheer: little hops with both arms thrown up and waving.
json CheerClip() {
    return Cycle("Cheer", 0.7f, 8, [](float u) {
        Pose p = Standing();
        float s = S(u), hop = std::fabs(S(u * 0.5f));
        p.hips = {0, 1.0f + 0.12f * hop, 0};
        p["spine"] = {-6, 0, 0};
        p["head"] = {-12, 0, 0};
        p["thigh.L"] = {-20 * hop, 0, 0};
        p["thigh.R"] = {-20 * hop, 0, 0};
        p["shin.L"] = {35 * hop, 0, 0};
        p["shin.R"] = {35 * hop, 0, 0};
        p["upperarm.L"] = {0, 10 * s, -65};
        p["upperarm.R"] = {0, -10 * s, 65};
        p["forearm.L"] = {0, 20 + 20 * s, 0};
        p["forearm.R"] = {0, -20 + 20 * s, 0};
        return p;
    });
}

// ---- controllers ------------------------------------------------------------------------

json Param(const char* name, const char* type) { return {{"name", name}, {"type", type}}; }
json If(const char* p) { return {{"parameter", p}, {"mode", "if"}}; }

json AnyTo(const char* to, std::vector<json> conditions, float duration) {
    return {{"from", "Any State"},
            {"to", to},
            {"duration", duration},
            {"conditions", conditions},
            {"canTransitionToSelf", false}};
}

// The hero's controller, one layer. Landing (trigger "Run") and take-off ("Fall") come from
// any state, so the character's ground test always wins over whatever played before; the
// one-shots (bump, slashes) hand back to "Blend Falling" when they end, and the ground test
// sends a grounded character on to "Running" from there. The hook's hanging pose is the
// 1-D blend inside "Blend Falling" by the float "hook" (0 falling, 1 hanging), so a swing
// on the rope never leaves the falling state the controller looks for.
json HeroController() {
    json states = json::array({
        {{"name", "Idle"}, {"clip", "hero/Idle"}},
        {{"name", "Running"}, {"clip", "hero/Run"}},
        {{"name", "Blend Falling"},
         {"blend",
          {{"parameter", "hook"},
           {"motions",
            json::array({{{"clip", "hero/Fall"}, {"threshold", 0}}, {{"clip", "hero/Hang"}, {"threshold", 1}}})}}}},
        {{"name", "Bump"}, {"clip", "hero/Bump"}},
        {{"name", "Slash1"}, {"clip", "hero/Slash1"}},
        {{"name", "Slash2"}, {"clip", "hero/Slash2"}},
        {{"name", "Slash3"}, {"clip", "hero/Slash3"}},
    });
    json tr = json::array();
    for (int i = 1; i <= 3; ++i) {
        std::string to = "Slash" + std::to_string(i);
        tr.push_back(AnyTo(to.c_str(),
                           {If("Attack"), {{"parameter", "AttackID"}, {"mode", "equals"}, {"threshold", i}}}, 0.05f));
    }
    tr.push_back(AnyTo("Bump", {If("Bump")}, 0.05f));
    tr.push_back(AnyTo("Blend Falling", {If("Fall")}, 0.15f));
    tr.push_back(AnyTo("Running", {If("Run")}, 0.1f));
    tr.push_back(AnyTo("Idle", {If("Idle")}, 0.2f));
    for (const char* from : {"Bump", "Slash1", "Slash2", "Slash3"})
        tr.push_back({{"from", from}, {"to", "Blend Falling"}, {"exitTime", 0.95}, {"duration", 0.15}});
    return {
        {"name", "hero"},
        {"parameters", json::array({Param("Run", "trigger"),
                                    Param("Fall", "trigger"),
                                    Param("Idle", "trigger"),
                                    Param("Bump", "trigger"),
                                    Param("Attack", "trigger"),
                                    {{"name", "AttackID"}, {"type", "int"}, {"default", 1}},
                                    {{"name", "hook"}, {"type", "float"}, {"default", 0}}})},
        {"layers",
         json::array(
             {{{"name", "Base Layer"}, {"defaultState", "Blend Falling"}, {"states", states}, {"transitions", tr}}})}};
}

json WalkerController() {
    json c = json::parse(R"({
  "name": "walker",
  "parameters": [{"name": "speed", "type": "float", "default": 0}, {"name": "Saved", "type": "trigger"}],
  "layers": [{
    "name": "Base Layer",
    "defaultState": "Locomotion",
    "states": [],
    "transitions": [
      {"from": "Any State", "to": "Cheer", "duration": 0.15, "canTransitionToSelf": false,
       "conditions": [{"parameter": "Saved", "mode": "if"}]}
    ]
  }]
})");
    c["layers"][0]["states"] =
        json::array({gen::WalkerLocomotion("Locomotion", 0.4, 1), {{"name", "Cheer"}, {"clip", "walker/Cheer"}}});
    return c;
}

// ---- templates and scenes ---------------------------------------------------------------

// The model as an object tree: the bones as children in their rest pose and one skinned
// renderer on the root bound to them, with the animator driving the bones by path. With the
// ragdoll, its bodies' colliders are off while animated.
json ModelTemplate(const ModelData& m, const std::string& controller, bool ragdoll = false) {
    const SkeletonData& sk = m.skeleton;
    gen::RigTree rig(sk, "", R);
    std::vector<json>& bones = rig.bones;
    for (size_t i = 0; i < sk.bones.size(); ++i) {
        const BoneData& b = sk.bones[i];
        if (m.Mesh("sword") && b.name == "hand.R") {
            json sword = Obj("Sword");
            sword["components"] = json::array({{{"type", "MeshRenderer"}, {"mesh", m.name + "/sword"}}, Comp("Sword")});
            bones[i]["children"] = json::array({sword});
        }
        if (m.Mesh("gun") && b.name == "hand.L") {
            // The gun aims at the hook point (GGun); the rope leaves from its muzzle.
            json gun = Obj("Gun");
            gun["transform"] = {{"position", V(-0.06f, 0.02f, 0.06f)}};
            gun["components"] = json::array({{{"type", "MeshRenderer"}, {"mesh", m.name + "/gun"}}, Comp("GGun")});
            json tip = Obj("FakeHook");
            tip["transform"] = {{"position", V(0, 0, 0.29f)}};
            tip["components"] = json::array({{{"type", "MeshRenderer"}, {"mesh", m.name + "/gunhook"}}});
            json muzzle = Obj("LineStart");
            muzzle["transform"] = {{"position", V(0, 0, 0.31f)}};
            gun["children"] = json::array({tip, muzzle});
            bones[i]["children"] = json::array({gun});
        }
        if (!ragdoll) continue;
        if (b.name == "toe.L" || b.name == "toe.R") {
            // A small trigger under each toe: every time the foot comes down it leaves a print.
            json print = Obj("Print");
            print["transform"] = {{"position", V(0, -0.02f, 0)}};
            print["components"] = json::array({{{"type", "SphereCollider"}, {"isTrigger", true}, {"radius", 0.07f}},
                                               {{"type", "Footprint"}, {"footprint", "prefabs/footprint.json"}}});
            bones[i]["children"] = json::array({print});
        }
        json rag = rig.Ragdoll(b.name, &gen::RagBone::hero);
        if (!rag.empty()) bones[i]["components"] = rag;
    }
    json paths = rig.Paths();
    json kids = rig.Nest();
    json root = Obj(m.name);
    root["components"] = json::array(
        {{{"type", "Animator"}, {"controller", controller}},
         {{"type", "SkinnedMeshRenderer"}, {"sharedMesh", m.name + "/body"}, {"bones", paths}, {"rootBone", "hips"}}});
    root["children"] = kids;
    return root;
}

// ---- the test level ---------------------------------------------------------------------
json TestLevel() {
    gen::Course L;
    // Mid-tone, saturated colours: the sun and the sky light add up on top faces, so pale
    // colours wash out to white, and walls have to stand apart from the sky behind them.
    const Color grass{0.3f, 0.62f, 0.26f}, sand{0.86f, 0.55f, 0.3f}, path{0.9f, 0.7f, 0.42f}, ramp{0.95f, 0.45f, 0.33f},
        wallA{0.22f, 0.62f, 0.7f}, wallB{0.56f, 0.4f, 0.85f}, wallC{0.93f, 0.38f, 0.5f}, stone{0.86f, 0.84f, 0.78f},
        deep{0.24f, 0.5f, 0.3f};

    // A wide floor far below: a character that misses a jump lands here and runs on.
    L.Block("Floor", {0, -8.5f, 110}, {160, 1, 320}, deep);
    // Start: a long flat run with a light path down the middle.
    L.Block("Start", {0, -0.5f, 25}, {18, 1, 70}, grass);
    L.Block("StartPath", {0, 0.01f, 25}, {2.6f, 0.02f, 70}, path);
    // A low wall by the right edge, turned 35 degrees towards the path: steer into it and
    // the diagonal ray finds it.
    L.Block("SlantWall", {6.5f, 1.5f, 40}, {6, 3, 0.6f}, wallC, {0, -35, 0});
    // Ramp up to the second deck, 4 high.
    L.Block("Ramp", {0, 1.75f, 67.5f}, {10, 0.5f, 15.6f}, ramp, {-15, 0, 0});
    L.Block("Deck", {0, 3.5f, 87.5f}, {12, 1, 25}, sand);
    // Gap of 8, then a lower deck.
    L.Block("Deck2", {0, 1.5f, 130}, {14, 1, 44}, sand);
    // Walls to run on at several angles: upright on the right, leaning out on the left,
    // and a tall wall straight across the end that the character runs up.
    L.Block("WallRight", {7.3f, 6, 128}, {0.6f, 10, 22}, wallA);
    L.Block("WallLeft", {-7.6f, 6, 132}, {0.6f, 10, 20}, wallB, {0, 0, 20});
    L.Block("WallAhead", {0, 7, 152.3f}, {14, 12, 0.6f}, wallA);
    L.Block("Roof", {0, 12.5f, 166}, {14, 1, 28}, sand);
    L.Block("RoofRamp", {0, 10.2f, 186.5f}, {10, 0.5f, 14}, ramp, {18, 0, 0});
    L.Block("End", {0, 7.5f, 205}, {16, 1, 26}, grass);

    // Hook points along the course.
    int i = 0;
    for (float z : {20.0f, 50.0f, 95.0f, 115.0f, 175.0f, 200.0f}) {
        float x = (i % 2 ? -1.0f : 1.0f) * 10.5f;
        float base = z < 60 ? 0.0f : (z < 100 ? 4.0f : (z < 150 ? 2.0f : 8.0f));
        L.Pillar("Pillar" + std::to_string(++i), {x, base, z}, 0.9f, 14, stone);
    }
    // Loose crates by the path to drag along.
    const Color wood{0.72f, 0.48f, 0.24f};
    L.Crate("Crate1", {-4, 0, 32}, 1.4f, wood);
    L.Crate("Crate2", {4.5f, 0, 58}, 1.4f, wood);
    L.Crate("Crate3", {3, 4, 92}, 1.4f, wood);
    const Color walls[] = {
        {0.98f, 0.55f, 0.3f}, {0.95f, 0.78f, 0.3f}, {0.92f, 0.45f, 0.55f}, {0.35f, 0.72f, 0.76f}, {0.68f, 0.52f, 0.9f}};
    const Color roofs[] = {{0.8f, 0.25f, 0.22f}, {0.3f, 0.42f, 0.75f}, {0.45f, 0.3f, 0.25f}};
    int k = 0;
    for (int side = -1; side <= 1; side += 2)
        for (int j = 0; j < 6; ++j, ++k) {
            float z = 10.0f + 36.0f * (float)j + (side > 0 ? 16.0f : 0.0f);
            float w = 7.0f + (float)(k % 3) * 1.5f, h = 14.0f + (float)((k * 7) % 5) * 4.0f;
            float x = (float)side * (21.0f + (float)(k % 2) * 3.0f);
            L.Building("Building" + std::to_string(k + 1), {x, -8, z}, {w, h + 8, w}, walls[k % 5], roofs[k % 3]);
        }

    json sun = Obj("Sun");
    sun["transform"] = {{"rotation", V(50, -30, 0)}};
    sun["components"] = json::array({{{"type", "Light"}, {"color", "#FFF6E8"}, {"intensity", 0.95}}});
    json env = Obj("Environment");
    env["components"] = json::array({{{"type", "RenderSettings"},
                                      {"ambientSkyColor", Hex({0.62f, 0.7f, 0.85f})},
                                      {"ambientGroundColor", Hex({0.42f, 0.4f, 0.36f})},
                                      {"fog", true},
                                      {"fogColor", Hex({0.55f, 0.8f, 0.98f})},
                                      {"fogStartDistance", 40},
                                      {"fogEndDistance", 170}}});
    json level = Obj("Level");
    json all = json::array({sun, env});
    for (auto& o : L.kids) all.push_back(o);
    level["children"] = all;
    return level;
}

}  // namespace

int main(int argc, char** argv) {
    gen::root = argc > 1 ? argv[1] : std::string(GF_SOURCE_DIR) + "/content";
    if (!gen::LoadRig(g_rig)) return 1;
    bool ok = true;
    ModelData hero = Character("hero", kHeroLook), walker = Character("walker", kWalkerLook);
    ok &= gen::WriteModel("models/hero.model", hero);
    ok &= gen::WriteModel("models/walker.model", walker);

    const std::pair<const char*, json> files[] = {
        {"anim/hero/Idle.clip", IdleClip(true)},
        {"anim/hero/Run.clip", RunClip()},
        {"anim/hero/Fall.clip", FallClip()},
        {"anim/hero/Hang.clip", HangClip()},
        {"anim/hero/Bump.clip", BumpClip()},
        {"anim/hero/Slash1.clip", Slash1Clip()},
        {"anim/hero/Slash2.clip", Slash2Clip()},
        {"anim/hero/Slash3.clip", Slash3Clip()},
        {"anim/hero.controller.json", HeroController()},
        {"anim/walker/Idle.clip", IdleClip(false)},
        {"anim/walker/Walk.clip", Gait("Walk", 1.0f, 25, 3, 0.02f)},
        {"anim/walker/Run.clip", Gait("Run", 0.66f, 42, 12, 0.05f)},
        {"anim/walker/Cheer.clip", CheerClip()},
        {"anim/walker.controller.json", WalkerController()},
        {"prefabs/hero.json", ModelTemplate(hero, "hero", true)},
        {"prefabs/walker.json", ModelTemplate(walker, "walker")},
        {"levels/test.json", TestLevel()},
    };
    for (const auto& [rel, j] : files) {
        const std::string path = rel;
        const bool clip = path.size() > 5 && path.compare(path.size() - 5, 5, ".clip") == 0;
        ok &= clip ? gen::WriteClip(path, Pretty(j)) : Write(path, Pretty(j));
    }
    return ok ? 0 : 1;
}
