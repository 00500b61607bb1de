/*
 * Checks small components that act frame by frame around the player: the camera's view angle, a
 * follower, mouse look, the hook gun and a spinner, plus the random choice of a sound clip. Each
 * test builds bare objects, steps frames and compares the result with figures worked out from
 * rates and angles. Grapple_Base is the shared state: the tests write IsHooked, IsGrappling and
 * PivotPoint by hand, with no shot fired, and the view, look and gun components react in the
 * following frames. Those tests run one frame before they touch the flags, so the components start
 * from the unhooked state.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "game/player/AudioManager.h"
#include "game/player/CameraScreenResolution.h"
#include "game/player/FollowSmooth.h"
#include "game/player/GGun.h"
#include "game/player/Grapple_Base.h"
#include "game/player/PlayerController.h"
#include "game/player/TP_Cam.h"
#include "tests/content_world.h"

namespace {
// The expected blends are worked out with this step, so it has to match the one frames() uses.
constexpr float kFrame = 1.0f / 60;
class PropsTest : public ContentWorld {
protected:
    // Set in the constructor, which runs before SetUp, so the option is in place when the world is
    // prepared.
    PropsTest() { options.memoryStore = true; }
};
}  // namespace

TEST_F(PropsTest, VerticalViewKeepsTheHorizontalOneAndWidensWhileHooked) {
    // At aspect 1 both angles are equal. At 9:16, tan(30°) / 0.5625 is about 1.026, whose
    // arctangent is 45.75°, and twice that is 91.49°.
    EXPECT_NEAR(CameraScreenResolution::calcVertivalFOV(60, 1), 60, 1e-4f);
    EXPECT_NEAR(CameraScreenResolution::calcVertivalFOV(60, 9.0f / 16.0f), 91.49f, 0.01f);

    GameObject* p = scene().CreateGameObject("Player");
    auto* g = p->AddComponent<Grapple_Base>();
    GameObject* camGo = scene().CreateGameObject("Main Camera");
    camGo->tag = "MainCamera";
    auto* cam = camGo->AddComponent<Camera>();
    auto* csr = camGo->AddComponent<CameraScreenResolution>();
    frames(1);
    // Read from the component because it depends on the camera's aspect, not on a fixed figure.
    float base = csr->targetFov;
    EXPECT_NEAR(base, CameraScreenResolution::calcVertivalFOV(60, cam->aspect()), 1e-4f);
    g->IsHooked = true;
    frames(1);
    // One frame covers 4/60 of the remaining 10 degrees, about 0.67.
    EXPECT_NEAR(cam->fieldOfView, base + 10 * kFrame * 4, 1e-3f);  // out at 4 per second
    // Each frame leaves 14/15 of the gap, so after 121 frames about 0.002 of the 10 degrees
    // remains, inside the tolerance.
    frames(120);
    EXPECT_NEAR(cam->fieldOfView, base + 10, 0.01f);
    float wide = cam->fieldOfView;
    g->IsHooked = false;
    frames(1);
    EXPECT_NEAR(cam->fieldOfView, wide + (base - wide) * kFrame * 6, 1e-3f);  // back at 6 per second
}

TEST_F(PropsTest, FollowSmoothMovesOnlyOnItsAxes) {
    Transform* target = scene().CreateGameObject("Target")->transform();
    target->SetPosition({10, 20, 30});
    GameObject* go = scene().CreateGameObject("Follower");
    auto* f = go->AddComponent<FollowSmooth>();
    f->ObjToFollow = target;
    frames(30);
    EXPECT_EQ(go->transform()->position(), Vector3::zero()) << "no axis set: holds its place";
    f->y = true;
    f->accuracy = 1;
    // One step of 0.02 s instead of 1/60, which makes the move a round tenth of the 20 units. x
    // stays at 0 because just y was switched on.
    Engine::Frame(0.02f);
    EXPECT_NEAR(go->transform()->position().y, 2.0f, 1e-4f);  // a tenth of the way
    EXPECT_EQ(go->transform()->position().x, 0);
    f->CalculateOffset();
    // The offset is the follower's place minus the target's, here 2 - 20 = -18.
    EXPECT_NEAR(f->offset.y, 2.0f - 20.0f, 1e-4f);
}

TEST_F(PropsTest, MouseLookStopsWhileReelingAndStaysDetached) {
    GameObject* p = scene().CreateGameObject("Player");
    p->tag = "Player";
    auto* g = p->AddComponent<Grapple_Base>();
    GameObject* pivot = scene().CreateGameObject("Pivot", p->transform());
    GameObject* camGo = scene().CreateGameObject("Main Camera", pivot->transform());
    camGo->tag = "MainCamera";
    camGo->AddComponent<Camera>();
    auto* tp = pivot->AddComponent<TP_Cam>();
    tp->CameraExpected = scene().CreateGameObject("Marker")->transform();
    frames(1);
    Input::QueuePointerMove(100, 0);
    frames(1);
    EXPECT_NEAR(p->transform()->eulerAngles().y, 30.0f, 1e-3f);  // 100 px = 10 on "Mouse X", 3 degrees each
    g->IsGrappling = true;
    // Pointer positions are absolute, so this is another 100 px. Movement made while reeling is
    // dropped, not saved up: the later move to 300 adds 30 degrees, not 60.
    Input::QueuePointerMove(200, 0);
    frames(2);
    EXPECT_NEAR(p->transform()->eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_EQ(pivot->transform()->parent(), nullptr);
    g->IsGrappling = false;
    Input::QueuePointerMove(300, 0);
    frames(1);
    EXPECT_NEAR(p->transform()->eulerAngles().y, 60.0f, 1e-3f);
    // Reeling took the pivot off the player. It stays off afterwards, and the mouse must still
    // turn the player.
    EXPECT_EQ(pivot->transform()->parent(), nullptr);
}

TEST_F(PropsTest, GunAimsAtTheHookPointAndSnapsBackHalfwayEachFrame) {
    GameObject* p = scene().CreateGameObject("Player");
    p->AddComponent<PlayerController>()->SetEnabled(false);
    auto* g = p->AddComponent<Grapple_Base>();
    GameObject* gunGo = scene().CreateGameObject("Gun", p->transform());
    auto* gun = gunGo->AddComponent<GGun>();
    frames(1);
    g->IsHooked = true;
    g->PivotPoint = {0, 50, 0};  // straight up
    frames(1);
    EXPECT_NEAR(Vector3::Distance(gunGo->transform()->forward(), Vector3::up()), 0, 1e-4f);
    g->IsHooked = false;
    frames(1);
    // Aiming straight up left the gun 90 degrees from its rest rotation. Each frame halves what is
    // left, so about 45 and then 22.5 degrees are expected.
    float a1 = Quaternion::Angle(gunGo->transform()->localRotation(), gun->originalrot);
    frames(1);
    float a2 = Quaternion::Angle(gunGo->transform()->localRotation(), gun->originalrot);
    EXPECT_NEAR(a1, 45.0f, 1.0f);
    EXPECT_NEAR(a2, a1 / 2, 1.0f);
}

TEST_F(PropsTest, SpinAndClipPicks) {
    GameObject* go = scene().CreateGameObject("Fan");
    auto* r = go->AddComponent<RotateGameObject>();
    r->degreesSpin = 90;
    r->x = r->z = false;
    // 60 frames make one second, so 90 degrees per second gives 90 degrees, on y alone.
    frames(60);
    EXPECT_NEAR(go->transform()->eulerAngles().y, 90.0f, 0.01f);

    auto a = std::make_shared<AudioClip>(), b = std::make_shared<AudioClip>();
    EXPECT_EQ(AudioManager::Pick({}), nullptr);
    bool sawA = false, sawB = false;
    // With even odds, 64 picks would miss one of the two clips about once in 2^63 runs, so the
    // random choice does not make the test unsteady.
    for (int i = 0; i < 64; ++i) {
        auto c = AudioManager::Pick({a, b});
        sawA |= c == a;
        sawB |= c == b;
    }
    EXPECT_TRUE(sawA && sawB);
}
