/*
 * Builds json fragments that follow one pattern: a named object from Obj, then its transform or
 * its components written onto it. Mesh helpers funnel into Shape, which fixes the transform and
 * the MeshRenderer; Solid and Group then work on finished objects. UI helpers take a rect made by
 * Rect, Centered or Fill and put it first in the component list, with the graphic after it. No
 * state is kept between calls, so callers nest the returned values freely.
 */
#pragma once
// What the town's generators share: unit meshes placed as scene objects, and the UI
// pieces (rects, texts, images, buttons) of the city's panels, as scene-file JSON.
#include <cmath>
#include <string>

#include "tools/gen_course.h"

namespace gen {

// UI colours keep their alpha.
inline json Rgba(const Color& c) {
    // An opaque colour takes the Hex form; anything below 1, such as black at 0.45, becomes four
    // numbers so that the alpha survives.
    if (c.a >= 1) return Hex(c);
    return json::array({gen::R(c.r), gen::R(c.g), gen::R(c.b), gen::R(c.a)});
}

// The colour goes through Hex whatever its alpha, unlike in Rgba.
inline json Mat(const Color& c, bool emissive = false) {
    json m = {{"color", Hex(c)}};
    if (emissive) m["unlit"] = true;
    return m;
}

// A unit mesh scaled and placed; no collider.
inline json Shape(const std::string& name, const char* mesh, Vector3 at, Vector3 size, const Color& c,
                  Vector3 euler = {}, bool emissive = false) {
    json o = Obj(name);
    o["transform"] = {{"position", V(at.x, at.y, at.z)}};
    // Rotation is written when at least one angle is non-zero, so a reader must take a missing key
    // as unrotated.
    if (euler.x != 0 || euler.y != 0 || euler.z != 0) o["transform"]["rotation"] = V(euler.x, euler.y, euler.z);
    o["transform"]["scale"] = V(size.x, size.y, size.z);
    // This assigns the whole list, so extra components have to be appended after Shape returns, as
    // Solid does.
    o["components"] = json::array({{{"type", "MeshRenderer"},
                                    {"mesh", mesh},
                                    {"isStatic", true},
                                    {"materials", json::array({Mat(c, emissive)})}}});
    return o;
}
inline json Box(const std::string& name, Vector3 at, Vector3 size, const Color& c, Vector3 euler = {}) {
    return Shape(name, "box", at, size, c, euler);
}
// The unit cylinder is 1 across and 2 tall, centred.
inline json Cyl(const std::string& name, Vector3 base, float radius, float height, const Color& c) {
    // The caller gives the bottom centre, not the middle. Radius 0.5 and height 3 on base y 0 give
    // centre y 1.5 and scale (1, 1.5, 1), since the mesh is already 2 tall.
    return Shape(name, "cylinder", {base.x, base.y + height / 2, base.z}, {radius * 2, height / 2, radius * 2}, c);
}
// A solid block the character walks around.
inline json Solid(json o) {
    o["components"].push_back(Comp("BoxCollider"));
    return o;
}
inline json Group(const std::string& name, Vector3 at, json children, float yaw = 0) {
    json o = Obj(name);
    o["transform"] = {{"position", V(at.x, at.y, at.z)}};
    if (yaw != 0) o["transform"]["rotation"] = V(0, yaw, 0);
    // Moved because children may be a deep tree, which a copy would duplicate in full.
    o["children"] = std::move(children);
    return o;
}

inline json Rect(Vector2 anchorMin, Vector2 anchorMax, Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    json r = {{"type", "RectTransform"},
              {"anchorMin", {anchorMin.x, anchorMin.y}},
              {"anchorMax", {anchorMax.x, anchorMax.y}},
              {"anchoredPosition", {pos.x, pos.y}},
              {"sizeDelta", {size.x, size.y}}};
    // The default pivot is left out; 0.5 is exact in a float, so the comparison is reliable.
    if (pivot.x != 0.5f || pivot.y != 0.5f) r["pivot"] = {pivot.x, pivot.y};
    return r;
}
// Both anchors meet at the parent's middle, so size is the real size and pos the offset from that
// middle.
inline json Centered(Vector2 pos, Vector2 size) { return Rect({0.5f, 0.5f}, {0.5f, 0.5f}, pos, size); }
// Anchors on opposite corners with a zero sizeDelta make the rect follow its parent's size.
inline json Fill() { return Rect({0, 0}, {1, 1}, {0, 0}, {0, 0}); }

inline json UIText(const std::string& name, json rect, const std::string& text, int size, const Color& c,
                   const char* align = "MiddleCenter", bool outline = false) {
    json o = Obj(name);
    // The text is no raycast target, so a label lying over a button does not take the press from
    // it.
    o["components"] = json::array({rect,
                                   {{"type", "Text"},
                                    {"text", text},
                                    {"fontSize", size},
                                    {"alignment", align},
                                    {"color", Rgba(c)},
                                    {"raycastTarget", false}}});
    if (outline)
        o["components"].push_back({{"type", "Outline"}, {"effectColor", {0, 0, 0, 0.55}}, {"effectDistance", {2, -2}}});
    return o;
}
inline json UIImage(const std::string& name, json rect, const std::string& sprite, const Color& c,
                    bool raycast = false) {
    json o = Obj(name);
    json img = {{"type", "Image"}, {"color", Rgba(c)}, {"raycastTarget", raycast}};
    if (!sprite.empty()) img["sprite"] = sprite;
    // These three sprites are stretched as nine slices, which keeps their borders from distorting;
    // BuildDemoUI applies the same rule to the same names.
    if (sprite == "panel" || sprite == "button" || sprite == "bar") img["imageType"] = "Sliced";
    o["components"] = json::array({rect, img});
    return o;
}
inline json UIButton(const std::string& name, json rect, const std::string& sprite, const Color& c,
                     const std::string& target, const std::string& component, const std::string& op,
                     const std::string& arg = "") {
    // Raycasts are switched on here because UIImage leaves them off by default, and the button's
    // image has to catch the press.
    json o = UIImage(name, rect, sprite, c, true);
    json call = {{"target", target}, {"component", component}, {"operation", op}};
    if (!arg.empty()) call["argument"] = arg;
    // The explicit array keeps onClick a list even though it holds a single call.
    o["components"].push_back({{"type", "Button"}, {"onClick", json::array({call})}});
    return o;
}

}  // namespace gen
