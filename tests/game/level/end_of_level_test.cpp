// The ends of a level: win and fail guard each other, the ad gates, the result buttons,
// the start overlay and the progress bar.
#include "tests/game/level/level_rig.h"

using namespace levelrig;

namespace {
// A null object reads as hidden.
bool shown(GameObject* go) { return go && go->activeSelf(); }
// The object must exist and carry a Text, as neither pointer is checked.
std::string textOf(GameObject* go) { return go->GetComponent<Text>()->text; }
}  // namespace

TEST_F(LevelTest, WinAfterFailAndFailAfterWinChangeNothing) {
    PlayerPrefs::SetInt("level", 5);
    Level L = Build(tpl, {0, 0});
    frames(2);
    L.gm->Fail();
    EXPECT_TRUE(shown(L.failUI));
    // Cleared after the fail has reported, so the empty log below speaks only for the refused win.
    Brevlo::ClearLog();
    L.gm->Win();
    // Over three seconds, longer than the win routine takes, so a delayed screen or ad call would
    // have shown up.
    frames(200);
    EXPECT_FALSE(shown(L.winUI));
    EXPECT_FALSE(L.gm->endPlat);
    EXPECT_TRUE(L.pc->enabled());
    EXPECT_TRUE(Brevlo::calls().empty());

    // The opposite order needs a level that has not ended, hence a fresh engine and save.
    Engine::Reset();
    PlayerPrefs::OpenInMemory();
    PlayerPrefs::SetInt("level", 5);
    Templates t;
    Level W = Build(t, {0, 0});
    frames(2);
    Brevlo::ClearLog();
    W.gm->Win();
    frames(200);
    EXPECT_TRUE(shown(W.winUI));
    EXPECT_EQ(Brevlo::CallCount("OnGameFinished"), 1);
    EXPECT_EQ(Brevlo::calls()[0], "OnGameFinished true 0 5");
    Brevlo::ClearLog();
    W.gm->Fail();
    W.gm->Win();
    frames(10);
    EXPECT_FALSE(shown(W.failUI));
    EXPECT_TRUE(Brevlo::calls().empty());
    // A second win that got through would have placed another platform, which the log alone would
    // not show.
    EXPECT_EQ(CountNamed("EndPlatform(Clone)"), 1);
}

TEST_F(LevelTest, WinLiftsThePlayerOnThePlatformAndShowsTheScreenAfterOnePointFiveSeconds) {
    PlayerPrefs::SetInt("level", 4);
    Level L = Build(tpl, {0, 0});
    frames(30);
    // Read before the win, because the player then becomes a child of the platform and is carried
    // by it.
    Vector3 before = L.pc->transform()->position();
    L.gm->Win();
    EXPECT_EQ(textOf(L.nextLevelTxt), "LEVEL 5");
    EXPECT_FALSE(L.pc->enabled());
    EXPECT_FALSE(L.pc->play);
    ASSERT_TRUE(L.gm->endPlat);
    EXPECT_EQ(L.pc->transform()->parent(), L.gm->endPlat->transform());
    Vector3 plat = L.gm->endPlat->transform()->position();
    EXPECT_NEAR(plat.x, before.x, 1e-4f);
    EXPECT_NEAR(plat.z, before.z, 1e-4f);
    // The platform starts far below, straight under the player, and rises to 40 by the end of the
    // test.
    EXPECT_EQ(plat.y, -140.0f);
    // 1.4 s and then 1.6 s in all bracket the 1.5 s delay of the screen.
    seconds(1.4f);
    EXPECT_FALSE(shown(L.winUI));
    seconds(0.2f);
    EXPECT_TRUE(shown(L.winUI));
    seconds(1.0f);
    EXPECT_NEAR(L.gm->endPlat->transform()->position().y, 40, 1e-3f);
    EXPECT_NEAR(L.pc->transform()->localPosition().y, 131.05f, 1e-3f);
    // The camera looks along +z, so at 180 degrees the hero has turned to face it.
    EXPECT_NEAR(L.pc->transform()->eulerAngles().y, 180, 0.01f);
    EXPECT_EQ(Haptics::playedCount(HapticKind::Success), 2);  // the manager's and the screen's
}

TEST_F(LevelTest, InterstitialsAndBannerStartAtLevelThree) {
    struct Case {
        int level;
        bool ads;
    };
    // Levels 2 and 3 stand on either side of the threshold; 1 and 9 show that it holds further
    // out.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, true}, Case{9, true}}) {
        for (bool win : {true, false}) {
            Engine::Reset();
            // The calls are counted from zero for each pass, so the log must not carry over from
            // the previous one.
            Brevlo::Reset();
            PlayerPrefs::OpenInMemory();
            PlayerPrefs::SetInt("level", c.level);
            Templates t;
            Level L = Build(t, {0, 0});
            frames(2);
            // The banner belongs to the start of the level and is counted before the level ends
            // either way.
            EXPECT_EQ(Brevlo::CallCount("ShowBanner"), c.ads ? 1 : 0) << c.level;
            if (win) {
                L.gm->Win();
                // 1.9 s and then 2.2 s in all bracket the end of the win routine.
                seconds(1.9f);
                EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 0) << "only at the end of the win routine";
                seconds(0.3f);
            } else {
                // A fail has no such wait: the interstitial is asked for within the call.
                L.gm->Fail();
            }
            EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), c.ads ? 1 : 0) << c.level << (win ? " win" : " fail");
            Engine::Reset();
        }
    }
}

TEST_F(LevelTest, NextAndRestartReportTheLevelTheyStart) {
    PlayerPrefs::SetInt("level", 3);
    Level L = Build(tpl, {0, 0});
    frames(2);
    L.gm->Win();
    seconds(2.0f);
    Brevlo::ClearLog();
    // The new level is saved before the start is reported, so both read 4. Restart, further down,
    // leaves the save alone and reports 3 again.
    L.ui->Next();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 4);
    EXPECT_EQ(Brevlo::calls(), std::vector<std::string>{"OnGameStarted 4"});
    // The load is only queued, so the rig's objects can still be read after the button.
    EXPECT_TRUE(SceneManager::pendingLoad());

    Engine::Reset();
    PlayerPrefs::OpenInMemory();
    PlayerPrefs::SetInt("level", 3);
    Templates t;
    Level F = Build(t, {0, 0});
    frames(2);
    F.gm->Fail();
    Brevlo::ClearLog();
    F.ui->Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 3);
    EXPECT_EQ(Brevlo::calls(), std::vector<std::string>{"OnGameStarted 3"});
    EXPECT_TRUE(SceneManager::pendingLoad());
}

TEST_F(LevelTest, ResultButtonsGrowInAndAPressReachesTheScreen) {
    PlayerPrefs::SetInt("level", 6);
    Level L = Build(tpl, {0, 0});
    frames(2);
    L.gm->Fail();
    Transform* restart = L.failUI->transform()->Find("Restart");
    ASSERT_NE(restart, nullptr);
    // The button starts at zero scale and has to grow before there is anything to tap.
    EXPECT_EQ(restart->localScale(), Vector3::zero());
    seconds(0.25f);
    EXPECT_EQ(restart->localScale(), Vector3::one());
    Brevlo::ClearLog();
    UISystem& ui = SceneManager::GetActiveScene().system<UISystem>();
    // Layout brings the rectangles up to date with the grown button before its centre is read. The
    // tap then goes through the interface's hit test, so the link from button to screen is tested
    // as well as the handler.
    ui.Layout();
    ASSERT_TRUE(ui.TapAt(restart->GetComponent<RectTransform>()->screenRect().center()));
    EXPECT_EQ(Brevlo::calls(), std::vector<std::string>{"OnGameStarted 6"});
}

TEST_F(LevelTest, StartOverlayAndTutorialHintByLevel) {
    struct Case {
        int level;
        bool tuto;
        // Zero means the overlay is already gone after the first frame. Other values only choose
        // the timed branch, whose 2.9 s and 3.1 s checks are fixed below.
        float hiddenAfter;
    };
    for (const Case& c : {Case{1, false, 3.0f}, Case{2, true, 3.0f}, Case{3, true, 3.0f}, Case{4, false, 0}}) {
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("level", c.level);
        Templates t;
        Level L = Build(t, {0, 0});
        frames(1);
        EXPECT_EQ(L.ui->tutoTxt->gameObject()->activeSelf(), c.tuto) << c.level;
        EXPECT_TRUE(L.ui->GameUI->activeSelf());
        if (c.hiddenAfter == 0) {
            EXPECT_FALSE(shown(L.menuUI)) << c.level;
        } else {
            seconds(2.9f);
            EXPECT_TRUE(shown(L.menuUI)) << c.level;
            seconds(0.2f);
            EXPECT_FALSE(shown(L.menuUI)) << c.level;
        }
        Engine::Reset();
    }
}

TEST_F(LevelTest, FirstTapStartsTheOverlaysOnce) {
    PlayerPrefs::SetInt("level", 1);
    Level L = Build(tpl, {0, 0});
    frames(2);
    // Nothing starts by itself: both play flags wait for the tap, which is spread over two frames
    // as a press and a release.
    EXPECT_FALSE(L.gm->play);
    Input::QueuePointerDown(0, 360, 640);
    frames(1);
    Input::QueuePointerUp(0);
    frames(1);
    EXPECT_TRUE(L.gm->play);
    EXPECT_TRUE(L.ui->play);
}

TEST_F(LevelTest, CompleteTextNamesTheSavedLevel) {
    PlayerPrefs::SetInt("level", 12);
    Level L = Build(tpl, {0, 0});
    frames(1);
    // This text names the level just played, where the next-level text adds one.
    EXPECT_EQ(L.ui->completeTxt->text, "LEVEL 12 COMPLETE");
}

TEST_F(LevelTest, BarCountsTitansAndWinsOnceWhenTheLastDies) {
    PlayerPrefs::SetInt("level", 2);
    Level L = Build(tpl, {0, 0, 3});
    L.sceneTitans[2]->SetActive(false);  // switched off in the level: never counts
    frames(1);
    EXPECT_EQ(L.ui->titanCount->transform()->localScale(), Vector3::zero());
    // By now the bar has taken its starting total. The titan switched off before the first frame
    // is left out, so it is 2 and not 3.
    seconds(0.25f);
    EXPECT_EQ(L.bar->nbTitansStart, 2);
    EXPECT_EQ(L.ui->titanCount->text, "<color=orange>0/2</color> <size=30>TITANS</size>");
    EXPECT_EQ(L.bar->lvlC->text, "2");
    EXPECT_EQ(L.bar->lvlN->text, "3");
    EXPECT_EQ(L.bar->img->fillAmount, 0);

    // Removing the component is enough for a titan to count as dead, although its object stays in
    // the scene. The recount then gives one of two, and the fill eases towards 0.5.
    Destroy(L.sceneTitans[0]->GetComponent<TitanManager>());
    L.bar->UpdateNbTitans();
    EXPECT_EQ(L.ui->titanCount->text, "<color=orange>1/2</color> <size=30>TITANS</size>");
    seconds(1.0f);
    EXPECT_NEAR(L.bar->img->fillAmount, 0.5f, 0.01f);
    EXPECT_FALSE(L.gm->end);

    Destroy(L.sceneTitans[1]->GetComponent<TitanManager>());
    // The bar destroys itself during the loop. The Ref turns false at that moment, which is what
    // ends the loop; the limit of 120 frames only stops a bar that never goes.
    Ref<ProgressionBar> bar = L.bar;
    bar->UpdateNbTitans();
    int n = 0;
    while (bar && n < 120) {
        frames(1);
        ++n;
    }
    EXPECT_FALSE(bar) << "the bar removes itself after declaring the win";
    EXPECT_LT(n, 60);
    EXPECT_TRUE(L.gm->end);
    // Leaves time for a second win report to appear, should the win be declared twice.
    seconds(2.0f);
    EXPECT_EQ(Brevlo::CallCount("OnGameFinished"), 1);
}

TEST_F(LevelTest, LevelWithoutTitansNeverFillsTheBar) {
    PlayerPrefs::SetInt("level", 2);
    Level L = Build(tpl, {0, 0});
    // None of none dead must not read as all dead: the level is still running after three seconds.
    seconds(3);
    EXPECT_EQ(L.bar->nbTitansStart, 0);
    EXPECT_FALSE(L.gm->end);
    EXPECT_EQ(L.ui->titanCount->text, "<color=orange>0/0</color> <size=30>TITANS</size>");
}

TEST_F(LevelTest, KillRewardEasesTimeBackPaysAndRecounts) {
    PlayerPrefs::SetInt("level", 2);
    PlayerPrefs::SetFloat("coins", 5);
    Level L = Build(tpl, {0, 0, 2});
    // The bar needs its starting total of 2 before a titan dies; an earlier kill would leave it
    // counting from 1.
    seconds(0.5f);
    Time::timeScale = 0.7f;
    // The titan has to be gone before the reward is given, since the recount that follows looks
    // for those still standing.
    Destroy(L.sceneTitans[0]->GetComponent<TitanManager>());
    L.gm->KillTitan(nullptr, L.pc, {0, 0, 10}, 30);
    EXPECT_EQ(Haptics::playedCount(HapticKind::MediumImpact), 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 5) << "paid after the real-time pause";
    // At a time scale of 0.7 these seven frames are only about 0.08 s of game time, so being paid
    // by now shows that the pause runs on real time.
    frames(7);  // 0.1 s of real time
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 35);
    seconds(0.4f);
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_EQ(L.bar->nbTitans, 1);
    EXPECT_EQ(L.ui->titanCount->text, "<color=orange>1/2</color> <size=30>TITANS</size>");
    seconds(1.0f);
    EXPECT_EQ(L.coins->coinsTxt->text, "35");
}

// The camera behind the hero looks along +z: the push goes in, towards the strike.
TEST_F(LevelTest, CamFxPushesTheCameraInAndBringsItBack) {
    Level L = Build(tpl, {0, 0});
    frames(2);
    Transform* cam = SceneManager::GetActiveScene().FindWithTag("MainCamera")->transform();
    ASSERT_EQ(L.gm->camZ, -5.6f);
    L.gm->StartCoroutine(L.gm->CamFx());
    seconds(0.5f);
    // Half a second in, the camera is 3 units closer: -5.6 + 3 = -2.6.
    EXPECT_NEAR(cam->localPosition().z, -2.6f, 0.02f);
    seconds(0.7f);
    // The return is exact, so repeated strikes cannot make the camera drift.
    EXPECT_EQ(cam->localPosition().z, -5.6f);
}

TEST_F(LevelTest, WinWithACitizenAndANewTitanShowsThreePopupsThenTheInterstitial) {
    PlayerPrefs::SetInt("level", 9);
    PlayerPrefs::SetInt("citizens", 2);
    Level L = Build(tpl, {10, 0});
    Scene& s = SceneManager::GetActiveScene();
    // The popup is made by hand with its own text child, at zero scale because it grows in when
    // shown. It is handed to the manager before the first frame runs.
    s.BeginBuild();
    GameObject* popup = s.CreateGameObject("Popup", L.ui->transform());
    RectTransform* rt = popup->AddComponent<RectTransform>();
    Text* txt = Label(s, "PopupTxt", popup->transform());
    popup->transform()->SetLocalScale(Vector3::zero());
    s.EndBuild();
    L.gm->popup = rt;
    // Set by hand to add the third popup; the citizen comes from level 9 itself.
    L.gm->newtitan = true;
    frames(2);
    ASSERT_TRUE(L.gm->citizen);
    Brevlo::ClearLog();
    L.gm->Win();
    // The rescue is saved within the win call, not when its popup appears.
    EXPECT_EQ(PlayerPrefs::GetInt("citizens"), 3);
    Npc* npc = s.FindObjectOfType<Npc>();
    ASSERT_NE(npc, nullptr);
    // The citizen rides up as a child of the platform, which is why its place is checked in local
    // coordinates below.
    EXPECT_EQ(npc->transform()->parent(), L.gm->endPlat->transform());

    seconds(2.3f);
    EXPECT_EQ(txt->text, "CITIZEN RESCUED!");
    EXPECT_EQ(popup->transform()->localScale(), Vector3::one());
    EXPECT_NEAR(Vector3::Distance(npc->transform()->localPosition(), {4.4f, 131.05f, -5.64f}), 0, 1e-3f);
    seconds(1.5f);  // 3.8 s
    EXPECT_EQ(txt->text, "A NEW CITIZEN JOINS YOUR CITY");
    seconds(1.4f);  // 5.2 s
    EXPECT_EQ(txt->text, "NEW TITAN DISCOVERED!");
    EXPECT_EQ(popup->transform()->localScale(), Vector3::one());
    seconds(1.0f);  // 6.2 s
    // A plain win has asked for its ad by 2.2 s. Here the popups hold it back until after 6.2 s,
    // and the last one has shrunk away by 6.8 s.
    EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 0);
    seconds(0.6f);
    EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 1);
    EXPECT_EQ(popup->transform()->localScale(), Vector3::zero());
}
