// Writes the townsfolk who walk the city's streets and the street graph they walk:
//   models/citizens.model           36 figures on the humanoid rig, each its own mesh
//   anim/citizen.controller.json    "Idle_Breathing": idle, walk and jog blended by "speed"
//   prefabs/city/citizens.json      the pool (Citizens) with every figure as a walker (Citizen)
//   prefabs/city/roads.json         the street nodes (Road) along the town's streets
// Figures differ in build (height, girth, shoulders), clothing (shirt, jacket, dress, skirt,
// shorts or trousers; hats, caps, scarves, aprons) and colours (skin, hair and clothes).
// Usage: gen_citizens [content folder]   (default: the source tree's content/)
// The output is checked in; run again after changing this file or the town's streets.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/mesh_data.h"
#include "tools/gen_common.h"
#include "tools/gen_course.h"
#include "tools/gen_rig.h"

using gen::json;
using gen::Obj;
using gen::Pretty;
using gen::V;
using gen::Write;

namespace {
SkeletonData g_rig;

// A small deterministic generator so the figures are the same on every run.
struct Dice {
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return (float)(s >> 8) / 16777216.0f;
    }
    int pick(int n) { return std::min(n - 1, (int)(next() * (float)n)); }
    float range(float a, float b) { return a + (b - a) * next(); }
};

const Color kSkins[] = {{1.0f, 0.84f, 0.7f},  {0.96f, 0.76f, 0.6f},  {0.87f, 0.65f, 0.48f},
                        {0.72f, 0.5f, 0.34f}, {0.55f, 0.37f, 0.25f}, {0.4f, 0.27f, 0.18f}};
const Color kHairs[] = {{0.12f, 0.09f, 0.08f}, {0.3f, 0.18f, 0.1f}, {0.55f, 0.34f, 0.16f}, {0.9f, 0.75f, 0.4f},
                        {0.75f, 0.3f, 0.15f},  {0.8f, 0.8f, 0.82f}, {0.2f, 0.2f, 0.24f}};
const Color kCloth[] = {{0.9f, 0.3f, 0.28f},  {0.25f, 0.5f, 0.85f},  {0.3f, 0.7f, 0.4f},   {0.95f, 0.75f, 0.2f},
                        {0.6f, 0.35f, 0.75f}, {0.95f, 0.55f, 0.65f}, {0.2f, 0.65f, 0.7f},  {0.95f, 0.55f, 0.2f},
                        {0.92f, 0.92f, 0.9f}, {0.35f, 0.35f, 0.4f},  {0.55f, 0.4f, 0.25f}, {0.7f, 0.85f, 0.3f}};
const Color kPants[] = {{0.2f, 0.25f, 0.45f}, {0.3f, 0.3f, 0.32f},  {0.55f, 0.45f, 0.3f}, {0.15f, 0.15f, 0.18f},
                        {0.4f, 0.55f, 0.75f}, {0.45f, 0.3f, 0.22f}, {0.85f, 0.8f, 0.65f}};
const Color kShoes[] = {{0.15f, 0.12f, 0.1f}, {0.45f, 0.28f, 0.15f}, {0.95f, 0.95f, 0.95f}, {0.6f, 0.15f, 0.15f}};

Color Darker(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, 1}; }

enum class Top { Shirt, Jacket, Dress, Vest };
enum class Legs { Trousers, Shorts, Skirt };
enum class Hair { Short, Long, Bun, Bald, Curly };
enum class Hat { None, Cap, Brim, Beanie };

struct Look {
    Color skin, hair, top, legs, shoes, extra;
    Top top_;
    Legs legs_;
    Hair hair_;
    Hat hat;
    bool apron, scarf, glasses;
    float height, girth, shoulders;  // height: the figure's scale; girth and shoulders widen the body
};

Look Roll(int i) {
    Dice d{(uint32_t)(7919 * (i + 1))};
    Look k{};
    k.skin = kSkins[(size_t)((i * 5 + d.pick(3)) % 6)];
    k.hair = kHairs[(size_t)d.pick(7)];
    k.top = kCloth[(size_t)((i * 7) % 12)];
    k.legs = kPants[(size_t)d.pick(7)];
    k.shoes = kShoes[(size_t)d.pick(4)];
    k.extra = kCloth[(size_t)((i * 7 + 5) % 12)];
    k.top_ = (Top)(i % 4);
    k.legs_ = k.top_ == Top::Dress ? Legs::Skirt : (Legs)d.pick(3);
    k.hair_ = (Hair)((i / 2 + d.pick(2)) % 5);
    k.hat = (Hat)(d.next() < 0.45f ? 0 : 1 + d.pick(3));
    k.apron = d.next() < 0.15f;
    k.scarf = !k.apron && d.next() < 0.25f;
    k.glasses = d.next() < 0.25f;
    // Children, tall and short grown-ups, slim and stout.
    k.height = i % 9 == 4 ? 0.72f : d.range(0.86f, 1.08f);
    k.girth = d.range(0.85f, 1.35f);
    k.shoulders = d.range(0.9f, 1.15f);
    return k;
}

MeshData Figure(const std::string& name, const Look& k) {
    MeshData md;
    md.name = name;
    gen::RigParts parts(md, g_rig);
    const Quaternion id = Quaternion::identity();
    const float g = k.girth, sh = k.shoulders;
    const Color topDark = Darker(k.top, 0.78f), dark{0.1f, 0.08f, 0.1f, 1};
    const bool longSleeves = k.top_ == Top::Jacket;
    const bool bareLegs = k.legs_ != Legs::Trousers;

    // Body.
    parts.Box("pelvis", "hips", {0, 0, 0}, {0.32f * g, 0.18f, 0.22f * g}, k.legs_ == Legs::Skirt ? k.legs : k.legs);
    parts.Box("belly", "spine", {0, 0.09f, 0.01f * g}, {0.3f * g, 0.2f, 0.2f * g}, k.top);
    parts.Box("torso", "chest", {0, 0.12f, 0}, {0.4f * sh, 0.27f, 0.23f * std::fmin(g, 1.2f)}, k.top);
    if (k.top_ == Top::Jacket) {
        parts.Box("lapel.L", "chest", {-0.07f, 0.12f, 0.12f}, {0.08f, 0.24f, 0.02f}, topDark);
        parts.Box("lapel.R", "chest", {0.07f, 0.12f, 0.12f}, {0.08f, 0.24f, 0.02f}, topDark);
        parts.Box("shirt", "chest", {0, 0.14f, 0.118f}, {0.06f, 0.2f, 0.02f}, {0.95f, 0.95f, 0.95f});
    }
    if (k.top_ == Top::Vest) parts.Box("vest", "chest", {0, 0.1f, 0.005f}, {0.42f * sh, 0.22f, 0.245f}, k.extra);
    if (k.top_ == Top::Dress || k.legs_ == Legs::Skirt) {
        // A flared skirt from the waist to the knees.
        MeshBuild::BeginPart(md, "skirt");
        MeshBuild::Cylinder(md, 0.2f * g, 0.36f, 8, parts.Place("hips", {0, -0.15f, 0}, id),
                            k.top_ == Top::Dress ? k.top : k.legs, parts.Bone("hips"));
        MeshBuild::EndPart(md);
    }
    if (k.apron)
        parts.Box("apron", "spine", {0, -0.05f, 0.11f * g + 0.01f}, {0.26f, 0.42f, 0.02f}, {0.96f, 0.96f, 0.94f});
    if (k.scarf) parts.Box("scarf", "neck", {0, 0, 0}, {0.22f, 0.08f, 0.22f}, k.extra);
    MeshBuild::BeginPart(md, "neck");
    MeshBuild::Cylinder(md, 0.05f, 0.1f, 6, parts.Place("neck", {0, 0.03f, 0}, id), k.skin, parts.Bone("neck"));
    MeshBuild::EndPart(md);

    // Head and hair.
    parts.Box("head", "head", {0, 0.13f, 0.01f}, {0.24f, 0.27f, 0.25f}, k.skin);
    parts.Box("eye.L", "head", {-0.055f, 0.15f, 0.135f}, {0.04f, 0.05f, 0.02f}, dark);
    parts.Box("eye.R", "head", {0.055f, 0.15f, 0.135f}, {0.04f, 0.05f, 0.02f}, dark);
    parts.Box("nose", "head", {0, 0.1f, 0.14f}, {0.03f, 0.045f, 0.03f}, Darker(k.skin, 0.92f));
    if (k.glasses) parts.Box("glasses", "head", {0, 0.15f, 0.145f}, {0.2f, 0.03f, 0.01f}, dark);
    switch (k.hair_) {
        case Hair::Short:
            parts.Box("hair", "head", {0, 0.27f, -0.01f}, {0.26f, 0.06f, 0.27f}, k.hair);
            parts.Box("hair.back", "head", {0, 0.17f, -0.115f}, {0.26f, 0.18f, 0.04f}, k.hair);
            break;
        case Hair::Long:
            parts.Box("hair", "head", {0, 0.27f, -0.01f}, {0.27f, 0.07f, 0.28f}, k.hair);
            parts.Box("hair.back", "head", {0, 0.08f, -0.12f}, {0.28f, 0.4f, 0.06f}, k.hair);
            parts.Box("hair.L", "head", {-0.13f, 0.12f, -0.02f}, {0.04f, 0.3f, 0.2f}, k.hair);
            parts.Box("hair.R", "head", {0.13f, 0.12f, -0.02f}, {0.04f, 0.3f, 0.2f}, k.hair);
            break;
        case Hair::Bun:
            parts.Box("hair", "head", {0, 0.27f, -0.01f}, {0.26f, 0.06f, 0.27f}, k.hair);
            parts.Box("bun", "head", {0, 0.32f, -0.1f}, {0.12f, 0.12f, 0.12f}, k.hair);
            break;
        case Hair::Curly:
            for (int c = 0; c < 5; ++c)
                parts.Box("curl" + std::to_string(c), "head", {-0.1f + 0.05f * (float)c, 0.28f, -0.02f},
                          {0.09f, 0.09f, 0.28f}, k.hair);
            break;
        case Hair::Bald:
            parts.Box("hair.back", "head", {0, 0.12f, -0.115f}, {0.25f, 0.08f, 0.04f}, k.hair);
            break;
    }
    switch (k.hat) {
        case Hat::Cap:
            parts.Box("cap", "head", {0, 0.3f, 0}, {0.27f, 0.07f, 0.28f}, k.extra);
            parts.Box("cap.peak", "head", {0, 0.275f, 0.17f}, {0.2f, 0.02f, 0.1f}, Darker(k.extra, 0.8f));
            break;
        case Hat::Brim:
            parts.Box("hat.brim", "head", {0, 0.28f, 0}, {0.42f, 0.02f, 0.42f}, Darker(k.extra, 0.7f));
            parts.Box("hat.crown", "head", {0, 0.34f, 0}, {0.24f, 0.12f, 0.24f}, Darker(k.extra, 0.7f));
            break;
        case Hat::Beanie:
            parts.Box("beanie", "head", {0, 0.3f, -0.01f}, {0.27f, 0.1f, 0.28f}, k.extra);
            parts.Box("beanie.top", "head", {0, 0.37f, -0.01f}, {0.07f, 0.05f, 0.07f}, kCloth[8]);
            break;
        case Hat::None:
            break;
    }

    // Arms and legs.
    for (const char* side : {"L", "R"}) {
        float s = side[0] == 'L' ? -1.0f : 1.0f;
        auto n = [&](const char* base) { return std::string(base) + "." + side; };
        parts.Limb(n("upperarm"), n("upperarm"), {s, 0, 0}, 0.26f, 0.056f * std::sqrt(g), k.top);
        parts.Limb(n("forearm"), n("forearm"), {s, 0, 0}, 0.24f, 0.048f * std::sqrt(g), longSleeves ? k.top : k.skin);
        parts.Box(n("hand"), n("hand"), {s * 0.05f, 0, 0}, {0.09f, 0.09f, 0.09f}, k.skin);
        parts.Limb(n("thigh"), n("thigh"), {0, -1, 0}, 0.41f, 0.08f * std::sqrt(g),
                   k.legs_ == Legs::Skirt ? k.skin : k.legs);
        parts.Limb(n("shin"), n("shin"), {0, -1, 0}, 0.42f, 0.062f, bareLegs ? k.skin : k.legs);
        if (k.legs_ == Legs::Shorts) parts.Box(n("hem"), n("thigh"), {0, -0.3f, 0}, {0.19f, 0.06f, 0.19f}, k.legs);
        parts.Box(n("foot"), n("foot"), {0, -0.03f, 0.05f}, {0.12f, 0.08f, 0.2f}, k.shoes);
        parts.Box(n("toe"), n("toe"), {0, 0, 0.03f}, {0.12f, 0.06f, 0.07f}, k.shoes);
    }
    return md;
}

// The bones as nested objects in their rest pose, for a figure's model child.
json Bones(int index) {
    json b = Obj(g_rig.bones[(size_t)index].name);
    const Vector3& p = g_rig.bones[(size_t)index].position;
    b["transform"] = {{"position", V(p.x, p.y, p.z)}};
    json kids = json::array();
    for (size_t i = 0; i < g_rig.bones.size(); ++i)
        if (g_rig.bones[i].parent == index) kids.push_back(Bones((int)i));
    if (!kids.empty()) b["children"] = kids;
    return b;
}

// ---- the streets --------------------------------------------------------------------------
// Nodes on the middle of the town's streets (see tools/gen_city.cpp): the avenue from the
// plaza to the portal, the two house streets across it, the street through home, and a ring
// round the plaza. Two-way links.
struct Graph {
    std::vector<std::pair<std::string, Vector3>> nodes;
    std::map<std::string, std::vector<std::string>> links;
    void Node(const std::string& n, float x, float z) { nodes.push_back({n, {x, 0, z}}); }
    void Link(const std::string& a, const std::string& b) {
        links[a].push_back(b);
        links[b].push_back(a);
    }
    void Chain(const std::vector<std::string>& c) {
        for (size_t i = 1; i < c.size(); ++i) Link(c[i - 1], c[i]);
    }
};

Graph Streets() {
    Graph G;
    // Plaza ring, radius 4.4, eight nodes from the east going anticlockwise seen from above.
    std::vector<std::string> ring;
    for (int i = 0; i < 8; ++i) {
        float a = (float)i / 8 * 6.2832f;
        std::string n = "Plaza" + std::to_string(i);
        G.Node(n, std::cos(a) * 4.4f, std::sin(a) * 4.4f);
        ring.push_back(n);
    }
    ring.push_back(ring[0]);
    G.Chain(ring);
    // The avenue north from the plaza.
    const float avenue[] = {7, 11.5f, 17, 23, 29, 33.5f};
    std::vector<std::string> av = {"Plaza2"};
    for (float z : avenue) {
        std::string n = "Avenue" + std::to_string((int)z);
        G.Node(n, 0, z);
        av.push_back(n);
    }
    G.Chain(av);
    // The cross streets at z 17 and 29, and the street through home at z 0.
    auto cross = [&](const std::string& name, float z, const std::string& middle, bool plaza) {
        const float xs[] = {-21, -15.5f, -9.5f, -4.5f, 4.5f, 9.5f, 15.5f, 21};
        std::vector<std::string> west, east;
        for (float x : xs) {
            std::string n = name + (x < 0 ? "W" : "E") + std::to_string((int)std::fabs(x));
            if (plaza && std::fabs(x) < 5) continue;
            G.Node(n, x, z);
            (x < 0 ? west : east).push_back(n);
        }
        std::vector<std::string> w(west.begin(), west.end()), e(east.begin(), east.end());
        w.push_back(middle);
        G.Chain(w);
        e.insert(e.begin(), plaza ? "Plaza0" : middle);
        G.Chain(e);
    };
    cross("Houses", 17, "Avenue17", false);
    cross("Back", 29, "Avenue29", false);
    cross("Home", 0, "Plaza4", true);
    return G;
}

}  // namespace

int main(int argc, char** argv) {
    gen::root = argc > 1 ? argv[1] : std::string(GF_SOURCE_DIR) + "/content";
    if (!gen::LoadRig(g_rig)) return 1;
    const int kFigures = 36;

    ModelData model;
    model.name = "citizens";
    model.skeleton = g_rig;
    std::vector<Look> looks;
    for (int i = 0; i < kFigures; ++i) {
        looks.push_back(Roll(i));
        char name[8];
        std::snprintf(name, sizeof name, "c%02d", i);
        model.meshes.push_back(Figure(name, looks.back()));
    }
    bool ok = gen::WriteModel("models/citizens.model", model);

    json controller = {
        {"name", "citizen"},
        {"parameters", json::array({{{"name", "speed"}, {"type", "float"}, {"default", 0}}})},
        {"layers", json::array({{{"name", "Base Layer"},
                                 {"defaultState", "Idle_Breathing"},
                                 {"states", json::array({gen::WalkerLocomotion("Idle_Breathing", 0.035, 0.16)})}}})}};
    ok &= Write("anim/citizen.controller.json", Pretty(controller));

    Graph G = Streets();
    json roads = Obj("Roads");
    json nodes = json::array();
    for (auto& [name, p] : G.nodes) {
        json n = Obj(name);
        n["transform"] = {{"position", V(p.x, p.y, p.z)}};
        n["components"] = json::array({{{"type", "Road"}, {"connects", G.links[name]}}});
        nodes.push_back(n);
    }
    roads["children"] = nodes;
    ok &= Write("prefabs/city/roads.json", Pretty(roads));

    json pool = Obj("Citizens");
    pool["components"] = json::array({gen::Comp("Citizens")});
    json figures = json::array();
    for (int i = 0; i < kFigures; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Citizen%02d", i);
        const Look& k = looks[(size_t)i];
        // Spread along the streets, a little off the node so no two start on the same spot.
        const Vector3& p = G.nodes[(size_t)((i * 7) % (int)G.nodes.size())].second;
        float off = ((float)(i % 3) - 1) * 0.9f;
        // The streets are flat: the figures keep their height with no gravity and their bodies
        // stop a little above the ground, clear of its contact margin, so the physics only works
        // on what they bump into. The body's origin is the middle of its capsule and the
        // figure's feet lie below it: one plain capsule per body, not a capsule shifted inside a
        // compound.
        const float bottom = 0.15f, top = 1.85f * k.height, middle = 0.5f * (bottom + top);
        json f = Obj(name);
        f["active"] = false;
        f["transform"] = {{"position", V(p.x + off, middle, p.z - off)},
                          {"rotation", V(0, (float)((i * 53) % 360), 0)}};
        f["components"] = json::array(
            {{{"type", "Rigidbody"}, {"mass", 10}, {"drag", 2.5}, {"useGravity", false}, {"constraints", 116}},
             {{"type", "CapsuleCollider"}, {"radius", 0.28}, {"height", top - bottom}},
             gen::Comp("Citizen"),
             {{"type", "LookAtIK"}, {"head", std::string(name) + "/Model/" + g_rig.Path(g_rig.Find("head"))}}});
        // Paths inside the file run from the pool, its root.
        const std::string prefix = std::string(name) + "/Model/";
        json bonePaths = json::array();
        for (size_t b = 0; b < g_rig.bones.size(); ++b) bonePaths.push_back(prefix + g_rig.Path((int)b));
        json m = Obj("Model");
        m["transform"] = {{"position", V(0, -middle, 0)}, {"scale", V(k.height, k.height, k.height)}};
        m["components"] = json::array({{{"type", "Animator"}, {"controller", "citizen"}},
                                       {{"type", "SkinnedMeshRenderer"},
                                        {"sharedMesh", "citizens/" + model.meshes[(size_t)i].name},
                                        {"bones", bonePaths},
                                        {"rootBone", prefix + "hips"}}});
        m["children"] = json::array({Bones(0)});
        json shadow = Obj("Shadow");
        shadow["transform"] = {{"position", V(0, -middle, 0)}};
        shadow["components"] = json::array({{{"type", "BlobShadow"}, {"radius", 0.45}, {"opacity", 0.4}}});
        f["children"] = json::array({m, shadow});
        figures.push_back(f);
    }
    pool["children"] = figures;
    ok &= Write("prefabs/city/citizens.json", Pretty(pool));
    return ok ? 0 : 1;
}
