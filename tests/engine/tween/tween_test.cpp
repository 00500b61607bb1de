/*
 * Steps the engine by fixed frame times and compares what tweens write to transforms and plain
 * variables with values worked out from the easing curves. The Tweens functions return a TweenPtr,
 * through which a test configures, kills or queries a tween, while Engine::Frame moves it forward.
 * A coroutine component waits on such a handle to show when waiters resume. The scene and the
 * clock are global, so the fixture resets the engine before and after each of its tests; the plain
 * Ease and Punch tests call pure functions and need no engine.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace {

// Waits for one tween in a coroutine and records when it woke. Set tween before starting Wait,
// which reads it as it begins; resumedFrame stays 0 until the wait ends, so tests set it back to 0
// before a second wait.
struct TweenWaiter : Behaviour {
    TweenPtr tween;
    uint64_t resumedFrame = 0;
    Vector3 scaleAtResume;
    Routine Wait() {
        co_await WaitFor(tween);
        resumedFrame = Time::frameCount;
        // Read before the reset below, so it shows where the punch itself left the scale.
        scaleAtResume = transform()->localScale();
        // The zero-duration reset that follows a punch in the shop panels.
        Tweens::Scale(transform(), 1.0f, 0);
    }
};

GF_INSTALL(TweenTest) { GF_COMPONENT(TweenWaiter); }

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests add TweenWaiter to objects, so it is registered first; SetUp runs for each test,
        // hence the run-once form.
        GF_RUN_INSTALL_ONCE(TweenTest);
        Engine::Reset();
    }
    void TearDown() override { Engine::Reset(); }
    Scene& scene() { return SceneManager::GetActiveScene(); }
    Transform* Make(const char* name = "t") { return scene().CreateGameObject(name)->transform(); }
    // At the default step 60 frames make one second, so Frames(15) is 0.25 s.
    static void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) Engine::Frame(dt);
    }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Ease, ValuesAtKnownPoints) {
    struct Case {
        Ease e;
        float t, v;
    };
    // OutQuad is 1 - (1 - t)², so 0.25 gives 1 - 0.5625 = 0.4375. InOutQuad starts as 2t², so 0.25
    // gives 0.125. OutBounce first touches 1 at t = 1/2.75.
    const Case cases[] = {
        {Ease::OutQuad, 0.25f, 0.4375f},  {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.75f, 0.9375f},  {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},      {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutSine, 0.5f, 0.5f},    {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(EaseValue(c.e, c.t), c.v, 1e-5f) << (int)c.e << " at " << c.t;
    // Every ease starts at 0 and ends at 1; only back and elastic leave [0, 1] between.
    for (int i = 0; i <= (int)Ease::InOutBounce; ++i) {
        // The loop casts plain integers, so it relies on the eases being numbered without gaps
        // from 0 and on InOutBounce being the last; one added after it would not be tested.
        Ease e = (Ease)i;
        EXPECT_EQ(EaseValue(e, 0), 0.0f) << i;
        EXPECT_EQ(EaseValue(e, 1), 1.0f) << i;
        // Just before the end the curve must already be close to 1, so a curve that only jumps
        // there at t = 1 fails.
        EXPECT_NEAR(EaseValue(e, 0.999f), 1.0f, 0.05f) << i;
    }
    EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.0f);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadOnScaledTime) {
    Transform* t = Make();
    TweenPtr tw = Tweens::Move(t, {10, 0, 0}, 1.0f);
    EXPECT_EQ(tw->ease(), Ease::OutQuad);
    Frames(15);  // a quarter second
    // A quarter of the way OutQuad gives 0.4375, and 0.4375 of 10 is 4.375; at half way it gives
    // 0.75, hence 7.5 below.
    EXPECT_NEAR(t->position().x, 4.375f, 1e-3f);
    Frames(15);
    EXPECT_NEAR(t->position().x, 7.5f, 1e-3f);
    Frames(30);
    EXPECT_EQ(t->position().x, 10.0f);  // exactly the end value, no rounding drift
    EXPECT_FALSE(tw->IsActive());
    EXPECT_TRUE(tw->IsComplete());
}

TEST_F(TweenTest, PunchPeaksAtThePunchAndEndsExactlyAtItsStart) {
    Transform* t = Make();
    t->SetLocalScale({1.5f, 1.5f, 1.5f});
    // The heart-row punch: 0.1 over 0.2 s, vibrato 1, elasticity 1.
    TweenPtr tw = Tweens::PunchScale(t, {0.1f, 0.1f, 0.1f}, 0.2f, 1, 1);
    // low starts far above the real scale so that the first frame replaces it.
    float peak = 0, low = 10;
    bool done = false;
    tw->OnComplete([&] { done = true; });
    for (int i = 0; i < 200 && !done; ++i) {
        // Steps of 1/600 s are fine enough to land close to the peak. The punch needs about 120 of
        // them, and the limit of 200 ends the loop if it never completes.
        Engine::Frame(1.0f / 600);
        peak = std::max(peak, t->localScale().x);
        low = std::min(low, t->localScale().x);
    }
    ASSERT_TRUE(done);
    EXPECT_NEAR(peak, 1.6f, 1e-3f);
    EXPECT_GE(low, 1.5f);  // two segments: out and back, no swing below the start
    EXPECT_EQ(t->localScale(), Vector3(1.5f, 1.5f, 1.5f));
}

TEST(Punch, SegmentPlan) {
    struct Case {
        float duration;
        int vibrato;
        float elasticity;
        size_t segments;
    };
    // The count is vibrato times duration, but at least 2: 10 * 0.5 gives 5 and 10 * 0.3 gives 3,
    // while 1 * 0.2 and 0 * 1 both give 2.
    const Case cases[] = {{0.2f, 1, 1, 2}, {0.5f, 10, 1, 5}, {0.5f, 10, 0, 5}, {0.3f, 10, 0.5f, 3}, {1.0f, 0, 1, 2}};
    const Vector3 punch{0.3f, 0, 0};
    for (const Case& c : cases) {
        std::vector<Vector3> off;
        std::vector<float> seg;
        PunchTween::Plan(punch, c.duration, c.vibrato, c.elasticity, off, seg);
        ASSERT_EQ(off.size(), c.segments);
        ASSERT_EQ(seg.size(), c.segments);
        float sum = 0;
        for (size_t i = 0; i < seg.size(); ++i) {
            sum += seg[i];
            if (i > 0) {
                EXPECT_GT(seg[i], seg[i - 1]) << "segments lengthen as it settles";
            }
        }
        EXPECT_NEAR(sum, c.duration, 1e-5f);
        EXPECT_EQ(off.front(), punch);
        EXPECT_EQ(off.back(), Vector3::zero());
        float prevForward = punch.x;
        // Only the inner offsets are checked here, as the first is the full punch and the last is
        // zero. Odd ones swing back and even ones forward: with 5 segments, 1 and 3 go back and 2
        // goes forward.
        for (size_t i = 1; i + 1 < off.size(); ++i) {
            if (i % 2 == 1) {
                EXPECT_LE(off[i].x, 0.0f);  // back-swing, scaled by elasticity
                if (c.elasticity == 0) {
                    EXPECT_EQ(off[i].x, 0.0f);
                }
            } else {
                EXPECT_GT(off[i].x, 0.0f);
                EXPECT_LT(off[i].x, prevForward) << "strength falls";
                prevForward = off[i].x;
            }
        }
        if (off.size() > 2) {
            // Strength drops by 1/segments per step. For 5 segments at elasticity 1 the first
            // back-swing is 0.3 * 0.8 = 0.24; for 3 at 0.5 it is 0.5 * 0.3 * 2/3 = 0.1.
            EXPECT_NEAR(-off[1].x, c.elasticity * 0.3f * (1 - 1.0f / (float)c.segments), 1e-5f);
        }
    }
}

TEST_F(TweenTest, FromTweensJumpAtOnce) {
    Transform* t = Make();
    t->SetLocalScale({1, 1, 1});
    // Without an argument From turns the tween round: the given 0 becomes the start and the
    // current scale of 1 becomes the end.
    Tweens::Scale(t, 0.0f, 0.2f)->From();
    EXPECT_EQ(t->localScale(), Vector3::zero());  // before any frame
    float alpha = 0.5f;
    auto fade = Tweens::To<float>([&] { return alpha; }, [&](const float& v) { alpha = v; }, 0.0f, 0.8f);
    // With an argument only the start changes, so alpha runs from 2 to the original end of 0.
    fade->From(2.0f);
    EXPECT_EQ(alpha, 2.0f);  // values above 1 are kept: the caller decides what they mean
    Frames(60);
    EXPECT_EQ(t->localScale(), Vector3::one());
    EXPECT_EQ(alpha, 0.0f);
}

TEST_F(TweenTest, ScaledTweensFreezeAtTimeScaleZeroWhileUnscaledOnesFinish) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    TweenPtr scaled = Tweens::MoveX(a, 5, 0.3f);
    TweenPtr unscaled = Tweens::MoveX(b, 5, 0.3f)->SetUpdate(true);
    // Three frames are 0.05 s of 0.3 s, so both tweens are still under way when time stops.
    Frames(3);
    float frozenAt = a->position().x;
    Time::timeScale = 0;
    Frames(60);
    EXPECT_EQ(a->position().x, frozenAt);
    EXPECT_TRUE(scaled->IsActive());
    EXPECT_EQ(b->position().x, 5.0f);
    EXPECT_TRUE(unscaled->IsComplete());
    Time::timeScale = 1;
    // Half a second is more than the 0.25 s that the frozen tween has left.
    Frames(30);
    EXPECT_EQ(a->position().x, 5.0f);
}

TEST_F(TweenTest, DestroyedTargetStopsItsTweenSilently) {
    Transform* t = Make();
    int updates = 0, completes = 0;
    TweenPtr tw = Tweens::Move(t, {1, 2, 3}, 0.5f)->OnUpdate([&] { ++updates; })->OnComplete([&] { ++completes; });
    Frames(2);
    EXPECT_EQ(updates, 2);
    Destroy(t->gameObject());
    Frames(60);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(tw->IsActive());
    EXPECT_FALSE(tw->IsComplete());
    EXPECT_EQ(scene().system<TweenSystem>().activeCount(), 0);
    tw->Complete();  // a handle to a dead tween is harmless
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, RoutineAwaitingATweenResumesInTheFrameItCompletes) {
    Transform* t = Make();
    auto* w = t->gameObject()->AddComponent<TweenWaiter>();
    uint64_t completedFrame = 0;
    w->tween =
        Tweens::PunchScale(t, {0.1f, 0.1f, 0.1f}, 0.2f, 1, 1)->OnComplete([&] { completedFrame = Time::frameCount; });
    w->StartCoroutine(w->Wait());
    Frames(30);
    // Both frame numbers start at 0, so without this check the comparison below would also pass if
    // nothing had run.
    ASSERT_NE(completedFrame, 0u);
    EXPECT_EQ(w->resumedFrame, completedFrame);
    EXPECT_EQ(w->scaleAtResume, Vector3::one());
    // An already finished tween does not make a later wait hang.
    w->resumedFrame = 0;
    w->StartCoroutine(w->Wait());
    // No frame runs between the start and this check, so the wait must have ended inside
    // StartCoroutine.
    EXPECT_EQ(w->resumedFrame, Time::frameCount);
}

TEST_F(TweenTest, KilledOrOrphanedTweensReleaseTheirWaiters) {
    Transform* t = Make();
    Transform* other = Make("other");
    // The waiter sits on another object, so destroying the tween's target later does not destroy
    // the waiter with it.
    auto* w = other->gameObject()->AddComponent<TweenWaiter>();
    w->tween = Tweens::Move(t, {1, 0, 0}, 5);
    w->StartCoroutine(w->Wait());
    Frames(3);
    EXPECT_EQ(w->resumedFrame, 0u);
    w->tween->Kill();
    EXPECT_EQ(w->resumedFrame, Time::frameCount);  // at once, not at the tween's end

    int completes = 0;
    w->tween = Tweens::Move(t, {2, 0, 0}, 5)->OnComplete([&] { ++completes; });
    w->resumedFrame = 0;
    w->StartCoroutine(w->Wait());
    Destroy(t->gameObject());
    // The destruction is noticed during this frame, and the waiter must resume in it although the
    // tween had 5 s to run.
    Frames(1);
    EXPECT_EQ(w->resumedFrame, Time::frameCount);
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, ZeroDurationAppliesAtOnceAndCompletesInTheNextStage) {
    Transform* t = Make();
    bool done = false;
    TweenPtr tw = Tweens::LocalMoveZ(t, -7, 0)->OnComplete([&] { done = true; });
    EXPECT_EQ(t->localPosition().z, -7.0f);
    EXPECT_FALSE(done);
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, DelayHoldsTheStartUntilItPasses) {
    Transform* t = Make();
    // The first 30 frames use up the delay. The next 30 cover half of the move from 10 to 40,
    // giving 25; a start value taken at creation would give 20 instead.
    Tweens::MoveY(t, 40, 1.0f)->SetEase(Ease::Linear)->SetDelay(0.5f);
    t->SetPosition({0, 10, 0});  // moved during the delay: the tween starts from here
    Frames(30);
    EXPECT_NEAR(t->position().y, 10.0f, 1e-4f);
    Frames(30);
    EXPECT_NEAR(t->position().y, 25.0f, 1e-3f);
}

TEST_F(TweenTest, PerAxisMovesLeaveTheOtherAxesFree) {
    Transform* t = Make();
    t->SetPosition({1, 2, 3});
    Tweens::MoveX(t, 10, 0.5f);
    // Runs together with the x move. If either wrote a whole stored position it would undo the
    // other's axis, and y must stay 2 throughout.
    Tweens::MoveZ(t, -4, 0.5f);
    Frames(40);
    ExpectNear(t->position(), {10, 2, -4});
}

TEST_F(TweenTest, EulerRotationTakesTheShortWayRound) {
    Transform* t = Make();
    t->SetEulerAngles({0, 350, 0});
    // From 350 to 10 degrees is 20 degrees through 0, so half way the rotation is the identity;
    // the long way round would be at 180 there.
    Tweens::Rotate(t, {0, 10, 0}, 1.0f)->SetEase(Ease::Linear);
    Frames(30);
    EXPECT_LT(Quaternion::Angle(t->rotation(), Quaternion::identity()), 0.1f);
    Frames(30);
    EXPECT_LT(Quaternion::Angle(t->rotation(), Quaternion::Euler(0, 10, 0)), 0.01f);
}

TEST_F(TweenTest, KillAndCompleteByTarget) {
    Transform* a = Make("a");
    Transform* b = Make("b");
    int completes = 0;
    Tweens::Move(a, {5, 0, 0}, 1)->OnComplete([&] { ++completes; });
    Tweens::Scale(a, 2.0f, 1)->OnComplete([&] { ++completes; });
    TweenPtr other = Tweens::Move(b, {5, 0, 0}, 1);
    Frames(6);
    // By game object: both tweens of a's transform.
    EXPECT_EQ(Tweens::Kill(a->gameObject()), 2);
    EXPECT_EQ(completes, 0);
    float x = a->position().x;
    Frames(6);
    EXPECT_EQ(a->position().x, x);
    // Unlike Kill, Complete puts the target at its end value at once, with no frame needed.
    EXPECT_EQ(Tweens::Complete(b), 1);
    EXPECT_EQ(b->position().x, 5.0f);
    EXPECT_TRUE(other->IsComplete());
}

TEST_F(TweenTest, PlainValueFeedsItsCallbackAndCanDriveTheTimeScale) {
    std::vector<float> seen;
    // Runs on scaled time. The scale never exceeds 1 here, so 0.1 s takes at least 6 frames, which
    // is the least number of values expected below.
    Tweens::Value(0, 100, 0.1f, [&](float v) { seen.push_back(v); })->SetEase(Ease::Linear);
    Time::timeScale = 0.7f;
    // This tween speeds up the clock it runs on itself. Even at the slowest scale 0.3 s takes 0.3
    // / 0.7, about 0.43 s, well within the 60 frames.
    Tweens::To<float>([] { return Time::timeScale; }, [](const float& v) { Time::timeScale = v; }, 1.0f, 0.3f);
    Frames(60);
    ASSERT_GE(seen.size(), 6u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100.0f);
    EXPECT_EQ(Time::timeScale, 1.0f);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    Transform* t = Make();
    TweenPtr second;
    Tweens::MoveX(t, 1, 0.1f)->OnComplete([&] {
        Tweens::Kill(t);  // nothing left of this one; must not disturb the loop
        // Added while the engine is still inside the first tween's completion, so the system must
        // cope with its set of tweens changing under it.
        second = Tweens::MoveX(t, 2, 0.1f);
    });
    Frames(30);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->IsComplete());
    EXPECT_EQ(t->position().x, 2.0f);
}

}  // namespace
