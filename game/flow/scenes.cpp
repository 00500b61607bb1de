#include "game/flow/scenes.h"

#include <string>

#include "engine/core/engine.h"
#include "game/city/Construction.h"
#include "game/city/Timer.h"
#include "game/city/Upgrades.h"
#include "game/flow/Launch.h"
#include "game/menu/MenuManager.h"

namespace {

bool BuildLaunch(Scene& s, const std::string&) {
    s.CreateGameObject("Launch")->AddComponent<Launch>();
    return true;
}

GameObject* Station(Scene& s, Transform* parent, const std::string& name, const Vector3& at) {
    GameObject* go = s.CreateGameObject(name, parent);
    go->transform()->SetLocalPosition(at);
    return go;
}

void AddConstruction(Scene& s, Transform* parent, const std::string& name, const std::string& id, int price,
                     const Vector3& at) {
    GameObject* go = Station(s, parent, name, at);
    auto* c = go->AddComponent<Construction>();
    c->id = id;
    c->price = price;
    c->construction = s.CreateGameObject("Construction", go->transform());
    c->build = s.CreateGameObject("Build", go->transform());
}

void AddTimer(Scene& s, Transform* parent, const std::string& name, const std::string& id, int seconds,
              const Vector3& at) {
    GameObject* go = Station(s, parent, name, at);
    auto* t = go->AddComponent<Timer>();
    t->id = id;
    t->timeToWait = seconds;
    t->timer = s.CreateGameObject("Timer", go->transform());
    t->build = s.CreateGameObject("Build", go->transform());
}

bool BuildCity(Scene& s, const std::string&) {
    // The catalogue comes first: its creation sets up the store before anything else reads it.
    auto* up = s.CreateGameObject("Upgrades")->AddComponent<Upgrades>();
    up->upgrades = {{"hp", 3, 100}, {"attack", 10, 100}, {"offline", 10, 100}};

    Transform* stations = s.CreateGameObject("Stations")->transform();
    AddConstruction(s, stations, "OfflineBuilding", "offline", 500, {-12, 0, 8});
    AddConstruction(s, stations, "MissionsBoard", "missions", 300, {12, 0, 8});
    AddTimer(s, stations, "Shop", "shop", 3600, {-12, 0, 20});
    AddTimer(s, stations, "Lab", "lab", 1800, {12, 0, 20});

    GameObject* menuGo = s.CreateGameObject("MenuManager");
    auto* menu = menuGo->AddComponent<MenuManager>();
    for (int i = 0; i < 4; ++i) {
        GameObject* arrow = s.CreateGameObject("GuideArrow" + std::to_string(i), menuGo->transform());
        menu->guideArrows.push_back(arrow);
    }
    return true;
}

bool BuildLevel(Scene& s, const std::string&) {
    s.CreateGameObject("GameManager");
    return true;
}

[[maybe_unused]] const bool g_registered = (RegisterGameScenes(), true);

}  // namespace

void RegisterGameScenes() {
    SceneManager::RegisterBuilder("Launch", BuildLaunch);
    SceneManager::RegisterBuilder("MENUCITY", BuildCity);
    SceneManager::RegisterBuilder("GAME", BuildLevel);
    SceneManager::RegisterBuilder("GAME_HARD", BuildLevel);
}
