// The desktop window's own keys and the notice's buttons: what a player's Escape, F11 and
// presses do in the town, in a level, on the pause card and on a start-up error.
#include "engine/platform/sdl/window_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/platform/notice_screen.h"

namespace {
// Sets only the type and key name; the position keeps whatever PlatformEvent starts with.
PlatformEvent Key(const char* name) {
    PlatformEvent e;
    e.type = PlatformEvent::KeyDown;
    e.key = name;
    return e;
}
PlatformEvent Pointer(PlatformEvent::Type t, Vector2 p) {
    PlatformEvent e;
    e.type = t;
    e.x = p.x;
    e.y = p.y;
    return e;
}
PlatformEvent Plain(PlatformEvent::Type t) {
    PlatformEvent e;
    e.type = t;
    return e;
}

// Screen size and the current notice are static state that outlives a test, so each test starts
// from a 720 by 1280 portrait screen with no notice showing.
class WindowKeys : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::width = 720;
        Screen::height = 1280;
        NoticeScreen::Hide();
    }
    void TearDown() override { NoticeScreen::Hide(); }
};
}  // namespace

TEST_F(WindowKeys, EscapeQuitsTheTownAndPausesALevel) {
    // With no notice up, the answer depends on the event and on inLevel alone: Escape gives Quit
    // with false and Pause with true, while F11 gives Fullscreen either way.
    struct Case {
        PlatformEvent e;
        bool inLevel;
        WindowAction want;
    } cases[] = {
        {Key("Escape"), false, WindowAction::Quit},
        {Key("Escape"), true, WindowAction::Pause},
        {Key("F11"), false, WindowAction::Fullscreen},
        {Key("F11"), true, WindowAction::Fullscreen},
        {Key("R"), true, WindowAction::Game},
        {Pointer(PlatformEvent::PointerDown, {360, 640}), true, WindowAction::Game},
        {Plain(PlatformEvent::Quit), true, WindowAction::Quit},  // the window's close button
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed text tells which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(RouteWindowEvent(c.e, c.inLevel), c.want)
            << c.e.key << " type " << c.e.type << " level " << c.inLevel;
}

TEST_F(WindowKeys, ThePauseCardTakesEveryPressAndEscapeAgainQuits) {
    // The card must be up before the rectangles are read, because which buttons exist depends on
    // the notice shown.
    NoticeScreen::ShowPause();
    const UIRect resume = NoticeScreen::ButtonRect(NoticeScreen::Action::Resume);
    const UIRect quit = NoticeScreen::ButtonRect(NoticeScreen::Action::Quit);
    // A button without width has no usable centre to press, so the test stops here.
    ASSERT_GT(resume.width, 0);
    ASSERT_GT(quit.width, 0);
    // Without the card this same call returns Pause.
    EXPECT_EQ(RouteWindowEvent(Key("Escape"), true), WindowAction::Quit);
    EXPECT_EQ(RouteWindowEvent(Key("R"), true), WindowAction::None) << "no restart behind the card";
    EXPECT_EQ(RouteWindowEvent(Pointer(PlatformEvent::PointerDown, resume.center()), true), WindowAction::None);
    // Routing only reports the action and leaves the card up, which the checks below rely on.
    EXPECT_EQ(RouteWindowEvent(Pointer(PlatformEvent::PointerUp, resume.center()), true), WindowAction::Resume);
    // The release alone decides: no PointerDown came first on this button.
    EXPECT_EQ(RouteWindowEvent(Pointer(PlatformEvent::PointerUp, quit.center()), true), WindowAction::Quit);
    EXPECT_EQ(RouteWindowEvent(Pointer(PlatformEvent::PointerUp, {5, 5}), true), WindowAction::None)
        << "a tap beside the buttons reaches neither the card nor the game";
    // The window still follows its size and focus behind the card.
    EXPECT_EQ(RouteWindowEvent(Plain(PlatformEvent::Resized), true), WindowAction::Game);
    EXPECT_EQ(RouteWindowEvent(Key("F11"), true), WindowAction::Fullscreen);
}

TEST_F(WindowKeys, AStartUpErrorHasOnlyAQuitButton) {
    NoticeScreen::ShowError("there is no scene \"Game\"");
    // Zero width is how an absent button is reported.
    EXPECT_EQ(NoticeScreen::ButtonRect(NoticeScreen::Action::Resume).width, 0);
    const UIRect quit = NoticeScreen::ButtonRect(NoticeScreen::Action::Quit);
    ASSERT_GT(quit.width, 0);
    // On the portrait screen, inside it and clear of the edges a thumb rests on.
    EXPECT_GT(quit.x, 0);
    // With the width at 720, the button must lie strictly between 0 and 720.
    EXPECT_LT(quit.xMax(), Screen::width);
    EXPECT_EQ(RouteWindowEvent(Pointer(PlatformEvent::PointerUp, quit.center()), false), WindowAction::Quit);
    EXPECT_EQ(RouteWindowEvent(Key("Escape"), false), WindowAction::Quit);
}
