// The game's real content folder, headless, with a throwaway save folder: what a run sets up
// before its first scene. Test fixtures that load the real scenes and templates build on it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "game/services/Brevlo.h"

class ContentWorld : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/gf-content-XXXXXX";
        dir_ = mkdtemp(tmpl.data());
        Engine::Reset();
        Input::Reset();
        Brevlo::Reset();
        ASSERT_TRUE(PlayerPrefs::Open(dir_));
        saved_ = Application::contentPath;
        Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
        InstallSceneFileLoader();
    }
    void TearDown() override {
        SceneManager::Shutdown();
        PlayerPrefs::Close();
        Brevlo::Reset();
        Application::contentPath = saved_;
        std::filesystem::remove_all(dir_);
    }
    Scene& scene() { return SceneManager::GetActiveScene(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame(1.0f / 60.0f);
    }
    void seconds(float s) { frames((int)(s * 60 + 0.5f)); }

    std::string dir_, saved_;
};
