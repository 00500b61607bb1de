/*
 * Builds small scenes, steps them at the fixed physics interval and compares bodies, triggers,
 * contacts, joints and ray queries with values worked out by hand. The fixture's helpers create
 * the objects, and Step() runs starts, FixedUpdate, physics and destruction in that order.
 * Callbacks land in Recorder components, whose logs the tests count afterwards. Gravity, the layer
 * matrix and the active scene are global, so the engine is reset before and after each test, and a
 * test that wants no gravity switches it off itself.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace {

// Records every contact callback it hears, in order.
struct Recorder : Behaviour {
    // Each entry is a callback kind, a colon and the other collider's name, such as "TE:ball". TE,
    // TS and TX are trigger enter, stay and exit; CE and CX are collision enter and exit.
    std::vector<std::string> log;
    // Copies of the reported collisions, so their contacts can be examined after the step that
    // produced them.
    std::vector<Collision> enters;
    std::vector<Collider*> triggerOthers;
    void OnTriggerEnter(Collider* c) override {
        log.push_back("TE:" + c->name());
        triggerOthers.push_back(c);
    }
    void OnTriggerStay(Collider* c) override { log.push_back("TS:" + c->name()); }
    void OnTriggerExit(Collider* c) override { log.push_back("TX:" + c->name()); }
    void OnCollisionEnter(const Collision& c) override {
        log.push_back("CE:" + c.collider->name());
        enters.push_back(c);
    }
    void OnCollisionExit(const Collision& c) override { log.push_back("CX:" + c.collider->name()); }
    // Counts entries that start with prefix: rfind from position 0 can match only at the start.
    // "TE:" counts all trigger enters, "TE:wall" only those whose name begins with wall.
    int count(const std::string& prefix) const {
        int n = 0;
        for (auto& s : log)
            if (s.rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

// Moves its body a fixed amount per physics step, the way the player's run does.
struct Runner : Behaviour {
    // A distance per step, not a speed: 0.5 along z moves the body 5 units in ten steps.
    Vector3 step;
    // Needs a Rigidbody on the same object. The target is computed from the body's own pose, so
    // the result is right only if position() already reflects moves made on the transform.
    void FixedUpdate() override {
        Rigidbody* rb = GetComponent<Rigidbody>();
        rb->MovePosition(rb->position() + step);
    }
};

GF_INSTALL(PhysicsTest) {
    GF_COMPONENT(Recorder);
    GF_COMPONENT(Runner);
}

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The behaviours have to be registered before a test adds them. The registration runs once
        // per process, while the reset runs for each test.
        GF_RUN_INSTALL_ONCE(PhysicsTest);
        Reset();
    }
    void TearDown() override { Reset(); }
    void Reset() { Engine::Reset(); }
    // Looked up at each call instead of being kept, so a test that calls Reset() midway still gets
    // the active scene.
    Scene& scene() { return SceneManager::GetActiveScene(); }
    // One fixed step with its FixedUpdate round, without the frame loop's time accounting.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Starts come first, so a component added since the last step is started before its
            // first FixedUpdate.
            scene().RunStarts();
            // No frame loop sets the time here, so behaviours that read deltaTime in FixedUpdate
            // would otherwise see a stale value.
            Time::deltaTime = Time::fixedDeltaTime;
            // Runs before the physics stage, so moves and forces requested in FixedUpdate count in
            // this same step.
            scene().RunFixedUpdate();
            scene().RunSystems(kStagePhysics, Time::fixedDeltaTime);
            // Objects destroyed during callbacks are removed only here, after the physics stage
            // has finished with them.
            scene().FlushDestroyed();
        }
    }
    // pos is in world space even when a parent is given, because it is set after the object has
    // been attached.
    GameObject* Object(const std::string& name, const Vector3& pos, Transform* parent = nullptr) {
        GameObject* go = scene().CreateGameObject(name, parent);
        go->transform()->SetPosition(pos);
        return go;
    }
    // Static here means that the object has no Rigidbody. With trigger set, the box reports
    // overlaps but does not block.
    BoxCollider* StaticBox(const std::string& name, const Vector3& pos, const Vector3& size, bool trigger = false) {
        GameObject* go = Object(name, pos);
        auto* b = go->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
    // The collider is added before the body, which then takes it over. mass is a plain field
    // write, made here before the first step.
    Rigidbody* Ball(const std::string& name, const Vector3& pos, float radius = 0.5f, float mass = 1.0f) {
        GameObject* go = Object(name, pos);
        go->AddComponent<SphereCollider>()->radius = radius;
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = mass;
        return rb;
    }
};

TEST_F(PhysicsTest, EachForceModeGivesItsVelocityAfterOneStep) {
    Physics::gravity = Vector3::zero();
    struct Case {
        ForceMode mode;
        float expected;  // x velocity of a 2 kg body after one 0.02 s step under (10, 0, 0)
    } cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        Rigidbody* rb = Ball("b", Vector3(0, 0, 0), 0.5f, 2.0f);
        rb->AddForce(Vector3(10, 0, 0), c.mode);
        Step();
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-5f) << (int)c.mode;
        // Semi-implicit Euler: the new velocity carries the body through the step.
        EXPECT_NEAR(rb->transform()->position().x, c.expected * 0.02f, 1e-5f) << (int)c.mode;
        // Forces last one step; the velocity stays.
        Step();
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-5f) << (int)c.mode;
        // Each case spawns its ball at the origin, so the old one must be gone at once or the two
        // would collide.
        Destroy(rb->gameObject());
        scene().FlushDestroyed();
    }
}

TEST_F(PhysicsTest, MassChangedAfterCreationScalesImpulse) {
    Physics::gravity = Vector3::zero();
    Rigidbody* rb = Ball("b", Vector3::zero());
    Step();
    rb->SetMass(4.0f);
    rb->AddForce(Vector3(0, 0, 8), ForceMode::Impulse);
    // 8 / 4 = 2, readable right after AddForce: an impulse changes the velocity without waiting
    // for a step, and SetMass also counts at once.
    EXPECT_NEAR(rb->velocity().z, 2.0f, 1e-6f);
    rb->mass = 8.0f;  // a plain field write counts from the next step
    Step();
    rb->AddForce(Vector3(0, 0, 8), ForceMode::Impulse);
    // 2 + 8 / 8 = 3. With the old mass of 4 still in use it would be 4.
    EXPECT_NEAR(rb->velocity().z, 3.0f, 1e-5f);
}

TEST_F(PhysicsTest, PositionalMoveInsideStepKeepsVelocity) {
    Physics::gravity = Vector3::zero();
    Rigidbody* rb = Ball("runner", Vector3::zero());
    rb->gameObject()->AddComponent<Runner>()->step = Vector3(0, 0, 0.5f);
    rb->SetVelocity(Vector3(3, 0, 0));
    Step(10);
    EXPECT_NEAR(rb->velocity().x, 3.0f, 1e-5f);
    // A move of 0.5 within 0.02 s would amount to a speed of 25 if MovePosition fed into the
    // velocity.
    EXPECT_NEAR(rb->velocity().z, 0.0f, 1e-6f);
    Vector3 p = rb->transform()->position();
    // Ten moves of 0.5 give z = 5, while the untouched velocity of 3 adds 0.6 along x in the same
    // 0.2 s.
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
    EXPECT_NEAR(p.x, 3.0f * 0.02f * 10, 1e-4f);
}

TEST_F(PhysicsTest, PoseReadsSeeTransformMovesBeforeTheStep) {
    // A carry scripted on the transform, with a per-step positional move computed from the
    // body's pose on top (the running character on its way onto a wall).
    Physics::gravity = Vector3::zero();
    for (bool kinematic : {true, false}) {
        Rigidbody* rb = Ball("carried", Vector3::zero());
        rb->isKinematic = kinematic;
        rb->gameObject()->AddComponent<Runner>()->step = Vector3(0, 0, 0.01f);
        Step();
        for (int i = 1; i <= 20; ++i) {
            // This also writes z back to 0, which removes the Runner's move of the step before.
            // After the last round only one move of 0.01 is left; if they piled up, z would be
            // about 0.2.
            rb->transform()->SetPosition(Vector3(0, 0.1f * i, 0));
            // Checked before the step: the body's pose has to follow a transform write at once,
            // since Runner builds its target from it.
            EXPECT_EQ(rb->position(), Vector3(0, 0.1f * i, 0));
            Step();
        }
        // Each step added one small move to the carried pose; none piled up.
        EXPECT_NEAR(rb->position().z, 0.01f, 1e-5f) << kinematic;
        EXPECT_NEAR(rb->position().y, 2.0f, 1e-5f) << kinematic;
        // Turned dynamic at the end of the carry, it starts from rest where it is.
        rb->SetIsKinematic(false);
        Step();
        // The carry covered 0.1 per step, which is a speed of 5. None of that may turn into real
        // velocity when the body becomes dynamic.
        EXPECT_LT(rb->velocity().magnitude(), 1e-4f) << kinematic;
        Destroy(rb->gameObject());
        scene().FlushDestroyed();
    }
}

// Gravity stays on in this test, so the final check on y shows that a kinematic body ignores it.
TEST_F(PhysicsTest, KinematicBodyFollowsTransformWithDerivedVelocity) {
    GameObject* go = Object("bone", Vector3::zero());
    go->AddComponent<BoxCollider>();
    auto* rb = go->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    // Gives the body a first pose at the origin, so the first move is measured from there and not
    // from its creation.
    Step();
    for (int i = 1; i <= 5; ++i) {
        go->transform()->SetPosition(Vector3(0.1f * i, 0, 0));
        Step();
        EXPECT_NEAR(rb->position().x, 0.1f * i, 1e-6f);
        // The velocity is derived from the movement: 0.1 units in a 0.02 s step is 5.
        EXPECT_NEAR(rb->velocity().x, 5.0f, 1e-3f);
    }
    Step();  // standing still again
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-6f);
    // A kinematic body is never moved by gravity or contacts.
    EXPECT_NEAR(go->transform()->position().y, 0.0f, 1e-7f);
}

// Runs the same hit twice. The free box proves that the blow really causes spin, so the frozen
// result is not just a weak or missed hit.
TEST_F(PhysicsTest, FrozenRotationSurvivesOffCentreHit) {
    Physics::gravity = Vector3::zero();
    for (bool frozen : {false, true}) {
        GameObject* go = Object("target", Vector3(0, 0, 0));
        go->AddComponent<BoxCollider>()->size = Vector3(1, 1, 1);
        auto* rb = go->AddComponent<Rigidbody>();
        if (frozen) rb->constraints = RigidbodyConstraints::FreezeRotation;
        Rigidbody* ball = Ball("ball", Vector3(-3, 0.45f, 0), 0.2f, 5.0f);  // strikes near the top edge
        ball->SetVelocity(Vector3(10, 0, 0));
        // The ball has 2.3 units to go before it touches the box face at x = -0.5, and covers 0.2
        // per step. It hits after about 12 steps, which leaves the rest for the box to turn.
        Step(30);
        float angle = Quaternion::Angle(go->transform()->rotation(), Quaternion::identity());
        if (frozen) {
            EXPECT_LT(angle, 1e-3f);
            EXPECT_LT(rb->angularVelocity().magnitude(), 1e-5f);
            EXPECT_GT(rb->velocity().x, 0.5f);  // it was hit
        } else {
            EXPECT_GT(angle, 5.0f);  // the same hit spins a free box
        }
        Destroy(go);
        Destroy(ball->gameObject());
        scene().FlushDestroyed();
    }
}

TEST_F(PhysicsTest, TriggerEnterStayExitOrderAndCounts) {
    Physics::gravity = Vector3::zero();
    BoxCollider* zone = StaticBox("zone", Vector3(0, 0, 0), Vector3(2, 2, 2), true);
    auto* zoneRec = zone->gameObject()->AddComponent<Recorder>();
    Rigidbody* ball = Ball("ball", Vector3(-3, 0, 0), 0.25f);
    auto* ballRec = ball->gameObject()->AddComponent<Recorder>();
    ballRec->SetEnabled(false);            // triggers reach disabled behaviours too
    ball->SetVelocity(Vector3(10, 0, 0));  // 0.2 per step: inside for x in (-1.25, 1.25)
    // Forty steps carry the ball from x = -3 to 5, far enough past 1.25 for the exit to be
    // reported.
    Step(40);
    // Enter once, stay while overlapping, exit once, in that order; the ball passes through.
    for (Recorder* r : {zoneRec, ballRec}) {
        ASSERT_FALSE(r->log.empty());
        EXPECT_EQ(r->log.front().substr(0, 3), "TE:");
        EXPECT_EQ(r->count("TE:"), 1);
        EXPECT_EQ(r->count("TX:"), 1);
        EXPECT_EQ(r->log.back().substr(0, 3), "TX:");
        // The overlap is 2.5 units long and the ball covers 0.2 per step, so it lasts about 12
        // steps, the first of which reports the enter. Ten leaves room for rounding at the edges.
        EXPECT_GE(r->count("TS:"), 10);
        // One enter, one exit and the stays have to account for the whole log, so nothing else was
        // reported.
        EXPECT_EQ(r->count("TS:") + 2, (int)r->log.size());
        EXPECT_EQ(r->count("CE:"), 0);
    }
    EXPECT_EQ(zoneRec->log.front(), "TE:ball");
    EXPECT_EQ(ballRec->log.front(), "TE:zone");
    // A trigger must not slow down what passes through it.
    EXPECT_NEAR(ball->velocity().x, 10.0f, 1e-5f);
}

// A trigger on a kinematic body does report static colliders, unlike the solid kinematic box in
// the next test, which stays silent.
TEST_F(PhysicsTest, TriggerOnKinematicBodyMeetsStaticCollider) {
    StaticBox("wall", Vector3(0, 0, 0), Vector3(1, 1, 1));
    GameObject* hand = Object("hand", Vector3(-3, 0, 0));
    auto* s = hand->AddComponent<SphereCollider>();
    s->radius = 0.3f;
    s->isTrigger = true;
    hand->AddComponent<Rigidbody>()->isKinematic = true;
    auto* rec = hand->AddComponent<Recorder>();
    for (int i = 0; i < 60; ++i) {
        // Moves the hand from -3 to 2.9 in steps of 0.1. It overlaps the wall while x is within
        // 0.8 of the centre, the wall's half width of 0.5 plus the radius of 0.3, so for about 16
        // steps.
        hand->transform()->SetPosition(Vector3(-3 + 0.1f * i, 0, 0));
        Step();
    }
    EXPECT_EQ(rec->count("TE:wall"), 1);
    EXPECT_EQ(rec->count("TX:wall"), 1);
    EXPECT_GT(rec->count("TS:wall"), 5);
}

TEST_F(PhysicsTest, StaticAndKinematicPairsAgainstStaticStaySilent) {
    // A static trigger overlapping a static box, and a kinematic solid inside a static box.
    BoxCollider* a = StaticBox("a", Vector3(0, 0, 0), Vector3(2, 2, 2), true);
    BoxCollider* b = StaticBox("b", Vector3(0.5f, 0, 0), Vector3(2, 2, 2));
    GameObject* k = Object("k", Vector3(10, 0, 0));
    k->AddComponent<BoxCollider>();
    k->AddComponent<Rigidbody>()->isKinematic = true;
    BoxCollider* c = StaticBox("c", Vector3(10.2f, 0, 0), Vector3(1, 1, 1));
    std::vector<Recorder*> recs;
    // The list holds components, so the transform represents the kinematic object; any component
    // leads to its gameObject.
    for (Component* x : std::vector<Component*>{a, b, k->transform(), c})
        recs.push_back(x->gameObject()->AddComponent<Recorder>());
    Step(10);
    // The message calls front() only if the check fails, and then the log is not empty.
    for (Recorder* r : recs) EXPECT_TRUE(r->log.empty()) << r->name() << " heard " << r->log.front();
    // Although it is inside box c, the kinematic body must not be pushed out.
    EXPECT_NEAR(k->transform()->position().x, 10.0f, 1e-7f);
}

// One landing seen from both sides. The ground's top is at y = 0, since its centre is at -0.5 and
// it is 1 thick.
TEST_F(PhysicsTest, CollisionEnterReportsContactsWithNormalTowardsReceiver) {
    BoxCollider* ground = StaticBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    auto* groundRec = ground->gameObject()->AddComponent<Recorder>();
    Rigidbody* ball = Ball("ball", Vector3(0, 2, 0));
    auto* ballRec = ball->gameObject()->AddComponent<Recorder>();
    Step(100);
    ASSERT_EQ(ballRec->count("CE:"), 1);
    ASSERT_EQ(groundRec->count("CE:"), 1);
    const Collision& onBall = ballRec->enters[0];
    EXPECT_EQ(onBall.collider, ground);
    // The ground has no Rigidbody, so the field is null and gameObject() has to come from the
    // collider.
    EXPECT_EQ(onBall.rigidbody, nullptr);
    EXPECT_EQ(onBall.gameObject(), ground->gameObject());
    ASSERT_GT(onBall.contactCount(), 0);
    EXPECT_GT(onBall.GetContact(0).normal.y, 0.99f);  // the ground pushes the ball up
    EXPECT_NEAR(onBall.GetContact(0).point.y, 0.0f, 0.05f);
    EXPECT_EQ(onBall.GetContact(0).thisCollider, ball->GetComponent<Collider>());
    EXPECT_GT(onBall.relativeVelocity.y, 4.0f);  // fell about 1.5 units: ~5.4 up relative to the ball
    // The same contact as the ground sees it: the other party is now the ball, and both the normal
    // and the relative velocity change sign.
    const Collision& onGround = groundRec->enters[0];
    EXPECT_EQ(onGround.rigidbody, ball);
    EXPECT_EQ(onGround.gameObject(), ball->gameObject());
    EXPECT_LT(onGround.GetContact(0).normal.y, -0.99f);
    EXPECT_LT(onGround.relativeVelocity.y, -4.0f);
    // Resting on the ground: no exit, no second enter.
    EXPECT_EQ(ballRec->count("CX:"), 0);
    // The ball rests with its centre one radius above the ground.
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, ContactsOnChildColliderReachBodyObjectAndNameExactCollider) {
    StaticBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* root = Object("root", Vector3(0, 3, 0));
    auto* rb = root->AddComponent<Rigidbody>();
    // World y = 2 puts the foot below the root at 3 and the head at 4, so the foot lands first and
    // should be the collider named in the contact.
    GameObject* foot = Object("foot", Vector3(1, 2, 0), root->transform());
    auto* footCol = foot->AddComponent<SphereCollider>();
    footCol->radius = 0.25f;
    GameObject* head = Object("head", Vector3(-1, 4, 0), root->transform());
    head->AddComponent<SphereCollider>()->radius = 0.25f;
    auto* rootRec = root->AddComponent<Recorder>();
    // Already true before any step: a collider added to a child finds the body on its parent.
    EXPECT_EQ(footCol->attachedRigidbody(), rb);
    // The foot's lowest point is 1.75 above the ground, a fall of about 0.6 s; sixty steps are 1.2
    // s.
    Step(60);
    ASSERT_GE(rootRec->count("CE:"), 1);
    EXPECT_EQ(rootRec->enters[0].GetContact(0).thisCollider, footCol);
    EXPECT_EQ(rootRec->enters[0].collider->name(), "ground");
}

TEST_F(PhysicsTest, RaycastNearestHitHonoursMaskTriggersAndStartInside) {
    const int layerA = 8, layerB = 9;
    BoxCollider* near = StaticBox("near", Vector3(0, 0, 5), Vector3(1, 1, 1));
    BoxCollider* mid = StaticBox("mid", Vector3(0, 0, 10), Vector3(1, 1, 1));
    mid->gameObject()->layer = layerA;
    Rigidbody* far = Ball("far", Vector3(0, 0, 15), 0.5f);
    far->isKinematic = true;
    far->gameObject()->layer = layerB;
    BoxCollider* zone = StaticBox("zone", Vector3(0, 0, 2), Vector3(1, 1, 1), true);
    // The layers and the kinematic flag were written as plain fields after the objects were made.
    // A step hands them to the simulation before the queries rely on them.
    Step();

    struct Case {
        Vector3 origin;
        // LayerMask() without arguments lets all these objects through; 1u << n selects layer n,
        // and masks are combined with |.
        LayerMask mask;
        QueryTriggerInteraction q;
        const char* expected;  // nullptr: no hit
        // Distance to the front face: the unit box centred at z = 5 is met at 4.5, and the ball of
        // radius 0.5 at z = 15 is met at 14.5. A collider that contains the ray's origin is
        // skipped, so from z = 5 the next hit is "mid", 9.5 - 5 = 4.5 away.
        float distance;
    } cases[] = {
        {{0, 0, 0}, LayerMask(), QueryTriggerInteraction::UseGlobal, "zone", 1.5f},
        {{0, 0, 0}, LayerMask(), QueryTriggerInteraction::Ignore, "near", 4.5f},
        {{0, 0, 0}, LayerMask(1u << layerA | 1u << layerB), QueryTriggerInteraction::UseGlobal, "mid", 9.5f},
        {{0, 0, 0}, LayerMask(1u << layerB), QueryTriggerInteraction::UseGlobal, "far", 14.5f},
        {{0, 0, 0}, LayerMask(1u << 20), QueryTriggerInteraction::UseGlobal, nullptr, 0},
        {{0, 0, 5}, LayerMask(), QueryTriggerInteraction::Ignore, "mid", 4.5f},     // starts inside "near"
        {{0, 0, 15.2f}, LayerMask(), QueryTriggerInteraction::Ignore, nullptr, 0},  // inside "far", nothing beyond
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = Physics::Raycast(c.origin, Vector3::forward(), hit, 100.0f, c.mask, c.q);
        if (!c.expected) {
            EXPECT_FALSE(got) << "from z=" << c.origin.z;
            continue;
        }
        ASSERT_TRUE(got) << c.expected;
        EXPECT_EQ(hit.collider->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.expected;
        EXPECT_NEAR(hit.point.z, c.origin.z + c.distance, 1e-3f);
        // The normal faces back along the ray, which travels towards +z.
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    }
    RaycastHit hit;
    // From z = 12 the ray starts behind "mid", so "far" is the first object it can meet. The
    // accessors must lead to that body and its transform.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 12), Vector3::forward(), hit));
    EXPECT_EQ(hit.rigidbody(), far);
    EXPECT_EQ(hit.transform(), far->transform());
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, 0), Vector3::forward(), hit, 1.0f));  // too short
    // With the global switch off, UseGlobal skips triggers; Collide still hits them.
    Physics::queriesHitTriggers = false;
    ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
    EXPECT_EQ(hit.collider, near);
    ASSERT_TRUE(
        Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, 100, LayerMask(), QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider, zone);
    // Every hit, nearest first.
    auto all =
        Physics::RaycastAll(Vector3::zero(), Vector3::forward(), 100, LayerMask(), QueryTriggerInteraction::Collide);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].collider, zone);
    EXPECT_EQ(all[1].collider, near);
    // The full order is zone at 1.5, near at 4.5, mid at 9.5 and far at 14.5.
    EXPECT_EQ(all[3].collider->name(), "far");
    // A disabled collider is not there for queries.
    near->SetEnabled(false);
    ASSERT_TRUE(
        Physics::Raycast(Vector3::zero(), Vector3::forward(), hit, 100, LayerMask(), QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, mid);
}

TEST_F(PhysicsTest, RayMeetsEachPrimitiveOnItsSurface) {
    // A capsule standing 3 tall (radius 0.5) turned on its side along x, and a tilted box.
    GameObject* cap = Object("cap", Vector3(0, 0, 0));
    auto* c = cap->AddComponent<CapsuleCollider>();
    // The height includes both round ends, so the capsule reaches 1.5 from its centre and its
    // straight part ends at 1.0.
    c->height = 3;
    // Direction 0 lays the capsule along the x axis.
    c->direction = 0;
    GameObject* box = Object("box", Vector3(0, 0, 10));
    box->AddComponent<BoxCollider>()->size = Vector3(2, 2, 2);
    // Turned by 45 degrees, the box points an edge at the ray. That edge is at 10 - 1.414 in z,
    // and the side recedes by one unit of z per unit of x, so at x = 0.3 the surface is at about
    // 8.886.
    box->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
    Step();
    // The dome case works out by hand: x = 1.25 is 0.25 past the centre of the end sphere, so y is
    // the root of 0.5² - 0.25², or 0.433. Dividing that offset by the radius gives the normal
    // (0.5, 0.866).
    struct Case {
        Vector3 origin, dir;
        const char* name;
        Vector3 point, normal;
    } cases[] = {
        {{0.8f, 5, 0}, {0, -1, 0}, "cap", {0.8f, 0.5f, 0}, {0, 1, 0}},                      // side
        {{-5, 0, 0}, {1, 0, 0}, "cap", {-1.5f, 0, 0}, {-1, 0, 0}},                          // end cap
        {{1.25f, 5, 0}, {0, -1, 0}, "cap", {1.25f, 0.4330127f, 0}, {0.5f, 0.8660254f, 0}},  // on the cap's dome
        {{0.3f, 0, 3}, {0, 0, 1}, "box", {0.3f, 0, 10 - 1.4142135f + 0.3f}, {0.7071068f, 0, -0.7071068f}},
    };
    for (const Case& k : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(k.origin, k.dir, hit, 50)) << k.name;
        EXPECT_EQ(hit.collider->name(), k.name);
        EXPECT_LT(Vector3::Distance(hit.point, k.point), 1e-4f) << k.name;
        EXPECT_GT(Vector3::Dot(hit.normal, k.normal), 0.9999f) << k.name;
        EXPECT_NEAR(hit.distance, Vector3::Distance(k.origin, k.point), 1e-4f);
    }
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Vector3(1.6f, 5, 0), Vector3::down(), hit, 50));  // just past the cap
    // A ray cast on one collider tests only that collider. From z = -4 to the capsule's side at
    // -0.5 is 3.5.
    ASSERT_TRUE(c->Raycast(Ray(Vector3(0, 0, -4), Vector3::forward()), hit, 10));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);
}

TEST_F(PhysicsTest, RaycastAtInfiniteRangeKeepsPrecision) {
    StaticBox("wall", Vector3(0, 0, 700), Vector3(10, 10, 1));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0.3f, 0.2f, 0), Vector3::forward(), hit));
    // The wall's face is at 700 - 0.5. Floats near 700 are about 0.00006 apart, so the tolerance
    // can be met, but not if the distance is computed as a tiny fraction of a huge range.
    EXPECT_NEAR(hit.distance, 699.5f, 1e-3f);
}

TEST_F(PhysicsTest, SphereCastReportsFirstContact) {
    StaticBox("wall", Vector3(0, 0, 10), Vector3(4, 4, 1));
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast(Vector3::zero(), 0.5f, Vector3::forward(), hit, 50));
    // The distance is how far the sphere's centre travels: the wall's face is at 9.5 and the
    // centre stops one radius short, at 9. The hit point lies on the face itself.
    EXPECT_NEAR(hit.distance, 9.0f, 0.01f);
    EXPECT_NEAR(hit.point.z, 9.5f, 0.01f);
    // Passes beside a box that a ray along its path would miss but the sphere clips.
    EXPECT_FALSE(Physics::SphereCast(Vector3(2.6f, 0, 0), 0.5f, Vector3::forward(), hit, 50));
    // The wall ends at x = 2. A sphere at 2.4 reaches in to 1.9 and clips it; at 2.6 it reaches
    // only 2.1 and passes.
    EXPECT_TRUE(Physics::SphereCast(Vector3(2.4f, 0, 0), 0.5f, Vector3::forward(), hit, 50));
}

TEST_F(PhysicsTest, ScreenPointRayThroughPerspectiveHitsTheObjectDrawnThere) {
    // A camera at the origin looking along +z; a ball off to the side and up.
    Rigidbody* target = Ball("target", Vector3(2, 1, 10), 0.5f);
    target->isKinematic = true;
    Step();
    // At depth 10 a 60 degree vertical view is about 11.5 units high, so 1280 pixels give roughly
    // 111 pixels per unit. The ball's radius then covers about 55 pixels, and the 120 pixel offset
    // of the last check clears it.
    const float w = 720, h = 1280;
    Matrix4x4 proj = Matrix4x4::Perspective(60, w / h, 0.3f, 1000);
    Matrix4x4 inv = proj.inverse();
    // The camera is at the origin and looks along +z, so the projection applies to world positions
    // directly. The result runs from -1 to 1 across the screen and is mapped to pixels on the next
    // line.
    Vector3 clip = proj.MultiplyPoint(target->transform()->position());
    Vector2 screen((clip.x * 0.5f + 0.5f) * w, (clip.y * 0.5f + 0.5f) * h);
    // Does the mapping backwards: pixels to the -1 to 1 range, then through the inverse projection
    // at the near (-1) and far (1) depth. The ray runs from the near point towards the far one.
    auto rayAt = [&](Vector2 px) {
        float nx = px.x / w * 2 - 1, ny = px.y / h * 2 - 1;
        Vector3 a = inv.MultiplyPoint(Vector3(nx, ny, -1)), b = inv.MultiplyPoint(Vector3(nx, ny, 1));
        return Ray(a, b - a);
    };
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(rayAt(screen), hit, 1000));
    EXPECT_EQ(hit.transform(), target->transform());
    // The ray aims at the centre, so it meets the surface one radius in front of it.
    EXPECT_NEAR(Vector3::Distance(hit.point, target->transform()->position()), 0.5f, 1e-3f);
    // A tap well beside the ball's disc misses it.
    EXPECT_FALSE(Physics::Raycast(rayAt(screen + Vector2(120, 0)), hit, 1000));
}

TEST_F(PhysicsTest, ConvexMeshKeepsItsSizeDespiteMargin) {
    GameObject* go = Object("hull", Vector3(0, 0, 0));
    auto* m = go->AddComponent<MeshCollider>();
    // The eight corners of a unit cube. No triangles are given; the hull of the points is the
    // shape.
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) m->vertices.push_back(Vector3(x, y, z));
    // Doubles x only, so the half sizes become 1, 0.5 and 0.5. The ray from x = -5 should stop
    // after 4 units and the one from y = 5 after 4.5. A collision margin added on the outside
    // would shorten both.
    go->transform()->SetLocalScale(Vector3(2, 1, 1));
    Step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(-5, 0.1f, 0.2f), Vector3::right(), hit));
    EXPECT_NEAR(hit.distance, 4.0f, 2e-3f);
    ASSERT_TRUE(Physics::Raycast(Vector3(0.3f, 5, 0.1f), Vector3::down(), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 2e-3f);
    Bounds b = m->bounds();
    EXPECT_NEAR(b.extents.x, 1.0f, 5e-3f);
    EXPECT_NEAR(b.extents.y, 0.5f, 5e-3f);
    // A ball resting on it rests on the true top face.
    Rigidbody* ball = Ball("ball", Vector3(0, 1.5f, 0), 0.25f);
    Step(150);
    // Top face at 0.5 plus the ball's radius of 0.25.
    EXPECT_NEAR(ball->transform()->position().y, 0.75f, 0.01f);
}

// The resting stretch of a body hanging on a spring: e = m·s·g / k, for the body's mass m
// and the joint's mass scale s.
TEST_F(PhysicsTest, SpringJointRestingStretchMatchesAnalyticValue) {
    struct Case {
        float mass, spring, damper, massScale, maxDistance;
    } cases[] = {
        {1.0f, 50.0f, 2.0f, 1.0f, 0.0f},
        {2.0f, 80.0f, 7.0f, 1.0f, 1.5f},
        {1.0f, 40.0f, 7.0f, 4.5f, 0.5f},
    };
    for (const Case& c : cases) {
        Rigidbody* rb = Ball("weight", Vector3(0, 8.0f, 0), 0.2f, c.mass);
        auto* j = rb->gameObject()->AddComponent<SpringJoint>();
        // With this left on, the joint would place the connected anchor itself instead of using
        // the one set below.
        j->autoConfigureConnectedAnchor = false;
        j->connectedAnchor = Vector3(0, 10, 0);
        j->spring = c.spring;
        j->damper = c.damper;
        j->massScale = c.massScale;
        j->maxDistance = c.maxDistance;
        // Thirty seconds, so that the damper has brought the bouncing to rest before the length is
        // measured.
        Step(1500);
        // The third case gives 1 × 4.5 × 9.81 / 40, about 1.104; without the mass scale it would
        // be 0.245.
        float expected = c.mass * c.massScale * 9.81f / c.spring;
        float d = Vector3::Distance(rb->transform()->position(), j->connectedAnchor);
        // The stretch counts from maxDistance, because the spring is slack up to there.
        EXPECT_NEAR(d - c.maxDistance, expected, 1e-3f) << "mass " << c.mass << " scale " << c.massScale;
        EXPECT_NEAR(rb->transform()->position().x, 0.0f, 1e-3f);  // hangs straight down
        Destroy(rb->gameObject());
        scene().FlushDestroyed();
    }
}

TEST_F(PhysicsTest, SpringJointActsOnlyOutsideItsBand) {
    Physics::gravity = Vector3::zero();
    Rigidbody* rb = Ball("b", Vector3(0, 0, 0), 0.2f);
    auto* j = rb->gameObject()->AddComponent<SpringJoint>();
    j->autoConfigureConnectedAnchor = false;
    j->connectedAnchor = Vector3(-2, 0, 0);
    j->minDistance = 1.0f;
    j->maxDistance = 3.0f;
    j->spring = 100;
    j->damper = 5;
    rb->SetVelocity(Vector3(0.5f, 0, 0));
    Step(50);  // 2 → 2.5: inside the band all along
    // Compared exactly: inside the band neither the spring nor the damper may touch the velocity,
    // not even by a rounding error.
    EXPECT_EQ(rb->velocity().x, 0.5f);
    EXPECT_NEAR(rb->transform()->position().x, 0.5f, 1e-4f);
    // Left alone, the body would reach a distance of 4 in these three seconds, so staying below
    // 3.2 means the spring turned it back.
    Step(150);  // crosses 3 + tolerance: pulled back
    EXPECT_LT(rb->velocity().x, 0.5f);
    EXPECT_LT(Vector3::Distance(rb->transform()->position(), j->connectedAnchor), 3.2f);
    // Below the minimum it pushes out, never pulls in.
    rb->SetPosition(Vector3(-1.5f, 0, 0));
    rb->SetVelocity(Vector3::zero());
    Step();
    // At x = -1.5 the body is 0.5 from the anchor at -2, short of the minimum of 1, so the push
    // goes towards +x.
    EXPECT_GT(rb->velocity().x, 0.0f);
}

TEST_F(PhysicsTest, ConnectedBodySpringPullsBothBodies) {
    Physics::gravity = Vector3::zero();
    Rigidbody* a = Ball("a", Vector3(0, 0, 0), 0.2f);
    Rigidbody* b = Ball("b", Vector3(5, 0, 0), 0.2f);
    auto* j = a->gameObject()->AddComponent<SpringJoint>();
    j->connectedBody = b;
    j->autoConfigureConnectedAnchor = false;
    // The bodies start 5 apart, 3 beyond the limit, so the spring pulls from the first step.
    j->maxDistance = 2;
    j->spring = 20;
    Step();
    EXPECT_GT(a->velocity().x, 0.0f);
    EXPECT_NEAR(a->velocity().x, -b->velocity().x, 1e-5f);  // equal masses, equal and opposite
}

TEST_F(PhysicsTest, LayerChangeTakesEffectOnNextStep) {
    const int groundLayer = 8, ghostLayer = 9;
    // Set while nothing is on either layer yet. The ball starts on its default layer, so it lands
    // on the ground first, and the ignore rule applies only once its layer changes.
    Physics::IgnoreLayerCollision(groundLayer, ghostLayer);
    BoxCollider* ground = StaticBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    ground->gameObject()->layer = groundLayer;
    Rigidbody* ball = Ball("ball", Vector3(0, 0.5f, 0));
    auto* rec = ball->gameObject()->AddComponent<Recorder>();
    Step(100);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);
    EXPECT_EQ(rec->count("CE:"), 1);
    ball->gameObject()->layer = ghostLayer;
    Step();
    // A pair that ends because of its layers does report an exit, unlike one that ends because a
    // collider was disabled or destroyed.
    EXPECT_EQ(rec->count("CX:ground"), 1);  // the pair ended because of the layer
    Step(10);
    // Eleven steps of free fall drop the ball by about 0.25, from 0.5 to roughly 0.25.
    EXPECT_LT(ball->transform()->position().y, 0.3f);  // falling through
    // And back: the matrix change reaches pairs that already exist too.
    ball->transform()->SetPosition(Vector3(0, 0.5f, 0));
    ball->SetVelocity(Vector3::zero());
    // The ball stays on ghostLayer; only the matrix entry changes back, and that alone has to make
    // the pair collide again.
    Physics::IgnoreLayerCollision(groundLayer, ghostLayer, false);
    Step(50);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, DisabledOrDestroyedColliderEndsPairsSilently) {
    Physics::gravity = Vector3::zero();
    BoxCollider* zone = StaticBox("zone", Vector3::zero(), Vector3(4, 4, 4), true);
    auto* zoneRec = zone->gameObject()->AddComponent<Recorder>();
    Rigidbody* ball = Ball("ball", Vector3::zero(), 0.25f);
    auto* ballRec = ball->gameObject()->AddComponent<Recorder>();
    // The ball starts inside the zone, so the first step reports the enter.
    Step(3);
    EXPECT_EQ(zoneRec->count("TE:"), 1);
    auto* col = ball->GetComponent<SphereCollider>();
    col->SetEnabled(false);
    // Cleared after disabling, so anything logged from here on would be an exit or a stay from a
    // pair that should have ended in silence.
    zoneRec->log.clear();
    ballRec->log.clear();
    Step(3);
    EXPECT_TRUE(zoneRec->log.empty());
    EXPECT_TRUE(ballRec->log.empty());
    col->SetEnabled(true);  // a fresh pair
    Step();
    // Compares the whole log: switching the collider back on gives one new enter and no late exit.
    EXPECT_EQ(zoneRec->log, std::vector<std::string>{"TE:ball"});
    zoneRec->log.clear();
    // Removes the collider alone; the ball and its recorder live on.
    Destroy(col);
    Step(3);
    EXPECT_TRUE(zoneRec->log.empty());
    // A destroyed receiver's partner hears nothing either.
    Rigidbody* other = Ball("other", Vector3(0.5f, 0, 0), 0.25f);
    Step();
    EXPECT_EQ(zoneRec->count("TE:other"), 1);
    Destroy(zone->gameObject());
    // Added only now, so its log starts empty and would show just what the zone's destruction
    // causes.
    auto* otherRec = other->gameObject()->AddComponent<Recorder>();
    Step(3);
    EXPECT_TRUE(otherRec->log.empty());
}

TEST_F(PhysicsTest, KindChangeRefiltersAtOnceWithoutFlinging) {
    // A kinematic box inside the ground stays silent; turning dynamic makes it collide and
    // be pushed out without being flung. The second case is a ragdoll switch: the bone's
    // collider comes on in the same frame as the switch, deeper in the ground.
    StaticBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    // The box is 0.5 high, so its underside starts at -0.15, -0.25 and -0.45: each case is deeper
    // in the ground. The turn about y made later does not change the depth.
    struct Case {
        float y;
        bool colliderOnlyAtSwitch;
    } cases[] = {{0.1f, false}, {0.0f, true}, {-0.2f, true}};
    for (const Case& c : cases) {
        GameObject* bone = Object("bone", Vector3(0, c.y, 0));
        auto* box = bone->AddComponent<BoxCollider>();
        box->size = Vector3(0.5f, 0.5f, 0.5f);
        box->SetEnabled(!c.colliderOnlyAtSwitch);
        auto* rb = bone->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        bone->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
        auto* rec = bone->AddComponent<Recorder>();
        Step(5);
        EXPECT_EQ(rec->log.size(), 0u);
        Quaternion pose = bone->transform()->rotation();
        // The collider comes on before the body turns dynamic, both between two steps, so the next
        // step meets a dynamic body already deep in the ground.
        box->SetEnabled(true);
        rb->SetIsKinematic(false);
        EXPECT_EQ(bone->transform()->position(), Vector3(0, c.y, 0));  // keeps its pose
        EXPECT_EQ(bone->transform()->rotation(), pose);
        // The top speed over the whole run is kept, because a short fling could be over by the
        // time the box rests.
        float fastest = 0;
        for (int i = 0; i < 100; ++i) {
            Step();
            fastest = std::max(fastest, rb->velocity().magnitude());
        }
        EXPECT_EQ(rec->count("CE:ground"), 1);
        // The push out of the ground is limited to maxDepenetrationVelocity; the extra 0.5 leaves
        // room for the speed gravity adds.
        EXPECT_LE(fastest, Physics::maxDepenetrationVelocity + 0.5f);
        // Half the box's height above the ground.
        EXPECT_NEAR(bone->transform()->position().y, 0.25f, 0.03f);  // resting on top
        Destroy(bone);
        scene().FlushDestroyed();
    }
}

TEST_F(PhysicsTest, RestingRagdollSleepsAndPlayerNever) {
    StaticBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* hips = Object("hips", Vector3(0, 1, 0));
    // Two capsules along one axis: without rolling resistance this pair keeps rolling.
    auto* hc = hips->AddComponent<CapsuleCollider>();
    hc->radius = 0.15f;
    hc->height = 0.6f;
    hc->direction = 0;
    auto* hipsRb = hips->AddComponent<Rigidbody>();
    GameObject* leg = Object("leg", Vector3(0.6f, 1, 0), hips->transform());
    auto* lc = leg->AddComponent<CapsuleCollider>();
    lc->radius = 0.12f;
    lc->height = 0.6f;
    lc->direction = 0;
    auto* legRb = leg->AddComponent<Rigidbody>();
    auto* joint = leg->AddComponent<CharacterJoint>();
    joint->connectedBody = hipsRb;
    // In the leg's own space, its end nearest the hips: 0.6 - 0.3 puts the joint at x = 0.3 in the
    // world.
    joint->anchor = Vector3(-0.3f, 0, 0);
    Rigidbody* player = Ball("player", Vector3(5, 0.5f, 0));
    // Opts this body out of sleeping, so it stays awake although it rests just as still as the
    // ragdoll.
    player->canSleep = false;
    Step(400);
    EXPECT_TRUE(hipsRb->IsSleeping());
    EXPECT_TRUE(legRb->IsSleeping());
    EXPECT_FALSE(player->IsSleeping());
    // The joint kept the leg's anchor on the hips.
    Vector3 a = leg->transform()->TransformPoint(joint->anchor);
    Vector3 b = hips->transform()->TransformPoint(joint->connectedAnchor);
    // Both anchors were taken to world space, so this is the gap at the joint after eight seconds
    // of falling and settling.
    EXPECT_LT(Vector3::Distance(a, b), 0.02f);
    // The hips were created unrotated at x = 0, so the joint's world x of 0.3 is also its place in
    // their local space.
    EXPECT_NEAR(joint->connectedAnchor.x, 0.3f, 1e-4f);  // placed on the anchor at start
}

TEST_F(PhysicsTest, CharacterJointAnchorsAreWritable) {
    Physics::gravity = Vector3::zero();
    GameObject* a = Object("a", Vector3(0, 0, 0));
    a->AddComponent<SphereCollider>()->radius = 0.2f;
    auto* ra = a->AddComponent<Rigidbody>();
    ra->isKinematic = true;
    GameObject* b = Object("b", Vector3(1, 0, 0));
    b->AddComponent<SphereCollider>()->radius = 0.2f;
    b->AddComponent<Rigidbody>();
    auto* j = b->AddComponent<CharacterJoint>();
    j->connectedBody = ra;
    j->anchor = Vector3(-0.5f, 0, 0);
    // The first step places the connected anchor: b is at 1 and its anchor at -0.5, so the joint
    // sits at x = 0.5, measured from a at the origin.
    Step();
    Vector3 recorded = j->connectedAnchor;
    EXPECT_NEAR(recorded.x, 0.5f, 1e-5f);
    // Writing the anchors back moves the joint: the body follows the new anchor.
    j->autoConfigureConnectedAnchor = false;
    j->connectedAnchor = Vector3(0, 1.0f, 0);
    // With the anchor at b's own centre, b's position itself has to settle on the connected anchor
    // at (0, 1, 0).
    j->anchor = Vector3(0, 0, 0);
    Step(200);
    EXPECT_LT(Vector3::Distance(b->transform()->position(), Vector3(0, 1, 0)), 0.02f);
}

// Positions after a run of a small busy scene, as raw bits.
std::vector<float> RunScene(Scene& s, int steps, const std::function<void()>& step) {
    std::vector<Rigidbody*> bodies;
    // Twenty static boxes in rows of five, 3 apart but only 2 wide, so loose bodies can land on
    // them, wedge between them or fall through the gaps.
    for (int i = 0; i < 20; ++i) {
        GameObject* box = s.CreateGameObject("box");
        box->transform()->SetPosition(Vector3((i % 5) * 3.0f, 0, (i / 5) * 3.0f));
        box->AddComponent<BoxCollider>()->size = Vector3(2, 1, 2);
    }
    for (int i = 0; i < 12; ++i) {
        GameObject* go = s.CreateGameObject("loose");
        go->transform()->SetPosition(Vector3(i * 0.7f, 3 + i * 0.5f, (i % 3) * 1.1f));
        go->transform()->SetRotation(Quaternion::Euler(i * 10.0f, i * 7.0f, 0));
        // Spheres and boxes alternate, so the run covers several kinds of contact.
        if (i % 2)
            go->AddComponent<SphereCollider>()->radius = 0.4f;
        else
            go->AddComponent<BoxCollider>()->size = Vector3(0.8f, 0.5f, 0.6f);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetVelocity(Vector3(1.0f - i * 0.2f, 0, 0.5f));
        bodies.push_back(rb);
    }
    // One body hangs on a spring, so joints are part of the comparison too.
    auto* j = bodies[0]->gameObject()->AddComponent<SpringJoint>();
    j->autoConfigureConnectedAnchor = false;
    j->connectedAnchor = Vector3(0, 8, 0);
    j->maxDistance = 2;
    for (int i = 0; i < steps; ++i) step();
    std::vector<float> out;
    for (Rigidbody* rb : bodies) {
        Vector3 p = rb->transform()->position();
        Quaternion q = rb->transform()->rotation();
        // Seven floats per body in the order of creation, so out[1] is the first body's height,
        // which starts at 3.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST_F(PhysicsTest, SameInputsGiveBitIdenticalPositions) {
    auto first = RunScene(scene(), 3000, [&] { Step(); });
    // The second run has to start from a fresh world, with nothing left of the first one's bodies
    // or contacts.
    Reset();
    auto second = RunScene(scene(), 3000, [&] { Step(); });
    ASSERT_EQ(first.size(), second.size());
    // Compares raw bits with no tolerance. Over 3000 steps of contacts even a last-digit
    // difference would grow, so any dependence on addresses or leftover state shows here.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // Something actually moved.
    EXPECT_NE(first[1], 3.0f);
}

TEST_F(PhysicsTest, BodyAddedUnderExistingCollidersAdoptsThemAndReleasesOnRemoval) {
    Physics::gravity = Vector3::zero();
    GameObject* sword = Object("sword", Vector3(0, 0, 0));
    auto* col = sword->AddComponent<BoxCollider>();
    // The collider is simulated as a static one first, so the body added later has to take over an
    // existing shape.
    Step();
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    auto* rb = sword->AddComponent<Rigidbody>();
    // Ownership changes on adding the body, without a step in between.
    EXPECT_EQ(col->attachedRigidbody(), rb);
    rb->SetVelocity(Vector3(1, 0, 0));
    Step(10);
    EXPECT_NEAR(sword->transform()->position().x, 0.2f, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(-5, 0, 0.1f), Vector3::right(), hit));
    EXPECT_EQ(hit.rigidbody(), rb);
    // After ten steps at speed 1 the box's centre is at 0.2, so its left face is at -0.3. The ray
    // finds it there only if the collider moves with the body.
    EXPECT_NEAR(hit.point.x, -0.3f, 1e-3f);
    // Destroys the body but not the collider, which must still be hit by rays afterwards, now
    // without a rigidbody.
    Destroy(rb);
    Step();
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    ASSERT_TRUE(Physics::Raycast(Vector3(-5, 0, 0.1f), Vector3::right(), hit));
    EXPECT_EQ(hit.rigidbody(), nullptr);
}

}  // namespace

namespace {

TEST_F(PhysicsTest, SceneFileFieldsAndCopiesMakeIndependentBodies) {
    // Weight has no gravity and hangs 3 below Anchor, within the spring's maxDistance of 4, so
    // only its velocity of 1 moves it: 0.02 per step.
    const char* text = R"({ "objects": [
      { "name": "Anchor", "transform": { "position": [0, 10, 0] },
        "components": [ { "type": "Rigidbody", "isKinematic": true } ] },
      { "name": "Weight", "transform": { "position": [0, 7, 0] },
        "components": [
          { "type": "SphereCollider", "radius": 0.25, "isTrigger": false },
          { "type": "Rigidbody", "mass": 2, "useGravity": false, "velocity": [1, 0, 0] },
          { "type": "SpringJoint", "connectedBody": "Anchor", "maxDistance": 4, "spring": 30,
            "autoConfigureConnectedAnchor": false },
          { "type": "CharacterJoint", "lowTwistLimit": { "limit": -30 }, "swing1Limit": { "limit": 15 } } ] }
    ] })";
    std::string error;
    ASSERT_TRUE(LoadSceneText(scene(), text, "physics fixture", &error)) << error;
    GameObject* weight = scene().Find("Weight");
    ASSERT_NE(weight, nullptr);
    auto* rb = weight->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->mass, 2.0f);
    EXPECT_FALSE(rb->useGravity);
    EXPECT_EQ(rb->velocity(), Vector3(1, 0, 0));
    auto* spring = weight->GetComponent<SpringJoint>();
    // The file names an object; the loader has to turn that name into the Rigidbody on it.
    EXPECT_EQ(spring->connectedBody.get(), scene().Find("Anchor")->GetComponent<Rigidbody>());
    EXPECT_EQ(spring->maxDistance, 4.0f);
    auto* cj = weight->GetComponent<CharacterJoint>();
    EXPECT_EQ(cj->lowTwistLimit.limit, -30.0f);
    EXPECT_EQ(cj->swing1Limit.limit, 15.0f);
    // Not given in the file, so the joint's default must survive the loading of the other limits.
    EXPECT_EQ(cj->highTwistLimit.limit, 70.0f);
    Destroy(cj);  // keep the test about the spring and the copy
    Step();
    EXPECT_NEAR(weight->transform()->position().x, 0.02f, 1e-5f);

    // A copy gets its own body: moving one leaves the other alone.
    GameObject* copy = Instantiate(weight, Vector3(5, 7, 0), Quaternion::identity());
    auto* rb2 = copy->GetComponent<Rigidbody>();
    ASSERT_NE(rb2, rb);
    // The copy is about 5.8 from Anchor, so its spring already pulls in x and y. Along z there is
    // no offset and so no pull, which is why the check below looks at z: 2 × 0.02 = 0.04.
    rb2->SetVelocity(Vector3(0, 0, 2));
    Step();
    EXPECT_NEAR(weight->transform()->position().x, 0.04f, 1e-5f);
    EXPECT_NEAR(weight->transform()->position().z, 0.0f, 1e-6f);
    EXPECT_NEAR(copy->transform()->position().z, 0.04f, 1e-5f);
    // The anchor lies outside the copied hierarchy: the copy hangs on the same one.
    EXPECT_EQ(copy->GetComponent<SpringJoint>()->connectedBody.get(), spring->connectedBody.get());
}

}  // namespace

namespace {

// Picks up whatever enters it, as a coin or a kill zone does.
struct Eater : Behaviour {
    int eaten = 0;
    // Removes the whole object that owns the body, even if the collider sits on a child, and falls
    // back to the collider's own object when there is no body.
    void OnTriggerEnter(Collider* c) override {
        ++eaten;
        Destroy(c->attachedRigidbody() ? c->attachedRigidbody()->gameObject() : c->gameObject());
    }
};
GF_INSTALL(PhysicsTestEater) { GF_COMPONENT(Eater); }

TEST_F(PhysicsTest, ObjectDestroyedInsideCallbackHearsNothingMore) {
    // Eater has an install block of its own, which the fixture's SetUp does not run.
    GF_RUN_INSTALL_ONCE(PhysicsTestEater);
    Physics::gravity = Vector3::zero();
    BoxCollider* zone = StaticBox("zone", Vector3::zero(), Vector3(2, 2, 2), true);
    auto* eater = zone->gameObject()->AddComponent<Eater>();
    Rigidbody* ball = Ball("ball", Vector3::zero(), 0.25f);
    auto* rec = ball->gameObject()->AddComponent<Recorder>();
    // The plain pointer would dangle once the ball is destroyed; the Ref can be tested and reads
    // as false then.
    Ref<Recorder> recRef = rec;
    Step(3);
    // One enter over three steps: the ball was removed after the first and not reported again.
    EXPECT_EQ(eater->eaten, 1);
    EXPECT_FALSE(recRef);  // gone, and it never heard its own enter after being eaten
}

TEST_F(PhysicsTest, RagdollRoundTripKeepsHierarchyConsistent) {
    StaticBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* root = Object("root", Vector3(0, 2, 0));
    root->AddComponent<BoxCollider>()->size = Vector3(0.6f, 1.8f, 0.6f);
    auto* rootRb = root->AddComponent<Rigidbody>();
    rootRb->constraints = RigidbodyConstraints::FreezeRotation;
    std::vector<Rigidbody*> bones;
    Transform* parent = root->transform();
    for (int i = 0; i < 4; ++i) {
        // Each bone hangs 0.4 below and 0.1 in front of its parent, and the next one is parented
        // to it, so the four form a chain.
        GameObject* b = Object("bone", parent->position() + Vector3(0, -0.4f, 0.1f), parent);
        auto* c = b->AddComponent<CapsuleCollider>();
        c->radius = 0.1f;
        c->height = 0.4f;
        c->SetEnabled(false);  // animated: only the main collider is on
        auto* rb = b->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        // The first bone gets no joint, so the chain is tied to the root only by the transform
        // hierarchy, not by physics.
        if (!bones.empty()) b->AddComponent<CharacterJoint>()->connectedBody = bones.back();
        bones.push_back(rb);
        parent = b->transform();
    }
    Step(20);
    // The root fell and carried its kinematic bones along.
    EXPECT_LT(root->transform()->position().y, 1.5f);
    // Kinematic bones follow the hierarchy, so the offset to the root has to be the one they were
    // created with.
    EXPECT_NEAR(bones[0]->transform()->position().y - root->transform()->position().y, -0.4f, 1e-4f);
    for (int round = 0; round < 2; ++round) {
        // The root's box encloses the bones, so it goes off before theirs come on; otherwise the
        // bodies would push each other apart.
        root->GetComponent<BoxCollider>()->SetEnabled(false);
        for (Rigidbody* rb : bones) {
            rb->GetComponent<CapsuleCollider>()->SetEnabled(true);
            // Tripled in each of the two rounds, 1 to 3 to 9, which is the value checked after the
            // loop.
            rb->SetMass(rb->mass * 3);
            rb->SetIsKinematic(false);
        }
        Step(60);
        for (Rigidbody* rb : bones) EXPECT_GT(rb->transform()->position().y, -0.05f);  // on, not in, the ground
        // The root has no collider while ragdolled and has fallen away; bring it back up, as a
        // revive does, before animating again.
        EXPECT_LT(root->transform()->position().y, -1.0f);
        // The root is lifted and stopped before its collider comes back on, so it does not start
        // inside or below the ground with its falling speed.
        rootRb->SetPosition(Vector3(0, 2, 0));
        rootRb->SetVelocity(Vector3::zero());
        root->GetComponent<BoxCollider>()->SetEnabled(true);
        for (Rigidbody* rb : bones) {
            rb->GetComponent<CapsuleCollider>()->SetEnabled(false);
            rb->SetIsKinematic(true);
        }
        Step(10);
    }
    EXPECT_NEAR(bones[0]->mass, 9.0f, 1e-6f);
    // Tearing the rig down piece by piece, then all at once, while it is simulated.
    Destroy(bones[2]);
    // Destroying bones[2] takes its child bones[3] along; of bones[1] only the joint goes, and the
    // body stays in the simulation.
    Destroy(bones[1]->GetComponent<CharacterJoint>());
    Step(5);
    Destroy(root);
    Step(5);
    // No body may outlive the root's destruction, and the ground's box has to be the collider that
    // is left.
    EXPECT_EQ(scene().FindObjectOfType<Rigidbody>(), nullptr);
    EXPECT_EQ(scene().FindObjectOfType<Collider>()->name(), "ground");
}

}  // namespace

namespace {

// Goes through Engine::Frame instead of Step(), so the frame loop's own time accounting is tested:
// two frames of 0.02 s are two steps, 0.02 units each at speed 1.
TEST_F(PhysicsTest, FrameLoopRunsOneStepPerFixedInterval) {
    Physics::gravity = Vector3::zero();
    Rigidbody* rb = Ball("b", Vector3::zero());
    rb->SetVelocity(Vector3(1, 0, 0));
    Engine::Frame(0.02f);
    Engine::Frame(0.02f);
    EXPECT_NEAR(rb->transform()->position().x, 0.04f, 1e-5f);
    Time::timeScale = 0;  // a frozen level does not move
    Engine::Frame(0.02f);
    EXPECT_NEAR(rb->transform()->position().x, 0.04f, 1e-5f);
}

TEST_F(PhysicsTest, MeshColliderWithoutVerticesAsksTheMeshSource) {
    // The source is a static hook shared by all mesh colliders, so it is saved here and put back
    // at the end.
    auto saved = MeshCollider::meshSource;
    // Supplies corners for "prop" alone. Returning false means there is no mesh, and "empty" then
    // has no shape to hit.
    MeshCollider::meshSource = [](const MeshCollider& m, std::vector<Vector3>& out) {
        if (m.name() != "prop") return false;
        for (float x : {-1.0f, 1.0f})
            for (float y : {-0.25f, 0.25f})
                for (float z : {-0.1f, 0.1f}) out.push_back(Vector3(x, y, z));
        return true;
    };
    Object("prop", Vector3::zero())->AddComponent<MeshCollider>();
    Object("empty", Vector3(0, 0, 5))->AddComponent<MeshCollider>();
    Step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0.5f, 3, 0), Vector3::down(), hit, 10));
    EXPECT_EQ(hit.collider->name(), "prop");
    // The supplied mesh reaches up to y = 0.25, and 3 - 0.25 = 2.75.
    EXPECT_NEAR(hit.distance, 2.75f, 2e-3f);
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 3, 5), Vector3::down(), hit, 10));  // nothing to collide with
    MeshCollider::meshSource = saved;
}

}  // namespace
