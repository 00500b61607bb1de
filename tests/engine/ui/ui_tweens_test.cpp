#include "engine/ui/ui_tweens.h"

#include "tests/engine/ui/ui_fixture.h"

TEST_F(UITest, UITweensDriveAlphaFillAndAnchors) {
    Image* img = image(centered("Bar", {0, 0}, {200, 40}));
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Horizontal;
    img->fillAmount = 0;
    auto* outline = img->gameObject()->AddComponent<Outline>();
    RectTransform* panel = centered("Panel", {0, 0}, {100, 100});
    Tweens::FillAmount(img, 2.0f, 0.5f)->SetEase(Ease::Linear);  // clamped to a full bar
    Tweens::Fade(img, 0, 0.5f)->SetEase(Ease::Linear);
    Tweens::Fade(outline, 0, 0.5f)->SetEase(Ease::Linear);
    Tweens::AnchorPosY(panel, -400, 0.5f)->SetEase(Ease::Linear);
    step(15);
    EXPECT_NEAR(img->fillAmount, 0.5f, 0.02f);
    EXPECT_NEAR(img->color.a, 0.5f, 0.02f);
    EXPECT_NEAR(outline->effectColor.a, 0.25f, 0.02f);
    EXPECT_NEAR(panel->anchoredPosition.y, -200, 8);
    // The layout follows the tweened anchor in the same frame's pass.
    EXPECT_NEAR(panel->transform()->position().y, 640 + panel->anchoredPosition.y, 1e-3f);
    step(20);
    EXPECT_FLOAT_EQ(img->fillAmount, 1);
    EXPECT_FLOAT_EQ(img->color.a, 0);
    EXPECT_FLOAT_EQ(panel->anchoredPosition.y, -400);

    // Real-time tweens run through a time scale of 0 (menus over a paused level).
    Time::timeScale = 0;
    Tweens::Fade(img, 1, 0.2f)->SetUpdate(true);
    step(20);
    EXPECT_FLOAT_EQ(img->color.a, 1);
    Time::timeScale = 1;
    // Destroying the image ends its tween without touching freed memory.
    Tweens::FillAmount(img, 0, 1);
    Destroy(img->gameObject());
    step(5);
}
