/*
 * Sends pointer input through the UI and checks which button's click runs, first with counters and
 * then with calls described as data. The canvas centre is at pixel (360, 640) with y pointing up,
 * and the tap positions follow from each button's offset and size. A test calls step after
 * building its layout and before tapping, so that the input meets a UI that has been updated. The
 * data-driven tests first register ClickTarget and its operations, because clicks find them by
 * name.
 */
#include "engine/assets/fields.h"
#include "engine/assets/loader.h"
#include "engine/core/registry.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {
// A component whose operations a button calls from scene data.
class ClickTarget : public Behaviour {
public:
    int plain = 0;
    // The starting values differ from the arguments the tests pass, so a call that never arrived
    // shows up.
    int lastInt = -1;
    float lastFloat = -1;
    bool lastBool = false;
    void Ping() { ++plain; }
    void SetLevel(int v) { lastInt = v; }
    void SetSpeed(float v) { lastFloat = v; }
    void SetFlag(bool v) { lastBool = v; }
};
// The text names in onClick are looked up among these registrations, so an operation left out here
// cannot be called from data.
GF_INSTALL(ButtonTest) {
    GF_COMPONENT(ClickTarget);
    GF_OPERATION(ClickTarget, Ping);
    GF_OPERATION(ClickTarget, SetLevel);
    GF_OPERATION(ClickTarget, SetSpeed);
    GF_OPERATION(ClickTarget, SetFlag);
}

}  // namespace

TEST_F(UITest, TapReachesTheTopmostButtonOnly) {
    int below = 0, above = 0;
    button(centered("Below", {0, 0}, {200, 200}), &below);
    button(centered("Above", {50, 0}, {200, 200}), &above);  // later sibling: drawn on top
    step();
    // Below covers x from 260 to 460 and Above from 310 to 510, so 400 is in both, 280 only in
    // Below and 600 in neither.
    tap(400, 640);  // inside both
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    Input::QueuePointerMove(400, 640);
    step();
    EXPECT_TRUE(UI::IsPointerOverUI());
    Input::QueuePointerMove(700, 100);
    step();
    EXPECT_FALSE(UI::IsPointerOverUI());
    tap(280, 640);  // only inside the lower one
    EXPECT_EQ(below, 1);
    tap(600, 640);  // outside both
    EXPECT_EQ(above + below, 2);
}

TEST_F(UITest, GraphicsOnTopBlockUnlessTheyIgnoreRaycasts) {
    int clicks = 0;
    button(centered("Button", {0, 0}, {200, 100}), &clicks);
    // A plain image with no button still catches the press, since it is drawn over the button and
    // covers it completely.
    Image* cover = image(centered("Cover", {0, 0}, {300, 300}));
    step();
    tap(360, 640);
    EXPECT_EQ(clicks, 0);
    cover->raycastTarget = false;
    tap(360, 640);
    EXPECT_EQ(clicks, 1);
    // A label inside the button (its child) passes the press to the button.
    RectTransform* label = centered("Label", {0, 0}, {150, 60}, GameObject::Find("Button")->transform());
    label->gameObject()->AddComponent<Text>()->text = "PLAY";
    tap(360, 640);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UITest, PressMustEndOnTheSameInteractableButton) {
    int a = 0, b = 0;
    Button* ba = button(centered("A", {-150, 0}, {200, 100}), &a);
    button(centered("B", {150, 0}, {200, 100}), &b);
    step();
    // A covers x from 110 to 310 and B from 410 to 610. Pressing at 210 and letting go at 510 must
    // click neither.
    Input::QueuePointerDown(0, 210, 640);
    step();
    EXPECT_TRUE(ba->pressed());
    Input::QueuePointerMove(510, 640);
    Input::QueuePointerUp(0);
    step(2);
    EXPECT_EQ(a + b, 0);
    EXPECT_FALSE(ba->pressed());

    // Each way of switching the button off is undone before the next is tried, so each tap tests
    // one cause alone. The last tap, with everything restored, must count exactly once.
    ba->interactable = false;
    tap(210, 640);
    EXPECT_EQ(a, 0);
    ba->interactable = true;
    // The group sits on the canvas, above the button, so it switches off the button without
    // touching the button's own flag.
    auto* group = canvasGo->AddComponent<CanvasGroup>();
    group->interactable = false;
    tap(210, 640);
    EXPECT_EQ(a, 0);
    group->interactable = true;
    ba->gameObject()->SetActive(false);
    tap(210, 640);
    EXPECT_EQ(a, 0);
    ba->gameObject()->SetActive(true);
    tap(210, 640);
    EXPECT_EQ(a, 1);
}

TEST_F(UITest, SceneDataClickCallsNamedOperationsWithArguments) {
    GF_RUN_INSTALL_ONCE(ButtonTest);
    GameObject* targetGo = scene().CreateGameObject("Target");
    auto* target = targetGo->AddComponent<ClickTarget>();
    RectTransform* rt = centered("Button", {0, 0}, {200, 100});
    image(rt);
    auto* b = rt->gameObject()->AddComponent<Button>();
    // Each entry names an object, a component, an operation and an argument as text, which is
    // converted to the operation's parameter type: "7" arrives as the int 7. The last names an
    // operation that does not exist, and the click must still finish.
    b->onClick = {{targetGo, "ClickTarget", "Ping", ""},
                  {targetGo, "ClickTarget", "SetLevel", "7"},
                  {targetGo, "ClickTarget", "SetSpeed", "2.5"},
                  {targetGo, "ClickTarget", "SetFlag", "true"},
                  {targetGo, "ClickTarget", "NoSuchOperation", ""}};
    step();
    tap(360, 640);
    EXPECT_EQ(target->plain, 1);
    EXPECT_EQ(target->lastInt, 7);
    EXPECT_FLOAT_EQ(target->lastFloat, 2.5f);
    EXPECT_TRUE(target->lastBool);
    // The target gone: the click is a no-op rather than a crash.
    Destroy(targetGo);
    // Lets the destruction take effect before the button is clicked.
    step();
    b->Click();
}

TEST_F(UITest, ButtonsLoadFromSceneText) {
    // Registered here too, since either test may run alone; the run-once form makes a repeat
    // harmless.
    GF_RUN_INSTALL_ONCE(ButtonTest);
    const char* uiFile = R"({"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
       "children": [
        {"name": "Target", "components": [{"type": "ClickTarget"}]},
        {"name": "Play", "components": [
          {"type": "RectTransform", "sizeDelta": [300, 120], "anchoredPosition": [0, -200]},
          {"type": "Image", "sprite": "button", "imageType": "Sliced", "color": "#33AAFF"},
          {"type": "Button", "onClick": [{"target": "Target", "component": "ClickTarget", "operation": "SetLevel", "argument": "4"}]}
        ], "children": [
          {"name": "Label", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Text", "text": "<color=#FFFFFF>PLAY</color>", "fontSize": 48, "alignment": "MiddleCenter"}]}
        ]}
      ]})";
    std::string err;
    ASSERT_TRUE(LoadSceneText(scene(), uiFile, "ui.json", &err)) << err;
    step();
    auto* img = scene().Find("UI/Play")->GetComponent<Image>();
    EXPECT_EQ(img->type, Image::Type::Sliced);
    ASSERT_TRUE(img->sprite);
    EXPECT_EQ(img->sprite->name, "button");
    // The button lies 200 below the centre, at y = 640 - 200 = 440. Its label fills it, so the
    // press also has to pass through the text.
    tap(360, 440);
    auto* target = scene().Find("UI/Target")->GetComponent<ClickTarget>();
    EXPECT_EQ(target->lastInt, 4);
}
