/*
 * Builds renderable meshes from model data and spawns models as scene objects. Both the asset
 * loader, which resolves a name to a ModelData asset and one mesh in it, and SpawnModel end in
 * MeshFromData. SpawnModel calls it directly, so each spawned model gets meshes of its own instead
 * of sharing the loader's.
 */
#include "engine/render/model.h"

#include "engine/anim/mesh_data.h"
#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"

namespace {
void installMeshLoaderImpl() {
    Assets::SetLoader<Mesh>([](const std::string& name) -> std::shared_ptr<Mesh> {
        // Only the first slash splits: "a/b/c" asks model "a" for mesh "b/c". Without one,
        // substr(0, npos) takes the whole name.
        size_t slash = name.find('/');
        std::string model = name.substr(0, slash), mesh = slash == std::string::npos ? "" : name.substr(slash + 1);
        auto data = Assets::Find<ModelData>(model);
        if (!data || data->meshes.empty()) return nullptr;
        const MeshData* md = mesh.empty() ? &data->meshes.front() : data->Mesh(mesh);
        if (!md) {
            Log::Error("model \"" + model + "\" has no mesh \"" + mesh + "\"");
            return nullptr;
        }
        return MeshFromData(*md, md->skinned() ? &data->skeleton : nullptr);
    });
}
}  // namespace

GF_INSTALL(RenderMeshLoader) { installMeshLoaderImpl(); }

std::shared_ptr<Mesh> MeshFromData(const MeshData& d, const SkeletonData* skeleton) {
    auto m = std::make_shared<Mesh>();
    m->name = d.name;
    m->vertices = d.positions;
    m->normals = d.normals;
    m->colors.reserve(d.colors.size());
    for (const auto& c : d.colors) m->colors.push_back({c[0], c[1], c[2], c[3]});
    m->indices = d.indices;
    // Skinned data passed without a skeleton becomes a plain mesh with no bone arrays.
    if (d.skinned() && skeleton) {
        m->boneIndices = d.boneIndices;
        m->boneWeights = d.boneWeights;
        m->bindposes = skeleton->BindPoses();
        for (const BoneData& b : skeleton->bones) m->boneNames.push_back(b.name);
    }
    if (m->normals.size() != m->vertices.size()) {
        // Flat normals from the triangles when the data has none.
        m->normals.assign(m->vertices.size(), Vector3::up());
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
            Vector3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]],
                    c = m->vertices[m->indices[i + 2]];
            Vector3 n = Vector3::Cross(b - a, c - a).normalized();
            // A vertex shared by several triangles ends up with the normal of the last one, since
            // nothing is split here.
            for (int k = 0; k < 3; ++k) m->normals[m->indices[i + (size_t)k]] = n;
        }
    }
    m->RecalculateBounds();
    return m;
}

GameObject* SpawnModel(Scene& scene, const ModelData& model, Transform* parent, const std::string& name) {
    GameObject* root = scene.CreateGameObject(name.empty() ? model.name : name, parent);
    std::vector<Transform*> bones;
    if (!model.skeleton.bones.empty()) bones = BuildSkeleton(model.skeleton, root->transform());
    for (const MeshData& md : model.meshes) {
        // A lone mesh puts its renderer on the root itself; several get one child object each.
        GameObject* go = model.meshes.size() == 1 ? root : scene.CreateGameObject(md.name, root->transform());
        if (md.skinned() && !bones.empty()) {
            auto* r = go->AddComponent<SkinnedMeshRenderer>();
            r->sharedMesh = MeshFromData(md, &model.skeleton);
            // Order matters: the renderer pairs bones[i] with the mesh's bindposes[i].
            for (Transform* b : bones) r->bones.push_back(b);
            r->rootBone = bones.front();
        } else {
            go->AddComponent<MeshRenderer>()->mesh = MeshFromData(md);
        }
    }
    return root;
}
