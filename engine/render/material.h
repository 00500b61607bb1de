#pragma once
// A surface look: a main colour multiplied with the mesh's vertex colours, optionally a
// texture. Renderers hold their materials by value, so changing one renderer's colour at run
// time never changes another's.
#include <memory>
#include <string>

#include "engine/math/math.h"
#include "engine/render/image.h"

struct Material {
    std::string name = "Default";
    Color color = Color::white();
    std::shared_ptr<Image2D> mainTexture;  // nullptr: untextured
    // Unlit materials ignore the light (effects, sky cards, emissive props).
    bool unlit = false;
    Material() = default;
    explicit Material(const Color& c, std::string n = "Default") : name(std::move(n)), color(c) {}
};
