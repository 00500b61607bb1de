#pragma once
// 32 named layers. Layer 0 "Default", 2 "Ignore Raycast"; the game adds its own
// ("Wrap", "Ground", ...) by name. Masks are bit sets over layer indices.
#include <cstdint>
#include <string>

struct LayerMask {
    uint32_t value = 0xFFFFFFFFu;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    static int NameToLayer(const std::string& name);  // -1 when unknown
    static std::string LayerToName(int layer);        // "" when unnamed
    static LayerMask GetMask(std::initializer_list<const char*> names);
    static void SetLayerName(int layer, const std::string& name);
    static constexpr uint32_t kEverything = 0xFFFFFFFFu;
};
