/*
 * Passes each effect to the platform hook and records it, all in one process-wide state behind the
 * static methods. Play is the single gate: while switched off it neither records nor vibrates.
 */
#include "engine/haptics/haptics.h"

#include <algorithm>

namespace {
struct State {
    bool on = true;
    Haptics::PlatformHook hook = nullptr;
    std::vector<HapticKind> played;
};
// Built on first call, so it is ready even for callers running during static initialization.
State& S() {
    static State s;
    return s;
}
// Long sessions must not grow the record without bound.
constexpr size_t kRecordCap = 4096;
}  // namespace

void Haptics::Play(HapticKind kind) {
    State& s = S();
    if (!s.on) return;
    // At 4096 entries the oldest 2048 go in one move, which keeps most calls cheap; playedCount
    // then no longer sees them.
    if (s.played.size() >= kRecordCap) s.played.erase(s.played.begin(), s.played.begin() + kRecordCap / 2);
    s.played.push_back(kind);
    if (s.hook) s.hook(kind);
}

void Haptics::SetEnabled(bool on) { S().on = on; }
bool Haptics::enabled() { return S().on; }
void Haptics::SetPlatformHook(PlatformHook hook) { S().hook = hook; }
const std::vector<HapticKind>& Haptics::played() { return S().played; }
int Haptics::playedCount(HapticKind kind) {
    const auto& p = S().played;
    return (int)std::count(p.begin(), p.end(), kind);
}
void Haptics::ClearRecord() { S().played.clear(); }
void Haptics::Reset() {
    S().on = true;
    S().played.clear();
}

const char* HapticKindName(HapticKind kind) {
    switch (kind) {
        case HapticKind::Selection:
            return "selection";
        case HapticKind::LightImpact:
            return "light";
        case HapticKind::MediumImpact:
            return "medium";
        case HapticKind::Success:
            return "success";
        case HapticKind::Vibrate:
            return "vibrate";
    }
    // Reached only by a value outside the enum.
    return "?";
}
