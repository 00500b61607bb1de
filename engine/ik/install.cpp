#include "engine/ik/install.h"

#include "engine/assets/install.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"

// The registration blocks of this facility's files (GF_INSTALL), in the global namespace
// where they are defined.
static void installFiles() { GF_RUN_INSTALL(IkLookat); }

void ik::Install() {
    if (!Engine::FirstInstall(ik::Reset)) return;
    core::Install();
    assets::Install();
    installFiles();
}

void ik::Reset() {}
