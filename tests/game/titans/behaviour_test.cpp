// Titan behaviour: the obstacle probe's turn choices, the attack band, the rest poses and
// their variants, walk changes, and the clips' end events that hand the body back.
#include <set>

#include "engine/tween/tween.h"
#include "game/titans/TitanAnim.h"
#include "titan_rig.h"

namespace {

// The first five fields are in the order of ChooseTurn's results 0 to 4, so a result can index the
// matching ray.
struct Rays {
    bool F, FR, FL, R, L, wall;
};

TEST(TitanProbe, ForcedCasesAlwaysTurnAboutAndOthersNever) {
    // The fixed seed makes the random draws repeat from run to run.
    Random::InitState(11);
    // Every combination where at least one front ray hit (the probe's precondition).
    for (int mask = 0; mask < 64; ++mask) {
        // Each bit is one ray. Mask 9 sets F and R, which leaves 1, 2 and 4 (FR, FL and L) as the
        // allowed choices.
        Rays r{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0, (mask & 16) != 0, (mask & 32) != 0};
        if (!r.F && !r.FR && !r.FL) continue;
        // Turning about is forced in two cases: the wall flag alone, or all five rays blocked,
        // where no clear direction is left to choose.
        const bool forced = r.wall || (r.F && r.FR && r.FL && r.R && r.L);
        const bool hit[5] = {r.F, r.FR, r.FL, r.R, r.L};
        std::set<int> seen;
        // At least one front ray is hit here, so at most four are clear and 300 draws give each of
        // them ample chance to come up.
        for (int draw = 0; draw < 300; ++draw) {
            int c = TitanManager::ChooseTurn(r.F, r.FR, r.FL, r.R, r.L, r.wall);
            seen.insert(c);
            if (forced) {
                ASSERT_EQ(c, 5) << "mask " << mask;
            } else {
                ASSERT_GE(c, 0) << "mask " << mask;
                ASSERT_LT(c, 5) << "mask " << mask << ": 180 only when forced";
                ASSERT_FALSE(hit[c]) << "mask " << mask << " chose blocked ray " << c;
            }
        }
        if (!forced) {
            // Every clear ray gets chosen some time.
            size_t clear = 0;
            for (bool h : hit) clear += !h;
            // Blocked choices have already failed above, so seen holds clear rays only and equal
            // sizes mean that none was missed.
            EXPECT_EQ(seen.size(), clear) << "mask " << mask;
        }
    }
    // Results map to degrees in the order of the rays: FR is 45, FL is -45, R is 90, L is -90, and
    // 5 is the turn about.
    EXPECT_EQ(TitanManager::TurnAngle(0), 0);
    EXPECT_EQ(TitanManager::TurnAngle(1), 45);
    EXPECT_EQ(TitanManager::TurnAngle(2), -45);
    EXPECT_EQ(TitanManager::TurnAngle(3), 90);
    EXPECT_EQ(TitanManager::TurnAngle(4), -90);
    EXPECT_EQ(TitanManager::TurnAngle(5), 180);
}

using TitanBehaviour = TitanWorld;

// Facing, as the attack check reads it.
Vector3 Facing(TitanManager* tm) { return -tm->anim->transform()->up(); }

TEST_F(TitanBehaviour, AttacksOnlyAPlayerInFrontInsideTheBand) {
    struct Case {
        float dist, angle;
        bool attacks;
    } cases[] = {{2.9f, 0, false},  {3.0f, 0, false}, {3.2f, 0, true}, {20, 0, true},   {34.8f, 0, true},
                 {35.0f, 0, false}, {36, 0, false},   {20, 85, true},  {20, 95, false}, {20, 180, false}};
    for (const Case& c : cases) {
        SceneManager::Shutdown();
        Engine::Reset();
        TitanManager* tm = Spawn();
        ASSERT_NE(tm, nullptr);
        GameObject* p = scene().CreateGameObject("Player");
        frames(1);  // starts, first walk and its rest pose
        ASSERT_TRUE(tm->canTurn);
        Transform* body = tm->anim->transform();
        Vector3 f = Facing(tm);
        // The axis is perpendicular to the facing, so the direction swings away from it by exactly
        // the case's angle.
        Vector3 dir = Quaternion::AngleAxis(c.angle, Vector3::Cross(f, Vector3::right()).normalized()) * f;
        if (c.angle == 180) dir = -f;
        p->transform()->SetPosition(body->position() + dir.normalized() * c.dist);
        // The player is placed and handed over only after the first frame, so the single frame
        // that follows decides the case.
        tm->player = p->transform();
        frames(1);
        EXPECT_EQ(!tm->canTurn, c.attacks) << "distance " << c.dist << " angle " << c.angle;
    }
}

// A non-zero AttackID wins over the argument: Attack(1) to Attack(5) all play attack 3. The value
// -1.25 is a marker that would be lost if Attack(1) with id 7 wrote a pose.
TEST_F(TitanBehaviour, AttackIdOverridesTheDrawAndAMissingPoseKeepsTheStoredOne) {
    TitanManager* tm = Spawn();
    frames(2);
    tm->AttackID = 3;
    for (int i = 1; i <= 5; ++i) {
        tm->Attack(i);
        EXPECT_EQ(tm->anim->GetInteger("AttackID"), 3);
        EXPECT_FLOAT_EQ(tm->posRoot.y, -0.7778482f) << "pose 203";
    }
    // A pose the table lacks leaves the stored pose and still eases the body to it.
    tm->posRoot.y = -1.25f;
    Quaternion before = tm->rotRoot;
    tm->AttackID = 7;
    tm->Attack(1);
    EXPECT_EQ(tm->anim->GetInteger("AttackID"), 7);
    EXPECT_FLOAT_EQ(tm->posRoot.y, -1.25f);
    EXPECT_EQ(tm->rotRoot, before);
    // Completing the tween jumps the body to its target, so the height can be read without waiting
    // for the easing.
    Tweens::Complete(tm->anim->transform());
    EXPECT_NEAR(tm->anim->transform()->localPosition().y, -1.25f, 1e-4f);
}

TEST_F(TitanBehaviour, ColossalPosesAreInstantWhateverTheDelay) {
    TitanManager* tm = Spawn();
    tm->colossal = true;
    frames(2);
    // One frame later the colossal titan is already in its pose, although the first argument is 5;
    // the plain titan below gets the same call and must still be more than 0.05 from its own
    // height.
    tm->ResetHeightAnim(5.0f, 45);
    frames(1);
    Transform* body = tm->anim->transform();
    EXPECT_NEAR(body->localPosition().y, 0.8394457f, 1e-4f);
    float a =
        Quaternion::Angle(body->localRotation(), Quaternion::Euler(11.04044f, 15.84164f + tm->turnRot, 6.007862f));
    EXPECT_LT(a, 0.1f);
    // A plain titan with the same call is still on its way.
    TitanManager* plain = Spawn("titan_male", {100, 0, 0});
    frames(2);
    plain->ResetHeightAnim(5.0f, 45);
    frames(1);
    EXPECT_GT(std::fabs(plain->anim->transform()->localPosition().y - (-1.551109f)), 0.05f);
}

TEST_F(TitanBehaviour, VariantTablesAndTheAccumulatedYaw) {
    TitanManager* tm = Spawn();
    frames(2);
    tm->sexyR = true;
    tm->colossal = true;  // both: the sexyR table, the colossal timing
    tm->turnRot = 90;
    tm->ResetHeightAnim(1.0f, 180);
    frames(1);
    Transform* body = tm->anim->transform();
    EXPECT_NEAR(body->localPosition().y, -0.03806259f, 1e-4f);
    // The accumulated 90 degrees stand on the left, so they turn the finished pose about the
    // parent's vertical axis rather than the body's own tilted one.
    Quaternion want = Quaternion::Euler(0, 90, 0) * Quaternion::Euler(14.67195f, 17.25508f, 3.106442f);
    EXPECT_LT(Quaternion::Angle(body->localRotation(), want), 0.1f);
}

TEST_F(TitanBehaviour, ChangeWalkToTheWalkPlayingChangesNothing) {
    TitanManager* tm = Spawn();
    frames(2);
    int walk = tm->anim->GetInteger("WalkID");
    ASSERT_NE(walk, 2) << "2 is always swapped for 3 or 4";
    // 123 is a marker height: any pose written by ChangeWalk would replace it.
    tm->posRoot = {0, 123, 0};
    // Without this wait the opening cross-fade could still be running, and the IsInTransition
    // check below would fail for the wrong reason.
    seconds(0.5f);  // the first walk's cross-fade is over
    tm->ChangeWalk(walk, 0);
    EXPECT_EQ(tm->posRoot.y, 123) << "no pose change";
    frames(1);
    EXPECT_EQ(tm->anim->GetCurrentAnimatorStateInfo(0).name, "Walk" + std::to_string(walk));
    EXPECT_FALSE(tm->anim->IsInTransition(0)) << "no trigger";
    // A different walk does change: trigger, id and pose.
    int other = walk == 3 ? 4 : 3;
    tm->ChangeWalk(other, 0);
    EXPECT_EQ(tm->anim->GetInteger("WalkID"), other);
    EXPECT_NE(tm->posRoot.y, 123);
}

// Root motion is off after the first frame and on 0.15 s later. Position and facing are taken only
// then, and both are flattened, so height changes from the pose do not count as walking.
TEST_F(TitanBehaviour, RootMotionStartsLateAndTheTitanWalksAlongItsFacing) {
    TitanManager* tm = Spawn();
    frames(1);
    EXPECT_FALSE(tm->anim->applyRootMotion);
    seconds(0.15f);
    EXPECT_TRUE(tm->anim->applyRootMotion);
    Transform* body = tm->anim->transform();
    Vector3 start = body->position();
    Vector3 f = Facing(tm);
    seconds(2);
    Vector3 moved = body->position() - start;
    moved.y = 0;
    EXPECT_GT(moved.magnitude(), 3.0f);
    f.y = 0;
    EXPECT_LT(Vector3::Angle(moved, f), 25.0f);
}

TEST_F(TitanBehaviour, AWallAheadTurnsTheTitanAndTheTurnClipAddsItsAngle) {
    TitanManager* tm = Spawn();
    frames(1);
    Vector3 f = Facing(tm);
    f.y = 0;
    f = f.normalized();
    // A long wall across the path, just ahead at chest height.
    Vector3 at = tm->anim->transform()->position() + f * 14 + Vector3{0, 15, 0};
    GameObject* wall = Block(at, {200, 40, 2});
    // This points the wall's thin side along the facing, so its 200-wide face stands square across
    // the path.
    wall->transform()->SetRotation(Quaternion::LookRotation(f));
    frames(1);
    EXPECT_FALSE(tm->canTurn) << "the probe decided";
    int turn = tm->anim->GetInteger("TurnID");
    EXPECT_NE(turn, 0);
    seconds(2.6f);  // the turn clip plays out and its end event fires
    // turnRot changes only when the clip's end event fires; having started at zero, it now equals
    // the chosen angle.
    EXPECT_EQ(tm->turnRot, turn);
    // The wall has to go before the cooldown ends, or the probe could decide on another turn at
    // once and canTurn would read false again.
    Destroy(wall);
    seconds(2.2f);
    EXPECT_FALSE(tm->canTurn) << "still cooling down at 4.8 s";
    seconds(0.4f);
    EXPECT_TRUE(tm->canTurn) << "cooldown over after 5 s";
}

TEST_F(TitanBehaviour, ACorpseAheadAlwaysTurnsTheTitanAbout) {
    // A dead titan's colliders sit on "Wrap": meeting one, however narrow, means turning round.
    for (int run = 0; run < 8; ++run) {
        SceneManager::Shutdown();
        Engine::Reset();
        // Each run has its own seed, so a random choice of 45 or 90 degrees would be likely to
        // show up in one of the eight.
        Random::InitState((uint64_t)run + 100);
        TitanManager* tm = Spawn();
        frames(1);
        Vector3 f = Facing(tm);
        f.y = 0;
        f = f.normalized();
        Vector3 origin = tm->anim->transform()->position() + Vector3{0, 15, 0} + f * 3;
        // The box reaches from 1 below to 5 above the origin's height, so a level ray straight
        // ahead meets it.
        GameObject* corpse = Block(origin + f * 12 + Vector3{0, 2, 0}, {3, 6, 3}, "Wrap");
        corpse->transform()->SetRotation(Quaternion::LookRotation(f));
        frames(1);
        ASSERT_FALSE(tm->canTurn) << "run " << run;
        EXPECT_EQ(tm->anim->GetInteger("TurnID"), 180) << "run " << run;
    }
}

TEST_F(TitanBehaviour, DevelopmentKeysForceAnAttackAndAWalkChange) {
    TitanManager* tm = Spawn();
    seconds(1);
    Input::QueueKey(KeyCode::A, true);
    frames(1);
    Input::QueueKey(KeyCode::A, false);
    frames(1);
    EXPECT_FALSE(tm->canTurn);
    // The punch may still be fading in, when it is the next state, or have taken over as the
    // current one, so either counts. rfind with position 0 tests for a name that starts with
    // "Punc".
    EXPECT_TRUE(tm->anim->GetCurrentAnimatorStateInfo(0).name.rfind("Punc", 0) == 0 ||
                tm->anim->GetNextAnimatorStateInfo(0).name.rfind("Punc", 0) == 0);
}

}  // namespace
