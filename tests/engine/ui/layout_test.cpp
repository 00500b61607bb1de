/*
 * Checks that anchors, pivots, canvas scaling, transforms and layout groups come out as the
 * expected rectangles in screen pixels, with y growing upwards. Tests build nodes through the
 * UITest fixture on a 720 x 1280 screen, where one canvas unit is one pixel, then call step() so
 * that a frame updates the layout before screenRect() is compared. A later change to the screen, a
 * field or a transform gets its own step() before the next check.
 */
#include "tests/engine/ui/ui_fixture.h"

namespace {
struct LayoutCase {
    const char* name;
    Vector2 amin, amax, pivot, pos, size;
    UIRect expect;  // screen pixels
};
}  // namespace

// Parent: a 400 x 200 panel centred at (360, 640), so its lower-left is (160, 540).
TEST_F(UITest, AnchorsPivotAndSizeGiveTheScreenRect) {
    // In "offset" the pivot lands at (360 + 20, 640 - 10) = (380, 630), and half of 100 x 50 comes
    // off for the corner (330, 605). With spread anchors the size is added to the anchored span:
    // "stretch with margins" is 400 - 20 by 200 - 40.
    const std::vector<LayoutCase> cases = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {310, 615, 100, 50}},
        {"offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, -10}, {100, 50}, {330, 605, 100, 50}},
        {"lower-left anchor and pivot", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 20}, {170, 550, 50, 20}},
        {"upper-right anchor and pivot", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 20}, {500, 710, 50, 20}},
        {"stretch all", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {160, 540, 400, 200}},
        {"stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {170, 560, 380, 160}},
        {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {160, 710, 400, 30}},
        {"left half", {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0}, {160, 540, 200, 200}},
    };
    RectTransform* parent = centered("Panel", {0, 0}, {400, 200});
    std::vector<RectTransform*> nodes;
    for (const auto& c : cases)
        nodes.push_back(node(c.name, parent->transform(), c.amin, c.amax, c.pivot, c.pos, c.size));
    // Sizes read right away (as a component's Start does) already follow the anchors.
    for (size_t i = 0; i < cases.size(); ++i) {
        // No frame has run yet, so size() must work from the parent's size: "left half" gives 0.5
        // * 400 + 0 = 200.
        EXPECT_FLOAT_EQ(nodes[i]->size().x, cases[i].expect.width) << cases[i].name;
        EXPECT_FLOAT_EQ(nodes[i]->size().y, cases[i].expect.height) << cases[i].name;
    }
    step();
    for (size_t i = 0; i < cases.size(); ++i) {
        const UIRect& e = cases[i].expect;
        ExpectRect(nodes[i]->screenRect(), e.x, e.y, e.width, e.height, cases[i].name);
    }
}

TEST_F(UITest, CanvasScalesWithTheScreen) {
    RectTransform* corner = node("Corner", nullptr, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 100});
    RectTransform* full = node("Full", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Screen::width = 1440;
    Screen::height = 2560;
    step();
    // Width and height both doubled, so the factor is 2 however the two are weighted.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    ExpectRect(corner->screenRect(), 1440 - 40 - 200, 2560 - 40 - 200, 200, 200, "corner at 2x");
    ExpectRect(full->screenRect(), 0, 0, 1440, 2560, "full at 2x");
    // A wider screen than the reference: matching the height keeps the height exact.
    Screen::width = 1080;
    Screen::height = 1280;
    // The ratios now differ, 1080 / 720 = 1.5 against 1280 / 1280 = 1; a match of 1 takes the
    // height's and 0 the width's.
    canvas->matchWidthOrHeight = 1;
    step();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
    ExpectRect(corner->screenRect(), 1080 - 120, 1280 - 120, 100, 100, "height match");
    canvas->matchWidthOrHeight = 0;
    step();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
}

TEST_F(UITest, TransformMovesAndAnchoredPositionStayInStep) {
    RectTransform* hand = centered("Hand", {0, 0}, {80, 80});
    step();
    // Moved like a finger-following icon: the pivot goes to the pointer's pixel.
    hand->transform()->SetPosition({100, 200, 0});
    step();
    ExpectRect(hand->screenRect(), 60, 160, 80, 80, "moved by transform");
    // The move is written back as an offset from the parent's centre, (360, 640), so the next
    // layout keeps it.
    EXPECT_FLOAT_EQ(hand->anchoredPosition.x, 100 - 360);
    EXPECT_FLOAT_EQ(hand->anchoredPosition.y, 200 - 640);
    // Then by its anchored position (as a slide tween does).
    hand->anchoredPosition = {0, 300};
    step();
    EXPECT_FLOAT_EQ(hand->transform()->position().x, 360);
    EXPECT_FLOAT_EQ(hand->transform()->position().y, 940);

    // The same at twice the resolution: transform positions stay in screen pixels.
    Screen::width = 1440;
    Screen::height = 2560;
    step();
    hand->transform()->SetPosition({100, 200, 0});
    step();
    // The pivot stays at pixel (100, 200) while the 80-unit side becomes 160 pixels, so the corner
    // is 80 pixels off on both axes.
    ExpectRect(hand->screenRect(), 20, 120, 160, 160, "moved at 2x");
}

TEST_F(UITest, ScaledParentScalesChildrenAroundItsPivot) {
    RectTransform* parent = centered("Icon", {100, 0}, {100, 100});
    RectTransform* child = node("Badge", parent->transform(), {1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {20, 20});
    parent->transform()->SetLocalScale({1.5f, 1.5f, 1});
    step();
    ExpectRect(parent->screenRect(), 460 - 75, 640 - 75, 150, 150, "scaled parent");
    // The badge's anchor is the parent's scaled corner, 75 pixels from the pivot instead of 50,
    // and its own side grows from 20 to 30.
    ExpectRect(child->screenRect(), 460 + 75 - 15, 640 + 75 - 15, 30, 30, "child follows");
    EXPECT_TRUE(child->ContainsScreenPoint({460 + 75, 640 + 75}));
    // This point, (512, 692), would lie inside an unscaled badge, so the hit test has to use the
    // scaled rectangle too.
    EXPECT_FALSE(child->ContainsScreenPoint({460 + 50 + 2, 640 + 50 + 2}));
}

TEST_F(UITest, InstantiatedCopyKeepsTheRequestedPosition) {
    RectTransform* parent = centered("Panel", {0, 0}, {400, 400});
    RectTransform* fx = centered("Fx", {0, 0}, {40, 40}, parent->transform());
    step();
    // The position is in screen pixels and places the pivot, even under a parent: (300, 500) less
    // half of 40 gives (280, 480).
    GameObject* copy = Instantiate(fx->gameObject(), Vector3{300, 500, 0}, Quaternion::identity(), parent->transform());
    step();
    RectTransform* rt = copy->GetComponent<RectTransform>();
    ExpectRect(rt->screenRect(), 280, 480, 40, 40, "copy at pointer");
    ExpectRect(fx->screenRect(), 340, 620, 40, 40, "original untouched");
}

TEST_F(UITest, LayoutGroupsPlaceShownChildrenOnly) {
    // A 600 x 200 row centred on the screen: lower-left (60, 540).
    RectTransform* row = centered("Hearts", {0, 0}, {600, 200});
    auto* g = row->gameObject()->AddComponent<LayoutGroup>();
    g->spacing = {10, 0};
    // The first value insets the left edge and the third the top, leaving a 580 x 190 area from
    // (80, 540).
    g->padding = {20, 0, 10, 0};
    std::vector<RectTransform*> hearts;
    for (int i = 0; i < 4; ++i) hearts.push_back(centered("Heart", {0, 0}, {50, 40}, row->transform()));
    // Inactive children take neither a slot nor spacing, so hearts[2] follows at 80 + 50 + 10 =
    // 140.
    hearts[1]->gameObject()->SetActive(false);
    step();
    ExpectRect(hearts[0]->screenRect(), 80, 740 - 10 - 40, 50, 40, "first, upper left");
    ExpectRect(hearts[2]->screenRect(), 140, 690, 50, 40, "hidden one leaves no gap");
    ExpectRect(hearts[3]->screenRect(), 200, 690, 50, 40, "third shown");

    g->childAlignment = TextAnchor::MiddleCenter;  // block of 170 x 40 in the padded area
    step();
    // Three hearts and two gaps make 3 * 50 + 2 * 10 = 170, so left is 285 and bottom 615.
    float left = 80 + (580 - 170) * 0.5f, bottom = 540 + (190 - 40) * 0.5f;
    ExpectRect(hearts[0]->screenRect(), left, bottom, 50, 40, "centred block");

    g->direction = LayoutGroup::Direction::Grid;
    g->cellSize = {60, 60};
    g->spacing = {5, 5};
    // Two cells per row: the third shown heart wraps to y = 670 - 5 - 60 = 605. Cells are 60 x 60,
    // replacing the hearts' own 50 x 40.
    g->constraintCount = 2;
    g->childAlignment = TextAnchor::UpperLeft;
    step();
    ExpectRect(hearts[0]->screenRect(), 80, 730 - 60, 60, 60, "grid cell 0");
    ExpectRect(hearts[2]->screenRect(), 145, 670, 60, 60, "grid cell 1");
    ExpectRect(hearts[3]->screenRect(), 80, 605, 60, 60, "grid cell 2, next row");
}
