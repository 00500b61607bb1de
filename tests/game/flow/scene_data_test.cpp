// The city's data components read from a scene file: what a level designer edits reaches
// the first launch.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "game/city/Construction.h"
#include "game/city/Timer.h"
#include "game/city/Upgrades.h"
#include "game/flow/SavedProgress.h"
#include "game/menu/MenuManager.h"
#include "game/services/Brevlo.h"

namespace {

// Checks how city data written as JSON turns into components, saved preferences and the lists read
// for the city. The first test loads this text through a registered scene builder, then looks at
// the components and at the keys their first launch wrote. The fixture further down writes scene
// and template files into a temporary content folder and compares reading them as data with
// building them through the loader. The engine, the preferences, the content path and the template
// store are shared by the whole process, so the tests reset or restore what they use.
const char* kCity = R"({ "objects": [
  { "name": "Upgrades", "components": [ { "type": "Upgrades", "level": 2,
      "upgrades": [ { "id": "hp", "value": 4, "price": 150 }, { "id": "speed", "value": 1, "price": 20 } ] } ] },
  { "name": "Park", "components": [ { "type": "Construction", "id": "park", "price": 250,
      "construction": "Park/Site", "build": "Park/Built" } ],
    "children": [ { "name": "Site" }, { "name": "Built", "active": false } ] },
  { "name": "Hidden", "active": false, "children": [
      { "name": "Arcade", "components": [ { "type": "Timer", "id": "arcade", "timeToWait": 600 } ] } ] },
  { "name": "Shop", "components": [ { "type": "Timer", "id": "shop" } ] },
  { "name": "Menu", "components": [ { "type": "MenuManager",
      "guideArrows": [ "Menu/A", "Menu/B", "Menu/C", "Menu/D", "Menu/E" ] } ],
    "children": [ { "name": "A" }, { "name": "B" }, { "name": "C" }, { "name": "D" }, { "name": "E" } ] }
] })";

TEST(CitySceneFile, FieldsFromTheFileDriveTheFirstLaunch) {
    // A writable array, because mkdtemp replaces the X's in place with the name it picks.
    char tmpl[] = "/tmp/gf-flowfile-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    Engine::Reset();
    // Opened on a new, empty folder before the scene loads, so the keys checked below can only
    // have been written by this launch.
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    std::string error;
    // The builder takes the error by reference, so the loader's message is there to print when the
    // load below fails.
    SceneManager::RegisterBuilder("CITY_FROM_FILE", [&error](Scene& s, const std::string&) {
        return LoadSceneText(s, kCity, "city.json", &error);
    });
    ASSERT_TRUE(SceneManager::LoadSceneNow("CITY_FROM_FILE")) << error;
    Scene& s = SceneManager::GetActiveScene();

    auto* up = s.FindObjectOfType<Upgrades>();
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->level, 2);
    auto* park = s.FindObjectOfType<Construction>();
    ASSERT_NE(park, nullptr);
    EXPECT_EQ(park->price, 250);
    // The file names this object by path, "Park/Built", and the object is inactive: the path has
    // to resolve to switched-off objects too.
    EXPECT_EQ(park->build.get(), park->transform()->Find("Built")->gameObject());
    auto* menu = s.FindObjectOfType<MenuManager>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->guideArrows.size(), 5u);
    EXPECT_EQ(menu->guideArrows[4].get(), s.Find("Menu/E"));

    // An upgrade's id is itself the key for its value, and the id followed by "price" is the key
    // for its price: "hp" holds 4 and "hpprice" holds 150.
    EXPECT_EQ(PlayerPrefs::GetInt("hp"), 4);
    EXPECT_EQ(PlayerPrefs::GetInt("hpprice"), 150);
    EXPECT_EQ(PlayerPrefs::GetInt("speed"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("speedprice"), 20);
    EXPECT_TRUE(PlayerPrefs::HasInt("parkcons"));
    // The fallback of -1 tells a missing key from a stored 0. Arrows are numbered from 0, so
    // guide4 belongs to the last of the five.
    EXPECT_EQ(PlayerPrefs::GetInt("guide4", -1), 0);
    // A timer under an inactive parent still gets its key, zeroed outside the "Timer" cohort.
    EXPECT_EQ(PlayerPrefs::GetInt("arcadetimer", -1), 0);
    // Shop has no inactive parent, unlike Arcade, and its key holds the wait instead of 0.
    EXPECT_EQ(PlayerPrefs::GetInt("shoptimer", -1), 86400);  // the timer's own default wait

    // The scene goes first, so that anything written while it is torn down still finds the
    // preferences open.
    SceneManager::Shutdown();
    PlayerPrefs::Close();
    std::string cmd = "rm -rf '" + dir + "'";
    (void)std::system(cmd.c_str());
}

// A city of template copies: copies that change their template's component, nested templates,
// objects under an inactive parent. Read as data, its lists are the ones written in these files
// and the ones the loader's full build holds, with nothing made.
class CityListsFromFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        // Kept before the path is replaced below; TearDown puts it back for the tests that follow.
        saved_ = Application::contentPath;
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process reuse the name, which works because TearDown deletes the
        // folder.
        dir_ = std::filesystem::temp_directory_path() / ("gf-citylists-" + std::to_string(::getpid()));
        // write() creates no folders, so each one it writes into has to exist by now.
        std::filesystem::create_directories(dir_ / "scenes");
        std::filesystem::create_directories(dir_ / "prefabs");
        std::filesystem::create_directories(dir_ / "models");
        std::filesystem::copy_file(std::string(GF_SOURCE_DIR) + "/content/models/box.model", dir_ / "models/box.model");
        Application::contentPath = dir_.string();
        // Templates go by relative paths such as prefabs/plot.json, so one loaded under another
        // content path must not stand in for the files written here.
        ClearTemplates();
        // Each copy of this template brings one station, "plot", and one timer, "sign" with a wait
        // of 60, the latter on an inactive child.
        write("prefabs/plot.json", R"({ "name": "Plot",
          "components": [ { "type": "Construction", "id": "plot", "price": 5 },
                          { "type": "MeshRenderer", "mesh": "box" } ],
          "children": [ { "name": "Sign", "active": false,
                          "components": [ { "type": "Timer", "id": "sign", "timeToWait": 60 } ] } ] })");
        // Holds a copy of the plot with its station renamed, so each copy of this one brings the
        // timers arcade 600 and sign 60 and the station "inner".
        write("prefabs/timed.json", R"({ "name": "Timed",
          "components": [ { "type": "Timer", "id": "arcade", "timeToWait": 600 } ],
          "children": [ { "template": "prefabs/plot.json", "name": "Inner",
                          "components": [ { "type": "Construction", "id": "inner" } ] } ] })");
        // Has no Construction of its own: a copy that lists one adds a component instead of
        // changing the template's.
        write("prefabs/bare.json", R"({ "name": "Bare", "children": [ { "name": "Deco",
          "components": [ { "type": "MeshRenderer", "mesh": "box" } ] } ] })");
    }
    // The content path is restored before the folder is deleted, so it is never left pointing at a
    // folder that is gone.
    void TearDown() override {
        ClearTemplates();
        Engine::Reset();
        Application::contentPath = saved_;
        std::filesystem::remove_all(dir_);
    }
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // return. An existing file is replaced, which lets a test rewrite the same scene again and
    // again.
    void write(const std::string& path, const std::string& text) { std::ofstream(dir_ / path) << text; }
    std::filesystem::path dir_;
    std::string saved_;
};

TEST_F(CityListsFromFiles, AreWhatTheFilesSayAndWhatTheBuiltCityHolds) {
    // Park changes only the station's id and Quick only the timer's wait; what a copy leaves out
    // comes from its template. Second is another catalogue, whose entry must not show up in the
    // result.
    write("scenes/MENUCITY.json", R"({ "objects": [
      { "name": "Catalogue", "components": [ { "type": "Upgrades",
          "upgrades": [ { "id": "hp", "value": 4, "price": 150 }, { "id": "speed", "value": 1, "price": 20 } ] } ] },
      { "template": "prefabs/plot.json", "name": "Park", "components": [ { "type": "Construction", "id": "park" } ] },
      { "template": "prefabs/plot.json", "name": "Plain" },
      { "template": "prefabs/bare.json", "components": [ { "type": "Construction", "id": "bare" } ] },
      { "name": "Hidden", "active": false, "children": [ { "template": "prefabs/timed.json" } ] },
      { "name": "Shop", "components": [ { "type": "Timer", "id": "shop" } ] },
      { "template": "prefabs/timed.json", "name": "Quick", "components": [ { "type": "Timer", "timeToWait": 5 } ],
        "children": [ { "name": "Extra", "components": [ { "type": "Timer", "id": "extra", "timeToWait": 7 } ] } ] },
      { "name": "Menu", "components": [ { "type": "MenuManager", "guideArrows": [ "Menu/A", "Menu/B", null ] } ],
        "children": [ { "name": "A" }, { "name": "B" } ] },
      { "name": "Second", "components": [ { "type": "Upgrades", "upgrades": [ { "id": "no", "value": 9, "price": 9 } ] } ] }
    ] })");
    // Taken just before the read, so the comparison below counts only what the read itself makes.
    const size_t made = Assets::made();
    SavedProgress::CityLists read;
    std::string error;
    ASSERT_TRUE(SavedProgress::ReadCityLists(read, &error)) << error;
    EXPECT_EQ(Assets::made(), made) << "the plot's mesh is not made";
    EXPECT_TRUE(TemplateStore().objects().empty()) << "no template is built";

    // Two entries, not three: the first catalogue in the file is used and Second's "no" is left
    // out.
    ASSERT_EQ(read.upgrades.size(), 2u);
    EXPECT_EQ(read.upgrades[0].id, "hp");
    EXPECT_EQ(read.upgrades[0].value, 4);
    EXPECT_EQ(read.upgrades[0].price, 150);
    EXPECT_EQ(read.upgrades[1].id, "speed");
    EXPECT_EQ(read.upgrades[1].price, 20);
    // Build order: each copy's objects where it is placed, a copy's own children after its template's.
    EXPECT_EQ(read.stations, (std::vector<std::string>{"park", "plot", "bare", "inner", "inner"}));
    // The signs of Park and Plain come first, then arcade 600 and its nested sign from under
    // Hidden, then the shop. Quick follows with arcade at its changed wait of 5, its nested sign,
    // and last its own child Extra.
    const std::vector<std::pair<std::string, int>> timers = {{"sign", 60}, {"sign", 60},    {"arcade", 600},
                                                             {"sign", 60}, {"shop", 86400}, {"arcade", 5},
                                                             {"sign", 60}, {"extra", 7}};
    EXPECT_EQ(read.timers, timers);  // the shop's wait is a timer's own default
    // The null entry counts, as the number is the length of the list and not of the arrows found.
    EXPECT_EQ(read.guideArrows, 3u);

    // The loader's own build of the same files holds the same lists.
    Scene city("MENUCITY");
    city.isTemplateStore = true;
    ASSERT_TRUE(LoadSceneFile(city, "scenes/MENUCITY.json", &error)) << error;
    // This has to find Catalogue and not Second, or the upgrade counts compared below would be 2
    // against 1.
    Upgrades* catalogue = city.FindObjectOfType<Upgrades>(true);
    ASSERT_NE(catalogue, nullptr);
    const SavedProgress::CityLists built = SavedProgress::ListsOf(city, *catalogue);
    EXPECT_EQ(built.stations, read.stations);
    EXPECT_EQ(built.timers, read.timers);
    EXPECT_EQ(built.guideArrows, read.guideArrows);
    // An assertion, because the next line indexes the second entry of both lists.
    ASSERT_EQ(built.upgrades.size(), read.upgrades.size());
    EXPECT_EQ(built.upgrades[1].value, read.upgrades[1].value);
}

// Each case replaces the city scene with one that has a single fault, and expects the read to fail
// with a message containing the given words.
TEST_F(CityListsFromFiles, AFaultyCityIsNotReadAndItsFaultIsNamed) {
    write("prefabs/loop.json", R"({ "name": "Loop", "children": [ { "template": "prefabs/loop.json" } ] })");
    // Put at the front of the cases whose fault lies elsewhere, so that a missing catalogue cannot
    // be what makes them fail. Its empty upgrade list is no fault in itself.
    const std::string catalogue = R"({ "name": "U", "components": [ { "type": "Upgrades", "upgrades": [] } ] })";
    struct Case {
        const char* name;
        std::string scene;
        const char* named;  // in the one line saying why
    };
    // The words looked for show how exact the message must be: the scene file for broken JSON,
    // component and field for a bad value, and the template's path in front when the value sits
    // inside a template.
    const std::vector<Case> cases = {
        {"cut short", R"({ "objects": [ { "name": "U", )", "scenes/MENUCITY.json"},
        {"a template that is not there",
         "{ \"objects\": [ " + catalogue + R"(, { "template": "prefabs/gone.json" } ] })", "prefabs/gone.json"},
        {"a wait that is not a number",
         "{ \"objects\": [ " + catalogue +
             R"(, { "name": "T", "components": [ { "type": "Timer", "id": "t", "timeToWait": "soon" } ] } ] })",
         "Timer.timeToWait"},
        {"a wait inside a template", "{ \"objects\": [ " + catalogue + R"(, { "template": "prefabs/bad.json" } ] })",
         "prefabs/bad.json: Timer.timeToWait"},
        {"a template that holds itself",
         "{ \"objects\": [ " + catalogue + R"(, { "template": "prefabs/loop.json" } ] })", "contains itself"},
        {"no catalogue", R"({ "objects": [ { "name": "Empty" } ] })", "catalogue"},
    };
    // 1.5 is a number but not a whole one, and it must be refused just as the word "soon" is.
    write("prefabs/bad.json", R"({ "name": "Bad", "components": [ { "type": "Timer", "timeToWait": 1.5 } ] })");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("scenes/MENUCITY.json", c.scene);
        // Lists and message are new for each case, so an earlier case's text cannot satisfy the
        // search below.
        SavedProgress::CityLists lists;
        std::string error;
        EXPECT_FALSE(SavedProgress::ReadCityLists(lists, &error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

}  // namespace
