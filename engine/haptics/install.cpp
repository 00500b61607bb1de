#include "engine/haptics/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/haptics/haptics.h"

void haptics::Install() {
    static bool done = false;
    if (done) return;
    done = true;
    core::Install();
    Engine::AddResetHook(haptics::Reset);
}

void haptics::Reset() { Haptics::Reset(); }
