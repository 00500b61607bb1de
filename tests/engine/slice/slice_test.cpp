// Cutting meshes by a plane: closed, capped pieces on each side, nothing lost, and the
// component that cuts a posed skinned mesh and drops the pieces as bodies.
#include "engine/slice/slice.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"

namespace {

// Signed volume by the divergence theorem: only a closed, outward-wound mesh gives the true
// volume, so this checks the caps and their winding at once.
float Volume(const Mesh& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector3 &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                      &c = m.vertices[m.indices[i + 2]];
        v += Vector3::Dot(a, Vector3::Cross(b, c)) / 6.0;
    }
    return (float)v;
}

TEST(SliceMesh, CutsAClosedShapeIntoTwoClosedPiecesThatAddUp) {
    struct Case {
        std::shared_ptr<Mesh> mesh;
        Vector3 point, normal;
        float aboveShare;  // expected fraction of the volume above
    };
    Case cases[] = {
        {Primitives::Box({2, 2, 2}), {0, 0.5f, 0}, {0, 1, 0}, 0.25f},
        {Primitives::Box({2, 2, 2}), {0, 0, 0}, {1, 1, 0}, 0.5f},  // slanted through the middle
        {Primitives::Cylinder(0.5f, 2, 12), {0, -0.5f, 0}, {0, 1, 0}, 0.75f},
    };
    for (const Case& c : cases) {
        float whole = Volume(*c.mesh);
        ASSERT_GT(whole, 0);
        SliceResult r = SliceMesh(*c.mesh, c.point, c.normal, Color(1, 0, 0, 1));
        ASSERT_TRUE(r.above && r.below);
        EXPECT_NEAR(Volume(*r.above), whole * c.aboveShare, whole * 0.01f);
        EXPECT_NEAR(Volume(*r.above) + Volume(*r.below), whole, whole * 0.01f);
        Vector3 n = c.normal.normalized();
        for (const Vector3& v : r.above->vertices) EXPECT_GE(Vector3::Dot(v - c.point, n), -1e-4f);
        for (const Vector3& v : r.below->vertices) EXPECT_LE(Vector3::Dot(v - c.point, n), 1e-4f);
    }
}

TEST(SliceMesh, APlaneThatMissesLeavesOneSideEmpty) {
    auto box = Primitives::Box();
    SliceResult r = SliceMesh(*box, {0, 5, 0}, {0, 1, 0}, Color::white());
    EXPECT_EQ(r.above, nullptr);
    ASSERT_NE(r.below, nullptr);
    EXPECT_NEAR(Volume(*r.below), 1, 1e-4f);
}

TEST(MeshSlicer, ActivatingTheBladeCutsThePosedMeshAndDropsThePieces) {
    Engine::Reset();
    Scene& s = SceneManager::GetActiveScene();
    // A two-bone column: the lower half on bone 0, the upper half on bone 1, lifted by 3.
    auto mesh = Primitives::Box({1, 2, 1});
    mesh->boneIndices.assign(mesh->vertices.size(), {0, 0, 0, 0});
    mesh->boneWeights.assign(mesh->vertices.size(), {1, 0, 0, 0});
    for (size_t i = 0; i < mesh->vertices.size(); ++i)
        if (mesh->vertices[i].y > 0) mesh->boneIndices[i][0] = 1;
    mesh->bindposes = {Matrix4x4::identity(), Matrix4x4::identity()};
    GameObject* body = s.CreateGameObject("Body");
    GameObject* b0 = s.CreateGameObject("b0", body->transform());
    GameObject* b1 = s.CreateGameObject("b1", body->transform());
    b1->transform()->SetLocalPosition({0, 3, 0});
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    skin->sharedMesh = mesh;
    skin->bones = {b0->transform(), b1->transform()};
    GameObject* blade = s.CreateGameObject("Blade", body->transform());
    blade->transform()->SetPosition({0, 2, 0});
    blade->SetActive(false);
    auto* cut = blade->AddComponent<MeshSlicer>();
    Engine::Frame(1.0f / 60);
    EXPECT_FALSE(cut->pieceAbove) << "nothing happens while the blade is off";
    blade->SetActive(true);
    ASSERT_TRUE(cut->pieceAbove && cut->pieceBelow);
    EXPECT_FALSE(skin->enabled()) << "the pieces replace the mesh";
    // The posed column runs from -1 to 4; the cut at 2 leaves 2 above and 3 below.
    EXPECT_NEAR(cut->pieceAbove->transform()->position().y, 3, 1e-3f);
    EXPECT_NEAR(cut->pieceBelow->transform()->position().y, 0.5f, 1e-3f);
    Rigidbody* rb = cut->pieceAbove->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    float y0 = cut->pieceBelow->transform()->position().y;
    for (int i = 0; i < 30; ++i) Engine::Frame(1.0f / 60);
    EXPECT_LT(cut->pieceBelow->transform()->position().y, y0 - 0.5f) << "falls under gravity";
    EXPECT_NE(cut->pieceAbove->GetComponent<MeshCollider>(), nullptr);
    Engine::Reset();
}

}  // namespace
