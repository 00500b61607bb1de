#pragma once
// What the UI hands the renderer each frame: screen-space triangles in pixels (origin
// bottom-left), batched by texture, in back-to-front order. The UI builds it on the CPU;
// engine/render draws it over the 3D frame (the format is the renderer's, so render needs
// nothing from ui).
#include <cstdint>
#include <vector>

#include "engine/render/image.h"

struct UIVertex {
    float x, y;  // pixels, origin bottom-left
    float u, v;  // texture coordinates (0..1), v up
    uint8_t r, g, b, a;
};

struct UIDrawCmd {
    const Image2D* texture = nullptr;  // nullptr: plain colour (white texture)
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct UIDrawList {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UIDrawCmd> commands;
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
};
