// The one test fixture of the game: what a headless run sets up before its first scene,
// made by the program's own AppInit with headless options, the game's real content folder
// and a throwaway save folder. Every facility starts from its reset state; a fixture that
// needs more builds on this one and changes `options` in its constructor (a seed, the
// store in memory, a screen size).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/app.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/services/Brevlo.h"

class ContentWorld : public ::testing::Test {
protected:
    ContentWorld() {
        options.headless = true;
        options.contentDir = std::string(GF_SOURCE_DIR) + "/content";
        options.language = "en";  // whatever the machine's locale
    }
    void SetUp() override {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/gf-content-XXXXXX";
        dir_ = mkdtemp(tmpl.data());
        options.saveDir = dir_;
        saved_ = Application::contentPath;
        std::string problem;
        if (bootGame)
            ASSERT_TRUE(AppInit(options, problem)) << problem;
        else
            ASSERT_TRUE(AppReset(options, problem)) << problem;
    }
    void TearDown() override {
        AppShutdown();
        Engine::Reset();
        Application::contentPath = saved_;
        std::filesystem::remove_all(dir_);
    }
    Scene& scene() { return SceneManager::GetActiveScene(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60.0f);
    }
    void seconds(float s) { frames((int)(s * 60 + 0.5f)); }

    AppOptions options;
    // false: everything AppInit does but the game's boot (services, language, the save set up
    // before the first scene), for tests of what a scene does on its own.
    bool bootGame = true;
    std::string dir_, saved_;
};
