#include "game/flow/SavedProgress.h"

#include <memory>
#include <string>

#include "engine/assets/assets.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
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

void FirstLaunch(Scene& scene, const Upgrades& catalogue) {
    if (PlayerPrefs::GetInt("firstLaunch", 0) == 1) return;
    // All or nothing: a start killed half-way must not leave a marked but half-set save.
    PrefsBatch setUp;
    PlayerPrefs::SetInt("firstLaunch", 1);

    for (const UpgradeVar& u : catalogue.upgrades) {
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

    // Stations may sit under inactive parents; every one of them gets its keys.
    for (Construction* c : scene.FindObjectsOfType<Construction>(true)) PlayerPrefs::SetInt(c->id + "cons", 0);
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

    if (MenuManager* menu = scene.FindObjectOfType<MenuManager>(true))
        for (size_t n = 0; n < menu->guideArrows.size(); ++n) PlayerPrefs::SetInt("guide" + std::to_string(n), 0);

    // Only the "Timer" cohort waits at every timed station; everyone else waits at the shop only.
    std::vector<Timer*> timers = scene.FindObjectsOfType<Timer>(true);
    if (Brevlo::GetPlayerCohort() != "Timer")
        for (Timer* t : timers)
            if (t->id != "shop") t->timeToWait = 0;
    for (Timer* t : timers) PlayerPrefs::SetInt(t->id + "timer", t->timeToWait);

    if (Application::isAndroid) {
        PlayerPrefs::SetInt("haptic", 0);
        Haptics::SetEnabled(false);
    }
}

bool FirstLaunchBeforeFirstScene(bool cityNext) {
    if (PlayerPrefs::GetInt("firstLaunch", 0) == 1) return true;
    const size_t before = Assets::made();
    if (!cityNext)
        SceneManager::OnSceneLoaded([before, pending = std::make_shared<bool>(true)](Scene&) {
            if (!*pending) return;
            *pending = false;
            Assets::ReleaseUnusedMadeSince(before);
        });
    // A template store never wakes what it holds: the city's components only lend their lists.
    Scene city("MENUCITY");
    city.isTemplateStore = true;
    std::string error;
    if (!LoadSceneFile(city, "scenes/MENUCITY.json", &error)) return false;
    Upgrades* catalogue = city.FindObjectOfType<Upgrades>(true);
    if (!catalogue) return false;
    FirstLaunch(city, *catalogue);
    return true;
}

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
