#pragma once
// What a scene draws: meshes (static or skinned), sprites, two-point lines and blob shadows.
// Each registers itself with its scene's render lists while enabled in an active object.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

class Renderer3D : public Behaviour {
public:
    // Per-renderer materials, one per sub-mesh; changing one changes only this renderer.
    std::vector<Material> materials{Material{}};
    Material& material() {
        if (materials.empty()) materials.emplace_back();
        return materials[0];
    }
    void SetMaterial(const Material& m) {
        if (materials.empty()) materials.emplace_back();
        materials[0] = m;
    }
    bool castShadows = false;  // reserved for the blob shadow pass
};

class MeshRenderer : public Renderer3D {
public:
    std::shared_ptr<Mesh> mesh;
    // Level geometry that never moves: merged with other static renderers into one batch.
    bool isStatic = false;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A mesh deformed on the GPU by its bones: vertex = sum of weight * bone * bindpose.
class SkinnedMeshRenderer : public Renderer3D {
public:
    std::shared_ptr<Mesh> sharedMesh;
    std::vector<Ref<Transform>> bones;  // in the order of the mesh's bind poses
    Ref<Transform> rootBone;
    static constexpr int kMaxBones = 128;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A textured quad: facing the camera (billboard) or lying in the object's x-y plane.
class SpriteRenderer : public Behaviour {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    bool billboard = true;
    // World size; zero takes the sprite's pixels over its pixels-per-unit.
    Vector2 size;
    Vector2 worldSize() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A flat ribbon between two points that always faces the camera (the rope).
class LineRenderer : public Behaviour {
public:
    bool useWorldSpace = true;
    float startWidth = 0.1f, endWidth = 0.1f;
    Color startColor = Color::white(), endColor = Color::white();
    int positionCount() const { return 2; }
    void SetPosition(int i, const Vector3& p) { points_[i & 1] = p; }
    Vector3 GetPosition(int i) const { return points_[i & 1]; }
    std::vector<Vector3> positions() const { return {points_[0], points_[1]}; }
    void SetPositions(const std::vector<Vector3>& p) {
        for (size_t i = 0; i < 2 && i < p.size(); ++i) points_[i] = p[i];
    }
    // World-space end points (local ones go through the transform).
    Vector3 WorldPoint(int i) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Vector3 points_[2];
};

// A soft dark disc on the ground below the object: the cheap shadow under characters.
// It shrinks and fades as the object rises above the ground: groundHeight, or what the
// ground probe finds below the object when one is installed and followGround is on.
class BlobShadow : public Behaviour {
public:
    float radius = 0.6f;
    float opacity = 0.45f;
    float groundHeight = 0;
    float fadeHeight = 6;  // fully gone this far above the ground
    Vector3 offset;
    bool followGround = true;

    // Finds the ground below a point (a physics ray cast, say); false when there is none.
    using GroundProbe = std::function<bool(const Vector3& from, float maxDistance, float& groundY)>;
    static void SetGroundProbe(GroundProbe probe) { probe_() = std::move(probe); }
    // The height the shadow lies at this frame.
    float GroundBelow(const Vector3& p) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static GroundProbe& probe_() {
        static GroundProbe p;
        return p;
    }
};
