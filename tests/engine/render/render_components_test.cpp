// Render facility without GL: mesh generators, camera maths, render lists, particles,
// the procedural rig and PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>

#include "engine/anim/mesh_data.h"
#include "engine/assets/assets.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/mesh.h"
#include "engine/render/model.h"
#include "engine/render/particles.h"
#include "engine/render/render_lists.h"
#include "engine/render/renderers.h"
#include "tools/showcase/render_demo.h"

namespace {

// Puts the global engine and Screen state back to a known point before each test, so one that
// resizes the screen cannot affect the next. The pixel coordinates in the camera tests rely on
// this 540 by 960 size.
struct Fresh : ::testing::Test {
    void SetUp() override {
        Engine::Reset();
        Screen::width = 540;
        Screen::height = 960;
    }
    void TearDown() override { SceneManager::Shutdown(); }
    Scene& scene() { return SceneManager::GetActiveScene(); }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps, const char* what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

}  // namespace

// Culling keeps clockwise-from-outside triangles, so every generated face must wind that
// way, carry its own outward normal, and the solids must be closed (no cracks in the look).
TEST(Primitives, FacesWindOutwardAndSolidsAreClosed) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        // A reference point behind every face. For the solids it lies within the shape; for the
        // open plane it sits one unit below, so facing away from it means facing up.
        Vector3 inside;
        bool closed;
        Vector3 size;
        float sizeEps;  // round shapes only reach their radius at some segments
    };
    const Case cases[] = {
        {"box", Primitives::Box({2, 1, 3}), {0, 0, 0}, true, {2, 1, 3}, 1e-4f},
        {"sphere", Primitives::Sphere(0.5f, 12, 8), {0, 0, 0}, true, {1, 1, 1}, 0.02f},
        {"capsule", Primitives::Capsule(0.5f, 2, 10), {0, 0, 0}, true, {1, 2, 1}, 0.05f},
        {"cylinder", Primitives::Cylinder(0.5f, 2, 12), {0, 0, 0}, true, {1, 2, 1}, 0.02f},
        {"pyramid", Primitives::Cone(0.5f, 1, 4), {0, 0.3f, 0}, true, {1, 1, 1}, 1e-4f},
        {"plane", Primitives::Plane(4, 6, 3), {0, -1, 0}, false, {4, 0, 6}, 1e-4f},
    };
    for (const Case& c : cases) {
        const Mesh& m = *c.mesh;
        ASSERT_EQ(m.indices.size() % 3, 0u) << c.name;
        ASSERT_EQ(m.normals.size(), m.vertices.size()) << c.name;
        std::map<std::tuple<long, long, long, long, long, long>, int> edges;
        // Faces keep separate vertices where their normals differ, so edges are matched by
        // position and not by index. Rounding to steps of 0.0001 makes 0.5 and 0.50000003 both
        // 5000, which welds corners that differ by float noise.
        auto key = [](const Vector3& v) {
            return std::make_tuple(std::lround(v.x * 1e4), std::lround(v.y * 1e4), std::lround(v.z * 1e4));
        };
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            Vector3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], d = m.vertices[m.indices[i + 2]];
            // The cross product follows the index order, so its sign shows the winding and its
            // length is twice the triangle's area.
            Vector3 n = Vector3::Cross(b - a, d - a);
            ASSERT_GT(n.magnitude(), 1e-6f) << c.name << " has a degenerate triangle";
            Vector3 centroid = (a + b + d) * (1.0f / 3.0f);
            // Works because the shapes are convex: the vector from the inner point to the face
            // centre leaves through that face, so an outward normal gives a positive dot product.
            // The plane's centroid minus (0, -1, 0) has y = +1, so its normal must point up.
            EXPECT_GT(Vector3::Dot(n, centroid - c.inside), 0) << c.name << " triangle " << i / 3 << " faces inwards";
            // A dot product of 0.999 allows about 2.5 degrees, so the stored normal has to be the
            // flat face normal and not one smoothed across neighbours.
            EXPECT_GT(Vector3::Dot(n.normalized(), m.normals[m.indices[i]]), 0.999f) << c.name;
            const Vector3 tri[3] = {a, b, d};
            for (int e = 0; e < 3; ++e) {
                auto p = key(tri[e]), q = key(tri[(e + 1) % 3]);
                // Neighbouring triangles walk their common edge in opposite directions. Ordering
                // the two ends gives both the same map key.
                if (q < p) std::swap(p, q);
                ++edges[std::tuple_cat(p, q)];
            }
        }
        if (c.closed) {
            // In a closed surface each edge belongs to exactly two triangles. A count of 1 is a
            // hole; 3 or more means overlapping or duplicated faces.
            for (const auto& [edge, count] : edges) EXPECT_EQ(count, 2) << c.name << " has an open or repeated edge";
        }
        ExpectNear(m.bounds.size(), c.size, c.sizeEps, c.name);
    }
}

TEST(Primitives, AppendTransformsAndTintsWithoutTouchingTheSource) {
    auto box = Primitives::Box(Vector3::one(), Color(1, 1, 1));
    Mesh merged;
    Color tint(0.5f, 1, 0, 1);
    // The unit box is scaled to 2, turned a quarter turn and moved, so it spans x from 9 to 11 and
    // -1 to 1 on y and z. The untinted copy below spans x from -10.5 to -9.5, which gives the
    // merged bounds.
    merged.Append(*box, Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 2, 2}), &tint);
    merged.Append(*box, Matrix4x4::Translate({-10, 0, 0}));
    EXPECT_EQ(merged.triangleCount(), 2 * box->triangleCount());
    ExpectNear(merged.bounds.min(), {-10.5f, -1, -1}, 1e-4f, "min");
    ExpectNear(merged.bounds.max(), {11, 1, 1}, 1e-4f, "max");
    // Vertices are appended in call order, so front() belongs to the tinted box and back() to the
    // plain one. The tint multiplies: 255 * 0.5 = 127.5, stored as 128, and blue times 0 is 0.
    EXPECT_EQ(merged.colors.front().r, 128);
    EXPECT_EQ(merged.colors.front().b, 0);
    EXPECT_EQ(merged.colors.back().b, 255);
    // The first matrix scales by 2, so normals carried through it must be brought back to unit
    // length.
    for (const Vector3& n : merged.normals) EXPECT_NEAR(n.magnitude(), 1, 1e-4f);
    EXPECT_EQ(box->colors.front().b, 255);
}

// Goes from pixel to ray to world point and back to the pixel, with the camera moved, pitched and
// turned so that a mistake in one axis cannot cancel out.
TEST_F(Fresh, CameraRaysAndScreenPointsAreInverse) {
    GameObject* go = scene().CreateGameObject("Cam");
    go->transform()->SetPosition({1, 5, -8});
    go->transform()->SetEulerAngles({20, 30, 0});
    auto* cam = go->AddComponent<Camera>();
    cam->fieldOfView = 70;

    // Half of 540 by 960, the middle of the screen.
    Ray centre = cam->ScreenPointToRay({270, 480, 0});
    ExpectNear(centre.direction, go->transform()->forward(), 1e-4f, "centre ray runs along forward");

    const Vector3 points[] = {{0, 0, 0}, {540, 960, 0}, {100, 800, 0}, {539, 1, 0}};
    for (const Vector3& p : points) {
        Ray r = cam->ScreenPointToRay(p);
        Vector3 world = r.GetPoint(12);
        // The returned z is the depth that ScreenToWorldPoint needs to undo the projection, so the
        // whole vector is passed back below, not just x and y.
        Vector3 back = cam->WorldToScreenPoint(world);
        EXPECT_NEAR(back.x, p.x, 0.05f);
        EXPECT_NEAR(back.y, p.y, 0.05f);
        EXPECT_GT(back.z, 0);
        ExpectNear(cam->ScreenToWorldPoint(back), world, 1e-3f, "screen to world");
    }
    // A point behind the camera reports a negative depth.
    EXPECT_LT(cam->WorldToScreenPoint(go->transform()->position() - go->transform()->forward() * 3).z, 0);
    // Edges of the view: the top of the screen is fieldOfView/2 above forward.
    Ray top = cam->ScreenPointToRay({270, 960, 0});
    // Half of the 70 degree field of view set above, which makes fieldOfView the vertical angle.
    EXPECT_NEAR(Vector3::Angle(top.direction, go->transform()->forward()), 35, 0.05f);
}

// The aspect is worked out from Screen at each read, so a resize shows at once: 540 / 960 =
// 0.5625, then 720 / 720 = 1. SetAspect pins a value until ResetAspect returns to the screen's
// ratio.
TEST_F(Fresh, CameraAspectFollowsTheScreenUntilSet) {
    auto* cam = scene().CreateGameObject("Cam")->AddComponent<Camera>();
    EXPECT_FLOAT_EQ(cam->aspect(), 540.0f / 960.0f);
    Screen::width = 720;
    Screen::height = 720;
    EXPECT_FLOAT_EQ(cam->aspect(), 1);
    cam->SetAspect(2);
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->aspect(), 1);
}

// A tagged camera wins even when it was added later, but a disabled component or an inactive
// object drops out and the untagged camera takes over.
TEST_F(Fresh, MainCameraPrefersTheTaggedEnabledOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* first = scene().CreateGameObject("A")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), first);
    GameObject* tagged = scene().CreateGameObject("B");
    tagged->tag = "MainCamera";
    auto* mainCam = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), mainCam);
    mainCam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), first);
    mainCam->SetEnabled(true);
    tagged->SetActive(false);
    EXPECT_EQ(Camera::main(), first);
    Destroy(first->gameObject());
    // The tagged object is still inactive here, and the destroyed camera stops counting at once,
    // before a frame has run to free it.
    EXPECT_EQ(Camera::main(), nullptr);
}

// The lists hold raw pointers, so a component has to leave on disable, deactivation and
// destruction, and return when it is active again.
TEST_F(Fresh, RenderListsFollowActivationAndDestruction) {
    GameObject* go = scene().CreateGameObject("Prop");
    auto* mr = go->AddComponent<MeshRenderer>();
    auto* line = go->AddComponent<LineRenderer>();
    RenderLists& lists = scene().system<RenderLists>();
    auto has = [](const auto& v, const auto* c) { return std::find(v.begin(), v.end(), c) != v.end(); };
    EXPECT_TRUE(has(lists.meshes, mr));
    EXPECT_TRUE(has(lists.lines, line));
    go->SetActive(false);
    EXPECT_FALSE(has(lists.meshes, mr));
    go->SetActive(true);
    // Enabling works per component: the mesh renderer leaves its list while the line renderer on
    // the same object stays in its own.
    mr->SetEnabled(false);
    EXPECT_FALSE(has(lists.meshes, mr));
    EXPECT_TRUE(has(lists.lines, line));
    mr->SetEnabled(true);
    Destroy(go);
    // Checked before the next frame: Destroy takes both out of the lists while the objects still
    // exist.
    EXPECT_FALSE(has(lists.meshes, mr));
    EXPECT_FALSE(has(lists.lines, line));
    Engine::Frame(1.0f / 60);  // the objects are freed; the lists must not point at them
    EXPECT_TRUE(lists.meshes.empty());
}

// Materials are held by value, so a copied object gets its own set. Recolouring the source after
// Instantiate must leave the copy red and green.
TEST_F(Fresh, RenderersKeepTheirOwnMaterialsWhenCopied) {
    GameObject* go = scene().CreateGameObject("Titan");
    auto* smr = go->AddComponent<SkinnedMeshRenderer>();
    smr->materials = {Material(Color(1, 0, 0)), Material(Color(0, 1, 0))};
    GameObject* copy = Instantiate(go);
    auto* other = copy->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(other, nullptr);
    for (Material& m : smr->materials) m.color = Color(0.5f, 0.5f, 0.5f, 1);
    EXPECT_EQ(other->materials[0].color, Color(1, 0, 0));
    EXPECT_EQ(other->materials[1].color, Color(0, 1, 0));
}

namespace {
// Fills in the fields after the component is added but before EndBuild, so the system starts with
// its final settings. Setting them after EndBuild would be too late for values read at start, such
// as playOnAwake.
ParticleSystem* MakeSystem(Scene& s, const std::function<void(ParticleSystem&)>& setup) {
    GameObject* go = s.CreateGameObject("Fx");
    s.BeginBuild();
    auto* ps = go->AddComponent<ParticleSystem>();
    setup(*ps);
    s.EndBuild();
    return ps;
}
}  // namespace

// Traces the burst system by its clock. At 0.1 s the first 25 are out, and at 0.6 s the burst at
// 0.5 s makes 30. At 1.6 s the 1 s duration is over but no particle has reached its lifetime of 2.
// At 2.6 s all have, so the count is 0.
TEST_F(Fresh, ParticleBurstsStreamsAndStop) {
    auto* burst = MakeSystem(scene(), [](ParticleSystem& p) {
        p.loop = false;
        p.duration = 1;
        p.rateOverTime = 0;
        p.bursts = {{0, 25}, {0.5f, 5}};
        p.startLifetime = 2;
        p.seed = 3;
    });
    ASSERT_TRUE(burst->isPlaying());
    burst->Simulate(0.1f);
    EXPECT_EQ(burst->particleCount(), 25);
    burst->Simulate(0.5f);
    EXPECT_EQ(burst->particleCount(), 30);
    burst->Simulate(1.0f);  // the emitter is done; the particles live on
    EXPECT_EQ(burst->particleCount(), 30);
    // Playing and emitting are separate states: a system counts as playing while particles remain,
    // even after its emitter has finished.
    EXPECT_TRUE(burst->isPlaying());
    EXPECT_FALSE(burst->isEmitting());
    burst->Simulate(1.0f);
    EXPECT_EQ(burst->particleCount(), 0);
    EXPECT_FALSE(burst->isPlaying());

    auto* stream = MakeSystem(scene(), [](ParticleSystem& p) {
        p.rateOverTime = 20;
        // Far longer than the 2 s simulated here, so no particle expires and the counts below
        // depend on emission, the cap and the Stop calls alone.
        p.startLifetime = 10;
        p.maxParticles = 30;
        p.seed = 5;
    });
    for (int i = 0; i < 30; ++i) stream->Simulate(0.05f);  // 1.5 s at 20 a second
    EXPECT_EQ(stream->particleCount(), 30);                // capped
    stream->Stop();
    stream->Simulate(0.5f);
    EXPECT_EQ(stream->particleCount(), 30);  // stopping ends emission, not the particles
    stream->Play();
    EXPECT_TRUE(stream->isEmitting());
    // Passing true also clears the live particles, so the system stops playing at once instead of
    // waiting for them to expire.
    stream->Stop(true);
    EXPECT_EQ(stream->particleCount(), 0);
    EXPECT_FALSE(stream->isPlaying());
}

// With a lifetime of 1 and end values of 0, size, green and alpha all equal 1 - age, which lets
// the checks below use age directly.
TEST_F(Fresh, ParticlesAreSeededAndFollowPhysicsAndLifetime) {
    auto setup = [](ParticleSystem& p) {
        p.bursts = {{0, 8}};
        p.rateOverTime = 0;
        p.shape = ParticleSystem::Shape::Sphere;
        p.startSpeed = 2;
        p.startSpeedMax = 4;
        p.gravityModifier = 1;
        p.startLifetime = 1;
        p.startSize = 1;
        p.endSizeFactor = 0;
        p.startColor = Color(1, 1, 1, 1);
        p.endColor = Color(1, 0, 0, 0);
        p.seed = 42;
    };
    auto* a = MakeSystem(scene(), setup);
    auto* b = MakeSystem(scene(), setup);
    a->Simulate(0.02f);
    b->Simulate(0.02f);
    ASSERT_EQ(a->particleCount(), 8);
    std::vector<float> vy0;
    for (int i = 0; i < 8; ++i) {
        // A tolerance of 0 asks for identical velocities: two systems with the same seed and the
        // same steps must draw the same random numbers.
        ExpectNear(a->particles()[(size_t)i].velocity, b->particles()[(size_t)i].velocity, 0, "same seed");
        float speed = a->particles()[(size_t)i].velocity.magnitude();
        // Start speeds lie between 2 and 4. The first 0.02 s step of gravity can take off up to
        // 9.81 * 0.02 = 0.196, so the lower limit is 1.8.
        EXPECT_GE(speed, 1.8f);
        EXPECT_LE(speed, 4.1f);
        vy0.push_back(a->particles()[(size_t)i].velocity.y);
    }
    // Total time is 0.52 s, within the lifetime of 1, so all eight survive and index i still means
    // the particle whose velocity was saved in vy0.
    a->Simulate(0.5f);
    for (int i = 0; i < 8; ++i) {
        const auto& p = a->particles()[(size_t)i];
        // Half a second of gravity lowers the vertical speed by 9.81 * 0.5 = 4.905, whatever the
        // start direction.
        EXPECT_NEAR(p.velocity.y, vy0[(size_t)i] - 9.81f * 0.5f, 1e-3f);
        EXPECT_NEAR(a->SizeAt(p), 1 - p.age, 1e-4f);
        Color c = a->ColorAt(p);
        EXPECT_NEAR(c.g, 1 - p.age, 1e-4f);
        EXPECT_NEAR(c.a, 1 - p.age, 1e-4f);
    }
}

TEST_F(Fresh, HumanoidBindPoseRestsOnTheRootAndBonesCarryTheirParts) {
    HumanoidRig rig = BuildHumanoid(scene(), "Runner");
    // The root is moved and turned after the build, so bones that failed to follow it would show
    // up in the matrix comparison.
    rig.root->transform()->SetPosition({3, 0, 4});
    rig.root->transform()->SetEulerAngles({0, 90, 0});
    auto* smr = rig.root->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(smr, nullptr);
    const Mesh& m = *smr->sharedMesh;
    ASSERT_EQ(m.bindposes.size(), smr->bones.size());
    ASSERT_EQ(m.boneIndices.size(), m.vertices.size());
    // At rest, each skinning matrix equals the root's: the mesh sits where the root puts it.
    for (size_t i = 0; i < m.bindposes.size(); ++i) {
        // The bind pose takes a vertex from mesh space into the bone's space at rest, and the
        // bone's matrix then takes it to the world. At rest the two cancel down to the root's own
        // matrix.
        Matrix4x4 skin = smr->bones[i]->localToWorldMatrix() * m.bindposes[i];
        const Matrix4x4& root = rig.root->transform()->localToWorldMatrix();
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(skin.m[k], root.m[k], 1e-4f) << "bone " << i;
    }
    // Posed, a vertex on the head follows the head bone exactly.
    size_t headVertex = 0;
    while (m.boneIndices[headVertex][0] != HumanoidRig::Head) ++headVertex;
    Vector3 local = m.vertices[headVertex];
    Transform* head = rig.bones[HumanoidRig::Head];
    // Must be taken before PoseRun: it records where the vertex sits relative to the head while
    // the rig is at rest. The posed head then carries this fixed offset.
    Vector3 rel = head->InverseTransformPoint(rig.root->transform()->TransformPoint(local));
    PoseRun(rig, 1.3f);
    // The skinning formula with the head bone alone, compared with the offset saved before posing.
    Vector3 skinned = (head->localToWorldMatrix() * m.bindposes[HumanoidRig::Head]).MultiplyPoint3x4(local);
    ExpectNear(skinned, head->TransformPoint(rel), 1e-4f, "head vertex");
}

// The 5 by 3 size differs per axis, so swapped width and height or a wrong row stride cannot pass
// unnoticed.
TEST(Png, WritesAndReadsBackEveryPixelInOrder) {
    Image2D img(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = img.at(x, y);
            // Red encodes x and green encodes y, so each pixel is unique and a flipped or shifted
            // row shows. Pixel (4, 2) is 200, 200, 6, 251; alpha varies too, so it has to be
            // stored.
            p[0] = (uint8_t)(x * 50);
            p[1] = (uint8_t)(y * 100);
            p[2] = (uint8_t)(x + y);
            p[3] = (uint8_t)(255 - x);
        }
    std::string path = std::string(GF_BINARY_DIR) + "/png_roundtrip.png";
    ASSERT_TRUE(WritePNG(path, img));
    Image2D back;
    ASSERT_TRUE(ReadPNG(path, back));
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.rgba, img.rgba);
    // Cleans up and also sets up the next check: reading a file that is gone must return false. An
    // image with no pixels must be refused on writing.
    std::remove(path.c_str());
    EXPECT_FALSE(ReadPNG(path, back));
    EXPECT_FALSE(WritePNG(path, Image2D()));
}

// Scene files set render components by their field names in code.
TEST_F(Fresh, SceneFilesSetRenderFields) {
    auto mesh = Primitives::Sphere();
    // Has to come before loading, because the scene text refers to the mesh by this name.
    Assets::Register<Mesh>("TestBall", mesh);
    const char* text = R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": [
        {"type": "Camera", "fieldOfView": 45, "backgroundColor": "#336699", "farClipPlane": 300, "aspect": 0.5}]},
      {"name": "Ball", "components": [
        {"type": "MeshRenderer", "mesh": "TestBall", "isStatic": true,
         "materials": [{"name": "Red", "color": [1, 0, 0, 1]}, {"color": [0, 0, 1, 0.5], "unlit": true}]}]},
      {"name": "Rope", "components": [
        {"type": "LineRenderer", "positions": [[0, 1, 2], [3, 4, 5]], "startWidth": 0.2}]},
      {"name": "Fx", "components": [
        {"type": "ParticleSystem", "shape": "Sphere", "renderMode": "Stretched", "playOnAwake": false,
         "bursts": [{"time": 0.25, "count": 12}], "rateOverTime": 0}]}
    ]})";
    std::string err;
    ASSERT_TRUE(LoadSceneText(scene(), text, "render_fields.json", &err)) << err;
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 300);
    // The value in the file overrides the screen's ratio, which would be 540 / 960 = 0.5625.
    EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
    // The middle pair of #336699 is green: 0x66 is 102, and 102 / 255 = 0.4.
    EXPECT_NEAR(cam->backgroundColor.g, 0x66 / 255.0f, 1e-4f);
    auto* mr = scene().Find("Ball")->GetComponent<MeshRenderer>();
    // Compares pointers: the renderer shares the registered mesh and does not hold a copy.
    EXPECT_EQ(mr->mesh, mesh);
    EXPECT_TRUE(mr->isStatic);
    ASSERT_EQ(mr->materials.size(), 2u);
    EXPECT_EQ(mr->materials[0].name, "Red");
    EXPECT_TRUE(mr->materials[1].unlit);
    EXPECT_FLOAT_EQ(mr->materials[1].color.a, 0.5f);
    auto* line = scene().Find("Rope")->GetComponent<LineRenderer>();
    ExpectNear(line->GetPosition(1), {3, 4, 5}, 0, "line end");
    EXPECT_FLOAT_EQ(line->startWidth, 0.2f);
    auto* ps = scene().Find("Fx")->GetComponent<ParticleSystem>();
    // playOnAwake is false in the file, so the system waits for Play. Simulating 0.3 s then passes
    // the burst at 0.25 s and, with a rate of 0, gives exactly 12.
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->shape, ParticleSystem::Shape::Sphere);
    EXPECT_EQ(ps->renderMode, ParticleSystem::RenderMode::Stretched);
    ps->Play();
    ps->Simulate(0.3f);
    EXPECT_EQ(ps->particleCount(), 12);

    // An unknown asset name must fail the load, and the error has to contain that name so the
    // author of a scene file can find it.
    EXPECT_FALSE(LoadSceneText(scene(), R"({"objects": [{"name": "X", "components": [
        {"type": "MeshRenderer", "mesh": "NoSuchMesh"}]}]})",
                               "bad.json", &err));
    EXPECT_NE(err.find("NoSuchMesh"), std::string::npos) << err;
}

// Models from data: a skinned mesh spawned over its skeleton rests exactly where the model
// puts it, and each part follows its bone.
TEST_F(Fresh, ModelDataSpawnsSkinnedOverItsSkeleton) {
    ModelData model;
    model.name = "stick";
    // Each bone names its parent by index, with -1 for the root, and its offset is relative to
    // that parent. The arm's pivot is therefore at (0.5, 1.5, 0) in model space.
    model.skeleton.bones = {{"root", -1, {0, 1, 0}, Quaternion::identity(), Vector3::one()},
                            {"arm", 0, {0.5f, 0.5f, 0}, Quaternion::Euler(0, 0, 30), Vector3::one()}};
    MeshData body;
    body.name = "body";
    // The last argument is the index of the bone that carries the box. Positions are in model
    // space, not relative to the bone.
    MeshBuild::Box(body, {0.4f, 1, 0.4f}, Matrix4x4::Translate({0, 1, 0}), Color(1, 0, 0), 0);
    MeshBuild::Box(body, {0.8f, 0.2f, 0.2f}, Matrix4x4::Translate({1, 1.6f, 0}), Color(0, 0, 1), 1);
    model.meshes.push_back(body);

    GameObject* go = SpawnModel(scene(), model);
    // Moved off the origin so that the rest check below also proves the bones hang under the
    // spawned object.
    go->transform()->SetPosition({5, 0, -2});
    auto* smr = go->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(smr, nullptr);
    const Mesh& m = *smr->sharedMesh;
    ASSERT_EQ(m.vertices.size(), body.positions.size());
    ASSERT_EQ(smr->bones.size(), 2u);
    EXPECT_EQ(smr->bones[1]->gameObject()->name, "arm");
    EXPECT_EQ(m.colors.front().r, 255);
    for (size_t i = 0; i < 2; ++i) {
        Matrix4x4 skin = smr->bones[i]->localToWorldMatrix() * m.bindposes[i];
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(skin.m[k], go->transform()->localToWorldMatrix().m[k], 1e-4f);
    }
    // Turning the arm moves the arm's vertices, not the body's.
    size_t armV = 0, bodyV = 0;
    // armV starts at 0, a body vertex with x of at most 0.2. The arm's box spans x from 0.6 to
    // 1.4, so an arm vertex takes over and the search ends at the tip.
    for (size_t v = 0; v < m.vertices.size(); ++v)  // the arm's tip, away from its pivot
        if (m.boneIndices[v][0] == 1 && m.vertices[v].x > m.vertices[armV].x) armV = v;
    while (m.boneIndices[bodyV][0] != 0) ++bodyV;
    // World position of a vertex as the bones stand at the time of the call, which is why it is
    // called before and after the turn.
    auto skinned = [&](size_t v) {
        int b = m.boneIndices[v][0];
        return (smr->bones[(size_t)b]->localToWorldMatrix() * m.bindposes[(size_t)b]).MultiplyPoint3x4(m.vertices[v]);
    };
    Vector3 arm0 = skinned(armV), body0 = skinned(bodyV);
    // Turns the arm from 30 to 90 degrees. The tip is at least 0.9 from the pivot, so 60 degrees
    // moves it by at least 0.9, well over the 0.1 asked for.
    smr->bones[1]->SetLocalEulerAngles({0, 0, 90});
    EXPECT_GT(Vector3::Distance(skinned(armV), arm0), 0.1f);
    ExpectNear(skinned(bodyV), body0, 1e-5f, "body vertex stays");

    // As a named asset: "model/mesh", or the model's name for its first mesh.
    auto humanoid = Assets::Find<Mesh>("humanoid");
    // The asset may not be there, so its checks run only when the lookup finds it.
    if (humanoid) {
        EXPECT_GT(humanoid->triangleCount(), 50);
        EXPECT_FALSE(humanoid->bindposes.empty());
    }
}

// groundHeight is the fallback in three cases: no probe is set, the probe finds nothing, or
// followGround is off.
TEST_F(Fresh, BlobShadowLiesOnTheGroundTheProbeFinds) {
    auto* shadow = scene().CreateGameObject("Runner")->AddComponent<BlobShadow>();
    shadow->groundHeight = -1;
    EXPECT_FLOAT_EQ(shadow->GroundBelow({0, 5, 0}), -1);  // no probe: the set height
    float asked = 0;
    // The probe is static, shared by all shadows, and this one captures the local variable asked
    // by reference. It must be cleared before the test returns, or a later call would write to a
    // dead variable.
    BlobShadow::SetGroundProbe([&](const Vector3& from, float maxDistance, float& y) {
        asked = maxDistance;
        if (from.x > 10) return false;  // nothing below out there
        y = 2.5f;
        return true;
    });
    EXPECT_FLOAT_EQ(shadow->GroundBelow({0, 5, 0}), 2.5f);
    EXPECT_GE(asked, shadow->fadeHeight);  // looks as far down as the shadow can show
    EXPECT_FLOAT_EQ(shadow->GroundBelow({20, 5, 0}), -1);
    // The probe is still set and would answer 2.5 here, so getting -1 shows that the flag bypasses
    // it.
    shadow->followGround = false;
    EXPECT_FLOAT_EQ(shadow->GroundBelow({0, 5, 0}), -1);
    BlobShadow::SetGroundProbe(nullptr);
}
