// The running character's content: its animator controller does what the controller code
// asks of it, the level scenes wire the player, camera and hearts together so that the
// character actually stands, runs and climbs in the test level, and the city walker answers
// the on-screen joystick.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "content_world.h"
#include "engine/anim/animator.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/flow/GameManager.h"
#include "game/player/HP.h"
#include "game/player/JoystickController.h"
#include "game/player/PlayerController.h"
#include "game/services/Brevlo.h"

namespace {

namespace fs = std::filesystem;

class HeroContent : public ContentWorld {
protected:
    void SetUp() override {
        ContentWorld::SetUp();
        Screen::width = 720;
        Screen::height = 1280;
    }
    void load(const std::string& name) { ASSERT_TRUE(SceneManager::LoadSceneNow(name)) << name; }
    // Only the hero model, so that nothing but the test sets its parameters.
    Animator* heroAlone() {
        SceneManager::RegisterBuilder("HERO_ALONE", [](Scene& s, const std::string&) {
            std::string err;
            bool ok = LoadSceneText(s, R"({"objects": [{"template": "prefabs/hero.json", "name": "Hero"}]})",
                                    "hero-alone", &err);
            EXPECT_TRUE(ok) << err;
            return ok;
        });
        load("HERO_ALONE");
        GameObject* go = scene().Find("Hero");
        return go ? go->GetComponent<Animator>() : nullptr;
    }
};

struct Step {
    const char* param;  // a trigger, or "AttackID=N", or nullptr to just wait
    int frames;
};
struct ControllerCase {
    const char* what;
    std::vector<Step> steps;
    const char* state;
};

TEST_F(HeroContent, ControllerAnswersTheTriggersTheCharacterFires) {
    const std::vector<ControllerCase> cases = {
        {"starts in the air", {{nullptr, 5}}, "Blend Falling"},
        {"landing", {{"Run", 30}}, "Running"},
        {"take-off from a run", {{"Run", 30}, {"Fall", 30}}, "Blend Falling"},
        {"landing again", {{"Run", 30}, {"Fall", 30}, {"Run", 30}}, "Running"},
        {"first slash", {{"AttackID=1", 0}, {"Attack", 6}}, "Slash1"},
        {"second slash", {{"AttackID=2", 0}, {"Attack", 6}}, "Slash2"},
        {"third slash", {{"AttackID=3", 0}, {"Attack", 6}}, "Slash3"},
        {"a slash hands back to falling", {{"Run", 30}, {"AttackID=2", 0}, {"Attack", 90}}, "Blend Falling"},
        {"bump", {{"Run", 30}, {"Bump", 6}}, "Bump"},
        {"a bump hands back to falling", {{"Run", 30}, {"Bump", 90}}, "Blend Falling"},
        {"idle", {{"Run", 30}, {"Idle", 30}}, "Idle"},
    };
    for (const ControllerCase& c : cases) {
        Animator* anim = heroAlone();
        ASSERT_NE(anim, nullptr);
        for (const Step& s : c.steps) {
            std::string p = s.param ? s.param : "";
            if (p.rfind("AttackID=", 0) == 0)
                anim->SetInteger("AttackID", std::atoi(p.c_str() + 9));
            else if (!p.empty())
                anim->SetTrigger(p);
            frames(s.frames);
        }
        frames(20);  // let any cross-fade finish
        EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).name, c.state) << c.what;
    }
}

// The hook's float turns the falling pose into the hanging one: the gun hand goes up
// above the head towards the rope.
TEST_F(HeroContent, HookFloatRaisesTheGunArm) {
    Animator* anim = heroAlone();
    ASSERT_NE(anim, nullptr);
    Transform* root = anim->transform();
    auto bone = [&](const char* path) { return root->Find(path); };
    Transform* hand = bone("hips/spine/chest/shoulder.L/upperarm.L/forearm.L/hand.L");
    Transform* head = bone("hips/spine/chest/neck/head");
    ASSERT_TRUE(hand && head);
    frames(30);
    float falling = hand->position().y - head->position().y;
    anim->SetFloat("hook", 1);
    frames(30);
    float hanging = hand->position().y - head->position().y;
    EXPECT_GT(hanging, 0.2f) << "the hand is up above the head on the rope";
    EXPECT_GT(hanging, falling + 0.1f);
    anim->SetFloat("hook", 0);
    frames(30);
    EXPECT_NEAR(hand->position().y - head->position().y, falling, 0.05f);
}

TEST_F(HeroContent, LevelScenesWireThePlayerCameraAndHearts) {
    PlayerPrefs::SetInt("hp", 3);
    for (const char* name : {"GAME", "GAME_HARD"}) {
        const bool hard = std::string(name) == "GAME_HARD";
        load(name);
        frames(2);
        auto* pc = scene().FindObjectOfType<PlayerController>();
        ASSERT_NE(pc, nullptr) << name;
        GameObject* player = pc->gameObject();
        EXPECT_EQ(player->tag, "Player");
        EXPECT_EQ(LayerMask::LayerToName(player->layer), "Player");
        // The rays test the level's surfaces and never the character itself.
        EXPECT_TRUE(pc->layer.Contains(LayerMask::NameToLayer("Ground")));
        EXPECT_FALSE(pc->layer.Contains(player->layer));
        ASSERT_TRUE(pc->Rotor2) << name;
        EXPECT_EQ(pc->Rotor2->parent(), player->transform());
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->transform()->parent(), pc->Rotor2.get()) << "the camera pitches with the pivot";
        Vector3 toCam = cam->transform()->position() - player->transform()->position();
        EXPECT_LT(Vector3::Dot(toCam, player->transform()->forward()), -2.0f) << "behind";
        EXPECT_GT(toCam.y, 1.5f) << "above";
        EXPECT_GT(Vector3::Dot(cam->transform()->forward(), player->transform()->forward()), 0.9f);
        EXPECT_LT(cam->transform()->forward().y, 0.0f) << "looking a little down";
        ASSERT_TRUE(pc->anim) << "the model's animator";
        EXPECT_TRUE(pc->anim->HasParameter("hook"));

        auto* gm = scene().FindObjectOfType<GameManager>();
        ASSERT_NE(gm, nullptr);
        EXPECT_EQ(gm->hard, hard);

        auto* hp = scene().FindObjectOfType<HP>();
        ASSERT_NE(hp, nullptr);
        ASSERT_GE(hp->hearts.size(), 30u) << "room for the most hearts that can be bought";
        int shown = 0;
        for (const Ref<Transform>& slot : hp->hearts) {
            ASSERT_TRUE(slot);
            ASSERT_GE(slot->childCount(), 1);
            Image* fill = slot->GetChild(0)->gameObject()->GetComponent<Image>();
            ASSERT_NE(fill, nullptr);
            EXPECT_EQ(fill->type, Image::Type::Filled);
            EXPECT_EQ(fill->fillMethod, Image::FillMethod::Horizontal);
            shown += slot->gameObject()->activeSelf() ? 1 : 0;
        }
        EXPECT_EQ(shown, hard ? 2 : 3) << name;
        // The row sits in the top-left corner of the screen.
        Vector3 corners[4];
        hp->GetComponent<RectTransform>()->GetWorldCorners(corners);
        EXPECT_LT(corners[1].x, Screen::width * 0.1f);
        EXPECT_GT(corners[1].y, Screen::height * 0.9f);
    }
}

// A straight run with no input: flat start, between the side walls and up the ramp onto the
// deck (level 6), and up the tall wall across the street onto the roof behind it (level 5).
// This is what the box collider, the ray lengths and the levels' layers have to agree on.
// The surfaces are looked up in the level, so the heights follow the level files.
TEST_F(HeroContent, StraightRunCrossesTheTestLevel) {
    struct Run {
        int level;
        const char* surface;  // the first object of the level whose name starts so
        bool wall;            // run up its face (else: reach its top over a ramp)
    };
    for (const Run& r : {Run{6, "Deck", false}, Run{5, "RunWall", true}}) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        PlayerPrefs::SetInt("level", r.level);
        load("GAME");
        auto* pc = scene().FindObjectOfType<PlayerController>();
        ASSERT_NE(pc, nullptr);
        Transform* t = pc->transform();
        Collider* surface = nullptr;
        for (GameObject* go : scene().objects())
            if (!surface && go->name.rfind(r.surface, 0) == 0) surface = go->GetComponent<BoxCollider>();
        ASSERT_NE(surface, nullptr) << r.surface;
        const Bounds b = surface->bounds();
        frames(60);
        EXPECT_TRUE(pc->isGrounded) << "the ground ray reaches the floor the box stands on";
        EXPECT_TRUE(pc->anim->GetCurrentAnimatorStateInfo(0).IsName("Running"));
        float z0 = t->position().z;
        frames(30);
        EXPECT_NEAR(t->position().z - z0, pc->runSpeed * 0.5f, 0.2f);

        // The top the character ends on: the deck itself, or the roof deck behind the wall.
        float top = b.max().y;
        if (r.wall)
            for (GameObject* go : scene().objects()) {
                auto* roof = go->name.rfind("RoofDeck", 0) == 0 ? go->GetComponent<BoxCollider>() : nullptr;
                if (roof && std::fabs(roof->bounds().min().z - b.max().z) < 1) top = roof->bounds().max().y;
            }
        ASSERT_GT(top, 2.0f) << "a raised surface to end on";
        bool climbed = false, onTop = false;
        for (int f = 0; f < 1400 && !onTop; ++f) {
            frames(1);
            if (!pc->jumping && (pc->myNormal - Vector3{0, 0, -1}).magnitude() < 1e-3f) climbed = true;
            onTop = (climbed || !r.wall) && pc->isGrounded && t->position().y > top - 0.5f && pc->myNormal.y > 0.99f &&
                    t->position().z > (r.wall ? b.max().z : b.min().z);
        }
        if (r.wall) {
            EXPECT_TRUE(climbed) << "ran up the wall with the wall's normal as its up";
            EXPECT_TRUE(onTop) << "and landed upright on the roof behind it";
        } else {
            EXPECT_TRUE(onTop) << "ran up the ramp and on along the deck";
        }
        EXPECT_NEAR(t->position().x, 0, 0.5f) << "nothing on the way pushed it sideways";
    }
}

TEST_F(HeroContent, CityWalkerFollowsTheJoystick) {
    load("MENUCITY");
    auto* walker = scene().FindObjectOfType<JoystickController>();
    ASSERT_NE(walker, nullptr);
    ASSERT_TRUE(walker->mesh);
    frames(30);
    Vector3 start = walker->transform()->position();
    EXPECT_NEAR(start.y, 0, 0.1f) << "stands on the ground";

    Input::QueuePointerDown(0, 360, 300);
    frames(1);
    Input::QueuePointerMove(460, 300);  // full stick to the right
    frames(40);
    Vector3 moved = walker->transform()->position() - start;
    EXPECT_GT(moved.x, 3.0f);
    EXPECT_NEAR(moved.z, 0, 0.3f);
    EXPECT_GT(walker->mesh->forward().x, 0.9f) << "the body turned to walk right";
    Animator* anim = walker->GetComponentInChildren<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_GT(anim->GetFloat("speed"), 0.8f);

    Input::QueuePointerUp(0);
    frames(2);
    Vector3 stop = walker->transform()->position();
    frames(30);
    EXPECT_LT((walker->transform()->position() - stop).magnitude(), 0.05f) << "stops when the finger lifts";
}

}  // namespace
