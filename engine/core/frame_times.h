#pragma once
// Where the frames' time goes: physics and animation are timed inside the engine's frame, the
// platform layer times the whole frame and the drawing; logic is the rest of the engine's
// frame (scripts, routines, tweens, UI layout). Off unless switched on (--stats, the F3
// overlay): then every frame is recorded and summed up as medians and tails.
#include <string>
#include <vector>

namespace FrameTimes {
enum Part { Logic, Physics, Animation, Drawing, kParts };

void SetEnabled(bool on);
bool enabled();
// Seconds of `part` spent in the frame being run (physics and animation, from the engine).
void Add(Part part, double seconds);
// Closes a frame: `engineSeconds` for Engine::Frame, `drawSeconds` for drawing and the swap.
void EndFrame(double engineSeconds, double drawSeconds);
void Clear();

struct Figures {
    size_t frames = 0;
    // Milliseconds per frame: the whole frame, then each part. Index 0 is the whole frame.
    struct Row {
        double median = 0, p95 = 0, p99 = 0, worst = 0;
    } rows[1 + kParts];
};
// Over the last `lastFrames` frames (0: all of them).
Figures Summarise(size_t lastFrames = 0);
// "frames 1200; ms median/p95/p99/worst: frame 16.1/... logic ... physics ... animation ... drawing ..."
std::string Line(const Figures& f);
// "frame", "logic", "physics", "animation", "drawing": the names of Figures::rows.
const char* RowName(int row);
}  // namespace FrameTimes
