// The head look-at: the head's forward axis turns onto the target, within its cone around
// the body's forward direction, blended by the weight.
#include "engine/ik/lookat.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace {
// The angle in degrees between the head's forward axis and dir; roll about that axis does not show
// in it.
float AngleOf(const Quaternion& head, const Vector3& dir) { return Vector3::Angle(head * Vector3::forward(), dir); }
}  // namespace

TEST(LookAt, TheHeadTurnsOntoATargetWithinItsCone) {
    struct Case {
        Vector3 target;
        float maxAngle, weight;
        Vector3 expectForward;  // where the head's forward axis ends up
    };
    const Vector3 body = Vector3::forward();
    // The head sits at the origin, so a target's position is also its direction. {5, 0, 5} lies 45
    // degrees to the right, inside a cone of 70, and is reached; {5, 0, 0} lies at 90 and stops at
    // 60. In the last row the cone allows the full 90 and weight 0.5 leaves 45.
    const Case cases[] = {
        {{0, 0, 5}, 70, 1, {0, 0, 1}},
        {{5, 0, 5}, 70, 1, Vector3{1, 0, 1}.normalized()},
        {{0, 5, 5}, 70, 1, Vector3{0, 1, 1}.normalized()},
        {{5, 0, 0}, 60, 1, Quaternion::AngleAxis(60, Vector3::up()) * body},  // past the cone: stops at its edge
        {{-5, 0, 0}, 60, 1, Quaternion::AngleAxis(-60, Vector3::up()) * body},
        {{5, 0, 5}, 70, 0, {0, 0, 1}},                                           // weight 0: the animated pose
        {{5, 0, 0}, 90, 0.5f, Quaternion::AngleAxis(45, Vector3::up()) * body},  // half way
    };
    for (const Case& c : cases) {
        Quaternion q = LookAtIK::Solve(Quaternion::identity(), Vector3::zero(), body, c.target, c.maxAngle, c.weight);
        EXPECT_LT(AngleOf(q, c.expectForward), 0.5f) << c.target.x << " " << c.target.y << " " << c.target.z;
    }
}

TEST(LookAt, ATargetStraightBehindTurnsTheHeadToTheConesEdge) {
    // At 180 degrees the shortest turn has no single axis, so left and right are equally good. The
    // checks accept either side, but demand the full 60 degrees and a level gaze.
    Quaternion q = LookAtIK::Solve(Quaternion::identity(), Vector3::zero(), Vector3::forward(), {0, 0, -5}, 60, 1);
    EXPECT_NEAR(Vector3::Angle(q * Vector3::forward(), Vector3::forward()), 60, 0.5f);
    EXPECT_NEAR((q * Vector3::forward()).y, 0, 1e-3f) << "it turns about the vertical, not over the top";
}

TEST(LookAt, TheComponentEasesTheHeadOnAndOffTheTarget) {
    Engine::Reset();
    Scene& s = SceneManager::GetActiveScene();
    GameObject* body = s.CreateGameObject("Body");
    GameObject* head = s.CreateGameObject("Head", body->transform());
    head->transform()->SetLocalPosition({0, 1.6f, 0});
    GameObject* target = s.CreateGameObject("Target");
    // Level with the head and straight to its right, so the wanted turn is exactly 90 degrees,
    // just what maxAngle allows below.
    target->transform()->SetPosition({3, 1.6f, 0});
    auto* ik = body->AddComponent<LookAtIK>();
    ik->head = head->transform();
    ik->target = target->transform();
    ik->maxAngle = 90;
    for (int i = 0; i < 60; ++i) {
        // Without this the solver would start from its own result of the frame before, and the
        // final check could not show that the head returns to the animated pose.
        head->transform()->SetLocalRotation(Quaternion::identity());  // the animation's pose each frame
        Engine::Frame(1.0f / 60.0f);
    }
    EXPECT_NEAR(ik->currentWeight(), 1, 1e-4f);
    EXPECT_LT(Vector3::Angle(head->transform()->forward(), Vector3::right()), 0.5f);
    // The direction is unchanged and still within the cone, so distance alone must bring the
    // weight down to 0 over the next second of frames.
    target->transform()->SetPosition({300, 1.6f, 0});  // too far to look at
    for (int i = 0; i < 60; ++i) {
        head->transform()->SetLocalRotation(Quaternion::identity());
        Engine::Frame(1.0f / 60.0f);
    }
    EXPECT_NEAR(ik->currentWeight(), 0, 1e-4f);
    EXPECT_LT(Vector3::Angle(head->transform()->forward(), Vector3::forward()), 0.5f);
    SceneManager::Shutdown();
}
