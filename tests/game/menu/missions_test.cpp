// The mission ladders, the mission rows with their claims and the interstitial gate, and
// the social mission's two steps.
#include "game/menu/Missions.h"

#include <string>

#include "engine/core/browser.h"
#include "engine/loc/loc.h"
#include "game/city/CoinManager.h"
#include "game/menu/Mission.h"
#include "game/menu/MissionSocial.h"
#include "tests/game/city/city_rig.h"

using namespace cityrig;

namespace {
// Empties the browser record before each test, so link counts start from zero, and adds builders
// for a mission row and the wallet. The tests call the builders between BeginBuild and EndBuild,
// where the references are wired before a frame runs.
class MissionsTest : public CityTest {
protected:
    void SetUp() override {
        CityTest::SetUp();
        Browser::ClearRecord();
    }
    struct Row {
        Mission* mission;
        GameObject* claim;
        Image* coin;
    };
    Row AddRow(int id) {
        GameObject* row = Ui("Mission" + std::to_string(id), nullptr);
        Row r{};
        r.mission = row->AddComponent<Mission>();
        r.mission->id = id;
        r.mission->missionTxt = AddText("Goal", row);
        r.mission->valueTxt = AddText("Progress", row);
        r.mission->rewardTxt = AddText("Reward", row);
        r.claim = Ui("Claim" + std::to_string(id), row);
        r.coin = Ui("Coin", row)->AddComponent<Image>();
        r.mission->buttonReward = r.claim;
        r.mission->diamondImg = r.coin;
        return r;
    }
    // Wires just the text that shows the balance. Payment does not depend on this object: the
    // level 3 test claims without a wallet and still finds the coins saved.
    CoinManager* AddWallet() {
        GameObject* counter = Ui("Counter", nullptr);
        CoinManager* cm = scene().CreateGameObject("CoinManager")->AddComponent<CoinManager>();
        cm->coinsTxt = AddText("CoinsTxt", counter);
        return cm;
    }
};
const Color kYellow{1, 0.9f, 0, 1}, kGreen{0, 1, 0, 1};
}  // namespace

TEST_F(MissionsTest, EveryLadderStepReadsItsCounterWithItsAimAndReward) {
    // One expected rung: `counter` is the PlayerPrefs key whose number the step must report as its
    // progress.
    struct Step {
        int line, step;
        const char* text;
        const char* counter;
        int aim, reward;
    };
    const Step steps[] = {
        {1, 1, "KILL 50 TITANS", "titanskilled", 50, 1000},
        {1, 2, "KILL 5 angry TITANS", "angrytitanskilled", 5, 500},
        {1, 3, "KILL 200 TITANS", "titanskilled", 200, 1000},
        {1, 4, "KILL 100 female TITANS", "femaletitanskilled", 100, 1000},
        {1, 5, "KILL 30 angry TITANS", "angrytitanskilled", 30, 1000},
        {1, 6, "KILL 1000 TITANS", "titanskilled", 1000, 5000},
        {2, 1, "BUILD YOUR FIRST HOUSE", "houses", 1, 500},
        {2, 2, "GATHER 10 CITIZENS", "citizens", 10, 200},
        {2, 3, "REACH LEVEL 30", "level", 30, 500},
        {2, 4, "BUILD 5 HOUSES", "houses", 5, 1000},
        {2, 5, "REACH LEVEL 50", "level", 50, 500},
        {2, 6, "BUILD 10 HOUSES", "houses", 10, 1000},
        {2, 7, "REACH LEVEL 100", "level", 100, 2000},
        {2, 8, "GATHER 200 CITIZENS", "citizens", 200, 1000},
        {2, 9, "REACH LEVEL 1000", "level", 1000, 10000},
        {3, 1, "PLAY 2 DAYS", "days", 2, 5000},
        {3, 2, "PLAY 7 DAYS", "days", 7, 10000},
        {3, 3, "PLAY 15 DAYS", "days", 15, 30000},
        {3, 4, "PLAY 30 DAYS", "days", 30, 50000},
        {3, 5, "PLAY 365 DAYS", "days", 365, 1000000},
    };
    // Gives each counter its own number, from 11 for titanskilled to 17 for days, so a step that
    // reads the wrong key cannot pass by chance.
    int n = 0;
    for (const char* key :
         {"titanskilled", "angrytitanskilled", "femaletitanskilled", "houses", "citizens", "level", "days"})
        PlayerPrefs::SetInt(key, 11 + n++);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.line) + "." + std::to_string(s.step));
        MissionVar r = Missions::LoadMission(s.line, s.step);
        EXPECT_EQ(r.mission, s.text);
        // Progress is reported raw, not cut off at the aim: step 1.2 aims at 5 but must return the
        // 12 stored for angry titans.
        EXPECT_EQ(r.value, PlayerPrefs::GetInt(s.counter));
        EXPECT_EQ(r.valueAim, s.aim);
        EXPECT_EQ(r.reward, s.reward);
    }
}

TEST_F(MissionsTest, PastTheLastStepALineShowsThePlaceholder) {
    struct Case {
        int line, step;
        const char* text;
    };
    // Two kinds of miss are told apart. A known line (1 to 3) answers "SOON" for a step after its
    // last one and also for step 0, while a line without a ladder, 0 or 4, answers with empty
    // text.
    for (const Case& c : {Case{1, 7, "SOON"}, Case{2, 10, "SOON"}, Case{3, 6, "SOON"}, Case{1, 0, "SOON"},
                          Case{3, 99, "SOON"}, Case{4, 1, ""}, Case{0, 1, ""}}) {
        SCOPED_TRACE(std::to_string(c.line) + "." + std::to_string(c.step));
        MissionVar r = Missions::LoadMission(c.line, c.step);
        EXPECT_EQ(r.mission, c.text);
        EXPECT_EQ(r.value, 0);
        EXPECT_EQ(r.valueAim, 0);
        EXPECT_EQ(r.reward, 0);
    }
    scene().BeginBuild();
    Row row = AddRow(2);
    scene().EndBuild();
    PlayerPrefs::SetInt("missions2", 10);
    frames(1);
    EXPECT_EQ(row.mission->missionTxt->text, "SOON");
    EXPECT_EQ(row.mission->valueTxt->text, "");
    EXPECT_EQ(row.mission->rewardTxt->text, "");
    // Value and aim are both 0 here, so a bare "value has reached aim" check would count the goal
    // as met. The row must still hide the claim and the coin.
    EXPECT_FALSE(row.claim->activeSelf());
    EXPECT_FALSE(row.coin->gameObject()->activeSelf());
}

TEST_F(MissionsTest, AReachedGoalIsGreenWithAClaimThatPaysAndMovesTheLineOn) {
    PlayerPrefs::SetInt("missions1", 1);
    // Well over the aim of 50, to show that the surplus stays visible as "120/50" and does not
    // stop the claim.
    PlayerPrefs::SetInt("titanskilled", 120);
    PlayerPrefs::SetInt("level", 2);
    PlayerPrefs::SetFloat("coins", 40);
    scene().BeginBuild();
    CoinManager* cm = AddWallet();
    Row row = AddRow(1);
    scene().EndBuild();
    frames(1);
    EXPECT_EQ(row.mission->valueTxt->text, "120/50");
    EXPECT_EQ(row.mission->valueTxt->color, kGreen);
    EXPECT_TRUE(row.claim->activeSelf());
    EXPECT_EQ(row.mission->rewardTxt->text, "1000");
    // Payment, saved step and redrawn row are all checked without running another frame, so Claim
    // has to finish them itself. The 40 coins become 40 + 1000 = 1040, and step 1.2 shows "0/5"
    // because its own counter was not set.
    row.mission->Claim();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 1040);
    EXPECT_EQ(PlayerPrefs::GetInt("missions1"), 2);
    EXPECT_EQ(row.mission->missionTxt->text, "KILL 5 angry TITANS");
    EXPECT_EQ(row.mission->valueTxt->text, "0/5");
    EXPECT_EQ(row.mission->valueTxt->color, kYellow);
    EXPECT_FALSE(row.claim->activeSelf());
    EXPECT_EQ(Haptics::playedCount(HapticKind::MediumImpact), 1);
    // The saved balance changed at once; the shown number needs this time to roll up to it.
    seconds(0.4f);
    EXPECT_EQ(cm->coinsTxt->text, "1040") << "the wallet rolls to the new balance";
    // Brings the wait since the claim to 0.9 s, well beyond the half second after which an
    // interstitial would have been asked for.
    seconds(0.5f);
    EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 0) << "no interstitial below level 3";
}

TEST_F(MissionsTest, FromLevel3AClaimAsksForAnInterstitialHalfASecondLater) {
    PlayerPrefs::SetInt("missions3", 1);
    // Exactly meets the aim of step 3.1, which pays 5000.
    PlayerPrefs::SetInt("days", 2);
    PlayerPrefs::SetInt("level", 3);
    scene().BeginBuild();
    Row row = AddRow(3);
    scene().EndBuild();
    frames(1);
    row.mission->Claim();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 5000);
    // The two waits bracket the delay: nothing may be asked for at 0.45 s, and exactly one request
    // must exist by 0.55 s.
    seconds(0.45f);
    EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 0);
    seconds(0.1f);
    EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 1);
}

TEST_F(MissionsTest, SeveralReachedGoalsAreClaimedInARow) {
    PlayerPrefs::SetInt("missions2", 1);
    // Five houses satisfy step 2.1 and would also satisfy 2.4, but the ladder goes in order. After
    // the first claim the row stops at 2.2, where 3 citizens of 10 are not enough, so just the 500
    // of step 2.1 is paid.
    PlayerPrefs::SetInt("houses", 5);
    PlayerPrefs::SetInt("citizens", 3);
    scene().BeginBuild();
    Row row = AddRow(2);
    scene().EndBuild();
    frames(1);
    row.mission->Claim();  // first house
    EXPECT_EQ(row.mission->valueTxt->text, "3/10");
    EXPECT_FALSE(row.claim->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 500);
}

TEST_F(MissionsTest, TheSocialMissionGoesInstagramThenYouTubeThenAway) {
    scene().BeginBuild();
    GameObject* go = Ui("MissionSocial", nullptr);
    auto* social = go->AddComponent<MissionSocial>();
    social->valueTxt = AddText("Status", go);
    GameObject* claim = Ui("ClaimSocial", go);
    social->buttonReward = claim;
    social->socialImg = Ui("Icon", go)->AddComponent<Image>();
    social->instagramLink = "https://example.org/studio-photos";
    social->youtubeLink = "https://example.org/studio-videos";
    scene().EndBuild();
    frames(1);
    // An ASSERT because the icons are indexed below: entry 0 belongs to the Instagram step and
    // entry 1 to the YouTube step. The test supplies neither, so the component has to fill the
    // list.
    ASSERT_EQ(social->socialIcons.size(), 2u);
    EXPECT_EQ(social->socialImg->sprite, social->socialIcons[0]);
    EXPECT_FALSE(claim->activeSelf()) << "not visited yet";
    EXPECT_EQ(social->valueTxt->color, kYellow);

    // Follow saves the visit and opens the link at once, but the claim appears later: still hidden
    // after 0.9 s, shown after 1.1 s.
    social->Follow();
    EXPECT_EQ(PlayerPrefs::GetInt("instagram"), 1);
    ASSERT_EQ(Browser::opened().size(), 1u);
    EXPECT_EQ(Browser::opened()[0], "https://example.org/studio-photos");
    seconds(0.9f);
    EXPECT_FALSE(claim->activeSelf());
    seconds(0.2f);
    EXPECT_TRUE(claim->activeSelf());
    EXPECT_EQ(social->valueTxt->color, kGreen);

    // Moves the saved step to 2 and redraws the row in the same call. The first visit must not
    // count for the second link, so the claim is hidden again.
    social->Claim();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 1000);
    EXPECT_EQ(PlayerPrefs::GetInt("missions4"), 2);
    EXPECT_EQ(social->socialImg->sprite, social->socialIcons[1]);
    EXPECT_FALSE(claim->activeSelf()) << "the YouTube step waits for its own visit";

    social->Follow();
    EXPECT_EQ(PlayerPrefs::GetInt("youtube"), 1);
    ASSERT_EQ(Browser::opened().size(), 2u);
    EXPECT_EQ(Browser::opened()[1], "https://example.org/studio-videos");
    seconds(1.1f);
    EXPECT_TRUE(claim->activeSelf());
    // The second visit pays another 1000, making 2000, and with no step left the whole row is
    // switched off, not just its button.
    social->Claim();
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 2000);
    EXPECT_FALSE(go->activeSelf()) << "the row goes away after both visits";
    EXPECT_EQ(Brevlo::CallCount("ShowInterstitial"), 0);
}

TEST_F(MissionsTest, ASocialRowPastItsStepsIsHiddenAtOnce) {
    // Past the two steps. The row is built without texts, images or links, so it has to hide
    // without needing them.
    PlayerPrefs::SetInt("missions4", 3);
    scene().BeginBuild();
    GameObject* go = Ui("MissionSocial", nullptr);
    go->AddComponent<MissionSocial>();
    scene().EndBuild();
    frames(1);
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(MissionsTest, OnlyWebLinksFromTheSettingAreOpened) {
    struct Case {
        const char* link;
        bool opened;
    };
    for (const Case& c :
         {Case{"https://example.org/a", true}, Case{"http://example.org", true},
          Case{"HTTPS://Example.org/x?y=1&z=2", true}, Case{"javascript:alert(1)", false},
          Case{"file:///etc/passwd", false}, Case{"", false}, Case{"https://", false}, Case{"https:///path", false},
          Case{"https://a b", false}, Case{"https://a\nb", false}, Case{"ftp://example.org", false},
          Case{"--help", false}, Case{"https://example.org/;$(id)'\"", true}}) {
        SCOPED_TRACE(c.link);
        // Makes the record count belong to this link alone, so it is 0 or 1 and not a running
        // total.
        Browser::ClearRecord();
        EXPECT_EQ(Browser::Open(c.link), c.opened);
        // The return value and the record must agree: a refused link leaves no entry.
        EXPECT_EQ(Browser::opened().size(), c.opened ? 1u : 0u);
    }
}
