// The real level files' kill options: a level template's settings reach the level manager
// as the template is built, early enough that every titan neck already reads them.
#include "game/flow/GameManager.h"
#include "game/titans/TitanNeck.h"
#include "game/titans/titan_rig.h"

namespace {

// The real content, headless (the titans' world, with the level scene loaded).
using LevelFiles = TitanWorld;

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
        Scene& s = scene();
        frames(3);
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
