#include "engine/slice/install.h"

#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"
#include "engine/physics/install.h"
#include "engine/render/install.h"

// The registration blocks of this facility's files (GF_INSTALL), in the global namespace
// where they are defined.
static void installFiles() { GF_RUN_INSTALL(Slice); }

void slice::Install() {
    if (!Engine::FirstInstall(slice::Reset)) return;
    core::Install();
    physics::Install();
    render::Install();
    installFiles();
}

void slice::Reset() {}
