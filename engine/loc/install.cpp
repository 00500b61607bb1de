#include "engine/loc/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/loc/loc.h"

void loc::Install() {
    static bool done = false;
    if (done) return;
    done = true;
    core::Install();
    Engine::AddResetHook(loc::Reset);
}

void loc::Reset() { Loc::Reset(); }
