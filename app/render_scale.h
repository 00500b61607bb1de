#pragma once
// The 3D scene's share of the resolution when the player has not chosen one: on the first run
// the frames are timed at full resolution for a few seconds, and when they are slow the scene
// is drawn smaller (the UI stays at full resolution) and timed again: the smaller share stays
// only if it bought frames (on a software rasteriser, stretching the smaller picture over the
// screen costs about what the pixels save). The choice is kept in the save, so later runs
// start with it.
#include <vector>

class RenderScaleChoice {
public:
    // The largest of the offered shares at which a frame of `frameSeconds` at full resolution
    // would fit `targetSeconds`, taking the frame's cost as the pixels drawn (a software or
    // fill-bound GPU): full resolution when it fits already, never below the smallest share.
    static float For(double frameSeconds, double targetSeconds = 1.0 / 55.0);

    // `given`: the share asked for on the command line (0 when none); else, when `mayChoose`
    // (a player's run, not a picture or a timed run), the kept choice or a first-run measure,
    // and full resolution otherwise.
    RenderScaleChoice(float given, bool mayChoose);
    float scale() const { return scale_; }
    // After each frame with its time (logic and drawing, not the pacing). True when the caller
    // is to apply scale(): when a smaller share is tried, and when the choice is made (then it
    // is kept).
    bool Observe(double frameSeconds);
    bool measuring() const { return measuring_; }
    // Timing the smaller share (after the full-resolution frames were too slow).
    bool trying() const { return trying_; }
    // Median frame times: at full resolution, and at the share tried (0 when none was).
    double measuredSeconds() const { return measured_; }
    double triedSeconds() const { return tried_; }

private:
    float scale_ = 1;
    bool measuring_ = false, trying_ = false;
    double measured_ = 0, tried_ = 0;
    int seen_ = 0;
    std::vector<double> times_;
};
