#include "game/flow/SavedProgress.h"

#include <string>

#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/haptics/haptics.h"
#include "engine/prefs/prefs.h"
#include "game/city/Construction.h"
#include "game/city/Timer.h"
#include "game/city/Upgrades.h"
#include "game/flow/LocalClock.h"
#include "game/menu/MenuManager.h"
#include "game/services/Brevlo.h"

namespace SavedProgress {

void RunAtCityStart(Upgrades& catalogue) {
    Scene* scene = catalogue.gameObject()->scene();
    if (scene) FirstLaunch(*scene, catalogue);
    FoldLegacyCoins();
    RepairMissions();
}

CityLists ListsOf(const Scene& city, const Upgrades& catalogue) {
    CityLists l;
    l.upgrades = catalogue.upgrades;
    // Stations may sit under inactive parents; every one of them gets its keys.
    for (Construction* c : city.FindObjectsOfType<Construction>(true)) l.stations.push_back(c->id);
    for (Timer* t : city.FindObjectsOfType<Timer>(true)) l.timers.push_back({t->id, t->timeToWait});
    if (MenuManager* menu = city.FindObjectOfType<MenuManager>(true)) l.guideArrows = menu->guideArrows.size();
    return l;
}

void FirstLaunch(Scene& scene, const Upgrades& catalogue) {
    if (PlayerPrefs::GetInt("firstLaunch", 0) == 1) return;
    FirstLaunch(ListsOf(scene, catalogue));
}

void FirstLaunch(const CityLists& city) {
    if (PlayerPrefs::GetInt("firstLaunch", 0) == 1) return;
    // All or nothing: a start killed half-way must not leave a marked but half-set save.
    PrefsBatch setUp;
    PlayerPrefs::SetInt("firstLaunch", 1);

    for (const UpgradeVar& u : city.upgrades) {
        PlayerPrefs::SetInt(u.id, u.value);
        PlayerPrefs::SetInt(u.id + "price", u.price);
    }

    PlayerPrefs::SetFloat("coins", 0.0f);
    PlayerPrefs::SetInt("level", 1);
    PlayerPrefs::SetInt("citizens", 0);
    PlayerPrefs::SetInt("houses", 0);
    PlayerPrefs::SetInt("houses2", 0);
    for (int n = 1; n <= 49; ++n) PlayerPrefs::SetInt("house" + std::to_string(n), 0);

    LocalDateTime now = LocalClock::Now();
    PlayerPrefs::SetInt("dateYear", now.year);
    PlayerPrefs::SetInt("dateMonth", now.month);
    PlayerPrefs::SetInt("dateDay", now.day);
    PlayerPrefs::SetInt("dateHour", now.hour);
    PlayerPrefs::SetInt("dateMinute", now.minute);

    for (const std::string& id : city.stations) PlayerPrefs::SetInt(id + "cons", 0);
    for (int n = 0; n <= 3; ++n) PlayerPrefs::SetInt("titan" + std::to_string(n), 0);

    PlayerPrefs::SetInt("housePrice", 50);
    PlayerPrefs::SetInt("housePriceC", 1);
    PlayerPrefs::SetInt("housePrice2", 100);
    PlayerPrefs::SetInt("housePriceC2", 50);

    for (int n = 1; n <= 4; ++n) PlayerPrefs::SetInt("missions" + std::to_string(n), 1);

    PlayerPrefs::SetInt("instagram", 0);
    PlayerPrefs::SetInt("youtube", 0);
    PlayerPrefs::SetInt("days", 1);
    PlayerPrefs::SetInt("titanskilled", 0);
    PlayerPrefs::SetInt("angrytitanskilled", 0);
    PlayerPrefs::SetInt("femaletitanskilled", 0);

    for (size_t n = 0; n < city.guideArrows; ++n) PlayerPrefs::SetInt("guide" + std::to_string(n), 0);

    // Only the "Timer" cohort waits at every timed station; everyone else waits at the shop only.
    const bool waitEverywhere = Brevlo::GetPlayerCohort() == "Timer";
    for (const auto& [id, wait] : city.timers)
        PlayerPrefs::SetInt(id + "timer", waitEverywhere || id == "shop" ? wait : 0);

    if (Application::isAndroid) {
        PlayerPrefs::SetInt("haptic", 0);
        Haptics::SetEnabled(false);
    }
}

namespace {
// The boot left the set-up to the city's build, which has not come yet.
bool g_leftToCity = false;

bool setUp() { return PlayerPrefs::GetInt("firstLaunch", 0) == 1; }

bool setUpFromCityFile() {
    CityLists lists;
    std::string error;
    if (!ReadCityLists(lists, &error)) {
        Log::Error(error);
        return false;
    }
    FirstLaunch(lists);
    return true;
}
}  // namespace

bool BuildScene(Scene& scene, const std::string& name) {
    std::string error;
    if (!LoadSceneFile(scene, "scenes/" + name + ".json", &error)) {
        Log::Error(error);
        return false;
    }
    // Built, not awake yet: the set-up comes before any of the scene's objects runs.
    if (!setUp()) {
        if (Upgrades* catalogue = scene.FindObjectOfType<Upgrades>(true)) {
            // The city: from its own objects.
            g_leftToCity = false;
            FirstLaunch(scene, *catalogue);
        } else if (g_leftToCity && name != "Launch") {
            // Not the city after all (a console's or a test's "load"): from the city's lists.
            g_leftToCity = false;
            setUpFromCityFile();
        }
    }
    return true;
}

bool FirstLaunchBeforeFirstScene(bool cityBuildsNext) {
    g_leftToCity = false;
    if (setUp()) return true;
    if (cityBuildsNext) {
        g_leftToCity = true;
        // What the set-up at this point used to bring in for the city, without building it: its
        // templates (the most of its build), loaded now while a window is still opening.
        LoadCityTemplates();
        return true;
    }
    return setUpFromCityFile();
}

void Reset() { g_leftToCity = false; }

void FoldLegacyCoins() {
    int old = PlayerPrefs::GetInt("coins", 0);
    if (old < 1) return;
    PlayerPrefs::SetFloat("coins", PlayerPrefs::GetFloat("coins") + (float)old);
    // The integer slot is separate from the float one here: clear it so the fold runs once.
    PlayerPrefs::SetInt("coins", 0);
}

void RepairMissions() {
    for (int n = 1; n <= 4; ++n) {
        std::string key = "missions" + std::to_string(n);
        if (PlayerPrefs::GetInt(key) == 0) PlayerPrefs::SetInt(key, 1);
    }
}

}  // namespace SavedProgress
