// Small city fixtures built in the test: a headless world with an in-memory store and a
// set clock, and the pieces the offline page, the timed stations and the mission rows need.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/device_clock.h"
#include "engine/core/engine.h"
#include "engine/haptics/haptics.h"
#include "engine/input/input.h"
#include "engine/loc/loc.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/city/OfflineEarnings.h"
#include "game/services/Brevlo.h"

namespace cityrig {

class CityTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Input::Reset();
        Brevlo::Reset();
        Haptics::Reset();
        PlayerPrefs::OpenInMemory();
        // The real term table: the rows show the game's own texts.
        saved_ = Application::contentPath;
        Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
        Loc::Reset();
    }
    void TearDown() override {
        SceneManager::Shutdown();
        DeviceClock::Reset();
        Brevlo::Reset();
        Haptics::Reset();
        Application::contentPath = saved_;
        Loc::Reset();
    }
    std::string saved_;
    Scene& scene() { return SceneManager::GetActiveScene(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60.0f);
    }
    void seconds(float s) { frames((int)(s * 60 + 0.5f)); }

    // The stored date of the last evaluation.
    static void StoreDate(const LocalDateTime& t) {
        PlayerPrefs::SetInt("dateYear", t.year);
        PlayerPrefs::SetInt("dateMonth", t.month);
        PlayerPrefs::SetInt("dateDay", t.day);
        PlayerPrefs::SetInt("dateHour", t.hour);
        PlayerPrefs::SetInt("dateMinute", t.minute);
    }

    GameObject* Ui(const std::string& name, GameObject* parent) {
        GameObject* go = scene().CreateGameObject(name, parent ? parent->transform() : nullptr);
        go->AddComponent<RectTransform>();
        return go;
    }
    Text* AddText(const std::string& name, GameObject* parent) { return Ui(name, parent)->AddComponent<Text>(); }

    // The offline page as the city holds it: a layer whose first image dims the city, and the
    // page with its two counting texts.
    OfflineEarnings* BuildOffline() {
        scene().BeginBuild();
        GameObject* canvas = Ui("Canvas", nullptr);
        canvas->AddComponent<Canvas>();
        GameObject* layer = Ui("OfflineLayer", canvas);
        Ui("Backdrop", layer)->AddComponent<Image>()->color = Color{0, 0, 0, 0};
        GameObject* page = Ui("OfflinePage", layer);
        GameObject* host = scene().CreateGameObject("OfflineEarnings");
        auto* oe = host->AddComponent<OfflineEarnings>();
        oe->offlineBonusPage = page;
        oe->offlineBonusText = AddText("CoinAmount", page);
        oe->offlineCitizenText = AddText("CitizenAmount", page);
        scene().EndBuild();
        return oe;
    }
    static bool PageShown(OfflineEarnings* oe) {
        return oe->offlineBonusPage->transform()->parent()->gameObject()->activeSelf();
    }
};

}  // namespace cityrig
