// A small town built in the test: the switchboard, the panels' components, a walking
// character with a body and a head, and stations put together per case.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/assets/assets.h"
#include "engine/core/engine.h"
#include "engine/haptics/haptics.h"
#include "engine/input/input.h"
#include "engine/loc/loc.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/CityUI.h"
#include "game/city/ConstructionUI.h"
#include "game/city/HouseUI.h"
#include "game/city/PlayerCity.h"
#include "game/city/TimerUI.h"
#include "game/menu/MenuManagerUI.h"
#include "game/player/JoystickController.h"
#include "game/services/Brevlo.h"

namespace hubrig {

// SetUp builds the town and leaves the walker far from any station. A test adds stations, moves
// the walker with WalkTo and reads the result from the flags on cityUI and the current stations on
// the three panel components.
class HubTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Input::Reset();
        Brevlo::Reset();
        Haptics::Reset();
        Loc::Reset();
        PlayerPrefs::OpenInMemory();
        // The content path is global, so the old value is kept for TearDown to put back; otherwise
        // it would carry over into later tests.
        saved_ = Application::contentPath;
        Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
        Scene& s = scene();
        s.BeginBuild();
        GameObject* ui = s.CreateGameObject("CityCanvas");
        ui->AddComponent<RectTransform>();
        ui->AddComponent<Canvas>();
        cityUI = ui->AddComponent<CityUI>();
        // Pointers to the switchboard's own fields, so the loop can create a panel and store its
        // animator straight into the matching field.
        Ref<Animator>* panels[] = {&cityUI->homeAnim,     &cityUI->cityAnim,     &cityUI->constructionAnim,
                                   &cityUI->houseAnim,    &cityUI->houseBAnim,   &cityUI->offlineAnim,
                                   &cityUI->titanlabAnim, &cityUI->missionsAnim, &cityUI->timerAnim};
        for (Ref<Animator>* p : panels) {
            GameObject* panel = s.CreateGameObject("Panel", ui->transform());
            panel->AddComponent<RectTransform>();
            panel->AddComponent<CanvasGroup>();
            Animator* a = panel->AddComponent<Animator>();
            a->controller = Assets::Find<AnimatorController>("city_panel");
            *p = a;
        }
        GameObject* uis = s.CreateGameObject("PanelUIs");
        houseUI = uis->AddComponent<HouseUI>();
        consUI = uis->AddComponent<ConstructionUI>();
        timerUI = uis->AddComponent<TimerUI>();
        GameObject* soon = s.CreateGameObject("SoonTxt", ui->transform());
        soon->AddComponent<RectTransform>();
        soonTxt = soon->AddComponent<Text>();
        // Zero scale means the notice is not showing, which is what soonPlayed relies on.
        soon->transform()->SetLocalScale(Vector3::zero());
        menu = ui->AddComponent<MenuManagerUI>();
        menu->soonTxt = soonTxt;
        walker = s.CreateGameObject("Walker");
        // Well away from the origin, where the home panel shows, and from the stations, which the
        // tests place along z = 0.
        walker->transform()->SetPosition({0, 0, -30});
        Rigidbody* rb = walker->AddComponent<Rigidbody>();
        // Kinematic, so gravity and contacts do not move the walker and it stays where a test puts
        // it.
        rb->isKinematic = true;
        auto* body = walker->AddComponent<CapsuleCollider>();
        // Half the height is 0.95, so the capsule reaches from the ground at 0 up to 1.9.
        body->center = {0, 0.95f, 0};
        body->radius = 0.35f;
        body->height = 1.9f;
        walker->AddComponent<JoystickController>();
        pc = walker->AddComponent<PlayerCity>();
        // A second collider on the same character, from 1.3 to 1.9 high. Station boxes are 2 high,
        // so body and head are both inside one and must count as a single visitor.
        GameObject* head = s.CreateGameObject("Head", walker->transform());
        head->transform()->SetLocalPosition({0, 1.6f, 0});
        head->AddComponent<SphereCollider>()->radius = 0.3f;
        s.EndBuild();
        frames(2);
    }
    void TearDown() override {
        Engine::Reset();
        Brevlo::Reset();
        Application::contentPath = saved_;
    }
    static Scene& scene() { return SceneManager::GetActiveScene(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60.0f);
    }
    static void seconds(float s) { frames((int)(s * 60 + 0.5f)); }

    // A station object: a trigger box of `size`, a kinematic body unless told otherwise.
    GameObject* Station(const std::string& name, const std::string& tag, Vector3 at, float size = 2, bool body = true) {
        Scene& s = scene();
        s.BeginBuild();
        GameObject* go = s.CreateGameObject(name);
        go->tag = tag;
        go->transform()->SetPosition(at);
        // With body set to false the station has a trigger but no Rigidbody, the case the hub has
        // to ignore.
        if (body) go->AddComponent<Rigidbody>()->isKinematic = true;
        auto* box = go->AddComponent<BoxCollider>();
        box->isTrigger = true;
        // Centred 1 above the ground with a height of 2, the box covers 0 to 2. On the ground it
        // reaches half of size to each side.
        box->center = {0, 1, 0};
        box->size = {size, 2, size};
        s.EndBuild();
        return go;
    }
    // Jumps straight to the point without crossing what lies between, then runs a few frames so
    // that physics can report the stations entered and left.
    void WalkTo(Vector3 p, int n = 4) {
        walker->transform()->SetPosition(p);
        frames(n);
    }
    // Can be called again in the middle of a test to make a video appear or vanish.
    static void Video(bool available) {
        BrevloSettings b;
        b.provider = "simulated";
        b.videoAvailable = available;
        Brevlo::Configure(b);
    }
    // True as long as the text has any size, so a test sets the scale to zero before it looks for
    // a new notice.
    bool soonPlayed() const { return soonTxt->transform()->localScale().x > 0; }

    CityUI* cityUI = nullptr;
    HouseUI* houseUI = nullptr;
    ConstructionUI* consUI = nullptr;
    TimerUI* timerUI = nullptr;
    MenuManagerUI* menu = nullptr;
    Text* soonTxt = nullptr;
    GameObject* walker = nullptr;
    PlayerCity* pc = nullptr;
    std::string saved_;
};

}  // namespace hubrig
