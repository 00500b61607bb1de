// Dressing and level tools: hair styles, footprints, titan cages, the titan and material
// swaps, and the arrow that finds the last titan.
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "game/flow/ProgressionBar.h"
#include "game/player/Grapple_Base.h"
#include "game/player/PlayerController.h"
#include "game/titans/Arrow.h"
#include "game/titans/Face.h"
#include "game/titans/Footprint.h"
#include "game/titans/TitanNeck.h"
#include "titan_rig.h"

namespace {

using Dressing = TitanWorld;

// Each pass builds a fresh hair object, lets its component start in one frame and counts the
// active children. The tally in shown outlives the runs: if the pick among three styles is even,
// the chance that some style misses all 60 runs is about 3 × (2/3)^60, far below one in a billion,
// so the last check does not fail by bad luck. A single child must show every time.
TEST_F(Dressing, HaircutShowsExactlyOneChildAndEveryStyleComesUp) {
    for (int children : {1, 3}) {
        std::vector<int> shown((size_t)children, 0);
        for (int run = 0; run < 60; ++run) {
            Scene& s = scene();
            s.BeginBuild();
            GameObject* hair = s.CreateGameObject("Hair");
            hair->AddComponent<Haircut>();
            for (int i = 0; i < children; ++i) s.CreateGameObject("Style" + std::to_string(i), hair->transform());
            s.EndBuild();
            frames(1);
            int on = 0;
            for (int i = 0; i < children; ++i)
                if (hair->transform()->GetChild(i)->gameObject()->activeSelf()) {
                    ++on;
                    ++shown[(size_t)i];
                }
            ASSERT_EQ(on, 1);
            Destroy(hair);
            frames(1);
        }
        for (int n : shown) EXPECT_GT(n, 0);
    }
}

// Two ways of being locked are covered: titan2 and titan4 are stored as 0, while titan3 is left
// unwritten. The cage for an id sits at index id - 1, so cages[2] is the one whose key has no
// value.
TEST_F(Dressing, TitanCagesShowOnlyUnlockedKinds) {
    PlayerPrefs::SetInt("titan1", 1);
    PlayerPrefs::SetInt("titan2", 0);
    PlayerPrefs::SetInt("titan4", 0);
    Scene& s = scene();
    s.BeginBuild();
    std::vector<GameObject*> cages;
    for (int id : {1, 2, 3, 4}) {
        GameObject* c = s.CreateGameObject("Cage" + std::to_string(id));
        // The id is filled in before EndBuild, so the cage has it by the first frame, when the
        // checks expect the choice between shown and hidden to be made.
        c->AddComponent<Titancage>()->id = id;
        cages.push_back(c);
    }
    s.EndBuild();
    frames(1);
    EXPECT_TRUE(cages[0]->activeSelf());
    EXPECT_FALSE(cages[1]->activeSelf());
    EXPECT_FALSE(cages[2]->activeSelf()) << "never set means locked";
    EXPECT_FALSE(cages[3]->activeSelf());
}

TEST_F(Dressing, FootprintsFadeAndGoButNeverOnIgnoreRaycast) {
    // The print lives in the template store, outside the scene, so the searches below find only
    // the copies that a footstep makes.
    GameObject* print = TemplateStore().CreateGameObject("Print");
    print->AddComponent<SpriteRenderer>();
    Scene& s = scene();
    s.BeginBuild();
    GameObject* hero = s.CreateGameObject("Hero");
    auto* rb = hero->AddComponent<Rigidbody>();
    rb->useGravity = false;
    hero->AddComponent<Grapple_Base>();
    hero->AddComponent<PlayerController>()->SetEnabled(false);  // stands where it is put
    hero->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
    GameObject* foot = s.CreateGameObject("Foot", hero->transform());
    auto* trigger = foot->AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    // Starts off so that the check after the first frame can only pass if Footprint itself
    // switched the collider on.
    trigger->SetEnabled(false);
    foot->AddComponent<Footprint>()->footprint = print;
    s.EndBuild();
    frames(1);
    EXPECT_TRUE(trigger->enabled()) << "switched on at start";
    // Matches on the start of the name, so a copy with something added after "Print" still counts.
    auto prints = [&] {
        int n = 0;
        for (SpriteRenderer* sr : scene().FindObjectsOfType<SpriteRenderer>())
            n += sr->gameObject()->name.rfind("Print", 0) == 0;
        return n;
    };
    Block({0, 0, 0}, {2, 0.2f, 2}, "Ignore Raycast");
    frames(3);
    EXPECT_EQ(prints(), 0);
    // The transform and the body are moved together, so neither pulls the hero back to the old
    // place. The new spot is still empty, and the ordinary block appears there only three frames
    // later, which leaves that block as the one cause of a print.
    hero->transform()->SetPosition({0, 0, 20});
    rb->SetPosition({0, 0, 20});
    frames(3);
    Block({0, 0, 20}, {2, 0.2f, 2});
    frames(3);
    ASSERT_EQ(prints(), 1);
    SpriteRenderer* sr = nullptr;
    for (SpriteRenderer* r : scene().FindObjectsOfType<SpriteRenderer>())
        if (r->gameObject()->name.rfind("Print", 0) == 0) sr = r;
    EXPECT_LT(Quaternion::Angle(sr->transform()->rotation(), hero->transform()->rotation()), 0.1f);
    // The waits add up to 0.2, 0.6 and 1.1 s, plus at most the three frames in which the print
    // appeared. They fall in the fully visible stretch, in the fade and after the end.
    seconds(0.2f);
    EXPECT_FLOAT_EQ(sr->color.a, 1) << "fully visible for a quarter second";
    seconds(0.4f);
    EXPECT_LT(sr->color.a, 0.9f);
    // The pointer sr must not be read after this wait, because the print it belongs to is gone by
    // then.
    seconds(0.5f);
    EXPECT_EQ(prints(), 0) << "gone after a second";
}

TEST_F(Dressing, ReplaceTitansSwapsLiveTitansOnlyAndMaterialsSwapBelowTheTool) {
    TitanManager* live = Spawn("titan_male", {10, 0, 0});
    TitanManager* off = Spawn("titan_male", {-10, 0, 0});
    off->SetEnabled(false);
    // The heading of 45 degrees and the x of 10 differ from a default pose, so the checks below
    // show that the replacement took over the old titan's place and turn.
    live->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    frames(1);
    std::string err;
    GameObject* tool = scene().CreateGameObject("Tools");
    auto* ed = tool->AddComponent<LevelEditor>();
    ed->titanToReplace = const_cast<GameObject*>(LoadTemplate("prefabs/titan_angry.json", &err));
    ed->ReplaceTitans();
    frames(1);
    auto titans = scene().FindObjectsOfType<TitanManager>(true);
    // Two means one angry newcomer plus the disabled titan: the live one was really replaced and
    // not merely joined by a copy.
    ASSERT_EQ(titans.size(), 2u);
    int angry = 0;
    for (TitanManager* t : titans)
        if (t->angry) {
            ++angry;
            EXPECT_NEAR(t->transform()->position().x, 10, 1e-4f);
            EXPECT_LT(Quaternion::Angle(t->transform()->rotation(), Quaternion::Euler(0, 45, 0)), 0.1f);
        }
    EXPECT_EQ(angry, 1);
    EXPECT_NE(std::find(titans.begin(), titans.end(), off), titans.end()) << "the disabled one stays";

    GameObject* a = scene().CreateGameObject("Rock", tool->transform());
    a->AddComponent<MeshRenderer>();
    ed->materialReplacing = Material(Color(0.2f, 0.3f, 0.4f, 1), "Rock");
    ed->ReplaceMaterials();
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->materials[0].color, Color(0.2f, 0.3f, 0.4f, 1));
}

// RandomTrees is called directly and its results are read at once, without running a frame. Width
// and depth must be exactly equal, so both come from one value, and only the turn about the
// vertical axis may differ from zero.
TEST_F(Dressing, RandomTreesScaleAndHeadEveryChild) {
    GameObject* forest = scene().CreateGameObject("Forest");
    for (int i = 0; i < 20; ++i) scene().CreateGameObject("Tree", forest->transform());
    forest->AddComponent<RandomizeChildren>()->RandomTrees();
    for (int i = 0; i < 20; ++i) {
        Transform* t = forest->transform()->GetChild(i);
        Vector3 s = t->localScale();
        EXPECT_EQ(s.x, s.z);
        EXPECT_GE(s.x, 1.5f);
        EXPECT_LE(s.y, 3.0f);
        Vector3 e = t->eulerAngles();
        EXPECT_NEAR(e.x, 0, 1e-3f);
        EXPECT_NEAR(e.z, 0, 1e-3f);
        // The angle has been through a rotation and back, hence the tolerance. A heading of
        // 359.999 rounds to 360 and passes as well.
        EXPECT_NEAR(e.y, std::round(e.y), 1e-2f) << "whole degrees";
    }
}

// A renderer's enabled flag decides whether its whole object is active: A is disabled beforehand
// and must end up inactive, B stays on.
TEST_F(Dressing, ToolEditorMatchesMeshObjectsToTheirRenderers) {
    GameObject* root = scene().CreateGameObject("Rig");
    GameObject* a = scene().CreateGameObject("A", root->transform());
    GameObject* b = scene().CreateGameObject("B", root->transform());
    a->AddComponent<SkinnedMeshRenderer>()->SetEnabled(false);
    b->AddComponent<SkinnedMeshRenderer>();
    root->AddComponent<ToolEditor>()->SetActiveMeshes();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
}

// Build makes the bar, the hero and the arrow in one go, and the pointers belong to the scene it
// built last. The arrow is a child of the hero, two units up, so moving or turning the hero
// carries it along. The hero's body is kinematic, which leaves its pose to the test.
class ArrowTest : public TitanWorld {
protected:
    Arrow* arrow = nullptr;
    ProgressionBar* bar = nullptr;
    Transform* hero = nullptr;
    void Build(int level) {
        // Stored before anything is built, so that each component already finds the level when it
        // starts.
        PlayerPrefs::SetInt("level", level);
        Scene& s = scene();
        s.BeginBuild();
        bar = s.CreateGameObject("Bar")->AddComponent<ProgressionBar>();
        GameObject* h = s.CreateGameObject("Hero");
        auto* rb = h->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->isKinematic = true;
        h->AddComponent<Grapple_Base>();
        h->AddComponent<PlayerController>();
        hero = h->transform();
        GameObject* a = s.CreateGameObject("Arrow", hero);
        a->transform()->SetLocalPosition({0, 2, 0});
        arrow = a->AddComponent<Arrow>();
        s.EndBuild();
    }
};

TEST_F(ArrowTest, NoArrowOnTheFirstTwoLevels) {
    for (int level : {1, 2}) {
        SceneManager::Shutdown();
        Engine::Reset();
        Build(level);
        frames(2);
        // Looked up in the scene rather than through the arrow field, because that pointer dangles
        // once the object has been removed.
        EXPECT_EQ(scene().FindObjectOfType<Arrow>(), nullptr) << level;
    }
}

TEST_F(ArrowTest, PopsInForTheLastFarTitanAndOutWhenNearAndAhead) {
    Build(3);
    // 141.42 on both axes is 200 units away (141.42 × √2) at a heading of 45 degrees. The other
    // titan stands 300 units behind the hero, so this one is the nearest.
    TitanManager* t = Spawn("titan_male", {141.42f, 0, 141.42f});
    t->SetEnabled(false);  // stands still
    TitanManager* other = Spawn("titan_male", {0, 0, -300});
    other->SetEnabled(false);
    frames(2);
    bar->nbTitans = 2;
    frames(20);
    EXPECT_FALSE(arrow->enable) << "two titans alive";
    EXPECT_EQ(arrow->transform()->localScale(), Vector3::zero());
    // The count is lowered by hand while both titans still stand in the scene: the arrow goes by
    // the bar's number, and then picks the nearer of the two necks.
    bar->nbTitans = 1;
    frames(20);
    EXPECT_TRUE(arrow->enable);
    EXPECT_NEAR(arrow->transform()->localScale().x, 1, 1e-3f);
    EXPECT_EQ(arrow->curTM.get(), t->GetComponentInChildren<TitanNeck>()->transform()) << "points at the nearest neck";
    // Nearer but still off to the side: stays in.
    hero->SetPosition({60, 0, 60});
    hero->SetRotation(Quaternion::Euler(0, -60, 0));
    frames(20);
    EXPECT_TRUE(arrow->enable);
    // Near and straight ahead: out.
    hero->SetRotation(Quaternion::LookRotation(t->GetComponentInChildren<TitanNeck>()->transform()->position() -
                                               arrow->transform()->position()));
    frames(20);
    EXPECT_FALSE(arrow->enable);
}

}  // namespace
