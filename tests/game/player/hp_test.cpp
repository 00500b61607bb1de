/*
 * Builds a row of 30 heart slots and checks how health is spread over them: how many hearts
 * start-up shows, how UpdateHP fills them, and how the row's scale punch follows Time::timeScale.
 * MakeRow runs the first frame itself, so a test has to save "hp" before calling it. One heart
 * stands for 50 health throughout.
 */
#include "game/player/HP.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/flow/GameManager.h"
#include "tests/content_world.h"

namespace {
// The lists run in parallel: fills[i] is the image inside hp->hearts[i], and visibleFills relies
// on that.
struct HeartRow {
    HP* hp = nullptr;
    std::vector<Image*> fills;
};

// A row of 30 slots, each with a filled heart image as its first child.
HeartRow MakeRow(bool hard) {
    Scene& s = SceneManager::GetActiveScene();
    s.CreateGameObject("GameManager")->AddComponent<GameManager>()->hard = hard;
    HeartRow row;
    s.BeginBuild();
    GameObject* go = s.CreateGameObject("Hearts");
    row.hp = go->AddComponent<HP>();
    for (int i = 0; i < 30; ++i) {
        GameObject* slot = s.CreateGameObject("Heart" + std::to_string(i), go->transform());
        GameObject* fill = s.CreateGameObject("Fill", slot->transform());
        auto* img = fill->AddComponent<Image>();
        img->fillAmount = 0.3f;  // whatever the scene had: start-up resets it
        row.fills.push_back(img);
        row.hp->hearts.push_back(slot->transform());
    }
    s.EndBuild();
    Engine::Frame(1.0f / 60);
    return row;
}

int shown(const HeartRow& r) {
    int n = 0;
    for (auto& h : r.hp->hearts) n += h->gameObject()->activeSelf();
    return n;
}

// Hidden slots are skipped, so comparing the result with a list checks the number of shown hearts
// as well as their fills.
std::vector<float> visibleFills(const HeartRow& r) {
    std::vector<float> out;
    for (size_t i = 0; i < r.fills.size(); ++i)
        if (r.hp->hearts[i]->gameObject()->activeSelf()) out.push_back(r.fills[i]->fillAmount);
    return out;
}

class HPTest : public ContentWorld {
protected:
    HPTest() { options.memoryStore = true; }
};
}  // namespace

TEST_F(HPTest, StartHeartsFollowTheSavedUpgrade) {
    struct Case {
        int saved;
        bool hard;
        int hearts;
    };
    // Here -1 means nothing is saved. The saved value is held to 1..30, so 0 gives 1 heart and 99
    // gives 30; hard mode gives 2 whether 5 or 1 was saved.
    for (const Case& c :
         {Case{-1, false, 1}, Case{0, false, 1}, Case{1, false, 1}, Case{3, false, 3}, Case{40, false, 30},
          Case{99, false, 30}, Case{2147483647, false, 30}, Case{5, true, 2}, Case{1, true, 2}}) {
        // A fresh store for each case keeps one case's saved value from reaching the next.
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        if (c.saved >= 0) PlayerPrefs::SetInt("hp", c.saved);
        HeartRow row = MakeRow(c.hard);
        EXPECT_EQ(row.hp->HPstart, c.hearts * 50) << c.saved;
        EXPECT_EQ(row.hp->HPnow, row.hp->HPstart);
        EXPECT_EQ(shown(row), c.hearts);
        for (float f : visibleFills(row)) EXPECT_EQ(f, 1.0f);
    }
}

TEST_F(HPTest, UpdateHPEmptiesFromTheRightWithHalves) {
    struct Case {
        int saved;
        bool hard;
        int now;
        std::vector<float> fills;
    };
    // 75 health is one full heart (50) and 25 / 50 = 0.5 of the second. Below zero counts as
    // empty, and health above the row's capacity just fills it: in hard mode 150 meets two hearts
    // worth 100.
    const std::vector<Case> cases = {
        {3, false, 150, {1, 1, 1}}, {3, false, 75, {1, 0.5f, 0}}, {3, false, 125, {1, 1, 0.5f}},
        {3, false, 0, {0, 0, 0}},   {3, false, -75, {0, 0, 0}},   {3, false, 25, {0.5f, 0, 0}},
        {1, false, 25, {0.5f}},     {5, true, 150, {1, 1}},       {3, false, 300, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("hp", c.saved);
        HeartRow row = MakeRow(c.hard);
        row.hp->HPnow = c.now;
        row.hp->UpdateHP();
        EXPECT_EQ(visibleFills(row), c.fills) << "health " << c.now;
        // Slots beyond the shown ones stay hidden and full.
        EXPECT_FALSE(row.hp->hearts.back()->gameObject()->activeSelf());
        EXPECT_EQ(row.fills.back()->fillAmount, 1.0f);
    }
}

TEST_F(HPTest, PunchFreezesAtTimeScaleZeroAndSettlesAtOne) {
    PlayerPrefs::SetInt("hp", 3);
    HeartRow row = MakeRow(false);
    Transform* t = row.hp->transform();
    row.hp->HPnow = 100;
    row.hp->UpdateHP();
    Engine::Frame(1.0f / 60);
    Engine::Frame(1.0f / 60);
    // Two frames after UpdateHP the punch is under way, so this scale differs from one and any
    // further movement would show.
    Vector3 during = t->localScale();
    EXPECT_NE(during, Vector3::one());
    Time::timeScale = 0;
    for (int i = 0; i < 120; ++i) Engine::Frame(1.0f / 60);
    EXPECT_EQ(t->localScale(), during);  // the revive countdown freezes it
    Time::timeScale = 1;
    for (int i = 0; i < 30; ++i) Engine::Frame(1.0f / 60);
    EXPECT_EQ(t->localScale(), Vector3::one());
}
