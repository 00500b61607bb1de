// Titan hits, the revive offer and the fail sequence, on a fixture level.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/assets/assets.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/flow/GameManagerUI.h"
#include "game/player/Grapple_Base.h"
#include "game/player/HP.h"
#include "game/player/PlayerController.h"
#include "game/services/Brevlo.h"
#include "game/titans/TitanManager.h"
#include "tests/content_world.h"

namespace {
constexpr float kFrame = 1.0f / 60;

// Borrowed pointers into the active scene. Tests that call Engine::Reset build a new World
// afterwards instead of keeping an old one.
struct World {
    PlayerController* pc = nullptr;
    HP* hp = nullptr;
    GameManagerUI* gui = nullptr;
    TitanManager* titan = nullptr;
    Collider* forearm = nullptr;
    Collider* body = nullptr;
};

// Builds the player, the HUD, the health and a titan inside one build bracket, so the references
// and the anger flag are set before the first frame. Player and titan start 150 units apart; the
// hits come from contact(), not from the two meeting.
World Make(bool angry) {
    Scene& s = SceneManager::GetActiveScene();
    World w;
    GameObject* ground = s.CreateGameObject("Ground");
    ground->layer = LayerMask::NameToLayer("Ground");
    // Half the block's height below zero, so its top lies at y = 0, where the player starts.
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {100, 1, 400};

    s.BeginBuild();
    GameObject* p = s.CreateGameObject("Player");
    p->transform()->SetPosition({0, 0, -100});
    auto* rb = p->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->canSleep = false;
    auto* box = p->AddComponent<BoxCollider>();
    box->size = {0.8f, 1.8f, 0.8f};
    box->center = {0, 1.0f, 0};
    p->AddComponent<Grapple_Base>();
    w.pc = p->AddComponent<PlayerController>();
    w.pc->layer = LayerMask::GetMask({"Ground"});
    w.pc->deltaGround = 1;

    GameObject* ui = s.CreateGameObject("HUD");
    w.gui = ui->AddComponent<GameManagerUI>();
    w.gui->GameUI = s.CreateGameObject("GameUI", ui->transform());
    w.gui->ReviveUI = s.CreateGameObject("ReviveUI", ui->transform());
    // Starts hidden, so finding it active later proves that the revive offer was opened.
    w.gui->ReviveUI->SetActive(false);
    w.gui->heartImg = s.CreateGameObject("Heart", w.gui->ReviveUI->transform());
    w.gui->reviveCountdownTxt = s.CreateGameObject("Count", w.gui->ReviveUI->transform())->AddComponent<Text>();
    w.hp = s.CreateGameObject("Hearts")->AddComponent<HP>();

    // A titan standing still: its behaviour is off, its animator plays what the test asks.
    GameObject* t = s.CreateGameObject("Titan");
    t->transform()->SetPosition({0, 0, 50});
    w.titan = t->AddComponent<TitanManager>();
    w.titan->angry = angry;
    w.titan->SetEnabled(false);
    auto* anim = t->AddComponent<Animator>();
    anim->controller = Assets::Find<AnimatorController>("titan");
    w.titan->anim = anim;
    // The two parts are built alike apart from their names. Both are children, so from the
    // collider that was hit the player has to find its way up to the titan that owns it.
    GameObject* fa = s.CreateGameObject("forearm.L", t->transform());
    w.forearm = fa->AddComponent<BoxCollider>();
    GameObject* bd = s.CreateGameObject("chest", t->transform());
    w.body = bd->AddComponent<BoxCollider>();
    s.EndBuild();
    return w;
}

// Makes a collision by hand for a direct OnCollisionEnter call, which fixes the part, the frame
// and the direction of the hit. The normal points along -z, and the knock must follow it.
Collision contact(Collider* c) {
    Collision k;
    k.collider = c;
    ContactPoint cp;
    cp.normal = {0, 0, -1};  // from the titan towards the character
    k.contacts.push_back(cp);
    return k;
}

class FailReviveTest : public ContentWorld {
protected:
    FailReviveTest() { options.memoryStore = true; }
    void SetUp() override {
        ContentWorld::SetUp();
        // Saved before a test builds its world, because the starting health depends on it. The
        // video test saves 2 instead, for a start of 100.
        PlayerPrefs::SetInt("hp", 6);
    }
};
}  // namespace

TEST_F(FailReviveTest, DamageByPartClipAndAnger) {
    struct Case {
        bool angry;
        bool punching;
        bool forearm;
        int damage;
    };
    // The base hit is 25. A forearm during a punch triples it to 75, and anger doubles the result:
    // 150 for the punch, 50 for a plain touch. A punch that lands with the chest, or a forearm
    // without a punch, stays at the base.
    for (const Case& c : {Case{false, true, true, 75}, Case{true, true, true, 150}, Case{false, false, true, 25},
                          Case{false, true, false, 25}, Case{true, false, false, 50}}) {
        Engine::Reset();
        World w = Make(c.angry);
        frames(2);
        w.titan->anim->Play(c.punching ? "Punch1" : "Walk1");
        // Lets the animator enter the clip before the hit, since the damage depends on what is
        // playing.
        frames(2);
        // Just a few frames have passed since the start, so without this the hit would fall inside
        // the one-second pause and be ignored.
        w.pc->timerDamage = 2;
        int before = w.hp->HPnow;
        w.pc->OnCollisionEnter(contact(c.forearm ? w.forearm : w.body));
        EXPECT_EQ(before - w.hp->HPnow, c.damage) << c.angry << c.punching << c.forearm;
        EXPECT_EQ(w.pc->timerDamage, 0.0f);
        Vector3 v = w.pc->rb->velocity();
        // The knock has the same speed for each case, whatever the damage.
        EXPECT_NEAR(v.magnitude(), 40, 1e-3f);
        EXPECT_LT(v.z, 0) << "knocked away from the titan";
    }
}

TEST_F(FailReviveTest, OneHitASecondAndWrapNeverHurts) {
    World w = Make(false);
    frames(70);  // more than a second since the start
    int start = w.hp->HPnow;
    w.pc->OnCollisionEnter(contact(w.body));
    frames(30);
    w.pc->OnCollisionEnter(contact(w.body));  // half a second later: ignored
    EXPECT_EQ(w.hp->HPnow, start - 25);
    // Now 70 frames have passed since the hit that counted, but just 40 since the ignored one. The
    // last hit below can hurt only if the ignored one did not restart the pause.
    frames(40);
    w.body->gameObject()->layer = LayerMask::NameToLayer("Wrap");
    w.pc->OnCollisionEnter(contact(w.body));
    // Touching the Wrap layer costs no health and does not use up the pause either: the next hit,
    // in the same frame, still counts.
    EXPECT_EQ(w.hp->HPnow, start - 25);
    w.body->gameObject()->layer = 0;
    w.pc->OnCollisionEnter(contact(w.body));
    EXPECT_EQ(w.hp->HPnow, start - 50);
}

TEST_F(FailReviveTest, ExactlyZeroWithoutAVideoFailsAtOnceAtFullSpeed) {
    World w = Make(false);
    frames(70);
    // Equal to one plain body hit, so health lands on exactly 0 and not below it.
    w.hp->HPnow = 25;
    w.pc->OnCollisionEnter(contact(w.body));
    EXPECT_EQ(w.hp->HPnow, 0);
    // No video provider is set up here, so there is no offer to wait for and time must not be
    // stopped.
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_FALSE(w.pc->grapple->enabled()) << "the fail sequence ran in the same step";
    EXPECT_FALSE(w.gui->ReviveUI->activeSelf());
}

TEST_F(FailReviveTest, CountdownRunsInRealTimeAndEndsInTheFail) {
    BrevloSettings s;
    // Makes a rewarded video available, which is what turns zero health into an offer instead of
    // an immediate fail.
    s.provider = "simulated";
    Brevlo::Configure(s);
    World w = Make(false);
    frames(70);
    w.hp->HPnow = 25;
    w.pc->OnCollisionEnter(contact(w.body));
    // Game time stands still during the offer, so a countdown driven by scaled time would never
    // leave 3.
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_TRUE(w.gui->ReviveUI->activeSelf());
    EXPECT_EQ(w.gui->reviveCountdownTxt->text, "3");
    // One frame more than a second, so rounding in the summed frame times cannot leave the count
    // just short.
    frames(61);
    EXPECT_EQ(w.gui->reviveCountdownTxt->text, "2");
    frames(60);
    EXPECT_EQ(w.gui->reviveCountdownTxt->text, "1");
    EXPECT_TRUE(w.pc->grapple->enabled());
    frames(61);
    EXPECT_FALSE(w.pc->grapple->enabled());
    EXPECT_EQ(Time::timeScale, 1.0f);
}

TEST_F(FailReviveTest, WatchedVideoRevivesAboveTheStartAndAClosedOneFails) {
    for (bool watched : {true, false}) {
        Engine::Reset();
        // Clears the ad service between the two rounds, so the first outcome does not carry over
        // into the second.
        Brevlo::Reset();
        PlayerPrefs::SetInt("hp", 2);
        BrevloSettings s;
        s.provider = "simulated";
        s.videoRewarded = watched;
        // Shorter than the 60 frames run after Revive, so the answer arrives within them.
        s.videoSeconds = 0.5f;
        Brevlo::Configure(s);
        World w = Make(false);
        frames(70);
        w.hp->HPnow = 25;
        w.pc->OnCollisionEnter(contact(w.body));
        frames(10);
        // Called 10 frames into the offer. With the 60 that follow, about 1.17 s pass, less than
        // the three-second countdown, so a fail in the second round comes from the closed video
        // and not from the count running out.
        w.pc->Revive();
        frames(60);  // the video plays in real time, then the answer comes
        if (watched) {
            EXPECT_EQ(w.hp->HPnow, 150);  // 0 + 150, above the start of 100
            EXPECT_EQ(Time::timeScale, 1.0f);
            EXPECT_FALSE(w.gui->ReviveUI->activeSelf());
            EXPECT_TRUE(w.pc->grapple->enabled());
        } else {
            EXPECT_FALSE(w.pc->grapple->enabled());
            EXPECT_EQ(Time::timeScale, 1.0f);
        }
    }
}
