// The level's touch feedback: a quick tap that fires a shot shows the hand with the ring.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/player/GestureUI.h"

namespace {
constexpr float kFrame = 1.0f / 60;

// Stands in for the hook: fires the tap feedback on the frame a quick tap is released.
class ShotOnRelease : public Behaviour {
public:
    Ref<GestureUI> gesture;
    void Update() override {
        if (Input::GetMouseButtonUp(0) && gesture) gesture->UnClick();
    }
};

class GestureTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};
}  // namespace

// The hand stays up for the feedback's 0.3 s although the finger was lifted in the very
// frame that fired the shot, whether the hook updates before or after the hand.
TEST_F(GestureTest, QuickTapShowsTheHandForItsTimeWhateverTheUpdateOrder) {
    for (bool hookFirst : {true, false}) {
        Engine::Reset();
        Scene& s = SceneManager::GetActiveScene();
        s.BeginBuild();
        GameObject* canvas = s.CreateGameObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* hand = s.CreateGameObject("Hand", canvas->transform());
        auto* handRect = hand->AddComponent<RectTransform>();
        GameObject* ring = s.CreateGameObject("Ring", canvas->transform());
        ring->AddComponent<RectTransform>();
        ring->AddComponent<Image>();
        ring->SetActive(false);
        ShotOnRelease* hook = nullptr;
        GameObject* first = s.CreateGameObject(hookFirst ? "Hook" : "Gesture");
        GameObject* second = s.CreateGameObject(hookFirst ? "Gesture" : "Hook");
        GameObject* hookGo = hookFirst ? first : second;
        GameObject* gestureGo = hookFirst ? second : first;
        hook = hookGo->AddComponent<ShotOnRelease>();
        auto* g = gestureGo->AddComponent<GestureUI>();
        g->hand = handRect;
        g->clickFx = ring;
        hook->gesture = g;
        s.EndBuild();

        Engine::Frame(kFrame);
        ASSERT_FALSE(hand->activeSelf()) << "hidden from the start";
        Input::QueuePointerDown(0, 200, 300);
        Engine::Frame(kFrame);
        Input::QueuePointerUp(0);
        Engine::Frame(kFrame);
        EXPECT_TRUE(hand->activeSelf()) << (hookFirst ? "hook first" : "hand first") << ": shown by the shot";
        for (int i = 0; i < 15; ++i) Engine::Frame(kFrame);  // 0.25 s after the shot
        EXPECT_TRUE(hand->activeSelf()) << (hookFirst ? "hook first" : "hand first") << ": still up at 0.25 s";
        for (int i = 0; i < 6; ++i) Engine::Frame(kFrame);  // 0.35 s
        EXPECT_FALSE(hand->activeSelf()) << (hookFirst ? "hook first" : "hand first") << ": gone after 0.3 s";
    }
}
