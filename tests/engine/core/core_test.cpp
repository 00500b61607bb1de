/*
 * Runs scenes, behaviours, routines and time by hand, one Engine::Frame call after another, and
 * checks the order and number of callbacks that result. Probe appends every callback to the shared
 * g_log, while Waiter and FixedCounter count, so a test builds objects, steps frames and compares.
 * The engine state and the log are global, so the CoreTest fixture resets the engine before and
 * after each test and empties the log before it. Many checks sit between a call and the next frame
 * on purpose: they separate what takes effect at once from what waits for the frame's end. The
 * later tests misuse the interface and expect a debug build to stop and a release build to carry
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/numtext.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"

namespace {
std::vector<std::string> g_log;

// The label is read when a callback runs, not when the component is added. On an active object
// outside a build scope, Awake and OnEnable have already been logged as "p" by the time a test can
// set another label.
struct Probe : Behaviour {
    std::string label = "p";
    // These two refs give the Instantiate test something to remap: one points at a built-in
    // component, the other at another Probe.
    Ref<Transform> other;
    Ref<Probe> buddy;
    void Awake() override { g_log.push_back(label + ".Awake"); }
    void OnEnable() override { g_log.push_back(label + ".OnEnable"); }
    void Start() override { g_log.push_back(label + ".Start"); }
    void FixedUpdate() override { g_log.push_back(label + ".FixedUpdate"); }
    void Update() override { g_log.push_back(label + ".Update"); }
    void LateUpdate() override { g_log.push_back(label + ".LateUpdate"); }
    void OnDisable() override { g_log.push_back(label + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(label + ".OnDestroy"); }
};

struct Waiter : Behaviour {
    int scaledDone = 0, realDone = 0, frames = 0;
    Routine Scaled() {
        // Counts scaled time, so it makes no progress while Time::timeScale is 0; the realtime
        // wait below does.
        co_await WaitForSeconds{0.5f};
        ++scaledDone;
    }
    Routine Real() {
        co_await WaitForSecondsRealtime{0.5f};
        ++realDone;
    }
    // Has no end of its own, so it goes on until it is stopped or its owner is. The wait comes
    // before the count, so starting it adds nothing and each later frame adds one.
    Routine Counter() {
        for (;;) {
            co_await NextFrame{};
            ++frames;
        }
    }
    // The trace belongs to the caller and is held by plain pointer, so it must outlive the
    // routine. The numbers show the order: 1 before the nested routine, 2 inside it, 3 once it has
    // handed control back.
    Routine Outer(std::vector<int>* trace) {
        trace->push_back(1);
        co_await Inner(trace);
        trace->push_back(3);
    }
    Routine Inner(std::vector<int>* trace) {
        co_await NextFrame{};
        trace->push_back(2);
    }
};

struct FixedCounter : Behaviour {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
};

// A small class tree for the component lookups: a base, a class derived from it, and one
// that is also something else (a second base, placed after the component's own).
struct Shape : Behaviour {};
struct Round : Shape {};
struct Marker {
    virtual ~Marker() = default;
    int mark = 7;
};
// Marker comes second among the bases, so its part of the object lies at another address than the
// Behaviour part. A lookup that returned the component's start as a Marker* would read the wrong
// memory.
struct Tagged : Behaviour, Marker {};

// Shape, Round, Tagged and the behaviours declared inside tests are not listed here, yet
// AddComponent takes them: adding one from code does not depend on this list.
GF_INSTALL(CoreTest) {
    GF_COMPONENT(Probe);
    GF_COMPONENT(Waiter);
    GF_COMPONENT(FixedCounter);
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before every test but the registration must happen a single time per process,
        // hence the guard.
        GF_RUN_INSTALL_ONCE(CoreTest);
        Engine::Reset();
        // Emptied after the reset, so that anything logged while old objects are torn down does
        // not count towards this test.
        g_log.clear();
    }
    void TearDown() override { Engine::Reset(); }
    Scene& scene() { return SceneManager::GetActiveScene(); }
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) Engine::Frame(dt);
    }
};
}  // namespace

// Lookups by class answer as the class tree says, whatever was asked before: the answers
// of a first round of questions are remembered, and a second round in another order must not
// be misled by them.
TEST_F(CoreTest, ComponentLookupsFollowTheClassTreeWhateverWasAskedBefore) {
    GameObject* a = scene().CreateGameObject("a");
    GameObject* b = scene().CreateGameObject("b");
    GameObject* c = scene().CreateGameObject("c");
    Round* round = a->AddComponent<Round>();
    Shape* shape = b->AddComponent<Shape>();
    Tagged* tagged = c->AddComponent<Tagged>();
    struct Ask {
        GameObject* go;
        const char* what;
        // Compared as a bare address, so the expected pointer is first cast to the class being
        // asked for. For Marker that gives the address of the second base, which differs from that
        // of the Tagged object.
        const void* expected;
    };
    const std::vector<Ask> asks = {
        {a, "Shape", static_cast<Shape*>(round)},
        {a, "Round", round},
        {a, "Marker", nullptr},
        {b, "Shape", shape},
        {b, "Round", nullptr},
        {b, "Marker", nullptr},
        {c, "Shape", nullptr},
        {c, "Round", nullptr},
        {c, "Marker", static_cast<Marker*>(tagged)},
        {c, "Tagged", tagged},
        {a, "Tagged", nullptr},
    };
    auto ask = [](const Ask& q) -> const void* {
        const std::string w = q.what;
        if (w == "Shape") return q.go->GetComponent<Shape>();
        if (w == "Round") return q.go->GetComponent<Round>();
        if (w == "Marker") return q.go->GetComponent<Marker>();
        return q.go->GetComponent<Tagged>();
    };
    for (int pass = 0; pass < 2; ++pass)
        for (size_t n = 0; n < asks.size(); ++n) {
            // The first pass asks from the top, the second from the bottom: with 11 questions, n =
            // 0 asks number 0 and then number 10. Each class is thus asked of a, b and c in both
            // orders, so a remembered hit or miss from one object's class cannot pass for
            // another's.
            const Ask& q = pass == 0 ? asks[n] : asks[asks.size() - 1 - n];
            EXPECT_EQ(ask(q), q.expected) << q.go->name << " as " << q.what << ", pass " << pass;
        }
    EXPECT_EQ(c->GetComponent<Marker>()->mark, 7);  // the second base, not the object's start
    // A Round counts as a Shape, and the results come in the order the objects were created.
    EXPECT_EQ(scene().FindObjectsOfType<Shape>(), (std::vector<Shape*>{round, shape}));
    EXPECT_EQ(scene().FindObjectOfType<Round>(), round);
    EXPECT_EQ(scene().FindObjectsOfType<Marker>(), std::vector<Marker*>{tagged});
}

TEST_F(CoreTest, LifecycleRunsInEngineOrder) {
    GameObject* go = scene().CreateGameObject("A");
    auto* p = go->AddComponent<Probe>();
    // On an active object both callbacks run inside AddComponent; Start waits for the first frame.
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    g_log.clear();
    Engine::Frame(0.02f);  // exactly one fixed step
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.Start", "p.FixedUpdate", "p.Update", "p.LateUpdate"}));
    g_log.clear();
    p->SetEnabled(false);
    // A whole frame passes while the component is disabled, and the log below shows no update of
    // any kind from it.
    Engine::Frame(0.02f);
    p->SetEnabled(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.OnDisable", "p.OnEnable"}));  // Start is not run again
    g_log.clear();
    // Both callbacks run inside Destroy, with no frame in between, though the memory is kept until
    // the frame ends.
    Destroy(go);
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
}

TEST_F(CoreTest, InactiveObjectWakesWhenActivatedAndGetsNoUpdates) {
    GameObject* parent = scene().CreateGameObject("Parent");
    GameObject* child = scene().CreateGameObject("Child", parent->transform());
    parent->SetActive(false);
    // The child is active itself; its parent alone keeps it asleep. Even Awake is held back until
    // SetActive(true) on the parent, which then runs it before returning.
    child->AddComponent<Probe>();
    frames(2);
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(scene().Find("Child"), nullptr);
    parent->SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    EXPECT_EQ(scene().Find("Parent/Child"), child);
}

TEST_F(CoreTest, BuildScopeDefersLifecycleUntilFieldsAreSet) {
    // Between BeginBuild and EndBuild new components stay silent, so a loader can fill in their
    // fields first. Without the scope Awake would run inside AddComponent and log "p.Awake"
    // instead of "loaded.Awake".
    scene().BeginBuild();
    GameObject* go = scene().CreateGameObject("A");
    auto* p = go->AddComponent<Probe>();
    p->label = "loaded";
    EXPECT_TRUE(g_log.empty());
    scene().EndBuild();
    EXPECT_EQ(g_log, (std::vector<std::string>{"loaded.Awake", "loaded.OnEnable"}));
}

TEST_F(CoreTest, RefReadsEmptyAtOnceAfterDestroyAndFindsSkipIt) {
    GameObject* go = scene().CreateGameObject("Gone");
    go->tag = "CanGrapple";
    auto* p = go->AddComponent<Probe>();
    Ref<Probe> ref = p;
    Ref<GameObject> goRef = go;
    Ref<Transform> tRef = go->transform();
    ASSERT_TRUE(ref);
    Destroy(go);
    // No frame has run since Destroy, so the memory is still there. The refs read empty because
    // the object is marked as gone, not because it has been freed.
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(tRef);
    EXPECT_EQ(scene().Find("Gone"), nullptr);
    EXPECT_EQ(scene().FindWithTag("CanGrapple"), nullptr);
    EXPECT_EQ(scene().FindObjectOfType<Probe>(), nullptr);
    frames(1);  // memory goes at the end of the frame; a new object must not revive the old ref
    // The new object may be given the memory just freed. A ref that went by address alone would
    // then come back to life pointing at a stranger.
    GameObject* fresh = scene().CreateGameObject("New");
    fresh->AddComponent<Probe>();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
}

TEST_F(CoreTest, DestroyingAComponentLeavesTheObject) {
    GameObject* go = scene().CreateGameObject("A");
    auto* p = go->AddComponent<Probe>();
    Ref<Probe> ref = p;
    Destroy(p);
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
    frames(1);
    // The one left is the Transform. The Probe is hidden from GetComponent at once but leaves the
    // list when the frame ends, hence the frame before this check.
    EXPECT_EQ(go->components().size(), 1u);
    DestroyImmediate(go);
    EXPECT_EQ(scene().objects().size(), 0u);
}

TEST_F(CoreTest, InstantiateRemapsInnerReferencesAndKeepsOuterOnes) {
    GameObject* outside = scene().CreateGameObject("Outside");
    GameObject* tmpl = scene().CreateGameObject("Player");
    GameObject* rotor = scene().CreateGameObject("Rotor2", tmpl->transform());
    rotor->transform()->SetLocalPosition({0, 1, 0});
    auto* a = tmpl->AddComponent<Probe>();
    auto* b = rotor->AddComponent<Probe>();
    // Set after AddComponent, so the original has already logged "p.Awake". An "a.Awake" can
    // therefore come only from the copy, which the count at the end relies on.
    a->label = "a";
    a->other = rotor->transform();
    a->buddy = b;
    b->other = outside->transform();
    b->buddy = a;

    // The position given is for the root. The rotor keeps its local (0, 1, 0) under a root at (5,
    // 0, 0), so it ends up at (5, 1, 0) in the world.
    GameObject* copy = Instantiate(tmpl, Vector3{5, 0, 0}, Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Player(Clone)");
    auto* ca = copy->GetComponent<Probe>();
    Transform* crotor = copy->transform()->Find("Rotor2");
    ASSERT_NE(crotor, nullptr);
    auto* cb = crotor->gameObject()->GetComponent<Probe>();
    EXPECT_EQ(ca->label, "a");
    EXPECT_EQ(ca->other.get(), crotor);
    // A reference to something inside the template must lead to its counterpart in the copy. Left
    // as it was, the clone would be driving the original's parts.
    EXPECT_EQ(ca->buddy.get(), cb);
    EXPECT_EQ(cb->buddy.get(), ca);
    EXPECT_EQ(cb->other.get(), outside->transform());  // outside the template: unchanged
    EXPECT_EQ(a->buddy.get(), b);                      // the original is untouched
    EXPECT_NEAR(crotor->position().x, 5.0f, 1e-6f);
    EXPECT_NEAR(crotor->position().y, 1.0f, 1e-6f);
    // The copy wakes only after its fields were copied (the original woke as "p").
    int awakes = 0;
    for (auto& l : g_log) awakes += l == "a.Awake";
    EXPECT_EQ(awakes, 1);
}

TEST_F(CoreTest, RoutinesUnderTimeScaleZero) {
    GameObject* go = scene().CreateGameObject("W");
    auto* w = go->AddComponent<Waiter>();
    auto* f = go->AddComponent<FixedCounter>();
    w->StartCoroutine(w->Scaled());
    w->StartCoroutine(w->Real());
    Time::timeScale = 0;
    frames(60);  // a real second
    EXPECT_EQ(w->scaledDone, 0);
    EXPECT_EQ(w->realDone, 1);
    EXPECT_EQ(f->fixed, 0);
    Time::timeScale = 1;
    // 31 frames of 1/60 s make about 0.517 s, one frame past the 0.5 s wait so that rounding
    // cannot leave it just short. The same time holds about 25 fixed steps of 0.02 s, well above
    // the 20 asked for.
    frames(31);
    EXPECT_EQ(w->scaledDone, 1);
    EXPECT_GT(f->fixed, 20);
}

TEST_F(CoreTest, RoutinesEndWithTheirOwnerAndNestedOnesResumeTheParent) {
    GameObject* go = scene().CreateGameObject("W");
    auto* w = go->AddComponent<Waiter>();
    std::vector<int> trace;
    w->StartCoroutine(w->Outer(&trace));
    // StartCoroutine runs the routine up to its first wait before it returns, so 1 is there
    // without any frame.
    EXPECT_EQ(trace, (std::vector<int>{1}));
    frames(1);
    // One frame is enough for both: the inner routine resumes and ends, and the outer one goes on
    // in that same frame rather than in the next.
    EXPECT_EQ(trace, (std::vector<int>{1, 2, 3}));

    w->StartCoroutine(w->Counter());
    frames(3);
    EXPECT_EQ(w->frames, 3);
    go->SetActive(false);  // an inactive object's routines stop for good
    go->SetActive(true);
    frames(3);
    EXPECT_EQ(w->frames, 3);
    auto h = w->StartCoroutine(w->Counter());
    frames(2);
    w->StopCoroutine(h);
    frames(2);
    // 3 from the first counter plus 2 from the second. The first added nothing after the object
    // was switched off and on, and the second nothing after it was stopped.
    EXPECT_EQ(w->frames, 5);
    EXPECT_EQ(scene().routines().count(), 0u);
}

TEST_F(CoreTest, SignalResumesAWaitingRoutineAtOnce) {
    struct SignalWaiter : Behaviour {
        int done = 0;
        Routine Wait(std::shared_ptr<RoutineSignal> s) {
            co_await WaitSignal{s};
            ++done;
        }
    };
    GameObject* go = scene().CreateGameObject("S");
    auto* w = go->AddComponent<SignalWaiter>();
    auto sig = std::make_shared<RoutineSignal>();
    w->StartCoroutine(w->Wait(sig));
    frames(2);
    EXPECT_EQ(w->done, 0);
    // The routine resumes inside this call, so the next line can check it without running a frame.
    sig->Fire();
    EXPECT_EQ(w->done, 1);
}

// A wait written in place (`co_await WaitSignal{s}`) must give back exactly the references
// it took: the caller's own pointer keeps a count of one once the routine is over.
TEST_F(CoreTest, WaitsWrittenInPlaceReleaseExactlyWhatTheyHeld) {
    struct Waiter : Behaviour {
        int done = 0;
        Routine OnSignal(std::shared_ptr<RoutineSignal> s) {
            co_await WaitSignal{s};
            ++done;
        }
        Routine OnCondition(std::shared_ptr<int> token) {
            auto ready = [token] { return *token > 0; };  // named first: see WaitKind in routine.h
            co_await WaitUntil{ready};
            ++done;
        }
    };
    GameObject* go = scene().CreateGameObject("W");
    auto* w = go->AddComponent<Waiter>();
    auto sig = std::make_shared<RoutineSignal>();
    auto token = std::make_shared<int>(0);
    std::weak_ptr<RoutineSignal> sigSeen = sig;  // keeps the counts readable even if over-released
    std::weak_ptr<int> tokenSeen = token;
    w->StartCoroutine(w->OnSignal(sig));
    w->StartCoroutine(w->OnCondition(token));
    frames(1);
    sig->Fire();
    *token = 1;
    // Fire resumes its routine directly, but a condition is looked at only as frames go by, so the
    // second routine needs these to notice the token.
    frames(2);
    ASSERT_EQ(w->done, 2);
    // The one left is the test's own pointer. A higher count means a finished routine or its wait
    // still holds a copy; a lower one means a reference was given back twice.
    EXPECT_EQ(sigSeen.use_count(), 1);
    EXPECT_EQ(tokenSeen.use_count(), 1);
}

TEST_F(CoreTest, FixedStepsFollowScaledTimeAndCapAtMaximumDelta) {
    GameObject* go = scene().CreateGameObject("F");
    auto* f = go->AddComponent<FixedCounter>();
    Engine::Frame(1.0f / 60);  // Start only; 0.0167 s < one step
    EXPECT_EQ(f->fixed, 0);
    frames(59);
    // Time short of a step is carried over: 60 frames of 1/60 s are 1 s in all, which holds 50
    // steps.
    EXPECT_EQ(f->fixed, 50);  // one second at 0.02 s
    Engine::Frame(2.0f);      // a hitch counts as at most 1/3 s
    // 1/3 s holds 16 whole steps of 0.02 s (0.32 s), so 50 + 16 = 66. Uncapped, the 2 s frame
    // would have added about 100.
    EXPECT_EQ(f->fixed, 66);
    EXPECT_FLOAT_EQ(Time::deltaTime, 1.0f / 3.0f);
}

TEST_F(CoreTest, SceneLoadHappensAtEndOfFrameAndDestroysTheOldScene) {
    SceneManager::RegisterBuilder("Other", [](Scene& s, const std::string&) {
        // The label is set after AddComponent, yet the log below shows "o.Awake": a builder's
        // objects wake after it has returned, with their fields in place.
        s.CreateGameObject("InOther")->AddComponent<Probe>()->label = "o";
        return true;
    });
    scene().CreateGameObject("InFirst")->AddComponent<Probe>();
    g_log.clear();
    SceneManager::LoadScene("Other");
    // LoadScene only makes a note of the request, so the code that calls it can go on using the
    // current scene until the frame is over.
    EXPECT_EQ(scene().name(), "Untitled");
    Engine::Frame(0.02f);
    EXPECT_EQ(scene().name(), "Other");
    EXPECT_NE(scene().Find("InOther"), nullptr);
    // Old scene's frame, then its teardown, then the new scene wakes.
    std::vector<std::string> tail(g_log.end() - 4, g_log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy", "o.Awake", "o.OnEnable"}));
    SceneManager::RegisterBuilder("Broken", [](Scene& s, const std::string&) {
        s.CreateGameObject("Half");
        return false;
    });
    // A builder that returns false makes the load fail, and the scene that was current stays
    // current.
    EXPECT_FALSE(SceneManager::LoadSceneNow("Broken"));
    EXPECT_EQ(scene().name(), "Other");
}

TEST(Transform, EulerOrderIsZThenXThenYAndReadsBackInRange) {
    // A yaw of 90 turns forward into right; a pitch of 90 turns forward into down.
    Vector3 f = Quaternion::Euler(0, 90, 0) * Vector3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5f);
    Vector3 d = Quaternion::Euler(90, 0, 0) * Vector3::forward();
    EXPECT_NEAR(d.y, -1, 1e-5f);
    // z then x then y: roll is applied first, in the body's own frame.
    Quaternion q = Quaternion::Euler(30, 45, 60);
    // In a product of rotations the rightmost is applied first, so this reads z, then x, then y.
    Quaternion manual = Quaternion::AngleAxis(45, Vector3::up()) * Quaternion::AngleAxis(30, Vector3::right()) *
                        Quaternion::AngleAxis(60, Vector3::forward());
    EXPECT_NEAR(Quaternion::Angle(q, manual), 0, 1e-2f);
    struct Case {
        Vector3 in, out;
    };
    // Angles read back lie in [0, 360): -10 becomes 350, -90 becomes 270, -30 becomes 330 and 360
    // becomes 0.
    for (const Case& c : {Case{{30, 45, 60}, {30, 45, 60}}, Case{{-10, -90, 0}, {350, 270, 0}},
                          Case{{0, 360, 0}, {0, 0, 0}}, Case{{10, 200, -30}, {10, 200, 330}}}) {
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // Compared around the circle, because rounding may turn an expected 0 into 359.999,
            // which is right but far off as a plain number.
            EXPECT_NEAR(Mathf::DeltaAngle(e[i], c.out[i]), 0, 1e-2f) << i;
        }
    }
}

TEST(Transform, HierarchyKeepsWorldPoseWhenReparented) {
    Engine::Reset();
    Scene& s = SceneManager::GetActiveScene();
    Transform* a = s.CreateGameObject("a")->transform();
    Transform* b = s.CreateGameObject("b")->transform();
    a->SetPosition({1, 2, 3});
    a->SetRotation(Quaternion::Euler(0, 90, 0));
    a->SetLocalScale({2, 2, 2});
    b->SetPosition({0, 0, 5});
    // With true the world pose is kept and the local one worked out from it. The offset (-1, -2,
    // 2) from a, turned back by 90 degrees of yaw and halved for the scale of 2, is a local
    // position of (-1, -1, -0.5).
    b->SetParent(a, true);
    EXPECT_NEAR(Vector3::Distance(b->position(), {0, 0, 5}), 0, 1e-5f);
    // The parent's scale is 2, so b's local scale has to become 0.5 for its world scale to stay 1.
    EXPECT_NEAR(b->lossyScale().x, 1, 1e-6f);
    a->SetPosition({0, 0, 0});
    Vector3 local = b->localPosition();
    EXPECT_NEAR(Vector3::Distance(b->position(), a->TransformPoint(local)), 0, 1e-5f);
    EXPECT_EQ(a->Find("b"), b);
    Engine::Reset();
}

TEST(NumberText, GeneralFormatWithSevenDigits) {
    struct Case {
        float v;
        const char* text;
    };
    // Seven significant digits: 9999999 still fits, while 12345678 has eight and turns to exponent
    // form, rounded to 1.234568. The same limit makes 0.1f print as "0.1" rather than with its
    // binary tail.
    for (const Case& c : {Case{0, "0"}, Case{120, "120"}, Case{9999999, "9999999"}, Case{12345678, "1.234568E+07"},
                          Case{2.5f, "2.5"}, Case{-15, "-15"}, Case{0.1f, "0.1"}})
        EXPECT_EQ(NumberText(c.v), c.text);
    // Ties go to the even neighbour, so 2.5 goes down to 2 while 3.5 goes up to 4.
    EXPECT_EQ(RoundHalfEven(2.5f), 2.0f);
    EXPECT_EQ(RoundHalfEven(3.5f), 4.0f);
    EXPECT_EQ(Pad2(5), "05");
    float back = 0;
    EXPECT_TRUE(ParseNumber(NumberText(1234.5f), back));
    EXPECT_FLOAT_EQ(back, 1234.5f);
    // The whole text must be a number; a valid start followed by other text is refused.
    EXPECT_FALSE(ParseNumber("12 coins", back));
}

TEST(RandomSource, RangesAndSeeding) {
    Random::InitState(7);
    // Indexed by the drawn value itself, so slot 0 stays unused.
    bool saw[4] = {};
    for (int i = 0; i < 1000; ++i) {
        int v = Random::Range(1, 4);
        ASSERT_GE(v, 1);
        // The whole-number range leaves out its upper end, giving 1, 2 or 3; the range for floats
        // below may reach its own.
        ASSERT_LT(v, 4);
        saw[v] = true;
        float f = Random::Range(-2.0f, 2.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(saw[1] && saw[2] && saw[3]);
    Random::InitState(42);
    uint64_t a = Random::NextBits();
    Random::InitState(42);
    EXPECT_EQ(Random::NextBits(), a);
}

TEST_F(CoreTest, PauseAndQuitReachLiveBehaviours) {
    struct AppWatcher : Behaviour {
        std::vector<std::string> seen;
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { seen.push_back("quit"); }
    };
    auto* on = scene().CreateGameObject("On")->AddComponent<AppWatcher>();
    GameObject* offGo = scene().CreateGameObject("Off");
    auto* off = offGo->AddComponent<AppWatcher>();
    // Switched off after the component was added, so it has already woken: being awake is not
    // enough to hear of a pause or a quit, the object must be active.
    offGo->SetActive(false);
    Engine::Frame(1.0f / 60);
    Engine::Pause(true);
    Engine::Pause(false);
    Engine::Quit();
    EXPECT_EQ(on->seen, (std::vector<std::string>{"pause", "resume", "quit"}));
    EXPECT_TRUE(off->seen.empty());
}

TEST_F(CoreTest, ARoutineHandleKeptOverASceneChangeStopsNothingInTheNextScene) {
    SceneManager::RegisterBuilder("Next", [](Scene&, const std::string&) { return true; });
    auto* before = scene().CreateGameObject("Before")->AddComponent<Waiter>();
    RoutineHandle kept = before->StartCoroutine(before->Counter());
    // Destroys the first scene and everything in it, so "before" must not be used from here on.
    // The handle is a value of its own and can still be passed around.
    ASSERT_TRUE(SceneManager::LoadSceneNow("Next"));
    auto* after = scene().CreateGameObject("After")->AddComponent<Waiter>();
    after->StartCoroutine(after->Counter());  // the new scene's first routine
    // Both scenes' first routines could carry the same number. If the handle were matched by that
    // alone, this would stop the new counter and leave its frames at 0.
    after->StopCoroutine(kept);
    frames(3);
    EXPECT_EQ(after->frames, 3);
}

// A caller's bug at the engine's boundary stops a debug build with a line naming it; a
// release build goes on with the quiet fallback checked after each case.
constexpr bool kDebugChecks =
#ifdef NDEBUG
    false;
#else
    true;
#endif

TEST_F(CoreTest, StaleObjectIdsAssertInDebugBuildsAndChangeNothingElsewhere) {
    GameObject* gone = scene().CreateGameObject("Gone");
    // Copied out first, because DestroyImmediate frees the object and its id could not be read
    // afterwards.
    const ObjectId stale = gone->id();
    DestroyImmediate(gone);
    GameObject* live = scene().CreateGameObject("Live");
    ObjectTable& table = ObjectTable::Get();
    const size_t count = table.liveCount();

    // In a debug build the statement runs in a child process that dies, so this process is left as
    // it was. In a release build it runs right here, and the lines after it check that the refused
    // call changed nothing.
    EXPECT_DEBUG_DEATH(table.Bind(stale, live), "ObjectTable::Bind: a stale or unknown object id");
    EXPECT_EQ(table.Lookup(stale), nullptr);
    EXPECT_DEBUG_DEATH(table.Release(stale), "ObjectTable::Release: a stale or unknown object id");
    EXPECT_DEBUG_DEATH(table.Release(ObjectId{1u << 30, 1}), "ObjectTable::Release: a stale or unknown object id");
    // Counted after "live" was made. A second release of the old id would lower the count and
    // could hand the slot of a living object to someone else.
    EXPECT_EQ(table.liveCount(), count) << "a stale release frees no slot a second time";
    EXPECT_EQ(Ref<GameObject>(live).get(), live);
}

TEST_F(CoreTest, BrokenInvariantsAtTheBoundariesAssertInDebugBuilds) {
    GameObject* a = scene().CreateGameObject("A");
    GameObject* child = scene().CreateGameObject("Child", a->transform());
    Scene other("Other");
    GameObject* foreign = other.CreateGameObject("Foreign");

    EXPECT_DEBUG_DEATH(scene().EndBuild(), "Scene::EndBuild without a BeginBuild");
    EXPECT_FALSE(scene().building());

    EXPECT_DEBUG_DEATH(a->transform()->SetParent(child->transform()), "its own descendant");
    EXPECT_DEBUG_DEATH(child->transform()->SetParent(foreign->transform()), "the parent is in another scene");
    GameObject* doomed = scene().CreateGameObject("Doomed");
    // Destroyed but not yet freed, so asking it for its transform below is still valid; after the
    // next frame it would not be.
    Destroy(doomed);  // freed at the end of the frame
    EXPECT_DEBUG_DEATH(child->transform()->SetParent(doomed->transform()), "the parent has been destroyed");
    // Holds in both builds: each of the refused parents leaves the tree as it was, with no loop
    // and no link into another scene.
    EXPECT_EQ(child->transform()->parent(), a->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);

    EXPECT_DEBUG_DEATH(other.Destroy(a), "Scene::Destroy: the object belongs to another scene");
    // In a debug build the destruction happened, if at all, in the child process, so here "A" is
    // still alive and these checks would fail.
    if (!kDebugChecks) {
        EXPECT_TRUE(a->destroyed()) << "destroyed by its own scene";
        EXPECT_EQ(scene().Find("A"), nullptr);
    }

    EXPECT_DEBUG_DEATH(Engine::Frame(NAN), "Engine::Frame: the elapsed time is negative or not a number");
    // The clocks are running sums, so a single NaN added to them would stay there for every later
    // frame.
    EXPECT_TRUE(std::isfinite(Time::unscaledTimeAsDouble) && std::isfinite(Time::timeAsDouble));
}

TEST_F(CoreTest, AComponentAddedToADestroyedObjectAssertsInDebugBuildsAndGoesWithIt) {
    GameObject* go = scene().CreateGameObject("Doomed");
    Destroy(go);
    EXPECT_DEBUG_DEATH(go->AddComponent<Probe>(), "AddComponent on a destroyed GameObject");
    frames(2);  // freed at the end of the first frame; a behaviour left listed would be called in the second
    // In a release build the component really was added above, so this shows that it went with its
    // object. The empty log shows that it was not woken first.
    EXPECT_EQ(scene().behaviourCount(), 0u);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(CoreTest, LoadingASceneAtOnceFromACallbackAssertsInDebugBuildsAndWaitsForTheFrameEnd) {
    struct Loader : Behaviour {
        // The calling behaviour belongs to the scene being replaced. Loading on the spot would
        // destroy it while its own Update is still running.
        void Update() override { SceneManager::LoadSceneNow("Elsewhere"); }
    };
    SceneManager::RegisterBuilder("Elsewhere", [](Scene&, const std::string&) { return true; });
    scene().CreateGameObject("L")->AddComponent<Loader>();
    EXPECT_DEBUG_DEATH(Engine::Frame(1.0f / 60), "LoadSceneNow during the frame's callbacks");
    // In a debug build the frame ran only in the child process, so this one still has its first
    // scene. In a release build the load was put off to the end of that frame and is done by now.
    EXPECT_EQ(scene().name(), kDebugChecks ? "Untitled" : "Elsewhere");
    EXPECT_TRUE(SceneManager::LoadSceneNow("Elsewhere")) << "outside the frame it loads at once";
}
