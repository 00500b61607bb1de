/*
 * Checks models from raw geometry up to a moving character. The mesh builders are tested for
 * normals, winding and closed surfaces, the generated humanoid for its bones and weights, and the
 * text and compact forms by writing a model, reading it back and comparing. The animator tests
 * then run the humanoid frame by frame and load an Animator from scene text. Engine, asset and
 * content path state is shared by the whole process, so tests that use the engine reset it at both
 * ends, and the file test swaps the content path and puts it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/mesh_data.h"
#include "engine/assets/assets.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

// Every triangle's stored normal is its face normal, points away from the part's centre
// and agrees with the winding (clockwise seen from outside).
void ExpectFlatAndOutward(const MeshData& m, const Vector3& centre, const std::string& what) {
    // Normals are looked up with the position indices below, so there must be one for each
    // position.
    ASSERT_EQ(m.normals.size(), m.positions.size()) << what;
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vector3 &a = m.positions[m.indices[t]], &b = m.positions[m.indices[t + 1]],
                      &c = m.positions[m.indices[t + 2]];
        // For a = (0,0,0), b = (0,1,0), c = (1,0,0) the cross product is (0,0,-1). Seen from the
        // -z side, with x to the right and y up, a, b, c run clockwise, so the normal points at
        // the viewer.
        Vector3 face = Vector3::Cross(b - a, c - a).normalized();
        for (int k = 0; k < 3; ++k) {
            const Vector3& n = m.normals[m.indices[t + (size_t)k]];
            ASSERT_NEAR(n.magnitude(), 1.0f, 1e-4f) << what;
            // A dot product of 0.999 allows about 2.5 degrees. Corners shared between faces of
            // different direction would need an averaged normal and fail here, so each flat face
            // needs its own copies of its corners.
            ASSERT_GT(Vector3::Dot(n, face), 0.999f) << what << " triangle " << t / 3;
        }
        // Compares the face with the direction from the centre to the triangle's middle. This
        // tells outward from inward for convex shapes with the centre inside; a part with a hollow
        // could fail it while being correct.
        ASSERT_GT(Vector3::Dot(face, (a + b + c) / 3 - centre), 0) << what << " triangle " << t / 3;
    }
}

// A closed surface: every edge (by position) is used by exactly two triangles, once each way.
void ExpectClosed(const MeshData& m, const std::string& what) {
    // Faces carry their own copies of corners, so edges cannot be matched by index. Rounding to a
    // grid of 0.0001 brings the copies together: 0.50001 and 0.49999 both become 5000.
    auto key = [](const Vector3& p) {
        return std::to_string(std::lround(p.x * 1e4)) + "," + std::to_string(std::lround(p.y * 1e4)) + "," +
               std::to_string(std::lround(p.z * 1e4));
    };
    std::map<std::pair<std::string, std::string>, int> edges;
    for (size_t t = 0; t < m.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            std::string a = key(m.positions[m.indices[t + (size_t)k]]);
            // The remainder wraps the third corner back to the first, which gives the triangle its
            // closing edge.
            std::string b = key(m.positions[m.indices[t + (size_t)(k + 1) % 3]]);
            // The key keeps the direction, so a to b and b to a are counted apart.
            edges[{a, b}]++;
        }
    for (auto& [e, n] : edges) {
        // Two neighbours with the same winding cross their shared edge in opposite directions. A
        // count of 2 therefore means a flipped or doubled triangle.
        ASSERT_EQ(n, 1) << what << " edge used twice the same way";
        auto back = edges.find({e.second, e.first});
        ASSERT_TRUE(back != edges.end()) << what << " open edge";
    }
}

TEST(MeshBuild, BlocksAreFlatShadedOutwardAndClosed) {
    struct Case {
        const char* name;
        std::function<void(MeshData&, const Matrix4x4&)> build;
        size_t triangles;
    };
    // The counts follow from the shapes. A box has 6 faces of 2 triangles. The cylinder with 8
    // sides has 16 in its wall and 8 in each end, 32 in all. The capsule with 6 sides has 12 in
    // its wall and 18 in each cap (6 at the pole and a ring of 12), 48 in all.
    const Case cases[] = {
        {"box",
         [](MeshData& m, const Matrix4x4& x) {
             MeshBuild::Box(m, {1, 2, 3}, x, Color::white(), 2);
         },
         12},
        {"cylinder", [](MeshData& m, const Matrix4x4& x) { MeshBuild::Cylinder(m, 0.5f, 2, 8, x, Color::red()); }, 32},
        {"capsule",
         [](MeshData& m, const Matrix4x4& x) { MeshBuild::Capsule(m, 0.3f, 1.5f, 6, 2, x, Color::blue(), 0); }, 48},
    };
    // Turned and moved, so a builder that left the matrix out of its positions or normals would
    // fail. The translation is also the centre passed to the outward check, which relies on each
    // block being built around its local origin.
    const Matrix4x4 placed = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(30, 45, 10), Vector3::one());
    for (const Case& c : cases) {
        MeshData m;
        c.build(m, placed);
        EXPECT_EQ(m.indices.size() / 3, c.triangles) << c.name;
        ExpectFlatAndOutward(m, {1, 2, 3}, c.name);
        ExpectClosed(m, c.name);
    }
}

TEST(Models, GeneratedHumanoidIsAWeightedTwentyBoneRig) {
    Assets::Clear();
    std::string err;
    auto model = LoadModelFile("humanoid", &err);
    ASSERT_TRUE(model) << err;
    const SkeletonData& sk = model->skeleton;
    // A range rather than an exact count, so the rig can gain or lose a small bone without
    // breaking the test.
    EXPECT_GE(sk.bones.size(), 18u);
    EXPECT_LE(sk.bones.size(), 24u);
    // The path spells out the parent chain from the root down to the hand, so a wrong parent
    // anywhere along it shows up here.
    EXPECT_EQ(sk.Path(sk.Find("hand.L")), "hips/spine/chest/shoulder.L/upperarm.L/forearm.L/hand.L");
    ASSERT_EQ(model->meshes.size(), 1u);
    const MeshData& body = model->meshes[0];
    ASSERT_TRUE(body.skinned());
    ASSERT_EQ(body.boneIndices.size(), body.positions.size());
    // Every part rides its own bone: in the bone's frame at rest it sits near the origin.
    auto bind = sk.BindPoses();
    for (const MeshPart& part : body.parts) {
        ASSERT_GT(part.indexCount, 0u) << part.name;
        // The part's first vertex sets the bone that the rest of the part must share.
        int bone = body.boneIndices[body.indices[part.firstIndex]][0];
        for (uint32_t i = part.firstIndex; i < part.firstIndex + part.indexCount; ++i) {
            uint32_t v = body.indices[i];
            ASSERT_EQ(body.boneIndices[v][0], bone) << part.name;
            // Full weight on the first influence makes each part rigid: it moves with one bone and
            // does not bend at the joints.
            ASSERT_FLOAT_EQ(body.boneWeights[v][0], 1.0f);
            ASSERT_LT(bind[(size_t)bone].MultiplyPoint3x4(body.positions[v]).magnitude(), 0.6f) << part.name;
        }
    }
    int forearms = 0;
    // Calling rfind with position 0 can match only at the start, which makes it a prefix test:
    // forearm.L counts, a name with the word further in does not.
    for (auto& p : body.parts) forearms += p.name.rfind("forearm", 0) == 0 ? 1 : 0;
    EXPECT_EQ(forearms, 2);
    // Stands on the ground, about 1.8 tall.
    Bounds b = body.bounds();
    EXPECT_NEAR(b.min().y, 0.0f, 0.03f);
    EXPECT_NEAR(b.max().y, 1.8f, 0.1f);
}

TEST(Models, TextRoundTripAndBadFiles) {
    ModelData m;
    m.name = "thing";
    // A parent of -1 marks a root; other values are indices into the same list, so tip hangs under
    // bone 0.
    m.skeleton.bones.push_back({"root", -1, {0, 1, 0}, Quaternion::identity(), Vector3::one()});
    m.skeleton.bones.push_back({"tip", 0, {0, 0.5f, 0}, Quaternion::Euler(0, 90, 0), Vector3::one()});
    MeshData md;
    md.name = "body";
    // The part covers the indices added between BeginPart and EndPart. One box is 12 triangles,
    // hence the 36 indices expected after the round trip.
    MeshBuild::BeginPart(md, "block");
    MeshBuild::Box(md, Vector3::one(), Matrix4x4::identity(), Color::green(), 1);
    MeshBuild::EndPart(md);
    m.meshes.push_back(md);
    std::string err;
    auto back = ParseModel(ModelToJson(m), "thing.json", &err);
    ASSERT_TRUE(back) << err;
    ASSERT_EQ(back->skeleton.bones.size(), 2u);
    EXPECT_EQ(back->skeleton.bones[1].parent, 0);
    EXPECT_LT(Quaternion::Angle(back->skeleton.bones[1].rotation, Quaternion::Euler(0, 90, 0)), 0.01f);
    ASSERT_EQ(back->meshes.size(), 1u);
    EXPECT_EQ(back->meshes[0].positions.size(), md.positions.size());
    EXPECT_EQ(back->meshes[0].indices, md.indices);
    EXPECT_EQ(back->meshes[0].colors, md.colors);
    EXPECT_EQ(back->meshes[0].boneIndices, md.boneIndices);
    ASSERT_EQ(back->meshes[0].parts.size(), 1u);
    EXPECT_EQ(back->meshes[0].parts[0].indexCount, 36u);

    struct Case {
        const char* json;
        const char* message;
    };
    // Each text breaks one rule. Nine numbers make three positions, so index 3 is one past the
    // last. Bone a names parent 1, which is listed after it. The single position has weights
    // adding up to 0.5. Two numbers cannot fill one position of three.
    const Case cases[] = {
        {R"({"meshes": [{"positions": [0, 0, 0, 1, 0, 0, 0, 1, 0], "indices": [0, 1, 3]}]})",
         "m.json: mesh 0 indices: 3 is not a position"},
        {R"({"skeleton": [{"name": "a", "parent": 1}, {"name": "b"}]})",
         "m.json: bone \"a\": the parent must come before the bone"},
        {R"({"skeleton": [{"name": "a"}], "meshes": [{"positions": [0, 0, 0], "indices": [],
            "boneIndices": [0, 0, 0, 0], "boneWeights": [0.5, 0, 0, 0]}]})",
         "boneWeights: position 0 does not sum to 1"},
        {R"({"meshes": [{"positions": [0, 0], "indices": []}]})", "mesh 0 positions: expected a flat array"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseModel(c.json, "m.json", &err)) << c.json;
        // Searched for as a part of the message, since the last two cases leave out the file name
        // in front.
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The checked-in rig, controller and clips, end to end.
TEST(Models, HumanoidRunsOnItsControllerAndRootMotion) {
    Engine::Reset();
    Assets::Clear();
    auto model = Assets::Find<ModelData>("humanoid");
    ASSERT_TRUE(model);
    GameObject* go = SceneManager::GetActiveScene().CreateGameObject("Runner");
    auto bones = BuildSkeleton(model->skeleton, go->transform());
    // The path is relative to Runner, so finding it shows that BuildSkeleton hung the hips
    // directly under that object.
    Transform* thigh = go->transform()->Find("hips/thigh.L");
    ASSERT_TRUE(thigh);
    auto* anim = go->AddComponent<Animator>();
    anim->controller = Assets::Find<AnimatorController>("humanoid");
    ASSERT_TRUE(anim->controller);
    anim->applyRootMotion = true;
    // Half a second at 60 frames a second. Root motion is on, so the position check below also
    // shows that the idle clip does not drift.
    for (int i = 0; i < 30; ++i) Engine::Frame(1.0f / 60);
    EXPECT_EQ(anim->currentClipName(0), "Idle");
    EXPECT_NEAR(go->transform()->position().z, 0.0f, 1e-5f);
    anim->SetTrigger("Run");
    for (int i = 0; i < 60; ++i) Engine::Frame(1.0f / 60);
    // State and clip have separate names: the state Running plays the clip Run.
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Running"));
    EXPECT_EQ(anim->currentClipName(0), "Run");
    // Roughly 5 units a second once the fade is over; the legs swing.
    float z = go->transform()->position().z;
    // A full second at 5 units a second would give 5. The fade from idle takes some of that away,
    // so the distance must fall short of 5 but not by much.
    EXPECT_GT(z, 3.5f);
    EXPECT_LT(z, 5.0f);
    float swing = 0;
    for (int i = 0; i < 42; ++i) {
        Engine::Frame(1.0f / 60);
        float x = thigh->localEulerAngles().x;
        // Euler angles can come back as 0 to 360, so a backward swing of 10 degrees reads as 350.
        // Taking 360 off values above 180 turns it into -10, and the absolute value then measures
        // both directions alike.
        swing = std::max(swing, std::fabs(x > 180 ? x - 360 : x));
    }
    EXPECT_NEAR(swing, 38, 2);
    // 42 frames at 60 a second are 0.7 seconds, and 0.7 times 5 is 3.5. The tolerance is tight
    // because the fade is over by now.
    EXPECT_NEAR(go->transform()->position().z - z, 3.5f, 0.05f);
    anim->SetTrigger("Idle");
    for (int i = 0; i < 30; ++i) Engine::Frame(1.0f / 60);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    Engine::Reset();
    Assets::Clear();
}

}  // namespace

namespace {

TEST(Models, AnimatorFieldsComeFromSceneFiles) {
    Engine::Reset();
    Assets::Clear();
    Scene& s = SceneManager::GetActiveScene();
    std::string err;
    ASSERT_TRUE(LoadSceneText(s, R"({"objects": [{"name": "Npc", "components": [
        {"type": "Animator", "controller": "humanoid", "applyRootMotion": true, "speed": 1.5}]}]})",
                              "npc.json", &err))
        << err;
    auto* a = s.Find("Npc")->GetComponent<Animator>();
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->controller);
    EXPECT_EQ(a->controller->name, "humanoid");
    EXPECT_TRUE(a->applyRootMotion);
    // 1.5 has an exact float form, so comparing with == is sound here.
    EXPECT_EQ(a->speed, 1.5f);
    // The test has stepped no frame since the load, so the start state has to be readable straight
    // away.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    std::vector<std::string> logged;
    // The sink holds a reference to the local vector. It is taken out right after the load, since
    // a later log line would otherwise write to a vector that is gone.
    Log::SetSink([&](const std::string& l) { logged.push_back(l); });
    EXPECT_FALSE(LoadSceneText(s, R"({"objects": [{"name": "Bad", "components": [
        {"type": "Animator", "controller": "nosuch"}]}]})",
                               "bad.json", &err));
    Log::SetSink(nullptr);
    // The two reports divide the work: the error names the scene file and the field, the log line
    // names the controller file that could not be found.
    EXPECT_NE(err.find("bad.json"), std::string::npos) << err;
    EXPECT_NE(err.find("Animator.controller"), std::string::npos) << err;
    ASSERT_EQ(logged.size(), 1u);  // the loader's own line names the missing file
    EXPECT_NE(logged[0].find("content/anim/nosuch.controller.json"), std::string::npos);
    Engine::Reset();
    Assets::Clear();
}

}  // namespace

// The generators' compact file holds the same model as its text form: every bone and vector
// reads back equal through the text. In a content folder the compact file is what loads; a
// model written by hand as text loads too; a file cut short or of another form is refused
// with a line naming it.
TEST(Models, CompactFileHoldsWhatItsTextHolds) {
    namespace fs = std::filesystem;
    std::string err;
    // Loaded before the content path is swapped, so it comes from the real content folder and
    // serves as the reference for the loads below.
    auto compact = LoadModelFile("humanoid", &err);
    ASSERT_TRUE(compact) << err;
    auto expectSame = [](const ModelData& m, const ModelData& want) {
        EXPECT_EQ(m.name, want.name);
        // Leaves the lambda alone on a mismatch, before the loop can index past the shorter list.
        ASSERT_EQ(m.skeleton.bones.size(), want.skeleton.bones.size());
        for (size_t i = 0; i < m.skeleton.bones.size(); ++i) {
            EXPECT_EQ(m.skeleton.bones[i].name, want.skeleton.bones[i].name);
            EXPECT_EQ(m.skeleton.bones[i].parent, want.skeleton.bones[i].parent);
            EXPECT_EQ(m.skeleton.bones[i].position, want.skeleton.bones[i].position);
            EXPECT_EQ(m.skeleton.bones[i].rotation, want.skeleton.bones[i].rotation);
        }
        ASSERT_EQ(m.meshes.size(), want.meshes.size());
        for (size_t i = 0; i < m.meshes.size(); ++i) {
            const MeshData &a = m.meshes[i], &b = want.meshes[i];
            EXPECT_EQ(a.positions, b.positions);
            EXPECT_EQ(a.normals, b.normals);
            EXPECT_EQ(a.colors, b.colors);
            EXPECT_EQ(a.indices, b.indices);
            EXPECT_EQ(a.boneIndices, b.boneIndices);
            EXPECT_EQ(a.boneWeights, b.boneWeights);
            ASSERT_EQ(a.parts.size(), b.parts.size());
            for (size_t k = 0; k < a.parts.size(); ++k) {
                EXPECT_EQ(a.parts[k].name, b.parts[k].name);
                EXPECT_EQ(a.parts[k].firstIndex, b.parts[k].firstIndex);
                EXPECT_EQ(a.parts[k].indexCount, b.parts[k].indexCount);
            }
        }
    };
    auto viaText = ParseModel(ModelToJson(*compact), "humanoid.json", &err);
    ASSERT_TRUE(viaText) << err;
    expectSame(*viaText, *compact);

    // The process id keeps test processes that run at the same time out of each other's folder;
    // the removal clears leftovers from an earlier process with the same id.
    const fs::path dir = fs::temp_directory_path() / ("gf-model-files-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "models");
    auto put = [&](const std::string& file, const std::string& bytes) {
        std::ofstream(dir / "models" / file, std::ios::binary) << bytes;
    };
    const std::string saved = Application::contentPath;
    Application::contentPath = dir.string();
    // Text only: a model written by hand.
    put("thing.json", ModelToJson(*compact));
    // The loader gets a bare name and finds the folder and the extension itself.
    auto byHand = LoadModelFile("thing", &err);
    ASSERT_TRUE(byHand) << err;
    expectSame(*byHand, *compact);
    // Both: the compact file wins (the text here says something else).
    ModelData other;
    // This model has a name and no bones or meshes, so choosing the text would fail on the name
    // and on both counts.
    other.name = "other";
    put("both.json", ModelToJson(other));
    put("both.model", ModelToFile(*compact));
    auto both = LoadModelFile("both", &err);
    ASSERT_TRUE(both) << err;
    expectSame(*both, *compact);
    // Damaged: cut short by one byte, or a file of another form.
    const std::string whole = ModelToFile(*compact);
    // The header case changes the first eight bytes and leaves the rest whole, and the cut case
    // loses just its last byte, so the loader has to check both the start and the end of the data.
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {{"cut short", whole.substr(0, whole.size() - 1)},
               {"another form", "GFMODEL0" + whole.substr(8)},
               {"empty", ""}};
    for (const auto& b : bad) {
        put("bad.model", b.bytes);
        err.clear();
        EXPECT_FALSE(LoadModelFile("bad", &err)) << b.what;
        EXPECT_NE(err.find("bad.model"), std::string::npos) << b.what << ": " << err;
    }
    Application::contentPath = saved;
    fs::remove_all(dir);
}
