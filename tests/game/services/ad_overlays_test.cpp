// The simulated publisher's ads on screen: countdowns, the close button, the banner, mirroring.
#include "game/services/AdOverlays.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {
void tapRect(const UIRect& r) {
    Vector2 c = r.center();
    Input::QueuePointerDown(0, c.x, c.y);
    Input::QueuePointerUp(0);
}
}  // namespace

TEST_F(UITest, RewardedVideoReportsWatchedOnlyAfterTheCountdown) {
    struct Case {
        const char* name;
        float closeAfter;  // seconds of real time before the close button is pressed
        bool watched;
    };
    const std::vector<Case> cases = {
        {"closed at once", 0.1f, false}, {"closed early", 2.9f, false}, {"closed after the end", 3.2f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        bool result = !c.watched;
        AdOverlays::ShowRewarded(
            3, [&](bool w) { ++calls, result = w; }, false);
        Time::timeScale = 0;  // the revive countdown freezes the game; the ad still runs
        for (float t = 0; t < c.closeAfter; t += 1.0f / 60) step();
        EXPECT_TRUE(AdOverlays::fullScreen());
        tapRect(AdOverlays::closeButtonRect());
        step(2);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(result, c.watched);
        EXPECT_FALSE(AdOverlays::fullScreen());
        step(10);
        EXPECT_EQ(calls, 1);
        Time::timeScale = 1;
    }
}

TEST_F(UITest, FinishedVideoClosesItselfAndCountdownShows) {
    bool watched = false;
    AdOverlays::ShowRewarded(2, [&](bool w) { watched = w; });
    step(30);
    EXPECT_NEAR(AdOverlays::state().secondsLeft, 1.5f, 0.02f);
    step(95);  // the countdown is over; the result shows a moment before closing
    EXPECT_TRUE(AdOverlays::fullScreen());
    EXPECT_FALSE(watched);
    step(60);
    EXPECT_TRUE(watched);
    EXPECT_FALSE(AdOverlays::fullScreen());
}

TEST_F(UITest, InterstitialBlocksSceneButtonsUntilClosed) {
    int clicks = 0, closed = 0;
    button(node("Everywhere", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), &clicks);
    step();
    AdOverlays::ShowInterstitial([&] { ++closed; });
    tap(360, 640);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(closed, 0);
    // The overlay is drawn over the scene's UI.
    const UIDrawList& frame = UI::FrameDrawList();
    EXPECT_GT(frame.vertices.size(), ui().drawList().vertices.size());
    tapRect(AdOverlays::closeButtonRect());
    step(2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(clicks, 0);  // the closing tap is the overlay's
    tap(360, 640);
    EXPECT_EQ(clicks, 1);
    // A banner does not block.
    AdOverlays::ShowBanner();
    tap(360, 640);
    EXPECT_EQ(clicks, 2);
    EXPECT_GT(UI::FrameDrawList().vertices.size(), ui().drawList().vertices.size());
}

TEST_F(UITest, MirroredProviderDrawsItsStateAndGetsTheClose) {
    AdOverlayState shown;
    shown.kind = AdOverlayState::Rewarded;
    shown.secondsLeft = 4;
    shown.totalSeconds = 5;
    int closes = 0;
    AdOverlays::SetSource([&] { return shown; },
                          [&] {
                              ++closes;
                              shown.kind = AdOverlayState::None;
                          });
    EXPECT_TRUE(AdOverlays::fullScreen());
    step();
    tapRect(AdOverlays::closeButtonRect());
    step(2);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(AdOverlays::fullScreen());
}
