// The running character on small fixture levels: flat ground, a wall, a ledge.
#include <gtest/gtest.h>

#include "engine/assets/loader.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "game/player/Grapple_Base.h"
#include "game/player/JoystickController.h"
#include "game/player/PlayerController.h"
#include "tests/content_world.h"

namespace {
constexpr float kFrame = 1.0f / 60;
// The game's scenes lengthen the ground ray (0.5 by default) so that it still meets the
// wall right after a carry, while the body is turning onto it; see content/scenes/GAME.json.
constexpr float kGroundRay = 1.2f;

GameObject* Block(const Vector3& center, const Vector3& size) {
    GameObject* go = SceneManager::GetActiveScene().CreateGameObject("Block");
    go->layer = LayerMask::NameToLayer("Ground");
    go->transform()->SetPosition(center);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}

PlayerController* Player(const Vector3& at) {
    Scene& s = SceneManager::GetActiveScene();
    s.BeginBuild();
    GameObject* go = s.CreateGameObject("Player");
    go->tag = "Player";
    go->layer = LayerMask::NameToLayer("Player");
    go->transform()->SetPosition(at);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->canSleep = false;
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {0.8f, 1.8f, 0.8f};
    box->center = {0, 0.9f, 0};  // origin at the feet
    go->AddComponent<Grapple_Base>();
    auto* pc = go->AddComponent<PlayerController>();
    pc->layer = LayerMask::GetMask({"Ground"});
    pc->deltaGround = kGroundRay;
    pc->Rotor2 = s.CreateGameObject("Rotor2", go->transform())->transform();
    s.EndBuild();
    return pc;
}

class PlayerTest : public ContentWorld {
protected:
    PlayerTest() { options.memoryStore = true; }
};
}  // namespace

TEST_F(PlayerTest, RunsForwardAtRunSpeedOnFlatGround) {
    Block({0, -0.5f, 100}, {40, 1, 300});
    PlayerController* pc = Player({0, 0, 0});
    frames(30);
    ASSERT_TRUE(pc->isGrounded);
    float z0 = pc->transform()->position().z;
    frames(60);
    float run = pc->transform()->position().z - z0;
    EXPECT_NEAR(run, pc->runSpeed, 0.25f);
    EXPECT_NEAR(pc->transform()->position().x, 0, 0.01f);
    EXPECT_NEAR(Vector3::Distance(pc->myNormal, Vector3::up()), 0, 1e-4f);
}

TEST_F(PlayerTest, NothingBelowMeansWorldUpAndAFall) {
    PlayerController* pc = Player({0, 10, 0});
    frames(30);
    EXPECT_FALSE(pc->isGrounded);
    EXPECT_EQ(pc->myNormal, Vector3::up());
    EXPECT_LT(pc->transform()->position().y, 9.0f);
}

// A drag of the same share of the screen turns the same at any resolution; the pitch stays
// inside its range however far the finger goes.
TEST_F(PlayerTest, DragSteersInPointerUnits) {
    struct Res {
        int w, h;
    };
    float yaw[2];
    int k = 0;
    for (Res r : {Res{720, 1280}, Res{1080, 1920}}) {
        Engine::Reset();
        Input::Reset();
        Screen::width = r.w;
        Screen::height = r.h;
        Block({0, -0.5f, 100}, {400, 1, 400});
        PlayerController* pc = Player({0, 0, 0});
        frames(10);
        Input::QueuePointerDown(0, r.w * 0.5f, r.h * 0.5f);
        frames(1);
        for (int i = 1; i <= 10; ++i) {
            Input::QueuePointerMove(r.w * (0.5f + 0.01f * i), r.h * 0.5f);
            frames(1);
        }
        Input::QueuePointerUp(0);
        frames(60);
        yaw[k++] = pc->transform()->eulerAngles().y;
        EXPECT_GT(pc->transform()->forward().x, 0.1f) << "a drag to the right turns right";
    }
    EXPECT_NEAR(yaw[0], yaw[1], 0.05f);

    PlayerController* pc = nullptr;
    for (float dir : {+1.0f, -1.0f}) {
        Engine::Reset();
        Input::Reset();
        Block({0, -0.5f, 100}, {400, 1, 400});
        pc = Player({0, 0, 0});
        frames(5);
        Input::QueuePointerDown(0, 360, 200);
        frames(1);
        Input::QueuePointerMove(360, 200 + dir * 1000);  // far beyond the range
        frames(1);
        if (dir > 0) {
            EXPECT_FLOAT_EQ(pc->euler2.x, pc->rotYRange.x);  // upward drag tilts up, to -20
        } else {
            EXPECT_FLOAT_EQ(pc->euler2.x, pc->rotYRange.y);  // downward to 30
        }
    }
}

// The same drag turns the same angle whatever the frame rate, and with the game's own
// sensitivities a drag across the whole screen width is a half turn: 10% of the width is 18
// degrees, a jitter of 7 pixels on a 720-wide screen under 2 degrees.
TEST_F(PlayerTest, SameDragTurnsTheSameAtAnyFrameRate) {
    const std::string savedContent = Application::contentPath;
    Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
    const GameObject* tmpl = LoadTemplate("prefabs/player.json");
    Application::contentPath = savedContent;
    ASSERT_NE(tmpl, nullptr);
    const PlayerController* game = tmpl->GetComponent<PlayerController>();
    ASSERT_NE(game, nullptr);
    struct Case {
        float fps, dragShare, degrees;
    };
    const Case cases[] = {{30, 0.1f, 18}, {60, 0.1f, 18}, {120, 0.1f, 18}, {60, 7.0f / 720, 1.75f}, {120, -0.1f, -18}};
    for (const Case& c : cases) {
        Engine::Reset();
        Input::Reset();
        Block({0, -0.5f, 100}, {400, 1, 400});
        PlayerController* pc = Player({0, 0, 0});
        pc->HorizontalSensitivity = game->HorizontalSensitivity;
        pc->VerticalSensitivity = game->VerticalSensitivity;
        const float dt = 1.0f / c.fps;
        for (int i = 0; i < (int)c.fps / 6; ++i) Engine::Frame(dt);
        Input::QueuePointerDown(0, 360, 640);
        Engine::Frame(dt);
        // The finger travels at the same speed in every case: a quarter of a second.
        const int steps = (int)(c.fps / 4);
        for (int i = 1; i <= steps; ++i) {
            Input::QueuePointerMove(360 + 720 * c.dragShare * i / steps, 640);
            Engine::Frame(dt);
        }
        Input::QueuePointerUp(0);
        Engine::Frame(dt);
        float yaw = pc->euler1.y > 180 ? pc->euler1.y - 360 : pc->euler1.y;
        EXPECT_NEAR(yaw, c.degrees, 0.05f) << c.fps << " fps, drag " << c.dragShare;
    }
}

TEST_F(PlayerTest, WallAheadIsClimbedAndItsEndRightsTheBody) {
    Block({0, -0.5f, 0}, {20, 1, 40});
    // A wall across the path: its face at z = 8, 12 high.
    Block({0, 6, 9}, {20, 12, 2});
    PlayerController* pc = Player({0, 0, 0});
    frames(1);
    pc->grapple->IsHooked = true;  // a transfer always drops the rope
    bool started = false;
    for (int i = 0; i < 120 && !started; ++i) {
        frames(1);
        started = pc->jumping;
    }
    ASSERT_TRUE(started);
    EXPECT_FALSE(pc->grapple->IsHooked);
    EXPECT_TRUE(pc->rb->isKinematic);
    frames(40);  // the transfer lasts 0.5 s
    EXPECT_FALSE(pc->jumping);
    EXPECT_FALSE(pc->rb->isKinematic);
    EXPECT_NEAR(Vector3::Distance(pc->myNormal, {0, 0, -1}), 0, 1e-3f);
    float y0 = pc->transform()->position().y;
    frames(20);
    EXPECT_TRUE(pc->isGrounded);
    EXPECT_GT(pc->transform()->position().y, y0 + 2.0f) << "runs up the wall";
    for (int i = 0; i < 240 && pc->myNormal != Vector3::up(); ++i) frames(1);
    EXPECT_EQ(pc->myNormal, Vector3::up()) << "past the top the surface up is world up again";
    frames(30);
    EXPECT_LT(Vector3::Angle(pc->transform()->up(), Vector3::up()), 10.0f);
}

TEST_F(PlayerTest, FirstStepAfterALandingThatFollowedATakeOffStopsTheBodyOnce) {
    Block({0, -0.5f, 2}, {20, 1, 8});    // runway ending at z = 6
    Block({0, -6.5f, 40}, {20, 1, 60});  // lower ground
    PlayerController* pc = Player({0, 0, 0});
    frames(10);
    ASSERT_TRUE(pc->isGrounded);
    bool tookOff = false;
    for (int i = 0; i < 120 && !tookOff; ++i) {
        frames(1);
        tookOff = !pc->isGrounded;
    }
    ASSERT_TRUE(tookOff);
    EXPECT_GE(pc->Airtime, 1.0f);
    float fallSpeed = 0;
    for (int i = 0; i < 240 && !pc->isGrounded; ++i) {
        frames(1);
        fallSpeed = std::min(fallSpeed, pc->rb->velocity().y);
    }
    ASSERT_TRUE(pc->isGrounded);
    EXPECT_LT(fallSpeed, -5.0f);
    Engine::Frame(0.02f);  // the next physics step
    EXPECT_EQ(pc->Airtime, 0.0f);
    EXPECT_GT(pc->rb->velocity().y, -1.0f);
    // Later grounded steps keep what gravity gives them.
    frames(3);
    EXPECT_EQ(pc->Airtime, 0.0f);
}

TEST_F(PlayerTest, ListenerVolumeFollowsTheSoundSetting) {
    struct Case {
        int sound;
        float volume;
    };
    for (Case c : {Case{-1, 1}, Case{1, 1}, Case{0, 0}}) {
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        if (c.sound >= 0) PlayerPrefs::SetInt("sound", c.sound);
        AudioListener::volume = 0.5f;
        Player({0, 0, 0});
        frames(1);
        EXPECT_EQ(AudioListener::volume, c.volume) << c.sound;
    }
}

TEST_F(PlayerTest, JoystickWalkerFollowsTheAxesWhileTheFingerIsDown) {
    Block({0, -0.5f, 0}, {40, 1, 40});
    Scene& s = SceneManager::GetActiveScene();
    GameObject* go = s.CreateGameObject("Walker");
    go->transform()->SetPosition({0, 0.5f, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    go->AddComponent<BoxCollider>()->size = {0.6f, 1, 0.6f};
    auto* walker = go->AddComponent<JoystickController>();
    walker->mesh = s.CreateGameObject("Mesh", go->transform())->transform();
    float h = 0, v = 0;
    Input::SetAxisSource("Horizontal", [&] { return h; });
    Input::SetAxisSource("Vertical", [&] { return v; });
    frames(2);
    struct Step {
        float h, v;
        bool press, release;
        Vector3 velocity;
        float tolerance;
    };
    const Step steps[] = {
        {0, 1, true, false, {0, 0, 8}, 1e-3f},   // full stick forward
        {1, 0, false, false, {8, 0, 0}, 1e-3f},  // to the right
        {0, 0, false, false, {8, 0, 0}, 0.2f},   // stick at rest, finger down: left as it was (ground friction only)
        {0, 0, false, true, {0, 0, 0}, 1e-3f},   // finger up: stops at once
    };
    for (const Step& st : steps) {
        h = st.h;
        v = st.v;
        if (st.press) Input::QueuePointerDown(0, 100, 100);
        if (st.release) Input::QueuePointerUp(0);
        Engine::Frame(kFrame);
        Vector3 vel = rb->velocity();
        EXPECT_NEAR(vel.x, st.velocity.x, st.tolerance);
        EXPECT_NEAR(vel.z, st.velocity.z, st.tolerance);
    }
    Input::ClearAxisSource("Horizontal");
    Input::ClearAxisSource("Vertical");
}
