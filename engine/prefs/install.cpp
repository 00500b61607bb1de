#include "engine/prefs/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"

void prefs::Install() {
    if (!Engine::FirstInstall(prefs::Reset)) return;
    core::Install();
    // The store is opened and closed by the program (AppInit, AppShutdown), not here.
}

void prefs::Reset() {
    // The saved keys are the player's, not start-up state: a reset leaves them alone.
}
