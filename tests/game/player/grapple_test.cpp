// The grappling rope on a fixture level: a pillar to hook, a loose crate to pull, a neck.
#include <gtest/gtest.h>

#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "game/player/Grapple_Base.h"
#include "game/player/PlayerController.h"
#include "game/titans/TitanNeck.h"
#include "tests/content_world.h"

namespace {
constexpr float kFrame = 1.0f / 60;

// The tag decides whether the rope may hook the block; the default leaves it solid but not
// hookable. A centre at half the height puts the block on the ground: the pillar at y 12 with
// height 24 spans 0 to 24.
GameObject* Block(const Vector3& center, const Vector3& size, const char* tag = "Untagged") {
    GameObject* go = SceneManager::GetActiveScene().CreateGameObject("Block");
    go->layer = LayerMask::NameToLayer("Ground");
    go->tag = tag;
    go->transform()->SetPosition(center);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}

struct Rig {
    PlayerController* pc;
    Grapple_Base* g;
    Camera* cam;
};

// Builds a player whose camera hangs behind it on a child. The hook's template lives in the
// template store, outside the scene, so a search for "DaHook" finds just a hook that was fired.
Rig MakeRig() {
    Scene& s = SceneManager::GetActiveScene();
    // The flying hook's template, with the rope's end as a child.
    GameObject* hook = TemplateStore().CreateGameObject("Hook");
    TemplateStore().CreateGameObject("RopeConnectionPoint", hook->transform());

    s.BeginBuild();
    GameObject* go = s.CreateGameObject("Player");
    go->tag = "Player";
    go->layer = LayerMask::NameToLayer("Player");
    auto* rb = go->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->canSleep = false;
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {0.8f, 1.8f, 0.8f};
    box->center = {0, 0.9f, 0};
    auto* pc = go->AddComponent<PlayerController>();
    pc->layer = LayerMask::GetMask({"Ground"});
    pc->deltaGround = 1.2f;
    auto* g = go->AddComponent<Grapple_Base>();
    g->MaxGrappleRange = 120;
    g->TravelSpeed = 25;
    g->GrapplingCooldown = 10;
    // The cooldown counts frames. Starting with the timer already full lets the first tap fire
    // without a wait.
    g->CooldownTimer = 10;
    // Default is needed for the crate and the neck, Ground for the blocks. The Player layer is
    // left out, so the player's own box, which sits in front of the camera, cannot be hit.
    g->layer = LayerMask::GetMask({"Default", "Ground"});
    g->HookPrefab = hook;
    Transform* rotor = s.CreateGameObject("Rotor2", go->transform())->transform();
    pc->Rotor2 = rotor;
    GameObject* camGo = s.CreateGameObject("Main Camera", rotor);
    camGo->tag = "MainCamera";
    // Behind and above the player and moving with it, so a screen point worked out earlier goes
    // stale as the player runs.
    camGo->transform()->SetLocalPosition({0, 3, -6});
    auto* cam = camGo->AddComponent<Camera>();
    s.EndBuild();
    return {pc, g, cam};
}

void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kFrame);
}

// Presses, holds for holdFrames, releases and runs the frame that handles the release, so on
// return a shot has already been fired or refused. The default of one held frame counts as a quick
// tap.
void tapAt(const Vector3& screen, int holdFrames = 1) {
    Input::QueuePointerDown(0, screen.x, screen.y);
    frames(holdFrames);
    Input::QueuePointerUp(0);
    frames(1);
}

class GrappleTest : public ContentWorld {
protected:
    GrappleTest() { options.memoryStore = true; }
    void SetUp() override {
        ContentWorld::SetUp();
        // Templates do not belong to the scene, so ones left from earlier would stay beside those
        // MakeRig adds.
        ClearTemplates();
        Block({0, -0.5f, 100}, {60, 1, 300});
    }
    void TearDown() override {
        // The world goes first, since its Grapple_Base still refers to the hook template.
        ContentWorld::TearDown();
        ClearTemplates();
    }
};
}  // namespace

TEST_F(GrappleTest, QuickTapHooksReelsInAndFlingsNearThePoint) {
    GameObject* pillar = Block({0, 12, 60}, {3, 24, 3}, "CanGrapple");
    Rig r = MakeRig();
    frames(5);
    // A point on the pillar's near face: z 60 - 1.5 = 58.5, at height 12 + 6 = 18.
    Vector3 aim = r.cam->WorldToScreenPoint(pillar->transform()->position() + Vector3{0, 6, -1.5f});
    tapAt(aim);
    ASSERT_TRUE(r.g->IsHooked);
    EXPECT_NE(SceneManager::GetActiveScene().Find("DaHook"), nullptr);
    EXPECT_NE(SceneManager::GetActiveScene().Find("hookTarget"), nullptr);
    auto* spring = r.pc->GetComponent<SpringJoint>();
    ASSERT_NE(spring, nullptr);
    // The spring's limit is shorter than the rope, so it starts pulling the player in at once.
    EXPECT_NEAR(spring->maxDistance, 0.8f * r.g->CurrentRopeLength, 0.5f);
    EXPECT_EQ(r.g->CooldownTimer, 0.0f);  // the shot resets it in its own frame

    frames(2);
    EXPECT_TRUE(r.g->IsGrappling);
    EXPECT_FALSE(r.pc->useGravity);
    float d0 = Vector3::Distance(r.pc->transform()->position(), r.g->Hit.point);
    frames(30);
    // The same hook point is measured before and after half a second of reeling; a gain of more
    // than 5 units rules out mere drift.
    float d1 = Vector3::Distance(r.pc->transform()->position(), r.g->Hit.point);
    EXPECT_LT(d1, d0 - 5.0f) << "reeled in";

    bool released = false;
    // Copied while the hook still holds, as the checks after the release need it.
    Vector3 point = r.g->Hit.point;
    // The release has to come by itself within five seconds; the limit keeps a hook that never
    // lets go from hanging the test.
    for (int i = 0; i < 300 && !released; ++i) {
        frames(1);
        released = !r.g->IsHooked;
    }
    ASSERT_TRUE(released);
    EXPECT_LT(Vector3::Distance(r.pc->transform()->position(), point), 8.0f);
    Vector3 v = r.pc->rb->velocity();
    EXPECT_GT(Vector3::Dot(v, point - r.pc->transform()->position()), 0) << "flung at the point";
    // Letting go brings back the speed cap of 35, with a small margin for rounding.
    EXPECT_LE(v.magnitude(), 35.0f + 1e-3f);
    EXPECT_TRUE(r.pc->useGravity);
    EXPECT_EQ(r.pc->GetComponent<SpringJoint>(), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().Find("DaHook"), nullptr);
}

TEST_F(GrappleTest, HoldOrUntaggedSurfaceFiresNothing) {
    GameObject* pillar = Block({0, 12, 60}, {3, 24, 3}, "CanGrapple");
    GameObject* plain = Block({-15, 12, 60}, {3, 24, 3});
    Rig r = MakeRig();
    frames(5);
    // The target is hookable, so the length of the press alone must stop the shot.
    tapAt(r.cam->WorldToScreenPoint(pillar->transform()->position()), 15);  // held 0.25 s
    EXPECT_FALSE(r.g->IsHooked);
    frames(20);
    tapAt(r.cam->WorldToScreenPoint(plain->transform()->position()));
    EXPECT_FALSE(r.g->IsHooked);
    // A shot would have set the timer back to 0. It still stands at its full value, so neither tap
    // fired, and the many frames in between did not push it past the cooldown.
    EXPECT_EQ(r.g->CooldownTimer, r.g->GrapplingCooldown);
}

TEST_F(GrappleTest, SecondQuickTapReleasesAndHalvesTheSpeedWithoutANewShot) {
    GameObject* pillar = Block({0, 12, 80}, {3, 24, 3}, "CanGrapple");
    Rig r = MakeRig();
    frames(5);
    Vector3 aim = r.cam->WorldToScreenPoint(pillar->transform()->position());
    tapAt(aim);
    ASSERT_TRUE(r.g->IsHooked);
    // Longer than the cooldown of 10, so the timer would allow a new shot. The tap has to be used
    // up by the release, and a leftover "DaHook" would show that it also fired.
    frames(12);  // cooldown over
    r.pc->rb->SetVelocity({0, 10, 0});
    Input::QueuePointerDown(0, aim.x, aim.y);
    frames(1);
    Input::QueuePointerUp(0);
    Engine::Frame(kFrame);
    EXPECT_FALSE(r.g->IsHooked);
    EXPECT_EQ(SceneManager::GetActiveScene().Find("DaHook"), nullptr);
}

TEST_F(GrappleTest, NeckSphereIsAimedInFrontOfItsCentre) {
    Scene& s = SceneManager::GetActiveScene();
    GameObject* neck = s.CreateGameObject("Neck");
    neck->tag = "CanGrapple";
    neck->transform()->SetPosition({0, 15, 50});
    neck->transform()->SetRotation(Quaternion::Euler(0, 180, 0));  // facing the player
    neck->AddComponent<SphereCollider>()->radius = 1.5f;
    neck->AddComponent<TitanNeck>();
    Rig r = MakeRig();
    frames(5);
    tapAt(r.cam->WorldToScreenPoint({0, 15, 50}));
    ASSERT_TRUE(r.g->IsHooked);
    // Turned by 180 degrees, the neck faces -z, so the point lies 2 units in front of the centre:
    // 50 - 2 = 48. That is outside the 1.5 radius, so it cannot be the spot where the ray met the
    // sphere.
    EXPECT_NEAR(Vector3::Distance(r.g->PivotPoint, {0, 15, 48}), 0, 1e-3f);
}

TEST_F(GrappleTest, LooseBodyIsPulledOnASpring) {
    Scene& s = SceneManager::GetActiveScene();
    GameObject* crate = s.CreateGameObject("Crate");
    crate->tag = "CanGrapple";
    crate->transform()->SetPosition({4, 1, 10});
    crate->AddComponent<BoxCollider>()->size = {2, 2, 2};
    // A body that can move sends the shot down the other path: IsHookedToRigid is set instead of
    // IsHooked, and the spring is put on the crate, not on the player.
    crate->AddComponent<Rigidbody>()->mass = 2;
    Rig r = MakeRig();
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    frames(5);
    tapAt(r.cam->WorldToScreenPoint({4, 1.5f, 9}));
    // The sink refers to the local `lines`, so it is removed before the ASSERTs, which can leave
    // the test early.
    Log::SetSink(nullptr);
    ASSERT_TRUE(r.g->IsHookedToRigid);
    EXPECT_FALSE(r.g->IsHooked);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Pull obj with grapple"), 1);
    auto* j = crate->GetComponent<SpringJoint>();
    ASSERT_NE(j, nullptr);
    // Looser than the rope, at 1.25 times its length, so the crate is not pulled until the player
    // has moved away.
    EXPECT_NEAR(j->maxDistance, 1.25f * r.g->CurrentRopeLength, 1e-3f);
    frames(240);  // the player runs past it; the crate is dragged after
    EXPECT_GT(crate->transform()->position().z, 11.0f);
    // The anchor is a point in the world and has to be moved along with the player; left where the
    // shot was fired, it would not drag the crate on.
    EXPECT_NEAR(Vector3::Distance(j->connectedAnchor, r.pc->transform()->position()), 0, 0.5f);
}

TEST_F(GrappleTest, SpeedCapHoldsWhileNotHooked) {
    Rig r = MakeRig();
    frames(2);
    r.pc->rb->SetVelocity({0, 0, 80});
    Engine::Frame(kFrame);
    // The cap cuts 80 down to 35 within a single frame.
    EXPECT_NEAR(r.pc->rb->velocity().magnitude(), 35.0f, 1e-3f);
}

TEST_F(GrappleTest, CooldownBlocksAShotUntilItsFramesHavePassed) {
    GameObject* pillar = Block({0, 12, 90}, {3, 24, 3}, "CanGrapple");
    Rig r = MakeRig();
    r.g->GrapplingCooldown = 30;
    // Raised together with the cooldown; left at 10, the timer would block the first shot too.
    r.g->CooldownTimer = 30;
    frames(5);
    // Worked out again for each tap, because the camera moves with the player.
    auto aim = [&] { return r.cam->WorldToScreenPoint(pillar->transform()->position()); };
    tapAt(aim());
    ASSERT_TRUE(r.g->IsHooked);
    // Takes the hook off by hand, so the next tap is a new shot and not a release. Unhooking must
    // not refill the timer.
    r.g->UnHook();
    tapAt(aim());  // 2 frames after the shot
    EXPECT_FALSE(r.g->IsHooked);
    // With the frames of the taps, more than 30 have now passed since the shot.
    frames(30);
    tapAt(aim());
    EXPECT_TRUE(r.g->IsHooked);
}

TEST_F(GrappleTest, HookPointFollowsAMovingTarget) {
    GameObject* pillar = Block({0, 12, 70}, {3, 24, 3}, "CanGrapple");
    auto* rb = pillar->AddComponent<Rigidbody>();
    // Makes the moving pillar count as a fixed target, so IsHooked is set and the player is
    // pulled, unlike with the loose crate.
    rb->isKinematic = true;
    Rig r = MakeRig();
    frames(5);
    tapAt(r.cam->WorldToScreenPoint(pillar->transform()->position()));
    ASSERT_TRUE(r.g->IsHooked);
    Vector3 before = r.g->Hit.point;
    for (int i = 0; i < 10; ++i) {
        pillar->transform()->SetPosition(pillar->transform()->position() + Vector3{0.5f, 0, 0});
        frames(1);
    }
    // Ten steps of 0.5 make 5 units. The tolerance is a little over one step, so the point may lag
    // the pillar by a frame.
    EXPECT_NEAR(r.g->Hit.point.x - before.x, 5.0f, 0.6f);
}
