// The revive offer in the real level scene with the simulated ads provider: a titan's blow
// takes the last health, the countdown runs at time scale 0, and either the revive video is
// watched and play goes on, or the countdown runs out into the fail screen and the ragdoll.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "content_world.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/flow/GameManagerUI.h"
#include "game/player/HP.h"
#include "game/player/PlayerController.h"
#include "game/services/Brevlo.h"
#include "game/titans/TitanManager.h"

namespace {
class ReviveRun : public ContentWorld {
protected:
    void SetUp() override {
        ContentWorld::SetUp();
        BrevloSettings s;
        s.provider = "simulated";
        s.videoSeconds = 1;
        Brevlo::Configure(s);
        Screen::width = 720;
        Screen::height = 1280;
    }

    // Level 3, started by a first tap; the hero is put against a titan's leg with one
    // heart's worth of health left, and the blow lands.
    void HitToZero() {
        PlayerPrefs::SetInt("level", 3);
        ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
        frames(10);
        Input::QueuePointerDown(0, 360, 300);
        Input::QueuePointerUp(0);
        frames(5);
        pc = scene().FindObjectOfType<PlayerController>();
        hp = scene().FindObjectOfType<HP>();
        gui = scene().FindObjectOfType<GameManagerUI>(true);
        auto titans = scene().FindObjectsOfType<TitanManager>();
        ASSERT_TRUE(pc && hp && gui && !titans.empty());
        Transform* shin = titans[0]->transform()->Find("Body/hips/thigh.L/shin.L");
        if (!shin)
            for (Transform* t : titans[0]->GetComponentsInChildren<Transform>())
                if (t->name() == "shin.L") shin = t;
        ASSERT_NE(shin, nullptr);
        hp->HPnow = 25;
        for (int i = 0; i < 180 && Time::timeScale != 0; ++i) {
            Vector3 at = shin->position();
            Vector3 me = pc->transform()->position();
            if (i % 20 == 0) pc->rb->SetPosition({at.x, me.y, at.z - 2.0f});
            pc->rb->SetVelocity((Vector3{at.x, me.y, at.z} - me).normalized() * 12);
            frames(1);
        }
        ASSERT_EQ(Time::timeScale, 0.0f) << "the blow did not land";
        ASSERT_LE(hp->HPnow, 0);
    }
    std::string countdown() const { return gui->reviveCountdownTxt ? gui->reviveCountdownTxt->text : ""; }

    PlayerController* pc = nullptr;
    HP* hp = nullptr;
    GameManagerUI* gui = nullptr;
};
}  // namespace

TEST_F(ReviveRun, WatchedVideoRevivesAndPlayGoesOn) {
    HitToZero();
    const int atZero = hp->HPnow;
    ASSERT_TRUE(gui->ReviveUI && gui->ReviveUI->activeInHierarchy());
    EXPECT_EQ(countdown(), "3");
    frames(61);  // a real second, at time scale 0
    EXPECT_EQ(countdown(), "2");
    Button* revive = nullptr;
    for (Button* b : gui->ReviveUI->GetComponentsInChildren<Button>()) revive = b;
    ASSERT_NE(revive, nullptr);
    revive->Click();
    EXPECT_EQ(Brevlo::overlay().kind, BrevloOverlay::RewardedVideo);
    frames(90);  // the video runs its second, then the answer comes
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_EQ(hp->HPnow, atZero + 150);
    EXPECT_FALSE(gui->ReviveUI->activeInHierarchy());
    EXPECT_TRUE(pc->enabled() && pc->play);
    Vector3 before = pc->transform()->position();
    frames(30);
    EXPECT_GT(Vector3::Distance(before, pc->transform()->position()), 1.0f) << "the character runs on";
}

TEST_F(ReviveRun, CountdownRunsOutIntoTheFailAndTheRagdoll) {
    HitToZero();
    EXPECT_EQ(countdown(), "3");
    frames(200);  // three real seconds and a little
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_TRUE(gui->FailUI && gui->FailUI->activeInHierarchy());
    EXPECT_FALSE(pc->enabled()) << "the ragdoll switch turns the controller off";
    Rigidbody* hips = nullptr;
    for (Rigidbody* rb : pc->GetComponentsInChildren<Rigidbody>(true))
        if (rb->gameObject()->name == "hips") hips = rb;
    ASSERT_NE(hips, nullptr);
    EXPECT_FALSE(hips->isKinematic) << "the body goes limp";
}
