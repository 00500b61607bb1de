// The frame-time readout: percentiles by nearest rank over the recorded frames, and a
// frame's logic is what is left of the engine's frame after physics and animation.
#include "engine/core/frame_times.h"

#include <gtest/gtest.h>

TEST(FrameTimes, PercentilesAndThePartsOfAFrame) {
    FrameTimes::Clear();
    FrameTimes::SetEnabled(false);
    FrameTimes::EndFrame(0.005, 0.001);  // not recording: nothing kept
    EXPECT_EQ(FrameTimes::Summarise().frames, 0u);

    FrameTimes::SetEnabled(true);
    // Frames of 1..100 ms in the engine (shuffled), each with 0.2 ms physics and 0.1 ms
    // animation, and 2 ms drawing.
    for (int i = 0; i < 100; ++i) {
        const int ms = (i * 37) % 100 + 1;
        FrameTimes::Add(FrameTimes::Physics, 0.0002);
        FrameTimes::Add(FrameTimes::Animation, 0.0001);
        FrameTimes::EndFrame(ms / 1000.0, 0.002);
    }
    const FrameTimes::Figures f = FrameTimes::Summarise();
    EXPECT_EQ(f.frames, 100u);
    const auto& frame = f.rows[0];
    EXPECT_NEAR(frame.median, 52, 1e-3);  // 50 ms + 2 ms drawing
    EXPECT_NEAR(frame.p95, 97, 1e-3);
    EXPECT_NEAR(frame.p99, 101, 1e-3);
    EXPECT_NEAR(frame.worst, 102, 1e-3);
    const auto& logic = f.rows[1 + FrameTimes::Logic];
    EXPECT_NEAR(logic.median, 50 - 0.3, 1e-3);
    EXPECT_NEAR(logic.worst, 100 - 0.3, 1e-3);
    EXPECT_NEAR(f.rows[1 + FrameTimes::Physics].median, 0.2, 1e-4);
    EXPECT_NEAR(f.rows[1 + FrameTimes::Animation].worst, 0.1, 1e-4);
    EXPECT_NEAR(f.rows[1 + FrameTimes::Drawing].p99, 2, 1e-4);

    // The last ten frames only: 5, 16, 27, 31, 42, 53, ... ms; the fifth of ten is the median.
    const FrameTimes::Figures last = FrameTimes::Summarise(10);
    EXPECT_EQ(last.frames, 10u);
    EXPECT_NEAR(last.rows[0].median, 42 + 2, 1e-3);
    FrameTimes::SetEnabled(false);
    FrameTimes::Clear();
}
