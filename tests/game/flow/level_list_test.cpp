// The level list names template files and only the played one is read: a damaged template
// costs its own level (the next template is played, with one line saying why), never the
// scene or any other level.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/log.h"
#include "game/flow/GameManager.h"
#include "tests/content_world.h"

namespace fs = std::filesystem;

class LevelList : public ContentWorld {
protected:
    void SetUp() override {
        ContentWorld::SetUp();
        // A copy of the content with level 7's template cut off half way, as a failed write
        // or download leaves it.
        copy_ = dir_ + "/content";
        fs::copy(Application::contentPath, copy_, fs::copy_options::recursive);
        const std::string seven = copy_ + "/levels/07.json";
        const auto size = fs::file_size(seven);
        fs::resize_file(seven, size / 2);
        Application::contentPath = copy_;
        Log::SetSink([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        Log::SetSink(nullptr);
        ContentWorld::TearDown();
    }
    // The name of the level template built into the running scene, or "" when none.
    std::string builtTemplate() {
        for (const auto& o : scene().objects())
            if (o && !o->transform()->parent() && o->name.rfind("Level", 0) == 0) return o->name;
        return "";
    }
    std::string copy_;
    std::vector<std::string> lines_;
};

TEST_F(LevelList, ATruncatedTemplateLeavesEveryOtherLevelPlayable) {
    for (int saved = 1; saved <= 21; ++saved) {
        SCOPED_TRACE("saved level " + std::to_string(saved));
        lines_.clear();
        PlayerPrefs::SetInt("level", saved);
        ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
        GameManager* gm = scene().FindObjectOfType<GameManager>();
        ASSERT_TRUE(gm);
        // Level 7 plays the next template in the list; every other level its own.
        const int played = gm->level == 7 ? 8 : gm->level;
        char expected[32];
        std::snprintf(expected, sizeof expected, "Level%02d(Clone)", played);
        EXPECT_EQ(builtTemplate(), expected);
        std::vector<std::string> about7;
        for (const std::string& l : lines_)
            if (l.find("levels/07.json") != std::string::npos) about7.push_back(l);
        if (gm->level == 7) {
            EXPECT_EQ(about7.size(), 1u);
        } else {
            EXPECT_TRUE(about7.empty()) << about7.front();
        }
        frames(2);
        Input::QueuePointerDown(0, 360, 300);
        frames(1);
        Input::QueuePointerUp(0);
        frames(2);
        EXPECT_TRUE(gm->play) << "the level starts on the tap";
    }
}
