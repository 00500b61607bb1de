#include "app/render_scale.h"

#include <algorithm>
#include <cmath>

#include "engine/prefs/prefs.h"

namespace {
const char* kKey = "render_scale";
// Frames skipped (the first scene settling in, or the new share), then frames timed.
constexpr int kSkip = 30, kTimed = 120;
// A smaller share stays when its frames take at most this much of the full-resolution ones.
constexpr double kMustGain = 0.9;
constexpr float kShares[] = {1.0f, 0.85f, 0.75f, 0.6f, 0.5f};
}  // namespace

float RenderScaleChoice::For(double frameSeconds, double targetSeconds) {
    for (float s : kShares)
        if (frameSeconds * s * s <= targetSeconds) return s;
    return kShares[std::size(kShares) - 1];
}

RenderScaleChoice::RenderScaleChoice(float given, bool mayChoose) {
    if (given > 0) {
        scale_ = given;
    } else if (!mayChoose) {
        scale_ = 1;
    } else if (PlayerPrefs::HasFloat(kKey)) {
        scale_ = std::clamp(PlayerPrefs::GetFloat(kKey, 1.0f), 0.25f, 1.0f);
    } else {
        measuring_ = true;
    }
}

bool RenderScaleChoice::Observe(double frameSeconds) {
    if (!measuring_ || ++seen_ <= kSkip) return false;
    times_.push_back(frameSeconds);
    if ((int)times_.size() < kTimed) return false;
    std::nth_element(times_.begin(), times_.begin() + kTimed / 2, times_.end());
    const double median = times_[kTimed / 2];
    times_.clear();
    seen_ = 0;
    if (!trying_) {
        measured_ = median;
        scale_ = For(measured_);
        trying_ = scale_ < 1;
        if (trying_) return true;
    } else {
        tried_ = median;
        trying_ = false;
        if (tried_ > measured_ * kMustGain) scale_ = 1;
    }
    measuring_ = false;
    PlayerPrefs::SetFloat(kKey, scale_);
    return true;
}
