// The 3D scene's default share of the resolution: chosen once from the frame rate at full
// resolution, kept in the save, and never in the way of a share asked for.
#include "app/render_scale.h"

#include <gtest/gtest.h>

#include "tests/content_world.h"

// A frame's cost taken as its pixels: the share s draws s^2 of them, so the choice is the
// largest offered share that brings the frame under the target (1/55 s).
TEST(RenderScale, TheLargestShareWhosePixelsFitTheFrame) {
    const struct {
        double fps;
        float share;
    } cases[] = {
        {120, 1.0f}, {55, 1.0f},  // fits already
        {45, 0.85f},              // 55/45 = 1.22 more pixels than fit: 0.85^2 = 0.72 of them
        {38, 0.75f},              // 0.69 fit: 0.75^2 = 0.56
        {30, 0.6f},               // 0.55 fit: 0.75^2 = 0.56 is too many, 0.6^2 = 0.36
        {10, 0.5f},  {1, 0.5f},   // never below half
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(RenderScaleChoice::For(1.0 / c.fps), c.share) << c.fps << " fps";
}

class RenderScaleKept : public ContentWorld {};

TEST_F(RenderScaleKept, MeasuredOnTheFirstRunThenKeptAndNeverOverAGivenShare) {
    {
        RenderScaleChoice first(0, true);
        ASSERT_TRUE(first.measuring());
        EXPECT_FLOAT_EQ(first.scale(), 1.0f) << "full resolution while measuring";
        int chosenAt = 0;
        // The first half second is the scene settling in (slow loads); then 30 fps.
        for (int i = 1; i <= 400 && !chosenAt; ++i)
            if (first.Observe(i <= 30 ? 0.5 : 1.0 / 30)) chosenAt = i;
        EXPECT_EQ(chosenAt, 150) << "two seconds of frames after the first half second";
        EXPECT_TRUE(first.trying());
        EXPECT_FLOAT_EQ(first.scale(), 0.6f) << "tried";
        // At 0.6 the frames take 0.36 of the pixels' time: the share bought frames and stays.
        int keptAt = 0;
        for (int i = 1; i <= 400 && !keptAt; ++i)
            if (first.Observe(i <= 30 ? 0.5 : 1.0 / 60)) keptAt = i;
        EXPECT_EQ(keptAt, 150) << "timed again the same way";
        EXPECT_FALSE(first.measuring());
        EXPECT_FLOAT_EQ(first.scale(), 0.6f);
        EXPECT_FALSE(first.Observe(1.0)) << "chosen once";
        EXPECT_FLOAT_EQ(first.scale(), 0.6f);
    }
    RenderScaleChoice later(0, true);
    EXPECT_FALSE(later.measuring());
    EXPECT_FLOAT_EQ(later.scale(), 0.6f);
    RenderScaleChoice given(0.8f, true);
    EXPECT_FALSE(given.measuring());
    EXPECT_FLOAT_EQ(given.scale(), 0.8f);
    // Pictures and timed runs: full resolution, whatever was kept.
    RenderScaleChoice picture(0, false);
    EXPECT_FALSE(picture.measuring());
    EXPECT_FLOAT_EQ(picture.scale(), 1.0f);
}

TEST_F(RenderScaleKept, AFastMachineKeepsFullResolution) {
    RenderScaleChoice first(0, true);
    for (int i = 1; i <= 150; ++i) first.Observe(i <= 30 ? 2.0 : 1.0 / 60);
    EXPECT_FALSE(first.measuring());
    EXPECT_FLOAT_EQ(first.scale(), 1.0f);
}

// A driver where fewer pixels are no cheaper (a software rasteriser, where stretching the
// smaller picture costs what it saved): the smaller share goes, and full resolution is kept.
TEST_F(RenderScaleKept, ASmallerShareThatBuysNoFramesIsDropped) {
    {
        RenderScaleChoice first(0, true);
        bool tried = false;
        for (int i = 1; i <= 150; ++i) tried = first.Observe(i <= 30 ? 0.5 : 1.0 / 30);
        ASSERT_TRUE(tried);
        ASSERT_FLOAT_EQ(first.scale(), 0.6f);
        // 5% faster at 0.6: not worth the blur.
        bool decided = false;
        for (int i = 1; i <= 150 && !decided; ++i) decided = first.Observe(i <= 30 ? 0.5 : 0.95 / 30);
        EXPECT_TRUE(decided);
        EXPECT_FALSE(first.measuring());
        EXPECT_FLOAT_EQ(first.scale(), 1.0f);
        EXPECT_NEAR(first.triedSeconds(), 0.95 / 30, 1e-9);
    }
    RenderScaleChoice later(0, true);
    EXPECT_FALSE(later.measuring()) << "the choice is kept";
    EXPECT_FLOAT_EQ(later.scale(), 1.0f);
}
