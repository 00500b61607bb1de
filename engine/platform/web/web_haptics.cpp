// Haptics in the browser: the Vibration API where the browser has it (Android browsers;
// not iOS). Phones' haptic engines have no web equivalent, so each kind becomes a short
// pattern of its felt length.
#include <emscripten.h>

#include "engine/core/registry.h"
#include "engine/haptics/haptics.h"

namespace {

// clang-format off
EM_JS(void, gf_vibrate, (int a, int gap, int b), {
    var n = navigator;
    Module.gfVibrations = (Module.gfVibrations || 0) + 1;
    if (!n || typeof n.vibrate !== 'function') return;
    try {
        n.vibrate(b > 0 ? [a, gap, b] : a);
    } catch (e) {
    }
});
// clang-format on

void vibrate(HapticKind kind) {
    switch (kind) {
        case HapticKind::Selection:
            gf_vibrate(8, 0, 0);
            break;
        case HapticKind::LightImpact:
            gf_vibrate(15, 0, 0);
            break;
        case HapticKind::MediumImpact:
            gf_vibrate(30, 0, 0);
            break;
        case HapticKind::Success:
            gf_vibrate(20, 60, 40);
            break;
        case HapticKind::Vibrate:
            gf_vibrate(400, 0, 0);
            break;
    }
}

void installImpl() { Haptics::SetPlatformHook(vibrate); }

}  // namespace

GF_INSTALL(WebHaptics) { installImpl(); }
