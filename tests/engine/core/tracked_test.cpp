// A scene's tracked list answers what a scan of the scene would, through every way a
// component comes and goes: waking late, its object switched off and on, the component or
// its object destroyed, a copy instantiated.
#include "engine/core/tracked.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace {
struct Walker : Behaviour {
    void Awake() override { Tracked<Walker>::Add(this); }
};
GF_INSTALL(TrackedTest) { GF_COMPONENT(Walker); }

class TrackedList : public ::testing::Test {
protected:
    void SetUp() override {
        GF_RUN_INSTALL_ONCE(TrackedTest);
        Engine::Reset();
    }
    void TearDown() override { Engine::Reset(); }
    Scene& scene() { return SceneManager::GetActiveScene(); }
    void expectSameAsScan() {
        EXPECT_EQ(Tracked<Walker>::Active(scene()), scene().FindObjectsOfType<Walker>());
        EXPECT_EQ(Tracked<Walker>::First(scene()), scene().FindObjectOfType<Walker>());
    }
};

TEST_F(TrackedList, ListsWhatAScanFinds) {
    EXPECT_TRUE(Tracked<Walker>::Active(scene()).empty());
    EXPECT_EQ(Tracked<Walker>::First(scene()), nullptr);
    GameObject* a = scene().CreateGameObject("A");
    GameObject* b = scene().CreateGameObject("B");
    GameObject* sleeping = scene().CreateGameObject("Sleeping");
    sleeping->SetActive(false);
    a->AddComponent<Walker>();
    Walker* wb = b->AddComponent<Walker>();
    sleeping->AddComponent<Walker>();
    EXPECT_EQ(Tracked<Walker>::Active(scene()).size(), 2u);
    expectSameAsScan();

    a->SetActive(false);  // switched off: out of the active list, still there for the inactive one
    expectSameAsScan();
    EXPECT_EQ(Tracked<Walker>::First(scene(), true), a->GetComponent<Walker>());
    a->SetActive(true);
    sleeping->SetActive(true);  // wakes late
    EXPECT_EQ(Tracked<Walker>::Active(scene()).size(), 3u);
    expectSameAsScan();

    Destroy(wb);  // the component alone
    Engine::Frame(1.0f / 60);
    expectSameAsScan();
    Destroy(a);  // the whole object
    Engine::Frame(1.0f / 60);
    expectSameAsScan();
    EXPECT_EQ(Tracked<Walker>::Active(scene()).size(), 1u);

    GameObject* copy = Instantiate(sleeping, Vector3::zero(), Quaternion::identity());
    ASSERT_TRUE(copy);
    EXPECT_EQ(Tracked<Walker>::Active(scene()).size(), 2u);
    expectSameAsScan();
}
}  // namespace
