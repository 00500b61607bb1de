/*
 * Feeds queued pointer and key events into the static Input state and checks what a simulated
 * frame reports. Each test queues its events, calls step() to run one engine frame, then reads the
 * state that frame left. Input is shared by the whole process, so the fixture resets the engine
 * before each test.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"

namespace {
struct Frame {
    bool down, held, up;
};
Frame step() {
    Engine::Frame(1.0f / 60);
    return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)};
}
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
};
}  // namespace

TEST_F(InputTest, TapQueuedAtOnceSpansTwoFrames) {
    Input::QueuePointerDown(0, 100, 200);
    Input::QueuePointerUp(0);
    Frame a = step();
    EXPECT_TRUE(a.down && a.held && !a.up);
    EXPECT_EQ(Input::mousePosition().x, 100);
    EXPECT_EQ(Input::mousePosition().y, 200);
    // The release was queued before the first frame, yet it shows only here, so even an instant
    // tap gets one held frame.
    Frame b = step();
    EXPECT_TRUE(!b.down && !b.held && b.up);
    Frame c = step();
    EXPECT_TRUE(!c.down && !c.held && !c.up);
}

TEST_F(InputTest, DragMovesAndMouseAxesFollowThePointer) {
    Input::QueuePointerDown(0, 100, 100);
    step();
    Input::QueuePointerMove(130, 90);
    Input::QueuePointerMove(150, 80);  // only the last position of a frame counts
    step();
    EXPECT_TRUE(Input::GetMouseButton(0));
    // x went from 100 to 150 and reads 5, a factor of 0.1; y went from 100 to 80 and reads -2.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 5.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.0f);
    step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputTest, KeysAndAxisSources) {
    Input::QueueKey(KeyCode::R, true);
    Input::QueueKey(KeyCode::R, false);
    step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
    step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::R));
    EXPECT_FALSE(Input::GetKey(KeyCode::R));
    EXPECT_EQ(Input::KeyFromName("r"), KeyCode::R);
    EXPECT_EQ(Input::KeyFromName("Nope"), KeyCode::None);

    Input::QueueKey(KeyCode::RightArrow, true);
    step();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    Input::SetAxisSource("Horizontal", [] { return -0.5f; });  // the virtual joystick wins
    EXPECT_EQ(Input::GetAxis("Horizontal"), -0.5f);
    Input::ClearAxisSource("Horizontal");
}
