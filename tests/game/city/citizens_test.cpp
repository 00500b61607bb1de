// The citizens' pool and the walkers on the street graph.
#include "game/city/Citizens.h"

#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "game/city/Citizen.h"
#include "game/city/Road.h"
#include "tests/game/city/city_rig.h"

using namespace cityrig;

namespace {
// Fixture for the citizens' pool and for walkers on a street graph built by hand. The tests call
// these helpers between BeginBuild and EndBuild, so the links between roads, set after AddRoad
// returns, are in place before the first frame runs.
class CitizensTest : public CityTest {
protected:
    Road* AddRoad(const std::string& name, Vector3 at) {
        GameObject* go = scene().CreateGameObject(name);
        go->transform()->SetPosition(at);
        return go->AddComponent<Road>();
    }
    // The figures become children of the pool object before the Citizens component is added, and
    // child order follows the number in their names.
    Citizens* AddPool(int figures) {
        GameObject* pool = scene().CreateGameObject("Citizens");
        for (int i = 0; i < figures; ++i) scene().CreateGameObject("Figure" + std::to_string(i), pool->transform());
        return pool->AddComponent<Citizens>();
    }
    // Gravity is off, so the walker needs no floor under it, and frozen rotation keeps contacts
    // from tipping or spinning it. The body and collider are in place before Citizen is added.
    Citizen* AddWalker(Vector3 at) {
        GameObject* go = scene().CreateGameObject("Walker");
        go->transform()->SetPosition(at);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->constraints = RigidbodyConstraints::FreezeRotation;
        rb->mass = 10;
        rb->drag = 2.5f;
        go->AddComponent<SphereCollider>()->radius = 0.3f;
        return go->AddComponent<Citizen>();
    }
    // Reads the figures in child order, so entry i belongs to Figure i.
    std::vector<bool> Shown(Citizens* c) {
        std::vector<bool> out;
        for (Transform* t : c->transform()->children()) out.push_back(t->gameObject()->activeSelf());
        return out;
    }
};
}  // namespace

TEST_F(CitizensTest, ThePoolShowsTheFirstFiguresUpToTheStoredCount) {
    struct Case {
        int citizens, shown;
    };
    // With five figures, a stored count of 40 shows all five and a count of -2 shows none.
    for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{5, 5}, Case{40, 5}, Case{-2, 0}}) {
        SCOPED_TRACE(c.citizens);
        // Each case gets a fresh engine and an empty in-memory save, and the count is stored
        // before the pool is built.
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::SetInt("citizens", c.citizens);
        scene().BeginBuild();
        Citizens* pool = AddPool(5);
        scene().EndBuild();
        frames(1);
        std::vector<bool> shown = Shown(pool);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(shown[(size_t)i], i < c.shown) << i;
        EXPECT_EQ(pool->citizens.size(), 5u);
        SceneManager::Shutdown();
    }
}

// The collect pays citizens and re-populates the pool: more figures, the same objects.
TEST_F(CitizensTest, ACollectOfThreeCitizensShowsTheFirstThreeFigures) {
    // The stored date and the device clock lie exactly one day apart.
    StoreDate({2026, 3, 14, 10, 0});
    DeviceClock::Set({2026, 3, 15, 10, 0});
    PlayerPrefs::SetInt("houses", 2);
    PlayerPrefs::SetInt("houses2", 1);
    OfflineEarnings* oe = BuildOffline();
    scene().BeginBuild();
    Citizens* pool = AddPool(6);
    scene().EndBuild();
    frames(2);
    // A copy of the child pointers, so the later comparison checks identity and order as well as
    // the number of figures.
    std::vector<Transform*> before = pool->transform()->children();
    EXPECT_EQ(pool->shown(), 0);
    // No frame runs between the collect and the checks, so the pool has to be refreshed by the
    // time this call returns.
    oe->CollectOfflineBonus();
    EXPECT_EQ(PlayerPrefs::GetInt("citizens"), 3);
    EXPECT_EQ(Shown(pool), (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_EQ(pool->transform()->children(), before) << "no figure is made or removed";
}

TEST_F(CitizensTest, TheWalkerStartsAtTheNearestNodeAndTiesKeepTheFirst) {
    scene().BeginBuild();
    Road* a = AddRoad("A", {4, 0, 0});
    Road* b = AddRoad("B", {-4, 0, 0});
    Road* far = AddRoad("Far", {30, 0, 0});
    a->connects = {far};
    b->connects = {far};
    far->connects = {a};
    // A and B are both 4 away from here, so the tie goes to A, created first. At x = -1 the
    // distances are 5 and 3, and B wins.
    Citizen* w = AddWalker({0, 0, 0});
    scene().EndBuild();
    EXPECT_EQ(w->CloseRoad(), a);
    w->transform()->SetPosition({-1, 0, 0});
    EXPECT_EQ(w->CloseRoad(), b);
    // Even the nearest node, Far at x = 30, is now 19,970 away.
    w->transform()->SetPosition({20000, 0, 0});
    EXPECT_EQ(w->CloseRoad(), nullptr) << "nothing within 10,000";
}

TEST_F(CitizensTest, AWalkerHeadsForItsNodeAndTakesANeighbourOnArrival) {
    // A fixed seed makes the random pace the same on every run.
    Random::InitState(7);
    scene().BeginBuild();
    Road* start = AddRoad("Start", {0, 0, 0.2f});
    Road* next = AddRoad("Next", {6, 0, 0});
    Road* after = AddRoad("After", {6, 0, 8});
    start->connects = {next};
    next->connects = {after};
    after->connects = {start};
    Citizen* w = AddWalker({0, 0, 0});
    scene().EndBuild();
    frames(2);
    // The first pace is halfway from 1750 to a draw from 1400..3500.
    EXPECT_GE(w->randSpeed, 1575);
    // The bounds are (1750 + 1400) / 2 = 1575 and (1750 + 3500) / 2 = 2625.
    EXPECT_LE(w->randSpeed, 2625);
    EXPECT_EQ(w->currentAim.get(), next) << "the start node is reached at once";
    seconds(3.0f);
    Vector3 p = w->transform()->position();
    EXPECT_GT(p.x, 1.0f) << "it walks towards the next node";
    // It turns to face where it moves.
    Vector3 f = w->transform()->forward();
    EXPECT_GT(f.x, 0.7f);
    seconds(6.0f);
    // Nine seconds may be enough to reach After as well, whose only neighbour is Start, so either
    // aim proves that Next was passed.
    EXPECT_TRUE(w->currentAim.get() == after || w->currentAim.get() == start) << "it reached Next and went on";
    EXPECT_GE(w->randSpeed, 1400);
    EXPECT_LE(w->randSpeed, 3500);
}

TEST_F(CitizensTest, AWalkerBlockedForThreeSecondsPicksANewGoal) {
    scene().BeginBuild();
    Road* goal = AddRoad("Goal", {10, 0, 0});
    Road* other = AddRoad("Other", {0, 0, 10});
    goal->connects = {other};
    other->connects = {goal};
    Citizen* w = AddWalker({0, 0, 0});
    // A wall between the walker and its goal.
    GameObject* wall = scene().CreateGameObject("Wall");
    wall->transform()->SetPosition({1, 0, 0});
    wall->AddComponent<BoxCollider>()->size = {0.4f, 4, 4};
    scene().EndBuild();
    // The wall's near face is at x = 1 - 0.2 = 0.8, so a sphere of radius 0.3 centred at 0.5
    // already touches it. Goal is 9.5 away and Other just over 10, so Goal is still the nearest
    // node.
    w->transform()->SetPosition({0.5f, 0, 0});
    frames(1);
    ASSERT_EQ(w->currentAim.get(), goal);
    // The two waits bracket the limit: at 2.8 s the goal must still stand, at 3.3 s it must have
    // changed. Goal links only to Other, so the new aim is certain.
    seconds(2.8f);
    EXPECT_EQ(w->currentAim.get(), goal);
    seconds(0.5f);
    EXPECT_EQ(w->currentAim.get(), other) << "a neighbour of the goal it could not reach";
}

// Arrival is judged on the ground plane: a node at the walker's x and z counts as reached
// whatever its height, while a node further along a street running in z does not.
TEST_F(CitizensTest, ANodeIsReachedOnTheGroundPlaneOnly) {
    struct Case {
        const char* what;
        Vector3 node;
        bool reachedAtOnce;
    };
    // The first node is 3 away in height but 0 on the ground, and the second about 0.42 away on
    // the ground.
    for (const Case& c : {Case{"straight above", {0, 3, 0}, true}, Case{"a hair to the side", {0.3f, 0, 0.3f}, true},
                          Case{"ahead along z", {0, 0, 6}, false}, Case{"ahead along x", {6, 0, 0}, false}}) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        PlayerPrefs::OpenInMemory();
        scene().BeginBuild();
        Road* first = AddRoad("First", c.node);
        // About 28 units off, so First is the nearest node in every case and the walker's starting
        // aim.
        Road* next = AddRoad("Next", {-20, 0, -20});
        first->connects = {next};
        next->connects = {first};
        Citizen* w = AddWalker({0, 0, 0});
        scene().EndBuild();
        // Two frames are too short to walk 6 units, so a changed aim means the node counted as
        // reached from where the walker stood.
        frames(2);
        EXPECT_EQ(w->currentAim.get(), c.reachedAtOnce ? next : first);
        SceneManager::Shutdown();
    }
}
