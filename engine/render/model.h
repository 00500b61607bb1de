#pragma once
// Models from data (engine/anim's ModelData, written by the model generator) turned into
// what the renderer draws: a Mesh per model mesh, skinned against the model's skeleton.
// Mesh assets are named "model/mesh" (or just "model" for its first mesh), so scene files
// can say "mesh": "humanoid/body".
#include <memory>
#include <string>

class GameObject;
class Mesh;
class Scene;
class Transform;
struct MeshData;
struct ModelData;
struct SkeletonData;

std::shared_ptr<Mesh> MeshFromData(const MeshData& data, const SkeletonData* skeleton = nullptr);
// The model under a new object: its bones as child objects in their rest pose and one
// renderer per mesh (a SkinnedMeshRenderer bound to those bones when the mesh is skinned).
GameObject* SpawnModel(Scene& scene, const ModelData& model, Transform* parent = nullptr, const std::string& name = "");
