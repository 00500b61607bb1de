// Writes the titans into content/:
//   models/titan_male.model, titan_female.model, titan_angry.model    on the shared 21-bone rig
//   anim/titan/*.clip, anim/titan.controller.json             walks, turns, punches, idle
//   prefabs/titan_male.json, titan_female.json, titan_angry.json   ready-to-place titans
// Usage: gen_titans [content folder]   (default: the source tree's content/)
//
// The titan's animated body is rotated by rest poses chosen per clip (the game's pose table,
// game/titans/TitanPoses.h): lying on its back with its up axis pointing backwards, so that
// -(body up) is where it faces. Each clip therefore carries the inverse of its own table pose on the hips, which
// stands the giant upright exactly when the body sits in that clip's pose; root motion is
// authored in the same tilted frame so that walks move along the facing, level with the
// ground, and turns spin about the world's vertical.
// Sections, in order: the rest poses the clips are authored against, the models, clips,
// controller, templates (main, at its end, writes them all).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/mesh_data.h"
#include "engine/assets/json_text.h"
#include "game/titans/TitanPoses.h"
#include "tools/gen_common.h"
#include "tools/gen_rig.h"

using json = nlohmann::ordered_json;

namespace {

SkeletonData g_rig;

// Size of the giant: the rig is about 1.8 tall, the titans stand about 21.
const float kScale = 11.5f;

using gen::Write;

double R(float v) {
    double r = std::round((double)v * 1e5) / 1e5;
    return r == 0 ? 0.0 : r;
}
json V(const Vector3& v) { return json::array({R(v.x), R(v.y), R(v.z)}); }
std::string Dump(const json& j) { return JsonText::Write(j, JsonText::kTree); }

// ---- the rest poses the clips are authored against -------------------------------------
// The plain titan's rows of the game's pose table.
const TitanPose& Table(int id) {
    if (const TitanPoseRow* row = FindTitanPose(id)) return row->plain;
    std::fprintf(stderr, "no pose %d\n", id);
    std::abort();
}

// The frame a clip with table pose `id` is authored in: the body rotation Q, the titan's
// horizontal facing f (= -(Q up) flattened) and the upright frame L that looks along f.
struct Frame {
    Quaternion Q, Qi, L;
    Vector3 f;
    float y;
    // Hips pose in the body's local space for a hips pose given in the upright frame.
    Quaternion Rot(const Quaternion& upright) const { return Qi * L * upright; }
    Vector3 Pos(const Vector3& upright) const { return Qi * (L * upright - Vector3{0, y / kScale, 0}); }
    Vector3 Dir(const Vector3& uprightDir) const { return Qi * (L * uprightDir); }
};
Frame FrameOf(int id) {
    const TitanPose& t = Table(id);
    Frame fr;
    fr.Q = Quaternion::Euler(t.ex, t.ey, t.ez);
    fr.Qi = Quaternion::Inverse(fr.Q);
    Vector3 f = -(fr.Q * Vector3::up());
    f.y = 0;
    fr.f = f.normalized();
    fr.L = Quaternion::LookRotation(fr.f, Vector3::up());
    fr.y = t.y;
    return fr;
}

// ---- the models ---------------------------------------------------------------------------

struct Look {
    std::string name;
    Color skin, skinDark, hair, cloth, mouth;
    bool female = false, angry = false;
};

const Look kMale{"titan_male",          {0.86f, 0.6f, 0.47f}, {0.72f, 0.47f, 0.36f},
                 {0.28f, 0.18f, 0.11f}, {0.52f, 0.4f, 0.28f}, {0.45f, 0.16f, 0.14f}};
const Look kFemale{"titan_female",
                   {0.95f, 0.74f, 0.62f},
                   {0.82f, 0.58f, 0.48f},
                   {0.92f, 0.74f, 0.3f},
                   {0.62f, 0.3f, 0.36f},
                   {0.62f, 0.2f, 0.22f},
                   true};
// Angry: raw red muscle, black mane and a permanent snarl.
const Look kAngry{"titan_angry",
                  {0.86f, 0.28f, 0.2f},
                  {0.62f, 0.14f, 0.12f},
                  {0.08f, 0.06f, 0.06f},
                  {0.22f, 0.16f, 0.14f},
                  {0.12f, 0.02f, 0.02f},
                  false,
                  true};

ModelData Titan(const Look& k) {
    ModelData m;
    m.name = k.name;
    m.skeleton = g_rig;
    MeshData md;
    md.name = "body";
    gen::RigParts parts(md, m.skeleton);
    parts.limbSegments = 7;  // rounder and fuller than the small characters' limbs
    parts.limbRings = 2;
    parts.limbCaps = 2;
    const float bulk = k.female ? 0.85f : (k.angry ? 1.15f : 1.0f);
    const Color eye{0.98f, 0.96f, 0.9f};

    // Trunk: a heavy barrel chest over a narrower belly, a loincloth at the hips.
    parts.Box("pelvis", "hips", {0, -0.01f, 0}, {0.36f * bulk, 0.2f, 0.24f}, k.skin);
    parts.Box("cloth", "hips", {0, -0.04f, 0}, {0.38f * bulk, 0.16f, 0.26f}, k.cloth);
    parts.Box("cloth.front", "hips", {0, -0.15f, 0.1f}, {0.18f, 0.18f, 0.04f}, k.cloth);
    parts.Box("belly", "spine", {0, 0.09f, 0.01f}, {0.33f * bulk, 0.22f, 0.23f}, k.skin);
    parts.Box("chest", "chest", {0, 0.12f, 0}, {0.48f * bulk, 0.3f, 0.28f}, k.skin);
    parts.Box("pecs", "chest", {0, 0.14f, 0.12f}, {0.38f * bulk, 0.12f, 0.06f}, k.skinDark);
    if (k.female) parts.Box("bust", "chest", {0, 0.1f, 0.15f}, {0.3f, 0.1f, 0.08f}, k.cloth);
    parts.Box("ribs", "spine", {0, 0.1f, 0.11f}, {0.2f * bulk, 0.04f, 0.03f}, k.skinDark);
    parts.Box("traps", "chest", {0, 0.26f, -0.02f}, {0.3f * bulk, 0.07f, 0.18f}, k.skinDark);
    parts.Limb("neck", "neck", {0, 1, 0}, 0.06f, 0.075f * bulk, k.skin);

    // Head: big, with a wide grin. The eyes and teeth are geometry so the face reads even
    // where the face sprite is hidden (from behind or in the distance).
    parts.Box("head", "head", {0, 0.13f, 0.01f}, {0.26f, 0.29f, 0.27f}, k.skin);
    parts.Box("jaw", "head", {0, 0.03f, 0.03f}, {0.24f * (k.angry ? 1.15f : 1.0f), 0.09f, 0.24f}, k.skin);
    parts.Box("mouth", "head", {0, 0.045f, 0.14f}, {0.16f, k.angry ? 0.05f : 0.03f, 0.02f}, k.mouth);
    parts.Box("teeth", "head", {0, 0.055f, 0.147f}, {0.14f, 0.018f, 0.01f}, eye);
    parts.Box("nose", "head", {0, 0.11f, 0.155f}, {0.05f, 0.07f, 0.05f}, k.skinDark);
    parts.Box("ear.L", "head", {-0.14f, 0.13f, 0}, {0.03f, 0.07f, 0.05f}, k.skinDark);
    parts.Box("ear.R", "head", {0.14f, 0.13f, 0}, {0.03f, 0.07f, 0.05f}, k.skinDark);
    for (float s : {-1.0f, 1.0f}) {
        std::string side = s < 0 ? ".L" : ".R";
        // Brows slant down to the nose on the angry one.
        parts.Box("brow" + side, "head", {s * 0.06f, 0.205f, 0.14f}, {0.08f, 0.02f, 0.02f}, k.hair,
                  Quaternion::Euler(0, 0, k.angry ? s * 22.0f : s * -6.0f));
    }
    parts.Box("hair.top", "head", {0, 0.28f, -0.01f}, {0.28f, 0.05f, 0.29f}, k.hair);
    parts.Box("hair.back", "head", {0, 0.18f, -0.135f}, {0.28f, 0.2f, 0.04f}, k.hair);

    for (const char* side : {"L", "R"}) {
        float s = side[0] == 'L' ? -1.0f : 1.0f;
        auto n = [&](const char* base) { return std::string(base) + "." + side; };
        parts.Box(n("delt"), n("shoulder"), {s * 0.1f, 0.0f, 0}, {0.15f * bulk, 0.13f, 0.16f}, k.skin);
        parts.Limb(n("upperarm"), n("upperarm"), {s, 0, 0}, 0.25f, 0.072f * bulk, k.skin);
        parts.Limb(n("forearm"), n("forearm"), {s, 0, 0}, 0.22f, 0.065f * bulk, k.skin);
        parts.Box(n("fist"), n("hand"), {s * 0.06f, 0, 0}, {0.13f * bulk, 0.12f, 0.12f}, k.skinDark);
        parts.Limb(n("thigh"), n("thigh"), {0, -1, 0}, 0.38f, 0.1f * bulk, k.skin);
        parts.Limb(n("shin"), n("shin"), {0, -1, 0}, 0.38f, 0.08f * bulk, k.skin);
        parts.Box(n("knee"), n("shin"), {0, -0.02f, 0.05f}, {0.11f, 0.09f, 0.06f}, k.skinDark);
        parts.Box(n("foot"), n("foot"), {0, -0.03f, 0.05f}, {0.14f * bulk, 0.08f, 0.24f}, k.skinDark);
        parts.Box(n("toe"), n("toe"), {0, -0.01f, 0.03f}, {0.14f * bulk, 0.05f, 0.08f}, k.skinDark);
    }
    m.meshes.push_back(md);

    // Hair styles: separate meshes on the head bone; Haircut shows one of them.
    auto hairMesh = [&](const std::string& name, const std::function<void()>& build) {
        MeshData h;
        h.name = name;
        std::swap(md, h);
        build();
        std::swap(md, h);
        m.meshes.push_back(h);
    };
    if (k.female) {
        hairMesh("hair0", [&] {  // long and straight down the back
            parts.Box("long", "head", {0, 0.08f, -0.15f}, {0.3f, 0.42f, 0.05f}, k.hair);
            parts.Box("sides", "head", {0, 0.14f, -0.02f}, {0.31f, 0.24f, 0.24f}, k.hair);
        });
        hairMesh("hair1", [&] {  // a high bun
            parts.Box("bun", "head", {0, 0.34f, -0.06f}, {0.13f, 0.11f, 0.13f}, k.hair);
            parts.Box("sides", "head", {0, 0.18f, -0.03f}, {0.3f, 0.16f, 0.24f}, k.hair);
        });
        hairMesh("hair2", [&] {  // a bob
            parts.Box("bob", "head", {0, 0.12f, -0.02f}, {0.32f, 0.2f, 0.27f}, k.hair);
            parts.Box("fringe", "head", {0, 0.25f, 0.13f}, {0.26f, 0.05f, 0.04f}, k.hair);
        });
    } else {
        hairMesh("hair0", [&] {  // crew cut
            parts.Box("crown", "head", {0, 0.3f, 0}, {0.27f, 0.04f, 0.26f}, k.hair);
        });
        hairMesh("hair1", [&] {  // spikes
            for (int i = 0; i < 4; ++i)
                parts.Box("spike" + std::to_string(i), "head", {-0.09f + 0.06f * (float)i, 0.32f, -0.02f},
                          {0.06f, 0.1f, 0.2f}, k.hair, Quaternion::Euler(-20, 0, -20 + 13 * (float)i));
        });
        hairMesh("hair2", [&] {  // shaggy mane over the neck
            parts.Box("mane", "head", {0, 0.2f, -0.07f}, {0.32f, 0.22f, 0.2f}, k.hair);
            parts.Box("tail", "head", {0, 0.02f, -0.15f}, {0.22f, 0.16f, 0.05f}, k.hair);
        });
    }
    return m;
}

// ---- clips ----------------------------------------------------------------------------------

const char* const kPosed[] = {"spine",     "chest",   "neck",   "head",   "upperarm.L", "forearm.L", "upperarm.R",
                              "forearm.R", "thigh.L", "shin.L", "foot.L", "thigh.R",    "shin.R",    "foot.R"};
const int kNumPosed = 14;

// A pose in the upright frame: hips offset and rotation, and local Euler angles of the posed
// bones (same conventions as the hero's clips: thigh x < 0 swings the leg forward, shin x > 0
// bends the knee, upper arm z lowers the left arm when positive).
struct Pose : gen::BonePose<kPosed> {
    Vector3 hipsRot;
};
const float kArmDown = 72;
Pose Standing() {
    Pose p;
    p.ArmsDown(kArmDown, 20);
    return p;
}

struct Clip {
    std::string name;
    float length;
    bool loop;
    Frame fr;
    json tracks = json::object();
    json rootPos = json::array(), rootRot = json::array(), events = json::array();
    void Key(float t, const Pose& p) {
        auto track = [&](const std::string& b) -> json& {
            std::string path = g_rig.Path(g_rig.Find(b));
            if (!tracks.contains(path)) tracks[path] = {{"path", path}};
            return tracks[path];
        };
        Vector3 hp = fr.Pos(p.hips);
        Quaternion hq = fr.Rot(Quaternion::Euler(p.hipsRot));
        track("hips")["position"].push_back({R(t), R(hp.x), R(hp.y), R(hp.z)});
        track("hips")["rotation"].push_back({R(t), R(hq.x), R(hq.y), R(hq.z), R(hq.w)});
        for (int i = 0; i < kNumPosed; ++i)
            track(kPosed[i])["rotation"].push_back({R(t), R(p.rot[i].x), R(p.rot[i].y), R(p.rot[i].z)});
    }
    // Root moved `dist` (world units, before the body's scale) along the facing by time t.
    void Walked(float t, float dist) {
        Vector3 d = fr.Dir(Vector3::forward()) * (dist / kScale);
        rootPos.push_back({R(t), R(d.x), R(d.y), R(d.z)});
    }
    // Root turned by `deg` about the world's vertical (positive: towards the right).
    void Turned(float t, float deg) {
        Quaternion q = Quaternion::AngleAxis(deg, fr.Qi * Vector3::up());
        rootRot.push_back({R(t), R(q.x), R(q.y), R(q.z), R(q.w)});
    }
    void Event(float t, const char* fn) { events.push_back({{"time", R(t)}, {"function", fn}}); }
    json Json() const {
        json tr = json::array();
        for (auto& [k, v] : tracks.items()) tr.push_back(v);
        json j{{"name", name}, {"length", R(length)}, {"loop", loop}, {"tracks", tr}};
        json root = json::object();
        if (!rootPos.empty()) root["position"] = rootPos;
        if (!rootRot.empty()) root["rotation"] = rootRot;
        if (!root.empty()) j["root"] = root;
        if (!events.empty()) j["events"] = events;
        return j;
    }
};

float S(float u) { return std::sin(2 * Mathf::PI * u); }
float C(float u) { return std::cos(2 * Mathf::PI * u); }

// A lumbering walk: long slow strides, the trunk rolling over each planted foot.
Pose WalkPose(float u, float swing, float lean, float roll, float armSwing, float crouch) {
    Pose p = Standing();
    float s = S(u), c = C(u);
    p.hips = {0.03f * s * roll, 1.0f - crouch - 0.03f + 0.03f * std::fabs(c), 0};
    p.hipsRot = {lean * 0.3f, 8 * s, 4 * s * roll};
    p["spine"] = {lean * 0.5f, -6 * s, -2 * s * roll};
    p["chest"] = {lean * 0.5f, -6 * s, 0};
    p["head"] = {-lean * 0.6f, 4 * s, 0};
    p["thigh.L"] = {-swing * s - crouch * 40, 0, -2};
    p["thigh.R"] = {swing * s - crouch * 40, 0, 2};
    p["shin.L"] = {crouch * 60 + swing * 0.7f * (1 + c), 0, 0};
    p["shin.R"] = {crouch * 60 + swing * 0.7f * (1 - c), 0, 0};
    p["foot.L"] = {-crouch * 20, 0, 0};
    p["foot.R"] = {-crouch * 20, 0, 0};
    p["upperarm.L"] = {0, armSwing * s, kArmDown - 4};
    p["upperarm.R"] = {0, armSwing * s, -kArmDown + 4};
    p["forearm.L"] = {0, 25 + armSwing * 0.5f * (1 + s), 0};
    p["forearm.R"] = {0, -25 - armSwing * 0.5f * (1 - s), 0};
    return p;
}

struct WalkStyle {
    float len, speed, swing, lean, roll, arm, crouch;
};
// 1 plods, 2 strides, 3 lurches hunched and swaying, 4 stalks low with the arms hanging.
const WalkStyle kWalks[4] = {{2.0f, 3.0f, 24, 6, 1.0f, 18, 0.0f},
                             {1.6f, 4.2f, 32, 10, 0.6f, 28, 0.02f},
                             {2.2f, 2.8f, 22, 22, 2.0f, 10, 0.05f},
                             {1.8f, 3.6f, 28, 16, 0.8f, 6, 0.1f}};

json WalkClip(int id) {
    const WalkStyle& w = kWalks[id - 1];
    Clip c{"Walk" + std::to_string(id), w.len, true, FrameOf(id)};
    const int keys = 12;
    for (int i = 0; i <= keys; ++i) {
        float u = (float)i / keys;
        c.Key(w.len * u, WalkPose(u, w.swing, w.lean, w.roll, w.arm, w.crouch));
    }
    c.Walked(0, 0);
    c.Walked(w.len, w.speed * w.len);
    // The feet come down at the widest stride, a quarter and three quarters through the cycle.
    c.Event(w.len * 0.25f, "Footfall");
    c.Event(w.len * 0.75f, "Footfall");
    return c.Json();
}

json IdleClip() {
    Clip c{"Idle", 3.0f, true, FrameOf(1)};
    for (int i = 0; i <= 4; ++i) {
        float u = (float)i / 4;
        Pose p = Standing();
        p.hips = {0, 0.99f + 0.01f * C(u), 0};
        p["chest"] = {-2 * S(u), 0, 0};
        p["head"] = {3 * S(u), 10 * S(u), 0};
        c.Key(3.0f * u, p);
    }
    return c.Json();
}

// A turn: a shuffling step on the spot while the whole body swings round. The first 0.25 s
// hold still while the body settles into the turn's rest pose.
json TurnClip(int deg) {
    std::string name = "Turn" + std::string(deg < 0 ? "M" : "") + std::to_string(std::abs(deg));
    float len = std::abs(deg) >= 180 ? 2.0f : (std::abs(deg) >= 90 ? 1.6f : 1.3f);
    Clip c{name, len, false, FrameOf(deg)};
    const float start = 0.25f, end = len - 0.2f;
    const int keys = 8;
    for (int i = 0; i <= keys; ++i) {
        float u = (float)i / keys;
        float t = len * u;
        float a = Mathf::Clamp01((t - start) / (end - start));
        float e = a * a * (3 - 2 * a);
        Pose p = WalkPose(u, 14 * std::sin(Mathf::PI * a), 8, 0.5f, 10, 0.04f);
        p.hipsRot.y += (deg > 0 ? -1.0f : 1.0f) * 14 * std::sin(Mathf::PI * a);  // the trunk leads the turn
        p["head"].y = (deg > 0 ? 1.0f : -1.0f) * 20 * std::sin(Mathf::PI * a);
        c.Key(t, p);
        c.Turned(t, (float)deg * e);
    }
    c.Event(len - 0.08f, "ResetRootTurn");
    return c.Json();
}

// The five punches: wind up, strike down and forwards at someone small in front, recover.
json PunchClip(int id) {
    Clip c{"Punch" + std::to_string(id), 1.5f, false, FrameOf(200 + id)};
    Pose wind = Standing(), hit = Standing(), back = Standing();
    switch (id) {
        case 1:  // right hook
            wind.hipsRot = {0, 25, 0};
            wind["upperarm.R"] = {0, 40, -20};
            wind["forearm.R"] = {0, -90, 0};
            hit.hipsRot = {10, -30, 0};
            hit["spine"] = {15, -15, 0};
            hit["upperarm.R"] = {0, -75, -25};
            hit["forearm.R"] = {0, -10, 0};
            break;
        case 2:  // left hook
            wind.hipsRot = {0, -25, 0};
            wind["upperarm.L"] = {0, -40, 20};
            wind["forearm.L"] = {0, 90, 0};
            hit.hipsRot = {10, 30, 0};
            hit["spine"] = {15, 15, 0};
            hit["upperarm.L"] = {0, 75, 25};
            hit["forearm.L"] = {0, 10, 0};
            break;
        case 3:  // hammer fists from overhead
            wind["spine"] = {-15, 0, 0};
            wind["upperarm.L"] = {0, 0, -70};
            wind["upperarm.R"] = {0, 0, 70};
            wind["forearm.L"] = {0, 60, 0};
            wind["forearm.R"] = {0, -60, 0};
            hit.hips = {0, 0.9f, 0.05f};
            hit["spine"] = {35, 0, 0};
            hit["chest"] = {10, 0, 0};
            hit["upperarm.L"] = {0, 80, 30};
            hit["upperarm.R"] = {0, -80, -30};
            hit["thigh.L"] = {-30, 0, 0};
            hit["shin.L"] = {40, 0, 0};
            break;
        case 4:  // low sweep with the right arm
            wind.hipsRot = {0, 30, 0};
            wind["upperarm.R"] = {0, 30, -60};
            hit.hips = {0, 0.85f, 0};
            hit.hipsRot = {20, -35, 0};
            hit["spine"] = {25, -15, 0};
            hit["upperarm.R"] = {0, -90, -60};
            hit["forearm.R"] = {0, -5, 0};
            hit["thigh.L"] = {-45, 0, 0};
            hit["shin.L"] = {60, 0, 0};
            hit["thigh.R"] = {-10, 0, 0};
            hit["shin.R"] = {40, 0, 0};
            break;
        default:  // uppercut with the left
            wind.hips = {0, 0.9f, 0};
            wind["spine"] = {20, 0, 0};
            wind["upperarm.L"] = {0, -10, 80};
            wind["forearm.L"] = {0, 100, 0};
            hit.hipsRot = {-5, 20, 0};
            hit["spine"] = {-10, 10, 0};
            hit["upperarm.L"] = {0, 60, -40};
            hit["forearm.L"] = {0, 40, 0};
            break;
    }
    back = Standing();
    c.Key(0, Standing());
    c.Key(0.45f, wind);
    c.Key(0.75f, hit);
    c.Key(0.95f, hit);
    c.Key(1.5f, back);
    c.Event(1.42f, "ResetRootAttack");
    return c.Json();
}

// ---- controller -------------------------------------------------------------------------------

json Param(const char* name, const char* type, int def = 0) {
    json p{{"name", name}, {"type", type}};
    if (std::string(type) == "int") p["default"] = def;
    return p;
}
json Cond(const char* p, const char* mode, int threshold = 0) {
    json c{{"parameter", p}, {"mode", mode}};
    if (std::string(mode) != "if") c["threshold"] = threshold;
    return c;
}

json Controller() {
    json states = json::array(), tr = json::array();
    for (int i = 1; i <= 4; ++i)
        states.push_back({{"name", "Walk" + std::to_string(i)}, {"clip", "titan/Walk" + std::to_string(i)}});
    states.push_back({{"name", "Idle"}, {"clip", "titan/Idle"}});
    const int turns[] = {45, -45, 90, -90, 180};
    auto turnName = [](int d) { return "Turn" + std::string(d < 0 ? "M" : "") + std::to_string(std::abs(d)); };
    for (int d : turns) states.push_back({{"name", turnName(d)}, {"clip", "titan/" + turnName(d)}});
    for (int i = 1; i <= 5; ++i)
        states.push_back({{"name", "Punch" + std::to_string(i)}, {"clip", "titan/Punch" + std::to_string(i)}});

    for (int i = 1; i <= 5; ++i)
        tr.push_back({{"from", "Any State"},
                      {"to", "Punch" + std::to_string(i)},
                      {"duration", 0.2},
                      {"conditions", json::array({Cond("Attack", "if"), Cond("AttackID", "equals", i)})}});
    for (int d : turns)
        tr.push_back({{"from", "Any State"},
                      {"to", turnName(d)},
                      {"duration", 0.2},
                      {"conditions", json::array({Cond("Turn", "if"), Cond("TurnID", "equals", d)})}});
    for (int i = 1; i <= 4; ++i)
        tr.push_back({{"from", "Any State"},
                      {"to", "Walk" + std::to_string(i)},
                      {"duration", 0.25},
                      {"conditions", json::array({Cond("Walk", "if"), Cond("WalkID", "equals", i)})}});
    // Back to the walk that "WalkID" names once a turn or a punch has played out.
    std::vector<std::string> shots;
    for (int d : turns) shots.push_back(turnName(d));
    for (int i = 1; i <= 5; ++i) shots.push_back("Punch" + std::to_string(i));
    for (auto& s : shots)
        for (int i = 1; i <= 4; ++i)
            tr.push_back({{"from", s},
                          {"to", "Walk" + std::to_string(i)},
                          {"exitTime", 0.97},
                          {"duration", 0.1},
                          {"conditions", json::array({Cond("WalkID", "equals", i)})}});
    return {
        {"name", "titan"},
        {"parameters",
         json::array({Param("Walk", "trigger"), Param("WalkID", "int", 1), Param("Turn", "trigger"),
                      Param("TurnID", "int", 0), Param("Attack", "trigger"), Param("AttackID", "int", 1)})},
        {"layers",
         json::array({{{"name", "Base Layer"}, {"defaultState", "Walk1"}, {"states", states}, {"transitions", tr}}})}};
}

// ---- templates ---------------------------------------------------------------------------------

json Comp(const char* type) { return {{"type", type}}; }

json TitanTemplate(const ModelData& m, const Look& k) {
    const SkeletonData& sk = m.skeleton;
    gen::RigTree rig(sk, "Body/", R);
    std::vector<json>& bones = rig.bones;
    for (size_t i = 0; i < sk.bones.size(); ++i) {
        const BoneData& b = sk.bones[i];
        json comps = rig.Ragdoll(b.name, &gen::RagBone::titan);
        if (b.name == "neck") {
            // The neck: the hook's target and the kill trigger, with the head as one body.
            bones[i]["tag"] = "CanGrapple";
            comps = rig.Body(10, 0.14f, 0.36f, 1, {0, 0.22f, 0.01f});
            comps.push_back({{"type", "SphereCollider"},
                             {"isTrigger", true},
                             {"center", V({0, 0.04f, 0})},
                             {"radius", 0.35f}});  // holds the hook's aim point, 2 units before the throat
            comps.push_back(rig.Joint("chest"));
            comps.push_back({{"type", "TitanNeck"}, {"fx", "prefabs/titanKillFx.json"}});
            // The blade that cuts the corpse at the neck on sliced levels; off until the kill.
            bones[i]["children"] =
                json::array({{{"name", "Slicer"},
                              {"active", false},
                              {"transform", {{"position", V({0, 0.03f, 0})}}},
                              {"components", json::array({{{"type", "MeshSlicer"}, {"target", "Body"}}})}}});
        }
        if (!comps.empty()) bones[i]["components"] = comps;
    }
    // The face sprite and the hair styles ride on the head bone.
    int head = sk.Find("head");
    json face = {{"name", "Face"},
                 {"transform", {{"position", V({0, 0.14f, 0.147f})}}},
                 {"components",
                  json::array({{{"type", "SpriteRenderer"}, {"billboard", false}, {"size", json::array({0.22, 0.22})}},
                               Comp("Face")})}};
    json hair = {{"name", "Hair"}, {"components", json::array({Comp("Haircut")})}, {"children", json::array()}};
    const json paths = rig.Paths();
    for (size_t i = 1; i < m.meshes.size(); ++i) {
        // Hair meshes are bound to the same bones as the body (by path from the body object).
        hair["children"].push_back({{"name", m.meshes[i].name},
                                    {"components", json::array({{{"type", "SkinnedMeshRenderer"},
                                                                 {"sharedMesh", m.name + "/" + m.meshes[i].name},
                                                                 {"bones", paths},
                                                                 {"rootBone", "Body/hips"}}})}});
    }
    bones[(size_t)head]["children"] = json::array({face});
    json bodyKids = rig.Nest();
    bodyKids.push_back(hair);
    const Frame walk = FrameOf(1);
    json body = {{"name", "Body"},
                 {"transform",
                  {{"position", V({0, walk.y, 0})},
                   {"rotation", V(walk.Q.eulerAngles())},
                   {"scale", V({kScale, kScale, kScale})}}},
                 {"components", json::array({{{"type", "Animator"}, {"controller", "titan"}},
                                             Comp("TitanAnim"),
                                             {{"type", "SkinnedMeshRenderer"},
                                              {"sharedMesh", m.name + "/body"},
                                              {"bones", paths},
                                              {"rootBone", "Body/hips"}}})},
                 {"children", bodyKids}};
    json mgr = {{"type", "TitanManager"}, {"layer", json::array({"Ground", "Wrap"})}};
    if (k.angry) mgr["angry"] = true;
    if (k.female) mgr["female"] = true;
    return {{"name", k.name == "titan_male" ? "Titan_male" : (k.female ? "Titan_female" : "Titan_angry")},
            {"components", json::array({mgr, Comp("RagdollToggle"), Comp("BlobShadow")})},
            {"children", json::array({body})}};
}

// A caged titan for the city: the titan standing idle behind bars on a stone base, shown by
// Titancage once its kind is unlocked. Smaller than in the levels so it fits a plot.
json CageTemplate(const ModelData& m, const Look& k, int id) {
    json titan = TitanTemplate(m, k);
    json body = titan["children"][0];
    // Display only: no behaviour, no physics, no neck.
    std::function<void(json&)> strip = [&](json& o) {
        if (o.contains("components")) {
            json keep = json::array();
            for (auto& c : o["components"]) {
                std::string t = c["type"];
                if (t == "SkinnedMeshRenderer" || t == "Face" || t == "SpriteRenderer" || t == "Haircut" ||
                    t == "Animator")
                    keep.push_back(c);
            }
            o["components"] = keep;
        }
        o.erase("tag");
        if (o.contains("children")) {
            json kids = json::array();
            for (auto& c : o["children"])
                if (c.value("name", "") != "Slicer") kids.push_back(c);
            o["children"] = kids;
            for (auto& c : o["children"]) strip(c);
        }
    };
    strip(body);
    for (auto& c : body["components"])
        if (c["type"] == "Animator") c["controller"] = "titan_caged";
    const float s = 0.4f;
    const Frame idle = FrameOf(1);
    body["transform"]["position"] = V({0, idle.y * s + 0.4f, 0});
    body["transform"]["scale"] = V({kScale * s, kScale * s, kScale * s});
    // Paths inside the cage file start at the cage.
    std::function<void(json&)> repath = [&](json& o) {
        if (o.contains("components"))
            for (auto& c : o["components"]) {
                if (c.contains("bones"))
                    for (auto& b : c["bones"]) b = "Titan/" + b.get<std::string>();
                if (c.contains("rootBone")) c["rootBone"] = "Titan/" + c["rootBone"].get<std::string>();
            }
        if (o.contains("children"))
            for (auto& c : o["children"]) repath(c);
    };
    json holder = {{"name", "Titan"}, {"transform", {{"rotation", V({0, 180, 0})}}}, {"children", json::array({body})}};
    repath(holder);
    const Color stone{0.62f, 0.6f, 0.56f}, iron{0.22f, 0.22f, 0.26f};
    auto block = [](const std::string& name, Vector3 at, Vector3 size, const Color& c) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", (int)(c.r * 255), (int)(c.g * 255), (int)(c.b * 255));
        return json{
            {"name", name},
            {"transform", {{"position", V(at)}, {"scale", V(size)}}},
            {"components",
             json::array(
                 {{{"type", "MeshRenderer"}, {"mesh", "box"}, {"materials", json::array({{{"color", hex}}})}}})}};
    };
    json kids = json::array(
        {holder, block("Base", {0, 0.2f, 0}, {7, 0.4f, 7}, stone), block("Roof", {0, 9.2f, 0}, {7, 0.3f, 7}, iron)});
    for (int i = 0; i < 24; ++i) {
        int side = i / 6, j = i % 6;
        float u = -3.0f + 1.2f * (float)j;
        Vector3 at = side == 0   ? Vector3{u, 4.7f, -3.3f}
                     : side == 1 ? Vector3{u + 0.6f, 4.7f, 3.3f}
                     : side == 2 ? Vector3{-3.3f, 4.7f, u + 0.6f}
                                 : Vector3{3.3f, 4.7f, u};
        kids.push_back(block("Bar" + std::to_string(i), at, {0.18f, 8.8f, 0.18f}, iron));
    }
    return {{"name", "TitanCage" + std::to_string(id)},
            {"components", json::array({{{"type", "Titancage"}, {"id", id}}})},
            {"children", kids}};
}

json CagedController() {
    return {{"name", "titan_caged"},
            {"parameters", json::array()},
            {"layers", json::array({{{"name", "Base Layer"},
                                     {"defaultState", "Idle"},
                                     {"states", json::array({{{"name", "Idle"}, {"clip", "titan/Idle"}}})}}})}};
}

}  // namespace

int main(int argc, char** argv) {
    gen::root = argc > 1 ? argv[1] : std::string(GF_SOURCE_DIR) + "/content";
    if (!gen::LoadRig(g_rig)) return 1;
    bool ok = true;
    int cage = 0;
    for (const Look* k : {&kMale, &kFemale, &kAngry}) {
        ModelData m = Titan(*k);
        ok &= gen::WriteModel("models/" + k->name + ".model", m);
        ok &= Write("prefabs/" + k->name + ".json", Dump(TitanTemplate(m, *k)));
        ++cage;
        ok &= Write("prefabs/titan_cage" + std::to_string(cage) + ".json", Dump(CageTemplate(m, *k, cage)));
    }
    ok &= Write("anim/titan_caged.controller.json", Dump(CagedController()));
    for (int i = 1; i <= 4; ++i)
        ok &= gen::WriteClip("anim/titan/Walk" + std::to_string(i) + ".clip", Dump(WalkClip(i)));
    ok &= gen::WriteClip("anim/titan/Idle.clip", Dump(IdleClip()));
    for (int d : {45, -45, 90, -90, 180}) {
        std::string n = "Turn" + std::string(d < 0 ? "M" : "") + std::to_string(std::abs(d));
        ok &= gen::WriteClip("anim/titan/" + n + ".clip", Dump(TurnClip(d)));
    }
    for (int i = 1; i <= 5; ++i)
        ok &= gen::WriteClip("anim/titan/Punch" + std::to_string(i) + ".clip", Dump(PunchClip(i)));
    ok &= Write("anim/titan.controller.json", Dump(Controller()));
    return ok ? 0 : 1;
}
