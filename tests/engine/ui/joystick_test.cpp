#include "engine/ui/joystick.h"

#include "engine/assets/loader.h"
#include "tests/engine/ui/ui_fixture.h"

class JoystickTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        RectTransform* area = node("Joystick", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        bg = centered("Base", {0, 0}, {220, 220}, area->transform());
        image(bg);
        knob = centered("Knob", {0, 0}, {90, 90}, area->transform());
        image(knob);
        stick = area->gameObject()->AddComponent<VirtualJoystick>();
        stick->background = bg;
        stick->knob = knob;
        stick->radius = 100;
    }
    Vector2 axes() { return {Input::GetAxis("Horizontal"), Input::GetAxis("Vertical")}; }
    RectTransform *bg = nullptr, *knob = nullptr;
    VirtualJoystick* stick = nullptr;
};

TEST_F(JoystickTest, AxesFollowTheFingerFromWhereItWentDown) {
    step();
    EXPECT_FALSE(bg->gameObject()->activeSelf());
    struct Case {
        Vector2 finger;
        Vector2 axes;
    };
    const std::vector<Case> cases = {
        {{300, 400}, {0, 0}},                      // just down: centred on the finger
        {{350, 400}, {0.5f, 0}},                   // half the radius to the right
        {{300, 300}, {0, -1}},                     // exactly the radius down
        {{600, 400}, {1, 0}},                      // beyond the radius: clamped
        {{400, 500}, {0.70710678f, 0.70710678f}},  // diagonal beyond: unit length
        {{280, 410}, {-0.2f, 0.1f}},
    };
    Input::QueuePointerDown(0, 300, 400);
    for (const Case& c : cases) {
        Input::QueuePointerMove(c.finger.x, c.finger.y);
        step();
        Vector2 a = axes();
        EXPECT_NEAR(a.x, c.axes.x, 1e-4f) << c.finger.x << "," << c.finger.y;
        EXPECT_NEAR(a.y, c.axes.y, 1e-4f) << c.finger.x << "," << c.finger.y;
    }
    // The stick shows at the touch point and the knob stays on its ring.
    EXPECT_TRUE(bg->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bg->transform()->position().x, 300);
    EXPECT_FLOAT_EQ(bg->transform()->position().y, 400);
    Input::QueuePointerMove(900, 400);
    step();
    EXPECT_NEAR(knob->transform()->position().x, 400, 1e-3f);
    EXPECT_NEAR(knob->transform()->position().y, 400, 1e-3f);

    Input::QueuePointerUp(0);
    step();
    EXPECT_EQ(axes().x, 0);
    EXPECT_EQ(axes().y, 0);
    EXPECT_FALSE(bg->gameObject()->activeSelf());

    // A new touch elsewhere is a new centre.
    Input::QueuePointerDown(0, 100, 100);
    step();
    EXPECT_EQ(axes().x, 0);
    Input::QueuePointerMove(100, 150);
    step();
    EXPECT_NEAR(axes().y, 0.5f, 1e-4f);
}

TEST_F(JoystickTest, RadiusScalesWithTheCanvasAndButtonsKeepTheirPresses) {
    Screen::width = 1440;
    Screen::height = 2560;  // scale 2: the radius is 200 pixels
    int clicks = 0;
    button(node("Settings", nullptr, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}), &clicks);
    step();
    Input::QueuePointerDown(0, 600, 600);
    step();
    Input::QueuePointerMove(700, 600);
    step();
    EXPECT_NEAR(axes().x, 0.5f, 1e-4f);
    Input::QueuePointerUp(0);
    step();
    // A press on a button is the button's, not the stick's.
    Input::QueuePointerDown(0, 1400, 2520);
    step();
    Input::QueuePointerMove(1200, 2520);
    step();
    EXPECT_EQ(axes().x, 0);
    Input::QueuePointerMove(1400, 2520);
    Input::QueuePointerUp(0);
    step();
    EXPECT_EQ(clicks, 1);
    // Disabled, the stick stops feeding the axes.
    stick->SetEnabled(false);
    Input::QueuePointerDown(0, 600, 600);
    step();
    Input::QueuePointerMove(700, 600);
    step();
    EXPECT_EQ(axes().x, 0);
    // Gone with its scene, it leaves the axes to the arrow keys again.
    stick->SetEnabled(true);
    Destroy(stick->gameObject());
    step();
    Input::QueueKey(KeyCode::RightArrow, true);
    step();
    EXPECT_EQ(axes().x, 1);
}

TEST_F(UITest, ShippedJoystickTemplateWalksTheAxes) {
    std::string err;
    const GameObject* tpl = LoadTemplate("prefabs/ui/joystick.json", &err);
    ASSERT_TRUE(tpl) << err;
    GameObject* stick = Instantiate(tpl, canvasGo->transform());
    ASSERT_TRUE(stick->GetComponent<VirtualJoystick>());
    step();
    Input::QueuePointerDown(0, 360, 300);
    step();
    Input::QueuePointerMove(360 - 55, 300);
    step();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.5f, 1e-4f);
    Transform* knob = stick->transform()->Find("Knob");
    ASSERT_TRUE(knob);
    EXPECT_NEAR(knob->position().x, 360 - 55, 1e-3f);
    Input::QueuePointerUp(0);
    step();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
}
