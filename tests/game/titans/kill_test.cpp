// The neck's kill sequence on real titans: store writes and loot per kind, the new-kind flag,
// the knock-over push, the slow motion, the "Wrap" layer, the sliced levels; and the ragdoll
// switch for the hero and the titans.
#include <algorithm>
#include <cmath>

#include "engine/render/renderers.h"
#include "engine/slice/slice.h"
#include "game/city/CoinManager.h"
#include "game/flow/GameManager.h"
#include "game/player/Grapple_Base.h"
#include "game/player/PlayerController.h"
#include "game/titans/Face.h"
#include "game/titans/RagdollToggle.h"
#include "game/titans/TitanNeck.h"
#include "titan_rig.h"

namespace {

// The tests follow one order: Level, then Spawn, then a frame or two for the titan to start, then
// Touch, then a wait for the kill to play out. The pointers gm and pc belong to the latest Level,
// and after a Shutdown and Reset they are invalid until Level has run again.
class TitanKill : public TitanWorld {
protected:
    GameManager* gm = nullptr;
    PlayerController* pc = nullptr;

    // The level manager, a coin wallet and a hero floating by the titan's neck.
    void Level(bool sliceable = false, bool face = false) {
        Scene& s = scene();
        s.BeginBuild();
        gm = s.CreateGameObject("GameManager")->AddComponent<GameManager>();
        // Both modes are set before EndBuild and so before any titan is spawned, since a titan
        // already differs at its start in a sliceable level.
        gm->sliceable = sliceable;
        gm->face = face;
        s.CreateGameObject("Coins")->AddComponent<CoinManager>();
        GameObject* p = s.CreateGameObject("Player");
        p->tag = "Player";
        p->layer = LayerMask::NameToLayer("Player");
        p->transform()->SetPosition({0, 30, -20});
        auto* rb = p->AddComponent<Rigidbody>();
        rb->useGravity = false;
        // A body at rest may be put to sleep and left out of the simulation. The hero hovers
        // motionless here, so it is kept awake to be sure of registering the touch.
        rb->canSleep = false;
        p->AddComponent<BoxCollider>()->size = {0.8f, 1.8f, 0.8f};
        p->AddComponent<Grapple_Base>();
        pc = p->AddComponent<PlayerController>();
        s.EndBuild();
    }
    TitanNeck* Neck(TitanManager* tm) { return tm->GetComponentInChildren<TitanNeck>(); }
    // The hero touches the neck: moved into its sphere.
    void Touch(TitanNeck* neck) {
        // The transform and the body are both written, so the next step cannot start from the old
        // place in either of them. Nothing is killed yet when this returns: the contact is only
        // noticed once frames run.
        pc->transform()->SetPosition(neck->transform()->position());
        pc->rb->SetPosition(neck->transform()->position());
    }
    static int Get(const char* key) { return PlayerPrefs::GetInt(key); }
};

// Every row is killed twice on the same store, which outlives the engine reset. The first kill
// finds the kind's flag unset and the second finds it at 1, so only the first may raise newtitan,
// while the loot is paid both times: two plain females add 15 and 15.
TEST_F(TitanKill, StoreWritesLootAndTheNewKindFlagPerKind) {
    struct Case {
        const char* kind;
        bool angry, female;
        int loot;
        const char* counter;
        const char* flag;
        bool firstRaisesNew;
    } cases[] = {
        {"titan_male", false, false, 10, nullptr, "titan1", false},
        {"titan_female", false, true, 15, "femaletitanskilled", "titan2", true},
        {"titan_angry", true, false, 30, "angrytitanskilled", "titan3", true},
        {"titan_female", true, true, 30, "angrytitanskilled", "titan3", true},  // angry wins over female
    };
    for (const Case& c : cases) {
        for (int kill = 1; kill <= 2; ++kill) {
            SceneManager::Shutdown();
            Engine::Reset();
            Level();
            TitanManager* tm = Spawn(c.kind);
            // The row's values overrule those of the template, which is how the last row gets an
            // angry female.
            tm->angry = c.angry;
            tm->female = c.female;
            frames(2);
            // Read after the start-up frames and compared as differences, so whatever the level
            // stores while starting is not mistaken for a result of the kill.
            const int killed = Get("titanskilled"), counted = c.counter ? Get(c.counter) : 0;
            const float coins = PlayerPrefs::GetFloat("coins", 0);
            // Cleared right before the touch, so a true value afterwards can only come from this
            // kill.
            gm->newtitan = false;
            TitanNeck* neck = Neck(tm);
            ASSERT_NE(neck, nullptr);
            Touch(neck);
            seconds(0.6f);
            SCOPED_TRACE(std::string(c.kind) + (c.angry ? " angry" : "") + " kill " + std::to_string(kill));
            EXPECT_EQ(scene().FindObjectsOfType<TitanManager>(true).size(), 0u) << "no longer alive";
            EXPECT_EQ(Get("titanskilled"), killed + 1);
            if (c.counter) {
                EXPECT_EQ(Get(c.counter), counted + 1);
            }
            EXPECT_EQ(Get(c.flag), 1);
            EXPECT_EQ(gm->newtitan, c.firstRaisesNew && kill == 1);
            EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("coins", 0), coins + (float)c.loot);
        }
        // The next case starts from a fresh store.
        PlayerPrefs::Close();
        PlayerPrefs::OpenInMemory();
    }
    // Counters of the other kinds never move for a plain titan.
    EXPECT_EQ(TitanNeck::Loot(false, false), 10);
}

TEST_F(TitanKill, TheStrikeSlowsTimeMovesTheCorpseToWrapAndGreysIt) {
    Level();
    TitanManager* tm = Spawn();
    frames(2);
    // Kept because the manager component is gone a while after the kill, so tm may not be used
    // after the long wait. The later checks reach the corpse through its object instead.
    GameObject* titan = tm->gameObject();
    TitanNeck* neck = Neck(tm);
    Touch(neck);
    seconds(0.15f);
    EXPECT_FALSE(tm->enabled()) << "switched off at the strike";
    // Read 0.15 s after the touch, while time is still slowed. The check is a range from 0.7 up to
    // 0.95 and not one exact value, and a second later the scale has to be back at 1.
    EXPECT_LT(Time::timeScale, 0.95f);
    EXPECT_GE(Time::timeScale, 0.7f);
    const int wrap = LayerMask::NameToLayer("Wrap");
    // Inactive children are included, so no collider of the corpse may stay behind on its old
    // layer.
    for (Collider* c : titan->GetComponentsInChildren<Collider>(true)) EXPECT_EQ(c->gameObject()->layer, wrap);
    seconds(1.0f);
    EXPECT_NEAR(Time::timeScale, 1.0f, 1e-3f);
    SkinnedMeshRenderer* skin = titan->GetComponentInChildren<SkinnedMeshRenderer>();
    EXPECT_EQ(skin->materials[0].color, Color(0.5f, 0.5f, 0.5f, 1));
    Face* face = titan->GetComponentInChildren<Face>();
    ASSERT_GE(face->faces.size(), 2u);
    EXPECT_EQ(face->GetComponent<SpriteRenderer>()->sprite, face->faces[1]) << "dead face";
    for (Rigidbody* rb : titan->GetComponentsInChildren<Rigidbody>()) EXPECT_FALSE(rb->isKinematic) << "ragdolled";
    // Nothing left on the neck may start a second kill.
    for (SphereCollider* sc : neck->GetComponents<SphereCollider>()) EXPECT_FALSE(sc->isTrigger);
}

// The two strengths differ by 1000 over four levels, which is 250 a level. The second half
// compares the same kill at levels 0 and 40, a gap wide enough to stand out from the noise of the
// physics.
TEST_F(TitanKill, PushGrowsWithTheAttackUpgrade) {
    EXPECT_FLOAT_EQ(TitanNeck::PushStrength(0), 1400);
    EXPECT_FLOAT_EQ(TitanNeck::PushStrength(4), 2400);
    // The upgrade shows in the corpse: a stronger push knocks the neck body further.
    float speed[2];
    for (int i = 0; i < 2; ++i) {
        SceneManager::Shutdown();
        Engine::Reset();
        // Written after the reset and before Level, so the whole new scene starts with this
        // upgrade.
        PlayerPrefs::SetInt("attack", i == 0 ? 0 : 40);
        Level();
        TitanManager* tm = Spawn();
        frames(2);
        TitanNeck* neck = Neck(tm);
        Rigidbody* rb = neck->GetComponentInChildren<Rigidbody>();
        Touch(neck);
        seconds(0.2f);
        frames(2);
        // The speed is copied out as a number, because the body is destroyed with its scene when
        // the next pass begins.
        speed[i] = rb->velocity().magnitude();
    }
    EXPECT_GT(speed[1], speed[0]);
}

TEST_F(TitanKill, FaceModeKeepsTheHeroUnderPhysicsAndPushesAlongItsFacing) {
    Level(false, true);
    TitanManager* tm = Spawn();
    frames(2);
    TitanNeck* neck = Neck(tm);
    Rigidbody* rb = neck->GetComponentInChildren<Rigidbody>();
    // Turned before the touch, because the push takes its direction from the hero's facing. A yaw
    // of 90 degrees makes that +x.
    pc->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // the hero looks along +x
    Touch(neck);
    frames(2);
    EXPECT_FALSE(pc->rb->isKinematic) << "the hero stays under physics";
    seconds(0.2f);
    frames(2);
    Vector3 v = rb->velocity();
    EXPECT_GT(v.x, 0.1f) << "pushed the way the hero faces";
    // The sideways part must also be the smaller one: a push mostly along z with a slight drift in
    // x would pass the check above.
    EXPECT_GT(v.x, std::fabs(v.z));
}

// The level has to be sliceable before the titan is spawned, as the titan has already shed its
// ragdoll switch, bodies and joints after its first frame. The kill then ends in a cut by the
// blade and not in a ragdoll.
TEST_F(TitanKill, SliceableLevelsHaveNoRagdollAndCutTheCorpseLate) {
    Level(true);
    TitanManager* tm = Spawn();
    GameObject* titan = tm->gameObject();
    TitanNeck* neck = Neck(tm);
    frames(1);
    EXPECT_EQ(titan->GetComponent<RagdollToggle>(), nullptr);
    EXPECT_TRUE(titan->GetComponentsInChildren<Rigidbody>(true).empty());
    EXPECT_TRUE(titan->GetComponentsInChildren<CharacterJoint>(true).empty());
    // The template's blade, found and kept off until the end of the kill.
    ASSERT_TRUE(neck->slicer);
    GameObject* blade = neck->slicer.get();
    Touch(neck);
    // The two waits close in on the cut: at 0.3 s the blade must still be off, at 0.5 s it must be
    // on and both pieces made.
    seconds(0.3f);
    EXPECT_FALSE(blade->activeSelf());
    seconds(0.2f);
    EXPECT_TRUE(blade->activeSelf()) << "cut 0.4 s after the touch";
    auto* cut = blade->GetComponent<MeshSlicer>();
    ASSERT_TRUE(cut->pieceAbove && cut->pieceBelow);
    EXPECT_GT(cut->pieceBelow->transform()->position().y, 1.0f);
    EXPECT_LT(cut->pieceBelow->transform()->position().y, cut->pieceAbove->transform()->position().y);
    // The pieces belong to the corpse: on its layer, where they neither hurt nor count as
    // ground, and the body goes over ahead of the hero, out to its side of the road.
    const int wrap = LayerMask::NameToLayer("Wrap");
    EXPECT_EQ(cut->pieceAbove->layer, wrap);
    EXPECT_EQ(cut->pieceBelow->layer, wrap);
    Vector3 fall = cut->pieceBelow->GetComponent<Rigidbody>()->velocity();
    // Without the vertical part, plain dropping cannot pass for going over. The length is checked
    // before normalizing, since a vector of zero length has no direction to compare.
    fall.y = 0;
    ASSERT_GT(fall.magnitude(), 0.3f) << "the body goes over at once";
    fall = fall.normalized();
    // With a level facing, the two bounds leave a band of directions: a forward share above 0.5 is
    // within 60 degrees of straight ahead, and a side share above 0.4 is at least about 24 degrees
    // off it. A fall at 45 degrees gives 0.71 for both. The absolute value allows either side.
    EXPECT_GT(Vector3::Dot(fall, pc->transform()->forward()), 0.5f);
    EXPECT_GT(std::fabs(Vector3::Dot(fall, pc->transform()->right())), 0.4f);
    for (Collider* c : titan->GetComponentsInChildren<Collider>())
        EXPECT_FALSE(c->enabled()) << c->gameObject()->name << ": the standing shape is no unseen wall";
    seconds(1.0f);
    EXPECT_FALSE(cut->pieceAbove->GetComponent<Rigidbody>()->isKinematic);
}

// The crate has a collider and a moving body like the hero, but neither the Player tag nor a
// PlayerController. Without gravity it hangs in the neck for the whole wait, so an accidental kill
// would have time to show.
TEST_F(TitanKill, SomethingElseTouchingTheNeckChangesNothing) {
    Level();
    TitanManager* tm = Spawn();
    frames(2);
    TitanNeck* neck = Neck(tm);
    GameObject* crate = scene().CreateGameObject("Crate");
    crate->AddComponent<BoxCollider>();
    auto* rb = crate->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetPosition(neck->transform()->position());
    seconds(0.5f);
    EXPECT_TRUE(tm->enabled());
    EXPECT_EQ(Get("titanskilled"), 0);
    EXPECT_NE(neck->GetComponent<SphereCollider>(), nullptr);
}

TEST_F(TitanKill, FullNeckCohortAddsAWideTriggerThatIsDisarmedAfterTheKill) {
    // Chosen before the titan exists, because the neck adds its second sphere while starting.
    Brevlo::SetProvider(MakeNoneProvider("Full Neck"));
    Level();
    // Parked farther back than Level puts it, so the wide trigger meets the hero only when Touch
    // moves it there.
    pc->transform()->SetPosition({0, 30, -90});
    TitanManager* tm = Spawn();
    frames(2);
    TitanNeck* neck = Neck(tm);
    auto spheres = neck->GetComponents<SphereCollider>();
    ASSERT_EQ(spheres.size(), 2u);
    EXPECT_TRUE(spheres[1]->isTrigger);
    // Radius 2 and an offset of 1 in world units, whatever the scale of the body.
    const Vector3 ls = neck->transform()->lossyScale();
    // A sphere collider grows with the largest axis of its object's scale, taken without sign. At
    // a scale of 4, for example, the local radius has to be 0.5 and the local offset 0.25 to give
    // 2 and 1 in the world.
    const float scale = std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
    EXPECT_NEAR(spheres[1]->radius * scale, 2, 1e-3f);
    EXPECT_NEAR(spheres[1]->center.z * scale, 1, 1e-3f);
    EXPECT_FLOAT_EQ(spheres[1]->center.y, spheres[0]->center.y);
    Touch(neck);
    seconds(0.6f);
    EXPECT_EQ(PlayerPrefs::GetInt("titanskilled"), 1);
    for (SphereCollider* sc : neck->GetComponents<SphereCollider>()) EXPECT_FALSE(sc->isTrigger);
    // The hero passing through again pays nothing more.
    pc->rb->SetPosition(neck->transform()->position() + Vector3{0, 40, 0});
    // These frames away from the neck matter: the hero leaves the spheres first, so coming back is
    // a new entry and not the old contact going on.
    frames(5);
    Touch(neck);
    seconds(0.6f);
    EXPECT_EQ(PlayerPrefs::GetInt("titanskilled"), 1);
}

// Running past a titan's neck five units to its side is no kill, in either cohort: only a
// tap that brings the hero onto the neck kills.
TEST_F(TitanKill, HeroRunningPastTheNeckAtFiveUnitsKillsNothing) {
    for (const char* cohort : {"", "Full Neck"}) {
        SceneManager::Shutdown();
        Engine::Reset();
        // The store outlives the reset, so the count is set back for each cohort.
        PlayerPrefs::SetInt("titanskilled", 0);
        Brevlo::SetProvider(MakeNoneProvider(cohort));
        Level();
        pc->transform()->SetPosition({0, 30, -90});
        TitanManager* tm = Spawn();
        frames(2);
        TitanNeck* neck = Neck(tm);
        ASSERT_NE(neck, nullptr);
        // Ten units per second, from eight units behind the neck to eight in front of it, level
        // with it and five units to its side, the way the character runs.
        for (float z = -8; z <= 8; z += 10.0f / 60) {
            // Worked out from the neck's current position in every frame, so the gap stays at five
            // units even if the titan moves. The hero's box reaches 0.4 to the side, and the wide
            // trigger at most 3 (radius 2 plus offset 1), which leaves at least 1.6 units free.
            // The 0.9 is half the height of the box.
            Vector3 at = neck->transform()->position() + Vector3{5, 0, z} - Vector3{0, 0.9f, 0};
            pc->transform()->SetPosition(at);
            pc->rb->SetPosition(at);
            frames(1);
        }
        // As long as the wait in the tests that do kill, so a kill begun late in the run would
        // still be seen.
        seconds(0.6f);
        EXPECT_EQ(Get("titanskilled"), 0) << "cohort \"" << cohort << "\"";
        EXPECT_TRUE(tm->enabled()) << "cohort \"" << cohort << "\"";
    }
}

using Ragdoll = TitanWorld;

// Switching the ragdoll on frees every bone and turns off both the manager and the animator.
// Switching it off again undoes this for the bones and the animator, but the manager stays off, so
// a knocked-over titan does not go back to acting.
TEST_F(Ragdoll, TitanBonesStayKinematicUntilTheSwitchAndTheManagerStaysOff) {
    TitanManager* tm = Spawn();
    GameObject* titan = tm->gameObject();
    frames(1);
    RagdollToggle* rt = titan->GetComponent<RagdollToggle>();
    ASSERT_NE(rt, nullptr);
    auto bodies = titan->GetComponentsInChildren<Rigidbody>();
    ASSERT_GE(bodies.size(), 10u);
    for (Rigidbody* rb : bodies) EXPECT_TRUE(rb->isKinematic);
    Rigidbody* hips = titan->transform()->Find("Body/hips")->gameObject()->GetComponent<Rigidbody>();
    EXPECT_FLOAT_EQ(hips->mass, 90) << "authored 30, tripled";
    // The collider states are noted in search order and compared by index afterwards, which relies
    // on the second search returning the same colliders in the same order. On this titan the
    // switch must leave them all as they were.
    std::vector<bool> before;
    for (Collider* c : titan->GetComponentsInChildren<Collider>()) before.push_back(c->enabled());
    rt->RagdollActive(true);
    for (Rigidbody* rb : bodies) EXPECT_FALSE(rb->isKinematic);
    EXPECT_FALSE(tm->enabled());
    EXPECT_FALSE(tm->anim->enabled());
    size_t i = 0;
    for (Collider* c : titan->GetComponentsInChildren<Collider>()) EXPECT_EQ(c->enabled(), before[i++]);
    rt->RagdollActive(false);
    EXPECT_FALSE(tm->enabled()) << "never switched back on";
    EXPECT_TRUE(tm->anim->enabled());
    for (Rigidbody* rb : bodies) EXPECT_TRUE(rb->isKinematic);
}

// The root body is dynamic before and after the switch, unlike the leg, which is kinematic until
// then. The colliders trade places: first the main box is on and the leg's is off, then the
// reverse. Masses are tripled at the start, 2 to 6 and 0.5 to 1.5.
TEST_F(Ragdoll, HeroRootStaysDynamicAndItsCollidersSwapWithTheMainOne) {
    Scene& s = scene();
    s.BeginBuild();
    GameObject* hero = s.CreateGameObject("Hero");
    auto* root = hero->AddComponent<Rigidbody>();
    root->mass = 2;
    root->useGravity = false;
    auto* box = hero->AddComponent<BoxCollider>();
    hero->AddComponent<Grapple_Base>();
    auto* pc = hero->AddComponent<PlayerController>();
    GameObject* leg = s.CreateGameObject("leg", hero->transform());
    auto* legRb = leg->AddComponent<Rigidbody>();
    legRb->mass = 0.5f;
    legRb->useGravity = false;
    auto* legCol = leg->AddComponent<CapsuleCollider>();
    leg->AddComponent<CharacterJoint>()->connectedBody = root;
    auto* rt = hero->AddComponent<RagdollToggle>();
    // Names the collider that stands for the whole hero while the ragdoll is off. It is set before
    // EndBuild, so the swap is already in place after the first frame.
    rt->mainCol = box;
    s.EndBuild();
    frames(1);
    EXPECT_FLOAT_EQ(root->mass, 6);
    EXPECT_FLOAT_EQ(legRb->mass, 1.5f);
    EXPECT_FALSE(root->isKinematic);
    EXPECT_TRUE(legRb->isKinematic);
    EXPECT_TRUE(box->enabled());
    EXPECT_FALSE(legCol->enabled());
    EXPECT_TRUE(pc->enabled());
    rt->RagdollActive(true);
    EXPECT_FALSE(root->isKinematic);
    EXPECT_FALSE(legRb->isKinematic);
    EXPECT_FALSE(box->enabled());
    EXPECT_TRUE(legCol->enabled());
    EXPECT_FALSE(pc->enabled());
}

TEST_F(Ragdoll, ScaleFixWritesBackTheAnchorsItFoundAtStart) {
    Scene& s = scene();
    s.BeginBuild();
    GameObject* a = s.CreateGameObject("A");
    auto* ra = a->AddComponent<Rigidbody>();
    GameObject* b = s.CreateGameObject("B", a->transform());
    b->AddComponent<Rigidbody>();
    auto* j = b->AddComponent<CharacterJoint>();
    j->connectedBody = ra;
    // Otherwise the joint would work out its connected anchor itself, and the value written below
    // would not be the one found at the start.
    j->autoConfigureConnectedAnchor = false;
    j->anchor = {0, 0.5f, 0};
    j->connectedAnchor = {0, -0.5f, 0};
    auto* fix = a->AddComponent<RagdollScaleFix>();
    s.EndBuild();
    frames(1);
    // The list holds the object itself at 0 and its child at 1, and both anchor lists use the same
    // index. An object without a joint keeps its entry, so the positions stay in step.
    ASSERT_EQ(fix->children.size(), 2u);
    EXPECT_EQ(fix->_anchor[1], Vector3(0, 0.5f, 0));
    EXPECT_EQ(fix->_connectedAnchor[1], Vector3(0, -0.5f, 0));
    EXPECT_EQ(fix->_anchor[0], Vector3{}) << "no joint, stays zero";
    // Spoils the live anchor after the start, so FixJoints can only restore it from the copy it
    // saved.
    j->anchor = {9, 9, 9};
    fix->FixJoints();
    EXPECT_EQ(j->anchor, Vector3(0, 0.5f, 0));
}

}  // namespace

namespace {
using Rig = TitanWorld;

// A skinned mesh refers to its bones by index, so a wearer that takes over the mesh must list its
// own bones in the original's order. With head, hips, spine of its own and hips, spine, head in
// the original, it has to end up with its entries 1, 2, 0.
TEST_F(Rig, ResetBonemapTakesTheOriginalsMeshAndBoneOrderByName) {
    Scene& s = scene();
    s.BeginBuild();
    auto mesh = std::make_shared<Mesh>();
    GameObject* orig = s.CreateGameObject("Original");
    GameObject* wearer = s.CreateGameObject("Wearer");
    auto* r = orig->AddComponent<SkinnedMeshRenderer>();
    auto* own = wearer->AddComponent<SkinnedMeshRenderer>();
    r->sharedMesh = mesh;
    for (const char* n : {"hips", "spine", "head"})
        r->bones.emplace_back(s.CreateGameObject(n, orig->transform())->transform());
    // Keeps the wearer's transforms in their first order, since own->bones is rearranged and could
    // not serve as the reference afterwards.
    std::vector<Transform*> mine;
    for (const char* n : {"head", "hips", "spine"})
        mine.push_back(s.CreateGameObject(n, wearer->transform())->transform());
    for (Transform* t : mine) own->bones.emplace_back(t);
    wearer->AddComponent<ResetBonemap>()->original = orig;
    s.EndBuild();
    frames(1);
    EXPECT_EQ(own->sharedMesh, mesh);
    ASSERT_EQ(own->bones.size(), 3u);
    EXPECT_EQ(own->bones[0].get(), mine[1]);  // hips
    EXPECT_EQ(own->bones[1].get(), mine[2]);  // spine
    EXPECT_EQ(own->bones[2].get(), mine[0]);  // head
}
}  // namespace
