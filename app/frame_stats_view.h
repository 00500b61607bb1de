#pragma once
// The frame-time readout of a windowed run: F3 toggles an overlay with the last five
// seconds' figures (median, p95, p99 and worst of the frame and of logic, physics,
// animation and drawing); --stats prints the whole run's figures at exit.
namespace FrameStatsView {
void Toggle();
bool shown();
}  // namespace FrameStatsView
