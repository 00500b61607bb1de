#include "engine/tween/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"

void tween::Install() {
    static bool done = false;
    if (done) return;
    done = true;
    core::Install();
    Engine::AddResetHook(tween::Reset);
}

void tween::Reset() {}
