#pragma once
// What the level generators share: readable JSON output and the course pieces (blocks,
// pillars, loose crates, buildings) a level is put together from.
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/json_text.h"
#include "engine/math/math.h"
#include "tools/gen_common.h"

namespace gen {
using json = nlohmann::ordered_json;

// Levels, prefabs, clips and controllers: short records on one line, keyframes one a line.
inline std::string Pretty(const json& j) { return JsonText::Write(j, JsonText::kContent); }

inline json V(float x, float y, float z) { return json::array({R(x), R(y), R(z)}); }

inline std::string Hex(const Color& c) {
    char buf[16];
    auto b = [](float v) { return (int)std::lround(Mathf::Clamp01(v) * 255.0f); };
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", b(c.r), b(c.g), b(c.b));
    return buf;
}

inline json Obj(const std::string& name) { return {{"name", name}}; }
inline json Comp(const char* type) { return {{"type", type}}; }

// The course runs along +z from the start at the origin. Everything solid is on the
// "Ground" layer (what the controller's rays test); the tall things it can hook are tagged
// "CanGrapple". Unit meshes are scaled by their transforms, and so are their colliders.

struct Course {
    json kids = json::array();
    int n = 0;
    void Block(const std::string& name, Vector3 at, Vector3 size, const Color& c, Vector3 euler = {},
               bool grapple = false) {
        json o = Obj(name);
        if (grapple) o["tag"] = "CanGrapple";
        o["layer"] = "Ground";
        o["transform"] = {{"position", V(at.x, at.y, at.z)}};
        if (euler.x != 0 || euler.y != 0 || euler.z != 0) o["transform"]["rotation"] = V(euler.x, euler.y, euler.z);
        o["transform"]["scale"] = V(size.x, size.y, size.z);
        o["components"] = json::array({{{"type", "MeshRenderer"},
                                        {"mesh", "box"},
                                        {"isStatic", true},
                                        {"materials", json::array({{{"color", Hex(c)}}})}},
                                       Comp("BoxCollider")});
        kids.push_back(o);
    }
    // A pillar: the unit cylinder is 1 across and 2 tall.
    void Pillar(const std::string& name, Vector3 base, float radius, float height, const Color& c) {
        json o = Obj(name);
        o["tag"] = "CanGrapple";
        o["layer"] = "Ground";
        o["transform"] = {{"position", V(base.x, base.y + height / 2, base.z)},
                          {"scale", V(radius * 2, height / 2, radius * 2)}};
        o["components"] = json::array({{{"type", "MeshRenderer"},
                                        {"mesh", "cylinder"},
                                        {"isStatic", true},
                                        {"materials", json::array({{{"color", Hex(c)}}})}},
                                       {{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 2}}});
        kids.push_back(o);
    }
    // A loose crate the hook can drag (pull mode): a light rigid body, hookable, not ground.
    void Crate(const std::string& name, Vector3 at, float size, const Color& c) {
        json o = Obj(name);
        o["tag"] = "CanGrapple";
        o["transform"] = {{"position", V(at.x, at.y + size / 2, at.z)}, {"scale", V(size, size, size)}};
        o["components"] =
            json::array({{{"type", "MeshRenderer"}, {"mesh", "box"}, {"materials", json::array({{{"color", Hex(c)}}})}},
                         Comp("BoxCollider"),
                         {{"type", "Rigidbody"}, {"mass", 1.5}, {"drag", 0.1}}});
        kids.push_back(o);
    }
    // A building: a block with a darker roof slab and a band of windows on its four sides.
    void Building(const std::string& name, Vector3 base, Vector3 size, const Color& wall, const Color& roof) {
        Block(name, {base.x, base.y + size.y / 2, base.z}, size, wall, {}, true);
        json& b = kids.back();
        json roofSlab = Obj("Roof");
        roofSlab["transform"] = {{"position", V(0, 0.5f + 0.3f / size.y, 0)},
                                 {"scale", V(1.06f, 0.6f / size.y, 1.06f)}};
        roofSlab["components"] = json::array({{{"type", "MeshRenderer"},
                                               {"mesh", "box"},
                                               {"isStatic", true},
                                               {"materials", json::array({{{"color", Hex(roof)}}})}}});
        json windows = Obj("Windows");
        const float rows = std::floor(size.y / 3.2f);
        json w = json::array();
        const Color glass{0.25f, 0.36f, 0.55f};
        for (int r = 0; r < (int)rows; ++r) {
            float y = -0.5f + (1.8f + 3.2f * (float)r) / size.y;
            json band = Obj("Band" + std::to_string(r));
            band["transform"] = {{"position", V(0, y, 0)}, {"scale", V(1.02f, 0.8f / size.y, 1.02f)}};
            band["components"] = json::array({{{"type", "MeshRenderer"},
                                               {"mesh", "box"},
                                               {"isStatic", true},
                                               {"materials", json::array({{{"color", Hex(glass)}}})}}});
            w.push_back(band);
        }
        windows["children"] = w;
        b["children"] = json::array({roofSlab, windows});
    }
};

}  // namespace gen
