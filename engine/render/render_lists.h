#pragma once
// Per-scene lists of everything that draws, kept up to date by the components as they are
// enabled and disabled, so the renderer never walks the whole hierarchy.
#include <algorithm>
#include <vector>

#include "engine/core/scene.h"

class Camera;
class Light;
class RenderSettings;
class MeshRenderer;
class SkinnedMeshRenderer;
class SpriteRenderer;
class LineRenderer;
class ParticleSystem;
class BlobShadow;

class RenderLists : public SceneSystem {
public:
    explicit RenderLists(Scene&) {}
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<RenderSettings*> settings;
    std::vector<MeshRenderer*> meshes;
    std::vector<SkinnedMeshRenderer*> skinned;
    std::vector<SpriteRenderer*> sprites;
    std::vector<LineRenderer*> lines;
    std::vector<ParticleSystem*> particles;
    std::vector<BlobShadow*> shadows;
    // Bumped when the set of static meshes changes: the static batch is rebuilt.
    uint32_t staticVersion = 1;

    template <class T>
    static void Add(std::vector<T*>& v, T* c) {
        if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    }
    template <class T>
    static void Remove(std::vector<T*>& v, T* c) {
        auto it = std::find(v.begin(), v.end(), c);
        if (it != v.end()) v.erase(it);
    }
    void OnObjectDestroyed(Object* o) override;

    static RenderLists& Of(const Component* c) { return c->gameObject()->scene()->system<RenderLists>(); }
};
