// The city's menu on the real town: the loading screen into a level, one level start per
// visit, the title's hidden gestures, the settings page, the guide arrows and the locker.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/audio/audio.h"
#include "engine/haptics/haptics.h"
#include "engine/ui/ui.h"
#include "game/city/WorldPin.h"
#include "game/menu/MenuManagerUI.h"
#include "game/services/CohortPage.h"
#include "tests/content_world.h"

namespace {
// An integer as the store's file holds it, read past the store (-1 when absent): what a
// process killed at this moment would find on its next start.
int intOnDisk(const std::string& key) {
    // Stays -1 on every failure too: no path, a file that won't open, a query that won't prepare,
    // no row, or a NULL value.
    int value = -1;
    if (PlayerPrefs::path().empty()) return value;
    sqlite3* db = nullptr;
    // Read-only mode keeps this check from creating or changing the file. The "file:" form is
    // understood because SQLITE_OPEN_URI is passed.
    const std::string uri = "file:" + PlayerPrefs::path() + "?mode=ro";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT i FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            // SQLite turns a NULL into 0 when it is read as an integer, so the type is checked
            // first; otherwise a row without an integer would look like a stored 0.
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
                value = sqlite3_column_int(st, 0);
        }
        // Harmless when the prepare failed, since finalizing a null statement does nothing.
        sqlite3_finalize(st);
    }
    // Runs after a failed open as well, because SQLite can hand back a handle that still has to be
    // closed.
    sqlite3_close_v2(db);
    return value;
}

// What was true at the moment a scene finished loading. The first-launch flag is kept twice, from
// the store and from its file, so a test can tell a value that was only set in memory from one
// that was written out.
struct Load {
    std::string scene;
    int firstLaunch;
    int firstLaunchOnDisk;
    uint64_t frame;
};
// The list and its hook are made on the first call. Tests must therefore call this before the load
// they want to see, which SetUp does for them.
std::vector<Load>& loads() {
    static std::vector<Load> l;
    // The static guard adds the callback once per process; a second one would record each load
    // twice.
    static bool hooked = [] {
        SceneManager::OnSceneLoaded([](Scene& s) {
            loads().push_back(
                {s.name(), PlayerPrefs::GetInt("firstLaunch"), intOnDisk("firstLaunch"), Time::frameCount});
        });
        return true;
    }();
    (void)hooked;
    return l;
}

class Menu : public ContentWorld {
protected:
    void SetUp() override {
        ContentWorld::SetUp();
        // Installs the hook on the first test and drops entries left by earlier ones.
        loads().clear();
        // The volume is global, and the sound tests in this fixture leave it changed.
        AudioListener::volume = 1;
    }
    // A city visit of a player who has played before.
    void Visit(int level, float coins = 0) {
        // The saved values are written before the scene loads, because the menu takes its state
        // from them as it starts. A first-launch flag of 1 marks progress that is not to be reset.
        PlayerPrefs::SetInt("firstLaunch", 1);
        PlayerPrefs::SetInt("level", level);
        PlayerPrefs::SetFloat("coins", coins);
        ASSERT_TRUE(SceneManager::LoadSceneNow("MENUCITY"));
        frames(2);
        // Each visit builds a new scene, so menu and any object pointer from an earlier visit must
        // not be used afterwards.
        menu = scene().FindObjectOfType<MenuManagerUI>();
        ASSERT_NE(menu, nullptr);
        // Forgets the city's own load, so the list holds only what the test sets off later.
        loads().clear();
    }
    // Takes a plain name or a slash-separated path. Tests read a null result as "not there or not
    // shown".
    GameObject* object(const std::string& name) { return scene().Find(name); }
    // Lays the UI out first, since a rectangle read before that could be out of date. A missing
    // object fails the test but returns the zero point, so the caller carries on.
    Vector2 centre(const std::string& name) {
        GameObject* go = object(name);
        EXPECT_NE(go, nullptr) << name;
        UI::System().Layout();
        return go ? go->GetComponent<RectTransform>()->screenRect().center() : Vector2{};
    }
    // Hands the tap straight to the UI system, unlike tapAt, which sends it through the input
    // queue. A failed assertion leaves only this helper and not the calling test.
    void press(const std::string& name) {
        Vector2 at = centre(name);
        ASSERT_NE(UI::System().ButtonAt(at), nullptr) << name << " is not pressable";
        UI::System().TapAt(at);
        frames(1);
    }
    // Down and up are queued on separate frames, so the game sees a real press and release.
    // Gestures that depend on how long a pointer is held need this route.
    void tapAt(Vector2 at) {
        Input::QueuePointerDown(0, at.x, at.y);
        frames(1);
        Input::QueuePointerUp(0);
        frames(1);
    }
    // The city character's head walks into a volume (the character is put there).
    void standAt(const std::string& name) {
        // The target must exist, as its position is read unchecked. The four frames give the
        // trigger time to notice the walker. Standing in the same volume again counts as a new
        // entry only after standing elsewhere.
        GameObject* walker = object("Walker");
        walker->transform()->SetPosition(object(name)->transform()->position());
        frames(4);
    }
    MenuManagerUI* menu = nullptr;
};
}  // namespace

TEST_F(Menu, LoadingScreenTimeBySavedLevel) {
    struct Case {
        int level;
        float seconds;
    };
    // The expected time falls in steps: 7.5 s at level 1, 5 s at 2 and 3, 3 s at 4 and 5, and 1.5
    // s from 6 on.
    for (Case c : {Case{1, 7.5f}, {2, 5}, {3, 5}, {4, 3}, {5, 3}, {6, 1.5f}, {14, 1.5f}}) {
        SCOPED_TRACE(c.level);
        Visit(c.level);
        const uint64_t start = Time::frameCount;
        menu->Play(false);
        frames(1);
        EXPECT_TRUE(object("LoadingUI"));
        // With the frame before it this makes 71 frames, about 1.2 s, which is past the hints but
        // short of the quickest load at 90 frames, so the bar cannot be full yet.
        frames(70);
        // Both hints are up after a second; the bar is filling.
        Text* hint2 = object("CityCanvas/LoadingUI/Hint2")->GetComponent<Text>();
        EXPECT_NEAR(hint2->transform()->localScale().x, 1, 1e-3f);
        Image* bar = object("CityCanvas/LoadingUI/Bar/Fill")->GetComponent<Image>();
        EXPECT_GT(bar->fillAmount, 0);
        EXPECT_LT(bar->fillAmount, 1);
        // Stops at the first load and gives up after 10 s, beyond the longest case of 7.5 s.
        for (int i = 0; i < 600 && loads().empty(); ++i) frames(1);
        ASSERT_EQ(loads().size(), 1u);
        EXPECT_EQ(loads()[0].scene, "GAME");
        // Allows two and a half frames of slack, about 0.04 s, for the frames on which the start
        // and the load are noticed.
        EXPECT_NEAR((float)(loads()[0].frame - start) / 60.0f, c.seconds, 2.5f / 60);
        EXPECT_EQ(Brevlo::CallCount("ShowBanner"), c.level > 2 ? 1 : 0);
        // The call log outlives a visit, so it is emptied for the next level's banner count.
        Brevlo::ClearLog();
    }
}

TEST_F(Menu, WalkingIntoThePortalTwiceStartsOneLevelOnce) {
    Visit(2);
    standAt("Portal");
    // Walks out of the portal, so that the next line is a second entry and not a longer stay.
    standAt("CityBase");
    standAt("Portal");
    menu->Play(false);  // a tap on the portal while the loading screen runs
    EXPECT_EQ(Brevlo::CallCount("OnGameStarted"), 1);
    // Level 2 loads after 5 s, so 6 s is enough for the first load; the further second below would
    // catch a late duplicate.
    seconds(6);
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(loads()[0].scene, "GAME");
    seconds(1);
    EXPECT_EQ(loads().size(), 1u);
}

TEST_F(Menu, HardPortalLoadsTheHardLevelsOnlyOnceUnlocked) {
    // Level 10 has to come last: the walk into the hard portal after the loop uses the city that
    // the final pass leaves behind.
    for (int level : {9, 10}) {
        SCOPED_TRACE(level);
        Visit(level);
        EXPECT_EQ(object("PortalHard") != nullptr, level >= 10);
        EXPECT_EQ(object("Stations/PortalHardGate/Locked") != nullptr, level < 10);
    }
    standAt("PortalHard");
    // Longer than the 1.5 s loading screen of level 10.
    seconds(2);
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(loads()[0].scene, "GAME_HARD");
}

TEST_F(Menu, HoldingTheTitleOpensTheCohortMenuAndTenTapsFirstResetTheProgress) {
    Visit(7, 300);
    Vector2 title = centre("Title");
    Input::QueuePointerDown(0, title.x, title.y);
    // Checked at 4.4 s and again at 5 s, so the hold time that opens the menu must lie between the
    // two.
    seconds(4.4f);
    EXPECT_EQ(Brevlo::CallCount("ShowCohortDebugMenu"), 0);
    seconds(0.6f);
    EXPECT_GT(Brevlo::CallCount("ShowCohortDebugMenu"), 0);
    Input::QueuePointerUp(0);
    frames(2);
    // A hold with no run of taps before it leaves the scene and the progress alone.
    EXPECT_TRUE(loads().empty());
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 7);

    for (int i = 0; i < 10; ++i) tapAt(title);
    EXPECT_EQ(menu->titleClicks, 11);  // the first hold ended on the title: a tap too
    // The same hold as before, but now with more than ten taps counted, which is what turns it
    // into a reset.
    Input::QueuePointerDown(0, title.x, title.y);
    seconds(5);
    Input::QueuePointerUp(0);
    frames(3);
    // "firstLaunch" was 0 in the store, and in its file, when "Launch" came up: a kill at
    // the scene change still resets on the next start. The city then starts afresh.
    ASSERT_GE(loads().size(), 2u);
    EXPECT_EQ(loads()[0].scene, "Launch");
    EXPECT_EQ(loads()[0].firstLaunch, 0);
    EXPECT_EQ(loads()[0].firstLaunchOnDisk, 0);
    EXPECT_EQ(loads()[1].scene, "MENUCITY");
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 1);
    EXPECT_EQ(PlayerPrefs::GetFloat("coins"), 0);
    // Back to 1 once the fresh city is up, so the reset does not repeat on the next start.
    EXPECT_EQ(PlayerPrefs::GetInt("firstLaunch"), 1);
}

TEST_F(Menu, SettingsTogglesArePersistedAndAppliedAtOnce) {
    // Stored before the visit, to show that the menu applies a saved choice on loading and not
    // only on a press.
    PlayerPrefs::SetInt("sound", 0);
    Visit(3);
    EXPECT_EQ(AudioListener::volume, 0);  // the stored choice holds from the start
    press("Settings");
    seconds(0.3f);
    ASSERT_TRUE(object("SettingsPage"));
    Image* sound = object("SoundSwitch")->GetComponent<Image>();
    Image* haptic = object("HapticSwitch")->GetComponent<Image>();
    // Index 0 is the "on" picture and index 1 the "off" one. Sound was stored as 0, while haptics
    // have no stored value here and count as on.
    EXPECT_EQ(sound->sprite, menu->soundOnOff[1]);
    EXPECT_EQ(haptic->sprite, menu->hapticOnOff[0]);
    struct Press {
        const char* button;
        int sound, haptic;
    };
    // Each row gives the state after its press, carried on from the row before: from sound 0 and
    // haptic 1, the first press gives 1 and 1, the second 0 and 1 again. Changing the order
    // changes the expected values.
    for (Press p :
         {Press{"SoundSwitch", 1, 1}, {"SoundSwitch", 0, 1}, {"HapticSwitch", 0, 0}, {"HapticSwitch", 0, 1}}) {
        SCOPED_TRACE(p.button);
        // The played count only grows, so the test compares it with the value from just before the
        // press.
        const int vibrations = Haptics::playedCount(HapticKind::Vibrate);
        press(p.button);
        EXPECT_EQ(PlayerPrefs::GetInt("sound", 1), p.sound);
        EXPECT_EQ(PlayerPrefs::GetInt("haptic", 1), p.haptic);
        EXPECT_EQ(AudioListener::volume, (float)p.sound);
        EXPECT_EQ(Haptics::enabled(), p.haptic == 1);
        EXPECT_EQ(sound->sprite, menu->soundOnOff[p.sound == 1 ? 0 : 1]);
        EXPECT_EQ(haptic->sprite, menu->hapticOnOff[p.haptic == 1 ? 0 : 1]);
        // Switching haptics on confirms with one plain vibration.
        const bool confirm = std::string(p.button) == "HapticSwitch" && p.haptic == 1;
        EXPECT_EQ(Haptics::playedCount(HapticKind::Vibrate) - vibrations, confirm ? 1 : 0);
    }
    press("Close");
    seconds(0.3f);
    EXPECT_FALSE(object("SettingsPage"));
}

TEST_F(Menu, ConsentButtonFollowsTheServicesAnswer) {
    for (bool applies : {true, false}) {
        SCOPED_TRACE(applies);
        BrevloSettings b;
        b.provider = "simulated";
        b.gdprApplies = applies;
        // Configured before the visit, so the city already starts with this answer.
        Brevlo::Configure(b);
        Visit(1);
        frames(3);
        press("Settings");
        seconds(0.3f);
        // When consent does not apply, the button must be absent and not merely disabled.
        EXPECT_EQ(object("GDPR") != nullptr, applies);
        if (applies) {
            press("GDPR");
            EXPECT_EQ(Brevlo::CallCount("ShowGDPRSettings"), 1);
        }
    }
}

TEST_F(Menu, GuideArrowsByLevelCoinsAndWhatIsReached) {
    struct Case {
        int level;
        float coins;
        int missionscons;
        int reached;  // a guide index already reached, -1 none
        bool shown[4];
    };
    // The rows sit on the edges of the rules: arrow 0 from level 2, arrows 1 and 2 from level 10,
    // arrow 3 from 50 coins (49.5 is too few) while missionscons is 0. An index already reached
    // hides its own arrow and no other.
    const Case cases[] = {
        {1, 0, 0, -1, {false, false, false, false}}, {2, 0, 0, -1, {true, false, false, false}},
        {9, 0, 0, -1, {true, false, false, false}},  {10, 0, 0, -1, {true, true, true, false}},
        {10, 0, 0, 1, {true, false, true, false}},   {1, 49.5f, 0, -1, {false, false, false, false}},
        {1, 50, 0, -1, {false, false, false, true}}, {1, 50, 1, -1, {false, false, false, false}},
        {1, 50, 0, 3, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " coins " << c.coins << " reached " << c.reached);
        // All four flags are written in each pass, so a guide reached in one case does not carry
        // over into the next.
        for (int i = 0; i < 4; ++i) PlayerPrefs::SetInt("guide" + std::to_string(i), i == c.reached ? 1 : 0);
        PlayerPrefs::SetInt("missionscons", c.missionscons);
        Visit(c.level, c.coins);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(object("GuideArrow" + std::to_string(i)) != nullptr, c.shown[i]) << "arrow " << i;
    }
}

TEST_F(Menu, ReachingAGuideTriggerHidesItsArrowForGood) {
    Visit(2);
    ASSERT_TRUE(object("GuideArrow0"));
    standAt("GuideTrigger0");
    EXPECT_EQ(PlayerPrefs::GetInt("guide0"), 1);
    EXPECT_FALSE(object("GuideTrigger0"));
    seconds(0.3f);
    // In this visit the arrow still exists and has only shrunk to nothing; on the next visit it is
    // not there at all.
    EXPECT_NEAR(object("GuideArrow0")->transform()->localScale().x, 0, 1e-4f);
    Visit(2);
    EXPECT_FALSE(object("GuideArrow0"));
}

TEST_F(Menu, ASceneWithABrokenHubReferenceIsRefusedAndTheTownStays) {
    // Works from the real scene file, so each broken copy differs from the shipped town in a
    // single place.
    std::ifstream in(std::string(GF_SOURCE_DIR) + "/content/scenes/MENUCITY.json");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string town = ss.str();
    struct Case {
        const char* name;
        std::string from, to;
        std::string error;
    };
    const Case cases[] = {
        {"a misspelt panel path", "\"houseAnim\": \"CityCanvas/Panels/HousePanel\"",
         "\"houseAnim\": \"CityCanvas/Panels/HousePanle\"",
         "CityCanvas: CityUI.houseAnim: no object \"CityCanvas/Panels/HousePanle\" in this file"},
        {"a panel left out", "\"houseAnim\": \"CityCanvas/Panels/HousePanel\",", "",
         "CityCanvas: CityUI.houseAnim: a required reference is empty"},
        {"the loading screen set to null", "\"LoadingUI\": \"CityCanvas/LoadingUI\"", "\"LoadingUI\": null",
         "CityCanvas: MenuManagerUI.LoadingUI: a required reference is empty"},
        {"the camera without its character", "\"ObjToFollow\": \"Walker/Model\",", "",
         "Main Camera: FollowSmoothCity.ObjToFollow: a required reference is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Visit(1);
        std::string text = town;
        // If the town's text has changed and the snippet is gone, this reports it; replace would
        // otherwise throw on a position of npos.
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        std::string error;
        // The builder refers to this pass's text and error by reference, so the load must happen
        // before the pass ends.
        SceneManager::RegisterBuilder("BROKENCITY", [&](Scene& s, const std::string&) {
            return LoadSceneText(s, text, "scenes/BROKENCITY.json", &error);
        });
        SceneManager::LoadScene("BROKENCITY");
        // LoadScene only asks for the change, unlike LoadSceneNow; the frames let the load be
        // tried and refused.
        frames(2);
        EXPECT_EQ(scene().name(), "MENUCITY");
        EXPECT_TRUE(object("Walker"));
        EXPECT_EQ(error, "scenes/BROKENCITY.json: " + c.error);
    }
}

TEST_F(Menu, TheSimulatedServicesCohortMenuIsAPageThatSetsTheCohort) {
    BrevloSettings b;
    b.provider = "simulated";
    b.cohort = "Less Ads";
    Brevlo::Configure(b);
    Visit(3);
    Vector2 title = centre("Title");
    // Five seconds on the title, the same hold that opens the cohort menu in the gesture test,
    // with the simulated provider answering it.
    Input::QueuePointerDown(0, title.x, title.y);
    seconds(5);
    Input::QueuePointerUp(0);
    frames(2);
    // Asked for every frame of the hold, opened once.
    ASSERT_EQ(scene().FindObjectsOfType<CohortPage>().size(), 1u);
    EXPECT_EQ(object("Current")->GetComponent<Text>()->text, "Now: Less Ads");
    // One press must change both the service's cohort and the label on the open page.
    press("Cohort2");
    EXPECT_EQ(Brevlo::GetPlayerCohort(), "Timer");
    EXPECT_EQ(object("Current")->GetComponent<Text>()->text, "Now: Timer");
    press("Cohort0");
    EXPECT_EQ(Brevlo::GetPlayerCohort(), "");
    press("CloseCohort");
    frames(1);
    EXPECT_TRUE(scene().FindObjectsOfType<CohortPage>().empty());
}

TEST_F(Menu, LevelCaptionAndCitizenCounter) {
    for (int citizens : {0, 4}) {
        SCOPED_TRACE(citizens);
        PlayerPrefs::SetInt("citizens", citizens);
        Visit(7);
        EXPECT_EQ(object("LevelTxt")->GetComponent<Text>()->text, "LEVEL 7");
        EXPECT_EQ(object("CityCanvas/TopBar/Citizens") != nullptr, citizens > 0);
        // Read through the menu's own reference, because with no citizens the counter can't be
        // found by name, yet its text is still set to 0.
        EXPECT_EQ(menu->citizenTxt->text, std::to_string(citizens));
    }
}

TEST_F(Menu, ComingSoonGrowsHoldsAndFades) {
    Visit(1);
    Text* soon = menu->soonTxt.get();
    menu->Soon();
    seconds(0.2f);
    // Alpha tweens from 2 down: still drawn fully opaque a quarter of the way in.
    EXPECT_GT(soon->color.a, 1);
    EXPECT_GT(soon->transform()->localScale().x, 0);
    // Makes 0.9 s in all, by when the caption has faded out with its outline. The scale ends at
    // 1.2 and does not return to zero, so only the alpha hides it.
    seconds(0.7f);
    EXPECT_NEAR(soon->color.a, 0, 1e-4f);
    EXPECT_NEAR(soon->transform()->localScale().x, 1.2f, 1e-4f);
    EXPECT_NEAR(soon->GetComponent<Outline>()->effectColor.a, 0, 1e-4f);
}

// The price boards pinned over the town show only where a player can read them whole: on
// the screen, clear of the shown panels and of the top bar.
TEST_F(Menu, PriceBoardsShowOnlyWholeAndUncovered) {
    Visit(1);
    // Collected anew on every call, since positions and alpha change as the walker moves.
    auto boards = [&] {
        std::vector<std::pair<UIRect, float>> out;
        for (WorldPin* p : scene().FindObjectsOfType<WorldPin>())
            out.push_back({p->GetComponent<RectTransform>()->screenRect(), p->GetComponent<CanvasGroup>()->alpha});
        return out;
    };
    // The comparisons are strict, so rectangles that merely share an edge do not overlap: one
    // ending at x 10 and one starting at x 10 give 10 < 10, which is false.
    auto overlaps = [](const UIRect& a, const UIRect& b) {
        return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
    };
    std::vector<UIRect> covers;
    for (const char* name : {"CityCanvas/Panels/HomePanel/Card", "CityCanvas/Panels/HomePanel/Upgrades",
                             "CityCanvas/TopBar/Coins", "CityCanvas/TopBar/Level", "CityCanvas/TopBar/Title"})
        covers.push_back(object(name)->GetComponent<RectTransform>()->screenRect());
    // Gives the boards time to finish fading before they are judged.
    seconds(1);
    for (auto& [r, alpha] : boards()) {
        // Only fully invisible boards are excused; a half-faded one must still be whole and
        // uncovered.
        if (alpha == 0) continue;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.xMax() <= Screen::width && r.yMax() <= Screen::height);
        for (const UIRect& c : covers) EXPECT_FALSE(overlaps(r, c));
    }
    // Out of home the panel is gone and the boards round the first plot come up.
    standAt("House1");
    seconds(1.5f);
    int shown = 0;
    // Counts only boards that are fully opaque. Without this check, hiding every board would pass
    // the test.
    for (auto& [r, alpha] : boards()) shown += alpha == 1;
    EXPECT_GT(shown, 0);
}
