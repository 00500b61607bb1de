// A visit of the town through the real executable's console, as a script drives it: a new
// save starts at home, the walk to the city base shows the totals, the portal's loading
// screen leads into the first level, and Home after the win comes back to the town.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/scenarios/live_console.h"

namespace fs = std::filesystem;

TEST(CityVisit, HomeCityBasePortalLevelAndBack) {
    fs::path dir = fs::temp_directory_path() / ("gf_city_visit_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        LiveConsole c(dir);
        ASSERT_EQ(c("step 30"), "ok");
        EXPECT_EQ(c("scene"), "MENUCITY");
        EXPECT_EQ(c("panel homeAnim"), "1");
        EXPECT_EQ(c("text CityUI.citizensTxt"), "x 0");

        // Walked off home the panel fades; at the city base the totals come up.
        ASSERT_EQ(c("walk CityBase"), "ok");
        ASSERT_EQ(c("step 60"), "ok");
        EXPECT_EQ(c("get CityUI.city"), "true");
        EXPECT_GT(std::stof(c("panel cityAnim")), 0.99f);
        EXPECT_LT(std::stof(c("panel homeAnim")), 0.01f);
        EXPECT_EQ(c("text CityUI.housesTxt"), "x 0");
        EXPECT_EQ(c("text CityUI.totalOfflineTxt"), "0");

        // The portal: 7.5 s of loading screen at level 1, then the level.
        ASSERT_EQ(c("walk Portal"), "ok");
        EXPECT_EQ(c("exists LoadingUI"), "true");
        ASSERT_EQ(c("step 420"), "ok");
        EXPECT_EQ(c("scene"), "MENUCITY");
        ASSERT_EQ(c("step 60"), "ok");
        EXPECT_EQ(c("scene"), "GAME");

        // The bot wins it; the win screen's Home button leads back to the town.
        ASSERT_EQ(c("autoplay on"), "ok");
        bool won = false;
        for (int i = 0; i < 120 && !won; ++i) {
            c("step 20");
            won = c("autoplay").find(" won ") != std::string::npos;
        }
        ASSERT_TRUE(won);
        ASSERT_EQ(c("autoplay off"), "ok");
        ASSERT_EQ(c("step 60"), "ok");
        const std::string citizens = c("prefs int citizens");
        EXPECT_EQ(c("press HomeNext"), "ok");
        ASSERT_EQ(c("step 3"), "ok");
        EXPECT_EQ(c("scene"), "MENUCITY");
        EXPECT_EQ(c("prefs int level"), "2");
        EXPECT_EQ(c("text LevelTxt"), "LEVEL 2");
        EXPECT_EQ(c("text CityUI.citizensTxt"), "x " + citizens);
        EXPECT_EQ(c("panel homeAnim"), "1");

        // What the city commands say when they cannot do it.
        EXPECT_EQ(c("walk -13.2 0").rfind("error: stuck at -", 0), 0u);  // the town hall's wall
        EXPECT_EQ(c("walk Nowhere"), "error: no active object or component Nowhere");
        EXPECT_EQ(c("walk 1 2 3"), "error: usage: walk X Z, walk NAME");
        EXPECT_EQ(c("panel nope"), "error: CityUI has no field nope");
        EXPECT_EQ(c("panel city"), "error: CityUI.city is not a reference");
        EXPECT_EQ(c("text CityUI.timer"), "error: CityUI.timer is not a reference");

        // The switchboard's operations by call, the station kind as a word.
        EXPECT_EQ(c("call CityUI.SwitchState Titanlab true"), "ok");
        EXPECT_EQ(c("get CityUI.titanlab"), "true");
        EXPECT_EQ(c("call CityUI.SwitchState Titanlab false"), "ok");
        EXPECT_EQ(c("get CityUI.titanlab"), "false");
        EXPECT_EQ(c("call CityUI.SwitchState Titanlab"), "error: usage: call CityUI.SwitchState KIND true|false");
        EXPECT_EQ(c("call CityUI.UpdateTexts"), "ok");
        EXPECT_EQ(c("call FollowSmoothCity.CalculateOffset"), "ok");
        EXPECT_EQ(c("quit"), "ok");
    }
    fs::remove_all(dir);
}

TEST(CityVisit, AKillDuringTheLoadingScreenLosesNothingStored) {
    fs::path dir = fs::temp_directory_path() / ("gf_city_kill_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        LiveConsole c(dir);
        ASSERT_EQ(c("step 10"), "ok");
        ASSERT_EQ(c("prefs set float coins 125.5"), "ok");
        ASSERT_EQ(c("prefs set int citizens 7"), "ok");
        ASSERT_EQ(c("walk GuideTrigger0"), "ok");  // a guide reached: stored on the way
        ASSERT_EQ(c("walk Portal"), "ok");
        ASSERT_EQ(c("step 200"), "ok");
        EXPECT_EQ(c("exists LoadingUI"), "true");
        c.KillHard();
    }
    {
        LiveConsole c(dir);
        ASSERT_EQ(c("step 10"), "ok");
        EXPECT_EQ(c("scene"), "MENUCITY");
        EXPECT_EQ(c("prefs float coins"), "125.5");
        EXPECT_EQ(c("prefs int citizens"), "7");
        EXPECT_EQ(c("prefs int guide0"), "1");
        EXPECT_EQ(c("prefs int level"), "1");
        EXPECT_EQ(c("text CityUI.citizensTxt"), "x 7");
    }
    fs::remove_all(dir);
}
