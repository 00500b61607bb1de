#pragma once
// Models as data: meshes (optionally skinned) and skeletons, as written by tools/gen_models
// (and the character generators) into content/models/<name>.model, a compact binary form (see
// ModelToFile). A model may also be written by hand as text, content/models/<name>.json, in
// the format below. The renderer turns a MeshData into its GPU mesh; the
// animator drives the skeleton's bones, which BuildSkeleton makes as child transforms.
//
// File format:
//   { "name": "humanoid",
//     "skeleton": [                         // optional; parents come before their children
//       { "name": "hips", "parent": -1, "position": [0, 1, 0], "rotation": [0, 0, 0, 1] },
//       { "name": "spine", "parent": 0, "position": [0, 0.12, 0] }, ... ],   // rest pose, local
//     "meshes": [ {
//       "name": "body",
//       "positions": [x, y, z, ...],          // model space, in the rest pose
//       "normals": [x, y, z, ...],            // one per position (flat: faces do not share vertices)
//       "colors": [r, g, b, a, ...],          // 0..255 per position
//       "indices": [i0, i1, i2, ...],         // triangles, clockwise seen from the front
//       "boneIndices": [b0, b1, b2, b3, ...], // optional: four skeleton bones per position
//       "boneWeights": [w0, w1, w2, w3, ...], // summing to 1 per position
//       "parts": [ { "name": "head", "firstIndex": 0, "indexCount": 36 } ] } ] } // named pieces
// Bind poses are not stored: they are the inverses of the bones' rest matrices in model space.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"

class Transform;

struct MeshPart {
    std::string name;
    uint32_t firstIndex = 0, indexCount = 0;
};

struct MeshData {
    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<std::array<uint8_t, 4>> colors;
    std::vector<uint32_t> indices;
    std::vector<std::array<uint8_t, 4>> boneIndices;  // empty: not skinned
    std::vector<std::array<float, 4>> boneWeights;
    std::vector<MeshPart> parts;
    bool skinned() const { return !boneIndices.empty(); }
    Bounds bounds() const;
};

struct BoneData {
    std::string name;
    int parent = -1;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
};

struct SkeletonData {
    std::vector<BoneData> bones;
    int Find(const std::string& name) const;
    // Path of bone i below the model's object ("hips/spine/chest"): what clip tracks name.
    std::string Path(int i) const;
    // Rest pose of each bone in model space, and its inverse (the bind pose).
    std::vector<Matrix4x4> RestMatrices() const;
    std::vector<Matrix4x4> BindPoses() const;
};

struct ModelData {
    std::string name;
    SkeletonData skeleton;
    std::vector<MeshData> meshes;
    const MeshData* Mesh(const std::string& name) const;
};

// `label` names the file in messages; failure gives nullptr and one line in `error`.
std::shared_ptr<ModelData> ParseModel(const std::string& jsonText, const std::string& label, std::string* error);
// content/models/<name>.model, the compact file the generators write, else a model written
// by hand as content/models/<name>.json (also what Assets::Find<ModelData>(name) loads).
std::shared_ptr<ModelData> LoadModelFile(const std::string& name, std::string* error);
// The model as text: the form to write one by hand or to read one.
std::string ModelToJson(const ModelData& m);
// The compact file: the vectors' bytes as they lie in memory behind a tag naming the form, so
// loading a model is a few copies. ModelFromFile fails (one line in `error`) on another
// form or a file cut short.
std::string ModelToFile(const ModelData& m);
std::shared_ptr<ModelData> ModelFromFile(const std::string& bytes, const std::string& label, std::string* error);

// Makes the bones as child objects of `parent` in their rest pose; returns them in bone order.
std::vector<Transform*> BuildSkeleton(const SkeletonData& s, Transform* parent);

// Low-poly building blocks with per-face normals, appended to a mesh. `m` places the part in
// model space; every vertex gets the colour and is weighted fully to `bone` (when >= 0).
namespace MeshBuild {
void Box(MeshData& out, const Vector3& size, const Matrix4x4& m, const Color& c, int bone = -1);
// Along the local y axis, centred, `segments` sides.
void Cylinder(MeshData& out, float radius, float height, int segments, const Matrix4x4& m, const Color& c,
              int bone = -1);
// Along y, total height including the two caps; `rings` bands per cap.
void Capsule(MeshData& out, float radius, float height, int segments, int rings, const Matrix4x4& m, const Color& c,
             int bone = -1);
// Opens and closes a named part around what the calls in between append.
void BeginPart(MeshData& out, const std::string& name);
void EndPart(MeshData& out);
}  // namespace MeshBuild
