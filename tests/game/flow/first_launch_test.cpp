// The real scenes driven headless: Launch -> MENUCITY and what the city start writes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/mesh_data.h"
#include "engine/assets/assets.h"
#include "engine/assets/loader.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/haptics/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/mesh.h"
#include "game/flow/LocalClock.h"
#include "game/flow/SavedProgress.h"
#include "game/flow/scenes.h"
#include "game/services/Brevlo.h"
#include "tests/content_world.h"

namespace {

struct IntKey {
    std::string key;
    int value;
};

// Every integer key the first launch writes in the city scene, with its value.
std::vector<IntKey> FirstLaunchInts() {
    std::vector<IntKey> k = {
        {"firstLaunch", 1},
        {"hp", 3},
        {"hpprice", 100},
        {"attack", 10},
        {"attackprice", 100},
        {"offline", 10},
        {"offlineprice", 100},
        {"level", 1},
        {"citizens", 0},
        {"houses", 0},
        {"houses2", 0},
        {"dateYear", 2026},
        {"dateMonth", 3},
        {"dateDay", 14},
        {"dateHour", 9},
        {"dateMinute", 26},
        {"offlinecons", 0},
        {"missionscons", 0},
        {"fountaincons", 0},
        {"titan0", 0},
        {"titan1", 0},
        {"titan2", 0},
        {"titan3", 0},
        {"housePrice", 50},
        {"housePriceC", 1},
        {"housePrice2", 100},
        {"housePriceC2", 50},
        {"missions1", 1},
        {"missions2", 1},
        {"missions3", 1},
        {"missions4", 1},
        {"instagram", 0},
        {"youtube", 0},
        {"days", 1},
        {"titanskilled", 0},
        {"angrytitanskilled", 0},
        {"femaletitanskilled", 0},
        {"guide0", 0},
        {"guide1", 0},
        {"guide2", 0},
        {"guide3", 0},
        {"shoptimer", 3600},
        {"labtimer", 0},
    };
    for (int n = 1; n <= 49; ++n) k.push_back({"house" + std::to_string(n), 0});
    return k;
}

class CityStart : public ContentWorld {
protected:
    CityStart() { bootGame = false; }
    void SetUp() override {
        Application::isAndroid = false;
        ContentWorld::SetUp();
        SetClock({2026, 3, 14, 9, 26, 53});
    }
    void TearDown() override {
        ContentWorld::TearDown();
        LocalClock::SetOverride(nullptr);
        Application::isAndroid = false;
    }
    void SetClock(LocalDateTime t) {
        LocalClock::SetOverride([t] { return t; });
    }
    void UseCohort(const std::string& cohort) {
        BrevloSettings s;
        s.provider = "simulated";
        s.cohort = cohort;
        Brevlo::Configure(s);
    }
    // A start of the app: the first scene, then a few frames.
    void StartApp(int frames = 3) {
        ASSERT_TRUE(SceneManager::LoadSceneNow("Launch"));
        for (int i = 0; i < frames; ++i) Engine::Frame(1.0f / 60.0f);
    }
    std::string ActiveScene() { return SceneManager::GetActiveScene().name(); }
    const std::string& dir = dir_;
};

TEST_F(CityStart, LaunchMovesOnToTheCityAfterItsFirstFrame) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("Launch"));
    EXPECT_EQ(ActiveScene(), "Launch");
    EXPECT_EQ(PlayerPrefs::GetInt("firstLaunch"), 0);  // nothing is written before the city
    Engine::Frame(1.0f / 60.0f);
    EXPECT_EQ(ActiveScene(), "MENUCITY");
    EXPECT_EQ(PlayerPrefs::GetInt("firstLaunch"), 1);
    for (int i = 0; i < 5; ++i) Engine::Frame(1.0f / 60.0f);
    EXPECT_EQ(ActiveScene(), "MENUCITY");
}

// The save a first start leaves, whichever scene comes first: every first-launch key with the
// value the city's content gives it (the timers by cohort, haptics off on Android) and nothing
// else, the city built once or not at all.
std::map<std::string, std::string> SaveNow() {
    std::map<std::string, std::string> out;
    for (const PlayerPrefs::Entry& e : PlayerPrefs::All()) {
        if (e.hasInt) out[e.key + " int"] = std::to_string(e.i);
        if (e.hasFloat) out[e.key + " float"] = std::to_string(e.f);
    }
    return out;
}
std::map<std::string, std::string> FirstLaunchSave(const std::string& cohort, bool android) {
    std::map<std::string, std::string> want;
    for (const auto& [key, value] : FirstLaunchInts()) want[key + " int"] = std::to_string(value);
    want["coins float"] = std::to_string(0.0f);
    if (cohort == "Timer") want["labtimer int"] = "1800";  // the lab's own wait in the city's file
    if (android) want["haptic int"] = "0";
    return want;
}

// Each scene load (built and awake) with the save as its objects found it.
struct Loaded {
    std::string scene;
    std::map<std::string, std::string> save;
};
std::vector<Loaded>& loaded() {
    static std::vector<Loaded> l;
    static bool hooked = [] {
        SceneManager::OnSceneLoaded([](Scene& s) { loaded().push_back({s.name(), SaveNow()}); });
        return true;
    }();
    (void)hooked;
    return l;
}

TEST_F(CityStart, EveryFirstSceneStartsOnTheSameSave) {
    struct Case {
        const char* name;
        bool cityBuildsNext;
        const char* scene;
        int frames;  // the launch hands over to the city after its first frame
    };
    const std::vector<Case> cases = {
        {"a window into the launch", true, "Launch", 1},
        {"a window into the city", true, "MENUCITY", 0},
        {"a level first", false, "GAME", 0},
        {"the headless launch", false, "Launch", 0},
    };
    for (const auto& c : cases)
        for (const char* cohort : {"", "Timer"})
            for (bool android : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", cohort \"" + cohort + "\"" + (android ? ", android" : ""));
                PlayerPrefs::OpenInMemory();
                UseCohort(cohort);
                Application::isAndroid = android;
                Haptics::Reset();
                ClearTemplates();
                const size_t made = Assets::made();
                ASSERT_TRUE(SavedProgress::FirstLaunchBeforeFirstScene(c.cityBuildsNext));
                if (c.cityBuildsNext) {
                    // Left to the city's build; only its templates are loaded ahead of it.
                    EXPECT_FALSE(PlayerPrefs::HasKey("firstLaunch"));
                } else {
                    // Set up from the city's file as data: nothing of the city was made.
                    EXPECT_EQ(SaveNow(), FirstLaunchSave(cohort, android));
                    EXPECT_EQ(Assets::made(), made);
                    EXPECT_TRUE(TemplateStore().objects().empty());
                }
                loaded().clear();
                ASSERT_TRUE(SceneManager::LoadSceneNow(c.scene));
                frames(c.frames);
                EXPECT_EQ(ActiveScene(), c.frames ? "MENUCITY" : c.scene);
                // The save as the city (or the first scene) found it when it woke.
                ASSERT_FALSE(loaded().empty());
                EXPECT_EQ(loaded().back().save, FirstLaunchSave(cohort, android));
                size_t cityBuilds = 0;
                for (const Loaded& l : loaded()) cityBuilds += l.scene == "MENUCITY";
                EXPECT_EQ(cityBuilds, c.cityBuildsNext ? 1u : 0u);
                EXPECT_EQ(Haptics::enabled(), !android);
                SceneManager::Shutdown();
            }
}

// Left to the city's build, the set-up still has the city's templates loaded while a window
// opens: the build then loads none of its own.
TEST_F(CityStart, ASetUpLeftToTheCityLoadsItsTemplatesAheadOfItsBuild) {
    ClearTemplates();
    ASSERT_TRUE(SavedProgress::FirstLaunchBeforeFirstScene(true));
    const size_t ahead = TemplateStore().rootObjects().size();
    EXPECT_GT(ahead, 10u);
    ASSERT_TRUE(SceneManager::LoadSceneNow("MENUCITY"));
    EXPECT_EQ(TemplateStore().rootObjects().size(), ahead);
    EXPECT_EQ(PlayerPrefs::GetInt("firstLaunch"), 1);
}

// A set-up left to the city, but another scene is asked for first (a console's "load"): the
// store is set up before that scene, and the city, when it comes, changes none of what was
// played in between.
TEST_F(CityStart, ASetUpLeftToTheCityIsDoneBeforeAnotherSceneAndOnlyOnce) {
    ASSERT_TRUE(SavedProgress::FirstLaunchBeforeFirstScene(true));
    ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
    EXPECT_EQ(SaveNow(), FirstLaunchSave("", false));
    PlayerPrefs::SetInt("level", 4);
    PlayerPrefs::SetFloat("coins", 70);
    ASSERT_TRUE(SceneManager::LoadSceneNow("MENUCITY"));
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 4);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 70);
}

TEST_F(CityStart, FirstLaunchWritesEveryKeyWithItsValue) {
    StartApp();
    ASSERT_EQ(ActiveScene(), "MENUCITY");
    for (const auto& [key, value] : FirstLaunchInts()) {
        EXPECT_TRUE(PlayerPrefs::HasInt(key)) << key;
        EXPECT_EQ(PlayerPrefs::GetInt(key, -999), value) << key;
    }
    EXPECT_TRUE(PlayerPrefs::HasFloat("coins"));
    EXPECT_EQ(PlayerPrefs::GetFloat("coins", -1.0f), 0.0f);
    // Keys outside the set-up stay absent: their readers get their defaults.
    for (const char* key : {"house0", "house50", "haptic", "sound", "special", "titan4", "missions5", "guide4"})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_FALSE(PlayerPrefs::HasInt("coins"));
    EXPECT_TRUE(Haptics::enabled());
}

TEST_F(CityStart, LaterStartsChangeNothingEvenOnAnotherDay) {
    StartApp();
    // Play happened in between: the store moved on from the first-launch values.
    PlayerPrefs::SetInt("level", 7);
    PlayerPrefs::SetFloat("coins", 345.5f);
    PlayerPrefs::SetInt("hp", 5);
    PlayerPrefs::SetInt("house3", 2);
    PlayerPrefs::SetInt("guide0", 1);
    PlayerPrefs::SetInt("shoptimer", 12);
    PlayerPrefs::SetInt("missions2", 4);
    std::vector<std::pair<std::string, int>> before;
    for (const auto& k : FirstLaunchInts()) before.push_back({k.key, PlayerPrefs::GetInt(k.key, -999)});

    SetClock({2027, 1, 2, 18, 5, 0});
    // The city's own evaluation of the time away owns these: it stores the new date, counts
    // the day and deducts the day from the timers.
    auto evaluated = [](const std::string& k) {
        return k.rfind("date", 0) == 0 || k == "days" || k == "shoptimer" || k == "labtimer";
    };
    for (int run = 0; run < 2; ++run) {
        StartApp();
        ASSERT_EQ(ActiveScene(), "MENUCITY");
        for (const auto& [key, value] : before)
            if (!evaluated(key)) {
                EXPECT_EQ(PlayerPrefs::GetInt(key, -999), value) << key;
            }
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 345.5f);
    }
}

TEST_F(CityStart, ResetMarkerReinitialisesListedKeysAndKeepsTheOthers) {
    StartApp();
    PlayerPrefs::SetInt("level", 12);
    PlayerPrefs::SetFloat("coins", 900.0f);
    PlayerPrefs::SetInt("sound", 0);
    PlayerPrefs::SetInt("special", 1);
    PlayerPrefs::SetInt("house7", 2);
    PlayerPrefs::SetInt("firstLaunch", 0);  // the hidden reset of the title
    StartApp();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("house7"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("sound", 1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("special"), 1);
}

TEST_F(CityStart, LegacyIntegerCoinsFoldIntoTheFloatBalanceOnce) {
    struct Case {
        const char* name;
        bool initialised;
        int legacy;
        float balance;  // float "coins" before the start (absent when not initialised)
        float want;
    };
    const std::vector<Case> cases = {
        {"never initialised, only 120 as integer", false, 120, 0, 120},
        {"initialised store with both slots", true, 120, 50.5f, 170.5f},
        {"one coin is enough to fold", true, 1, 10, 11},
        {"zero does not fold", true, 0, 10, 10},
        {"negative does not fold", true, -5, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::Close();
        std::string cmd = "rm -rf '" + dir + "'/*";
        (void)std::system(cmd.c_str());
        ASSERT_TRUE(PlayerPrefs::Open(dir));
        if (c.initialised) {
            PlayerPrefs::SetInt("firstLaunch", 1);
            PlayerPrefs::SetFloat("coins", c.balance);
            for (int n = 1; n <= 4; ++n) PlayerPrefs::SetInt("missions" + std::to_string(n), 1);
        }
        PlayerPrefs::SetInt("coins", c.legacy);
        StartApp();
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), c.want);
        EXPECT_EQ(PlayerPrefs::GetInt("coins"), c.legacy >= 1 ? 0 : c.legacy);
        StartApp();
        EXPECT_EQ(PlayerPrefs::GetFloat("coins"), c.want);
    }
}

TEST_F(CityStart, EmptyMissionSlotIsRepairedAndOthersAreLeftAlone) {
    StartApp();
    PlayerPrefs::SetInt("missions1", 3);
    PlayerPrefs::SetInt("missions2", 7);
    PlayerPrefs::SetInt("missions3", 0);  // left by an older version
    PlayerPrefs::SetInt("missions4", 2);
    StartApp();
    EXPECT_EQ(PlayerPrefs::GetInt("missions1"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("missions2"), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("missions3"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("missions4"), 2);
}

TEST_F(CityStart, CohortDecidesTimersAndAdConditions) {
    struct Case {
        std::string cohort;
        int labTimer;
        bool lessAds;
    };
    const std::vector<Case> cases = {
        {"", 0, false},
        {"Timer", 1800, false},
        {"Less Ads", 0, true},
        {"Full Neck", 0, false},
        {"Less Onboarding", 0, false},
        {"timer", 0, false},
        {"Less Ads ", 0, false},
        {"Gold", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("cohort \"" + c.cohort + "\"");
        PlayerPrefs::SetInt("firstLaunch", 0);
        UseCohort(c.cohort);
        Brevlo::ClearLog();
        StartApp();
        ASSERT_EQ(ActiveScene(), "MENUCITY");
        EXPECT_EQ(PlayerPrefs::GetInt("shoptimer", -1), 3600);
        EXPECT_EQ(PlayerPrefs::GetInt("labtimer", -1), c.labTimer);
        const int conditionCalls = Brevlo::CallCount("SetInterstitialAdsDisplayConditions");
        EXPECT_EQ(conditionCalls, c.lessAds ? 1 : 0);
        if (c.lessAds) {
            std::vector<std::string> want = {"GetPlayerCohort", "SetInterstitialAdsDisplayConditions 30 30 10 -1"};
            ASSERT_GE(Brevlo::calls().size(), 2u);
            EXPECT_EQ(std::vector<std::string>(Brevlo::calls().begin(), Brevlo::calls().begin() + 2), want);
        }
    }
}

TEST_F(CityStart, NoServicesMeansDefaultCohortEverywhere) {
    StartApp();
    EXPECT_EQ(PlayerPrefs::GetInt("labtimer", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("shoptimer", -1), 3600);
    EXPECT_EQ(Brevlo::CallCount("SetInterstitialAdsDisplayConditions"), 0);
    EXPECT_EQ(ActiveScene(), "MENUCITY");
}

TEST_F(CityStart, CohortOnlyActsOnTimersAtTheFirstLaunch) {
    StartApp();
    ASSERT_EQ(PlayerPrefs::GetInt("labtimer", -1), 0);
    UseCohort("Timer");
    StartApp();
    EXPECT_EQ(PlayerPrefs::GetInt("labtimer", -1), 0);
}

TEST_F(CityStart, FirstStartOnAndroidTurnsHapticsOff) {
    for (bool android : {false, true}) {
        SCOPED_TRACE(android ? "android" : "desktop");
        Application::isAndroid = android;
        Haptics::Reset();
        PlayerPrefs::SetInt("firstLaunch", 0);
        StartApp();
        EXPECT_EQ(Haptics::enabled(), !android);
        EXPECT_EQ(PlayerPrefs::HasInt("haptic"), android);
        EXPECT_EQ(PlayerPrefs::GetInt("haptic", 1), android ? 0 : 1);
        Haptics::ClearRecord();  // the city's own start may play one (the lab selects its first entry)
        Haptics::MediumImpact();
        EXPECT_EQ(Haptics::played().size(), android ? 0u : 1u);
    }
}

TEST_F(CityStart, LevelScenesLoadByName) {
    for (const char* name : {"GAME", "GAME_HARD"}) {
        EXPECT_TRUE(SceneManager::HasScene(name)) << name;
        ASSERT_TRUE(SceneManager::LoadSceneNow(name)) << name;
        EXPECT_EQ(ActiveScene(), name);
        EXPECT_NE(SceneManager::GetActiveScene().Find("GameManager"), nullptr);
        for (int i = 0; i < 3; ++i) Engine::Frame(1.0f / 60.0f);
        EXPECT_EQ(ActiveScene(), name);  // a level stays until something loads another scene
    }
    // Only the city sets up the store.
    EXPECT_FALSE(PlayerPrefs::HasKey("firstLaunch"));
    ASSERT_TRUE(SceneManager::LoadSceneNow("MENUCITY"));
    EXPECT_EQ(PlayerPrefs::GetInt("firstLaunch"), 1);
}

}  // namespace
