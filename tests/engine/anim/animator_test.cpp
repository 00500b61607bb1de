/*
 * Runs a small animation rig through whole engine frames and checks how clips, states, triggers,
 * blends, events and root motion behave. The fixture registers clips, parses one controller that
 * refers to them by name, and puts an animator and an event probe on a model whose child names
 * match the clips' track paths. A test sets parameters or jumps to a state, advances frames, then
 * reads the state's name, the spine's yaw, the object's transform or the probe's records. The last
 * two tests need no rig: one samples keyframes directly, the other feeds faulty JSON to the two
 * parsers.
 */
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace {

// Receives clip events on the animator's object.
struct EventProbe : Behaviour {
    std::vector<float> steps;  // Time::time at each call
    // The event's "int" value at each call, in order, so a test can tell Punch1's 45 from
    // TurnRight's 90.
    std::vector<int> turns;
    void Footstep() { steps.push_back(Time::time); }
    void Turned(int id) { turns.push_back(id); }
};

// Parses a clip and registers it under its own name, which is how controller states find it. A
// parse failure is only an EXPECT, so the test goes on, with null returned and nothing registered.
std::shared_ptr<AnimationClip> Clip(const std::string& json) {
    std::string err;
    auto c = ParseClip(json, "test.clip.json", &err);
    EXPECT_TRUE(c) << err;
    if (c) Assets::Register<AnimationClip>(c->name, c);
    return c;
}

// Clips of a tiny rig: Hips/Spine turns about y by a clip-specific angle.
void RegisterClips() {
    // A rotation key here is a time followed by three Euler angles. The yaw identifies the clip on
    // the spine: 0 for idle, 90 for run, so a half-and-half mix reads 45.
    Clip(R"({"name": "IdleClip", "length": 1, "loop": true,
             "tracks": [{"path": "Hips/Spine", "rotation": [[0, 0, 0, 0], [1, 0, 0, 0]]},
                        {"path": "Hips", "position": [[0, 0, 1, 0], [1, 0, 1, 0]]}]})");
    Clip(R"({"name": "RunClip", "length": 0.5, "loop": true,
             "tracks": [{"path": "Hips/Spine", "rotation": [[0, 0, 90, 0], [0.5, 0, 90, 0]]}],
             "events": [{"time": 0.25, "function": "Footstep"}]})");
    // The yaw climbs evenly from 0 to 40 over the clip, so it also tells the time within it: 0.6
    // of the way reads 24.
    Clip(R"({"name": "Punch1", "length": 0.5, "loop": false,
             "tracks": [{"path": "Hips/Spine", "rotation": [[0, 0, 0, 0], [0.5, 0, 40, 0]]}],
             "events": [{"time": 0.2, "function": "Turned", "int": 45}]})");
    Clip(R"({"name": "Punch2", "length": 0.5, "loop": false,
             "tracks": [{"path": "Hips/Spine", "rotation": [[0, 0, -40, 0]]}]})");
    // Pitches about x and leaves the yaw at 0, so tests of this state go by its name and time, not
    // by SpineYaw.
    Clip(R"({"name": "FallClip", "length": 1, "loop": true,
             "tracks": [{"path": "Hips/Spine", "rotation": [[0, 30, 0, 0]]}]})");
    // Moves the root 2 units along its own forward axis in each one-second pass, and has no bone
    // tracks.
    Clip(R"({"name": "WalkForward", "length": 1, "loop": true,
             "root": {"position": [[0, 0, 0, 0], [1, 0, 0, 2]]}})");
    // The event sits exactly on the clip's last instant, the edge case where a one-shot clip could
    // miss it or repeat it.
    Clip(R"({"name": "TurnRight", "length": 1, "loop": false,
             "root": {"rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]},
             "events": [{"time": 1, "function": "Turned", "int": 90}]})");
}

// Only the Idle and Running pair fades, over 0.1 s; the other transitions give no duration or 0
// and land within one frame. Move, Walk and Turn have no exits of their own, so a test that plays
// one stays there until it sets off an any-state transition.
const char* kController = R"({
  "parameters": [
    {"name": "Run", "type": "trigger"}, {"name": "Idle", "type": "trigger"},
    {"name": "Fall", "type": "trigger"}, {"name": "Attack", "type": "trigger"},
    {"name": "AttackID", "type": "int", "default": 1}, {"name": "speed", "type": "float"},
    {"name": "walk", "type": "bool"}
  ],
  "layers": [{
    "name": "Base Layer", "defaultState": "Idle",
    "states": [
      {"name": "Idle", "clip": "IdleClip"},
      {"name": "Running", "clip": "RunClip"},
      {"name": "Blend Falling", "clip": "FallClip"},
      {"name": "Attack1", "clip": "Punch1"},
      {"name": "Attack2", "clip": "Punch2"},
      {"name": "Move", "blend": {"parameter": "speed", "motions": [
          {"clip": "IdleClip", "threshold": 0}, {"clip": "RunClip", "threshold": 1}]}},
      {"name": "Walk", "clip": "WalkForward"},
      {"name": "Turn", "clip": "TurnRight"}
    ],
    "transitions": [
      {"from": "Any State", "to": "Blend Falling", "duration": 0,
       "conditions": [{"parameter": "Fall", "mode": "if"}]},
      {"from": "Any State", "to": "Attack1", "conditions": [
          {"parameter": "Attack", "mode": "if"}, {"parameter": "AttackID", "mode": "equals", "threshold": 1}]},
      {"from": "Any State", "to": "Attack2", "conditions": [
          {"parameter": "Attack", "mode": "if"}, {"parameter": "AttackID", "mode": "equals", "threshold": 2}]},
      {"from": "Idle", "to": "Running", "duration": 0.1, "conditions": [{"parameter": "Run", "mode": "if"}]},
      {"from": "Running", "to": "Idle", "duration": 0.1, "conditions": [{"parameter": "Idle", "mode": "if"}]},
      {"from": "Blend Falling", "to": "Running", "conditions": [{"parameter": "Run", "mode": "if"}]},
      {"from": "Attack1", "to": "Idle", "exitTime": 0.9},
      {"from": "Attack2", "to": "Idle", "exitTime": 0.9},
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "walk", "mode": "if"}]}
    ]
  }]
})";

// Registers the probe and its two methods by name, since a clip event holds only the name of the
// function to call.
GF_INSTALL(AnimatorTest) {
    GF_COMPONENT(EventProbe);
    GF_OPERATION(EventProbe, Footstep);
    GF_OPERATION(EventProbe, Turned);
}

class AnimatorTest : public ::testing::Test {
protected:
    // The order matters: clips have to be registered before the controller is parsed, because
    // parsing looks up the clip each state names and fails if it finds none.
    void SetUp() override {
        // SetUp runs for every test, but the component types are to be registered a single time
        // per process.
        GF_RUN_INSTALL_ONCE(AnimatorTest);
        Engine::Reset();
        Assets::Clear();
        RegisterClips();
        std::string err;
        controller = ParseController(kController, "test.controller.json", &err);
        ASSERT_TRUE(controller) << err;
        // The child names and nesting must spell the path "Hips/Spine" as seen from the model, or
        // the clips' tracks would have no bone to drive.
        GameObject* model = scene().CreateGameObject("Model");
        hips = scene().CreateGameObject("Hips", model->transform())->transform();
        spine = scene().CreateGameObject("Spine", hips)->transform();
        probe = model->AddComponent<EventProbe>();
        anim = model->AddComponent<Animator>();
        anim->controller = controller;
    }
    void TearDown() override {
        Engine::Reset();
        Assets::Clear();
        // A test may have installed a sink that writes to its own local vector, which no longer
        // exists by now.
        Log::SetSink(nullptr);
    }
    Scene& scene() { return SceneManager::GetActiveScene(); }
    static void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) Engine::Frame(dt);
    }
    // Folds the angle into -180 to 180, so that a yaw of -40 read back as 320 compares as -40.
    float SpineYaw() const {
        float y = spine->localEulerAngles().y;
        return y > 180 ? y - 360 : y;
    }
    // During a fade this is still the state being left; the new name appears once the fade is
    // over.
    std::string State() const { return anim->GetCurrentAnimatorStateInfo(0).name; }

    std::shared_ptr<AnimatorController> controller;
    Transform* hips = nullptr;
    Transform* spine = nullptr;
    EventProbe* probe = nullptr;
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, TriggerCrossFadesAndReportsStateAndClipNames) {
    Frames(1);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // A state answers to its bare name and to the name with its layer in front.
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
    EXPECT_EQ(anim->currentClipName(0), "IdleClip");
    EXPECT_NEAR(SpineYaw(), 0, 1e-3f);
    anim->SetTrigger("Run");
    Frames(1);
    // Fading: the state being left is still the current one.
    EXPECT_TRUE(anim->IsInTransition(0));
    EXPECT_EQ(State(), "Idle");
    EXPECT_EQ(anim->GetNextAnimatorStateInfo(0).name, "Running");
    Frames(3);  // halfway through the 0.1 s fade
    // The frame that took the trigger only opened the fade, so three of its six frames have
    // passed: 3/6 of 90 is 45. One frame is worth 15 degrees, so a tolerance of 8 still catches a
    // fade that is a whole frame off.
    EXPECT_NEAR(SpineYaw(), 45, 8);
    Frames(3);
    EXPECT_FALSE(anim->IsInTransition(0));
    EXPECT_EQ(State(), "Running");
    EXPECT_EQ(anim->currentClipName(0), "RunClip");
    EXPECT_NEAR(SpineYaw(), 90, 1e-2f);
    anim->SetTrigger("Idle");
    // One frame takes the trigger and six make the fade; the rest is slack.
    Frames(10);
    EXPECT_EQ(State(), "Idle");
    EXPECT_NEAR(SpineYaw(), 0, 1e-2f);
}

TEST_F(AnimatorTest, ATriggerIsConsumedOnceAndResetCancelsIt) {
    Frames(1);
    anim->SetTrigger("Fall");
    Frames(1);
    EXPECT_EQ(State(), "Blend Falling");
    Frames(5);  // the any-state transition must not fire again from a consumed trigger
    EXPECT_EQ(State(), "Blend Falling");
    // The clip lasts 1 s, so five frames after entry give 5/60. Entering the state again would
    // have put the time back to zero.
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 5.0f / 60, 1e-4f);

    anim->SetTrigger("Run");
    anim->ResetTrigger("Run");
    Frames(3);
    EXPECT_EQ(State(), "Blend Falling");

    // Landing while falling: reset both, then fire Run (the character controller's pattern).
    anim->SetTrigger("Fall");
    anim->ResetTrigger("Run");
    // Fall has to go too: its transition leaves from any state, so a leftover trigger would
    // compete with Run.
    anim->ResetTrigger("Fall");
    anim->SetTrigger("Run");
    Frames(1);
    EXPECT_EQ(State(), "Running");
}

TEST_F(AnimatorTest, PendingTriggerWaitsForAStateThatUsesIt) {
    Frames(1);
    anim->SetTrigger("Idle");  // nothing leaves Idle on "Idle"
    Frames(5);
    EXPECT_EQ(State(), "Idle");
    anim->SetTrigger("Run");
    // The fade is complete after seven frames. The way back may start on the eighth, but the name
    // reported is still that of the state being left.
    Frames(8);
    EXPECT_EQ(State(), "Running");
    Frames(8);  // the old "Idle" trigger was still set and takes the run back
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, AnyStateTransitionsPickTheAttackByIntegerAndReturnOnExitTime) {
    struct Case {
        const char* from;
        int id;
        const char* state;
        const char* clip;
    };
    const Case cases[] = {{"Idle", 1, "Attack1", "Punch1"},
                          {"Running", 2, "Attack2", "Punch2"},
                          {"Blend Falling", 2, "Attack2", "Punch2"}};
    for (const Case& c : cases) {
        // Starts each case in its own state without a fade, whatever the case before left behind.
        anim->Play(c.from, 0);
        Frames(1);
        anim->SetInteger("AttackID", c.id);
        anim->SetTrigger("Attack");
        Frames(1);
        EXPECT_EQ(State(), c.state) << c.from;
        EXPECT_EQ(anim->currentClipName(0), c.clip);
        // 0.9 of a 0.5 s clip, then straight back to Idle.
        Frames(25);
        EXPECT_EQ(State(), c.state);
        // The exit at 0.45 s is 27 frames after entry: the 25 above fall short of it, and these
        // three bring the count to 28, just past it.
        Frames(3);
        EXPECT_EQ(State(), "Idle") << c.from;
    }
    // Taking a transition uses up its trigger but leaves an integer as it was set.
    EXPECT_EQ(anim->GetInteger("AttackID"), 2);
}

TEST_F(AnimatorTest, ClipEventsFireOncePerPassAtTheirTime) {
    anim->Play("Running", 0);
    Frames(60);  // two passes of a 0.5 s clip, step at 0.25 of each
    ASSERT_EQ(probe->steps.size(), 2u);
    // An event is noticed by the frame that passes its time, so the call may come up to one frame
    // away from the exact moment.
    EXPECT_NEAR(probe->steps[0], 0.25f, 1.0f / 60 + 1e-4f);
    EXPECT_NEAR(probe->steps[1], 0.75f, 1.0f / 60 + 1e-4f);
    // A one-shot clip's events fire once, also one at its very end while the state rests there.
    anim->Play("Attack1", 0);
    anim->SetInteger("AttackID", 9);  // no attack re-entry
    Frames(60);
    EXPECT_EQ(probe->turns, std::vector<int>{45});
    anim->Play("Turn", 0);
    // Two seconds for a one-second clip: Turn has no exit, so the state rests at the end for the
    // second half, where the event must not repeat.
    Frames(120);
    EXPECT_EQ(probe->turns, (std::vector<int>{45, 90}));
    // Frozen time passes no events.
    anim->Play("Running", 0);
    size_t before = probe->steps.size();
    Time::timeScale = 0;
    // With time running, these 60 frames would add two more steps.
    Frames(60);
    EXPECT_EQ(probe->steps.size(), before);
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectInItsOwnFrame) {
    struct Case {
        float yaw, scale;
        bool apply;
        Vector3 expected;
    };
    // Motion follows the object's heading and grows with its scale: 1.5 passes of 2 units make 3,
    // which lies along x at a yaw of 90 and becomes 6 at scale 2.
    const Case cases[] = {
        {0, 1, true, {0, 0, 3}}, {90, 1, true, {3, 0, 0}}, {0, 2, true, {0, 0, 6}}, {0, 1, false, {0, 0, 0}}};
    for (const Case& c : cases) {
        Transform* t = anim->transform();
        t->SetPosition({});
        t->SetRotation(Quaternion::Euler(0, c.yaw, 0));
        t->SetLocalScale({c.scale, c.scale, c.scale});
        anim->applyRootMotion = c.apply;
        anim->Play("Walk", 0);
        // The root track itself reads only 1 at this point, since it jumps from 2 back to 0 at the
        // wrap. Motion has to be summed across the wrap to reach 3.
        Frames(90);  // 1.5 passes of 2 units each, across a loop wrap
        Vector3 p = t->position();
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.yaw << " " << c.scale;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f) << c.yaw << " " << c.scale;
    }
    // A turn clip turns the object and stops turning at its end.
    Transform* t = anim->transform();
    t->SetRotation(Quaternion::identity());
    t->SetLocalScale(Vector3::one());
    // The last case above switched root motion off.
    anim->applyRootMotion = true;
    anim->Play("Turn", 0);
    Frames(120);
    // The clip ended halfway through those frames; a turn that kept its pace would have reached
    // 180.
    EXPECT_LT(Quaternion::Angle(t->rotation(), Quaternion::Euler(0, 90, 0)), 0.05f);
    // A hook can take the motion instead of the transform.
    Vector3 taken;
    // With a hook set, the animator hands over each frame's movement and leaves the transform
    // alone, so the sum has to be kept here.
    anim->onAnimatorMove = [&](Animator& a) { taken += a.deltaPosition; };
    anim->Play("Walk", 0);
    Vector3 before = t->position();
    Frames(30);
    EXPECT_EQ(t->position(), before);
    EXPECT_NEAR(taken.x, 1.0f, 1e-3f);  // turned 90°: forward is +x
}

TEST_F(AnimatorTest, OneDimensionalBlendMixesByTheFloat) {
    anim->Play("Move", 0);
    struct Case {
        float speed, yaw;
        size_t clips;
    };
    // Between the thresholds 0 and 1 both clips play, weighted by distance; beyond either end the
    // nearest clip plays alone, so 3 acts like 1 and -1 like 0. A clip without weight is left out
    // of the list.
    const Case cases[] = {{0, 0, 1}, {0.5f, 45, 2}, {1, 90, 1}, {3, 90, 1}, {-1, 0, 1}};
    for (const Case& c : cases) {
        anim->SetFloat("speed", c.speed);
        Frames(1);
        EXPECT_NEAR(SpineYaw(), c.yaw, 0.5f) << c.speed;
        auto info = anim->GetCurrentAnimatorClipInfo(0);
        ASSERT_EQ(info.size(), c.clips) << c.speed;
        if (c.clips == 2) {
            EXPECT_EQ(info[0].clip->name, "IdleClip");
            EXPECT_NEAR(info[0].weight, 0.5f, 1e-5f);
        }
    }
    // The blend limits the value only for its own use; the parameter keeps what was set.
    EXPECT_EQ(anim->GetFloat("speed"), -1.0f);
}

TEST_F(AnimatorTest, PlayJumpsToATimeAndSpeedScalesIt) {
    Frames(1);
    anim->Play("Attack1", 0, 0.5f);
    // Play takes effect at once, before any frame has run. Its last argument is a fraction of the
    // clip, not seconds.
    EXPECT_EQ(State(), "Attack1");
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).length, 0.5f);
    anim->speed = 0.5f;
    anim->SetInteger("AttackID", 9);
    Frames(6);  // 0.1 s at half speed: 0.05 s of a 0.5 s clip
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-4f);
    // At 0.6 of the clip, the climb from 0 to 40 has reached 24.
    EXPECT_NEAR(SpineYaw(), 24, 0.1f);
    // A disabled animator holds its time and does not catch up on the frames it missed.
    anim->SetEnabled(false);
    Frames(30);
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-4f);
}

TEST_F(AnimatorTest, UnknownParametersAreReportedOnceAndIgnored) {
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    anim->SetTrigger("Jump");
    anim->SetTrigger("Jump");
    anim->SetFloat("Run", 1);  // a trigger, not a float
    Frames(2);
    EXPECT_EQ(State(), "Idle");
    // Two calls with the unknown "Jump" give one line, and the call with the wrong type for "Run"
    // gives the other.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"Jump\""), std::string::npos);
}

// Keys at 0, 1, 1, 2 and 4 s (a step at 1 s) with x = 0, 10, 20, 30, 50: a player that moves
// on, jumps ahead, wraps back or lands on a key must read the same values as a fresh search.
TEST(AnimData, AHintedSampleReadsTheKeysAroundItsTimeWhereverTheLastOneWas) {
    Keyframes<Vector3> k;
    k.times = {0, 1, 1, 2, 4};
    k.values = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {50, 0, 0}};
    struct Step {
        float t, x;
    };
    // Where two keys share a time, the later one counts: 1.0 reads 20, not 10. Times outside the
    // keys hold the end values, so 4.5 reads 50 and -1 reads 0. Between keys the value is linear:
    // 3.9 is 1.9/2 of the way from 30 to 50, which is 49.
    const Step walk[] = {{0.5f, 5},     {0.9f, 9},  {1.0f, 20}, {1.5f, 25},     {2.0f, 30}, {2.1f, 31},    {3.9f, 49},
                         {0.25f, 2.5f}, {3.0f, 40}, {4.5f, 50}, {1.25f, 22.5f}, {-1, 0},    {0.75f, 7.5f}, {1.0f, 20}};
    // Carried from one sample to the next, so each step starts from wherever the previous one left
    // it.
    uint32_t hint = 0;
    for (const Step& s : walk) {
        EXPECT_NEAR(k.Sample(s.t, hint).x, s.x, 1e-4f) << "t " << s.t;
        EXPECT_NEAR(k.Sample(s.t).x, s.x, 1e-4f) << "t " << s.t;
    }
    uint32_t wild = 1000;  // a hint from another clip
    // The hint lies far beyond the five keys and must not be used as an index unchecked. A quarter
    // of the way from 30 to 50 is 35.
    EXPECT_NEAR(k.Sample(2.5f, wild).x, 35, 1e-4f);
}

TEST(AnimData, BadFilesGiveOneLineNamingFileAndFault) {
    Assets::Clear();
    std::vector<std::string> logged;  // the clip loader also reports the missing file
    Log::SetSink([&](const std::string& l) { logged.push_back(l); });
    RegisterClips();
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is a fragment to look for in the error. A layer without a name is reported as
    // "Base Layer", and a transition by its index in the list.
    const Case controllers[] = {
        {R"({"layers": [)", "c.json: syntax error"},
        {R"({"layers": []})", "c.json: needs a list of layers"},
        {R"({"layers": [{"states": [{"name": "A", "clip": "Nope"}]}]})",
         "c.json: layer \"Base Layer\" state \"A\" clip: no clip named \"Nope\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]}]})",
         "c.json: layer \"Base Layer\" transition 0 to: no state named \"B\""},
        {R"({"parameters": [{"name": "x", "type": "float"}], "layers": [{"states": [{"name": "A"}],
            "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "x", "mode": "if"}]}]}]})",
         "does not fit the parameter's type"},
        {R"({"layers": [{"states": [{"name": "A"}],
            "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "y", "mode": "if"}]}]}]})",
         "unknown parameter \"y\""},
        {R"({"parameters": [{"name": "x", "type": "double"}], "layers": [{"states": [{"name": "A"}]}]})",
         "c.json: parameter \"x\": unknown type \"double\""},
        {R"({"layers": [{"states": [{"name": "A", "speeed": 2}]}]})", "unknown member \"speeed\""},
    };
    for (const Case& c : controllers) {
        std::string err;
        EXPECT_FALSE(ParseController(c.json, "c.json", &err)) << c.json;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // The text must stay on one line even when the JSON at fault spans several.
        EXPECT_EQ(err.find('\n'), std::string::npos);
    }
    // The rotation key has three numbers where a time and three angles already make four. The
    // position keys go back from 0.5 to 0.2, and the event at 2 lies past the clip's length of 1.
    const Case clips[] = {
        {R"({"loop": true})", "k.json: missing \"length\""},
        {R"({"length": 1, "tracks": [{"path": "A", "rotation": [[0, 1, 2]]}]})",
         "k.json: track \"A\" rotation key 0: expected 4 or 5 numbers"},
        {R"({"length": 1, "tracks": [{"path": "A", "position": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]]}]})",
         "times must not decrease"},
        {R"({"length": 1, "events": [{"time": 2, "function": "F"}]})", "k.json: event 0: time outside the clip"},
        // A fine double that a float cannot hold: it must not become infinity.
        {R"({"length": 1, "tracks": [{"path": "Hips", "position": [[0, 0, -1e39, 0]]}]})",
         "k.json: track \"Hips\" position key 0: -1e+39 is out of range for a float"},
        {R"({"length": 1e39})", "k.json: length: 1e+39 is out of range for a float"},
    };
    for (const Case& c : clips) {
        std::string err;
        EXPECT_FALSE(ParseClip(c.json, "k.json", &err)) << c.json;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos);
    }
    // Only the state that names "Nope" sends the loader looking for a file; the other faults come
    // back through err alone and log nothing.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("content/anim/Nope.clip.json: cannot read the file"), std::string::npos);
    // There is no fixture to clean up after this test, so the sink has to go before the vector it
    // writes to does.
    Log::SetSink(nullptr);
    Assets::Clear();
}

}  // namespace
