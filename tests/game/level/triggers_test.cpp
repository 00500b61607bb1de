// The level's trigger volumes: only the running character sets them off.
#include "game/flow/BugZone.h"
#include "game/flow/End.h"
#include "game/flow/Killzone.h"
#include "tests/game/level/level_rig.h"

using namespace levelrig;

namespace {
// A volume a little ahead of the start, in the character's way.
template <class T>
T* Volume(const Vector3& at) {
    Scene& s = SceneManager::GetActiveScene();
    // The position and the trigger flag are in place before the component wakes. Fields the caller
    // sets on the returned component come after its waking.
    s.BeginBuild();
    GameObject* go = s.CreateGameObject("Volume");
    go->transform()->SetPosition(at);
    auto* box = go->AddComponent<BoxCollider>();
    // Placed at z 8 the volume spans z 7 to 9. The character's box reaches 0.4 ahead of its
    // origin, so contact begins at about z 6.6.
    box->size = {10, 4, 2};
    box->isTrigger = true;
    T* t = go->AddComponent<T>();
    s.EndBuild();
    return t;
}

Rigidbody* Crate(const Vector3& at) {
    Scene& s = SceneManager::GetActiveScene();
    s.BeginBuild();
    GameObject* go = s.CreateGameObject("Crate");
    go->transform()->SetPosition(at);
    go->AddComponent<BoxCollider>();
    Rigidbody* rb = go->AddComponent<Rigidbody>();
    // With no gravity the crate stays where it was put, even beside the ground.
    rb->useGravity = false;
    s.EndBuild();
    return rb;
}
}  // namespace

TEST_F(LevelTest, RunningIntoTheEndWinsTheLevel) {
    PlayerPrefs::SetInt("level", 4);
    Level L = Build(tpl, {0, 0});
    Volume<End>({0, 1, 8});
    // 90 frames to cover about 6.6 units, so the test needs a run of at least 4.4 units a second.
    seconds(1.5f);
    EXPECT_FALSE(L.pc->enabled());
    EXPECT_TRUE(L.gm->end);
    EXPECT_TRUE(L.gm->endPlat);
}

TEST_F(LevelTest, EndAfterTheLevelEndedOnlyStopsTheController) {
    PlayerPrefs::SetInt("level", 4);
    Level L = Build(tpl, {0, 0});
    Volume<End>({0, 1, 8});
    // Lets the level get going before it is failed, still well short of the volume.
    frames(2);
    L.gm->Fail();
    seconds(1.5f);
    EXPECT_FALSE(L.pc->enabled());
    // endPlat and the win screen would show that the win had run after all.
    EXPECT_FALSE(L.gm->endPlat);
    EXPECT_FALSE(L.winUI->activeSelf());
}

TEST_F(LevelTest, KillzoneFailsTheLevelWithoutARevive) {
    PlayerPrefs::SetInt("level", 4);
    Level L = Build(tpl, {0, 0});
    Volume<Killzone>({0, 1, 8});
    seconds(1.5f);
    EXPECT_TRUE(L.gm->end);
    EXPECT_TRUE(L.failUI->activeSelf());
    EXPECT_FALSE(L.ui->ReviveUI->activeSelf());
}

TEST_F(LevelTest, BugZonesStopTheRunAndShowTheirScreen) {
    for (bool special : {false, true}) {
        // The fixture prepares the world once per test, so each pass makes its own clean engine,
        // store and templates.
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("level", 4);
        Templates t;
        Level L = Build(t, {0, 0});
        Volume<BugZone>({0, 1, 8})->special = special;
        seconds(1.5f);
        EXPECT_FALSE(L.pc->enabled());
        EXPECT_TRUE(L.pc->GetComponent<Rigidbody>()->isKinematic);
        EXPECT_EQ(L.ui->BugSpecialUI->activeSelf(), special);
        EXPECT_EQ(L.ui->BugUI->activeSelf(), !special);
        EXPECT_EQ(PlayerPrefs::HasInt("special"), special);
        EXPECT_TRUE(L.ui->end);
        EXPECT_FALSE(L.gm->end) << "the level manager's own end is left to it";
        // Makes the count below cover only what Win itself reports.
        Brevlo::ClearLog();
        L.gm->Win();  // still runs its steps, but shows no second screen
        seconds(2.0f);
        EXPECT_FALSE(L.winUI->activeSelf());
        EXPECT_EQ(Brevlo::CallCount("OnGameFinished"), 0);
        // Clears the level while this pass's templates still exist; they are destroyed at the
        // closing brace.
        Engine::Reset();
    }
}

TEST_F(LevelTest, OtherBodiesChangeNothing) {
    PlayerPrefs::SetInt("level", 4);
    Level L = Build(tpl, {0, 0});
    // The volumes span x 25 to 35, outside the character's lane and the ground, so the crate is
    // the only body that can touch them.
    End* end = Volume<End>({30, 1, 8});
    Killzone* kill = Volume<Killzone>({30, 1, 8});
    BugZone* bug = Volume<BugZone>({30, 1, 8});
    bug->special = true;
    Rigidbody* crate = Crate({30, 1, 8});
    frames(3);
    // The handlers are also called by hand, so the check holds even if the physics reports no
    // contact for the crate.
    for (Collider* c : {static_cast<Collider*>(crate->GetComponent<BoxCollider>())}) {
        end->OnTriggerEnter(c);
        kill->OnTriggerEnter(c);
        bug->OnTriggerEnter(c);
    }
    frames(3);
    EXPECT_FALSE(L.gm->end);
    EXPECT_FALSE(L.ui->end);
    EXPECT_FALSE(PlayerPrefs::HasInt("special"));
    EXPECT_TRUE(L.pc->enabled());
}
