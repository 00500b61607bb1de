/*
 * Registers the core component types once; repeated core::Install calls do nothing.
 */
#include "engine/core/install.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"

static void installFiles() { GF_RUN_INSTALL(CoreMisc); }

void core::Install() {
    static bool done = false;
    if (done) return;
    done = true;
    installFiles();
}
