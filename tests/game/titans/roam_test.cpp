// Titans left alone on the real plaza levels roam: their probes meet the plaza's buildings
// and they turn by 45 or 90 degrees, instead of only turning about at an invisible fence.
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/physics/physics.h"
#include "game/player/PlayerController.h"
#include "titan_rig.h"

namespace {

using PlazaRoam = TitanWorld;

TEST_F(PlazaRoam, TitansOnThePlazasTakeSideTurnsNotOnlyAboutTurns) {
    for (int level : {13, 20}) {
        SCOPED_TRACE("level " + std::to_string(level));
        SceneManager::Shutdown();
        Engine::Reset();
        PlayerPrefs::SetInt("level", level);
        ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
        frames(2);
        // The hero is lifted far out of every titan's reach, so nothing but the probes turns them.
        PlayerController* pc = scene().FindObjectOfType<PlayerController>();
        ASSERT_NE(pc, nullptr);
        pc->play = false;
        pc->useGravity = false;
        pc->rb->SetIsKinematic(true);
        pc->rb->SetPosition({0, 900, 0});
        pc->transform()->SetPosition({0, 900, 0});
        std::map<TitanManager*, int> last;
        int side = 0, about = 0;
        for (int f = 0; f < 60 * 60; ++f) {
            frames(1);
            for (TitanManager* tm : scene().FindObjectsOfType<TitanManager>()) {
                auto it = last.find(tm);
                if (it != last.end() && it->second != tm->turnRot) {
                    int turn = std::abs(tm->turnRot - it->second);
                    (turn == 180 ? about : side)++;
                }
                last[tm] = tm->turnRot;
            }
        }
        EXPECT_GE(side, 3) << "side turns " << side << ", about turns " << about;
        std::printf("level %d: %d side turns, %d about turns\n", level, side, about);
    }
}

}  // namespace
