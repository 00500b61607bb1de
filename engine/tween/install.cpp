/*
 * Installs core on the first call only; its own reset does nothing.
 */
#include "engine/tween/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"

void tween::Install() {
    if (!Engine::FirstInstall(tween::Reset)) return;
    core::Install();
}

void tween::Reset() {}
