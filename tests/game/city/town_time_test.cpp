// The real town on a new game: the timed stations, the offline page, the citizens' pool, the
// street graph and the buttons scripts press are all in place and wired.
#include <algorithm>
#include <set>
#include <string>

#include "engine/core/device_clock.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "engine/ui/ui.h"
#include "game/city/Citizen.h"
#include "game/city/Citizens.h"
#include "game/city/OfflineEarnings.h"
#include "game/city/Road.h"
#include "game/city/Timer.h"
#include "tests/content_world.h"

namespace {
// Runs on the game's real scene instead of stations made by hand, so a failure here can come from
// the content as well as from the code.
class TownTime : public ContentWorld {
protected:
    // The fixed date is shared by the whole process and would otherwise carry over into later
    // tests.
    void TearDown() override {
        DeviceClock::Reset();
        ContentWorld::TearDown();
    }
    // Finds an object by its bare name, wherever it sits in the scene, while Find is given a path.
    // With several of one name the first in scene order is returned, with none null.
    GameObject* Any(const std::string& name) {
        for (GameObject* go : scene().objects())
            if (go->name == name) return go;
        return nullptr;
    }
};
}  // namespace

TEST_F(TownTime, ANewGameOutsideTheTimerCohortWaitsOnlyAtTheShop) {
    DeviceClock::Set({2026, 3, 14, 10, 0, 0});
    ASSERT_TRUE(SceneManager::LoadSceneNow("MENUCITY"));
    frames(3);
    GameObject* shop = scene().Find("Stations/Shop");
    GameObject* lab = scene().Find("Stations/Titanlab");
    ASSERT_TRUE(shop && lab);
    // The Timer component itself tells the state: it stays on a station that waits and is gone
    // from one that is open.
    EXPECT_NE(shop->GetComponent<Timer>(), nullptr);
    EXPECT_EQ(lab->GetComponent<Timer>(), nullptr) << "the lab opens at once";
    EXPECT_TRUE(scene().Find("Stations/Titanlab/Look/Build") != nullptr);
    Timer* t = shop->GetComponent<Timer>();
    ASSERT_TRUE(t->timerTxt);
    EXPECT_EQ(t->timerTxt->text, "01:00:00");
    seconds(1.05f);
    EXPECT_EQ(t->timerTxt->text, "00:59:59");
}

TEST_F(TownTime, ThePageThePoolAndTheStreetsAreInPlace) {
    DeviceClock::Set({2026, 3, 14, 10, 0, 0});
    ASSERT_TRUE(SceneManager::LoadSceneNow("MENUCITY"));
    frames(3);
    OfflineEarnings* oe = scene().FindObjectOfType<OfflineEarnings>(true);
    ASSERT_NE(oe, nullptr);
    // The page's parent is what is switched on and off, so that is the object to look at.
    EXPECT_FALSE(oe->offlineBonusPage->transform()->parent()->gameObject()->activeSelf()) << "no gain, no page";
    Citizens* pool = scene().FindObjectOfType<Citizens>(true);
    ASSERT_NE(pool, nullptr);
    EXPECT_GE(pool->transform()->childCount(), 30);
    // The figures all exist as children from the start, but a new game has no citizens yet, so
    // none is shown.
    EXPECT_EQ(pool->shown(), 0);
    std::vector<Road*> roads = scene().FindObjectsOfType<Road>();
    EXPECT_GE(roads.size(), 20u);
    // An empty list would be a street with no way on, and a null entry a link the scene file
    // failed to resolve.
    for (Road* r : roads) {
        EXPECT_FALSE(r->connects.empty()) << r->name();
        for (auto& next : r->connects) EXPECT_TRUE(next) << r->name();
    }
    // Each figure must be able to find a street from where it stands.
    for (Transform* f : pool->transform()->children()) {
        Citizen* c = f->gameObject()->GetComponent<Citizen>();
        ASSERT_NE(c, nullptr) << f->name();
        EXPECT_NE(c->CloseRoad(), nullptr) << f->name();
    }
    // Scripts press these buttons by name, so renaming one in the scene breaks its use without any
    // compile error.
    for (const char* name : {"CollectOffline", "SkipTime", "LabEntry0", "LabEntry1", "LabEntry2", "LabEntry3", "Claim1",
                             "Claim2", "Claim3", "ClaimSocial", "Follow"}) {
        GameObject* go = Any(name);
        ASSERT_NE(go, nullptr) << name;
        EXPECT_NE(go->GetComponent<Button>(), nullptr) << name;
    }
}

// The townsfolk are many different people: each figure has a mesh of its own, in its own
// colours, and they are not all of one height.
TEST_F(TownTime, ThePoolHoldsThirtyOrMoreDifferentFigures) {
    DeviceClock::Set({2026, 3, 14, 10, 0, 0});
    ASSERT_TRUE(SceneManager::LoadSceneNow("MENUCITY"));
    Citizens* pool = scene().FindObjectOfType<Citizens>(true);
    ASSERT_NE(pool, nullptr);
    // Meshes are told apart by address, palettes by their colours, so two separate meshes in the
    // same colours still count as one palette.
    std::set<const Mesh*> meshes;
    std::set<std::vector<uint32_t>> palettes;
    // Start values beyond any real height, so the first figure replaces both.
    float shortest = 1e9f, tallest = 0;
    for (Transform* f : pool->transform()->children()) {
        SkinnedMeshRenderer* skin = f->gameObject()->GetComponentInChildren<SkinnedMeshRenderer>(true);
        ASSERT_TRUE(skin && skin->sharedMesh) << f->name();
        meshes.insert(skin->sharedMesh.get());
        std::set<uint32_t> colours;
        // Packs a colour as 0xRRGGBB, for example (255, 128, 0) as 0xFF8000. Alpha is dropped, so
        // it cannot make two equal colours look different.
        for (const Color32& c : skin->sharedMesh->colors)
            colours.insert((uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b);
        EXPECT_GE(colours.size(), 4u) << f->name() << ": skin, hair and clothes";
        // The set is already sorted and free of repeats, so the order of the vertices has no
        // influence on the comparison.
        palettes.insert(std::vector<uint32_t>(colours.begin(), colours.end()));
        // Height is taken from the world scale, not from the mesh: figures scaled 0.8 and 1.0 give
        // a ratio of 1.25, enough for the check below.
        float h = skin->transform()->lossyScale().y;
        shortest = std::min(shortest, h);
        tallest = std::max(tallest, h);
    }
    EXPECT_GE(meshes.size(), 30u);
    EXPECT_GE(palettes.size(), 30u) << "no two figures dressed alike";
    EXPECT_GT(tallest / shortest, 1.2f) << "children and tall adults";
}
