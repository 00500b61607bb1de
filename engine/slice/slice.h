#pragma once
// Cutting a mesh by a plane into two closed pieces.
//     SliceResult r = SliceMesh(mesh, planePoint, planeNormal, capColor);
//     // r.above: the part on the normal's side, r.below: the rest; each capped flat.
// MeshSlicer is the component form: activating its object cuts the skinned mesh it is
// given (or the first one above it) in its current pose at the object's x-z plane, hides the
// original and drops the two pieces as rigid bodies with convex colliders.
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/render/mesh.h"

struct SliceResult {
    std::shared_ptr<Mesh> above, below;  // null when the plane misses the mesh on that side
};

// Vertices of `mesh` are taken as they are (bake a skinned pose first); the plane is in the
// mesh's space. The caps fill the cut's outline by fans around its centroid (fine for the
// convex-ish cross-sections of limbs and necks).
SliceResult SliceMesh(const Mesh& mesh, const Vector3& planePoint, const Vector3& planeNormal, const Color& capColor);

class SkinnedMeshRenderer;

// The skinned mesh as posed now, in world space (positions and colours only).
std::shared_ptr<Mesh> BakeSkinned(const SkinnedMeshRenderer& skin);

class MeshSlicer : public Behaviour {
public:
    Ref<SkinnedMeshRenderer> target;
    Color capColor{0.75f, 0.12f, 0.1f, 1};
    float pieceMass = 20;
    // The pieces made by the last cut.
    Ref<GameObject> pieceAbove, pieceBelow;

    void Slice();

protected:
    void OnEnable() override;

private:
    bool done_ = false;
};
