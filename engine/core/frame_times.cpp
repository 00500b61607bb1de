/*
 * Records how long frames took and turns the record into percentile figures. While switched on,
 * Add sums seconds into the running frame, EndFrame turns those sums into one Sample and zeroes
 * them, and Summarise sorts the recent samples to read off medians and tails, which Line prints.
 * All of it shares the one State behind S(). Add has to come before its frame's EndFrame, or the
 * time counts towards the next frame.
 */
#include "engine/core/frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace FrameTimes {
namespace {
struct Sample {
    float part[kParts];
    float total;
};
struct State {
    bool on = false;
    double current[kParts] = {};
    std::vector<Sample> samples;
};
State& S() {
    static State s;
    return s;
}
const char* const kNames[1 + kParts] = {"frame", "logic", "physics", "animation", "drawing"};
// A long session stays within a few megabytes; beyond that the oldest half goes.
constexpr size_t kMaxSamples = 1 << 20;
}  // namespace

void SetEnabled(bool on) { S().on = on; }
bool enabled() { return S().on; }

void Add(Part part, double seconds) {
    if (S().on) S().current[part] += seconds;
}

void EndFrame(double engineSeconds, double drawSeconds) {
    State& s = S();
    if (!s.on) return;
    Sample x;
    // Logic is what remains, not a timing of its own: 10 ms of engine time with 3 ms physics and 2
    // ms animation leaves 5 ms.
    const double logic = engineSeconds - s.current[Physics] - s.current[Animation];
    x.part[Logic] = (float)std::max(0.0, logic);
    x.part[Physics] = (float)s.current[Physics];
    x.part[Animation] = (float)s.current[Animation];
    x.part[Drawing] = (float)drawSeconds;
    x.total = (float)(engineSeconds + drawSeconds);
    // Dropping half at once keeps the costly front erase rare: once in 524288 frames, not on every
    // frame past the limit.
    if (s.samples.size() >= kMaxSamples) s.samples.erase(s.samples.begin(), s.samples.begin() + kMaxSamples / 2);
    s.samples.push_back(x);
    for (double& c : s.current) c = 0;
}

void Clear() {
    S().samples.clear();
    for (double& c : S().current) c = 0;
}

Figures Summarise(size_t lastFrames) {
    const std::vector<Sample>& all = S().samples;
    const size_t n = lastFrames == 0 ? all.size() : std::min(lastFrames, all.size());
    Figures f;
    f.frames = n;
    if (n == 0) return f;
    std::vector<float> v(n);
    for (int r = 0; r <= kParts; ++r) {
        for (size_t i = 0; i < n; ++i) {
            const Sample& x = all[all.size() - n + i];
            v[i] = r == 0 ? x.total : x.part[r - 1];
        }
        std::sort(v.begin(), v.end());
        // Nearest rank: the smallest value with at least the share q of the frames at or below it.
        auto at = [&](double q) {
            // With 10 frames, q = 0.5 gives rank 5 and reads v[4]; q = 0.95 gives ceil(9.5) = 10
            // and reads v[9], the worst.
            const size_t rank = (size_t)std::ceil(q * (double)n);
            return (double)v[std::min(n - 1, rank > 0 ? rank - 1 : 0)] * 1000.0;
        };
        f.rows[r] = {at(0.5), at(0.95), at(0.99), (double)v.back() * 1000.0};
    }
    return f;
}

const char* RowName(int row) { return row >= 0 && row <= kParts ? kNames[row] : ""; }

std::string Line(const Figures& f) {
    std::string line = "frames " + std::to_string(f.frames) + "; ms median/p95/p99/worst:";
    for (int r = 0; r <= kParts; ++r) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " %s %.2f/%.2f/%.2f/%.2f", kNames[r], f.rows[r].median, f.rows[r].p95,
                      f.rows[r].p99, f.rows[r].worst);
        line += buf;
    }
    return line;
}
}  // namespace FrameTimes
