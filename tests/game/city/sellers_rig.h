// The sellers of a small city built in code: the coin counter, the house panels with some plots, the
// construction panel with its stations, and the upgrade buttons with their catalogue.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/haptics/haptics.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/CoinManager.h"
#include "game/city/Construction.h"
#include "game/city/ConstructionUI.h"
#include "game/city/House.h"
#include "game/city/HouseUI.h"
#include "game/city/Sale.h"
#include "game/city/Upgrade.h"
#include "game/city/Upgrades.h"
#include "game/services/Brevlo.h"
#include "tests/game/level/level_rig.h"

namespace sellerrig {

using levelrig::frames;
using levelrig::seconds;

// Assembles a small city in the active scene and hands back pointers to its parts, so that tests
// can press, read and compare them directly. UiObject, Label and PanelButton make the interface
// pieces, and Build wires them to the panels, plots, stations and upgrade buttons between
// BeginBuild and EndBuild. Build runs no frame, so its caller does that before using the city.
// SellerTest::Fresh keeps the whole order: engine, services and store are reset first, then the
// city is built and one frame run.
inline GameObject* UiObject(Scene& s, const std::string& name, Transform* parent, Vector2 at = {},
                            Vector2 size = {200, 80}) {
    GameObject* go = s.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return go;
}

// Takes the default place and size of UiObject, since tests read the text and not its layout.
inline Text* Label(Scene& s, const std::string& name, Transform* parent) {
    return UiObject(s, name, parent)->AddComponent<Text>();
}

// A panel button whose children are [0] a caption, [1] the coin price, [2] the citizens,
// then the ad badge.
inline Image* PanelButton(Scene& s, const std::string& name, Transform* parent, Vector2 at, GameObject** badge) {
    // The click list stays empty here. Build fills it for the construction button but not for the
    // two house buttons.
    GameObject* go = UiObject(s, name, parent, at);
    Image* img = go->AddComponent<Image>();
    go->AddComponent<Button>();
    // The order of these three calls sets the child positions given above, so a new child belongs
    // after them.
    Label(s, "Caption", go->transform());
    Label(s, "Price", go->transform());
    Label(s, "Citizens", go->transform());
    *badge = UiObject(s, "Ad", go->transform(), {80, 30}, {40, 40});
    (*badge)->AddComponent<Image>();
    // The badge has already been handed back through the pointer argument, which is written
    // without a check, so callers must pass a real address.
    return img;
}

// The three objects are children of the house object and are the same ones the House holds: site
// is its construction, built and upgraded are builds[0] and builds[1].
struct Plot {
    House* house = nullptr;
    GameObject* site = nullptr;
    GameObject* built = nullptr;
    GameObject* upgraded = nullptr;
};

// A bundle of plain pointers that frees nothing. Copies point at the same objects and share the
// two sprites.
struct City {
    CoinManager* coins = nullptr;
    Transform* coinCounter = nullptr;  // the container the shakes act on
    HouseUI* houses = nullptr;
    Image* buildButton = nullptr;
    Image* upgradeButton = nullptr;
    std::vector<Plot> plots;
    ConstructionUI* constructions = nullptr;
    Image* buyButton = nullptr;
    std::vector<Construction*> stations;
    Upgrades* catalogue = nullptr;
    std::vector<Upgrade*> upgrades;  // "hp", "attack", "offline", then any extra ids
    // Two separate sprites, shared by the catalogue and both panels, so a test can tell the two
    // states apart by comparing pointers.
    std::shared_ptr<Sprite> off = std::make_shared<Sprite>(), on = std::make_shared<Sprite>();
    GameObject* fxBuild = nullptr;
    GameObject* fxStat = nullptr;
    GameObject* fxOffline = nullptr;

    // Compares ids in list order and returns the first match, or null for an id that was not
    // built, so check the result before using an extra id.
    Upgrade* upgrade(const std::string& id) const {
        for (Upgrade* u : upgrades)
            if (u->id == id) return u;
        return nullptr;
    }
    Text* buildText(int i) const { return Seller::ButtonText(buildButton, i); }
};

// Build fills this by position from its parameters, so the fields must keep the same order as the
// parameters.
struct Options {
    int plots = 3;
    std::vector<int> stationPrices;          // ids "offline", "missions", then "extraN"
    std::vector<std::string> extraUpgrades;  // buttons beyond the three stats
};

inline City Build(int plots = 3, std::vector<int> stationPrices = {500, 300},
                  std::vector<std::string> extraUpgrades = {}) {
    Options o{plots, std::move(stationPrices), std::move(extraUpgrades)};
    Scene& s = SceneManager::GetActiveScene();
    City C;
    s.BeginBuild();
    GameObject* catalogue = s.CreateGameObject("Upgrades");
    C.catalogue = catalogue->AddComponent<Upgrades>();
    // Id, starting value and starting price. The purchase test starts its store with the same
    // numbers: "hp" 3, "attack" 10, "offline" 10, each at a price of 100.
    C.catalogue->upgrades = {{"hp", 3, 100}, {"attack", 10, 100}, {"offline", 10, 100}};
    C.catalogue->upgradeOffOn = {C.off, C.on};
    C.fxStat = s.CreateGameObject("UpgradeFx0");
    C.fxStat->transform()->SetPosition({0, 2, 0});
    C.fxOffline = s.CreateGameObject("UpgradeFx1");
    C.catalogue->upgradeFx0 = C.fxStat;
    C.catalogue->upgradeFx1 = C.fxOffline;
    // Stands 3 units above the first station, which is at (-12, 0, 8). City keeps no pointer to
    // it, so it has to be found by its name.
    GameObject* marker = s.CreateGameObject("Offline_02");
    marker->transform()->SetPosition({-12, 3, 8});

    GameObject* canvas = s.CreateGameObject("UI");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    Transform* ui = canvas->transform();
    GameObject* counter = UiObject(s, "Coins", ui, {0, 560});
    C.coinCounter = counter->transform();
    // The manager sits on the canvas while its text sits under the counter, so a shake of the
    // counter moves the text but not the whole interface.
    C.coins = canvas->AddComponent<CoinManager>();
    C.coins->coinsTxt = Label(s, "CoinsTxt", counter->transform());

    C.fxBuild = s.CreateGameObject("FxBuild");
    GameObject* housePanel = UiObject(s, "HousePanel", ui, {}, {600, 400});
    C.houses = housePanel->AddComponent<HouseUI>();
    C.houses->Fxbuild = C.fxBuild;
    C.houses->canbuyOffOn = {C.off, C.on};
    GameObject *badge1 = nullptr, *badge2 = nullptr;
    C.buildButton = PanelButton(s, "BuildHouse", housePanel->transform(), {0, -100}, &badge1);
    C.upgradeButton = PanelButton(s, "UpgradeHouse", housePanel->transform(), {0, 100}, &badge2);
    C.houses->buttonBuild = C.buildButton;
    C.houses->buttonUpgrade = C.upgradeButton;
    // Same order as the buttons: the build badge first, then the upgrade badge.
    C.houses->adImgs = {badge1, badge2};
    C.houses->offlineValues = {Label(s, "CoinsPerDay", housePanel->transform()),
                               Label(s, "CitizensPerDay", housePanel->transform())};

    for (int i = 0; i < o.plots; ++i) {
        Plot p;
        GameObject* go = s.CreateGameObject("House" + std::to_string(i + 1));
        go->transform()->SetPosition({6.0f * (float)i, 0, 20});
        p.house = go->AddComponent<House>();
        // Ids start at 1 while the plots vector starts at 0, so plots[0] is "House1" with id 1.
        p.house->id = i + 1;
        p.site = s.CreateGameObject("Construction", go->transform());
        p.built = s.CreateGameObject("Build", go->transform());
        p.upgraded = s.CreateGameObject("Build2", go->transform());
        p.house->construction = p.site;
        // The order matters: the first entry is the plain house, the second the upgraded one.
        p.house->builds = {p.built, p.upgraded};
        // Boards hang under the interface root and share one name across plots and stations, so
        // reach them through the component and not by name.
        p.house->priceText = Label(s, "PriceBoard", ui);
        p.house->citizenText = Label(s, "CitizenBoard", ui);
        C.plots.push_back(p);
    }

    GameObject* consPanel = UiObject(s, "ConstructionPanel", ui, {}, {600, 400});
    C.constructions = consPanel->AddComponent<ConstructionUI>();
    C.constructions->Fxbuild = C.fxBuild;
    C.constructions->canbuyOffOn = {C.off, C.on};
    GameObject* consBadge = nullptr;
    C.buyButton = PanelButton(s, "BuyConstruction", consPanel->transform(), {0, -100}, &consBadge);
    // The handler names its component and method as text, so renaming BuyUpgrade would still
    // compile here and has to be followed by hand.
    C.buyButton->GetComponent<Button>()->onClick.push_back({consPanel, "ConstructionUI", "BuyUpgrade", ""});
    C.constructions->buttonBuild = C.buyButton;
    C.constructions->adImg = consBadge;
    for (size_t i = 0; i < o.stationPrices.size(); ++i) {
        // The number in an extra id is its index, so the first extra station is "extra2".
        std::string id = i == 0 ? "offline" : i == 1 ? "missions" : "extra" + std::to_string(i);
        GameObject* go = s.CreateGameObject("Construction_" + id);
        go->transform()->SetPosition({-12, 0, 8.0f + 10.0f * (float)i});
        auto* c = go->AddComponent<Construction>();
        c->id = id;
        c->price = o.stationPrices[i];
        c->construction = s.CreateGameObject("Site", go->transform());
        c->build = s.CreateGameObject("Building", go->transform());
        c->priceText = Label(s, "PriceBoard", ui);
        C.stations.push_back(c);
    }

    std::vector<std::string> ids{"hp", "attack", "offline"};
    // Extras go behind the three stats, so upgrades[0] to upgrades[2] stay the same. Build adds no
    // catalogue entry for an extra id.
    ids.insert(ids.end(), o.extraUpgrades.begin(), o.extraUpgrades.end());
    float y = -400;
    for (const std::string& id : ids) {
        // Buttons go down in steps of 100: -400, -500 and -600 for the stats, and -700 for the
        // first extra.
        GameObject* go = UiObject(s, "Upgrade_" + id, ui, {0, y});
        y -= 100;
        go->AddComponent<Image>();
        go->AddComponent<Button>()->onClick.push_back({go, "Upgrade", "BuyUpgrade", ""});
        auto* u = go->AddComponent<Upgrade>();
        u->id = id;
        u->valueTxt = Label(s, "Value", go->transform());
        u->priceText = Label(s, "Price", go->transform());
        u->adImg = UiObject(s, "Ad", go->transform(), {80, 30}, {40, 40});
        C.upgrades.push_back(u);
    }
    // Comes after the last field is set, so the build closes on a fully wired city.
    s.EndBuild();
    return C;
}

// The level tests' clean slate (headless engine, store in memory, no services, seeded).
class SellerTest : public levelrig::LevelTest {
protected:
    // A fresh city for one case of a table: a new engine and store, the services with a
    // video available or not, the city built and started.
    City Fresh(bool videos, int plots, std::vector<int> stationPrices = {500, 300},
               std::vector<std::string> extraUpgrades = {}) {
        // The order counts: the store and the services are ready before the city is built, and the
        // first frame runs last, on the finished scene.
        Engine::Reset();
        Brevlo::Reset();
        PlayerPrefs::OpenInMemory();
        Videos(videos);
        City C = Build(plots, std::move(stationPrices), std::move(extraUpgrades));
        frames(1);
        return C;
    }
    // The simulated services with a video available (or not), one second long.
    static void Videos(bool available) {
        BrevloSettings s;
        s.provider = "simulated";
        s.videoAvailable = available;
        s.videoSeconds = 1;
        Brevlo::Configure(s);
    }
    // Replaces both amounts in the store instead of adding to them. Coins are stored as a float
    // and citizens as an int, the types the purchase test reads them with.
    static void Wallet(float coins, int citizens) {
        PlayerPrefs::SetFloat("coins", coins);
        PlayerPrefs::SetInt("citizens", citizens);
    }
};

}  // namespace sellerrig
