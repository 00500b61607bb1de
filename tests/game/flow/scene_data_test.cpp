// The city's data components read from a scene file: what a level designer edits reaches
// the first launch.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "game/city/Construction.h"
#include "game/city/Timer.h"
#include "game/city/Upgrades.h"
#include "game/menu/MenuManager.h"
#include "game/services/Brevlo.h"

namespace {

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
    char tmpl[] = "/tmp/gf-flowfile-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    Engine::Reset();
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    std::string error;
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
    EXPECT_EQ(park->build.get(), park->transform()->Find("Built")->gameObject());
    auto* menu = s.FindObjectOfType<MenuManager>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->guideArrows.size(), 5u);
    EXPECT_EQ(menu->guideArrows[4].get(), s.Find("Menu/E"));

    EXPECT_EQ(PlayerPrefs::GetInt("hp"), 4);
    EXPECT_EQ(PlayerPrefs::GetInt("hpprice"), 150);
    EXPECT_EQ(PlayerPrefs::GetInt("speed"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("speedprice"), 20);
    EXPECT_TRUE(PlayerPrefs::HasInt("parkcons"));
    EXPECT_EQ(PlayerPrefs::GetInt("guide4", -1), 0);
    // A timer under an inactive parent still gets its key, zeroed outside the "Timer" cohort.
    EXPECT_EQ(PlayerPrefs::GetInt("arcadetimer", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("shoptimer", -1), 86400);  // the timer's own default wait

    SceneManager::Shutdown();
    PlayerPrefs::Close();
    std::string cmd = "rm -rf '" + dir + "'";
    (void)std::system(cmd.c_str());
}

}  // namespace
