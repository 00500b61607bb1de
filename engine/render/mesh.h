#pragma once
// Triangle meshes on the CPU: what MeshRenderer and SkinnedMeshRenderer draw, plus the
// procedural low-poly primitives every scene and generator builds from. Vertices carry a
// colour so a whole character can be one mesh with its palette baked in.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"

struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    static Color32 From(const Color& c);
};

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Color32> colors;    // empty: white
    std::vector<Vector2> uv;        // empty: zero
    std::vector<uint32_t> indices;  // triangle list
    // Index ranges drawn with the renderer's materials[i]; empty means one range of everything.
    struct SubMesh {
        uint32_t firstIndex = 0, indexCount = 0;
    };
    std::vector<SubMesh> subMeshes;

    // Skinning: up to four bones per vertex, bind poses taking mesh space to bone space.
    std::vector<std::array<uint8_t, 4>> boneIndices;
    std::vector<std::array<float, 4>> boneWeights;
    std::vector<Matrix4x4> bindposes;
    std::vector<std::string> boneNames;

    Bounds bounds;

    int triangleCount() const { return (int)(indices.size() / 3); }
    int subMeshCount() const { return subMeshes.empty() ? 1 : (int)subMeshes.size(); }
    SubMesh subMesh(int i) const {
        return subMeshes.empty() ? SubMesh{0, (uint32_t)indices.size()} : subMeshes[(size_t)i];
    }
    void RecalculateBounds();
    // Splits shared vertices so every triangle gets its own face normal: the flat look.
    void FlatShade();
    // Appends another mesh transformed by m (normals by its rotation-scale part), keeping
    // per-vertex colours; skinning data of `other` is dropped. The bounds take in the new
    // vertices (this mesh's own are taken as inside its bounds already).
    void Append(const Mesh& other, const Matrix4x4& m, const Color* tint = nullptr);
    void SetColor(const Color& c);
    // Frees the vertex, index and skinning arrays of a mesh drawn from its GPU copy alone;
    // name, bounds and version stay (so nothing uploads it again).
    void ReleaseGeometry();
    // Bumped on every change so the renderer re-uploads.
    void MarkChanged() { ++version; }
    uint32_t version = 1;
};

// Procedural low-poly primitives, centred on the origin, flat-shaded, one colour.
namespace Primitives {
std::shared_ptr<Mesh> Box(const Vector3& size = Vector3::one(), const Color& c = Color::white());
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 12, int rings = 8, const Color& c = Color::white());
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 10,
                              const Color& c = Color::white());
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2, int segments = 12,
                               const Color& c = Color::white());
std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1, int segments = 10, const Color& c = Color::white());
// A flat grid in the x-z plane facing up; `cells` squares per side.
std::shared_ptr<Mesh> Plane(float width = 10, float depth = 10, int cells = 1, const Color& c = Color::white());
}  // namespace Primitives
