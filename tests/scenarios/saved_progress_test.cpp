// The save through the real executable, killed the hard way: a win is kept the moment it
// happens, and a save begun straight in a level is set up before the level runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/scenarios/live_console.h"

namespace fs = std::filesystem;

namespace {

class SavedProgressRun : public ::testing::Test {
protected:
    void SetUp() override {
        save_ = fs::temp_directory_path() / ("gf_save_run_" + std::to_string(::getpid()));
        fs::remove_all(save_);
    }
    void TearDown() override { fs::remove_all(save_); }
    fs::path save_;
};

}  // namespace

// Level 9 brings a citizen. The game is killed on its win screen: the next start is on level
// 10 with the citizen counted once, and the coins of the kill kept.
TEST_F(SavedProgressRun, AWinKilledOnTheWinScreenResumesOnTheNextLevelAndPaysOnce) {
    {
        LiveConsole g(save_);
        ASSERT_EQ(g("prefs set int level 9"), "ok");
        ASSERT_EQ(g("prefs set float coins 40"), "ok");
        ASSERT_EQ(g("load GAME"), "ok");
        ASSERT_EQ(g("step 30"), "ok");
        ASSERT_EQ(g("get GameManager.citizen"), "true");
        ASSERT_EQ(g("call GameManager.Win"), "ok");
        ASSERT_EQ(g("step 1"), "ok");
        EXPECT_EQ(g("get GameManagerUI.end"), "false") << "the win screen is not up yet";
        EXPECT_EQ(g("prefs int level"), "10") << "stored before the win screen shows";
        ASSERT_EQ(g("step 150"), "ok");
        ASSERT_EQ(g("get GameManagerUI.end"), "true") << "the win screen is up";
        g.KillHard();
    }
    LiveConsole g(save_);
    EXPECT_EQ(g("prefs int level"), "10");
    EXPECT_EQ(g("prefs int citizens"), "1");
    EXPECT_EQ(g("prefs float coins"), "40");
    ASSERT_EQ(g("load GAME"), "ok");
    ASSERT_EQ(g("step 5"), "ok");
    EXPECT_EQ(g("get GameManager.level"), "10");
    // The win screen's buttons after a win do not skip a level.
    ASSERT_EQ(g("call GameManager.Win"), "ok");
    ASSERT_EQ(g("step 150"), "ok");
    ASSERT_EQ(g("call GameManagerUI.HomeNext"), "ok");
    EXPECT_EQ(g("prefs int level"), "11");
}

// A save begun in a level (no city start yet) has its first-launch keys before the level
// runs, and its later first city start keeps the level and coins. The title gesture's reset
// ("firstLaunch" 0, then "Launch") still starts a new game.
TEST_F(SavedProgressRun, ASaveBegunInALevelIsSetUpFirstAndTheCityKeepsIt) {
    LiveConsole g(save_, {"--scene", "GAME"});
    ASSERT_EQ(g("step 2"), "ok");
    EXPECT_EQ(g("scene"), "GAME");
    EXPECT_EQ(g("prefs int firstLaunch"), "1");
    EXPECT_EQ(g("prefs int hp"), "3") << "the hearts upgrade's start value";
    EXPECT_EQ(g("get HP.HPstart"), "150");
    ASSERT_EQ(g("prefs set int level 5"), "ok");
    ASSERT_EQ(g("prefs set float coins 120"), "ok");
    ASSERT_EQ(g("load MENUCITY"), "ok");
    ASSERT_EQ(g("step 30"), "ok");
    EXPECT_EQ(g("prefs int level"), "5");
    EXPECT_EQ(g("prefs float coins"), "120");
    ASSERT_EQ(g("prefs set int firstLaunch 0"), "ok");
    ASSERT_EQ(g("load Launch"), "ok");
    ASSERT_EQ(g("step 30"), "ok");
    EXPECT_EQ(g("scene"), "MENUCITY");
    EXPECT_EQ(g("prefs int level"), "1");
    EXPECT_EQ(g("prefs float coins"), "0");
}

// A save that can be read but not written (a stray folder where SQLite keeps its log): the
// win is not answered as saved, waits with its citizen in the side file, survives a kill,
// and lands whole at the first start that can write.
TEST_F(SavedProgressRun, AWinOnASaveThatCannotBeWrittenLandsOnceItCanEvenAfterAKill) {
    {
        LiveConsole g(save_);
        ASSERT_EQ(g("prefs set int level 9"), "ok");
        ASSERT_EQ(g("quit"), "ok");
        ASSERT_EQ(g("scene"), "no reply");  // gone, its store closed
    }
    ASSERT_FALSE(fs::exists(save_ / "prefs.db-wal"));
    fs::create_directories(save_ / "prefs.db-wal");
    {
        LiveConsole g(save_);
        EXPECT_EQ(g("prefs int level"), "9") << "the save is read as it is";
        EXPECT_EQ(g("prefs set int probe 1").rfind("error: not saved: ", 0), 0u);
        ASSERT_EQ(g("load GAME"), "ok");
        ASSERT_EQ(g("step 30"), "ok");
        ASSERT_EQ(g("get GameManager.citizen"), "true");
        ASSERT_EQ(g("call GameManager.Win"), "ok");
        ASSERT_EQ(g("step 1"), "ok");
        EXPECT_EQ(g("prefs int level"), "10") << "the game plays on with the win";
        g.KillHard();
    }
    fs::remove_all(save_ / "prefs.db-wal");
    LiveConsole g(save_);
    EXPECT_EQ(g("prefs int level"), "10");
    EXPECT_EQ(g("prefs int citizens"), "1");
    EXPECT_EQ(g("prefs int probe"), "1");
    EXPECT_FALSE(fs::exists(save_ / "prefs.db-pending")) << "applied once, not at every start";
}
