// The window layer and the renderer together, offscreen: what reaches the pixels.
// Skips (with the reason) when no GL context can be had on this machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/content_cache.h"
#include "engine/core/engine.h"
#include "engine/platform/sdl/window.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "engine/render/image.h"
#include "engine/render/lighting.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/render/renderers.h"
#include "tools/showcase/render_demo.h"

namespace {

constexpr int kW = 180, kH = 320;

class GL : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // CI runs without a display: SDL's offscreen driver over EGL.
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window_ = new SdlWindow();
        WindowOptions o;
        o.width = kW;
        o.height = kH;
        o.hidden = true;
        o.vsync = false;
        std::string err;
        if (!window_->Open(o, err)) {
            skip_ = "no GL window: " + err;
            return;
        }
        renderer_ = new Renderer();
        if (!renderer_->Init(err)) skip_ = "renderer cannot start: " + err;
    }
    static void TearDownTestSuite() {
        delete renderer_;
        delete window_;
        renderer_ = nullptr;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        window_->MakeCurrent();
        Engine::Reset();
        Screen::width = window_->drawableWidth();
        Screen::height = window_->drawableHeight();
        renderer_->SetViewport(Screen::width, Screen::height);
    }
    void TearDown() override { SceneManager::Shutdown(); }

    Scene& scene() { return SceneManager::GetActiveScene(); }
    Image2D Render(const UIDrawList* ui = nullptr) {
        renderer_->RenderFrame(scene(), Camera::main());
        if (ui) renderer_->DrawUI(*ui);
        return renderer_->ReadPixels();
    }
    // A frame of the scene by another renderer on the same context.
    static Image2D RenderWith(Renderer& r) {
        r.SetViewport(Screen::width, Screen::height);
        r.RenderFrame(SceneManager::GetActiveScene(), Camera::main());
        return r.ReadPixels();
    }
    Camera* MakeCamera(const Vector3& pos, const Vector3& lookAt) {
        GameObject* go = scene().CreateGameObject("Main Camera");
        go->tag = "MainCamera";
        go->transform()->SetPosition(pos);
        go->transform()->LookAt(lookAt);
        auto* c = go->AddComponent<Camera>();
        c->backgroundColor = Color(0, 0, 1);
        return c;
    }
    // Unlit boxes show their material colour exactly, which keeps the checks simple.
    MeshRenderer* MakeBox(const Vector3& pos, const Color& c, float size = 1) {
        GameObject* go = scene().CreateGameObject("Box");
        go->transform()->SetPosition(pos);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = Primitives::Box(Vector3::one() * size);
        r->material().color = c;
        r->material().unlit = true;
        return r;
    }
    void NoFog() { scene().CreateGameObject("Env")->AddComponent<RenderSettings>()->fog = false; }
    // White ambient light from everywhere and a sun that gives none: lit surfaces show their
    // material colour as it is, batched (where materials are always lit) or not.
    RenderSettings* PlainLight() {
        auto* env = scene().CreateGameObject("Env")->AddComponent<RenderSettings>();
        env->ambientSkyColor = env->ambientGroundColor = Color(1, 1, 1);
        scene().CreateGameObject("Sun")->AddComponent<Light>()->intensity = 0;
        return env;
    }
    // PlainLight with a red linear fog: none nearer than 10 m, all of it from 40 m on.
    void RedFogFrom10To40() {
        RenderSettings* env = PlainLight();
        env->fogColor = Color(1, 0, 0);
        env->fogStartDistance = 10;
        env->fogEndDistance = 40;
    }

    static SdlWindow* window_;
    static Renderer* renderer_;
    static std::string skip_;
};
SdlWindow* GL::window_ = nullptr;
Renderer* GL::renderer_ = nullptr;
std::string GL::skip_;

Color Pixel(const Image2D& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}
bool Near(const Color& a, const Color& b, float eps = 0.03f) {
    return std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps && std::fabs(a.b - b.b) <= eps;
}
::testing::AssertionResult PixelIs(const Image2D& img, int x, int y, const Color& want, float eps = 0.03f) {
    Color c = Pixel(img, x, y);
    if (Near(c, want, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << c.r << "," << c.g << "," << c.b
                                         << " not " << want.r << "," << want.g << "," << want.b;
}

// The fraction of pixels whose channels differ by more than `tolerance` (0..255).
double DifferingFraction(const Image2D& a, const Image2D& b, int tolerance) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    size_t bad = 0, n = (size_t)a.width * a.height;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs((int)a.rgba[i * 4 + c] - (int)b.rgba[i * 4 + c]) > tolerance) {
                ++bad;
                break;
            }
    return (double)bad / (double)n;
}

}  // namespace

TEST_F(GL, WindowReportsTheOffscreenDriverAndItsSize) {
    EXPECT_EQ(window_->videoDriver(), std::string(std::getenv("SDL_VIDEODRIVER")));
    EXPECT_EQ(window_->drawableWidth(), kW);
    EXPECT_EQ(window_->drawableHeight(), kH);
    EXPECT_FALSE(renderer_->description().empty());
}

// Where the camera maths says a point lands is where the renderer draws it; boxes behind
// the camera or outside the view are culled, not drawn.
TEST_F(GL, ObjectsLandWhereWorldToScreenPointSays) {
    Camera* cam = MakeCamera({0, 3, -8}, {0, 0, 4});
    NoFog();
    const Vector3 spots[] = {{-3, 0, 6}, {2, 1, 2}, {0, -1, 12}};
    const Color cols[] = {Color(1, 0, 0), Color(0, 1, 0), Color(1, 1, 0)};
    for (int i = 0; i < 3; ++i) MakeBox(spots[i], cols[i], 0.8f);
    MakeBox({0, 3, -14}, Color(1, 0, 1));  // behind the camera
    MakeBox({60, 0, 4}, Color(1, 0, 1));   // far off to the side
    Image2D img = Render();
    for (int i = 0; i < 3; ++i) {
        Vector3 s = cam->WorldToScreenPoint(spots[i]);
        ASSERT_GT(s.z, 0);
        EXPECT_TRUE(PixelIs(img, (int)s.x, (int)s.y, cols[i])) << "box " << i;
    }
    EXPECT_TRUE(PixelIs(img, 2, kH - 3, Color(0, 0, 1)));  // the clear colour elsewhere
    EXPECT_EQ(renderer_->stats().culled, 2);
}

// Per-renderer material colours change at run time without touching other renderers that
// share the mesh (they draw as one instanced batch).
TEST_F(GL, MaterialColourChangesOnlyItsRenderer) {
    Camera* cam = MakeCamera({0, 0, -6}, {0, 0, 0});
    NoFog();
    MeshRenderer* left = MakeBox({-1.2f, 0, 0}, Color(1, 1, 1));
    MeshRenderer* right = MakeBox({1.2f, 0, 0}, Color(1, 1, 1));
    right->mesh = left->mesh;
    Vector3 l = cam->WorldToScreenPoint({-1.2f, 0, 0}), r = cam->WorldToScreenPoint({1.2f, 0, 0});
    Image2D before = Render();
    EXPECT_TRUE(PixelIs(before, (int)l.x, (int)l.y, Color(1, 1, 1)));
    left->material().color = Color(0.5f, 0.5f, 0.5f);
    Image2D after = Render();
    EXPECT_TRUE(PixelIs(after, (int)l.x, (int)l.y, Color(0.5f, 0.5f, 0.5f), 0.02f));
    EXPECT_TRUE(PixelIs(after, (int)r.x, (int)r.y, Color(1, 1, 1)));
}

// Static renderers merge into one batch but look the same as when drawn one by one.
TEST_F(GL, StaticBatchLooksLikeTheSeparateDraws) {
    MakeCamera({0, 4, -9}, {0, 0, 3});
    std::vector<MeshRenderer*> boxes;
    for (int i = 0; i < 12; ++i) {
        boxes.push_back(
            MakeBox({(float)(i % 4) * 1.5f - 2.2f, 0, (float)(i / 4) * 2.0f}, Color(0.9f, 0.3f + 0.05f * i, 0.2f)));
        boxes.back()->material().unlit = false;
    }
    Image2D separate = Render();
    int separateCalls = renderer_->stats().drawCalls;
    for (MeshRenderer* b : boxes) {
        b->SetEnabled(false);
        b->isStatic = true;
        b->SetEnabled(true);
    }
    Image2D batched = Render();
    EXPECT_LT(renderer_->stats().drawCalls, separateCalls);
    EXPECT_LT(DifferingFraction(separate, batched, 3), 0.002);
    // Taking one away, moving one back or recolouring one re-bakes the batch.
    boxes[0]->gameObject()->SetActive(false);
    Image2D fewer = Render();
    EXPECT_GT(DifferingFraction(batched, fewer, 3), 0.001);
    boxes[0]->gameObject()->SetActive(true);
    Vector3 home = boxes[1]->transform()->position();
    boxes[1]->transform()->SetPosition(home + Vector3{0, 5, 0});
    EXPECT_GT(DifferingFraction(batched, Render(), 3), 0.001);
    boxes[1]->transform()->SetPosition(home);
    EXPECT_LT(DifferingFraction(batched, Render(), 3), 0.002);
    boxes[2]->material().color = Color(0, 0, 0);
    EXPECT_GT(DifferingFraction(batched, Render(), 3), 0.001);
}

// The static batch draws its parts with the fog each needs (none, per pixel, full): a scene of
// boxes nearer than the fog, across it and beyond it looks the same batched as drawn one by one.
TEST_F(GL, StaticBatchFogMatchesTheSeparateDraws) {
    Camera* cam = MakeCamera({0, 2, -5}, {0, 0, 10});
    RedFogFrom10To40();
    // Green boxes, each seen at the middle of the face towards the camera.
    struct Case {
        Vector3 at;
        float size;
    };
    const Case cases[] = {
        {{-1.5f, 0, 0}, 1},  // 5 m away: no fog
        {{3, 0, 20}, 2},     // 24 m away: part way into it
        {{40, 0, 150}, 20},  // 150 m away: all fog
    };
    std::vector<MeshRenderer*> boxes;
    for (const Case& c : cases) boxes.push_back(MakeBox(c.at, Color(0, 1, 0), c.size));
    // A slab under all of them, reaching from beside the camera to beyond the fog.
    MeshRenderer* ground = MakeBox({0, -1, 70}, Color(0.2f, 0.2f, 0.9f));
    ground->transform()->SetLocalScale({120, 1, 160});
    boxes.push_back(ground);
    const Image2D separate = Render();
    for (MeshRenderer* b : boxes) {
        b->SetEnabled(false);
        b->isStatic = true;
        b->SetEnabled(true);
    }
    const Image2D batched = Render();
    EXPECT_LT(DifferingFraction(separate, batched, 1), 0.001);
    for (const Case& c : cases) {
        const Vector3 face = c.at - Vector3{0, 0, c.size * 0.5f}, p = cam->WorldToScreenPoint(face);
        // Linear fog: none up to its start, all of it from its end on.
        const float f = Mathf::Clamp01(((face - cam->transform()->position()).magnitude() - 10) / 30);
        EXPECT_TRUE(PixelIs(batched, (int)p.x, (int)p.y, Color(f, 1 - f, 0), 0.02f)) << c.at.z;
    }
}

// A quick start leaves the fog-free lit program for later; until it is ready the fogged one
// draws those meshes. The picture is the same, pixel for pixel, as a full start's before the
// rest is readied (between frames, or by the warm-up) and after.
TEST_F(GL, AQuickStartDrawsTheSamePixelsBeforeAndAfterItIsFinished) {
    MakeCamera({0, 2, -5}, {0, 0, 10});
    RedFogFrom10To40();
    // Nearer than the fog, into it and beyond it; drawn one by one and in the static batch.
    MakeBox({-1.5f, 0, 0}, Color(0, 1, 0));
    MakeBox({3, 0, 20}, Color(0, 1, 0), 2);
    for (const Vector3& at : {Vector3{1.5f, 0, 0}, Vector3{-4, 0, 24}}) MakeBox(at, Color(1, 1, 0))->isStatic = true;
    // Skinned: nearer than the fog (one of them see-through) and into it.
    const Vector3 rigs[] = {{-0.5f, -1, 3}, {0.8f, -1, 2}, {1, -1, 12}};
    for (const Vector3& at : rigs) {
        HumanoidRig rig = BuildHumanoid(scene(), "Rig");
        rig.root->transform()->SetPosition(at);
        rig.root->transform()->SetEulerAngles({0, 180, 0});
        if (&at == &rigs[1]) rig.root->GetComponent<SkinnedMeshRenderer>()->material().color.a = 0.5f;
    }
    const Image2D full = Render();
    std::string err;
    Renderer quick, warmed;
    ASSERT_TRUE(quick.Init(err, /*quickStart=*/true)) << err;
    ASSERT_TRUE(warmed.Init(err, /*quickStart=*/true)) << err;
    EXPECT_EQ(DifferingFraction(full, RenderWith(quick), 0), 0.0) << "before it is finished";
    int pieces = 0;
    while (quick.FinishStart()) ++pieces;
    EXPECT_GE(pieces, 1) << "the link and the driver's code are two pieces";
    EXPECT_FALSE(quick.FinishStart()) << "nothing is left";
    EXPECT_EQ(DifferingFraction(full, RenderWith(quick), 0), 0.0) << "once finished";
    // A warm-up with time to spare finishes it too.
    warmed.SetViewport(Screen::width, Screen::height);
    warmed.WarmUp();
    EXPECT_FALSE(warmed.FinishStart());
    EXPECT_EQ(DifferingFraction(full, RenderWith(warmed), 0), 0.0) << "after the warm-up";
}

// A quick start with a cache folder keeps its programs as the driver's binaries and the next
// one loads them; a kept binary the driver refuses (as after a driver update) is compiled
// again and kept anew. Every one of them draws what a full start draws.
TEST_F(GL, AQuickStartKeepsItsProgramsAndCompilesARefusedOneAgain) {
    MakeCamera({0, 2, -5}, {0, 0, 10});
    RedFogFrom10To40();
    MakeBox({-1.5f, 0, 0}, Color(0, 1, 0));
    MakeBox({3, 0, 20}, Color(0, 1, 0), 2)->isStatic = true;
    const Image2D full = Render();
    namespace fs = std::filesystem;
    const std::string dir = (fs::temp_directory_path() / ("gf-programs-" + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    ContentCache::SetFolder(dir);
    auto kept = [&] {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir + "/programs", ec)) {
            std::ifstream f(e.path(), std::ios::binary);
            files[e.path().filename().string()].assign(std::istreambuf_iterator<char>(f), {});
        }
        return files;
    };
    std::string err;
    auto quickFrame = [&] {
        Renderer r;
        EXPECT_TRUE(r.Init(err, /*quickStart=*/true)) << err;
        while (r.FinishStart()) {
        }
        return RenderWith(r);
    };
    EXPECT_EQ(DifferingFraction(full, quickFrame(), 0), 0.0) << "compiled and kept";
    const auto first = kept();
    EXPECT_GE(first.size(), 5u) << "lit, skinned, fog-free, unlit, UI";
    EXPECT_EQ(DifferingFraction(full, quickFrame(), 0), 0.0) << "loaded";
    EXPECT_EQ(kept(), first) << "loaded, not kept again";
    // Well-formed cache entries whose binaries the driver does not know.
    for (const auto& [file, bytes] : first) {
        const std::string name = file.substr(0, file.find('-'));
        ContentCache::Write("programs", name, std::stoull(name, nullptr, 16), std::string(64, '\x5a'));
    }
    EXPECT_NE(kept(), first);
    EXPECT_EQ(DifferingFraction(full, quickFrame(), 0), 0.0) << "refused, compiled again";
    EXPECT_EQ(kept(), first) << "kept anew";
    ContentCache::SetFolder("");
    fs::remove_all(dir);
}

// The static batch built ahead, away from the GL thread (the loading thread does it for the
// first frame), draws what the renderer builds itself; one built before a static renderer
// changed is left, and the frame shows the change.
TEST_F(GL, AStaticBatchBuiltAheadIsTakenOnlyForTheSceneAsItStands) {
    Camera* cam = MakeCamera({0, 2, -5}, {0, 0, 10});
    PlainLight();
    std::vector<MeshRenderer*> boxes;
    for (const Vector3& at : {Vector3{-2, 0, 4}, Vector3{0, 0, 6}, Vector3{2, 0, 8}}) {
        boxes.push_back(MakeBox(at, Color(0, 1, 0)));
        boxes.back()->isStatic = true;
    }
    std::string err;
    Renderer itself, ahead, stale;
    for (Renderer* r : {&itself, &ahead, &stale}) ASSERT_TRUE(r->Init(err)) << err;
    const Image2D built = RenderWith(itself);
    Renderer::PrepareStatic(scene());
    EXPECT_EQ(DifferingFraction(built, RenderWith(ahead), 0), 0.0);
    Renderer::PrepareStatic(scene());
    boxes[1]->material().color = Color(1, 0, 0);
    boxes[2]->transform()->SetPosition({3, 0, 8});
    const Image2D changed = RenderWith(stale);
    const Vector3 face = cam->WorldToScreenPoint({0, 0, 5.5f});
    EXPECT_TRUE(PixelIs(changed, (int)face.x, (int)face.y, Color(1, 0, 0)));
    EXPECT_EQ(DifferingFraction(changed, RenderWith(itself), 0), 0.0) << "as the renderer builds it itself";
}

// A static part wholly behind a solid static box is not drawn, touching it or not; one that
// peeks out, one whose face lies on the box's own or just behind it, and any behind a box the
// camera is inside of are.
TEST_F(GL, StaticPartsHiddenBehindABoxAreNotDrawn) {
    PlainLight()->fog = false;
    Camera* cam = MakeCamera({0, 1, -10}, {0, 1, 0});
    MakeBox({0, 1, 0}, Color(1, 1, 1), 4)->isStatic = true;             // the wall, 4 m wide
    MakeBox({0, 1, 6}, Color(0, 1, 0), 1)->isStatic = true;             // behind it: hidden
    MakeBox({0, 1, 2.3f}, Color(0, 1, 1), 0.5f)->isStatic = true;       // just behind, touching: hidden
    MakeBox({0.5f, 1, -1.75f}, Color(1, 1, 0), 0.5f)->isStatic = true;  // its face on the wall's
    // Inside the wall, 5 cm behind its face: nearer than the depth buffer can be trusted with
    // far away, so drawn.
    MakeBox({-1, 1, -1.7f}, Color(0.5f, 0.5f, 0.5f), 0.5f)->isStatic = true;
    MakeBox({3.5f, 1, 6}, Color(1, 0, 1), 2)->isStatic = true;  // behind, half beside
    Image2D img = Render();
    EXPECT_EQ(renderer_->stats().triangles, 4 * 12);
    const Vector3 side = cam->WorldToScreenPoint({4.3f, 1, 5});
    EXPECT_TRUE(PixelIs(img, (int)side.x, (int)side.y, Color(1, 0, 1)));
    const Vector3 centre = cam->WorldToScreenPoint({0, 1, -2});
    EXPECT_TRUE(PixelIs(img, (int)centre.x, (int)centre.y, Color(1, 1, 1)));
    // From inside the wall its faces turn away and hide nothing (the boxes at its face are now
    // behind the camera).
    cam->transform()->SetPosition({0, 1, -1.5f});
    Render();
    EXPECT_EQ(renderer_->stats().triangles, 4 * 12);
}

// Boxes side by side hide together what neither hides alone; a big box is drawn in tiles, of
// which those out of view, facing away or hidden are left out; a character behind the boxes
// is not drawn. And from everywhere, inside the boxes too, the scene looks as it does drawn
// object by object.
TEST_F(GL, StaticPartsHiddenBehindSeveralBoxesAreNotDrawn) {
    PlainLight()->fog = false;
    Camera* cam = MakeCamera({0, 6, -25}, {0, 4, 0});
    struct Piece {
        Vector3 at, size;
        Color color;
    };
    const Piece pieces[] = {
        {{0, -0.5f, 20}, {80, 1, 80}, Color(0.5f, 0.5f, 0.6f)},     // the ground, tiled
        {{-2.5f, 5, 0}, {7, 10, 4}, Color(0.9f, 0.9f, 0.8f)},       // a building, and one behind it
        {{2.5f, 5, 6}, {7, 10, 4}, Color(0.8f, 0.6f, 0.5f)},        // overlapping it by 2 m
        {{0, 3.3f, -14}, {24, 0.6f, 10}, Color(0.3f, 0.6f, 0.9f)},  // a deck below the camera
        {{0, 4, 15}, {4, 2, 2}, Color(0, 1, 0)},                    // behind both, wider than what either hides
        {{0, 10.6f, 15}, {4, 2, 2}, Color(1, 0, 1)},                // the same, peeking out above them
    };
    std::vector<MeshRenderer*> parts;
    for (const Piece& p : pieces) {
        MeshRenderer* r = MakeBox(p.at, p.color);
        r->transform()->SetLocalScale(p.size);
        r->material().unlit = false;
        parts.push_back(r);
    }
    HumanoidRig rig = BuildHumanoid(scene(), "Rig");
    rig.root->transform()->SetPosition({0, 0, 15});
    auto setStatic = [&](bool on) {
        for (MeshRenderer* r : parts) {
            r->SetEnabled(false);
            r->isStatic = on;
            r->SetEnabled(true);
        }
    };
    auto triangles = [&] {
        Render();
        return renderer_->stats().triangles;
    };
    // What the separate draws show, from outside, beside a wall, up against one, inside a
    // building, under the deck and on it.
    const std::pair<Vector3, Vector3> views[] = {
        {{0, 6, -25}, {0, 4, 0}}, {{7, 3, -3}, {-4, 2, 8}},        {{0, 2, -2.5f}, {0, 4, 10}},
        {{-3, 5, 0}, {0, 3, 20}}, {{2, 1.5f, -14}, {0, 3.5f, -5}}, {{1, 3.65f, -16}, {0, 3, 10}},
    };
    std::vector<Image2D> separate;
    for (const auto& [from, to] : views) {
        cam->transform()->SetPosition(from);
        cam->transform()->LookAt(to);
        separate.push_back(Render());
    }
    setStatic(true);
    for (size_t v = 0; v < std::size(views); ++v) {
        cam->transform()->SetPosition(views[v].first);
        cam->transform()->LookAt(views[v].second);
        EXPECT_LT(DifferingFraction(separate[v], Render(), 3), 0.002) << "view " << v;
    }
    cam->transform()->SetPosition(views[0].first);
    cam->transform()->LookAt(views[0].second);
    const int all = triangles();
    // The box behind both buildings is hidden; the one peeking out is not.
    parts[4]->gameObject()->SetActive(false);
    EXPECT_EQ(triangles(), all);
    parts[4]->gameObject()->SetActive(true);
    parts[5]->gameObject()->SetActive(false);
    EXPECT_EQ(triangles(), all - 12);
    parts[5]->gameObject()->SetActive(true);
    // The ground goes in tiles of at most 10 m: more triangles than its box's twelve, and fewer
    // than the 128 of its top alone (the tiles under the deck, below it and facing away are left out).
    parts[0]->gameObject()->SetActive(false);
    const int withoutGround = triangles();
    parts[0]->gameObject()->SetActive(true);
    EXPECT_GT(all - withoutGround, 12);
    EXPECT_LT(all - withoutGround, 128);
    // The character behind the buildings is not drawn; stepped out beside them, it is.
    rig.root->SetActive(false);
    EXPECT_EQ(triangles(), all);
    rig.root->SetActive(true);
    rig.root->transform()->SetPosition({14, 0, 15});
    EXPECT_GT(triangles(), all);
}

// GPU skinning: turning a bone moves exactly what is bound to it.
TEST_F(GL, SkinnedMeshFollowsItsBones) {
    Camera* cam = MakeCamera({0, 1.2f, -3}, {0, 1.1f, 0});
    NoFog();
    HumanoidRig rig = BuildHumanoid(scene(), "Rig");
    rig.root->transform()->SetEulerAngles({0, 180, 0});  // facing the camera
    auto* smr = rig.root->GetComponent<SkinnedMeshRenderer>();
    smr->material().unlit = true;
    Transform* arm = rig.bones[HumanoidRig::UpperArmR];
    Vector3 hand = rig.bones[HumanoidRig::ForeArmR]->TransformPoint({0, -0.2f, 0});
    Vector3 hs = cam->WorldToScreenPoint(hand);
    Vector3 head = cam->WorldToScreenPoint(rig.bones[HumanoidRig::Head]->TransformPoint({0, 0.17f, 0}));
    Image2D rest = Render();
    EXPECT_FALSE(PixelIs(rest, (int)hs.x, (int)hs.y, Color(0, 0, 1))) << "the hand is drawn at rest";
    arm->SetLocalEulerAngles({0, 0, 90});  // raise the arm sideways
    Image2D raised = Render();
    EXPECT_TRUE(PixelIs(raised, (int)hs.x, (int)hs.y, Color(0, 0, 1))) << "the hand left its place";
    Vector3 newHand = cam->WorldToScreenPoint(rig.bones[HumanoidRig::ForeArmR]->TransformPoint({0, -0.2f, 0}));
    EXPECT_FALSE(PixelIs(raised, (int)newHand.x, (int)newHand.y, Color(0, 0, 1))) << "and is drawn where the bone went";
    EXPECT_TRUE(Near(Pixel(rest, (int)head.x, (int)head.y), Pixel(raised, (int)head.x, (int)head.y), 0.01f));
    // The tint of a skinned renderer multiplies its vertex colours.
    smr->material().color = Color(0, 0, 0);
    Image2D black = Render();
    EXPECT_TRUE(PixelIs(black, (int)head.x, (int)head.y, Color(0, 0, 0)));
}

// A material's texture multiplies its colour, on instanced and on skinned meshes alike (the
// textured programs are made when first drawn with).
TEST_F(GL, TexturedMaterialsShowTheirTexture) {
    Camera* cam = MakeCamera({0, 1.2f, -3}, {0, 1.1f, 0});
    NoFog();
    auto green = std::make_shared<Image2D>(1, 1);
    green->rgba = {0, 255, 0, 255};
    MeshRenderer* box = MakeBox({0, 1.1f, 0}, Color(1, 1, 1), 0.5f);
    box->material().mainTexture = green;
    Vector3 b = cam->WorldToScreenPoint({0, 1.1f, 0});
    EXPECT_TRUE(PixelIs(Render(), (int)b.x, (int)b.y, Color(0, 1, 0)));
    box->gameObject()->SetActive(false);
    HumanoidRig rig = BuildHumanoid(scene(), "Rig");
    rig.root->transform()->SetEulerAngles({0, 180, 0});
    auto* smr = rig.root->GetComponent<SkinnedMeshRenderer>();
    smr->material().unlit = true;
    smr->material().color = Color(1, 1, 1);
    smr->material().mainTexture = green;
    Vector3 head = cam->WorldToScreenPoint(rig.bones[HumanoidRig::Head]->TransformPoint({0, 0.17f, 0}));
    Color h = Pixel(Render(), (int)head.x, (int)head.y);
    EXPECT_LT(h.r, 0.03f) << "only the texture's green is left of the vertex colours";
    EXPECT_LT(h.b, 0.03f);
    EXPECT_GT(h.g, 0.2f);
}

// Fog fades distant surfaces to the fog colour; the light shades faces by their angle.
TEST_F(GL, FogAndLighting) {
    Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
    auto* env = scene().CreateGameObject("Env")->AddComponent<RenderSettings>();
    env->fogColor = Color(1, 0, 0);
    env->fogStartDistance = 10;
    env->fogEndDistance = 40;
    MakeBox({-1.5f, 0, 0}, Color(0, 1, 0));
    MakeBox({40, 0, 150}, Color(0, 1, 0), 20);  // beyond the fog's end
    Vector3 nearS = cam->WorldToScreenPoint({-1.5f, 0, 0}), farS = cam->WorldToScreenPoint({40, 0, 150});
    Image2D img = Render();
    EXPECT_TRUE(PixelIs(img, (int)nearS.x, (int)nearS.y, Color(0, 1, 0)));
    EXPECT_TRUE(PixelIs(img, (int)farS.x, (int)farS.y, Color(1, 0, 0)));

    SceneManager::Shutdown();
    Engine::Reset();
    cam = MakeCamera({0, 0, -5}, {0, 0, 0});
    NoFog();
    GameObject* sun = scene().CreateGameObject("Sun");
    sun->transform()->SetForward({0, 0, 1});  // shining straight away from the camera
    sun->AddComponent<Light>();
    MeshRenderer* lit = MakeBox({0, 0, 0}, Color(1, 1, 1), 2);
    lit->material().unlit = false;
    Vector3 c = cam->WorldToScreenPoint({0, 0, -1});
    Color facing = Pixel(Render(), (int)c.x, (int)c.y);
    sun->transform()->SetForward({0, -1, 0});  // now grazing the face the camera sees
    Color grazing = Pixel(Render(), (int)c.x, (int)c.y);
    EXPECT_GT(facing.g, grazing.g + 0.3f);
}

// Sprites, lines and particles blend over what is behind them.
TEST_F(GL, TransparentQuadsBlend) {
    Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
    NoFog();
    auto white = std::make_shared<Sprite>();
    white->texture = std::make_shared<Image2D>(2, 2);
    for (size_t i = 0; i < white->texture->rgba.size(); ++i) white->texture->rgba[i] = 255;
    GameObject* s = scene().CreateGameObject("Sprite");
    s->transform()->SetPosition({-1, 0, 0});
    auto* sr = s->AddComponent<SpriteRenderer>();
    sr->sprite = white;
    sr->size = {1, 1};
    sr->color = Color(1, 0, 0, 0.5f);
    GameObject* l = scene().CreateGameObject("Line");
    auto* line = l->AddComponent<LineRenderer>();
    line->SetPosition(0, {1, -1, 0});
    line->SetPosition(1, {1, 1, 0});
    line->startWidth = line->endWidth = 0.3f;
    line->startColor = line->endColor = Color(0, 1, 0, 1);
    Vector3 sp = cam->WorldToScreenPoint({-1, 0, 0}), lp = cam->WorldToScreenPoint({1, 0, 0});
    Image2D img = Render();
    EXPECT_TRUE(PixelIs(img, (int)sp.x, (int)sp.y, Color(0.5f, 0, 0.5f), 0.03f));
    EXPECT_TRUE(PixelIs(img, (int)lp.x, (int)lp.y, Color(0, 1, 0)));

    GameObject* fx = scene().CreateGameObject("Fx");
    fx->transform()->SetPosition({0, 0, 0});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->startSpeed = 0;
    ps->shapeRadius = 0;
    ps->startSize = 1.5f;
    ps->startColor = ps->endColor = Color(1, 1, 0, 1);
    ps->Emit(1);
    Vector3 pp = cam->WorldToScreenPoint({0, 0, 0});
    Image2D withFx = Render();
    EXPECT_TRUE(PixelIs(withFx, (int)pp.x, (int)pp.y, Color(1, 1, 0), 0.08f));
    ps->Stop(true);
    EXPECT_TRUE(PixelIs(Render(), (int)pp.x, (int)pp.y, Color(0, 0, 1)));
}

// Sprites and lines take the linear fog of their distance (red from 10 m, all red from 40 m),
// a long line into the fog included: none nearer than 10 m, half of it at 25 m, all beyond.
TEST_F(GL, QuadsTakeTheFogOfTheirDistance) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 10});
    RedFogFrom10To40();
    auto white = std::make_shared<Sprite>();
    white->texture = std::make_shared<Image2D>(2, 2);
    for (size_t i = 0; i < white->texture->rgba.size(); ++i) white->texture->rgba[i] = 255;
    struct Case {
        Vector3 at;
        float size, fog;
    };
    const Case cases[] = {{{-1, 0, 5}, 1, 0}, {{0, 0, 25}, 4, 0.5f}, {{14, 0, 60}, 12, 1}};
    for (const Case& c : cases) {
        GameObject* g = scene().CreateGameObject("Sprite");
        g->transform()->SetPosition(c.at);
        auto* sr = g->AddComponent<SpriteRenderer>();
        sr->sprite = white;
        sr->size = {c.size, c.size};
        sr->color = Color(0, 1, 0, 1);
    }
    auto* line = scene().CreateGameObject("Line")->AddComponent<LineRenderer>();
    const Vector3 from{-3, -1, 5}, to{-3, -1, 55};
    line->SetPosition(0, from);
    line->SetPosition(1, to);
    line->startWidth = line->endWidth = 0.6f;
    line->startColor = line->endColor = Color(0, 1, 0, 1);
    const Image2D img = Render();
    for (const Case& c : cases) {
        const Vector3 p = cam->WorldToScreenPoint(c.at);
        EXPECT_TRUE(PixelIs(img, (int)p.x, (int)p.y, Color(c.fog, 1 - c.fog, 0), 0.03f)) << c.at.z;
    }
    const Vector3 mid = (from + to) * 0.5f, p = cam->WorldToScreenPoint(mid);
    const float f = Mathf::Clamp01((mid.magnitude() - 10) / 30);
    EXPECT_TRUE(PixelIs(img, (int)p.x, (int)p.y, Color(f, 1 - f, 0), 0.03f)) << "the line's middle";
}

// UI triangles are pixels from the bottom left; a texture is uploaded again when its
// version changes.
TEST_F(GL, UiDrawListPixelsAndTextureUpdates) {
    auto tex = std::make_shared<Image2D>(1, 1);
    tex->rgba = {255, 0, 0, 255};
    UIDrawList list;
    auto quad = [&](float x0, float y0, float x1, float y1, const Image2D* t, uint8_t a) {
        uint32_t b = (uint32_t)list.vertices.size();
        list.vertices.push_back({x0, y0, 0, 0, 255, 255, 255, a});
        list.vertices.push_back({x1, y0, 1, 0, 255, 255, 255, a});
        list.vertices.push_back({x1, y1, 1, 1, 255, 255, 255, a});
        list.vertices.push_back({x0, y1, 0, 1, 255, 255, 255, a});
        list.commands.push_back({t, (uint32_t)list.indices.size(), 6});
        list.indices.insert(list.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    };
    quad(0, 0, 40, 30, tex.get(), 255);
    quad(100, 200, 180, 320, nullptr, 128);  // half-transparent white, top right
    Image2D img = Render(&list);             // no camera: cleared to black
    EXPECT_TRUE(PixelIs(img, 5, 5, Color(1, 0, 0)));
    EXPECT_TRUE(PixelIs(img, 45, 5, Color(0, 0, 0)));
    EXPECT_TRUE(PixelIs(img, 170, 310, Color(0.5f, 0.5f, 0.5f), 0.02f));
    tex->rgba = {0, 255, 0, 255};
    ++tex->version;
    EXPECT_TRUE(PixelIs(Render(&list), 5, 5, Color(0, 1, 0)));
}

// Plain UI commands (no texture) are drawn by their own program: the same pixels as sampling
// an opaque white texture, for every colour and opacity, over a scene and over each other.
TEST_F(GL, PlainUiCommandsMatchWhiteTexturedOnes) {
    MakeCamera({0, 2, -5}, {0, 0, 10});
    NoFog();
    MakeBox({0, 0, 0}, Color(0.2f, 0.6f, 0.3f), 2);
    auto white = std::make_shared<Image2D>(4, 4);
    std::fill(white->rgba.begin(), white->rgba.end(), (uint8_t)255);
    auto list = [&](const Image2D* t) {
        UIDrawList l;
        const uint8_t shades[][4] = {{255, 0, 0, 255}, {10, 200, 90, 128}, {250, 250, 5, 33},
                                     {0, 0, 255, 1},   {77, 66, 55, 200},  {255, 255, 255, 254}};
        for (int k = 0; k < 6; ++k) {
            const float x0 = 10.0f + 25 * k, y0 = 20.0f + 40 * k, x1 = x0 + 60, y1 = y0 + 70;
            const uint8_t* c = shades[k];
            uint32_t b = (uint32_t)l.vertices.size();
            l.vertices.push_back({x0, y0, 0.1f, 0.1f, c[0], c[1], c[2], c[3]});
            l.vertices.push_back({x1, y0, 0.9f, 0.1f, c[0], c[1], c[2], c[3]});
            l.vertices.push_back({x1, y1, 0.9f, 0.9f, c[0], c[1], c[2], c[3]});
            l.vertices.push_back({x0, y1, 0.1f, 0.9f, c[0], c[1], c[2], c[3]});
            l.indices.insert(l.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        l.commands.push_back({t, 0, (uint32_t)l.indices.size()});
        return l;
    };
    const UIDrawList textured = list(white.get()), plain = list(nullptr);
    const Image2D a = Render(&textured), b = Render(&plain);
    EXPECT_EQ(DifferingFraction(a, b, 0), 0.0);
    EXPECT_TRUE(PixelIs(b, 30, 30, Color(1, 0, 0)));  // the opaque red quad is there
}

// An image made where a freed one lived (same address, size and version) shows its own pixels,
// not the texture left from the other.
TEST_F(GL, ANewImageAtAFreedOnesAddressShowsItsOwnPixels) {
    std::optional<Image2D> slot;
    auto draw = [&](uint8_t r, uint8_t g) {
        slot.emplace(1, 1);
        slot->rgba = {r, g, 0, 255};
        UIDrawList list;
        list.vertices = {{0, 0, 0, 0, 255, 255, 255, 255},
                         {40, 0, 1, 0, 255, 255, 255, 255},
                         {40, 30, 1, 1, 255, 255, 255, 255},
                         {0, 30, 0, 1, 255, 255, 255, 255}};
        list.indices = {0, 1, 2, 0, 2, 3};
        list.commands = {{&*slot, 0, 6}};
        return Render(&list);
    };
    EXPECT_TRUE(PixelIs(draw(255, 0), 5, 5, Color(1, 0, 0)));
    slot.reset();
    EXPECT_TRUE(PixelIs(draw(0, 255), 5, 5, Color(0, 1, 0)));
}

// The window's renderer lets an image's pixels go once uploaded when the image says nobody
// reads them back; its texture stays, also through the collection of unused textures.
TEST_F(GL, AnImageThatKeepsNoPixelsIsDrawnFromItsTextureAlone) {
    auto kept = std::make_shared<Image2D>(1, 1), let = std::make_shared<Image2D>(1, 1);
    kept->rgba = {255, 0, 0, 255};
    let->rgba = {0, 255, 0, 255};
    let->keepPixels = false;
    auto draw = [&](bool both) {
        UIDrawList list;
        auto quad = [&](float x0, float x1, const Image2D* t) {
            uint32_t b = (uint32_t)list.vertices.size();
            list.vertices.push_back({x0, 0, 0, 0, 255, 255, 255, 255});
            list.vertices.push_back({x1, 0, 1, 0, 255, 255, 255, 255});
            list.vertices.push_back({x1, 30, 1, 1, 255, 255, 255, 255});
            list.vertices.push_back({x0, 30, 0, 1, 255, 255, 255, 255});
            list.commands.push_back({t, (uint32_t)list.indices.size(), 6});
            list.indices.insert(list.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        };
        quad(0, 40, kept.get());
        if (both) quad(50, 90, let.get());
        return Render(&list);
    };
    // Another renderer (this suite's, until told) keeps every image whole.
    draw(true);
    EXPECT_EQ(let->rgba.size(), 4u);
    renderer_->SetReleasesPixels(true);
    ++let->version;  // uploaded again, now by a renderer that lets go
    Image2D first = draw(true);
    EXPECT_TRUE(PixelIs(first, 5, 5, Color(1, 0, 0)));
    EXPECT_TRUE(PixelIs(first, 55, 5, Color(0, 1, 0)));
    EXPECT_TRUE(let->released());
    EXPECT_EQ(let->width, 1);
    EXPECT_EQ(kept->rgba.size(), 4u);
    // Unused for longer than the renderer keeps textures of images it could upload again.
    for (int i = 0; i < 721; ++i) draw(false);
    EXPECT_TRUE(PixelIs(draw(true), 55, 5, Color(0, 1, 0)));
    renderer_->SetReleasesPixels(false);
}

// The showcase scene against its checked-in picture. Regenerate it after a deliberate
// change of the look with GF_UPDATE_GOLDEN=1.
TEST_F(GL, DemoSceneMatchesGoldenImage) {
    SceneManager::RegisterBuilder("RenderDemo", BuildRenderDemo);
    ASSERT_TRUE(SceneManager::LoadSceneNow("RenderDemo"));
    for (int i = 0; i < 30; ++i) Engine::Frame(1.0f / 60.0f);
    UIDrawList panel;
    BuildDemoPanel(panel, kW, kH);
    Image2D actual = Render(&panel);
    const std::string golden = std::string(GF_SOURCE_DIR) + "/tests/engine/render/golden/demo_180x320.png";
    if (std::getenv("GF_UPDATE_GOLDEN")) {
        ASSERT_TRUE(WritePNG(golden, actual));
    }
    Image2D expected;
    ASSERT_TRUE(ReadPNG(golden, expected)) << "missing " << golden;
    double diff = DifferingFraction(actual, expected, 24);
    if (diff > 0.01) {
        std::string out = std::string(GF_BINARY_DIR) + "/demo_180x320_actual.png";
        WritePNG(out, actual);
        ADD_FAILURE() << (diff * 100) << "% of pixels differ from " << golden << "; this run's picture is " << out;
    }
    EXPECT_GT(renderer_->stats().triangles, 1000);
}

// Transparent things draw back to front whatever order they were made in, so the nearer
// one's colour dominates.
TEST_F(GL, TransparencyIsSortedBackToFront) {
    Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
    NoFog();
    auto white = std::make_shared<Sprite>();
    white->texture = std::make_shared<Image2D>(2, 2);
    for (auto& v : white->texture->rgba) v = 255;
    auto sprite = [&](float z, const Color& c) {
        GameObject* g = scene().CreateGameObject("S");
        g->transform()->SetPosition({0, 0, z});
        auto* s = g->AddComponent<SpriteRenderer>();
        s->sprite = white;
        s->size = {2, 2};
        s->color = c;
    };
    sprite(0, Color(1, 0, 0, 0.8f));  // near, made first
    sprite(3, Color(0, 1, 0, 0.8f));  // far
    // A transparent box further off still, and an opaque one behind everything.
    MeshRenderer* glass = MakeBox({0, 0, 6}, Color(1, 1, 1, 0.5f), 3);
    MakeBox({0, 0, 20}, Color(0, 0, 0), 6);
    Vector3 c = cam->WorldToScreenPoint({0, 0, 0});
    Color got = Pixel(Render(), (int)c.x, (int)c.y);
    // red*0.8 + (green*0.8 + (white*0.5 + black*0.5)*0.2)*0.2
    EXPECT_TRUE(Near(got, Color(0.82f, 0.18f, 0.02f), 0.03f)) << got.r << "," << got.g << "," << got.b;
    glass->material().color.a = 1;  // now opaque: no longer blended
    got = Pixel(Render(), (int)c.x, (int)c.y);
    EXPECT_TRUE(Near(got, Color(0.84f, 0.2f, 0.04f), 0.03f)) << got.r << "," << got.g << "," << got.b;
}

// The shaders are written once; on a desktop GL 3.3 core context they compile as GLSL 3.30
// and draw the same picture.
TEST(DesktopGL, SameShadersDrawOnACoreContext) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlWindow w;
    WindowOptions o;
    o.width = 64;
    o.height = 64;
    o.hidden = true;
    o.preferDesktopGL = true;
    std::string err;
    if (!w.Open(o, err)) GTEST_SKIP() << "no GL window: " << err;
    if (w.contextIsES()) GTEST_SKIP() << "no desktop GL context here";
    Renderer r;
    ASSERT_TRUE(r.Init(err)) << err;
    EXPECT_EQ(r.description().find("OpenGL ES"), std::string::npos) << r.description();
    Engine::Reset();
    Screen::width = Screen::height = 64;
    r.SetViewport(64, 64);
    Scene& s = SceneManager::GetActiveScene();
    GameObject* camGo = s.CreateGameObject("Cam");
    camGo->transform()->SetPosition({0, 0, -4});
    auto* cam = camGo->AddComponent<Camera>();
    cam->backgroundColor = Color(0, 0, 1);
    GameObject* box = s.CreateGameObject("Box");
    auto* mr = box->AddComponent<MeshRenderer>();
    mr->mesh = Primitives::Box();
    mr->material().color = Color(1, 0, 0);
    mr->material().unlit = true;
    r.RenderFrame(s, cam);
    Image2D img = r.ReadPixels();
    EXPECT_TRUE(PixelIs(img, 32, 32, Color(1, 0, 0)));
    EXPECT_TRUE(PixelIs(img, 2, 2, Color(0, 0, 1)));
    SceneManager::Shutdown();
}
