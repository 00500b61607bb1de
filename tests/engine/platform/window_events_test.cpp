// SDL's events as the game sees them: one primary pointer in pixels from the bottom left,
// right-button releases, keys by name, focus changes and quit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/sdl/window.h"

namespace {

class WindowEvents : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window_ = new SdlWindow();
        WindowOptions o;
        o.width = 200;
        o.height = 400;
        o.hidden = true;
        std::string err;
        if (!window_->Open(o, err)) skip_ = "no window: " + err;
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        window_->Poll();  // drop whatever the window's creation queued
    }
    static void Mouse(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
            e.button.which = which;
        }
        SDL_PushEvent(&e);
    }
    static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    static SdlWindow* window_;
    static std::string skip_;
};
SdlWindow* WindowEvents::window_ = nullptr;
std::string WindowEvents::skip_;

std::string Describe(const std::vector<PlatformEvent>& evs) {
    static const char* names[] = {"down",   "move",       "up",           "right-up", "key-down",
                                  "key-up", "focus-lost", "focus-gained", "resized",  "quit"};
    std::string s;
    for (const PlatformEvent& e : evs) {
        if (!s.empty()) s += " ";
        s += names[e.type];
        if (e.type <= PlatformEvent::RightButtonUp)
            s += "(" + std::to_string((int)e.x) + "," + std::to_string((int)e.y) + ")";
        if (!e.key.empty()) s += "(" + e.key + ")";
    }
    return s;
}

}  // namespace

TEST_F(WindowEvents, MouseIsThePrimaryPointerWithYUp) {
    Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 30);
    Mouse(SDL_MOUSEMOTION, 0, 50, 100);
    Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 60, 390);
    Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5);  // only its release matters
    Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 5);
    Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 1);  // a release without a press is dropped
    EXPECT_EQ(Describe(window_->Poll()), "down(10,370) move(50,300) up(60,10) right-up(5,395)");
}

TEST_F(WindowEvents, FirstTouchIsThePointerAndOthersAreIgnored) {
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);  // a second finger
    Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f);
    Finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
    Mouse(SDL_MOUSEMOTION, 0, 3, 3);                                       // the mouse does not fight the finger
    Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 3, SDL_TOUCH_MOUSEID);  // SDL's echo of a touch
    Finger(SDL_FINGERUP, 8, 0.2f, 0.2f);
    Finger(SDL_FINGERUP, 7, 1.0f, 1.0f);
    Finger(SDL_FINGERDOWN, 8, 0.0f, 0.0f);  // the next first finger
    EXPECT_EQ(Describe(window_->Poll()), "down(100,300) move(50,200) up(200,0) down(0,400)");
    Finger(SDL_FINGERUP, 8, 0.0f, 0.0f);
    window_->Poll();
}

TEST_F(WindowEvents, KeysFocusAndQuit) {
    auto key = [](Uint32 type, SDL_Keycode k, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    };
    key(SDL_KEYDOWN, SDLK_r);
    key(SDL_KEYDOWN, SDLK_r, 1);  // auto-repeat is not a new press
    key(SDL_KEYUP, SDLK_r);
    key(SDL_KEYDOWN, SDLK_LEFT);
    key(SDL_KEYDOWN, SDLK_SPACE);
    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&w);
    w.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&w);
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    EXPECT_EQ(Describe(window_->Poll()),
              "key-down(R) key-up(R) key-down(LeftArrow) key-down(Space) focus-lost focus-gained quit");
}

// Without a display the window refuses rather than running unseen on the offscreen driver.
TEST(WindowOpen, WithoutADisplayPointsAtHeadless) {
    std::string saved[3];
    const char* vars[3] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(vars[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
        unsetenv(vars[i]);
    }
    EXPECT_FALSE(SdlWindow::OffscreenRequested());
    SdlWindow w;
    std::string err;
    EXPECT_FALSE(w.Open(WindowOptions{}, err));
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_FALSE(w.isOpen());
    for (int i = 0; i < 3; ++i)
        if (had[i]) setenv(vars[i], saved[i].c_str(), 1);
    EXPECT_EQ(SdlWindow::OffscreenRequested(), had[0] && (saved[0] == "offscreen" || saved[0] == "dummy"));
}

// The game's column in a window of another shape: the largest centred rectangle of the
// opening aspect, black bars on the rest (a full-screen desktop, a maximised window).
TEST(WindowColumn, LargestCentredRectangleOfTheAspect) {
    struct Case {
        int w, h;
        float aspect;
        ViewRect want;
    } cases[] = {
        {540, 960, 9.0f / 16, {0, 0, 540, 960}},            // the opening size: all of it
        {1920, 1080, 9.0f / 16, {656, 0, 608, 1080}},       // full screen on a landscape monitor
        {540, 1200, 9.0f / 16, {0, 120, 540, 960}},         // too tall: bars above and below
        {541, 960, 9.0f / 16, {0, 0, 540, 960}},            // a pixel over is not a bar of its own
        {1080, 1920, 1080.0f / 2400, {108, 0, 864, 1920}},  // --size 1080x2400 on a 9:16 screen
    };
    for (const Case& c : cases) {
        ViewRect r = FitColumn(c.w, c.h, c.aspect);
        EXPECT_TRUE(r == c.want) << c.w << "x" << c.h << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
}

// A window of another shape than the game (here a square one): the pointer and the size the
// game gets are the column's, so a tap lands where the game drew what was tapped.
TEST(WindowColumn, PointerAndSizeAreTheColumns) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlWindow w;
    WindowOptions o;
    o.width = 200;
    o.height = 400;
    o.hidden = true;
    std::string err;
    if (!w.Open(o, err)) GTEST_SKIP() << "no window: " << err;
    w.Poll();
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 400, 400);
    std::vector<PlatformEvent> evs = w.Poll();
    if (w.drawableWidth() != 400) GTEST_SKIP() << "this video driver keeps the window's shape";
    EXPECT_TRUE(w.column() == (ViewRect{100, 0, 200, 400}));
    ASSERT_FALSE(evs.empty());
    EXPECT_EQ(evs.back().type, PlatformEvent::Resized);
    EXPECT_EQ(evs.back().width, 200);
    EXPECT_EQ(evs.back().height, 400);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 150;  // 50 pixels into the column
    e.button.y = 100;  // 300 from the bottom
    SDL_PushEvent(&e);
    evs = w.Poll();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].x, 50);
    EXPECT_EQ(evs[0].y, 300);
}
