#pragma once
// Haptic feedback with one global switch (the player's setting). Each platform sets the
// hook that really vibrates; every effect that plays is also recorded, so tests and the
// console can tell what the player would have felt.
#include <vector>

enum class HapticKind { Selection, LightImpact, MediumImpact, Success, Vibrate };

class Haptics {
public:
    using PlatformHook = void (*)(HapticKind);

    static void Selection() { Play(HapticKind::Selection); }
    static void LightImpact() { Play(HapticKind::LightImpact); }
    static void MediumImpact() { Play(HapticKind::MediumImpact); }
    static void Success() { Play(HapticKind::Success); }
    static void Vibrate() { Play(HapticKind::Vibrate); }
    // Does nothing while switched off.
    static void Play(HapticKind kind);

    static void SetEnabled(bool on);
    static bool enabled();

    // The function that drives the device; null (the default) plays nothing.
    static void SetPlatformHook(PlatformHook hook);

    // Effects played since the last ClearRecord, oldest first.
    static const std::vector<HapticKind>& played();
    static int playedCount(HapticKind kind);
    static void ClearRecord();
    // Switch on, record cleared, hook kept: the state of a fresh app start.
    static void Reset();
};

const char* HapticKindName(HapticKind kind);
