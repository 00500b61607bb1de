#include "engine/assets/install.h"

#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"

// The registration blocks of this facility's files (GF_INSTALL), in the global namespace
// where they are defined.
static void installFiles() { GF_RUN_INSTALL(AssetsLoader); }

void assets::Install() {
    if (!Engine::FirstInstall(assets::Reset)) return;
    core::Install();
    installFiles();
    InstallSceneFileLoader();
}

void assets::Reset() {}
