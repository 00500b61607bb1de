#include "engine/anim/install.h"

#include "engine/assets/install.h"
#include "engine/core/engine.h"
#include "engine/core/install.h"
#include "engine/core/registry.h"

// The registration blocks of this facility's files (GF_INSTALL), in the global namespace
// where they are defined.
static void installFiles() {
    GF_RUN_INSTALL(AnimAnimator);
    GF_RUN_INSTALL(AnimLoaders);
    GF_RUN_INSTALL(AnimModelLoader);
}

void anim::Install() {
    if (!Engine::FirstInstall(anim::Reset)) return;
    core::Install();
    assets::Install();
    installFiles();
}

void anim::Reset() {}
