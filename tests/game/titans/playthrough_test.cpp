// A scripted play of the fifth level (the first with three titans, some swapped for females)
// in the real GAME scene: the hero is brought within range of each titan in turn, a quick
// tap on its neck hooks it, the rope reels the hero in and the touch kills the titan. Each
// kill pays its loot and counts, the bar fills, and the last one wins the level once.
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameManagerUI.h"
#include "game/flow/ProgressionBar.h"
#include "game/player/Grapple_Base.h"
#include "game/player/PlayerController.h"
#include "game/titans/TitanNeck.h"
#include "titan_rig.h"

namespace {

using LevelPlay = TitanWorld;

void tap(const Vector3& screen, std::function<void(int)> frames) {
    Input::QueuePointerDown(0, screen.x, screen.y);
    frames(1);
    Input::QueuePointerUp(0);
    frames(1);
}

TEST_F(LevelPlay, EveryTitanHookedAndKilledWinsTheLevelOnce) {
    Screen::width = 720;
    Screen::height = 1280;
    PlayerPrefs::SetInt("level", 5);
    // Hearts enough to shrug off the punches of titans the script walks the hero up to.
    PlayerPrefs::SetInt("hp", 30);
    ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
    auto step = [this](int n) { frames(n); };
    frames(10);
    GameManager* gm = scene().FindObjectOfType<GameManager>();
    PlayerController* pc = scene().FindObjectOfType<PlayerController>();
    ProgressionBar* bar = scene().FindObjectOfType<ProgressionBar>();
    ASSERT_TRUE(gm && pc && bar);
    // The level's own count: the kills below must empty it, and the last one alone wins.
    const int count = (int)scene().FindObjectsOfType<TitanManager>().size();
    ASSERT_GE(count, 2) << "a level with one titan cannot show that only the last kill wins";
    tap({360, 300, 0}, step);  // the first tap starts the run
    frames(10);

    float lastFill = bar->img ? bar->img->fillAmount : 0;
    Ref<ProgressionBar> barRef = bar;
    Ref<GameManager> gmRef = gm;
    bool killedMale = false, killedFemale = false;
    for (int k = 0; k < count; ++k) {
        ASSERT_TRUE(gmRef && barRef);
        auto alive = scene().FindObjectsOfType<TitanManager>();
        ASSERT_EQ(alive.size(), (size_t)(count - k));
        TitanManager* tm = alive[0];
        ASSERT_FALSE(tm->angry) << "no angry titans this early";
        (tm->female ? killedFemale : killedMale) = true;
        Ref<TitanManager> live = tm;
        TitanNeck* neck = tm->GetComponentInChildren<TitanNeck>();
        ASSERT_NE(neck, nullptr);
        const int loot = TitanNeck::Loot(tm->angry, tm->female);
        const float coins = PlayerPrefs::GetFloat("coins", 0);
        const int killed = PlayerPrefs::GetInt("titanskilled");
        // Bring the hero 30 units in front of the titan, level with its neck, facing it.
        Vector3 n = neck->transform()->position();
        Vector3 away = -tm->anim->transform()->up();  // the titan's facing
        away.y = 0;
        away = away.normalized();
        Vector3 at = n + away * 30 + Vector3{0, 2, 0};
        pc->rb->SetPosition(at);
        pc->rb->SetVelocity({});
        pc->transform()->SetRotation(Quaternion::LookRotation({-away.x, 0, -away.z}));
        frames(3);
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        bool dead = false;
        for (int attempt = 0; attempt < 3 && !dead; ++attempt) {
            // Aimed again right before the finger lifts: the titan walks and the camera follows.
            Vector3 aim = cam->WorldToScreenPoint(neck->transform()->position());
            Input::QueuePointerDown(0, aim.x, aim.y);
            frames(1);
            aim = Camera::main()->WorldToScreenPoint(neck->transform()->position());
            Input::QueuePointerMove(aim.x, aim.y);
            Input::QueuePointerUp(0);
            frames(1);
            for (int f = 0; f < 240 && !dead; ++f) {
                frames(1);
                dead = !live || !live->enabled();
            }
        }
        ASSERT_TRUE(dead) << "titan " << k << " was not reached";
        seconds(1.0f);
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("coins", 0), coins + (float)loot) << "titan " << k;
        EXPECT_EQ(PlayerPrefs::GetInt("titanskilled"), killed + 1);
        // The win takes the HUD (and its bar) down with the game screen.
        if (k == count - 1 && !barRef) break;
        EXPECT_EQ(bar->nbTitans, (float)(count - 1 - k));
        float fill = bar->img ? bar->img->fillAmount : 0;
        EXPECT_GT(fill, lastFill);
        lastFill = fill;
        if (k < count - 1) {
            EXPECT_FALSE(gm->end) << "the level ended before the last titan";
        }
    }
    GameManagerUI* ui = scene().FindObjectOfType<GameManagerUI>(true);
    ASSERT_NE(ui, nullptr);
    // The win comes once: the end platform is made a single time and the fail screen never shows.
    auto platforms = [&] {
        int n = 0;
        for (GameObject* go : scene().objects())
            n += go->name.rfind("EndPlatform", 0) == 0 || go->name.rfind("endPlatform", 0) == 0;
        return n;
    };
    seconds(0.3f);
    ASSERT_TRUE(gmRef);
    EXPECT_TRUE(gm->end) << "the last kill wins";
    EXPECT_GT(lastFill, 0.6f);
    EXPECT_FALSE(ui->FailUI && ui->FailUI->activeSelf());
    EXPECT_EQ(platforms(), 1);
    // Each kind killed is unlocked for the city, and only those.
    EXPECT_EQ(PlayerPrefs::GetInt("titan1"), killedMale ? 1 : 0);
    EXPECT_EQ(PlayerPrefs::GetInt("titan2"), killedFemale ? 1 : 0);
    EXPECT_EQ(PlayerPrefs::GetInt("titan3"), 0);
}

}  // namespace
