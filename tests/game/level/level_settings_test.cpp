// The real level files' kill options: a level template's settings reach the level manager
// as the template is built, early enough that every titan neck already reads them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"
#include "game/flow/GameManager.h"
#include "game/services/Brevlo.h"
#include "game/titans/TitanNeck.h"

namespace {

class LevelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/gf-levelsettings-XXXXXX";
        dir_ = mkdtemp(tmpl);
        Engine::Reset();
        Brevlo::Reset();
        ASSERT_TRUE(PlayerPrefs::Open(dir_));
        saved_ = Application::contentPath;
        Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
        InstallSceneFileLoader();
        Random::InitState(7);
    }
    void TearDown() override {
        SceneManager::Shutdown();
        PlayerPrefs::Close();
        Brevlo::Reset();
        Application::contentPath = saved_;
        std::filesystem::remove_all(dir_);
    }
    std::string dir_, saved_;
};

TEST_F(LevelFiles, LevelSettingsReachTheManagerBeforeTheTitansWake) {
    struct Case {
        int level;
        bool sliceable, face;
    };
    const Case cases[] = {
        {8, true, false},  {15, true, false}, {21, true, false},   // sliced titans
        {10, false, true}, {18, false, true},                      // face kills
        {1, false, false}, {9, false, false}, {22, false, false},  // plain, also right after a sliced one
        {26, true, false},  // past the list, the replayed template of level 8 brings its settings along
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        PlayerPrefs::SetInt("level", c.level);
        ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
        Scene& s = SceneManager::GetActiveScene();
        for (int i = 0; i < 3; ++i) Engine::Frame(1.0f / 60.0f);
        GameManager* gm = s.FindObjectOfType<GameManager>();
        ASSERT_NE(gm, nullptr);
        EXPECT_EQ(gm->sliceable, c.sliceable);
        EXPECT_EQ(gm->face, c.face);
        auto necks = s.FindObjectsOfType<TitanNeck>();
        ASSERT_FALSE(necks.empty()) << "a titan level";
        for (TitanNeck* n : necks) EXPECT_EQ(n->sliceable, c.sliceable) << n->gameObject()->name;
    }
}

}  // namespace
