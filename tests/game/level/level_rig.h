// A small level built in code: the level manager with its templates, the screens, the
// progress bar, the coin counter and a running character on flat ground.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/haptics/haptics.h"
#include "engine/input/input.h"
#include "engine/loc/loc.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/CoinFx.h"
#include "game/city/CoinManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameManagerUI.h"
#include "game/flow/ProgressionBar.h"
#include "game/player/Grapple_Base.h"
#include "game/player/PlayerController.h"
#include "game/services/Brevlo.h"
#include "game/titans/Npc.h"
#include "game/titans/TitanManager.h"
#include "tests/content_world.h"

namespace levelrig {

// seconds() turns a time into frames with a plain 60, so this step and that factor have to change
// together.
constexpr float kFrame = 1.0f / 60;

// Runs the engine in fixed steps, so a test's timing doesn't depend on the machine's clock. A
// count of zero or less runs nothing.
inline void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kFrame);
}
// The added half makes the cast round to the nearest frame instead of cutting down: 1.5 s gives
// 90.5 and so 90 frames. Without it a product a hair under a whole number would lose a frame.
inline void seconds(float s) { frames((int)(s * 60 + 0.5f)); }

// Templates live in a store scene of their own, as the files' templates do.
struct Templates {
    // Build stores raw pointers to objects made in this scene in the level manager, so a Templates
    // object has to outlive the levels built from it.
    std::unique_ptr<Scene> store = std::make_unique<Scene>("templates");
    // Marked before Make can be called, so no template is ever created in an unmarked scene.
    Templates() { store->isTemplateStore = true; }
    GameObject* Make(const std::string& name) { return store->CreateGameObject(name); }
    GameObject* Titan(const std::string& name) {
        GameObject* go = Make(name);
        go->AddComponent<TitanManager>();
        return go;
    }
};

// An aggregate that tests fill by position: {0, 0} sets templates and titansPerTemplate and leaves
// the rest at their defaults. Reordering the fields would silently change what those tests build.
struct Options {
    int templates = 0;  // level templates, each named "TemplateN" with one titan
    int titansPerTemplate = 0;
    int sceneTitans = 0;  // titans placed in the scene itself
    bool hard = false;
    // When false, the ground, the character and the camera are all left out and Level::pc stays
    // null.
    bool withPlayer = true;
    // When false, every screen, bar and coin pointer in Level stays null; a test that reads them
    // needs this on.
    bool withScreens = true;
};

// Borrowed pointers into the active scene. They go stale once that scene is gone, and those of a
// part switched off in Options stay null; gm is set in every build.
struct Level {
    GameManager* gm = nullptr;
    GameManagerUI* ui = nullptr;
    ProgressionBar* bar = nullptr;
    CoinManager* coins = nullptr;
    PlayerController* pc = nullptr;
    GameObject* winUI = nullptr;
    GameObject* failUI = nullptr;
    GameObject* menuUI = nullptr;
    GameObject* nextLevelTxt = nullptr;
    std::vector<GameObject*> sceneTitans;
};

// Anchors on the parent's opposite corners with a zero sizeDelta stretch the panel over the whole
// parent, whatever its size.
inline GameObject* Panel(Scene& s, const std::string& name, Transform* parent) {
    GameObject* go = s.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    return go;
}

inline Text* Label(Scene& s, const std::string& name, Transform* parent) {
    GameObject* go = s.CreateGameObject(name, parent);
    go->AddComponent<RectTransform>()->sizeDelta = {300, 60};
    return go->AddComponent<Text>();
}

// The position is relative to the button's anchor. The click handler is left empty; the caller
// adds it through the returned Button.
inline Button* AddButton(Scene& s, const std::string& name, Transform* parent, Vector2 at) {
    GameObject* go = s.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = {200, 80};
    go->AddComponent<Image>();
    return go->AddComponent<Button>();
}

// Builds the level; the manager wakes (and builds its level) at the end, as in a scene file.
inline Level Build(Templates& tpl, const Options& o) {
    Scene& s = SceneManager::GetActiveScene();
    Level L;
    // Components added from here on don't wake until EndBuild, which is why fields can be filled
    // in after AddComponent, in any order.
    s.BeginBuild();
    GameObject* gmGo = s.CreateGameObject("GameManager");
    L.gm = gmGo->AddComponent<GameManager>();
    L.gm->hard = o.hard;
    // With templates 2 and titansPerTemplate 3 this registers "test-levels/Template0.json" and
    // "test-levels/Template1.json", each with titans at x 0, 10 and 20.
    for (int i = 0; i < o.templates; ++i) {
        GameObject* t = tpl.Make("Template" + std::to_string(i));
        for (int k = 0; k < o.titansPerTemplate; ++k) {
            GameObject* titan = tpl.store->CreateGameObject("Titan", t->transform());
            titan->AddComponent<TitanManager>();
            titan->transform()->SetLocalPosition({10.0f * (float)k, 0, 50});
        }
        // Here the path is a key and not a file to read: AddTemplate ties it to the object just
        // made, and the manager's list gets the same string, so the two must match exactly.
        const std::string path = "test-levels/" + t->name + ".json";
        AddTemplate(path, t);
        L.gm->levels.push_back(path);
    }
    // These are filled even when no level templates are asked for.
    L.gm->titanMale = tpl.Titan("Male");
    L.gm->titanFemale = tpl.Titan("Female");
    L.gm->titanAngry = tpl.Titan("Angry");
    L.gm->npc = tpl.Make("Citizen");
    L.gm->npc->AddComponent<Npc>();
    L.gm->endPlatform = tpl.Make("EndPlatform");

    if (o.withPlayer) {
        GameObject* ground = s.CreateGameObject("Ground");
        ground->layer = LayerMask::NameToLayer("Ground");
        // The box is 1 high and centred at -0.5, so its top lies at y 0. It covers x from -20 to
        // 20 and z from -100 to 300.
        ground->transform()->SetPosition({0, -0.5f, 100});
        ground->AddComponent<BoxCollider>()->size = {40, 1, 400};

        GameObject* p = s.CreateGameObject("Player");
        p->tag = "Player";
        p->layer = LayerMask::NameToLayer("Player");
        auto* rb = p->AddComponent<Rigidbody>();
        rb->useGravity = false;
        // Keeps the body in the simulation even if it comes to rest.
        rb->canSleep = false;
        auto* box = p->AddComponent<BoxCollider>();
        box->size = {0.8f, 1.8f, 0.8f};
        // Half the box's height, which puts its underside at the character's origin and so right
        // on the ground's top at y 0.
        box->center = {0, 0.9f, 0};
        p->AddComponent<Grapple_Base>();
        L.pc = p->AddComponent<PlayerController>();
        // Has to name the layer the ground was given above, or the controller's mask would not
        // include the floor.
        L.pc->layer = LayerMask::GetMask({"Ground"});
        L.pc->deltaGround = 1.2f;
        GameObject* rotor = s.CreateGameObject("Rotor2", p->transform());
        rotor->transform()->SetLocalPosition({0, 1.3f, 0});
        L.pc->Rotor2 = rotor->transform();
        GameObject* cam = s.CreateGameObject("Main Camera", rotor->transform());
        cam->tag = "MainCamera";
        // Relative to the rotor, which itself sits at 1.3, so the camera starts 3.2 above the
        // character's origin and 5.6 behind it.
        cam->transform()->SetLocalPosition({0, 1.9f, -5.6f});
    }

    for (int i = 0; i < o.sceneTitans; ++i) {
        GameObject* t = s.CreateGameObject("SceneTitan" + std::to_string(i));
        t->AddComponent<TitanManager>();
        // Titan 0 stands at x 0, titan 1 at -10, titan 2 at -20.
        t->transform()->SetPosition({-10.0f * (float)i, 0, 80});
        L.sceneTitans.push_back(t);
    }

    if (o.withScreens) {
        GameObject* canvas = s.CreateGameObject("HUD");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        L.ui = canvas->AddComponent<GameManagerUI>();
        Transform* c = canvas->transform();
        GameObject* gameUI = Panel(s, "GameUI", c);
        L.menuUI = Panel(s, "MenuUI", c);
        Label(s, "StartTxt", L.menuUI->transform());
        L.winUI = Panel(s, "WinUI", c);
        L.failUI = Panel(s, "FailUI", c);
        L.ui->MenuUI = L.menuUI;
        L.ui->GameUI = gameUI;
        L.ui->WinUI = L.winUI;
        L.ui->FailUI = L.failUI;
        L.ui->ReviveUI = Panel(s, "ReviveUI", c);
        L.ui->BugUI = Panel(s, "BugUI", c);
        L.ui->BugSpecialUI = Panel(s, "BugSpecialUI", c);
        L.ui->completeTxt = Label(s, "CompleteTxt", L.winUI->transform());
        L.ui->tutoTxt = Label(s, "TutoTxt", gameUI->transform());
        L.ui->titanCount = Label(s, "TitanCount", gameUI->transform());
        Button* next = AddButton(s, "Next", L.winUI->transform(), {0, -200});
        // The target is looked up by component and method name, so the canvas must carry a
        // GameManagerUI and a renamed method has to be renamed here too.
        next->onClick.push_back({canvas, "GameManagerUI", "Next", ""});
        L.nextLevelTxt = Label(s, "NextLevelTxt", next->transform())->gameObject();
        AddButton(s, "Restart", L.failUI->transform(), {0, -200})
            ->onClick.push_back({canvas, "GameManagerUI", "Restart", ""});

        GameObject* bar = Panel(s, "Bar", gameUI->transform());
        bar->AddComponent<Image>()->fillAmount = 0.5f;  // whatever the file had: the set-up empties it
        L.bar = bar->AddComponent<ProgressionBar>();
        L.bar->lvlC = Label(s, "LvlC", bar->transform());
        L.bar->lvlN = Label(s, "LvlN", bar->transform());

        GameObject* coins = Panel(s, "Coins", gameUI->transform());
        // Lives on the canvas beside GameManagerUI, not on the Coins panel that holds its label
        // and icon.
        L.coins = canvas->AddComponent<CoinManager>();
        L.coins->coinsTxt = Label(s, "CoinsTxt", coins->transform());
        GameObject* icon = s.CreateGameObject("CoinIcon", coins->transform());
        auto* iconRt = icon->AddComponent<RectTransform>();
        iconRt->anchoredPosition = {300, 600};
        iconRt->sizeDelta = {50, 50};
        L.coins->coinsFxEnd = iconRt;
        GameObject* layer = Panel(s, "CoinFxLayer", c);
        // Switched off before the coin parent is made beneath it, so whatever is put there stays
        // inactive in the hierarchy until the layer is turned on.
        layer->SetActive(false);
        L.coins->coinFxParent = Panel(s, "CoinFxParent", layer->transform())->transform();
        // The coin is a template in the store scene, so it is not itself one of the level's
        // objects.
        GameObject* coinTpl = tpl.Make("Coin");
        coinTpl->AddComponent<RectTransform>()->sizeDelta = {90, 90};
        coinTpl->AddComponent<Image>();
        coinTpl->AddComponent<CoinFx>();
        L.coins->coinImg = coinTpl->GetComponent<Image>();
    }
    // Wakes what was added above, so every reference has to be assigned before this point.
    s.EndBuild();
    return L;
}

// Needs an exact name match and looks at the active scene only; templates in the store scene are
// not counted.
inline int CountNamed(const std::string& name) {
    int n = 0;
    for (GameObject* go : SceneManager::GetActiveScene().objects())
        if (go->name == name) ++n;
    return n;
}

class LevelTest : public ContentWorld {
protected:
    // Set in the constructor because GoogleTest runs it before SetUp. The fixed seed makes random
    // choices repeat from run to run.
    LevelTest() {
        options.memoryStore = true;
        options.seed = 7;
    }
    Templates tpl;
};

}  // namespace levelrig
