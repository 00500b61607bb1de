// The level manager's set-up: which template a level plays, the citizen to rescue and the
// titan kinds, on levels built in code.
#include <map>

#include "tests/game/level/level_rig.h"

using namespace levelrig;

// After the first run through, only the sixteen templates from index 4 to 19 repeat, so the index
// is (level - 5) % 16 + 4. Level 36 gives 31 % 16 + 4 = 19, and level 37 gives 32 % 16 + 4 = 4.
TEST(TemplateIndex, CyclesFromTheFifthTemplateOnceTheListRunsOut) {
    struct Case {
        int level, index;
    };
    std::vector<Case> cases;
    // On the first run through, each level simply takes the template at its own number less one.
    for (int l = 1; l <= 20; ++l) cases.push_back({l, l - 1});
    for (Case c : {Case{21, 4}, Case{22, 5}, Case{35, 18}, Case{36, 19}, Case{37, 4}, Case{52, 19}, Case{53, 4}})
        cases.push_back(c);
    for (const Case& c : cases) EXPECT_EQ(GameManager::TemplateIndex(c.level, 20), c.index) << "level " << c.level;
    // Five templates: the first four are played once, the fifth ever after.
    for (int l = 5; l < 12; ++l) EXPECT_EQ(GameManager::TemplateIndex(l, 5), 4) << l;
}

TEST(TemplateIndex, ShortListsStayInsideTheList) {
    // Four templates or fewer leave nothing to cycle through; the level still gets one.
    for (int n = 1; n <= 4; ++n)
        for (int l = 1; l <= 30; ++l) {
            int i = GameManager::TemplateIndex(l, n);
            EXPECT_GE(i, 0);
            EXPECT_LT(i, n);
        }
    // With no templates there is no valid index, and -1 says so.
    EXPECT_EQ(GameManager::TemplateIndex(3, 0), -1);
}

namespace {
// Looks at root objects only and returns the first match, or an empty string when no template was
// placed.
std::string playedTemplate() {
    for (GameObject* go : SceneManager::GetActiveScene().rootObjects())
        if (go->name.rfind("Template", 0) == 0) return go->name;
    return "";
}
}  // namespace

TEST_F(LevelTest, SavedLevelPicksItsTemplate) {
    struct Case {
        int saved;
        std::string name;
    };
    // For the level of 1,000,000,000, subtracting 5 and dividing by 16 leaves 11, and adding 4
    // gives template 15.
    for (const Case& c : {Case{1, "Template0(Clone)"}, Case{20, "Template19(Clone)"}, Case{21, "Template4(Clone)"},
                          Case{37, "Template4(Clone)"}, Case{-1, ""},
                          // an extreme stored level plays as level 1,000,000,000 would
                          Case{2147483647, "Template15(Clone)"}, Case{-2147483647 - 1, "Template19(Clone)"}}) {
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("level", c.saved);
        Templates t;
        Build(t, {20, 0});
        EXPECT_EQ(playedTemplate(), c.name) << c.saved;
        // The name above is only the first match; the count shows that no second copy was placed.
        EXPECT_EQ(CountNamed(c.name), c.name.empty() ? 0 : 1);
        Engine::Reset();
    }
}

TEST_F(LevelTest, LessOnboardingPlaysOneTemplateAheadWithoutTouchingTheSave) {
    BrevloSettings s;
    s.cohort = "Less Onboarding";
    // The cohort has to be set before Build, because the template is chosen while the level is set
    // up.
    Brevlo::Configure(s);
    PlayerPrefs::SetInt("level", 8);
    Level L = Build(tpl, {20, 0});
    EXPECT_EQ(playedTemplate(), "Template8(Clone)");
    // The manager works with the shifted level for the template, the citizen and the rest of its
    // set-up, while the save stays at 8.
    EXPECT_EQ(L.gm->level, 9);
    EXPECT_TRUE(L.gm->citizen);  // as level 9
    EXPECT_EQ(CountNamed("Citizen(Clone)"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 8);
    seconds(0.3f);
    EXPECT_EQ(L.bar->lvlC->text, "8");  // the HUD shows the saved level
    EXPECT_EQ(L.bar->lvlN->text, "9");
}

TEST_F(LevelTest, EmptyTemplateListPlaysTheSceneAsIs) {
    PlayerPrefs::SetInt("level", 3);
    Level L = Build(tpl, {0, 0, 2});
    EXPECT_EQ(playedTemplate(), "");
    EXPECT_EQ(L.gm->level, 3);
    // With nothing to put in their place, the titans already standing in the scene are kept.
    for (GameObject* t : L.sceneTitans) EXPECT_FALSE(t->destroyed());
}

TEST_F(LevelTest, CitizenNeverBeforeNineAlwaysOnNineThenBySeventyPercent) {
    for (int level = 1; level <= 9; ++level) {
        Random::InitState(3);
        // Up to level 9 the level alone decides the answer.
        EXPECT_EQ(GameManager::RollCitizen(level), level == 9) << level;
    }
    // From 10 on, one draw from the shared source decides.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // Seeding twice gives the test and RollCitizen the same first number, so they agree only
        // if the roll uses that first draw and compares it in the same way.
        Random::InitState(seed);
        bool expected = Random::value() < 0.7f;
        Random::InitState(seed);
        EXPECT_EQ(GameManager::RollCitizen(10 + (int)seed), expected) << seed;
    }
    int yes = 0;
    Random::InitState(11);
    for (int i = 0; i < 2000; ++i) yes += GameManager::RollCitizen(12);
    // Over 2000 rolls the share strays by about 0.01 as a rule, so 0.04 is wide enough to hold and
    // still tells 0.7 from 0.6 or 0.8.
    EXPECT_NEAR(yes / 2000.0, 0.7, 0.04);
}

TEST_F(LevelTest, CitizenStandsAheadAndToTheLeftOfThePlayer) {
    PlayerPrefs::SetInt("level", 9);
    Level L = Build(tpl, {10, 0});
    ASSERT_TRUE(L.gm->citizen);
    Npc* npc = SceneManager::GetActiveScene().FindObjectOfType<Npc>();
    ASSERT_NE(npc, nullptr);
    Vector3 at = npc->transform()->position();
    EXPECT_NEAR(at.x, -3, 1e-4f);
    EXPECT_NEAR(at.z, 15, 1e-4f);

    // Level 8 is the last one before the guaranteed citizen.
    for (int level : {1, 8}) {
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("level", level);
        Templates t;
        Level M = Build(t, {10, 0});
        EXPECT_FALSE(M.gm->citizen) << level;
        EXPECT_EQ(SceneManager::GetActiveScene().FindObjectOfType<Npc>(), nullptr) << level;
    }
}

namespace {
// What the four passes make of `count` titans for a level and mode, replayed from the
// same random source: the citizen's draw first (from level 10 on), then each pass draws
// once per titan standing, in scene order, where a replacement joins at the end.
std::map<std::string, int> expectedKinds(uint64_t seed, int level, bool hard, int count) {
    Random::InitState(seed);
    // Thrown away, but it must be drawn: without it every titan would be judged by its neighbour's
    // number.
    if (level >= 10) Random::value();
    std::vector<std::string> kinds((size_t)count, "Titan");
    // A draw at or under the threshold turns the titan into the first kind. Any other draw turns
    // it into the second kind or, when there is none, leaves it as it is.
    auto pass = [&](float threshold, const char* below, const char* above) {
        std::vector<std::string> kept, replaced;
        for (auto& k : kinds) {
            float v = Random::value();
            if (v <= threshold)
                replaced.push_back(below);
            else if (above)
                replaced.push_back(above);
            else
                kept.push_back(k);
        }
        // Order matters, as the next pass deals its draws out by position. If the first of Female,
        // Male, Male turns Angry, the list becomes Male, Male, Angry.
        kept.insert(kept.end(), replaced.begin(), replaced.end());
        kinds = kept;
    };
    // This pass names a kind for both outcomes, so no plain Titan is left after it. The later
    // passes change only some of the titans.
    if (level > 4) pass(0.4f, "Female", "Male");
    if (level > 7) pass(0.1f, "Angry", nullptr);
    // The passes add up. Above level 20 a titan escapes both Angry passes with a chance of 0.9 *
    // 0.8 = 0.72, and hard mode cuts that to about 0.07.
    if (level > 20) pass(0.2f, "Angry", nullptr);
    if (hard) pass(0.9f, "Angry", nullptr);
    std::map<std::string, int> out;
    for (auto& k : kinds) ++out[k];
    return out;
}

std::map<std::string, int> census() {
    std::map<std::string, int> out;
    for (TitanManager* t : SceneManager::GetActiveScene().FindObjectsOfType<TitanManager>()) {
        std::string n = t->gameObject()->name;
        // Cuts the seven characters of the clone suffix, so copies and originals are tallied under
        // the same names that expectedKinds uses.
        if (n.size() > 7 && n.compare(n.size() - 7, 7, "(Clone)") == 0) n = n.substr(0, n.size() - 7);
        ++out[n];
    }
    return out;
}
}  // namespace

TEST_F(LevelTest, TitanPassesByLevelAndMode) {
    struct Case {
        int level;
        bool hard;
    };
    // The levels sit on both sides of each threshold: 4 and 5, 7 and 8, 20 and 21. The hard cases
    // add the last pass to low, middle and high levels.
    for (const Case& c :
         {Case{1, false}, Case{4, false}, Case{5, false}, Case{7, false}, Case{8, false}, Case{20, false},
          Case{21, false}, Case{40, false}, Case{1, true}, Case{3, true}, Case{6, true}, Case{25, true}}) {
        for (uint64_t seed : {5u, 99u}) {
            Engine::Reset();
            PlayerPrefs::OpenInMemory();
            PlayerPrefs::SetInt("level", c.level);
            Templates t;
            // Seeded last before Build, so that no other draw comes between the seed and the
            // level's own set-up.
            Random::InitState(seed);
            Build(t, {40, 6, 0, c.hard});
            std::map<std::string, int> got = census();
            std::string what =
                "level " + std::to_string(c.level) + (c.hard ? " hard" : "") + " seed " + std::to_string(seed);
            // The whole tally has to match the replay, so an extra draw or a change in the order
            // of passes can show up here as well as a wrong threshold.
            EXPECT_EQ(got, expectedKinds(seed, c.level, c.hard, 6)) << what;
            int total = 0;
            for (auto& [k, n] : got) total += n;
            EXPECT_EQ(total, 6) << what << ": a replaced titan leaves at once";
            if (c.level <= 4 && !c.hard) {
                EXPECT_EQ(got["Titan"], 6) << what;
            }
            if (c.level > 4) {
                EXPECT_EQ(got.count("Titan"), 0u) << what << ": every titan is replaced from level 5";
            }
            Engine::Reset();
        }
    }
}

TEST_F(LevelTest, HardModeMakesMostTitansAngryAtAnyLevel) {
    int angry = 0, all = 0;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("level", 2);
        Templates t;
        Random::InitState(seed);
        // Level 2 is below the threshold of the other passes, so the 0.9 of hard mode is the only
        // chance at work.
        Build(t, {5, 10, 0, true});
        std::map<std::string, int> got = census();
        angry += got["Angry"];
        all += got["Angry"] + got["Titan"];
        Engine::Reset();
    }
    // Thirty seeds with ten titans each; the sum also shows that no other kind has appeared.
    EXPECT_EQ(all, 300);
    EXPECT_NEAR(angry / 300.0, 0.9, 0.05);
}

TEST_F(LevelTest, ReplacementTakesThePlaceScaleAndParentOfTheOldTitan) {
    // At level 6 only the Female or Male pass runs, and it replaces every enabled titan, so the
    // test holds whatever is drawn.
    PlayerPrefs::SetInt("level", 6);
    Scene& s = SceneManager::GetActiveScene();
    s.BeginBuild();
    GameObject* group = s.CreateGameObject("Group");
    // The group is moved off the origin so that local and world places differ: 5 + 1 puts the old
    // titan at x = 6.
    group->transform()->SetPosition({5, 0, 0});
    GameObject* old = s.CreateGameObject("Old", group->transform());
    old->AddComponent<TitanManager>();
    old->transform()->SetLocalPosition({1, 2, 3});
    old->transform()->SetLocalEulerAngles({0, 90, 0});
    old->transform()->SetLocalScale({2, 2, 2});
    GameObject* off = s.CreateGameObject("Resting", group->transform());
    off->AddComponent<TitanManager>()->SetEnabled(false);  // a disabled titan is never replaced
    s.EndBuild();
    // No templates and no titans from the rig, so the two made above are the only ones.
    Level L = Build(tpl, {0, 0});
    (void)L;
    EXPECT_TRUE(old->destroyed());
    EXPECT_FALSE(off->destroyed());
    // The resting titan and the copy: the old one has left its parent by the time Build returns.
    ASSERT_EQ(group->transform()->childCount(), 2);
    Transform* copy = nullptr;
    for (Transform* ch : group->transform()->children())
        if (ch->gameObject() != off && !ch->gameObject()->destroyed()) copy = ch;
    ASSERT_NE(copy, nullptr);
    // Either kind will do, as the draw is not seeded here.
    EXPECT_TRUE(copy->gameObject()->name == "Male(Clone)" || copy->gameObject()->name == "Female(Clone)");
    EXPECT_NEAR(Vector3::Distance(copy->position(), {6, 2, 3}), 0, 1e-4f);
    EXPECT_NEAR(copy->eulerAngles().y, 90, 1e-3f);
    EXPECT_EQ(copy->localScale(), Vector3(2, 2, 2));
}
