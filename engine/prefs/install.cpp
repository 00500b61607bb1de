#include "engine/prefs/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"

void prefs::Install() {
    static bool done = false;
    if (done) return;
    done = true;
    core::Install();
    // The store is opened and closed by the program (AppInit, AppShutdown), not here.
    Engine::AddResetHook(prefs::Reset);
}

void prefs::Reset() {
    // The saved keys are the player's, not start-up state: a reset leaves them alone.
}
